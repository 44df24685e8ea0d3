// Scrapbook documents: the cuttings file written exactly (every character
// outside printable ASCII as a decimal reference), read back unchanged,
// and the idiom library read with its sections, references, multi-line
// elements and reshaped expressions.
#include <gtest/gtest.h>

#include "common/textforms/xml_form.h"

using namespace textforms;

namespace {

std::vector<ScrapCutting> cuttings_of(const std::vector<ScrapEntry>& entries) {
    std::vector<ScrapCutting> out;
    for (const ScrapEntry& e : entries)
        if (e.kind == SCRAP_CUTTING) out.push_back(e.cutting);
    return out;
}

}  // namespace

TEST(ScrapbookForm, CuttingsFileWrittenExactly) {
    std::vector<ScrapCutting> cuttings = {
        {"A<B", "x←⍳3"},
        {"Tabs & \"quotes\" 'here'\r\nnot written", "a\tb\r\n\r\nlast\r\n"},
        {"Empty", ""},
        {"Breaks", "one\rtwo\nthree\r\n\r\n"},
    };
    const char* golden =
        "<TextCuttings>\n"
        "    <Cutting>\n"
        "        <Name>A&lt;B</Name>\n"
        "        <Line>x&#8592;&#9075;3</Line>\n"
        "    </Cutting>\n"
        "    <Cutting>\n"
        "        <Name>Tabs &amp; &quot;quotes&quot; &apos;here&apos;</Name>\n"
        "        <Line>a&#9;b</Line>\n"
        "        <Line></Line>\n"
        "        <Line>last</Line>\n"
        "    </Cutting>\n"
        "    <Cutting>\n"
        "        <Name>Empty</Name>\n"
        "        <Line></Line>\n"
        "    </Cutting>\n"
        "    <Cutting>\n"
        "        <Name>Breaks</Name>\n"
        "        <Line>one</Line>\n"
        "        <Line>two</Line>\n"
        "        <Line>three</Line>\n"
        "        <Line></Line>\n"
        "    </Cutting>\n"
        "</TextCuttings>\n";
    std::string written = scrapbook_write(cuttings);
    EXPECT_EQ(written, golden);

    // Read back: a text without a final break gains CR LF, one with it is
    // unchanged; the name keeps only its first line; an empty text is CR LF.
    std::vector<ScrapCutting> back = cuttings_of(scrapbook_read(written, false));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].name, "A<B");
    EXPECT_EQ(back[0].text, "x←⍳3\r\n");
    EXPECT_EQ(back[1].name, "Tabs & \"quotes\" 'here'");
    EXPECT_EQ(back[1].text, "a\tb\r\n\r\nlast\r\n");
    EXPECT_EQ(back[2].text, "\r\n");
    EXPECT_EQ(back[3].text, "one\r\ntwo\r\nthree\r\n\r\n");
    // Idioms are not made from a cuttings file, nor cuttings from a library.
    EXPECT_TRUE(scrapbook_read(written, true).empty());
}

TEST(ScrapbookForm, ReferencesAndTagsAsRead) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"<Line>&#x2374</Line>", "⍴"},
        {"<Line>&#x2374;x</Line>", "⍴x"},
        {"<Line>&#9076;&#9076</Line>", "⍴⍴"},
        {"<Line>a &amp b & c</Line>", "a &amp b & c"},
        {"<Line>&lt;&gt;&apos;&quot;&amp;</Line>", "<>'\"&"},
        {"<Line>&#74612;</Line>", "⍴"},  // taken modulo 65,536
        {"<Line>trailing \t </Line>", "trailing"},
        {"  junk <Line>first</Line><Line>second</Line>", "first"},
    };
    for (const Case& c : cases) {
        std::string doc = std::string("<Cutting>\n<Name>n</Name>\n") + c.line + "\n</Cutting>\n";
        std::vector<ScrapCutting> read = cuttings_of(scrapbook_read(doc, false));
        ASSERT_EQ(read.size(), 1u) << c.line;
        EXPECT_EQ(read[0].text, std::string(c.text) + "\r\n") << c.line;
    }
    // A tag with an attribute matches nothing; a line without a tag
    // between elements carries nothing and every element after it is read.
    std::string doc =
        "<Cutting>\n<Name x=\"1\">ignored</Name>\n<Name>kept</Name>\nloose words\n<Line>a</Line>\n</Cutting>\n"
        "<Cutting>\n<Name>second</Name>\n<Line>b</Line>\n</Cutting>\n<Cutting>\n<Name>unfinished</Name>\n";
    std::vector<ScrapCutting> read = cuttings_of(scrapbook_read(doc, false));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "kept");
    EXPECT_EQ(read[1].name, "second");
}

TEST(ScrapbookForm, IdiomLibraryRead) {
    const char* library =
        "<?xml version=\"1.0\"?>\n"
        "<Idioms>\n"
        "<Idiom>\n<ID>0.</ID>\n<Description>Before any section</Description>\n</Idiom>\n"
        "<SectionName>Vectors</SectionName>\n"
        "<Idiom>\n"
        "  <ID>12..</ID>\n"
        "  <Description>Running sum</Description>\n"
        "  <Arguments>X&#8592;D1</Arguments>\n"
        "  <Expression>A&#8592;1 &#8900; B&#8592;2\n"
        "   &#8900;C</Expression>\n"
        "  <APL2>+\\X</APL2>\n"
        "  <Example><In>+\\1 2 3</In>\n"
        "<Out>1 3 6</Out></Example>\n"
        "  <Problem>no test</Problem>\n"
        "</Idiom>\n"
        "<Idiom>\n<ID>13</ID>\n<Expression>A&#8900;  &#8900;B</Expression>\n</Idiom>\n"
        "<Idiom>\n<ID>14</ID>\n<Expression>x\ny</Expression>\n<Expression>  x \ny\n z</Expression>\n</Idiom>\n"
        "</Cutting>\n"
        "</Idioms>\n";
    std::vector<ScrapEntry> entries = scrapbook_read(library, true);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].kind, SCRAP_IDIOM);
    EXPECT_EQ(entries[0].text, "0. Before any section");
    EXPECT_EQ(entries[1].kind, SCRAP_SECTION);
    EXPECT_EQ(entries[1].text, "Vectors");
    EXPECT_EQ(entries[2].kind, SCRAP_PROBLEM);
    EXPECT_EQ(entries[2].text, "Problem with Idiom 12.:no test\n");
    const ScrapIdiom& sum = entries[3].idiom;
    EXPECT_EQ(entries[3].text, "12.. Running sum");
    EXPECT_EQ(sum.id, "12.");
    EXPECT_EQ(sum.arguments, "X←D1");
    EXPECT_EQ(sum.expression, "C ⋄ B←2 ⋄ A←1");
    EXPECT_EQ(sum.apl2, "+\\X");
    EXPECT_EQ(sum.example, "<In>+\\1 2 3</In>\r<Out>1 3 6</Out>");
    // An empty statement stays between two joins; the last expression of
    // an idiom wins, a line break beside a blank dropped, else a blank.
    EXPECT_EQ(entries[4].idiom.expression, "B ⋄  ⋄ A");
    EXPECT_EQ(entries[4].text, "13. ");
    EXPECT_EQ(entries[5].idiom.expression, "x y z");
}
