// The rich-edit control on a real widget under the offscreen platform: its
// style, text and line mapping, the selection's formats, rich text in and
// out (round trips of formatted texts, damaged rich text), files, and its
// events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_richedit.h"
#include "frontend/guisys/qwi_window.h"
#include "frontend/session/print_services.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::apl;
using kova_gui_test::Bytes;
using kova_gui_test::ints;
using kova_gui_test::link_last_child;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

// Codes that SetProperty and GetProperty answer with. In these tests DOMAIN refuses a value of the
// wrong type or content, LENGTH a wrong number of items, and NO_MEMORY both damaged rich text and
// a file that cannot be read or written.
constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;
constexpr int NO_MEMORY = 68;

constexpr int PIXELS = 5;

// A text value of Unicode text, in the interpreter's character codes.
Bytes utext(const QString& s) { return CharRecord(AplOfUnicode(s)); }
Bytes value(const ArrayValue& v) { return EncodeArray(v); }

// Each test gets a fresh system with one form and one control named "R". Values travel as encoded
// byte records, as they would from the interpreter, so the helpers encode before each set and
// decode after each get.
class RichEditTest : public ::testing::Test {
protected:
    // The application object comes first because Qt cannot construct a widget without one. The
    // form is linked and given its scale before the control is made inside it.
    void SetUp() override {
        kovawin_test::application();
        form_ = new QwiWindow(nullptr, apl("F"), &system_);
        link(&system_, form_);
        EXPECT_EQ(set(form_, MEMBER_SCALE, ints({PIXELS})), 0);
        edit_ = make("R");
    }
    // RunGuiDialog is global, and a test may have put a lambda there that refers to its own
    // locals, so it is put back before anything else. No event loop runs here, so deletions that
    // Qt has deferred are carried out by hand.
    void TearDown() override {
        RunGuiDialog = keptRunner_;
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each linked object takes the next tie number, starting from 10, so no two objects made by
    // one test share a tie.
    void link(QwiObj* parent, QwiObj* object) { link_last_child(parent, object, next_tie_++); }
    QwiRichEdit* make(const std::string& name) {
        auto* r = new QwiRichEdit(nullptr, apl(name), form_);
        link(form_, r);
        return r;
    }
    // Only a pointer is handed over, so the record itself must tell its type and size. The bytes
    // need to live no longer than the call, which lets callers pass temporaries.
    int set(QwiObj* o, int member, const Bytes& v) { return o->SetProperty(member, v.data()); }
    // A set alone that shows its dialog, answered by the runner at once:
    // the finishing routine's code.
    int set_through_dialog(QwiObj* o, int member, const Bytes& v) {
        // The permission is open for this one set only, so a later plain set meets the refusal
        // again. The first code must be DIALOG_SHOWN; the dialog's outcome comes from
        // FinishShownDialog. Any other code is returned as it is, with nothing to finish.
        system_.dialogSetAllowed = true;
        int rc = set(o, member, v);
        system_.dialogSetAllowed = false;
        EXPECT_EQ(rc, DIALOG_SHOWN);
        return rc == DIALOG_SHOWN ? FinishShownDialog(&system_, nullptr) : rc;
    }
    // Reads into a 65536-byte area and decodes it. If the read fails, the area is not decoded: the
    // failure is recorded and an empty value is returned.
    ArrayValue get(QwiObj* o, int member) {
        Bytes area(1 << 16);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        EXPECT_EQ(rc, 0) << member;
        return rc == 0 ? DecodeArray(area.data()) : ArrayValue{};
    }
    // Gives the code alone, for members where reading is itself the action, such as printing
    // without a title.
    int get_code(QwiObj* o, int member) {
        Bytes area(1 << 16);
        return o->GetProperty(member, area.data(), uint32_t(area.size()));
    }
    QString string(QwiObj* o, int member) { return UnicodeOfApl(get(o, member).chars); }
    // Integers are widened to double so that a test can compare against one vector type, whichever
    // record type the control answers with. An empty value gives an empty vector.
    std::vector<double> numbers(QwiObj* o, int member) {
        ArrayValue v = get(o, member);
        if (v.type == RECORD_FLOAT) return v.floats;
        return std::vector<double>(v.numbers.begin(), v.numbers.end());
    }
    // A method with an argument: its answer is the pending result.
    int32_t method(QwiObj* o, int member, int32_t n) {
        // Setting the member calls the method, and its answer is then decoded from the system's
        // pending result. An empty answer becomes -99, which cannot be confused with the -1 these
        // methods give for a line that does not exist.
        EXPECT_EQ(set(o, member, ints({n})), 0) << member;
        ArrayValue v = DecodeArray(system_.pendingResult.data());
        return v.numbers.empty() ? -99 : v.numbers[0];
    }
    // Takes a start and a length, not a start and an end. A failed ASSERT here leaves only this
    // helper, so the calling test still runs on.
    void select(QwiObj* o, int start, int length) { ASSERT_EQ(set(o, MEMBER_SELECTION, ints({start, length})), 0); }
    // Walks the ring from its head, wrapping at EVENT_QUEUE_SIZE, and then empties the whole
    // queue, other kinds of event included. A test can therefore count only one kind for each
    // action.
    int count_events(int event) {
        int n = 0;
        for (int i = 0; i < system_.eventCount; ++i)
            n += system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)].eventId == event;
        system_.ClearEventQueue();
        return n;
    }

    // Initialised when the fixture is constructed, before a test body can replace the runner, so
    // it holds the runner that was there before the test.
    GuiDialogRunner keptRunner_ = RunGuiDialog;
    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    QwiRichEdit* edit_ = nullptr;
    int next_tie_ = 10;
};

// The style reads what the control does; word wrap needs both 4 and 32.
TEST_F(RichEditTest, StyleFlagsAsTheControlHasThem) {
    QTextEdit* e = edit_->editor;
    // The style of a new control is 8192 + 32 + 16 + 4 = 8244, which has both wrap bits, so
    // wrapping is on.
    EXPECT_EQ(numbers(edit_, MEMBER_STYLE), std::vector<double>{8244});
    EXPECT_EQ(e->lineWrapMode(), QTextEdit::WidgetWidth);
    struct Case {
        int32_t set;
        double reads;
        bool wrap;
        Qt::ScrollBarPolicy vertical;
    };
    // What is read back can differ from what was set. 32 alone reads 0, while 36 keeps both bits
    // and wraps. 3 reads as 1, and 2 + 16 + 8192 comes back with 4 added but does not wrap, since
    // 32 is missing. In these cases the vertical bar is off without 16, as needed with 16 and
    // 8192, and always on with 16 but not 8192.
    for (const Case& c : std::vector<Case>{{0, 0, false, Qt::ScrollBarAlwaysOff},
                                           {32, 0, false, Qt::ScrollBarAlwaysOff},
                                           {36, 36, true, Qt::ScrollBarAlwaysOff},
                                           {1 + 16 + 65536, 1 + 16 + 65536, false, Qt::ScrollBarAlwaysOn},
                                           {3 + 4096 + 131072, 1 + 4096 + 131072, false, Qt::ScrollBarAlwaysOff},
                                           {2 + 16 + 8192, 2 + 4 + 16 + 8192, false, Qt::ScrollBarAsNeeded}}) {
        ASSERT_EQ(set(edit_, MEMBER_STYLE, ints({c.set})), 0) << c.set;
        EXPECT_EQ(numbers(edit_, MEMBER_STYLE), std::vector<double>{c.reads}) << c.set;
        EXPECT_EQ(e->lineWrapMode() == QTextEdit::WidgetWidth, c.wrap) << c.set;
        EXPECT_EQ(e->verticalScrollBarPolicy(), c.vertical) << c.set;
    }
    EXPECT_EQ(set(edit_, MEMBER_STYLE, ints({1, 2})), DOMAIN);
    // Paragraphs without an alignment of their own follow the style's.
    ASSERT_EQ(set(edit_, MEMBER_TEXT, utext("a")), 0);
    // The last case of the loop left 2 in the style, and the refused pair {1, 2} must not have
    // changed it, so the new paragraph reads as right-aligned.
    EXPECT_EQ(string(edit_, MEMBER_SELALIGN), "right");
}

// Positions count a line end as one character; lines are numbered from 0.
TEST_F(RichEditTest, TextSelectionAndLineMapping) {
    ASSERT_EQ(set(edit_, MEMBER_TEXT, utext("ab\rcd")), 0);
    EXPECT_EQ(string(edit_, MEMBER_TEXT), "ab\rcd");
    select(edit_, 3, 2);
    EXPECT_EQ(string(edit_, MEMBER_SELTEXT), "cd");
    EXPECT_EQ(numbers(edit_, MEMBER_SELECTION), (std::vector<double>{3, 2}));
    EXPECT_EQ(method(edit_, MEMBER_CHARTOLINE, 3), 1);
    EXPECT_EQ(method(edit_, MEMBER_CHARTOLINE, 2), 0);
    EXPECT_EQ(method(edit_, MEMBER_LINETOCHAR, 1), 3);
    EXPECT_EQ(method(edit_, MEMBER_LINELENGTH, 1), 2);
    // A line that does not exist is no error: the set still returns 0 and the method answers -1.
    EXPECT_EQ(method(edit_, MEMBER_LINELENGTH, 5), -1);
    EXPECT_EQ(method(edit_, MEMBER_LINETOCHAR, 5), -1);
    EXPECT_EQ(numbers(edit_, MEMBER_LINECOUNT), std::vector<double>{2});
    EXPECT_EQ(numbers(edit_, MEMBER_RANGE)[0], 0);
    // The range and the line count can be read but not set.
    EXPECT_EQ(set(edit_, MEMBER_RANGE, ints({0, 1})), DOMAIN);
    EXPECT_EQ(set(edit_, MEMBER_LINECOUNT, ints({1})), DOMAIN);
    // The selection's text replaced, line ends and all.
    ASSERT_EQ(set(edit_, MEMBER_SELTEXT, utext("x\ry")), 0);
    EXPECT_EQ(string(edit_, MEMBER_TEXT), "ab\rx\ry");
    EXPECT_EQ(set(edit_, MEMBER_TEXT, ints({1})), DOMAIN);
}

TEST_F(RichEditTest, SelectionCharacterFormats) {
    ASSERT_EQ(set(edit_, MEMBER_TEXT, utext("one two")), 0);
    select(edit_, 0, 3);
    ASSERT_EQ(set(edit_, MEMBER_SELSTYLE, ints({0, 1, 1, 0, 1})), 0);
    struct Case {
        std::vector<int32_t> set;
        int code;
        std::vector<double> reads;
    };
    // The cases build on each other, so their order matters. 1 turns a format on, 0 turns it off,
    // and -1 or a missing entry leaves it alone: {0, 1, 1, 0, 1} with {1, -1, 0} gives {1, 1, 0,
    // 0, 1}. A refused set, for the value 2 or for six entries, changes nothing.
    for (const Case& c : std::vector<Case>{{{1, -1, 0}, 0, {1, 1, 0, 0, 1}},
                                           {{-1, 0, -1, 1}, 0, {1, 0, 0, 1, 1}},
                                           {{2}, DOMAIN, {1, 0, 0, 1, 1}},
                                           {{0, 0, 0, 0, 0, 0}, LENGTH, {1, 0, 0, 1, 1}}}) {
        EXPECT_EQ(set(edit_, MEMBER_SELSTYLE, ints(c.set)), c.code);
        EXPECT_EQ(numbers(edit_, MEMBER_SELSTYLE), c.reads);
    }
    // Three components go in and a single number comes out; pure red reads as 255.
    ASSERT_EQ(set(edit_, MEMBER_SELCOLOUR, ints({255, 0, 0})), 0);
    EXPECT_EQ(numbers(edit_, MEMBER_SELCOLOUR), std::vector<double>{255});
    // A name and a size are enough to set the font, but reading it gives four items.
    ASSERT_EQ(set(edit_, MEMBER_SELFONT,
                  value(ArrayValue::Nested({ArrayValue::Chars(apl("DejaVu Serif")), ArrayValue::Int(20)}))),
              0);
    ArrayValue font = get(edit_, MEMBER_SELFONT);
    ASSERT_EQ(font.items.size(), 4u);
    EXPECT_EQ(font.items[0].chars, apl("DejaVu Serif"));
    // The rest of the text keeps its own format.
    select(edit_, 5, 1);
    EXPECT_EQ(numbers(edit_, MEMBER_SELSTYLE), (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_NE(get(edit_, MEMBER_SELFONT).items[0].chars, apl("DejaVu Serif"));
}

TEST_F(RichEditTest, SelectionParagraphFormats) {
    ASSERT_EQ(set(edit_, MEMBER_TEXT, utext("first\rsecond\rthird")), 0);
    // Characters 2 to 9 cover only part of "first" and part of "second", yet paragraph formats
    // apply to the whole of each paragraph touched.
    select(edit_, 2, 8);  // the first two paragraphs
    for (const char* word : {"CENTRE", "center", "Centre"}) {
        // Going back to left each time keeps the "center" of the previous spelling from passing
        // for the next one.
        ASSERT_EQ(set(edit_, MEMBER_SELALIGN, utext("left")), 0);
        ASSERT_EQ(set(edit_, MEMBER_SELALIGN, utext(word)), 0) << word;
        EXPECT_EQ(string(edit_, MEMBER_SELALIGN), "center") << word;
    }
    EXPECT_EQ(set(edit_, MEMBER_SELALIGN, utext("middle")), DOMAIN);
    ASSERT_EQ(set(edit_, MEMBER_SELBULLET, ints({1})), 0);
    EXPECT_EQ(string(edit_, MEMBER_SELBULLET), "bullet");
    EXPECT_EQ(set(edit_, MEMBER_SELBULLET, ints({2})), DOMAIN);
    EXPECT_EQ(set(edit_, MEMBER_SELBULLET, utext("numbers")), DOMAIN);
    ASSERT_EQ(set(edit_, MEMBER_SELINDENTS, ints({10, 20, 30})), 0);
    EXPECT_EQ(numbers(edit_, MEMBER_SELINDENTS), (std::vector<double>{10, 20, 30}));
    // Indents come as three numbers, so two are refused for their length. Tab stops may vary in
    // number, but 33 are too many.
    EXPECT_EQ(set(edit_, MEMBER_SELINDENTS, ints({10, 20})), LENGTH);
    ASSERT_EQ(set(edit_, MEMBER_SELTABS, ints({36, 72})), 0);
    EXPECT_EQ(numbers(edit_, MEMBER_SELTABS), (std::vector<double>{36, 72}));
    EXPECT_EQ(set(edit_, MEMBER_SELTABS, ints(std::vector<int32_t>(33, 10))), LENGTH);
    // Both paragraphs took the formats, the third none of them.
    select(edit_, 7, 0);
    EXPECT_EQ(string(edit_, MEMBER_SELALIGN), "center");
    EXPECT_EQ(string(edit_, MEMBER_SELBULLET), "bullet");
    select(edit_, 15, 0);
    EXPECT_EQ(string(edit_, MEMBER_SELALIGN), "left");
    EXPECT_EQ(string(edit_, MEMBER_SELBULLET), "none");
    EXPECT_TRUE(numbers(edit_, MEMBER_SELTABS).empty());
    ASSERT_EQ(set(edit_, MEMBER_SELBULLET, utext("NONE")), 0);
}

// Formatted texts through rich text: what one control writes, another reads
// back to the same text and formats, and writes again the same way.
TEST_F(RichEditTest, RichTextRoundTrips) {
    struct Probe {
        int at;  // the character probed
        // The entries are bold, italic, underline, strikeout and protected, in that order.
        std::vector<double> style;
        double colour;
        const char* align;
        const char* bullet;
        // Tab stops are read in points while rich text gives them in twips, 20 to a point: \tx720
        // reads as 36 and \tx1440 as 72.
        std::vector<double> tabs;
    };
    struct Case {
        const char* rtf;
        QString text;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {R"({\rtf1{\colortbl ;\red255\green0\blue0;}plain {\b bold} {\i\ul it}\par\cf1 red\par})",
         "plain bold it\rred",
         {{0, {0, 0, 0, 0, 0}, 0, "left", "none", {}},
          {7, {1, 0, 0, 0, 0}, 0, "left", "none", {}},
          {12, {0, 1, 1, 0, 0}, 0, "left", "none", {}},
          {15, {0, 0, 0, 0, 0}, 255, "left", "none", {}}}},
        {R"({\rtf1\pard\qc centred\par\pard\qr\strike right\strike0\par\pard left})",
         "centred\rright\rleft",
         {{2, {0, 0, 0, 0, 0}, 0, "center", "none", {}},
          {10, {0, 0, 0, 1, 0}, 0, "right", "none", {}},
          {16, {0, 0, 0, 0, 0}, 0, "left", "none", {}}}},
        {R"({\rtf1\pard{\*\pn\pnlvlblt{\pntxtb\'b7}}{\pntext\'b7\tab}one\par)"
         R"(\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt}two\par\pard\tx720\tx1440 a\tab b})",
         "one\rtwo\ra\tb",
         {{1, {0, 0, 0, 0, 0}, 0, "left", "bullet", {}},
          {5, {0, 0, 0, 0, 0}, 0, "left", "bullet", {}},
          {9, {0, 0, 0, 0, 0}, 0, "left", "none", {36, 72}}}},
        {R"({\rtf1\ansi\uc1 APL \u9075?\u9076? caf\'e9 \u9049? {\protect guarded}})",
         QString::fromUtf8("APL ⍳⍴ café ⍙ guarded"),
         {{5, {0, 0, 0, 0, 0}, 0, "left", "none", {}}, {18, {0, 0, 0, 0, 1}, 0, "left", "none", {}}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        QwiRichEdit* first = make("A" + std::to_string(i));
        QwiRichEdit* second = make("B" + std::to_string(i));
        ASSERT_EQ(set(first, MEMBER_RTF, utext(QString::fromLatin1(c.rtf))), 0) << i;
        // What is written need not match the case's own rich text. Only the second control's
        // writing must equal the first's, which shows that nothing is lost or added on another
        // pass.
        QString written = string(first, MEMBER_RTF);
        EXPECT_TRUE(written.startsWith("{\\rtf")) << i;
        ASSERT_EQ(set(second, MEMBER_RTF, utext(written)), 0) << i;
        EXPECT_EQ(string(second, MEMBER_RTF).toStdString(), written.toStdString()) << i;
        // The first control is probed as well, because a format misread on the way in could still
        // be written and read back consistently.
        for (QwiRichEdit* e : {first, second}) {
            EXPECT_EQ(string(e, MEMBER_TEXT).toStdString(), c.text.toStdString()) << i;
            for (const Probe& p : c.probes) {
                select(e, p.at, 1);
                EXPECT_EQ(numbers(e, MEMBER_SELSTYLE), p.style) << i << " at " << p.at;
                EXPECT_EQ(numbers(e, MEMBER_SELCOLOUR), std::vector<double>{p.colour}) << i << " at " << p.at;
                EXPECT_EQ(string(e, MEMBER_SELALIGN), p.align) << i << " at " << p.at;
                EXPECT_EQ(string(e, MEMBER_SELBULLET), p.bullet) << i << " at " << p.at;
                EXPECT_EQ(numbers(e, MEMBER_SELTABS), p.tabs) << i << " at " << p.at;
            }
        }
    }
}

// Rich text from APL code is outside input: damaged text is refused and the
// control keeps what it had; the selection's text is then taken as plain
// text.
TEST_F(RichEditTest, DamagedRichTextIsRefusedNotRead) {
    ASSERT_EQ(set(edit_, MEMBER_RTF, utext("{\\rtf1 {\\b kept}}")), 0);
    // A hundred thousand open groups test the nesting depth: the reader has to refuse them without
    // running out of stack.
    std::string deep(100000, '{');
    const std::vector<std::string> damaged = {
        "plain words",
        "{\\rtf1 never closed",
        "{\\rtf1 trailing \\",
        "{\\rtf1 \\'",
        "{\\rtf1 \\bin999999 ",
        "{\\rtf1 {\\fonttbl{\\f0 Broken;}",
        "{\\rtf1 {\\colortbl ;\\red999\\green-5\\blue;}\\cf99 x",
        "{\\rtf1\\fs-40\\li99999999999\\u-99999999999" + std::string(20, '\\'),
        "{\\rtf1 " + deep,
    };
    // Except for the plain words, each text starts as rich text but never closes its outer group.
    // The content "kept" is checked after every one, so no partial read may reach the control.
    for (const std::string& bad : damaged) {
        EXPECT_EQ(set(edit_, MEMBER_RTF, CharRecord(apl(bad))), NO_MEMORY) << bad.substr(0, 40);
        EXPECT_EQ(string(edit_, MEMBER_TEXT), "kept");
    }
    // Odd but closed rich text is read as far as it goes.
    ASSERT_EQ(set(edit_, MEMBER_RTF, CharRecord(apl("{\\rtf1\\bin3 {}}x\\'zz\\fs0\\cf7 y}"))), 0);
    EXPECT_EQ(string(edit_, MEMBER_TEXT), "xy");
    EXPECT_EQ(set(edit_, MEMBER_RTF, ints({1, 2})), DOMAIN);
    // The characters must form a vector; a matrix of one row is refused even though it holds
    // characters.
    EXPECT_EQ(set(edit_, MEMBER_RTF, value(ArrayValue::CharMatrix(1, 5, apl("{\\rtf")))), DOMAIN);
    // A selection's rich text that is not rich text goes in as text.
    select(edit_, 1, 0);
    ASSERT_EQ(set(edit_, MEMBER_SELRTF, utext("{\\rtf1 open")), 0);
    EXPECT_EQ(string(edit_, MEMBER_TEXT), "x{\\rtf1 openy");
}

TEST_F(RichEditTest, SelectionRichTextInAndOut) {
    ASSERT_EQ(set(edit_, MEMBER_RTF, utext("{\\rtf1 ab{\\b cd}ef}")), 0);
    select(edit_, 2, 2);
    QString part = string(edit_, MEMBER_SELRTF);
    EXPECT_TRUE(part.startsWith("{\\rtf")) << part.toStdString();
    QwiRichEdit* other = make("O");
    ASSERT_EQ(set(other, MEMBER_TEXT, utext("[]")), 0);
    select(other, 1, 0);
    // The fragment goes in at the caret between the brackets without bringing a line end along,
    // and its bold stays on "cd" only.
    ASSERT_EQ(set(other, MEMBER_SELRTF, utext(part)), 0);
    EXPECT_EQ(string(other, MEMBER_TEXT), "[cd]");
    select(other, 1, 1);
    EXPECT_EQ(numbers(other, MEMBER_SELSTYLE)[0], 1);
    select(other, 0, 1);
    EXPECT_EQ(numbers(other, MEMBER_SELSTYLE)[0], 0);
}

TEST_F(RichEditTest, SaveAndLoadFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(set(edit_, MEMBER_RTF, utext("{\\rtf1 {\\b bold} \\u9075? text}")), 0);
    int dialogs = 0;
    // The cast relies on save and load showing a QFileDialog. Rejecting it stands for the user's
    // cancel, which the set reports as 0 and not as an error.
    RunGuiDialog = [&](QDialog& d) {
        ++dialogs;
        EXPECT_EQ(static_cast<QFileDialog&>(d).nameFilters(),
                  (QStringList{TEXT_FILES_FILTER, RICH_TEXT_FILES_FILTER, ALL_FILES_FILTER}));
        d.reject();
    };
    EXPECT_EQ(set_through_dialog(edit_, MEMBER_SAVE, utext("")), 0);
    EXPECT_EQ(dialogs, 1);
    // Inside a list or at creation no dialog is offered.
    EXPECT_EQ(set(edit_, MEMBER_SAVE, utext("")), DIALOG_NOT_ALLOWED);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a cancelled save writes nothing";
    QString rtf_file = folder.filePath("a.rtf"), text_file = folder.filePath("a.txt");
    // A name paired with 1 saves rich text; a name alone saves plain text in UTF-8. The kind 3 is
    // refused as a value, and a third item as a wrong length.
    ASSERT_EQ(set(edit_, MEMBER_SAVE,
                  value(ArrayValue::Nested({ArrayValue::Chars(AplOfUnicode(rtf_file)), ArrayValue::Int(1)}))),
              0);
    ASSERT_EQ(set(edit_, MEMBER_SAVE, utext(text_file)), 0);
    QFile text(text_file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(text.readAll()), QString::fromUtf8("bold ⍳ text"));
    EXPECT_EQ(set(edit_, MEMBER_SAVE,
                  value(ArrayValue::Nested({ArrayValue::Chars(AplOfUnicode(rtf_file)), ArrayValue::Int(3)}))),
              DOMAIN);
    EXPECT_EQ(set(edit_, MEMBER_SAVE,
                  value(ArrayValue::Nested({ArrayValue::Chars(apl("a")), ArrayValue::Int(1), ArrayValue::Int(1)}))),
              LENGTH);
    EXPECT_EQ(set(edit_, MEMBER_SAVE, utext(folder.filePath("no/such/folder/x.txt"))), NO_MEMORY);
    // A file beginning "{\rtf" is read as rich text, any other as text.
    QwiRichEdit* other = make("O");
    ASSERT_EQ(set(other, MEMBER_LOAD, utext(rtf_file)), 0);
    EXPECT_EQ(string(other, MEMBER_TEXT), QString::fromUtf8("bold ⍳ text"));
    select(other, 1, 1);
    EXPECT_EQ(numbers(other, MEMBER_SELSTYLE)[0], 1);
    // The control still holds the bold text from the rich file, so this also shows that loading
    // plain text leaves no old format behind.
    ASSERT_EQ(set(other, MEMBER_LOAD, utext(text_file)), 0);
    select(other, 1, 1);
    EXPECT_EQ(numbers(other, MEMBER_SELSTYLE)[0], 0);
    EXPECT_EQ(set(other, MEMBER_LOAD, utext(folder.filePath("missing.rtf"))), NO_MEMORY);
    // The second runner picks the rich text file and accepts, so the load with an empty name ends
    // with bold text again.
    RunGuiDialog = [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(rtf_file);
        d.accept();
    };
    ASSERT_EQ(set_through_dialog(other, MEMBER_LOAD, utext("")), 0);
    select(other, 1, 1);
    EXPECT_EQ(numbers(other, MEMBER_SELSTYLE)[0], 1);
}

// Only the user's edits raise onChange; the selection's moves raise
// onSelChange, once each.
TEST_F(RichEditTest, EventsFollowTheUserAndTheSelection) {
    // Both events are given a handler and hooked before anything is done, so the zero counts below
    // mean that no event was raised.
    for (int event : {EVENT_CHANGE, EVENT_SEL_CHANGE}) {
        ASSERT_EQ(edit_->SetEventHandler(event, CharRecord(apl("X")).data()), 0);
        edit_->HookEvent(event);
    }
    ASSERT_EQ(set(edit_, MEMBER_TEXT, utext("abc")), 0);
    ASSERT_EQ(set(edit_, MEMBER_SELSTYLE, ints({1})), 0);
    ASSERT_EQ(set(edit_, MEMBER_RTF, utext("{\\rtf1 abc}")), 0);
    // Counting also clears the selection events that these sets may have raised, so the next count
    // sees only the move to 1, 1. Selecting the same range again raises nothing.
    EXPECT_EQ(count_events(EVENT_CHANGE), 0);
    select(edit_, 1, 1);
    EXPECT_EQ(count_events(EVENT_SEL_CHANGE), 1);
    select(edit_, 1, 1);
    EXPECT_EQ(count_events(EVENT_SEL_CHANGE), 0);
    select(edit_, 3, 0);
    system_.ClearEventQueue();
    QTest::keyClicks(edit_->editor, "de");
    EXPECT_EQ(count_events(EVENT_CHANGE), 2);
    EXPECT_EQ(string(edit_, MEMBER_TEXT), "abcde");
    // A limit takes the excess of a typed text out again.
    ASSERT_EQ(set(edit_, MEMBER_LIMIT, ints({6})), 0);
    QTest::keyClicks(edit_->editor, "fg");
    EXPECT_EQ(string(edit_, MEMBER_TEXT), "abcdef");
}

// The user's edits that would change protected characters are refused,
// whatever way they come (typing, Backspace and Delete, cutting, pasting);
// edits beside protected text that leave it whole go through, and APL code
// still sets the text.
TEST_F(RichEditTest, ProtectedTextRefusesTheUsersEdits) {
    // The clipboard holds a letter found nowhere in the text, so a paste that got through would
    // show.
    QApplication::clipboard()->setText(QStringLiteral("Z"));
    struct Case {
        const char* what;
        int start, length;
        std::function<void(QWidget*)> edit;
        QString after;
    };
    auto type = [](QWidget* w) { QTest::keyClicks(w, "x"); };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](QWidget* w) { QTest::keyClick(w, k, m); };
    };
    const QString whole = QStringLiteral("abcDEFghi");
    // The protected run DEF fills positions 3 to 5. The two edges differ: typing at 3, before the
    // run, goes through, while typing at 6, right after it, is refused. Backspace at 3 removes
    // only the "c", and at 7 only the "g".
    const Case cases[] = {
        {"typing before the protected run", 3, 0, type, QStringLiteral("abcxDEFghi")},
        {"typing inside it", 4, 0, type, whole},
        {"typing just after it", 6, 0, type, whole},
        {"Backspace just after it", 6, 0, key(Qt::Key_Backspace), whole},
        {"Delete just before it", 3, 0, key(Qt::Key_Delete), whole},
        {"Backspace just before it", 3, 0, key(Qt::Key_Backspace), QStringLiteral("abDEFghi")},
        {"Backspace beyond it", 7, 0, key(Qt::Key_Backspace), QStringLiteral("abcDEFhi")},
        {"deleting a word that holds it", 0, 0, key(Qt::Key_Delete, Qt::ControlModifier), whole},
        {"typing over a selection that holds part of it", 2, 2, type, whole},
        {"cutting such a selection", 2, 2, key(Qt::Key_X, Qt::ControlModifier), whole},
        {"pasting inside it", 4, 0, key(Qt::Key_V, Qt::ControlModifier), whole},
        {"deleting a selection beside it", 0, 3, key(Qt::Key_Backspace), QStringLiteral("DEFghi")},
    };
    for (const Case& c : cases) {
        // The control still holds the protected run of the previous case here, so each round also
        // shows that code may replace protected text. The -1 entries below leave the other four
        // formats alone and turn on protection only.
        ASSERT_EQ(set(edit_, MEMBER_TEXT, utext(whole)), 0);
        select(edit_, 3, 3);
        ASSERT_EQ(set(edit_, MEMBER_SELSTYLE, ints({-1, -1, -1, -1, 1})), 0);
        select(edit_, c.start, c.length);
        c.edit(edit_->editor);
        EXPECT_EQ(string(edit_, MEMBER_TEXT), c.after) << c.what;
    }
    // The style is still the one a new control has, so the edits were not refused by switching the
    // whole control to read-only.
    EXPECT_EQ(numbers(edit_, MEMBER_STYLE), std::vector<double>{8244}) << "not read-only";
}

// "print" prints the whole content, formats and all lines, through the
// application's printer, with the given title (or the object's name) as
// the document's title; here into a PDF file read back by pdftotext.
TEST_F(RichEditTest, PrintsTheContentToThePrinter) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QPrinter& printer = ApplicationPrinter();
    // The printer is shared by the application, so its settings are put back by a destructor,
    // which also runs when an ASSERT leaves the test early. Declared after the folder, it runs
    // before the folder is removed.
    struct Restore {
        QPrinter& printer;
        ~Restore() {
            printer.setOutputFileName(QString());
            printer.setOutputFormat(QPrinter::NativeFormat);
        }
    } restore{printer};
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Runs a command-line tool and returns its output, waiting at most ten seconds. A tool that
    // cannot be started fails the expectation, so pdftotext and pdfinfo must be installed.
    auto run = [](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(10000)) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    ASSERT_EQ(set(edit_, MEMBER_RTF, utext("{\\rtf1 {\\b Bold words}\\par second line\\par \\u955?mbda}")), 0);
    struct Case {
        const char* what;
        std::function<int()> print;
        QString title;
    };
    // The title is passed by setting the member, while printing without one goes through a read.
    // In that case the title is "R", the name the control got in SetUp.
    const Case cases[] = {
        {"a title given", [this] { return set(edit_, MEMBER_PRINT, utext("Report")); }, QStringLiteral("Report")},
        {"no title", [this] { return get_code(edit_, MEMBER_PRINT); }, QStringLiteral("R")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case prints to a file of its own, so the output of the first cannot satisfy the
        // checks of the second.
        QString pdf = folder.filePath(QStringLiteral("p%1.pdf").arg(++n));
        printer.setOutputFileName(pdf);
        ASSERT_EQ(c.print(), 0) << c.what;
        QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const char* line : {"Bold words", "second line", "λmbda"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << c.what << ": " << line << " in " << text.toStdString();
        EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Title:           ") + c.title)) << c.what;
    }
}

TEST_F(RichEditTest, DescribesItsMembersAndEvents) {
    // The names come back in the interpreter's character codes, so the lookup below converts each
    // expected name with apl before comparing.
    auto names = [&](int member) {
        std::vector<std::string> out;
        for (const ArrayValue& item : get(edit_, member).items) out.push_back(item.chars);
        return out;
    };
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), apl(name)) != list.end();
    };
    std::vector<std::string> properties = names(MEMBER_PROPERTIES), methods = names(MEMBER_METHODS),
                             events = names(MEMBER_EVENTS);
    for (const char* p : {"rtf", "selrtf", "selcolor", "selfont", "selstyle", "selalign", "selbullet",
                          "selindents", "seltabs", "canundo", "linecount", "range", "limit", "border", "font"})
        EXPECT_TRUE(has(properties, p)) << p;
    for (const char* m : {"Chartoline", "Linetochar", "Linelength", "Save", "Load", "Print", "Clear", "Undo"})
        EXPECT_TRUE(has(methods, m)) << m;
    EXPECT_TRUE(has(events, "onChange"));
    EXPECT_TRUE(has(events, "onSelChange"));
    // The list shows the spelling "selcolor", but "selcolour" must lead to the same member.
    EXPECT_EQ(PropertyNameToId("selcolour"), MEMBER_SELCOLOUR);
}

}  // namespace
