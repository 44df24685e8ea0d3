// The regular-expression wrapper over PCRE2 (compile and match only).
// Patterns and subjects are 8-bit text in the APL font's single-byte code
// (AplToAnsiTable); the library's character tables are rebuilt from the
// APL character set, so letters, case and word characters are the
// interpreter's.
//
// Invariants:
// - Every match runs under a match limit, a depth limit and a heap limit,
//   so a pattern that backtracks catastrophically stops with an error
//   instead of holding the task.
// - A RegexRecord owns its compiled pattern and match data and frees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/textforms/form_status.h"

namespace textforms {

// Option bits shared by ⎕SS and the front end's find and replace.
enum RegexOption : unsigned {
    REGEX_CASELESS = 1,
    REGEX_MULTILINE = 16,
    REGEX_DOT_ALL = 32,
    REGEX_NEWLINE_CR = 64,
    REGEX_NEWLINE_LF = 128,
    REGEX_NEWLINE_CRLF = 256,
};

// Substrings a match can report, the whole match included.
inline constexpr unsigned REGEX_MAX_SUBSTRINGS = 30;

struct RegexMatch {
    uint64_t start = 0;
    uint64_t length = 0;
};

class RegexRecord {
public:
    ~RegexRecord();
    RegexRecord(const RegexRecord&) = delete;
    RegexRecord& operator=(const RegexRecord&) = delete;

    // Compiles `pattern`; null with the message in `status` on failure.
    static std::unique_ptr<RegexRecord> compile(const std::string& pattern, unsigned options, FormStatus& status);

    // The first match at or after `offset` whose length is not zero, unless
    // `allow_empty` (a plain execution); false when there is none.  Library
    // failures (limits, memory) go to `status`.
    bool exec(const uint8_t* subject, uint64_t length, uint64_t offset, bool allow_empty, RegexMatch& match,
              FormStatus& status);

    // The start and end of substring n of the last match; false when it did
    // not take part or lies beyond the last match's count.
    bool substring(unsigned n, uint64_t& start, uint64_t& end) const;
    // Substrings of the last match: the whole match and each group up to
    // the highest one set.
    unsigned substring_count() const { return count_; }

private:
    RegexRecord() = default;
    struct Library;
    std::unique_ptr<Library> lib_;
    unsigned count_ = 0;
};

// "Regular expression engine error %d" and the reason, for a library code.
std::string regex_engine_error_text(int code);

// The library's character tables built from the APL character set (run
// once, before the first compilation; safe from any thread).
const uint8_t* regex_character_tables();

}  // namespace textforms
