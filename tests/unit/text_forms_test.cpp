// The shared text forms below the engine: number text, the number reader,
// the clipboard's HTML header and readers fed damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/apl_chars.h"
#include "common/textforms/csv_form.h"
#include "common/textforms/html_form.h"
#include "common/textforms/string_search.h"
#include "common/textforms/text_forms.h"

namespace {

using namespace textforms;

// Turns bytes equal to host_high_minus() into '-', so that the expected texts can be plain ASCII;
// an exponent's sign goes through it too, as in -3E-12. The cast keeps a byte of 128 or more from
// comparing as a negative number where char is signed.
std::string with_hyphens(std::string s) {
    for (char& c : s)
        if (uint8_t(c) == host_high_minus()) c = '-';
    return s;
}

struct NumberCase {
    double value;
    const char* text;
};

TEST(TextForms, NumberText) {
    // The pairs show both notations: 1.5e10 is still written out as 15000000000, while 1e-7 and
    // 1.25e300 take an E.
    const NumberCase cases[] = {
        {1.5, "1.5"},          {1e9, "1000000000"}, {1.5e10, "15000000000"}, {1e-7, "1E-7"},
        {-2.25, "-2.25"},      {0, "0"},            {0.1, "0.1"},            {123456789012.0, "123456789012"},
        {1.25e300, "1.25E300"}, {-3e-12, "-3E-12"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(with_hyphens(number_to_export_text(c.value)), c.text) << c.value;
}

// consumed counts from the start of the text, a leading blank and sign included, so " +7" gives 3.
// It is 0 when no number is found, which tells "abc" from a real zero.
struct ReadCase {
    const char* text;
    double value;
    size_t consumed;
};

TEST(TextForms, NumberReader) {
    const ReadCase cases[] = {
        {"12", 12, 2},
        {"-2.5,", -2.5, 4},
        {" +7", 7, 3},
        {"1e", 1, 1},                      // the letter is not taken
        {"1E3", 1000, 3},
        {"2.5e-2", 0.025, 6},
        {"1234567890123456789012345", 1.234567890123456789e24, 25},  // 18 digits count
        {"abc", 0, 0},
        {".", 0, 0},
    };
    for (const ReadCase& c : cases) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(c.text);
        const uint8_t* stop;
        double v = text_to_number(p, p + std::strlen(c.text), stop);
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_EQ(size_t(stop - p), c.consumed) << c.text;
    }
}

TEST(TextForms, ClipboardHeaderOffsets) {
    ImageBuilder b;
    uint64_t at = b.begin(IMAGE_INT, {2}, 16);
    int64_t values[] = {1, 2};
    std::memcpy(b.data(at), values, 16);
    b.end(at);
    std::vector<uint8_t> out;
    ASSERT_TRUE(html_export(ArrayImage(b.bytes().data()), FORM_CLIPBOARD_HTML, nullptr, out).ok());
    std::string text(out.begin(), out.end());
    // Reads the eight characters behind the first occurrence of the name as a decimal number;
    // leading zeros do no harm, because std::stoul defaults to base ten.
    auto field = [&](const char* name) { return std::stoul(text.substr(text.find(name) + std::strlen(name), 8)); };
    EXPECT_EQ(field("StartHTML:"), 92u);
    EXPECT_EQ(field("StartFragment:"), 105u);
    // EndHTML is the offset one past the last byte, while EndFragment is that of the first byte of
    // its 18-character marker.
    EXPECT_EQ(field("EndHTML:"), text.size());
    EXPECT_EQ(text.compare(field("EndFragment:"), 18, "<!--EndFragment-->"), 0);
    EXPECT_EQ(text.substr(text.size() - 7), "</html>");
}

TEST(TextForms, WritersWithoutAWorkspaceRefuseItemsThatNeedTheDisplay) {
    // A one-item nested vector around a 2 by 2 integer matrix (4 items of 8 bytes, so 32). The
    // matrix is begun and ended before the outer array ends. Its values are left unset, since the
    // test looks at the refusal alone.
    ImageBuilder b;
    uint64_t top = b.begin(IMAGE_NESTED, {1}, 8);
    b.item_here(top, 0);
    uint64_t m = b.begin(IMAGE_INT, {2, 2}, 32);
    b.end(m);
    b.end(top);
    for (int form : {FORM_CSV, FORM_SYLK, FORM_HTML, FORM_TEXT_UTF8}) {
        std::vector<uint8_t> out;
        FormStatus s = text_form_from_array(ArrayImage(b.bytes().data()), form, nullptr, out);
        EXPECT_EQ(s.code, uint32_t(FORM_FILE_IO)) << form;
        EXPECT_EQ(s.message, "Could not create text form of array - valid only for local APL task") << form;
    }
}

// Damaged or hostile bytes give an error or an array, never a read outside
// what they were given (the sanitizer suite checks the reads).
TEST(TextForms, ReadersTakeDamagedInput) {
    // The last two inputs are UTF-16 byte order marks with a few bytes behind them. They hold zero
    // bytes, so their lengths are given; a plain literal would stop at the first zero.
    const std::vector<std::string> inputs = {
        "\"", "\"a\"\"", "1,2\r\n\"x", ";;;", "C;K", "C;Y1;X1;K\"\x1b", "B;Y2;X2;D0 0 5 5", "C;Y1;X1;K\x1bN",
        "<a", "<a b='1>", "<!--", "<?x", "<a>&#x", "<a>&", "<![CDATA[",
        "<a><![CDATA[x</a>", std::string("\xff\xfe<\0a", 5), std::string("\xfe\xff\0<", 4),
    };
    for (const std::string& in : inputs)
        for (int form : {FORM_CSV, FORM_TSV, FORM_SYLK, FORM_XML, FORM_TEXT_8BIT, FORM_TEXT_UTF16, FORM_TEXT_UTF8}) {
            std::vector<uint8_t> image;
            FormStatus s = import_text_form(reinterpret_cast<const uint8_t*>(in.data()), in.size(), form, image);
            // An error status passes as well; what fails is success with an empty image.
            if (s.ok()) {
                EXPECT_FALSE(image.empty()) << in << " " << form;
            }
        }
}

// Both ways of the plain search find every occurrence a naive scan finds,
// in texts over an alphabet small enough to make near misses common.
TEST(TextForms, PlainSearchFindsWhatANaiveScanFinds) {
    std::string text;
    uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        // The fixed seed gives the same text on every run. Unsigned overflow wraps by definition,
        // and the upper bits are used because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245 + 12345;
        text.push_back(char(APL_SMALL_A + (seed >> 16) % 3));
    }
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t length : {1, 2, 3, 5, 9}) {
        // Cut from the text itself, so the full text holds at least one match; the first 50
        // characters may hold none.
        std::string needle = text.substr(1000 + length, length);
        for (uint64_t size : {uint64_t(50), uint64_t(text.size())}) {
            PlainSearcher searcher(needle, false, size);
            uint64_t from = 0;
            for (;;) {
                size_t expected = std::string_view(text.data(), size).find(needle, from);
                uint64_t found = searcher.find(t, size, from, size);
                // The searcher reports a miss as the end of the range, where find gives npos.
                if (expected == std::string::npos) {
                    EXPECT_EQ(found, size) << length;
                    break;
                }
                ASSERT_EQ(found, expected) << length << " from " << from;
                // Moving on by one rather than by the needle's length makes overlapping matches
                // count.
                from = found + 1;
            }
        }
    }
}

TEST(TextForms, OverlappingAndFirstOnlySearches) {
    // The text is four equal letters and the pattern two: a plain search resumes behind each match
    // (0, 2), an overlapping one a position further on (0, 1, 2).
    struct Case {
        unsigned options;
        std::vector<int64_t> positions;
    } cases[] = {{0, {0, 2}}, {SEARCH_OVERLAPPING, {0, 1, 2}}, {SEARCH_FIRST_ONLY, {0}}};
    for (const Case& c : cases) {
        SearchRequest r;
        std::string text(4, char(APL_LETTER_A));
        r.text = reinterpret_cast<const uint8_t*>(text.data());
        r.length = text.size();
        r.patterns = {std::string(2, char(APL_LETTER_A))};
        r.options = c.options;
        SearchResult out;
        ASSERT_TRUE(string_search(r, out).ok());
        EXPECT_EQ(out.numbers, c.positions) << c.options;
    }
}

}  // namespace
