// The array editor's File items for files and printing, its Edit menu
// (the clipboard, for the text view, the cell being edited or the grid,
// and find in the text view), its Tools menu, its Help items and the
// Window menu of an element editor.
#include <QApplication>
#include <QItemSelectionModel>
#include <QTextBlock>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <algorithm>

#include "common/message_format.h"
#include "frontend/app/context_help.h"
#include "frontend/app/print_lock.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/keymapwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/wsexplorer.h"
#include "frontend/tools/array_files.h"
#include "frontend/tools/array_text_view.h"
#include "frontend/tools/general_edit.h"

namespace kovawin {

namespace {

// Also the text HelpMenuClick puts back at each opening before it decides whether the item is
// about the selection or the caret.
constexpr const char* HELP_SELECTED_CAPTION = "&Help on Selected Item";
constexpr const char* HELP_KEYBOARD_CAPTION = "&Keyboard Layout";
// A selection longer than this is no word to look up.
constexpr int HELP_SELECTION_LIMIT = 99;

// The word of a text control that help looks up: its selection, or the
// word at the caret; empty when there is none.
QString help_word(const MRichEdit& text) {
    QTextCursor caret = text.textCursor();
    if (caret.hasSelection()) {
        QString selected = caret.selectedText();
        // A selection of 99 characters is still looked up; one of 100 gives an empty string, for
        // which HelpMenuClick leaves the help item disabled.
        return selected.size() > HELP_SELECTION_LIMIT ? QString() : selected;
    }
    // The position is counted from the start of the caret's block, to match the block's text; a
    // position in the whole document would point elsewhere from the second block on.
    return HelpWordAt(caret.block().text(), caret.positionInBlock());
}

// The rectangle of the grid's selection (the current cell when nothing is
// selected): left, top, right, bottom; right below left when there is none.
QRect selection_rect(const ArrayGrid& grid) {
    QModelIndexList cells = grid.selectionModel()->selectedIndexes();
    if (cells.isEmpty() && grid.currentIndex().isValid()) cells << grid.currentIndex();
    // A default QRect has its right edge at -1, so isEmpty() is true; that is how the copy and the
    // paste recognise that there is no cell.
    if (cells.isEmpty()) return {};
    // The result is the bounding rectangle, so cells between scattered selections are included:
    // cells at row 1, column 2 and row 4, column 0 give left 0, top 1, right 2, bottom 4.
    int left = cells[0].column(), right = left, top = cells[0].row(), bottom = top;
    for (const QModelIndex& cell : cells) {
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
        top = std::min(top, cell.row());
        bottom = std::max(bottom, cell.row());
    }
    // QRect built from two points counts both corners as inside, so a single cell has width and
    // height 1 and is not empty.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// Adds to menus that must exist by now, with Closewindow already in FileMenu as the anchor. Items
// are enabled or disabled only as their menu opens, so a shortcut can arrive with a state that no
// longer fits; the Edit handlers therefore look for their target again.
void TAPLGeneralEditWin::BuildMenus() {
    // Everything below goes in before this separator, which gives the order insert, save,
    // separator, print, separator, close.
    QAction* before = FileMenu->insertSeparator(Closewindow);
    InserttextfileItem = new QAction(INSERT_DATA_CAPTION, this);
    SaveTextFileItem = new QAction(SAVE_AS_FILE_CAPTION, this);
    PrintWindowItem = new QAction(PRINT_WINDOW_ITEM_CAPTION, this);
    PrintWindowItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FileMenu->insertActions(before, {InserttextfileItem, SaveTextFileItem});
    FileMenu->insertSeparator(before);
    FileMenu->insertAction(before, PrintWindowItem);
    // Adding the item to the window as well ties Ctrl+P to the window and not to the menu alone.
    addAction(PrintWindowItem);
    connect(FileMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::FileMenuClick);
    connect(InserttextfileItem, &QAction::triggered, this, &TAPLGeneralEditWin::InserttextfileItemClick);
    connect(SaveTextFileItem, &QAction::triggered, this, &TAPLGeneralEditWin::SaveTextFileItemClick);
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
    // These are the items of this group that have shortcuts; Delete and the two Unicode items have
    // none and stay in the menu only.
    for (QAction* item : {EditCutItem, EditCopyItem, EditPasteItem, EditSelectAllItem}) addAction(item);
    connect(EditMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::EditMenuClick);
    connect(EditCutItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditCutItemClick);
    connect(EditCopyItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditCopyItemClick);
    connect(EditPasteItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditPasteItemClick);
    connect(EditDeleteItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditDeleteItemClick);
    connect(EditSelectAllItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditSelectAllItemClick);
    connect(EditCopyUniItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditCopyUniItemClick);
    connect(EditPasteUniItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditPasteUniItemClick);
    EditMenu->addSeparator();
    EditFindItem = EditMenu->addAction("&Find/Change...", QKeySequence(Qt::CTRL | Qt::Key_F));
    EditFindNextItem = EditMenu->addAction("Find &Again", QKeySequence(Qt::Key_F3));
    EditFindSelectionItem = EditMenu->addAction("Find &Selected Text", QKeySequence(Qt::CTRL | Qt::Key_F3));
    EditReplaceItem = EditMenu->addAction("&Replace and Find Next", QKeySequence(Qt::CTRL | Qt::Key_K));
    // The keys work only while the text view is on show.
    for (QAction* item : {EditFindItem, EditFindNextItem, EditFindSelectionItem, EditReplaceItem}) {
        addAction(item);
        // The item is captured by value because the loop variable is gone by the time the action
        // fires; comparing it with the members then picks the handler.
        connect(item, &QAction::triggered, this, [this, item] {
            if (!TextViewShown()) return;
            if (item == EditFindItem) EditFindItemClick();
            else if (item == EditFindNextItem) EditFindNextItemClick();
            else if (item == EditFindSelectionItem) EditFindSelectionItemClick();
            else EditReplaceItemClick();
        });
    }

    // Last on the bar, as in the function editor.
    BuildAttributesMenu(this, [this] { AttributesMenuClick(); });
    // Qt calls slots in the order they were connected, so this one runs after those connected to
    // the signal earlier and can override the states they set.
    connect(WindowMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::WindowMenuElementState);
    BuildToolsAndHelpMenus();
}

void TAPLGeneralEditWin::AttributesMenuClick() { ShowAttributes(ClassMember() && InterpreterReady(), true); }

void TAPLGeneralEditWin::BuildToolsAndHelpMenus() {
    OptionsMenu = new QMenu("&Tools", this);
    SpecialWSExplorerItem = OptionsMenu->addAction(EXPLORER_MENU_CAPTION);
    SpecialCtrlBrowserItem = OptionsMenu->addAction(CONTROL_BROWSER_MENU_CAPTION);
    OptionsMenu->addSeparator();
    // The screen's resolution is asked for when a size is chosen, not when the menu is built, so
    // the size is converted for the screen as it is then.
    SpecialFontItem = AddFontSizeMenu(OptionsMenu, this, FontItems,
                                      [this](int size) { SpecialFontItemClick(size, ScreenDpi(this)); });
    AddMenu(OptionsMenu);
    connect(OptionsMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::OptionsMenuClick);
    connect(SpecialWSExplorerItem, &QAction::triggered, this, [this] {
        if (shell) ShowExplorer(shell, this);
    });
    connect(SpecialCtrlBrowserItem, &QAction::triggered, this, [this] {
        // The hook may be unset; OptionsMenuClick disables the item in that case, and this test
        // covers a trigger before the menu was opened.
        if (OpenControlBrowser) OpenControlBrowser(shell, this);
    });

    HelpContextItem = new QAction(HELP_SELECTED_CAPTION, this);
    HelpContextItem->setShortcut(QKeySequence(Qt::Key_F1));
    HelpKeyboardItem = new QAction(HELP_KEYBOARD_CAPTION, this);
    HelpKeyboardItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // Inserted ahead of the separator, so both items stand above it in the Help menu.
    HelpMenu->insertActions(HelpTopicsSeparator, {HelpContextItem, HelpKeyboardItem});
    addActions({HelpContextItem, HelpKeyboardItem});
    connect(HelpMenu, &QMenu::aboutToShow, this, &TAPLGeneralEditWin::HelpMenuClick);
    connect(HelpContextItem, &QAction::triggered, this, [this] {
        // F1 belongs to the whole window, so it also arrives while the grid is on show; there it
        // does nothing.
        if (TextViewShown()) HelpContextItemClick();
    });
    connect(HelpKeyboardItem, &QAction::triggered, this, [this] {
        // Tested again here because Shift+F1 can come before HelpMenuClick has ever disabled the
        // item.
        if (!elementEditor) ShowKeyboardLayout(shell);
    });
}

// A control returned here need not be on show: once made, the text view can exist while hidden.
// Callers that act on what the user sees must ask TextViewShown.
MRichEdit* TAPLGeneralEditWin::TextControl() const { return TextView ? TextView->Contents : nullptr; }

// isVisibleTo asks whether the view is hidden within this window, so the answer holds even while
// the window itself is not on the screen.
bool TAPLGeneralEditWin::TextViewShown() const { return TextView && TextView->isVisibleTo(this); }

// Null stands for both a hidden and a read-only text view. The handlers that then try CellEditor
// get null there too unless a grid cell is being edited.
MRichEdit* TAPLGeneralEditWin::WritableTextView() const {
    return TextViewShown() && !TextView->Contents->isReadOnly() ? TextView->Contents : nullptr;
}

QFont TAPLGeneralEditWin::EditorFont() const {
    QFont font = TextWindowFont();
    // Only the point size is the window's own; family and style keep following the preference, and
    // so does the size while fontSize is 0.
    if (fontSize > 0) font.setPointSize(fontSize);
    return font;
}

void TAPLGeneralEditWin::ApplyTextViewFont() {
    if (!TextView) return;
    QFont font = EditorFont();
    TextView->Contents->setFont(font);
    TextView->LineNums->setFont(font);
    // The width of the line numbers depends on their font, so they are measured again only after
    // the new font is set.
    TextView->LineNums->SizeToLines();
}

void TAPLGeneralEditWin::OptionsMenuClick() {
    SpecialWSExplorerItem->setEnabled(!elementEditor && InterpreterReady());
    SpecialCtrlBrowserItem->setEnabled(!elementEditor && OpenControlBrowser != nullptr);
    // The tick follows the font in use, so with fontSize 0 it marks the size that comes from the
    // preference.
    CheckFontSizeItem(FontItems, EditorFont().pointSize(), ScreenDpi(this));
}

void TAPLGeneralEditWin::SpecialFontItemClick(int itemSize, int dpi) {
    // Must be set before the calls below: ApplyTextViewFont reads it through EditorFont.
    fontSize = FontSizeForItem(itemSize, dpi);
    SizeGridCells();
    ApplyTextViewFont();
    CheckFontSizeItem(FontItems, fontSize, dpi);
}

void TAPLGeneralEditWin::HelpMenuClick() {
    HelpKeyboardItem->setEnabled(!elementEditor);
    // Starts from the disabled item with its default caption, since an earlier opening may have
    // changed both; each early return below then leaves a correct menu.
    HelpContextItem->setEnabled(false);
    HelpContextItem->setText(HELP_SELECTED_CAPTION);
    if (!TextViewShown()) return;
    QString word = help_word(*TextView->Contents);
    // With null for both results the call only tests whether a topic exists; the topic itself is
    // fetched when the item is clicked.
    if (word.isEmpty() || !FindHelpTopic(word, nullptr, nullptr)) return;
    HelpContextItem->setEnabled(true);
    if (!TextView->Contents->textCursor().hasSelection()) HelpContextItem->setText(HELP_AT_CURSOR_CAPTION);
}

QString TAPLGeneralEditWin::HelpContextItemClick() {
    QString topic;
    // The word is looked up afresh, because F1 works without the menu and the caret may have moved
    // since it was last open.
    if (!TextViewShown() || !FindHelpTopic(help_word(*TextView->Contents), nullptr, &topic)) return {};
    // Override cursors form a stack, so each one set needs its restore; a return added between the
    // two would leave the wait cursor on the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString path = ShowHelpTopic(topic);
    QApplication::restoreOverrideCursor();
    return path;
}

// ActivationChange also comes when the window loses activation. Without the isActiveWindow test
// the window would claim the find dialog just as the user leaves it.
void TAPLGeneralEditWin::changeEvent(QEvent* event) {
    // The text view's window is the find dialog's target while active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && TextViewShown()) FindDialog()->SetTarget(this);
    // Reached for every event, whether or not the find dialog was given a new target, so the base
    // class misses none.
    TAPLShellWindow::changeEvent(event);
}

void TAPLGeneralEditWin::FileMenuClick() {
    PrintWindowItem->setEnabled(!IsPrintLocked());
    SaveTextFileItem->setEnabled(true);
    // An empty character array shows no text to insert into.
    bool characters = array.Type() == RECORD_CHAR;
    InserttextfileItem->setText(characters ? INSERT_TEXT_CAPTION : INSERT_DATA_CAPTION);
    // Other arrays read a file into the grid and need no text control; a character array needs one
    // that is on show and writable.
    InserttextfileItem->setEnabled(!characters || WritableTextView());
}

void TAPLGeneralEditWin::InserttextfileItemClick() {
    if (array.Type() != RECORD_CHAR) InsertDataFromFile(*this);
    else if (MRichEdit* text = WritableTextView()) InsertTextFileInto(this, *text);
}

void TAPLGeneralEditWin::SaveTextFileItemClick() {
    // Saving only reads, so a read-only text view will do here, unlike for the insert. A character
    // array for which no text view was ever made is saved like any other array.
    if (array.Type() == RECORD_CHAR && TextView) SaveTextToChosenFile(this, *TextView->Contents, objectName);
    else SaveArrayAsFile(*this);
}

void TAPLGeneralEditWin::WindowMenuElementState() {
    // An element editor is modal, so the items that lead to other windows are turned off there;
    // other windows keep the states they have.
    if (!elementEditor) return;
    for (QAction* item : {WindowNextWindow, WindowCloseAllItem, WindowCascadeItem, WindowTileItem, WindowsMoreWindows})
        item->setEnabled(false);
    // The list can hold null entries, hence the test.
    for (QAction* item : WindowItems)
        if (item) item->setEnabled(false);
}

QLineEdit* TAPLGeneralEditWin::CellEditor() const {
    if (!Grid->Editing()) return nullptr;
    // An editor that Qt has closed can remain as a hidden child of the viewport until it is
    // deleted, so only a line edit that is not hidden counts.
    for (QLineEdit* line : Grid->viewport()->findChildren<QLineEdit*>())
        if (!line->isHidden()) return line;
    return nullptr;
}

// The target is chosen in a fixed order: the text view on show, else the cell being edited, else
// the grid. The click handlers follow the same order, and a change to one must be made in the
// other.
void TAPLGeneralEditWin::EditMenuClick() {
    QLineEdit* cell = CellEditor();
    bool data = Grid->isVisibleTo(this) && !array.HasZeroAxis();
    if (TextViewShown()) {
        bool s = TextView->Contents->textCursor().hasSelection();
        bool writable = WritableTextView() != nullptr;
        for (QAction* item : {EditCutItem, EditDeleteItem}) item->setEnabled(s && writable);
        for (QAction* item : {EditCopyItem, EditCopyUniItem}) item->setEnabled(s);
        for (QAction* item : {EditPasteItem, EditPasteUniItem}) item->setEnabled(writable && ClipboardHasUnicode());
    } else if (cell) {
        bool s = cell->hasSelectedText();
        for (QAction* item : {EditCutItem, EditCopyItem, EditCopyUniItem, EditDeleteItem}) item->setEnabled(s);
        EditPasteItem->setEnabled(ClipboardHasUnicode());
        EditPasteUniItem->setEnabled(ClipboardHasUnicode());
    } else {
        EditCopyItem->setEnabled(data);
        for (QAction* item : {EditCutItem, EditCopyUniItem, EditDeleteItem, EditPasteUniItem}) item->setEnabled(false);
        // Paste is wider than Copy because an empty array of low rank can grow: shape 0 3 accepts
        // a paste, while shape 2 0 4 does not. PasteArrayIntoGrid applies the same limit.
        EditPasteItem->setEnabled((data || array.Rank() <= 2) && ClipboardHasArrayData());
    }
    bool text = TextViewShown();
    EditSelectAllItem->setEnabled(data || text);
    // The search text is that of the shared find dialog, so Find Again can be enabled here by a
    // search typed for another window.
    bool find = !FindDialog()->EditFind->text().isEmpty();
    bool selection = text && TextView->Contents->textCursor().hasSelection();
    EditFindItem->setEnabled(text);
    EditFindNextItem->setEnabled(text && find);
    EditFindSelectionItem->setEnabled(selection);
    EditReplaceItem->setEnabled(text && find && !TextView->Contents->isReadOnly());
}

// The text view takes the Edit items as the function editor's text does.
void TAPLGeneralEditWin::EditCutItemClick() {
    if (MRichEdit* text = WritableTextView()) text->cut();
    else if (QLineEdit* cell = CellEditor()) cell->cut();
}

void TAPLGeneralEditWin::EditDeleteItemClick() {
    // Replacing the selection with empty text deletes it. In a cell, del() without a selection
    // would remove the character after the cursor.
    if (MRichEdit* text = WritableTextView()) text->ReplaceSel({});
    else if (QLineEdit* cell = CellEditor()) cell->del();
}

void TAPLGeneralEditWin::EditSelectAllItemClick() {
    if (TextViewShown()) TextView->Contents->selectAll();
    else if (QLineEdit* cell = CellEditor()) cell->selectAll();
    else Grid->selectAll();
}

void TAPLGeneralEditWin::EditCopyUniItemClick() {
    if (TextViewShown()) {
        // With nothing selected the clipboard keeps what it holds.
        if (TextView->Contents->SelLength() != 0) PutUnicodeOnClipboard(TextView->Contents->GetSelText());
    } else if (QLineEdit* cell = CellEditor(); cell && cell->hasSelectedText()) {
        PutUnicodeOnClipboard(cell->selectedText());
    }
}

void TAPLGeneralEditWin::EditPasteUniItemClick() {
    if (MRichEdit* text = WritableTextView()) PasteIntoTextView(*text);
    else if (QLineEdit* cell = CellEditor()) cell->insert(GetUnicodeFromClipboard());
}

void TAPLGeneralEditWin::PasteIntoTextView(MRichEdit& text) {
    // Without this test an empty clipboard text would replace, and so delete, the selection.
    if (!ClipboardHasUnicode()) return;
    text.ReplaceSel(PastedText(GetUnicodeFromClipboard()));
    text.ensureCursorVisible();
}

void TAPLGeneralEditWin::EditCopyItemClick() {
    if (TextViewShown()) {
        TextView->Contents->copy();
        return;
    }
    if (QLineEdit* cell = CellEditor()) {
        cell->copy();
        return;
    }
    if (array.HasZeroAxis()) return;
    QRect cells = selection_rect(*Grid);
    // Only a grid without a current cell gets here with an empty rectangle; a lone current cell is
    // copied as a block of one.
    if (cells.isEmpty()) return;
    // The last column and row are passed as inclusive indices: a selection of columns 1 to 3
    // passes 1 and 3. The planes say which plane of a higher-rank array the cells belong to.
    std::optional<Record> block = array.ClipboardBlock(cells.left(), cells.top(), cells.right(), cells.bottom(), planes);
    if (!block) return;
    Controller->CopyToClipboard(*block);
}

void TAPLGeneralEditWin::EditPasteItemClick() {
    if (TextViewShown()) {
        if (MRichEdit* text = WritableTextView()) PasteIntoTextView(*text);
        // Returns even when the text view is read-only, so that an array is not pasted into the
        // hidden grid behind it.
        return;
    }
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
    // Converted before the undo record is made, so a record that cannot be read leaves both the
    // array and the undo list alone.
    std::optional<EditArray> pasted = EditArray::FromRecord(source.data(), source.size());
    if (!pasted) {
        Ask(ERROR_BOX_TITLE, PASTE_WRONG_TYPE, QMessageBox::Ok);
        return;
    }
    QRect cells = selection_rect(*Grid);
    int row = cells.isEmpty() ? 0 : cells.top(), column = cells.isEmpty() ? 0 : cells.left();
    // A copy of the shape before the paste; comparing it afterwards shows whether the grid has
    // grown.
    std::vector<uint32_t> shape = array.Shape();
    // An empty array has no element at any cell, so the index is 0 and is not calculated.
    uint64_t first = array.Count() ? CellToElementIndex(shape, row, column, planes) : 0;
    // Must come before the paste, since the record has to hold the array as it was; when it cannot
    // be made, nothing is pasted.
    if (!PushWholeArrayUndo(first, UNDO_RECORD_FAILED)) return;
    PasteOutcome outcome = array.PasteArray(*pasted, row, column, planes);
    // A refused paste gives up the record just pushed, or the next Undo would be spent on a change
    // that never happened. Pasted and Cut both stored data and keep it.
    if (outcome != PasteOutcome::Pasted && outcome != PasteOutcome::Cut) UndoList.DropNewest();
    switch (outcome) {
    case PasteOutcome::RankTooHigh: Ask(ERROR_BOX_TITLE, PASTE_RANK_TOO_HIGH, QMessageBox::Ok); return;
    case PasteOutcome::WrongType: Ask(ERROR_BOX_TITLE, PASTE_WRONG_TYPE, QMessageBox::Ok); return;
    case PasteOutcome::NoRoom: Ask(ERROR_BOX_TITLE, PASTE_NO_ROOM, QMessageBox::Ok); return;
    case PasteOutcome::NotNested: Ask(ERROR_BOX_TITLE, CONVERT_NESTED_FAILED, QMessageBox::Ok); return;
    case PasteOutcome::NotStored: Ask(ERROR_BOX_TITLE, PASTE_NOT_STORED, QMessageBox::Ok); return;
    // Leaves the switch instead of returning: part of the data was stored, so the array must be
    // marked as changed and the view refreshed.
    case PasteOutcome::Cut: Ask(WARNING_BOX_TITLE, PASTE_CUT_TEXT, QMessageBox::Ok); break;
    case PasteOutcome::Pasted: break;
    }
    SetArrayChanged(true);
    noValue = false;
    // A new shape needs the whole view rebuilt; with the same shape the labels, cell sizes and
    // contents are refreshed in place.
    if (array.Shape() != shape) {
        ShowEditArray();
    } else {
        ShowShapeLabels();
        SizeGridCells();
        Model->Reload();
    }
    // The pasted rectangle, as far as it lies in the plane.
    bool text = pasted->Type() == RECORD_CHAR;
    // Three rows pasted at row 2 would end at row 4; in a grid of four rows the last row becomes
    // min(4, 3) = 3. A pasted array without rows ends before its first row, and the test below
    // then selects nothing. The sum is made in 64 bits so that a large row count does not
    // overflow.
    int last_row = std::min<int64_t>(row + int64_t(pasted->Rows()) - 1, Model->rowCount() - 1);
    // A character array is marked in its starting column only, however long its rows are.
    int last_column = std::min<int64_t>(column + (text ? 0 : int64_t(pasted->Columns()) - 1), Model->columnCount() - 1);
    Grid->setCurrentIndex(Model->index(row, column));
    if (last_row >= row && last_column >= column)
        Grid->selectionModel()->select(QItemSelection(Model->index(row, column), Model->index(last_row, last_column)),
                                       QItemSelectionModel::ClearAndSelect);
    Grid->setFocus();
    // Called directly because the current cell may be the same as before while its element is new,
    // and the status line and element group must show the new one.
    SelectCell();
}

}  // namespace kovawin
