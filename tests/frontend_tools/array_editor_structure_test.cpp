// The array editor's structural commands bound to a real engine: rows and
// columns inserted and deleted through their dialogs, a row dragged by its
// heading, the array restructured, each change undone, and the result
// fixed back into the workspace.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "frontend/session/editorwin.h"
#include "frontend/tools/arraydialog.h"
#include "frontend/tools/deletedlg.h"
#include "frontend/tools/general_edit.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

// Upper bound in milliseconds for one wait. qWaitFor runs the event loop and returns as soon as
// its condition holds, so a passing test doesn't spend this time; it is used up when the engine
// doesn't answer.
constexpr int WAIT_MS = 10000;

// Texts of the message boxes asked for, in order. It stands outside the fixture because record_box
// is a free function with no object to reach, so SetUp has to empty it between tests.
QStringList boxes;
std::deque<int> answers;
// Stands in for the real message box: nothing is shown and the answer comes back at once, so a
// command that asks runs straight on. Queued answers are used front first; with the queue empty
// the answer is Ok.
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    if (answers.empty()) return QMessageBox::Ok;
    int a = answers.front();
    answers.pop_front();
    return a;
}

// Works the next modal dialog of type D as soon as it shows.
template <class D>
void when_shown(std::function<void(D*)> work) {
    // The timer has no parent and deletes itself once it has found its dialog. A dialog that
    // doesn't come leaves it polling, ready to work a later dialog of the same type.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, work] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before the work starts, because the work may run an event loop of its own
            // and a further tick would then work the dialog twice. deleteLater rather than delete
            // keeps the timer, and with it this running lambda and its captures, alive until
            // control is back in the event loop.
            poll->deleteLater();
            poll->stop();
            work(dialog);
        }
    });
    // The ticks arrive through the event loop the modal dialog runs, so when_shown has to be
    // called before the command that opens the dialog; that command doesn't return until the
    // dialog ends.
    poll->start(5);
}

class ArrayEditorStructure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        boxes.clear();
        answers.clear();
        // A line may be typed only when the engine is waiting for input, so each test starts from
        // a prompt.
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS));
    }
    void TearDown() override {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w)) {
                // The changed mark is cleared before close, so the editor closes as one with
                // nothing left to save. record_box is still in place during this loop and would
                // answer a box asked on the way.
                e->SetArrayChanged(false);
                e->close();
            }
        editor_boxes.ask = nullptr;
    }
    // Runs one line in the session and gives the last line it printed. The text then ends with the
    // new prompt's line, so the result is the line before it: after "⍴V" the last two lines are "1
    // 2" and the prompt. A result of several lines gives just its last one.
    QString Result(const std::string& line) {
        session.Type(line);
        EXPECT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS)) << line;
        QStringList lines = session.window->Contents->toPlainText().split(u'\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    }
    // Runs the assignment unless it is empty, as for a variable an earlier line has already made,
    // then opens the editor and finds its window by object name. Gives null when the window or the
    // prompt doesn't come in time, so callers assert on it before use.
    TAPLGeneralEditWin* Open(const std::string& assignment, const char* name) {
        if (!assignment.empty()) Result(assignment);
        session.Type(std::string("⎕EDIT '") + name + "'");
        TAPLGeneralEditWin* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
                    if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w); e && e->objectName == name) found = e;
                // The window alone isn't enough: the prompt must be back too, or the next line
                // would be typed while the engine is still busy with ⎕EDIT.
                return found && session.AtPrompt();
            },
            WAIT_MS);
        return found;
    }
    int Fix(TAPLGeneralEditWin* editor) {
        // -2 means no answer yet. The fix reports through the callback, possibly later, so the
        // wait watches for another value; after a timeout -2 is returned and a check for 0 fails.
        int result = -2;
        editor->FixInWorkspace([&](int code) { result = code; });
        (void)QTest::qWaitFor([&] { return result != -2; }, WAIT_MS);
        return result;
    }
    // The model's displayed texts row by row, so a 2 by 2 matrix of 1 to 4 gives 1, 2, 3, 4. The
    // shape is lost in this list and has to be checked apart.
    static QStringList Cells(TAPLGeneralEditWin* editor) {
        QStringList cells;
        for (int r = 0; r < editor->Model->rowCount(); ++r)
            for (int c = 0; c < editor->Model->columnCount(); ++c)
                cells << editor->Model->data(editor->Model->index(r, c), Qt::DisplayRole).toString();
        return cells;
    }
    static void Select(TAPLGeneralEditWin* editor, int row, int column) {
        editor->Grid->setCurrentIndex(editor->Model->index(row, column));
    }
    // The insert (or delete) dialog answered with a count, rows or
    // columns, and the button that ends it.
    static void Answer(int count, bool columns, std::function<QPushButton*(TAPLInsertDialog*)> button) {
        // Call this before the click that opens the dialog. The cast in when_shown accepts derived
        // classes, which lets the same code answer the delete dialog. The button is passed as a
        // function because no dialog exists yet, and the captures are copies because the work runs
        // after Answer has returned.
        when_shown<TAPLInsertDialog>([count, columns, button](TAPLInsertDialog* d) {
            d->SpinEditCount->setValue(count);
            (columns ? d->RadioButtonCol : d->RadioButtonRow)->setChecked(true);
            button(d)->click();
        });
    }

    EngineWindow session;
};

}  // namespace

// A column deleted from a vector leaves a 1 by 2 matrix; undo gives the
// vector back with the cell that was current, and the fix puts the matrix
// into the workspace.
TEST_F(ArrayEditorStructure, DeleteFromAVectorMakesAMatrix) {
    TAPLGeneralEditWin* editor = Open("V←1 2 3", "V");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->ButtonDelete->isEnabled());
    Select(editor, 0, 0);
    Answer(1, true, [](TAPLInsertDialog* d) { return d->ButtonAfter; });
    // "After" counts from the current cell, itself included: with column 0 current and a count of
    // 1, the 1 goes and 2 3 stay.
    editor->ButtonDeleteClick();
    EXPECT_EQ(editor->TextRank->text(), "2 (Matrix)");
    EXPECT_EQ(editor->TextShape->text(), "1x2");
    EXPECT_EQ(Cells(editor), (QStringList{"2", "3"}));
    EXPECT_TRUE(editor->arrayChanged);

    // Moved off the deleted column first, so that finding column 0 current after the undo shows it
    // was restored and not merely left alone.
    Select(editor, 0, 1);
    editor->EditUndoItemClick();
    EXPECT_EQ(editor->TextRank->text(), "1 (Vector)");
    EXPECT_EQ(Cells(editor), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(editor->Grid->currentIndex().column(), 0) << "the cell current at the delete";
    EXPECT_FALSE(editor->arrayChanged);
    EXPECT_TRUE(editor->UndoList.Empty());

    // No Select is needed here: the undo made column 0 current again, so the same answer repeats
    // the same deletion.
    Answer(1, true, [](TAPLInsertDialog* d) { return d->ButtonAfter; });
    editor->ButtonDeleteClick();
    EXPECT_EQ(Fix(editor), 0);
    // The shape is asked for as well, since a vector 2 3 and a 1 by 2 matrix print alike.
    EXPECT_EQ(Result("⍴V"), "1 2");
    EXPECT_EQ(Result("V"), "2 3");
}

// Row 3 dragged above row 1 gives the order 3 1 2 4, one undo step.
TEST_F(ArrayEditorStructure, DraggedRowMovesInOneUndoStep) {
    TAPLGeneralEditWin* editor = Open("M←4 2⍴⍳8", "M");
    ASSERT_NE(editor, nullptr);
    Select(editor, 2, 1);
    // Moves the heading from visual position 2 to 0 in code, as a drag would. The rows are 1 2, 3
    // 4, 5 6 and 7 8, so 5 6 comes first.
    editor->Grid->verticalHeader()->moveSection(2, 0);
    EXPECT_EQ(Cells(editor), (QStringList{"5", "6", "1", "2", "3", "4", "7", "8"}));
    // The move must end up in the model's data and not in the header: section 2 is back at
    // position 2, and Cells, which reads the model, shows the new order.
    EXPECT_EQ(editor->Grid->verticalHeader()->visualIndex(2), 2) << "the headings stay in order";
    EXPECT_EQ(editor->UndoList.Size(), 1u);
    editor->Grid->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(Cells(editor).mid(0, 2), (QStringList{"6", "5"}));
    // One undo for each move, the columns first and then the rows. Two calls giving back the first
    // order confirm that neither move took more than one step.
    editor->EditUndoItemClick();
    editor->EditUndoItemClick();
    EXPECT_EQ(Cells(editor), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    editor->Grid->verticalHeader()->moveSection(2, 0);
    EXPECT_EQ(Fix(editor), 0);
    EXPECT_EQ(Result("M[;1]"), "5 1 3 7");
}

// The insert dialog: its range and captions, Insert Before keeping the
// selection on the first new row, nothing for a count of 0, and the
// rank refusals of both commands.
TEST_F(ArrayEditorStructure, InsertDialogAndRefusals) {
    TAPLGeneralEditWin* editor = Open("M←2 2⍴⍳4 ⋄ C←2 2 2⍴⍳8", "M");
    ASSERT_NE(editor, nullptr);
    Select(editor, 0, 1);
    // These checks run inside the dialog's own event loop, while ButtonInsertClick below is still
    // waiting. The click on OKBtn at the end is what lets it return.
    when_shown<TAPLInsertDialog>([](TAPLInsertDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Insert");
        EXPECT_EQ(d->SpinEditCount->minimum(), 0);
        EXPECT_EQ(d->SpinEditCount->maximum(), 9999);
        EXPECT_EQ(d->RadioButtonRow->text(), "Row");
        EXPECT_TRUE(d->ButtonAfter->isDefault());
        d->SpinEditCount->setValue(2);
        EXPECT_EQ(d->RadioButtonRow->text(), "Rows");
        EXPECT_EQ(d->StaticTextWhere->text(), "before/after current row");
        d->RadioButtonCol->setChecked(true);
        EXPECT_EQ(d->StaticTextWhere->text(), "before/after current column");
        d->RadioButtonRow->setChecked(true);
        d->OKBtn->click();
    });
    editor->ButtonInsertClick();
    EXPECT_EQ(editor->TextShape->text(), "4x2");
    // The two new rows of zeros stand before the old rows, so here OKBtn acts as Insert Before.
    // The current cell keeps its position 0, 1, which is now in the first new row.
    EXPECT_EQ(Cells(editor), (QStringList{"0", "0", "0", "0", "1", "2", "3", "4"}));
    EXPECT_EQ(editor->Grid->currentIndex().row(), 0);
    EXPECT_EQ(editor->Grid->currentIndex().column(), 1);

    Answer(0, false, [](TAPLInsertDialog* d) { return d->ButtonAfter; });
    editor->ButtonInsertClick();
    EXPECT_EQ(editor->TextShape->text(), "4x2");
    // Still the one step of the first insertion: a count of 0 must not leave an undo step that
    // changes nothing.
    EXPECT_EQ(editor->UndoList.Size(), 1u);

    // More rows than remain below the current one: only those go, and the
    // new last row is selected in the column that was current.
    Select(editor, 2, 1);
    when_shown<TAPLDeleteDialog>([](TAPLDeleteDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Delete");
        EXPECT_TRUE(d->OKBtn->isHidden());
        EXPECT_TRUE(d->StaticTextWhere->isHidden());
        // Row 2 of 4 is current, so nine are asked for but just rows 2 and 3 are left to delete.
        // That makes 2 by 2, with row 1 as the new last row.
        d->SpinEditCount->setValue(9);
        d->ButtonAfter->click();
    });
    editor->ButtonDeleteClick();
    EXPECT_EQ(editor->TextShape->text(), "2x2");
    EXPECT_EQ(editor->Grid->currentIndex().row(), 1);
    EXPECT_EQ(editor->Grid->currentIndex().column(), 1);

    TAPLGeneralEditWin* cube = Open("", "C");
    ASSERT_NE(cube, nullptr);
    EXPECT_FALSE(cube->ButtonInsert->isEnabled());
    // The handlers are called directly, past the disabled button, to reach their own check of the
    // rank. The exact list of boxes also shows that the earlier steps of this test asked nothing.
    cube->ButtonInsertClick();
    cube->ButtonDeleteClick();
    EXPECT_EQ(boxes, (QStringList{INSERT_RANK_TEXT, DELETE_RANK_TEXT}));
}

// Restructure: a vector of 4 reshaped to 3 by 3, undone and redone, then
// fixed; the proposed shape of a new rank; the conversion warning kept or
// cancelled; a shape too large refused.
TEST_F(ArrayEditorStructure, Restructure) {
    TAPLGeneralEditWin* editor = Open("V←1 2 3 4 ⋄ M←4 5⍴0 ⋄ N←1 'a' (2 3)", "V");
    ASSERT_NE(editor, nullptr);
    // Used twice, before and after the undo. Its first checks therefore also confirm that the
    // dialog opens with the same proposals once the vector is back.
    auto reshape_to_3_by_3 = [](TAPLArrayDialog* d) {
        EXPECT_EQ(d->windowTitle(), ARRAY_DIALOG_CAPTION);
        EXPECT_EQ(d->ComboType->currentText(), "Numeric");
        EXPECT_EQ(d->ComboFill->currentText(), "Current contents, then zeroes (Take)");
        // The index in this list is the rank, so 2 is a matrix and the first two length fields
        // count.
        d->ComboRank->setCurrentIndex(2);
        d->SpinEditRho[0]->setValue(3);
        d->SpinEditRho[1]->setValue(3);
        d->ComboFill->setCurrentIndex(FILL_RESHAPE);
        d->OKBtn->click();
    };
    when_shown<TAPLArrayDialog>(reshape_to_3_by_3);
    editor->ButtonChangeClick();
    // Reshape starts the four values over until nine cells are filled: 1 2 3 4, 1 2 3 4, 1.
    EXPECT_EQ(Cells(editor), (QStringList{"1", "2", "3", "4", "1", "2", "3", "4", "1"}));
    editor->EditUndoItemClick();
    EXPECT_EQ(editor->TextShape->text(), "4");
    when_shown<TAPLArrayDialog>(reshape_to_3_by_3);
    editor->ButtonChangeClick();
    EXPECT_EQ(Fix(editor), 0);
    // Ravelled with a comma so the 3 by 3 matrix prints on one line, as Result reads just the last
    // one.
    EXPECT_EQ(Result(",V"), "1 2 3 4 1 2 3 4 1");

    TAPLGeneralEditWin* matrix = Open("", "M");
    ASSERT_NE(matrix, nullptr);
    when_shown<TAPLArrayDialog>([](TAPLArrayDialog* d) {
        d->ComboRank->setCurrentIndex(3);
        // A higher rank is proposed with a leading axis of 1, so 4 by 5 becomes 1 by 4 by 5 and
        // the count of elements stays 20.
        EXPECT_EQ(d->Shape(), (std::vector<uint32_t>{1, 4, 5}));
        EXPECT_TRUE(d->SpinEditRho[2]->isVisibleTo(d));
        EXPECT_FALSE(d->SpinEditRho[3]->isVisibleTo(d));
        d->SpinEditRho[0]->setValue(65536);
        // 65536 by 65536 by 5 is 21474836480 elements, more than 32 bits can count. The refusal
        // must leave the matrix and its undo list as they were.
        d->SpinEditRho[1]->setValue(65536);
        d->OKBtn->click();
    });
    matrix->ButtonChangeClick();
    EXPECT_EQ(boxes, (QStringList{QString(FATAL_ERROR_FORMAT).replace("%s", NEW_ARRAY_FAILED)}));
    EXPECT_EQ(matrix->TextShape->text(), "4x5");
    EXPECT_TRUE(matrix->UndoList.Empty());

    boxes.clear();
    TAPLGeneralEditWin* nested = Open("", "N");
    ASSERT_NE(nested, nullptr);
    // One answer for each click on OKBtn below: the first warning is cancelled, the second
    // accepted.
    answers = {QMessageBox::Cancel, QMessageBox::Ok};
    when_shown<TAPLArrayDialog>([](TAPLArrayDialog* d) {
        d->ComboType->setCurrentIndex(RESTRUCTURE_CHARACTER);
        EXPECT_EQ(d->ComboFill->itemText(0), "All blanks");
        d->OKBtn->click();
        // The warning is answered within the click itself, so the dialog's state can be checked on
        // the very next line.
        EXPECT_TRUE(d->isVisible()) << "Cancel in the warning keeps the dialog";
        d->OKBtn->click();
    });
    nested->ButtonChangeClick();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.value(0), RestructureWarning(RECORD_NESTED, RESTRUCTURE_CHARACTER));
    EXPECT_EQ(nested->TextType->text(), "Character");
}
