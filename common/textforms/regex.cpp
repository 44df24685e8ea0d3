// PCRE2 behind the regular-expression wrapper, and its character tables.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "common/textforms/regex.h"

#include <pcre2.h>

#include <cstring>
#include <vector>

#include "common/char_tables.h"
#include "common/textforms/apl_case.h"

namespace textforms {

namespace {

// The layout of the library's character tables: lower-case and flip-case
// tables, ten class bitmaps of 32 bytes, then the type table.
constexpr size_t LCC = 0, FCC = 256, CBITS = 512, CTYPES = 512 + 320, TABLE_BYTES = 512 + 320 + 256;
// Offsets from CBITS of bitmaps with one bit for each of the 256 codes. The digit 0, code 48, has
// its digit bit in byte 512 + 64 + 6 = 582, bit 0.
enum ClassBitmap : size_t {
    CBIT_SPACE = 0, CBIT_XDIGIT = 32, CBIT_DIGIT = 64, CBIT_UPPER = 96, CBIT_LOWER = 128,
    CBIT_WORD = 160, CBIT_GRAPH = 192, CBIT_PRINT = 224, CBIT_PUNCT = 256, CBIT_CNTRL = 288,
};
// Flags combined in the one byte per code of the type table; the values must be those the library
// tests.
enum TypeBit : uint8_t { CTYPE_SPACE = 1, CTYPE_LETTER = 2, CTYPE_LCLETTER = 4, CTYPE_DIGIT = 8, CTYPE_WORD = 16 };

// Limits that keep a runaway match from holding the task.
constexpr uint32_t MATCH_LIMIT = 10'000'000;
constexpr uint32_t DEPTH_LIMIT = 100'000;
// The library counts this limit in kibibytes: 64 * 1024 of them are 64 MiB.
constexpr uint32_t HEAP_LIMIT_KIB = 64 * 1024;

bool has_bit(const uint8_t* t, size_t map, unsigned c) { return (t[CBITS + map + c / 8] >> (c % 8)) & 1; }
void put_bit(uint8_t* t, size_t map, unsigned c, bool on) {
    uint8_t bit = uint8_t(1u << (c % 8));
    if (on) t[CBITS + map + c / 8] |= bit; else t[CBITS + map + c / 8] &= uint8_t(~bit);
}

// The default tables (the standard classification of the 8-bit codes)
// with case, letters, word and printing characters taken from the
// interpreter's character set.
std::vector<uint8_t> build_tables() {
    const uint8_t* defaults = pcre2_maketables(nullptr);
    // The defaults are copied so that the library's own block can be released at once and the
    // changes made in the copy.
    std::vector<uint8_t> t(defaults, defaults + TABLE_BYTES);
    pcre2_maketables_free(nullptr, defaults);
    const AplCaseTables& cases = apl_case_tables();
    for (unsigned c = 0; c < 256; ++c) {
        // The tables are indexed by the host code that patterns and subjects use, but the case
        // tables by APL code, so each code is translated on the way in and its other case back on
        // the way out.
        uint8_t x = AnsiToApl(uint8_t(c));
        // A character counts as upper case when lowering changes it, and as lower case when
        // raising does.
        bool upper = cases.lower[x] != x;
        bool lower = cases.upper[x] != x;
        bool letter = cases.letter[x];
        bool digit = has_bit(t.data(), CBIT_DIGIT, c);
        bool word = letter || digit || c == '_';
        t[LCC + c] = upper ? AplToAnsi(cases.lower[x]) : uint8_t(c);
        t[FCC + c] = letter ? AplToAnsi(apl_other_case(x)) : uint8_t(c);
        put_bit(t.data(), CBIT_UPPER, c, upper);
        put_bit(t.data(), CBIT_LOWER, c, lower);
        put_bit(t.data(), CBIT_WORD, c, word);
        uint16_t u = apl_to_unicode(x);
        put_bit(t.data(), CBIT_PRINT, c, u >= 0x20 && u != 0x7F);
        uint8_t type = 0;
        if (has_bit(t.data(), CBIT_SPACE, c) && c != '\v') type |= CTYPE_SPACE;
        if (letter) type |= CTYPE_LETTER;
        if (lower) type |= CTYPE_LCLETTER;
        if (digit) type |= CTYPE_DIGIT;
        if (word) type |= CTYPE_WORD;
        t[CTYPES + c] = type;
    }
    return t;
}

// Translates bit by bit because the option values are not the library's: 17, which is 1 + 16,
// gives caseless and multiline. Bits not tested here are ignored.
uint32_t compile_options(unsigned options) {
    uint32_t o = 0;
    if (options & REGEX_CASELESS) o |= PCRE2_CASELESS;
    if (options & REGEX_MULTILINE) o |= PCRE2_MULTILINE;
    if (options & REGEX_DOT_ALL) o |= PCRE2_DOTALL;
    return o;
}

// The first bit found in this order wins when several are set; with none set, CR, LF and CRLF each
// end a line.
uint32_t newline_of(unsigned options) {
    if (options & REGEX_NEWLINE_CR) return PCRE2_NEWLINE_CR;
    if (options & REGEX_NEWLINE_LF) return PCRE2_NEWLINE_LF;
    if (options & REGEX_NEWLINE_CRLF) return PCRE2_NEWLINE_CRLF;
    return PCRE2_NEWLINE_ANYCRLF;
}

}  // namespace

// Defined here so that the header needs no PCRE2 types. The library's free functions accept null,
// so a record abandoned halfway through compile is still released correctly.
struct RegexRecord::Library {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    ~Library() {
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

// The static is initialised once even when threads arrive together. Compiled patterns keep
// pointing at these tables, so they must outlive every record and are not rebuilt.
const uint8_t* regex_character_tables() {
    static const std::vector<uint8_t> tables = build_tables();
    return tables.data();
}

std::string regex_engine_error_text(int code) {
    std::string text = "Regular expression engine error " + std::to_string(code);
    switch (code) {
        case PCRE2_ERROR_NOMEMORY:
        case PCRE2_ERROR_HEAPLIMIT: return text + ": Out of memory";
        case PCRE2_ERROR_NOSUBSTRING: return text + ": Invalid substring number";
        case PCRE2_ERROR_MATCHLIMIT: return text + ": Exceeded backtracking limit";
        case PCRE2_ERROR_BADOFFSET: return text + ": Invalid offset into UTF-8 string";
        case PCRE2_ERROR_DEPTHLIMIT: return text + ": Recursion limit exceeed";
        default: return text;
    }
}

// Must stand after the definition of Library, because destroying the unique_ptr needs the complete
// type.
RegexRecord::~RegexRecord() = default;

// Each early return releases what the record already holds through its unique_ptr, so only the
// compile context is freed by hand.
std::unique_ptr<RegexRecord> RegexRecord::compile(const std::string& pattern, unsigned options, FormStatus& status) {
    std::unique_ptr<RegexRecord> r(new (std::nothrow) RegexRecord);
    if (r) r->lib_.reset(new (std::nothrow) Library);
    if (!r || !r->lib_) {
        status = FormStatus::fail(FORM_FILE_IO, "Out of memory");
        return nullptr;
    }
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (!cc) {
        status = FormStatus::fail(FORM_FILE_IO, "Out of memory");
        return nullptr;
    }
    // Tables and newline convention must be set before compiling, since the pattern is compiled
    // against them.
    pcre2_set_character_tables(cc, regex_character_tables());
    pcre2_set_newline(cc, newline_of(options));
    int error = 0;
    PCRE2_SIZE offset = 0;
    r->lib_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                  compile_options(options), &error, &offset, cc);
    // Freed ahead of the result test so that success and failure both release it.
    pcre2_compile_context_free(cc);
    if (!r->lib_->code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        // The library's offset counts from 0 and the message from 1, so an error at offset 4 is
        // reported at position 5.
        status = FormStatus::fail(FORM_DOMAIN, "Error in regular expression at position " +
                                                   std::to_string(offset + 1) + ": " +
                                                   reinterpret_cast<const char*>(text));
        return nullptr;
    }
    // Room for 30 pairs of offsets, the whole match taking the first, which leaves 29 for groups.
    r->lib_->data = pcre2_match_data_create(REGEX_MAX_SUBSTRINGS, nullptr);
    r->lib_->context = pcre2_match_context_create(nullptr);
    if (!r->lib_->data || !r->lib_->context) {
        status = FormStatus::fail(FORM_FILE_IO, "Out of memory");
        return nullptr;
    }
    pcre2_set_match_limit(r->lib_->context, MATCH_LIMIT);
    pcre2_set_depth_limit(r->lib_->context, DEPTH_LIMIT);
    pcre2_set_heap_limit(r->lib_->context, HEAP_LIMIT_KIB);
    return r;
}

// False means either no match or a failure, so the caller must look at the status too. The status
// is not cleared on success, and it should therefore be passed in clean.
bool RegexRecord::exec(const uint8_t* subject, uint64_t length, uint64_t offset, bool allow_empty, RegexMatch& match,
                       FormStatus& status) {
    uint32_t flags = 0;
    // An offset equal to the length is still tried, as an empty match can stand at the very end.
    while (offset <= length) {
        int rc = pcre2_match(lib_->code, subject, length, offset, flags, lib_->data, lib_->context);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        // Zero means that the match succeeded but set more substrings than the offset pairs can
        // hold.
        if (rc == 0) {
            status = FormStatus::fail(FORM_SYSTEM_LIMIT, "Too many substrings in regular expression, maximum is " +
                                                             std::to_string(REGEX_MAX_SUBSTRINGS));
            return false;
        }
        if (rc < 0) {
            status = FormStatus::fail(FORM_FILE_IO, regex_engine_error_text(rc));
            return false;
        }
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(lib_->data);
        // One more than the highest group that was set: with three groups of which only the first
        // took part, this is 2.
        count_ = unsigned(rc);
        if (v[1] > v[0] || allow_empty) {
            match.start = v[0];
            // A match whose reported end lies before its start counts as empty, which keeps the
            // unsigned subtraction from wrapping.
            match.length = v[1] > v[0] ? v[1] - v[0] : 0;
            return true;
        }
        // An empty match: look again from there for one that is not empty
        // at its start (it may begin later).
        offset = v[0];
        // The flag forbids only an empty match at the offset itself. For a* on baa from 0, the
        // first try is empty at 0; the second finds aa at 1 with length 2.
        flags = PCRE2_NOTEMPTY_ATSTART;
    }
    return false;
}

bool RegexRecord::substring(unsigned n, uint64_t& start, uint64_t& end) const {
    // The count is 0 until the first match, so a fresh record refuses every n. Unset groups below
    // the count are caught by the next test.
    if (n >= count_) return false;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(lib_->data);
    if (v[2 * n] == PCRE2_UNSET) return false;
    start = v[2 * n];
    end = v[2 * n + 1];
    return true;
}

}  // namespace textforms
