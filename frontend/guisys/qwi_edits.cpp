// The edit class (see qwi_edits.h).
#include "frontend/guisys/qwi_edits.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

#include "frontend/core/array_values.h"
#include "frontend/guisys/edit_styles.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;
using namespace kovawin::edit_styles;

// Codes other than centre and right fall through to left, so an unexpected alignment value still
// gives a usable flag.
Qt::Alignment qt_alignment(int code) {
    switch (code) {
        case EDIT_ALIGN_CENTRE: return Qt::AlignHCenter;
        case EDIT_ALIGN_RIGHT: return Qt::AlignRight;
        case EDIT_ALIGN_LEFT:
        default: return Qt::AlignLeft;
    }
}

}  // namespace

QwiEdit::QwiEdit(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_EDIT_FIELD;
    memo = new QPlainTextEdit(parent_object->control);
    // One line in behaviour: no wrap, Enter and Tab not taken, no bars.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttachControl(memo);
    // Goes through the same path as a style set from APL, so the stored flags and the widget start
    // out agreeing.
    SetStyle(0);
    // The document reports the place and size of an edit here, before the textChanged signal that
    // carries neither. They are kept for EnforceLimit, which needs to know what the user has just
    // added.
    QObject::connect(memo->document(), &QTextDocument::contentsChange, [this](int at, int, int added) {
        editAt_ = at;
        editAdded_ = added;
    });
    QObject::connect(memo, &QPlainTextEdit::textChanged, [this] {
        // Text set by APL code is skipped while settingFromApl_ is up. The modified flag is
        // cleared after each handled edit and after each APL set, so a signal that arrives with
        // the flag down stands for no new edit and is not reported.
        if (settingFromApl_ || !memo->document()->isModified()) return;
        // Trimming comes before the event, so a handler that reads the text sees it already cut to
        // the limit.
        EnforceLimit();
        memo->document()->setModified(false);
        FireEvent(EVENT_CHANGE);
    });
    mouse_ = new ViewportMouse(this, memo->viewport());
    memo->show();
}

void QwiEdit::Destroy() {
    // The forwarder goes before the base class takes the control down. The null pointer then makes
    // WidgetEvent hand late viewport events to the base class.
    mouse_->Release();
    delete mouse_;
    mouse_ = nullptr;
    QwiVisctrl::Destroy();
}

void QwiEdit::EnforceLimit() {
    // Trimming changes the document and so raises textChanged again. The raised flag makes that
    // nested call return at once, which stops a second trim and a second event.
    settingFromApl_ = true;
    TrimEditToLimit(*memo->document(), editAt_, editAdded_, limit_);
    settingFromApl_ = false;
}

void QwiEdit::SetTextFromApl(const QString& text, bool whole) {
    settingFromApl_ = true;
    // Setting the whole text also resets Qt's undo history. Inserting through the cursor replaces
    // the selection, or inserts at the caret when nothing is selected, and can be undone.
    if (whole) memo->setPlainText(text);
    else memo->textCursor().insertText(text);
    memo->document()->setModified(false);
    settingFromApl_ = false;
}

void QwiEdit::ApplyColours(int32_t fore, int32_t back) {
    ColourTextControl(*memo, fore, back, QApplication::palette().color(QPalette::Text));
    // Reads the present style back and applies it again, so that ShowInactiveSelection runs once
    // more after the control has been recoloured.
    SetStyle(Style());
}

int QwiEdit::Style() const {
    bool wrap = memo->lineWrapMode() != QPlainTextEdit::NoWrap;
    int style = alignment_;
    // The multi-line bit has no state of its own: it is answered when wrapping is on or Enter
    // inserts a line. Setting that bit alone therefore reads back without it.
    if (wrap || enterInserts_) style |= STYLE_MULTI_LINE;
    if (memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) style |= STYLE_VERTICAL_BAR;
    if (wrap) style |= STYLE_WORD_WRAP;
    if (memo->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) style |= STYLE_HORIZONTAL_BAR;
    if (selectionShown_) style |= STYLE_KEEP_SELECTION;
    if (memo->isReadOnly()) style |= STYLE_READ_ONLY;
    if (enterInserts_) style |= STYLE_ENTER;
    if (!memo->tabChangesFocus()) style |= STYLE_TAB;
    return style;
}

void QwiEdit::SetStyle(int32_t style) {
    // Both alignment bits together name no alignment: the old one stays, while the rest of the
    // style is still applied.
    if ((style & STYLE_ALIGNMENT) != STYLE_ALIGNMENT) {
        alignment_ = style & STYLE_ALIGNMENT;
        // The document hands out a copy of its text option, so the changed copy has to be set back
        // to take effect.
        QTextOption option = memo->document()->defaultTextOption();
        option.setAlignment(qt_alignment(alignment_));
        memo->document()->setDefaultTextOption(option);
    }
    memo->setVerticalScrollBarPolicy(style & STYLE_VERTICAL_BAR ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(style & STYLE_HORIZONTAL_BAR ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
    // Wrapping needs both bits. Either one alone leaves long lines unwrapped.
    bool wrap = (style & STYLE_MULTI_LINE) && (style & STYLE_WORD_WRAP);
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    selectionShown_ = style & STYLE_KEEP_SELECTION;
    memo->setReadOnly(style & STYLE_READ_ONLY);
    enterInserts_ = style & STYLE_ENTER;
    memo->setTabChangesFocus(!(style & STYLE_TAB));
    ShowInactiveSelection(*memo, selectionShown_);
}

bool QwiEdit::WidgetEvent(QObject* watched, QEvent* event) {
    // A scroll area gets its mouse events on the viewport, not on the control itself, so these go
    // to the forwarder and skip the base class.
    if (mouse_ && watched == memo->viewport()) return mouse_->Forward(*this, watched, event);
    bool used = QwiVisctrl::WidgetEvent(watched, event);
    // The base class sees the key first. Answering true then consumes the event, so Enter adds no
    // line unless the style lets it.
    if (watched == control && !enterInserts_ && LeaveEnterToWindow(event)) return true;
    return used;
}

namespace {

int text_result(QwiEdit& o, int, uint8_t* area, uint32_t size) {
    return ControlTextResult(o, o.memo->toPlainText(), area, size);
}

// A method of the edit field: it acts, and answers an empty matrix.
template <void (QPlainTextEdit::*action)()>
int memo_method(QwiEdit& o, int, uint8_t* area, uint32_t) {
    (o.memo->*action)();
    return MakeEmptyMatrix(area);
}

}  // namespace

const QwiMemberTable& QwiEdit::Members() {
    using M = QwiEdit;
    // "text", "caption" and "seltext": the whole text, or the selection
    // replaced.
    constexpr auto set_text = [](M& o, int member, const uint8_t* value) {
        if (!value) return DOMAIN;
        QString text;
        // A value that cannot be read returns its code here, before the field or its selection is
        // touched.
        if (int rc = ReadControlText(value, text, TEXT_LIMIT)) return rc;
        o.SetTextFromApl(text, member != MEMBER_SELTEXT);
        return OK;
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_TEXT, MemberType::Text, &text_result, set_text},
            {MEMBER_CAPTION, MemberType::Text, &text_result, set_text},
            {MEMBER_SELTEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // Qt marks line ends in selectedText with U+2029, not with the newline that
                 // toPlainText gives, so ControlTextResult meets both forms.
                 return ControlTextResult(o, o.memo->textCursor().selectedText(), area, size);
             },
             set_text},
            {MEMBER_SELECTION, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QTextCursor cursor = o.memo->textCursor();
                 // Answers start and length, not two ends: a selection from position 3 to 7 gives
                 // 3 4, whichever way it was dragged.
                 return MakeIntegerPair(area, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 int start = 0, length = 0;
                 if (int rc = ReadSelection(value, start, length)) return rc;
                 // textCursor returns a copy, so the selection shows once the adjusted cursor is
                 // set back on the field.
                 o.memo->setTextCursor(ClampedSelection(o.memo->textCursor(), start, length));
                 return OK;
             }},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Style(); }),
             IntegerSetter<M>([](M& o, int32_t style) { o.SetStyle(style); })},
            BorderMember<M>([](M& o) { return o.memo; }),
            {MEMBER_LIMIT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.limit_; }),
             IntegerSetter<M>([](M& o, int32_t n) { o.limit_ = std::max(n, 0); })},
            {MEMBER_CANUNDO, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.memo->document()->isUndoAvailable(); })},
            {MEMBER_FONT},
            {MEMBER_CLEAR, MemberType::Any,
             ActionGetter<M>([](M& o) { o.SetTextFromApl(QString(), true); })},
            {MEMBER_COPY, MemberType::Any, &memo_method<&QPlainTextEdit::copy>},
            {MEMBER_CUT, MemberType::Any, &memo_method<&QPlainTextEdit::cut>},
            {MEMBER_PASTE, MemberType::Any, &memo_method<&QPlainTextEdit::paste>},
            {MEMBER_UNDO, MemberType::Any, &memo_method<&QPlainTextEdit::undo>},
        },
        {EVENT_CHANGE, EVENT_LIMIT});
    return table;
}
