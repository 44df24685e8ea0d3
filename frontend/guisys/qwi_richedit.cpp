// The rich-edit class (see qwi_richedit.h).
#include "frontend/guisys/qwi_richedit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/message_format.h"
#include "frontend/app/file_services.h"
#include "frontend/app/print_lock.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/edit_styles.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/session/print_services.h"
#include "frontend/session/rtf_text.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;
using namespace kovawin::edit_styles;

// Style bits of the rich edit alone.
constexpr int STYLE_BARS_ALWAYS = 65536;
// A new control: word wrap, a vertical bar, Enter inserting a line end.
constexpr int NEW_STYLE = STYLE_MULTI_LINE | STYLE_VERTICAL_BAR | STYLE_WORD_WRAP | STYLE_ENTER;

// The most characters of a word APL code gives (alignments, bullets,
// titles, file names).
constexpr uint32_t WORD_LIMIT = 259;
// Cuts a name picked in a file dialog. Names given by APL code take the other way, through
// ReadControlText with WORD_LIMIT.
constexpr qsizetype CHOSEN_NAME_LIMIT = 260;
// The flags are, in this order: bold, italic, underline, strike-out, protected. The getter and
// SetSelectionStyle both depend on that order.
constexpr uint32_t SELSTYLE_COUNT = 5;
// Left margin, first-line indent and right margin, in that order.
constexpr uint32_t INDENT_COUNT = 3;

// File types of "save".
constexpr int FILE_TEXT = 0;
constexpr int FILE_RTF = 1;
// SaveTo compares with FILE_RTF alone, so this type is written just as FILE_TEXT is, and so is -1,
// the mark in Save for "no type given".
constexpr int FILE_TEXT_TOO = 2;

constexpr double POINTS_PER_INCH = 72;
constexpr double TWIPS_PER_POINT = 20;
// The selection's protected attribute, kept in its character format.
constexpr int PROTECTED_PROPERTY = QTextFormat::UserProperty + 1;

// Whether a character from `from` up to `to` carries the protected
// attribute.
bool protected_between(const QTextDocument& doc, int from, int to) {
    // findBlock gives the paragraph that holds `from`, which may begin before it, so the pieces
    // ahead of `from` have to be ruled out one by one below.
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to; block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment piece = it.fragment();
            // The range is half open. A protected piece at 10 with length 5 covers 10 to 14: the
            // range 14 to 15 meets it, the range 15 to 16 does not.
            if (piece.position() < to && piece.position() + piece.length() > from &&
                piece.charFormat().boolProperty(PROTECTED_PROPERTY))
                return true;
        }
    return false;
}

// The keys that delete from the caret onwards, with the move that spans
// what they delete.
struct ForwardDelete {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation spans;
};
// DeletesProtectedText takes the first entry whose key matches. Each move starts at the caret, so
// with KeepAnchor the cursor ends up selecting what the key would delete.
constexpr ForwardDelete FORWARD_DELETES[] = {
    {QKeySequence::Delete, QTextCursor::NextCharacter},
    {QKeySequence::DeleteEndOfWord, QTextCursor::NextWord},
    {QKeySequence::DeleteEndOfLine, QTextCursor::EndOfBlock},
};

Qt::Alignment qt_alignment(RtfAlignment a) {
    switch (a) {
        case RtfAlignment::Centre: return Qt::AlignHCenter;
        case RtfAlignment::Right: return Qt::AlignRight;
        case RtfAlignment::Justify: return Qt::AlignJustify;
        // Left leaves the switch and shares the return below with any value outside the
        // enumeration.
        case RtfAlignment::Left: break;
    }
    return Qt::AlignLeft;
}

RtfAlignment rtf_alignment(Qt::Alignment a) {
    // Bits are tested rather than the whole value, since a Qt alignment can carry vertical flags
    // as well. A value with none of the three bits counts as left.
    if (a & Qt::AlignHCenter) return RtfAlignment::Centre;
    if (a & Qt::AlignRight) return RtfAlignment::Right;
    if (a & Qt::AlignJustify) return RtfAlignment::Justify;
    return RtfAlignment::Left;
}

RtfAlignment alignment_of_style(int code) {
    switch (code) {
        case EDIT_ALIGN_CENTRE: return RtfAlignment::Centre;
        case EDIT_ALIGN_RIGHT: return RtfAlignment::Right;
        case EDIT_ALIGN_LEFT:
        // A code that is none of the three alignments is shown as left.
        default: return RtfAlignment::Left;
    }
}

// Text of the document with each paragraph or line separator as "\n".
QString plain_of(QString text) {
    // Both replacements swap one character for one, so an index in the result is still a position
    // in the document. The selection's start and length rely on that.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Conversions between the document's pixels and the twips of rich text.
struct Units {
    // At 96 dots per inch this is 96 / 72 = 1.333. A margin of 96 pixels is then 72 points or 1440
    // twips, and Pixels(1440) gives 96 again.
    double pixels_per_point;
    int Twips(double pixels) const { return int(std::lround(pixels / pixels_per_point * TWIPS_PER_POINT)); }
    double Pixels(int twips) const { return twips / TWIPS_PER_POINT * pixels_per_point; }
};

void format_run(RtfRun& run, const QTextCharFormat& f, const QString& own_family) {
    // An invalid colour, an empty font name and a size of 0 all mean "the control's own".
    // char_format_of reads them the same way and leaves those properties unset.
    run.colour = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
    run.bold = f.fontWeight() >= QFont::DemiBold;
    run.italic = f.fontItalic();
    run.underline = f.fontUnderline();
    run.strike = f.fontStrikeOut();
    run.protect = f.boolProperty(PROTECTED_PROPERTY);
    QString family = f.fontFamilies().toStringList().value(0);
    run.font = family == own_family ? QString() : family;
    // Sizes are held in half points, so 10.5 points becomes 21 and comes back as 10.5 in
    // char_format_of.
    run.half_points = f.hasProperty(QTextFormat::FontPointSize) ? int(std::lround(2 * f.fontPointSize())) : 0;
}

RtfParagraph paragraph_of(const QTextBlock& block, RtfAlignment own, const Units& units) {
    QTextBlockFormat f = block.blockFormat();
    RtfParagraph p;
    // A paragraph without an alignment property follows the control's style, so that alignment is
    // passed in as `own` and written out with the paragraph.
    p.alignment = f.hasProperty(QTextFormat::BlockAlignment) ? rtf_alignment(f.alignment()) : own;
    // Membership of any list counts as a bullet, whatever the style of the list.
    p.bullet = block.textList() != nullptr;
    p.left = units.Twips(f.leftMargin());
    p.first = units.Twips(f.textIndent());
    p.right = units.Twips(f.rightMargin());
    // Only the position of a tab stop is kept. apply_paragraph makes each of them a left tab.
    for (const QTextOption::Tab& tab : f.tabPositions()) p.tabs.push_back(units.Twips(tab.position));
    return p;
}

QTextCharFormat char_format_of(const RtfRun& run) {
    QTextCharFormat f;
    if (run.colour.isValid()) f.setForeground(run.colour);
    // Weight, italic, underline, strike-out and protection are set even when they are off, so that
    // inserted text does not depend on defaults. Colour, font and size are set only when the run
    // has its own, and otherwise follow the control.
    f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(run.italic);
    f.setFontUnderline(run.underline);
    f.setFontStrikeOut(run.strike);
    f.setProperty(PROTECTED_PROPERTY, run.protect);
    if (!run.font.isEmpty()) f.setFontFamilies(QStringList{run.font});
    if (run.half_points > 0) f.setFontPointSize(run.half_points / 2.0);
    return f;
}

// Puts the cursor's paragraphs in a bullet list or takes them out of one;
// a paragraph next to a bullet list joins it.
void set_bullet(QTextCursor& cursor, bool on) {
    QTextBlock block = cursor.block();
    QTextList* list = block.textList();
    if (!on) {
        if (!list) return;
        // Qt moves the list's indent onto a paragraph it takes out of a list, so that the text
        // stays where it was. The format is therefore read after this call and its indent set to
        // 0, which brings the text back to the margin.
        list->remove(block);
        QTextBlockFormat f = cursor.blockFormat();
        f.setIndent(0);
        cursor.setBlockFormat(f);
        return;
    }
    // A paragraph already in a list stays as it is, whatever the style of that list.
    if (list) return;
    QTextBlock before = block.previous();
    // Joining the list of the paragraph above keeps a series of bulleted paragraphs in one list
    // instead of one list for each. Only disc lists are joined; after a numbered list a new bullet
    // list begins.
    if (before.isValid() && before.textList() && before.textList()->format().style() == QTextListFormat::ListDisc)
        before.textList()->add(block);
    else
        cursor.createList(QTextListFormat::ListDisc);
}

void apply_paragraph(QTextCursor& cursor, const RtfParagraph& p, const Units& units) {
    // Starting from the present format keeps the block properties that RtfParagraph does not hold.
    // The tab stops are replaced as a whole, so an empty list removes them.
    QTextBlockFormat f = cursor.blockFormat();
    f.setAlignment(qt_alignment(p.alignment));
    f.setLeftMargin(units.Pixels(p.left));
    f.setTextIndent(units.Pixels(p.first));
    f.setRightMargin(units.Pixels(p.right));
    QList<QTextOption::Tab> tabs;
    for (int t : p.tabs) tabs.append(QTextOption::Tab(units.Pixels(t), QTextOption::LeftTab));
    f.setTabPositions(tabs);
    cursor.setBlockFormat(f);
    // The bullet comes last because set_bullet reads the block format again when it takes a
    // paragraph out of a list, and must find the margins set above.
    set_bullet(cursor, p.bullet);
}

// Inserts runs at the cursor.  For a whole content the last line end is
// the document's own end: its paragraph's format is kept, no empty
// paragraph made after it.
void insert_runs(QTextCursor& cursor, const std::vector<RtfRun>& runs, bool whole, const Units& units) {
    // A paragraph's format is applied when its line end is reached, from the run holding that line
    // end. For the whole content "a\nb\n" the split gives "a", "b" and "": "a" is inserted,
    // formatted and followed by a new block, "b" is inserted and formatted, and document_end stops
    // a third block from being made.
    for (size_t r = 0; r < runs.size(); ++r) {
        const RtfRun& run = runs[r];
        QTextCharFormat format = char_format_of(run);
        QStringList lines = run.text.split(QLatin1Char('\n'));
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (!lines[k].isEmpty()) cursor.insertText(lines[k], format);
            if (k + 1 == lines.size()) break;
            apply_paragraph(cursor, run.paragraph, units);
            bool document_end = whole && r + 1 == runs.size() && k + 2 == lines.size() && lines.back().isEmpty();
            // The empty block format stops the new paragraph from taking over margins, tabs or
            // list of the one before. Its own format follows at its line end, or after the loop.
            if (!document_end) cursor.insertBlock(QTextBlockFormat(), format);
        }
    }
    // Text that ends without a line end has left its last paragraph unformatted so far. After a
    // final "\n" that paragraph was already done in the loop, and with no runs nothing is touched.
    if (!runs.empty() && !runs.back().text.endsWith(QLatin1Char('\n')))
        apply_paragraph(cursor, runs.back().paragraph, units);
}

// Rich text given by APL code as bytes: characters beyond one byte become
// \u words, so that no character is lost on the way.
QByteArray bytes_of_rich_text(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x100)
            bytes += char(c.unicode());
        else
            bytes += "{\\uc1\\u" + QByteArray::number(int(int16_t(c.unicode()))) + "?}";
    }
    return bytes;
}

// The text of a plain-text file: UTF-8, or else code page 1252; each line
// end "\n".
QString text_of_file(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the file count as an error, as no further
    // bytes will come to complete it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence makes the whole file code page 1252: the text decoded so far is dropped
    // and every byte converted afresh, so the two readings are not mixed.
    if (utf8.hasError()) {
        text.clear();
        for (char b : bytes) text += FromCp1252(uint8_t(b));
    }
    // A byte order mark left in place would be the first character of the control's text and shift
    // each position by one.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // The pair must go before the single "\r". In the other order "a\r\nb" would turn into two
    // line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// "save" and "load" take a vector of length zero as the request for a file dialog. An empty matrix
// has rank 2 and does not count.
bool is_empty_vector(const uint8_t* value) { return RecordRankOf(value) == 1 && RecordShapeOf(value, 0) == 0; }

}  // namespace

QwiRichEdit::QwiRichEdit(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_RICH_EDIT;
    editor = new QTextEdit(parent_object->control);
    editor->setAcceptRichText(true);
    AttachControl(editor);
    // Holds the selection's font while the inherited font member works on it, see FontWidget. It
    // has no parent, so the destructor has to delete it.
    selFont_ = new QWidget;
    selFont_->setFont(editor->font());
    SetStyle(NEW_STYLE);
    // Qt emits contentsChange before textChanged, so the place and size of the edit are already
    // noted when the handler below trims the text.
    QObject::connect(editor->document(), &QTextDocument::contentsChange, [this](int at, int, int added) {
        editAt_ = at;
        editAdded_ = added;
    });
    QObject::connect(editor, &QTextEdit::textChanged, [this] {
        // The document's modified flag marks an edit not yet reported. It is cleared after each
        // report, so the next edit sets it again, and a textChanged that comes without it is
        // ignored.
        if (settingFromApl_ || !editor->document()->isModified()) return;
        // A limit of 0 means no limit. Trimming runs inside Quietly because it changes the text
        // itself and would otherwise enter this handler again. It comes before the event, so that
        // APL code handling the change reads the trimmed text.
        if (limit_ > 0) Quietly([this] { TrimEditToLimit(*editor->document(), editAt_, editAdded_, limit_); });
        editor->document()->setModified(false);
        FireEvent(EVENT_CHANGE);
    });
    // Qt can send both signals below for a single move. Comparing with the last anchor and
    // position lets only the first of them fire the event. settingFromApl_ is not looked at, so a
    // selection moved by APL code is reported too.
    auto selection_moved = [this] {
        QTextCursor c = editor->textCursor();
        if (c.anchor() == lastAnchor_ && c.position() == lastPosition_) return;
        lastAnchor_ = c.anchor();
        lastPosition_ = c.position();
        FireEvent(EVENT_SEL_CHANGE);
    };
    QObject::connect(editor, &QTextEdit::selectionChanged, selection_moved);
    QObject::connect(editor, &QTextEdit::cursorPositionChanged, selection_moved);
    QObject::connect(editor, &QTextEdit::cursorPositionChanged, [this] { GuardProtectedText(); });
    QObject::connect(editor, &QTextEdit::selectionChanged, [this] { GuardProtectedText(); });
    // Protection can change while the caret stays where it is, so a change of format has to run
    // the guard as well.
    QObject::connect(editor, &QTextEdit::currentCharFormatChanged, [this] { GuardProtectedText(); });
    // A text edit gets its mouse events at its viewport and not at the widget itself, hence a
    // separate forwarder for the viewport.
    mouse_ = new ViewportMouse(this, editor->viewport());
    editor->show();
}

QwiRichEdit::~QwiRichEdit() { delete selFont_; }

void QwiRichEdit::Destroy() {
    // The pointer is cleared before the base class takes the control down, since WidgetEvent looks
    // at mouse_ first. An event arriving during the teardown then passes it by.
    mouse_->Release();
    delete mouse_;
    mouse_ = nullptr;
    QwiVisctrl::Destroy();
}

// The widget the inherited font member works on. With fontIsSelection_ set, one implementation
// serves both the control's font and the selection's; the flag must be set only around that one
// call.
QWidget* QwiRichEdit::FontWidget() const { return fontIsSelection_ ? selFont_ : editor; }

// At 96 dots per inch this gives 1.333 pixels for each point.
double QwiRichEdit::PixelsPerPoint() const { return editor->logicalDpiX() / POINTS_PER_INCH; }

void QwiRichEdit::Quietly(const std::function<void()>& change) {
    // The earlier value is put back at the end instead of false, so a nested call does not end the
    // quiet of the outer one.
    bool was = settingFromApl_;
    settingFromApl_ = true;
    // The modified flag is restored while the change event is still held back. Otherwise a change
    // made by APL code would be taken for an unreported edit of the user. Only the change event is
    // kept quiet; a caret moved by `change` still fires the selection event.
    bool modified = editor->document()->isModified();
    change();
    editor->document()->setModified(modified);
    settingFromApl_ = was;
    // The change may have protected or freed the text at the caret.
    GuardProtectedText();
}

void QwiRichEdit::SetPlainText(const QString& text) {
    // The whole text new, in the control's own format.
    Quietly([&] {
        editor->clear();
        // Clearing a QTextEdit does not reset its current format when the caret is already at the
        // start, and setPlainText writes in the current format. Without this line a bold beginning
        // would make the new text bold.
        editor->setCurrentCharFormat(QTextCharFormat());
        editor->setPlainText(text);
    });
}

void QwiRichEdit::ApplyColours(int32_t fore, int32_t back) {
    ColourTextControl(*editor, fore, back, QApplication::palette().color(QPalette::Text));
    // Goes through the getter and back, which leaves the fields as they are but applies bars,
    // read-only state and the look of an inactive selection again on top of the new colours.
    SetStyle(Style());
}

int QwiRichEdit::Style() const {
    int style = alignment_;
    // The multi-line bit is not stored but derived. A style of Enter alone therefore reads back
    // with multi-line added, and multi-line with neither wrap nor Enter reads back without it.
    if (wrap_ || enterInserts_) style |= STYLE_MULTI_LINE;
    if (verticalBar_) style |= STYLE_VERTICAL_BAR;
    if (wrap_) style |= STYLE_WORD_WRAP;
    if (horizontalBar_) style |= STYLE_HORIZONTAL_BAR;
    if (selectionShown_) style |= STYLE_KEEP_SELECTION;
    if (readOnly_) style |= STYLE_READ_ONLY;
    if (enterInserts_) style |= STYLE_ENTER;
    if (barsAlways_) style |= STYLE_BARS_ALWAYS;
    // The widget's own setting is the only record of this bit, and its sense is reversed: the
    // style says that Tab is typed, Qt says that Tab moves the focus.
    if (!editor->tabChangesFocus()) style |= STYLE_TAB;
    return style;
}

void QwiRichEdit::SetStyle(int32_t style) {
    // With every bit of the alignment mask set the value names no alignment, and the earlier one
    // stays. The other bits of the style still take effect.
    if ((style & STYLE_ALIGNMENT) != STYLE_ALIGNMENT) {
        alignment_ = style & STYLE_ALIGNMENT;
        // The default text option reaches only paragraphs without an alignment of their own, so
        // alignments set through the selection or by rich text survive a change of style.
        QTextOption option = editor->document()->defaultTextOption();
        option.setAlignment(qt_alignment(alignment_of_style(alignment_)));
        editor->document()->setDefaultTextOption(option);
    }
    verticalBar_ = style & STYLE_VERTICAL_BAR;
    horizontalBar_ = style & STYLE_HORIZONTAL_BAR;
    // Must be stored before the policies are set, as the lambda reads it. A bar not asked for
    // stays off even with this bit; one asked for is shown always with it, and only when needed
    // without it.
    barsAlways_ = style & STYLE_BARS_ALWAYS;
    auto policy = [this](bool on) {
        return !on ? Qt::ScrollBarAlwaysOff : barsAlways_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    };
    editor->setVerticalScrollBarPolicy(policy(verticalBar_));
    editor->setHorizontalScrollBarPolicy(policy(horizontalBar_));
    // Word wrap without the multi-line bit is dropped.
    wrap_ = (style & STYLE_MULTI_LINE) && (style & STYLE_WORD_WRAP);
    editor->setLineWrapMode(wrap_ ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    selectionShown_ = style & STYLE_KEEP_SELECTION;
    readOnly_ = style & STYLE_READ_ONLY;
    // Passes readOnly_ on to the widget, so it has to follow the line above. It also works out
    // again whether the text at the caret is protected.
    GuardProtectedText();
    enterInserts_ = style & STYLE_ENTER;
    editor->setTabChangesFocus(!(style & STYLE_TAB));
    ShowInactiveSelection(*editor, selectionShown_);
}

void QwiRichEdit::GuardProtectedText() {
    // Lifts any earlier block before testing the text now at the caret, because setReadOnly(false)
    // restores full editing. Without it the control would stay locked after the caret had left
    // protected text.
    editor->setReadOnly(readOnly_);
    if (readOnly_) return;
    QTextCursor c = editor->textCursor();
    int from = c.selectionStart(), to = c.selectionEnd();
    // With no selection the character before the caret decides, since Backspace deletes it and
    // typed text takes on its format. At caret 5 the range is 4 to 5. At caret 0 it stays empty,
    // and no block begins before 0, so editing remains possible. Keys deleting forwards are left
    // to DeletesProtectedText.
    if (from == to) from = std::max(from - 1, 0);
    if (protected_between(*editor->document(), from, to))
        editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool QwiRichEdit::DeletesProtectedText(QEvent* event) const {
    // On protected text GuardProtectedText has already removed the editing flag, which makes
    // isReadOnly true here, so only keys in an editable place need looking at.
    if (event->type() != QEvent::KeyPress || editor->isReadOnly()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QTextCursor c = editor->textCursor();
    // A selection was tested as a whole by GuardProtectedText.
    if (c.hasSelection()) return false;
    for (const ForwardDelete& d : FORWARD_DELETES) {
        if (!key->matches(d.key)) continue;
        // textCursor returns a copy, so this move does not shift the caret on screen. With "ab",
        // "b" protected and the caret at 1, Delete spans 1 to 2 and the answer is true.
        c.movePosition(d.spans, QTextCursor::KeepAnchor);
        return protected_between(*editor->document(), c.selectionStart(), c.selectionEnd());
    }
    return false;
}

bool QwiRichEdit::WidgetEvent(QObject* watched, QEvent* event) {
    // Events of the viewport go to the mouse forwarder alone and do not reach the base class from
    // here.
    if (mouse_ && watched == editor->viewport()) return mouse_->Forward(*this, watched, event);
    // Must come before the base class: returning true swallows the key, so the editor does not get
    // to delete.
    if (watched == control && DeletesProtectedText(event)) return true;
    bool used = QwiVisctrl::WidgetEvent(watched, event);
    // The base class has seen the key first, so its handling still takes place. Returning true
    // then keeps the editor from inserting a line end.
    if (watched == control && !enterInserts_ && LeaveEnterToWindow(event)) return true;
    return used;
}

QByteArray QwiRichEdit::RichText(bool selection) const {
    QTextDocument* doc = editor->document();
    QTextCursor cursor = editor->textCursor();
    int from = selection ? cursor.selectionStart() : 0;
    // characterCount includes the separator that ends the last paragraph. For "ab" it is 3, and
    // `to` becomes 2, just after "b".
    int to = selection ? cursor.selectionEnd() : doc->characterCount() - 1;
    QString family = editor->font().family();
    Units units{PixelsPerPoint()};
    RtfAlignment own = alignment_of_style(alignment_);
    std::vector<RtfRun> runs;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        RtfParagraph paragraph = paragraph_of(block, own, units);
        auto add = [&](const QString& text, const QTextCharFormat& format) {
            RtfRun run;
            format_run(run, format, family);
            run.paragraph = paragraph;
            // Pieces with the same format are joined, across line ends too, so a run can hold
            // several paragraphs. insert_runs splits them again at "\n".
            if (!runs.empty() && runs.back().SameFormat(run)) {
                runs.back().text += text;
                return;
            }
            run.text = text;
            runs.push_back(std::move(run));
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            // Cuts the fragment to the selection. A fragment at 10 with length 5 and a selection
            // from 12 to 14 gives mid(2, 2).
            int start = std::max(fragment.position(), from);
            int end = std::min(fragment.position() + fragment.length(), to);
            if (start < end) add(plain_of(fragment.text().mid(start - fragment.position(), end - start)),
                                 fragment.charFormat());
        }
        // The position of the paragraph's separator, which block.length() counts. In "ab\ncd" the
        // first block has length 3, so it is 2. A selection from 0 to 2 stops before the line end
        // and gets none; one from 0 to 3 includes it. The last paragraph has no line end to write.
        int line_end = block.position() + block.length() - 1;
        if (block.next().isValid() && line_end >= from && line_end < to) add(QStringLiteral("\n"), block.charFormat());
    }
    // A font given in pixels has its size in points too.
    return WriteRtf(runs, family, QFontInfo(editor->font()).pointSize());
}

bool QwiRichEdit::SetRichText(const QByteArray& rtf, bool selection) {
    // Parsed before anything is touched, so bytes that are not readable rich text leave the
    // document as it was and the caller can choose what to do instead.
    std::optional<std::vector<RtfRun>> runs = ReadRtf(rtf);
    if (!runs) return false;
    Quietly([&] {
        Units units{PixelsPerPoint()};
        if (!selection) {
            editor->clear();
            QTextCursor cursor(editor->document());
            // The edit block makes all insertions one step for undo.
            cursor.beginEditBlock();
            insert_runs(cursor, *runs, true, units);
            cursor.endEditBlock();
            // After new content the caret stands at the start. In the selection's case below it
            // stands behind the inserted text.
            editor->setTextCursor(QTextCursor(editor->document()));
            return;
        }
        QTextCursor cursor = editor->textCursor();
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insert_runs(cursor, *runs, false, units);
        cursor.endEditBlock();
        editor->setTextCursor(cursor);
    });
    return true;
}

int QwiRichEdit::SetSelectionStyle(const uint8_t* value) {
    int32_t flags[SELSTYLE_COUNT] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, flags, SELSTYLE_COUNT, &count)) return rc;
    // All flags are checked before any is used, so a bad one leaves the selection unchanged.
    for (uint32_t k = 0; k < count; ++k)
        if (flags[k] < -1 || flags[k] > 1) return DOMAIN;
    // Holds only the attributes named by the value, and merging leaves the others alone. The value
    // 1 -1 0 makes the text bold, leaves italic, removes the underline, and does not touch
    // strike-out or protection, which lie beyond its count.
    QTextCharFormat f;
    for (uint32_t k = 0; k < count; ++k) {
        if (flags[k] < 0) continue;
        bool on = flags[k] == 1;
        switch (k) {
            case 0: f.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
            case 1: f.setFontItalic(on); break;
            case 2: f.setFontUnderline(on); break;
            case 3: f.setFontStrikeOut(on); break;
            default: f.setProperty(PROTECTED_PROPERTY, on); break;
        }
    }
    Quietly([&] { editor->mergeCurrentCharFormat(f); });
    return OK;
}

int QwiRichEdit::SetSelectionParagraph(int member, const uint8_t* value) {
    double x = 1, y = 1;
    GetScaleFactors(x, y, false);
    double pixels = PixelsPerPoint();
    QTextCursor cursor = editor->textCursor();
    // Each paragraph the selection touches, one after the other.
    auto each_paragraph = [&](const std::function<void(QTextCursor&)>& change) {
        Quietly([&] {
            QTextCursor c(editor->document());
            c.beginEditBlock();
            // Both ends are looked up by position. A bare caret gives its one paragraph, and a
            // selection ending exactly at the start of a paragraph includes that paragraph too.
            QTextBlock last = editor->document()->findBlock(cursor.selectionEnd());
            for (QTextBlock b = editor->document()->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
                // Moves without keeping the anchor, so that `change` acts on this paragraph alone.
                c.setPosition(b.position());
                change(c);
                if (b == last) break;
            }
            c.endEditBlock();
        });
    };
    // From the caller's units to whole points and then pixels. With a scale of 1 and 96 dots per
    // inch, 36.7 is cut to 36 points and becomes 48 pixels. margins_get turns 48 back into 36, so
    // the fraction is lost.
    auto points = [&](double n) { return std::trunc(n * x) * pixels; };
    switch (member) {
        case MEMBER_SELALIGN: {
            QString word;
            if (int rc = ReadControlText(value, word, WORD_LIMIT)) return rc;
            // Words are accepted in any mixture of capitals and small letters. An unknown word
            // returns before any paragraph is changed.
            word = word.toLower();
            Qt::Alignment a;
            if (word == QLatin1String("left")) a = Qt::AlignLeft;
            else if (word == QLatin1String("center") || word == QLatin1String("centre")) a = Qt::AlignHCenter;
            else if (word == QLatin1String("right")) a = Qt::AlignRight;
            else return DOMAIN;
            each_paragraph([a](QTextCursor& c) {
                QTextBlockFormat f = c.blockFormat();
                f.setAlignment(a);
                c.setBlockFormat(f);
            });
            return OK;
        }
        case MEMBER_SELBULLET: {
            bool on = false;
            QString word;
            // Text is tried first and a Boolean only when the value cannot be read as text. A
            // readable word other than the two is refused here and not tried as a Boolean.
            if (ReadControlText(value, word, WORD_LIMIT) == OK) {
                word = word.toLower();
                if (word == QLatin1String("bullet")) on = true;
                else if (word != QLatin1String("none")) return DOMAIN;
            } else {
                if (int rc = ReadOneBoolean(value, on)) return rc;
            }
            each_paragraph([on](QTextCursor& c) { set_bullet(c, on); });
            return OK;
        }
        case MEMBER_SELINDENTS: {
            // There is room for one number more than allowed, so that a fourth can be noticed. Any
            // failure to read is reported as LENGTH as well.
            double n[INDENT_COUNT + 1] = {};
            uint32_t count = 0;
            if (GetArrayFloats(value, n, INDENT_COUNT + 1, &count) != OK || count != INDENT_COUNT) return LENGTH;
            each_paragraph([&](QTextCursor& c) {
                QTextBlockFormat f = c.blockFormat();
                f.setLeftMargin(points(n[0]));
                f.setTextIndent(points(n[1]));
                f.setRightMargin(points(n[2]));
                c.setBlockFormat(f);
            });
            return OK;
        }
        default: {  // seltabs
            double n[RTF_TAB_LIMIT] = {};
            uint32_t count = 0;
            if (int rc = GetArrayFloats(value, n, RTF_TAB_LIMIT, &count)) return rc;
            // Built in full before the paragraphs are visited. The list replaces the old stops, so
            // a count of 0 takes them all away.
            QList<QTextOption::Tab> tabs;
            for (uint32_t k = 0; k < count; ++k) tabs.append(QTextOption::Tab(points(n[k]), QTextOption::LeftTab));
            each_paragraph([&](QTextCursor& c) {
                QTextBlockFormat f = c.blockFormat();
                f.setTabPositions(tabs);
                c.setBlockFormat(f);
            });
            return OK;
        }
    }
}

int QwiRichEdit::SetSelectionFont(const uint8_t* value) {
    QTextCharFormat current = editor->currentCharFormat();
    QFont font = editor->font();
    // The selection's format may name only some attributes. Resolving against the control's font
    // fills in the rest, so the member starts from the font actually seen.
    font = current.font().resolve(font);
    selFont_->setFont(font);
    fontIsSelection_ = true;
    int rc = QwiVisctrl::Members().Set(*this, MEMBER_FONT, value);
    // Cleared before the return code is looked at. Left set after an error, it would point later
    // font requests at selFont_ instead of the editor.
    fontIsSelection_ = false;
    if (rc != OK) return rc;
    QFont chosen = selFont_->font();
    QTextCharFormat f;
    f.setFontFamilies(QStringList{chosen.family()});
    // Qt gives a point size of -1 for a font set in pixels. Such a size is converted: 16 pixels at
    // 96 dots per inch are 12 points.
    if (chosen.pointSizeF() > 0) f.setFontPointSize(chosen.pointSizeF());
    else if (chosen.pixelSize() > 0) f.setFontPointSize(chosen.pixelSize() / PixelsPerPoint());
    f.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(chosen.italic());
    f.setFontUnderline(chosen.underline());
    f.setFontStrikeOut(chosen.strikeOut());
    Quietly([&] { editor->mergeCurrentCharFormat(f); });
    return OK;
}

int QwiRichEdit::MapLines(int member, const uint8_t* value) {
    int32_t n = 0;
    if (int rc = ReadOneInteger(value, n)) return rc;
    QTextDocument* doc = editor->document();
    int32_t result = -1;
    if (member == MEMBER_CHARTOLINE) {
        // Out-of-range positions are pulled in, so a negative one gives the first line and one
        // past the end the last.
        result = doc->findBlock(std::clamp(n, 0, doc->characterCount() - 1)).blockNumber();
    } else if (QTextBlock block = doc->findBlockByNumber(n); n >= 0 && block.isValid()) {
        result = member == MEMBER_LINETOCHAR ? block.position() : block.length() - 1;
    }
    // These members are set and not read, and a setter returns only a code, so the answer goes out
    // as the pending result.
    SetPendingResult(IntegerRecord(result));
    return OK;
}

// Through the application's printer, as the session's windows print (its
// page set-up and destination are the user's).
int QwiRichEdit::Print(const QString& title) {
    // The printer is shared by the whole application, so it may be used only between taking and
    // releasing the lock. A return added in between would have to release it too.
    if (!AcquirePrintLock()) return DOMAIN;
    QPrinter& printer = ApplicationPrinter();
    printer.setDocName(title);
    editor->document()->print(&printer);
    ReleasePrintLock();
    return OK;
}

int QwiRichEdit::Save(const uint8_t* value) {
    if (!ServesFileMember()) return NO_MEMORY;
    const uint8_t* file = value;
    // Stays -1 when the value is a name alone; a nested value must hold exactly a name and a type.
    int type = -1;
    if (RecordTypeOf(value) == RECORD_NESTED) {
        std::vector<const uint8_t*> items = ItemsOf(value);
        if (items.size() != 2) return LENGTH;
        file = items[0];
        int32_t t = 0;
        if (int rc = GetArraySingleInteger(items[1], &t)) return rc;
        if (t < FILE_TEXT || t > FILE_TEXT_TOO) return DOMAIN;
        type = t;
    }
    QString path;
    if (is_empty_vector(file)) {
        QStringList filters;
        if (type == FILE_RTF) filters = {RICH_TEXT_FILES_FILTER};
        else if (type >= 0) filters = {TEXT_FILES_FILTER};
        else filters = {TEXT_FILES_FILTER, RICH_TEXT_FILES_FILTER, ALL_FILES_FILTER};
        QFileDialog* dialog = FileDialog(QFileDialog::AcceptSave, filters);
        if (!dialog) return DIALOG_NOT_ALLOWED;
        dialog->setDefaultSuffix(type == FILE_RTF ? QStringLiteral("rtf") : QStringLiteral("txt"));
        // The handler captures filters and type by value, so it does not depend on the locals of
        // this call.
        return fileDialog_.Show(System(), dialog, [this, filters, type](QDialog& finished, int result) {
            auto& chosen = static_cast<QFileDialog&>(finished);
            // A cancelled dialog counts as success and writes nothing.
            if (result != QDialog::Accepted || chosen.selectedFiles().isEmpty()) return OK;
            // Without a given type the chosen filter decides. Index 1 is rich text only in the
            // list of three, and the shorter lists occur only with a type given. With the filter
            // for all files the result is plain text, whatever the name ends in.
            int written = type >= 0 ? type : filters.indexOf(chosen.selectedNameFilter()) == 1 ? FILE_RTF : FILE_TEXT;
            return SaveTo(chosen.selectedFiles().constFirst().left(CHOSEN_NAME_LIMIT), written);
        });
    }
    if (int rc = ReadControlText(file, path, WORD_LIMIT)) return rc;
    return SaveTo(path, type);
}

// The dialog of "save" or "load" with an empty name, without a parent: the
// waiting worker deletes it, even after the control has gone.  None when
// the member is set inside a list or at creation.
QFileDialog* QwiRichEdit::FileDialog(QFileDialog::AcceptMode mode, const QStringList& filters) {
    if (!System()->dialogSetAllowed) return nullptr;
    auto* dialog = new QFileDialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filters);
    return dialog;
}

int QwiRichEdit::SaveTo(const QString& path, int type) {
    QByteArray bytes;
    if (type == FILE_RTF) {
        bytes = RichText(false);
    } else {
        // toRawText keeps no-break spaces, which toPlainText would turn into ordinary ones, but it
        // leaves Qt's own separators in, so plain_of has to follow.
        QString text = plain_of(editor->document()->toRawText());
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        bytes = text.toUtf8();
    }
    if (!IsReplaceableFile(QFile::encodeName(path).toStdString())) return NO_MEMORY;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return NO_MEMORY;
    return OK;
}

int QwiRichEdit::Load(const uint8_t* value) {
    if (!ServesFileMember()) return NO_MEMORY;
    QString path;
    if (is_empty_vector(value)) {
        QFileDialog* dialog =
            FileDialog(QFileDialog::AcceptOpen, {TEXT_FILES_FILTER, RICH_TEXT_FILES_FILTER, ALL_FILES_FILTER});
        if (!dialog) return DIALOG_NOT_ALLOWED;
        return fileDialog_.Show(System(), dialog, [this](QDialog& finished, int result) {
            auto& chosen = static_cast<QFileDialog&>(finished);
            if (result != QDialog::Accepted || chosen.selectedFiles().isEmpty()) return OK;
            // Which filter was chosen plays no part here, as LoadFrom tells the kind of file from
            // its content.
            return LoadFrom(chosen.selectedFiles().constFirst().left(CHOSEN_NAME_LIMIT));
        });
    }
    if (int rc = ReadControlText(value, path, WORD_LIMIT)) return rc;
    return LoadFrom(path);
}

int QwiRichEdit::LoadFrom(const QString& path) {
    QFile in(path);
    if (!OpenFileToRead(in)) return NO_MEMORY;
    QByteArray bytes = in.readAll();
    // readAll returns what it got even after an error, so the error is checked before the
    // control's text is replaced by part of a file.
    if (in.error() != QFileDevice::NoError) return NO_MEMORY;
    // The bytes decide and not the file's name. A file that begins as rich text but cannot be
    // parsed is an error; it is not shown as plain text.
    if (IsRtf(bytes)) return SetRichText(bytes, false) ? OK : NO_MEMORY;
    SetPlainText(text_of_file(bytes));
    return OK;
}

const QwiMemberTable& QwiRichEdit::Members() {
    using M = QwiRichEdit;
    // Shared by the whole text and the selection's. The first replaces everything in the control's
    // own format; the second replaces the selection, or inserts at the caret when there is none,
    // in the format found there.
    constexpr auto text_set = [](M& o, int member, const uint8_t* value) {
        QString text;
        if (!value) return DOMAIN;
        if (int rc = ReadControlText(value, text, TEXT_LIMIT)) return rc;
        if (member == MEMBER_TEXT) o.SetPlainText(text);
        else o.Quietly([&] { o.editor->textCursor().insertText(text); });
        return OK;
    };
    constexpr auto rtf_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        // Line ends of rich text carry no meaning: each is one carriage
        // return, as in every text APL code gets.
        QByteArray rtf = o.RichText(member == MEMBER_SELRTF);
        rtf.replace("\r\n", "\n");
        return ControlTextResult(o, QString::fromLatin1(rtf), area, size);
    };
    constexpr auto rtf_set = [](M& o, int member, const uint8_t* value) {
        if (!value) return DOMAIN;
        CharView view;
        // Rich text must be a character vector or scalar, so a matrix is refused before its text
        // is read.
        if (ReadCharView(value, view) != OK || view.matrix) return DOMAIN;
        QString text;
        if (int rc = ReadControlText(value, text, TEXT_LIMIT)) return rc;
        // Text beyond one byte is escaped here, so the parser gets one byte for each character up
        // to 255. rtf_get goes the other way with fromLatin1.
        QByteArray rtf = bytes_of_rich_text(text);
        if (o.SetRichText(rtf, member == MEMBER_SELRTF)) return OK;
        // Only the whole content insists on valid rich text, and the document is unchanged on this
        // return.
        if (member == MEMBER_RTF) return NO_MEMORY;
        // The selection's text that is not rich text goes in as it is.
        o.Quietly([&] { o.editor->textCursor().insertText(text); });
        return OK;
    };
    constexpr auto paragraph_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.SetSelectionParagraph(member, value) : DOMAIN;
    };
    constexpr auto margins_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        double x = 1, y = 1;
        o.GetScaleFactors(x, y, false);
        // Pixels for one of the caller's units, the reverse of `points` in SetSelectionParagraph.
        // For several paragraphs the answer is that of the one holding the caret.
        double scale = o.PixelsPerPoint() * x;
        QTextBlockFormat f = o.editor->textCursor().blockFormat();
        std::vector<double> n;
        if (member == MEMBER_SELINDENTS) {
            n = {f.leftMargin() / scale, f.textIndent() / scale, f.rightMargin() / scale};
        } else {
            for (const QTextOption::Tab& tab : f.tabPositions()) n.push_back(tab.position / scale);
        }
        return WriteRecord(FloatVectorRecord(n), area, size);
    };
    constexpr auto lines_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.MapLines(member, value) : DOMAIN;
    };
    // Built at the first call and shared by all rich edits, which is why each routine gets its
    // control as an argument. Clear, cut, paste and undo work on the editor outside Quietly, so
    // they pass through the change handler as typing does.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_TEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return ControlTextResult(o, plain_of(o.editor->document()->toRawText()), area, size);
             },
             text_set},
            {MEMBER_SELTEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return ControlTextResult(o, plain_of(o.editor->textCursor().selectedText()), area, size);
             },
             text_set},
            {MEMBER_SELECTION, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QTextCursor cursor = o.editor->textCursor();
                 // The second number is a length and not an end position, matching what the setter
                 // reads.
                 return MakeIntegerPair(area, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
             },
             [](M& o, int, const uint8_t* value) {
                 int start = 0, length = 0;
                 if (!value) return DOMAIN;
                 if (int rc = ReadSelection(value, start, length)) return rc;
                 // Not inside Quietly, and the selection event would fire in either case when the
                 // anchor or position really changes.
                 o.editor->setTextCursor(ClampedSelection(o.editor->textCursor(), start, length));
                 return OK;
             }},
            StyleMember<M, &M::Style, &M::SetStyle>(),
            BorderMember<M>([](M& o) { return o.editor; }),
            {MEMBER_FONT},
            {MEMBER_LIMIT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.limit_; }),
             IntegerSetter<M>([](M& o, int32_t n) { o.limit_ = std::max(n, 0); })},
            {MEMBER_RTF, MemberType::Text, rtf_get, rtf_set},
            {MEMBER_SELRTF, MemberType::Text, rtf_get, rtf_set},
            {MEMBER_SELCOLOUR, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QTextCharFormat f = o.editor->currentCharFormat();
                 // Text without a colour of its own is reported in the palette's text colour, the
                 // one it is drawn in.
                 QColor c = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                                         : o.editor->palette().color(QPalette::Text);
                 return MakeIntegerScalar(area, NumberOfColour(c));
             },
             [](M& o, int, const uint8_t* value) {
                 int32_t fore = COLOUR_DEFAULT, back = COLOUR_DEFAULT;
                 if (!value) return DOMAIN;
                 if (int rc = o.SetColours(value, fore, back)) return rc;
                 QTextCharFormat f;
                 // The default colour is stored as an explicit black, so this text no longer
                 // follows a later change of the control's foreground.
                 f.setForeground(fore == COLOUR_DEFAULT ? QColor(Qt::black) : ColourOfNumber(fore));
                 o.Quietly([&] { o.editor->mergeCurrentCharFormat(f); });
                 return OK;
             }},
            {MEMBER_SELFONT, MemberType::Nested,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // Same arrangement as in SetSelectionFont: selFont_ gets the complete font, and
                 // the flag sends the inherited getter there for this one call.
                 o.selFont_->setFont(o.editor->currentCharFormat().font().resolve(o.editor->font()));
                 o.fontIsSelection_ = true;
                 int rc = QwiVisctrl::Members().Get(o, MEMBER_FONT, area, size);
                 o.fontIsSelection_ = false;
                 return rc;
             },
             [](M& o, int, const uint8_t* value) { return value ? o.SetSelectionFont(value) : DOMAIN; }},
            {MEMBER_SELSTYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // For a selection this is the format at the caret; there is no value here for a
                 // mixture of styles.
                 QTextCharFormat f = o.editor->currentCharFormat();
                 int32_t flags[SELSTYLE_COUNT] = {f.fontWeight() >= QFont::DemiBold, f.fontItalic(),
                                                  f.fontUnderline(), f.fontStrikeOut(),
                                                  f.boolProperty(PROTECTED_PROPERTY)};
                 return IntegerVectorResult(o, flags, SELSTYLE_COUNT, area, size);
             },
             [](M& o, int, const uint8_t* value) { return value ? o.SetSelectionStyle(value) : DOMAIN; }},
            {MEMBER_SELALIGN, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // A paragraph without an alignment of its own has the control's.
                 QTextBlockFormat f = o.editor->textCursor().blockFormat();
                 Qt::Alignment a = f.hasProperty(QTextFormat::BlockAlignment)
                                       ? f.alignment()
                                       : o.editor->document()->defaultTextOption().alignment();
                 // Justified paragraphs, which rich text can bring in, are reported as left, as
                 // the member has no word for them.
                 const char* word = a & Qt::AlignRight ? "right" : a & Qt::AlignHCenter ? "center" : "left";
                 return ControlTextResult(o, QString::fromLatin1(word), area, size);
             },
             paragraph_set},
            {MEMBER_SELBULLET, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return ControlTextResult(o, o.editor->textCursor().currentList() ? QStringLiteral("bullet")
                                                                                  : QStringLiteral("none"),
                                          area, size);
             },
             paragraph_set},
            {MEMBER_SELINDENTS, MemberType::Number, margins_get, paragraph_set},
            {MEMBER_SELTABS, MemberType::Number, margins_get, paragraph_set},
            {MEMBER_CANUNDO, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.editor->document()->isUndoAvailable(); })},
            {MEMBER_LINECOUNT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.editor->document()->blockCount(); })},
            {MEMBER_RANGE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QWidget* view = o.editor->viewport();
                 // The paragraphs at the top and bottom edge of the view. With 3 at the top and 12
                 // at the bottom the result is 3 and 10. Wrapped rows are not counted singly, and
                 // a view of height 0 asks for the same point twice.
                 int first = o.editor->cursorForPosition(QPoint(0, 0)).blockNumber();
                 int last = o.editor->cursorForPosition(QPoint(0, std::max(view->height() - 1, 0))).blockNumber();
                 return MakeIntegerPair(area, first, last - first + 1);
             }},
            {MEMBER_CLEAR, MemberType::Any,
             ActionGetter<M>([](M& o) { o.editor->textCursor().removeSelectedText(); })},
            {MEMBER_COPY, MemberType::Any,
             ActionGetter<M>([](M& o) { o.editor->copy(); })},
            {MEMBER_CUT, MemberType::Any,
             ActionGetter<M>([](M& o) { o.editor->cut(); })},
            {MEMBER_PASTE, MemberType::Any,
             ActionGetter<M>([](M& o) { o.editor->paste(); })},
            {MEMBER_UNDO, MemberType::Any,
             ActionGetter<M>([](M& o) { o.editor->undo(); })},
            {MEMBER_PRINT, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // Reading the member prints too, with the object's name as the title of the print
                 // job. Setting it prints with the given title.
                 if (int rc = o.Print(UnicodeOfApl(o.name))) return rc;
                 return MakeEmptyMatrix(area);
             },
             [](M& o, int, const uint8_t* value) {
                 QString title;
                 if (!value) return DOMAIN;
                 if (int rc = ReadControlText(value, title, WORD_LIMIT)) return rc;
                 return o.Print(title);
             }},
            {MEMBER_CHARTOLINE, MemberType::Any, nullptr, lines_set},
            {MEMBER_LINETOCHAR, MemberType::Any, nullptr, lines_set},
            {MEMBER_LINELENGTH, MemberType::Any, nullptr, lines_set},
            {MEMBER_SAVE, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) { return value ? o.Save(value) : DOMAIN; }},
            {MEMBER_LOAD, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) { return value ? o.Load(value) : DOMAIN; }},
        },
        {EVENT_CHANGE, EVENT_SEL_CHANGE});
    return table;
}
