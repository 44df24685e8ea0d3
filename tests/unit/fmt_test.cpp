// ⎕FMT: one table of patterns applied to arrays, each shown with every row
// between brackets so that leading and trailing blanks count, and the
// patterns that are DOMAIN or RANK ERRORs.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "workspace_fixture.h"

namespace {

// Drives ⎕FMT through whole APL statements typed into a session, so parsing, formatting and error
// display are tested together. Each case supplies the source text of both arguments and the exact
// output wanted. One test body builds the statement, runs it and compares, and the table at the
// end feeds it. A new case needs only a new row there.
struct FmtCase {
    const char* pattern;  // APL text of the left argument
    const char* array;    // APL text of the right argument
    // Each row ends in a newline, so "[    1]\n" is one row of five characters. An empty string
    // means that no rows come out, as for ⍳0.
    const char* shown;    // the rows between brackets, or the error's name
};

// WithParamInterface is added because SessionTest already brings the gtest base class;
// TestWithParam would bring a second one.
class FmtTest : public SessionTest, public ::testing::WithParamInterface<FmtCase> {};

// Names use the index because gtest accepts only letters, digits and underscores, and patterns are
// full of other signs. Inserting a row renumbers the cases after it.
std::string case_name(const ::testing::TestParamInfo<FmtCase>& info) {
    return "case_" + std::to_string(info.index);
}

TEST_P(FmtTest, Shows) {
    const FmtCase& c = GetParam();
    // APL evaluates from the right, so without the parentheses the closing bracket would be joined
    // to the array before ⎕FMT saw it. The array text needs none of its own, but a compound
    // pattern does, as in (1 2⍴'I2').
    std::string line = std::string("'[',(") + c.pattern + " ⎕FMT " + c.array + "),']'";
    std::string shown = last_output({line});
    // The word ERROR in the expected text selects this branch, so formatted output that contains
    // it can't be tested here. For errors only the first line is compared; otherwise the whole
    // output must match, newlines included.
    if (std::string(c.shown).find("ERROR") != std::string::npos)
        EXPECT_EQ(shown.substr(0, shown.find('\n')), c.shown) << line;
    else
        EXPECT_EQ(shown, c.shown) << line;
}

// Some results need working out. Formats are reused across columns: I3,I4 on three columns gives
// widths 3, 4, 3. Halves round away from zero, so 2.5 shows as 3 and ¯2.5 as ¯3. K scales by a
// power of ten: K2 turns 3 into 300. A G picture takes the digits of the rounded integer and
// ignores its own point: 1.5 becomes 2 and fills ZZ9.99 as 0.02, while K1 makes 1.23 into 12,
// shown by 99.9 as 01.2. X¯2 steps back, so later text overwrites the 7.
INSTANTIATE_TEST_SUITE_P(
    Phrases, FmtTest,
    ::testing::Values(
        // I, F and E, and a value too wide for its field.
        FmtCase{"'I5'", "1 ¯2 3000000", "[    1]\n[   ¯2]\n[*****]\n"},
        FmtCase{"'I3'", "2 3⍴⍳6", "[  1  2  3]\n[  4  5  6]\n"},
        FmtCase{"'I3,I4'", "2 3⍴⍳6", "[  1   2  3]\n[  4   5  6]\n"},
        FmtCase{"'I3,I4,I5,I6'", "2 3⍴⍳6", "[  1   2    3]\n[  4   5    6]\n"},
        FmtCase{"'I5'", "¯0.4 2.5 ¯2.5", "[    0]\n[    3]\n[   ¯3]\n"},
        FmtCase{"'F8.2'", "3.14159 ¯2.5 0.005 1234.5", "[    3.14]\n[   ¯2.50]\n[    0.01]\n[ 1234.50]\n"},
        FmtCase{"'F6.0'", "2.5", "[    3.]\n"},
        FmtCase{"'F8.2'", "1.005 ¯0.001", "[    1.01]\n[    0.00]\n"},
        FmtCase{"'E12.4'", "12345.678", "[  1.235E4   ]\n"},
        FmtCase{"'E12.4'", "¯0.000123", "[ ¯1.230E¯4  ]\n"},
        FmtCase{"'E10.3'", "1E300", "[ 1.00E300 ]\n"},
        FmtCase{"'E8.2'", "0", "[0.0E0   ]\n"},
        FmtCase{"'K308I5'", "1.5", "[*****]\n"},
        FmtCase{"'I0'", "1 2", "[]\n[]\n"},
        // G pictures.
        FmtCase{"'G<99-99-99>'", "123456", "[12-34-56]\n"},
        FmtCase{"'G<ZZ9.99>'", "1.5", "[  0.02]\n"},
        FmtCase{"'K1G<99.9>'", "1.23", "[01.2]\n"},
        FmtCase{"'G<Z,ZZ9>'", "12 1234", "[   12]\n[1,234]\n"},
        FmtCase{"'G<ZZ9>'", "¯5 ¯123", "[ ¯5]\n[***]\n"},
        FmtCase{"'S<9#>G<##/##>'", "1231", "[12/31]\n"},
        // Qualifiers and decorators.
        FmtCase{"'ZI5'", "12 ¯12", "[00012]\n[¯0012]\n"},
        FmtCase{"'CI10'", "1234567", "[ 1,234,567]\n"},
        FmtCase{"'LI5'", "12", "[12   ]\n"},
        FmtCase{"'K2 I6'", "3", "[   300]\n"},
        FmtCase{"'K¯2F6.2'", "1234", "[ 12.34]\n"},
        FmtCase{"'M<(>N<)>I6'", "¯5 5", "[   (5)]\n[     5]\n"},
        FmtCase{"'P<+>Q< CR>I7'", "5 ¯5", "[  +5 CR]\n[     ¯5]\n"},
        FmtCase{"'R<ab>I6'", "5", "[ababa5]\n"},
        FmtCase{"'S<.,,.>CF12.2'", "1234567.891", "[1.234.567,89]\n"},
        FmtCase{"'S<*?>I2'", "123", "[??]\n"},
        FmtCase{"'B I5'", "0 7", "[     ]\n[    7]\n"},
        FmtCase{"'BR<->I3'", "0", "[---]\n"},
        // Characters, spacing, tabs and text.
        FmtCase{"'A1,A2'", "2 2⍴'abcd'", "[a b]\n[c d]\n"},
        FmtCase{"'I3'", "'a'", "[***]\n"},
        FmtCase{"'A2'", "5", "[**]\n"},
        FmtCase{"'X2,I3'", "5", "[    5]\n"},
        FmtCase{"'T10,I3'", "5", "[           5]\n"},
        FmtCase{"'I4,X¯2,<ab>'", "7", "[  ab]\n"},
        FmtCase{"'⊂x⊃,I2,¨|¨'", "1 2", "[x 1|]\n[x 2|]\n"},
        FmtCase{"'I5,A1'", "5", "[    5]\n"},
        FmtCase{"'3(I2)'", "1 3⍴1 2 3", "[ 1 2 3]\n"},
        FmtCase{"'2I2,<|>'", "1 4⍴⍳4", "[ 1 2| 3 4|]\n"},
        FmtCase{"'I2'", "⍳0", ""},
        // Faults of the pattern.
        FmtCase{"'X¯1,I3'", "5", "DOMAIN ERROR"},
        FmtCase{"'<ab>'", "5", "DOMAIN ERROR"},
        FmtCase{"'X3'", "5", "DOMAIN ERROR"},
        FmtCase{"'(I2,X1)'", "1", "DOMAIN ERROR"},
        FmtCase{"'((I2))'", "1", "DOMAIN ERROR"},
        FmtCase{"'I2)'", "1", "DOMAIN ERROR"},
        FmtCase{"'0I2'", "1", "DOMAIN ERROR"},
        FmtCase{"'B3I2'", "1", "DOMAIN ERROR"},
        FmtCase{"'BBI5'", "1", "DOMAIN ERROR"},
        FmtCase{"'ZZI5'", "1", "DOMAIN ERROR"},
        FmtCase{"'S<.>I5'", "1", "DOMAIN ERROR"},
        FmtCase{"'S<x.>I5'", "1", "DOMAIN ERROR"},
        FmtCase{"'S<9Z>G<99>'", "1", "DOMAIN ERROR"},
        FmtCase{"'G<ab>'", "1", "DOMAIN ERROR"},
        FmtCase{"'ZG<99>'", "1", "DOMAIN ERROR"},
        FmtCase{"'K1A1'", "'a'", "DOMAIN ERROR"},
        FmtCase{"'K309I5'", "1", "DOMAIN ERROR"},
        FmtCase{"'KI5'", "1", "DOMAIN ERROR"},
        FmtCase{"'T0,I3'", "1", "DOMAIN ERROR"},
        FmtCase{"'F5'", "1", "DOMAIN ERROR"},
        FmtCase{"'I5.2'", "1", "DOMAIN ERROR"},
        FmtCase{"'E8.'", "1", "DOMAIN ERROR"},
        FmtCase{"'I'", "1", "DOMAIN ERROR"},
        FmtCase{"'I3,'", "1", "DOMAIN ERROR"},
        FmtCase{"',I3'", "1", "DOMAIN ERROR"},
        FmtCase{"'I3,,I3'", "1", "DOMAIN ERROR"},
        FmtCase{"'I3<ab>'", "1", "DOMAIN ERROR"},
        FmtCase{"'<ab'", "1", "DOMAIN ERROR"},
        FmtCase{"'M(x)I3'", "1", "DOMAIN ERROR"},
        FmtCase{"'Y3'", "1", "DOMAIN ERROR"},
        FmtCase{"''", "1", "DOMAIN ERROR"},
        FmtCase{"'   '", "1", "DOMAIN ERROR"},
        FmtCase{"5", "1", "DOMAIN ERROR"},
        FmtCase{"(1 2⍴'I2')", "1", "RANK ERROR"},
        FmtCase{"'I5'", "2 2 2⍴1", "RANK ERROR"},
        FmtCase{"'I5'", "1 'a'", "DOMAIN ERROR"}),
    case_name);

}  // namespace
