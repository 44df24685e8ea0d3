// TextUndo: the multi-level undo of a text window, attached to its text
// control.  Every change of the text becomes an `UndoInfo` record in a
// chain, newest first; Undo takes back the newest record, and with it the
// records before it that it continues, so that a run of typing or a run of
// deleting goes back in one step.
//
// The control announces a change after it has happened, with its range;
// the removed characters are taken from a copy of the text that the chain
// keeps in step with the control (changes of colour alone, which the
// control also announces, leave it as it is).  The copy makes the record
// exact however the control reports the range.
//
// Invariants:
// - Only changes made while recording is on and no Undo is running are
//   recorded; Undo's own changes never are.
// - The chain is trimmed in steps: once more than `UNDO_TRIM_COUNT` records
//   have been added since the last trim point, every record older than that
//   point is freed and the newest record becomes the next trim point.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kovawin {

class MRichEdit;

inline constexpr int UNDO_TRIM_COUNT = 500;

struct UndoInfo {
    int startPos = 0;        // first index of the range the change replaced
    int endPos = 0;          // index after that range
    int lengthBefore = 0;    // text length before the change
    int lengthAfter = 0;     // text length after it
    QString removedText;     // the characters the change removed
    int selStartBefore = 0;  // the selection before the change
    int selLengthBefore = 0;
    std::unique_ptr<UndoInfo> previous;  // the next older record

    int InsertedLength() const { return lengthAfter - (lengthBefore - (endPos - startPos)); }
    bool IsTypedChar() const {
        return endPos == startPos && lengthAfter - lengthBefore == 1 && selLengthBefore == 0;
    }
    bool IsDeletedChar() const {
        return endPos - startPos == 1 && lengthAfter - lengthBefore == -1 && selLengthBefore == 0;
    }
    // Whether one Undo takes this record back together with `previous`: a
    // typed character right after the previous change, or a deleted
    // character after a deleted character at the same place (Delete) or
    // one to the right (Backspace).
    bool ContinuesPrevious() const;
};

class TextUndo : public QObject {
    Q_OBJECT
public:
    explicit TextUndo(MRichEdit* contents);
    ~TextUndo() override;

    // Whether a change may be recorded now (besides the control being
    // writable): the window's `undoEnabled` and its shell's task.
    std::function<bool()> MayRecord;

    // Whether the window records undo at all.  The copy of the text is
    // kept only while it does (a session window, which does not, keeps no
    // second copy of its text); turning it on takes the text as it stands.
    void SetTracking(bool on);

    bool CanUndo() const { return head_ != nullptr; }
    // Takes back the newest record and those it continues.
    void Undo();
    // Frees the chain; the text is taken as it stands.
    void Clear();
    // Records in the chain, for the trim rule.
    int Count() const;
    const UndoInfo* Head() const { return head_.get(); }

private:
    void Changed(int start, int removed, int added);
    void SelectionMoved();
    void Trim();

    MRichEdit* contents_;
    QString shadow_;
    std::unique_ptr<UndoInfo> head_;
    UndoInfo* trimPoint_ = nullptr;
    int countSinceTrim_ = 0;
    bool busy_ = false;
    bool tracking_ = false;
    int selStart_ = 0;
    int selLength_ = 0;
};

}  // namespace kovawin
