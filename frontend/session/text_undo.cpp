// The undo chain of a text window.
#include "frontend/session/text_undo.h"

#include <QTextCursor>
#include <QTextDocument>

#include "frontend/session/mrichedit.h"

namespace kovawin {

bool UndoInfo::ContinuesPrevious() const {
    const UndoInfo* q = previous.get();
    if (!q) return false;
    if (IsTypedChar()) return q->startPos == startPos - 1;
    if (IsDeletedChar()) return q->IsDeletedChar() && (q->startPos == startPos || q->startPos == startPos + 1);
    return false;
}

TextUndo::TextUndo(MRichEdit* contents) : QObject(contents), contents_(contents) {
    SelectionMoved();
    connect(contents_->document(), &QTextDocument::contentsChange, this, &TextUndo::Changed);
    connect(contents_, &QPlainTextEdit::cursorPositionChanged, this, &TextUndo::SelectionMoved);
    connect(contents_, &QPlainTextEdit::selectionChanged, this, &TextUndo::SelectionMoved);
}

// The control may be gone already: only the chain is freed.
TextUndo::~TextUndo() {
    while (head_) head_ = std::move(head_->previous);
}

void TextUndo::SelectionMoved() {
    selStart_ = contents_->SelStart();
    selLength_ = contents_->SelLength();
}

// The control may report a wider range than it changed (a whole block for
// a change of colour); the common ends of the old and new text of the
// range are left out, and a range whose text did not change is no change.
void TextUndo::Changed(int start, int removed, int added) {
    if (!tracking_) return;
    int oldLength = static_cast<int>(shadow_.size());
    start = std::clamp(start, 0, oldLength);
    removed = std::clamp(removed, 0, oldLength - start);
    int newLength = contents_->TextLength();
    added = std::clamp(added, 0, std::max(newLength - start, 0));
    QTextCursor cursor(contents_->document());
    cursor.setPosition(start);
    cursor.setPosition(start + added, QTextCursor::KeepAnchor);
    QString now = cursor.selectedText();
    now.replace(QChar::ParagraphSeparator, u'\n');
    QStringView was = QStringView(shadow_).mid(start, removed);
    int prefix = 0;
    int common = static_cast<int>(std::min(was.size(), now.size()));
    while (prefix < common && was[prefix] == now[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < common - prefix && was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
    int cut = removed - prefix - suffix;
    int put = static_cast<int>(now.size()) - prefix - suffix;
    if (cut == 0 && put == 0) return;
    auto record = std::make_unique<UndoInfo>();
    record->startPos = start + prefix;
    record->endPos = start + prefix + cut;
    record->lengthBefore = oldLength;
    record->removedText = shadow_.mid(record->startPos, cut);
    record->selStartBefore = selStart_;
    record->selLengthBefore = selLength_;
    shadow_.replace(record->startPos, cut, now.mid(prefix, put));
    record->lengthAfter = static_cast<int>(shadow_.size());
    if (busy_ || contents_->isReadOnly() || !MayRecord || !MayRecord()) return;
    record->previous = std::move(head_);
    head_ = std::move(record);
    if (++countSinceTrim_ > UNDO_TRIM_COUNT) Trim();
}

void TextUndo::Trim() {
    if (trimPoint_) trimPoint_->previous.reset();
    countSinceTrim_ = 0;
    trimPoint_ = head_.get();
}

void TextUndo::Undo() {
    if (!head_) return;
    bool redraw = contents_->SetRedraw(false);
    bool more = true;
    while (head_ && more) {
        busy_ = true;
        contents_->SetSel(head_->startPos, head_->InsertedLength());
        contents_->ReplaceSel(head_->removedText);
        contents_->SetSel(head_->selStartBefore, head_->selLengthBefore);
        busy_ = false;
        more = head_->ContinuesPrevious();
        std::unique_ptr<UndoInfo> undone = std::move(head_);
        head_ = std::move(undone->previous);
        if (--countSinceTrim_ <= 0) {
            countSinceTrim_ = 0;
            trimPoint_ = nullptr;
        }
    }
    contents_->SetRedraw(redraw);
    SelectionMoved();
}

void TextUndo::SetTracking(bool on) {
    if (on == tracking_) return;
    tracking_ = on;
    Clear();
    if (!on) shadow_.clear();
}

void TextUndo::Clear() {
    // Freed one by one: a long chain freed through its own links would
    // recurse once per record.
    while (head_) head_ = std::move(head_->previous);
    trimPoint_ = nullptr;
    countSinceTrim_ = 0;
    if (tracking_) shadow_ = contents_->GetText();
}

int TextUndo::Count() const {
    int n = 0;
    for (const UndoInfo* r = head_.get(); r; r = r->previous.get()) ++n;
    return n;
}

}  // namespace kovawin
