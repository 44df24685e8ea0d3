// The array editor's File items for files and printing, its Edit menu
// (the clipboard, for the grid or for the cell being edited) and the
// Window menu of an element editor.
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <algorithm>

#include "common/message_format.h"
#include "frontend/app/print_lock.h"
#include "frontend/app/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/editorwin.h"
#include "frontend/tools/array_files.h"
#include "frontend/tools/general_edit.h"

namespace kovawin {

namespace {

// The rectangle of the grid's selection (the current cell when nothing is
// selected): left, top, right, bottom; right below left when there is none.
QRect selection_rect(const ArrayGrid& grid) {
    QModelIndexList cells = grid.selectionModel()->selectedIndexes();
    if (cells.isEmpty() && grid.currentIndex().isValid()) cells << grid.currentIndex();
    if (cells.isEmpty()) return {};
    int left = cells[0].column(), right = left, top = cells[0].row(), bottom = top;
    for (const QModelIndex& cell : cells) {
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
        top = std::min(top, cell.row());
        bottom = std::max(bottom, cell.row());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void TAPLGeneralEditWin::BuildMenus() {
    QAction* before = FileMenu->insertSeparator(Closewindow);
    InserttextfileItem = new QAction(INSERT_DATA_CAPTION, this);
    SaveTextFileItem = new QAction(SAVE_AS_FILE_CAPTION, this);
    PrintWindowItem = new QAction(PRINT_WINDOW_ITEM_CAPTION, this);
    PrintWindowItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FileMenu->insertActions(before, {InserttextfileItem, SaveTextFileItem});
    FileMenu->insertSeparator(before);
    FileMenu->insertAction(before, PrintWindowItem);
    addAction(PrintWindowItem);
    connect(FileMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::FileMenuClick);
    connect(InserttextfileItem, &QAction::triggered, this, [this] { InsertDataFromFile(*this); });
    connect(SaveTextFileItem, &QAction::triggered, this, [this] { SaveArrayAsFile(*this); });
    connect(PrintWindowItem, &QAction::triggered, this, [this] { PrintArray(*this); });

    // The Edit menu holds Undo already (BuildStructureControls).
    EditMenu->addSeparator();
    EditCutItem = EditMenu->addAction("Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopyItem = EditMenu->addAction("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPasteItem = EditMenu->addAction("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    EditDeleteItem = EditMenu->addAction("&Delete");
    EditMenu->addSeparator();
    EditSelectAllItem = EditMenu->addAction("Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_A));
    EditMenu->addSeparator();
    EditCopyUniItem = EditMenu->addAction("C&opy as Unicode");
    EditPasteUniItem = EditMenu->addAction("Paste from U&nicode");
    for (QAction* item : {EditCutItem, EditCopyItem, EditPasteItem, EditSelectAllItem}) addAction(item);
    connect(EditMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::EditMenuClick);
    connect(EditCutItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditCutItemClick);
    connect(EditCopyItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditCopyItemClick);
    connect(EditPasteItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditPasteItemClick);
    connect(EditDeleteItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditDeleteItemClick);
    connect(EditSelectAllItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditSelectAllItemClick);
    connect(EditCopyUniItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditCopyUniItemClick);
    connect(EditPasteUniItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditPasteUniItemClick);

    connect(WindowMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::WindowMenuElementState);
}

void TAPLGeneralEditWin::FileMenuClick() {
    PrintWindowItem->setEnabled(!IsPrintLocked());
    SaveTextFileItem->setEnabled(true);
    InserttextfileItem->setText(INSERT_DATA_CAPTION);
}

void TAPLGeneralEditWin::WindowMenuElementState() {
    if (!elementEditor) return;
    for (QAction* item : {WindowNextWindow, WindowCloseAllItem, WindowCascadeItem, WindowTileItem, WindowsMoreWindows})
        item->setEnabled(false);
    for (QAction* item : WindowItems)
        if (item) item->setEnabled(false);
}

QLineEdit* TAPLGeneralEditWin::CellEditor() const {
    if (!Grid->Editing()) return nullptr;
    for (QLineEdit* line : Grid->viewport()->findChildren<QLineEdit*>())
        if (!line->isHidden()) return line;
    return nullptr;
}

void TAPLGeneralEditWin::EditMenuClick() {
    QLineEdit* cell = CellEditor();
    bool data = Grid->isVisibleTo(this) && !array.HasZeroAxis();
    if (cell) {
        bool s = cell->hasSelectedText();
        for (QAction* item : {EditCutItem, EditCopyItem, EditCopyUniItem, EditDeleteItem}) item->setEnabled(s);
        EditPasteItem->setEnabled(ClipboardHasUnicode());
        EditPasteUniItem->setEnabled(ClipboardHasUnicode());
    } else {
        EditCopyItem->setEnabled(data);
        for (QAction* item : {EditCutItem, EditCopyUniItem, EditDeleteItem, EditPasteUniItem}) item->setEnabled(false);
        EditPasteItem->setEnabled((data || array.Rank() <= 2) && ClipboardHasArrayData());
    }
    EditSelectAllItem->setEnabled(data);
}

void TAPLGeneralEditWin::EditCutItemClick() {
    if (QLineEdit* cell = CellEditor()) cell->cut();
}

void TAPLGeneralEditWin::EditDeleteItemClick() {
    if (QLineEdit* cell = CellEditor()) cell->del();
}

void TAPLGeneralEditWin::EditSelectAllItemClick() {
    if (QLineEdit* cell = CellEditor()) cell->selectAll();
    else Grid->selectAll();
}

void TAPLGeneralEditWin::EditCopyUniItemClick() {
    if (QLineEdit* cell = CellEditor(); cell && cell->hasSelectedText()) PutUnicodeOnClipboard(cell->selectedText());
}

void TAPLGeneralEditWin::EditPasteUniItemClick() {
    if (QLineEdit* cell = CellEditor()) cell->insert(GetUnicodeFromClipboard());
}

void TAPLGeneralEditWin::EditCopyItemClick() {
    if (QLineEdit* cell = CellEditor()) {
        cell->copy();
        return;
    }
    if (array.HasZeroAxis()) return;
    QRect cells = selection_rect(*Grid);
    if (cells.isEmpty()) return;
    std::optional<Record> block = array.ClipboardBlock(cells.left(), cells.top(), cells.right(), cells.bottom(), planes);
    if (!block) return;
    PutArrayOnClipboard(*block, shell ? shell->task : nullptr);
}

void TAPLGeneralEditWin::EditPasteItemClick() {
    if (QLineEdit* cell = CellEditor()) {
        cell->paste();
        return;
    }
    Record record;
    if (GetArrayFromClipboard(record) == 0) PasteArrayIntoGrid(record);
}

void TAPLGeneralEditWin::PasteArrayIntoGrid(const Record& source) {
    // An empty array of rank 2 or less (a new variable, say) takes the
    // data at its first cell.
    if ((array.HasZeroAxis() && array.Rank() > 2) || !Grid->CommitPendingEdit()) return;
    std::optional<EditArray> pasted = EditArray::FromRecord(source.data(), source.size());
    if (!pasted) {
        Ask(ERROR_BOX_TITLE, PASTE_WRONG_TYPE, QMessageBox::Ok);
        return;
    }
    QRect cells = selection_rect(*Grid);
    int row = cells.isEmpty() ? 0 : cells.top(), column = cells.isEmpty() ? 0 : cells.left();
    std::vector<uint32_t> shape = array.Shape();
    uint64_t first = array.Count() ? CellToElementIndex(shape, row, column, planes) : 0;
    if (!PushWholeArrayUndo(first, UNDO_RECORD_FAILED)) return;
    PasteOutcome outcome = array.PasteArray(*pasted, row, column, planes);
    if (outcome != PasteOutcome::Pasted && outcome != PasteOutcome::Cut) UndoList.DropNewest();
    switch (outcome) {
    case PasteOutcome::RankTooHigh: Ask(ERROR_BOX_TITLE, PASTE_RANK_TOO_HIGH, QMessageBox::Ok); return;
    case PasteOutcome::WrongType: Ask(ERROR_BOX_TITLE, PASTE_WRONG_TYPE, QMessageBox::Ok); return;
    case PasteOutcome::NoRoom: Ask(ERROR_BOX_TITLE, PASTE_NO_ROOM, QMessageBox::Ok); return;
    case PasteOutcome::NotNested: Ask(ERROR_BOX_TITLE, CONVERT_NESTED_FAILED, QMessageBox::Ok); return;
    case PasteOutcome::NotStored: Ask(ERROR_BOX_TITLE, PASTE_NOT_STORED, QMessageBox::Ok); return;
    case PasteOutcome::Cut: Ask(WARNING_BOX_TITLE, PASTE_CUT_TEXT, QMessageBox::Ok); break;
    case PasteOutcome::Pasted: break;
    }
    SetArrayChanged(true);
    noValue = false;
    if (array.Shape() != shape) {
        ShowEditArray();
    } else {
        ShowShapeLabels();
        SizeGridCells();
        Model->Reload();
    }
    // The pasted rectangle, as far as it lies in the plane.
    bool text = pasted->Type() == RECORD_CHAR;
    int last_row = std::min<int64_t>(row + int64_t(pasted->Rows()) - 1, Model->rowCount() - 1);
    int last_column = std::min<int64_t>(column + (text ? 0 : int64_t(pasted->Columns()) - 1), Model->columnCount() - 1);
    Grid->setCurrentIndex(Model->index(row, column));
    if (last_row >= row && last_column >= column)
        Grid->selectionModel()->select(QItemSelection(Model->index(row, column), Model->index(last_row, last_column)),
                                       QItemSelectionModel::ClearAndSelect);
    Grid->setFocus();
    SelectCell();
}

}  // namespace kovawin
