// The syntax of preference lines, shared by the engine and the front end,
// which read the same preference file (their rows are in
// common/preference_table.h).
//
// A line is "prefix name: value".  The prefix is "*" (every program),
// "KOVA" or the program's own name, each of the last two followed by an
// optional "." or "*".  A "*" right after the name makes it a pattern that
// matches every key beginning with it.  Lines with another prefix (comments
// begin with "!") or without the colon are not preference lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The default of `auto_id` in both programs: a value other than this one
// after the command line resets the account number to 1000.
inline constexpr int32_t AUTO_ID_MARKER = 271828;
inline constexpr int32_t GUARDED_ACCOUNT_ID = 1000;

// Longest line of a preference file that is read; the rest is cut off.
inline constexpr size_t PREFERENCE_LINE_LIMIT = 511;

struct PreferenceLine {
    std::string_view name;   // the key, or the beginning of keys for a pattern
    bool pattern = false;
    std::string_view value;  // after the colon and the blanks that follow it
};

// Splits `line`; false when it is not a preference line for `program`.
bool split_preference_line(std::string_view line, std::string_view program, PreferenceLine& out);

// Whether the line's name selects the table key `key`.
bool preference_line_matches(const PreferenceLine& line, std::string_view key);

// An Int value: hexadecimal after "0x" or "0X" (any 32-bit pattern), else
// decimal; false, leaving `out` alone, unless the whole value is the number.
bool read_preference_int(std::string_view text, int32_t& out);
// A Boolean value: true when it begins with "True", false with "False";
// false, leaving `out` alone, for anything else.
bool read_preference_boolean(std::string_view text, bool& out);

// Hands every line of the file (line end removed, cut to the line limit) to
// `take`; false when the file cannot be opened.
bool read_preference_lines(const std::string& path, const std::function<void(std::string_view)>& take);
