// The function editor's text rules as tables: header forms, the status
// line, indentation of control structures, localising in the header and
// the messages of a refused fix.
#include <gtest/gtest.h>

#include "frontend/session/editor_text.h"
#include "frontend/session/syntax_scanner.h"

using namespace kovawin;

namespace {

// Decodes the tables' UTF-8 literals into QString, so an APL character such as ← counts as one
// position, not as its three bytes. Positions returned by the header functions rely on that.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct HeaderCase {
    const char* line;
    const char* status;  // the status line's text
    const char* parts;   // result|leftArg|leftOperand|name|rightOperand|rightArg|locals,…
};

// Joins seven fields, so there are always six bars and an empty field keeps its place. A
// HeaderParts with nothing filled in therefore gives "||||||", which is what the rows for invalid
// headers expect.
QString parts_of(const HeaderParts& h) {
    return QStringList{h.result, h.leftArg, h.leftOperand, h.name, h.rightOperand, h.rightArg, h.locals.join(u',')}
        .join(u'|');
}

// The status text is rebuilt from the parsed parts, not copied from the line: runs of blanks
// shrink to the standard spacing, and locals and comment are dropped. Parentheses decide between
// "Op:" and "Fn:", and the second name inside them is the operator's own.
TEST(EditorHeader, FormsAsTable) {
    const HeaderCase cases[] = {
        {"FOO", "Fn: FOO", "|||FOO|||"},
        {"FOO R", "Fn: FOO R", "|||FOO||R|"},
        {"L FOO R", "Fn: L FOO R", "|L||FOO||R|"},
        {"Z←FOO", "Fn: Z←FOO", "Z|||FOO|||"},
        {"Z←FOO R", "Fn: Z←FOO R", "Z|||FOO||R|"},
        {"Z←L FOO R", "Fn: Z←L FOO R", "Z|L||FOO||R|"},
        {"  Z ← L   FOO\tR  ", "Fn: Z←L FOO R", "Z|L||FOO||R|"},
        {"L (F OP G) R", "Op: L (F OP G) R", "|L|F|OP|G|R|"},
        {"(F OP) R", "Op: (F OP) R", "||F|OP||R|"},
        {"Z←(F OP G)", "Op: Z←(F OP G)", "Z||F|OP|G||"},
        // Six names: the right argument is read too.
        {"Z←L (F OP G) R", "Op: Z←L (F OP G) R", "Z|L|F|OP|G|R|"},
        {"FOO R;A;⎕IO ⍝ comment", "Fn: FOO R", "|||FOO||R|A,⎕IO"},
        {"FOO;A ; B⍝;C", "Fn: FOO", "|||FOO|||A,B"},
        {"∆x_1¯ ⍙y", "Fn: ∆x_1¯ ⍙y", "|||∆x_1¯||⍙y|"},
        // Invalid: four names without an arrow, a second arrow, unmatched
        // or misplaced parentheses, other characters, nothing at all.
        {"A B C D", "Fn?? (Header invalid)", "||||||"},
        {"Z←Y←F", "Fn?? (Header invalid)", "||||||"},
        {"(F OP R", "Fn?? (Header invalid)", "||||||"},
        {"F OP) R", "Fn?? (Header invalid)", "||||||"},
        {"(F) R", "Fn?? (Header invalid)", "||||||"},
        {"FOO+R", "Fn?? (Header invalid)", "||||||"},
        {"1FOO", "Fn?? (Header invalid)", "||||||"},
        {"Z←", "Fn?? (Header invalid)", "||||||"},
        {"", "Fn?? (Header invalid)", "||||||"},
        {"⍝ FOO", "Fn?? (Header invalid)", "||||||"},
    };
    for (const HeaderCase& c : cases) {
        HeaderParts h = ParseHeader(q(c.line));
        EXPECT_EQ(StatusHeaderText(h), q(c.status)) << c.line;
        EXPECT_EQ(parts_of(h), q(c.parts)) << c.line;
    }
}

TEST(EditorHeader, NamesTakeTheirClassFromTheHeaderAndLabels) {
    HeaderParts h = ParseHeader(q("Z←L (F OP G) R;T"));
    // A label must be a single name before the colon: leading blanks are accepted, while "A B:"
    // and a colon after a quoted string yield none.
    QStringList labels = CollectLabels({q("Z←L (F OP G) R;T"), q("  LOOP: T←1"), q("X:"), q("A B: C"), q("'s': 1")});
    EXPECT_EQ(labels, (QStringList{"LOOP", "X"}));
    // Each name goes in as SC_GLOBAL_VAR, so any other result comes from the header or the labels.
    // Q is in neither and keeps the class it was given.
    const std::pair<const char*, int> cases[] = {{"Z", SC_RESULT},  {"L", SC_ARGUMENT},  {"F", SC_ARGUMENT},
                                                 {"G", SC_ARGUMENT}, {"R", SC_ARGUMENT}, {"OP", SC_FUNCTION},
                                                 {"T", SC_LOCAL_VAR}, {"LOOP", SC_LABEL}, {"Q", SC_GLOBAL_VAR}};
    for (auto [name, expected] : cases)
        EXPECT_EQ(ClassifyHeaderName(q(name), SC_GLOBAL_VAR, h, labels, false), expected) << name;
    EXPECT_EQ(ClassifyHeaderName("OP", SC_FUNCTION, h, labels, true), SC_METHOD);
    // A name longer than the limit is never one of the header's.
    QString longName(HEADER_NAME_LIMIT + 1, u'A');
    // Filled by hand, with the long name as a real local. Without the limit it would be found
    // there; instead the class passed in must come back unchanged.
    HeaderParts longHeader;
    longHeader.name = "F";
    longHeader.locals = {longName};
    EXPECT_EQ(ClassifyHeaderName(longName, SC_UNDEFINED, longHeader, {}, false), SC_UNDEFINED);
}

struct IndentCase {
    const char* name;
    std::vector<const char*> lines;
    std::vector<const char*> expected;
    const char* warning;
};

TEST(EditorIndent, CleanUpAsTable) {
    const IndentCase cases[] = {
        {"if block", {"F", ":If X", "Y", ":EndIf"}, {"F", ":If X", "  Y", ":EndIf"}, ""},
        {"nested and else",
         {"F", "   :For I :In ⍳3", ":If I=2", "A", ":Else", "B", ":EndIf", ":EndFor"},
         {"F", ":For I :In ⍳3", "  :If I=2", "    A", "  :Else", "    B", "  :EndIf", ":EndFor"},
         ""},
        {"blank lines kept", {"F", ":While 1", "", "  \t", "X", ":EndWhile"}, {"F", ":While 1", "", "  \t", "  X", ":EndWhile"}, ""},
        {"one-line structure", {"F", ":If X ⋄ Y ⋄ :EndIf", "Z"}, {"F", ":If X ⋄ Y ⋄ :EndIf", "Z"}, ""},
        {"keyword in a comment or string",
         {"F", "⍝ :If", "'◊:If'", "X"}, {"F", "⍝ :If", "'◊:If'", "X"}, ""},
        {"unexpected end", {"F", "X", ":EndIf", "Y"}, {"F", "X", ":EndIf", "Y"},
         "Unexpected structured-control keyword at line 2"},
        {"unterminated", {"F", ":Select X", ":Case 1", "Y"}, {"F", ":Select X", ":Case 1", "  Y"},
         "Function ends with unterminated control structure"},
        {"repeat until", {"F", ":Repeat", "X", ":Until Y"}, {"F", ":Repeat", "  X", ":Until Y"}, ""},
    };
    for (const IndentCase& c : cases) {
        QStringList lines, expected;
        for (const char* l : c.lines) lines << q(l);
        for (const char* l : c.expected) expected << q(l);
        // Fresh for each row, so a warning from an earlier row cannot satisfy or spoil a later
        // one.
        QString warning;
        EXPECT_EQ(CleanUpIndentation(lines, warning), expected) << c.name;
        EXPECT_EQ(warning, q(c.warning)) << c.name;
    }
}

TEST(EditorIndent, LineDeltas) {
    // Columns are the line, its present indent, the shift of the line itself and the shift of what
    // follows, relative to the line's new place. With a body at 2, :Else moves to 2-2=0 and the
    // next line to 0+2=2. A blank line reports indent -1, unlike an unindented one at 0, and a tab
    // counts as one.
    const std::tuple<const char*, int, int, int> cases[] = {
        {"", -1, 0, 0},           {"   ", -1, 0, 0},      {"  :If X", 2, 0, 2},      {":EndIf", 0, -2, 0},
        {"\t:Else", 1, -2, 2},    {":Leave", 0, 0, 0},    {":If A ⋄ :EndIf", 0, 0, 0}, {"  X←1", 2, 0, 0},
    };
    for (auto [line, indent, thisDelta, nextDelta] : cases) {
        LineIndent li = GetLineIndent(q(line));
        EXPECT_EQ(li.indent, indent) << line;
        EXPECT_EQ(li.thisDelta, thisDelta) << line;
        EXPECT_EQ(li.nextDelta, nextDelta) << line;
    }
    // Existing leading blanks, tabs included, are replaced rather than added to; a negative indent
    // is treated as zero.
    EXPECT_EQ(WithIndent(" \t X", 4), "    X");
    EXPECT_EQ(WithIndent("  X", -2), "X");
}

TEST(EditorHeader, LocaliseAndUnlocalise) {
    // The new local goes directly before the comment sign, since text after ⍝ would not be part of
    // the header. The blank before the comment stays where it was.
    EXPECT_EQ(LocaliseHeader(q("Z←F R ⍝ note"), "X"), q("Z←F R ;X⍝ note"));
    EXPECT_EQ(LocaliseHeader(q("Z←F R;A"), "X"), q("Z←F R;A;X"));
    // Names the header already has are left alone.
    for (const char* name : {"Z", "F", "R", "A"}) EXPECT_EQ(LocaliseHeader(q("Z←F R;A"), q(name)), q("Z←F R;A")) << name;
    int at = 0;
    // The blanks around the name go along with its semicolon, and the X inside the comment
    // survives. The position reported is that of the removed semicolon, index 7 here.
    EXPECT_EQ(UnlocaliseHeader(q("Z←F R;A; X  ;B⍝ X"), "X", at), q("Z←F R;A;B⍝ X"));
    EXPECT_EQ(at, 7);
    // Only whole names match, so XY stays.
    EXPECT_EQ(UnlocaliseHeader(q("Z←F R;XY;X"), "X", at), q("Z←F R;XY"));
    // An X found only in the comment is no local: the line comes back unchanged and the position
    // becomes -1.
    EXPECT_EQ(UnlocaliseHeader(q("Z←F R;XY ⍝;X"), "X", at), q("Z←F R;XY ⍝;X"));
    EXPECT_EQ(at, -1);
}

// Arguments are the error code and the line number. Code 0 means success and gives an empty text;
// codes 4 and 112 leave the line number out.
TEST(EditorFix, MessagesByCode) {
    EXPECT_EQ(FixErrorText(0, 3), "");
    EXPECT_EQ(FixErrorText(4, 3), "Cannot fix object - WS FULL");
    EXPECT_EQ(FixErrorText(12, 2), "Cannot fix object - Function is on )SI stack or invalid line 2");
    EXPECT_EQ(FixErrorText(112, 3), "Cannot fix object - APL is in del editor");
    EXPECT_EQ(FixErrorText(8, 3), "Cannot fix object - DOMAIN ERROR at line 3");
}

}  // namespace
