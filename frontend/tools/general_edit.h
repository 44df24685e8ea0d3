// TAPLGeneralEditWin: the array editor.  A variable of the workspace (or
// one element of another editor's array) is copied into an EditArray and
// shown as a grid of one plane, the leading axes of an array of rank 3 to
// 5 chosen by rows of plane tabs.  Typed cells change the copy only; the
// workspace takes it when the window fixes it.
//
// The GUI thread never waits for the interpreter: the value is read by the
// task's worker before the window is made, and a fix goes to the worker as
// an errand whose answer comes back queued.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/apl_task.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/member_attributes_menu.h"
#include "frontend/tools/array_editor_controller.h"
#include "frontend/tools/edit_array.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace kovawin {

class APLTask;
class ArrayTextView;
class TAPLGeneralEditWin;
struct EditorLoad;

inline constexpr const char* NO_VALUE_TEXT = "There is no data to display (no value assigned to name)";
inline constexpr const char* ZERO_AXIS_TEXT = "There is no data to display because one or more dimensions have zero length";
inline constexpr const char* RANK_TOO_HIGH_FORMAT = "Could not open %1 - rank is greater than %2";
inline constexpr const char* NOT_EDITABLE_FORMAT = "Could not open %1 - variable is not editable";
inline constexpr const char* NOT_EDITABLE_NAME_FORMAT = "Can not edit %1 - not an editable variable, function or operator";
inline constexpr const char* NOT_A_NUMBER_TEXT =
    "Not a valid numeric scalar.\r\n(Use 'Restructure..' or 'Edit Element..' to change the array to nested/mixed)";
inline constexpr const char* USE_EDIT_ELEMENT_TEXT = "Press the 'Edit Element..' button if you want to change this element";
inline constexpr const char* CONVERT_NESTED_FAILED = "Error converting array to nested";
inline constexpr const char* ARRAY_CLOSE_SAVE_QUESTION =
    "%1 not saved\r\n\r\nChanges made to %1 will be discarded unless it is\r\nsaved back in the workspace.\r\n"
    "Save changes to %1 before closing?";
inline constexpr const char* NULL_OBJECT_TEXT = "[Null Object]";
inline constexpr const char* OBJECT_TEXT = "[Object]";
inline constexpr const char* ARRAY_PREVIEW_TEXT = "<Array>";

// The long preview of a value as the descriptions of variables give it:
// rows of its first plane, each ending in CR LF and in "..." when columns
// were left out, then "...\r\n" when rows were; the items of a nested
// value as scalars or as their type and rank ("<ChrVector> ").  None for a
// record the editor does not know.
std::optional<QString> LongPreview(const Record& value);
// What a preview cell shows of an element: the long preview's lines, or
// ARRAY_PREVIEW_TEXT when there is none.
QString PreviewCellText(const Record& element);
inline constexpr const char* INSERT_RANK_TEXT = "Insert is valid only for arrays up to rank 2";
inline constexpr const char* DELETE_RANK_TEXT = "Delete is valid only for arrays up to rank 2";
inline constexpr const char* ROW_EDIT_TYPE_TEXT = "Rows and columns of an array of this type cannot be inserted or deleted";
inline constexpr const char* UNDO_RECORD_FAILED = "Error creating undo record";
inline constexpr const char* CHANGE_RECORD_FAILED = "Cannot allocate memory to record change";
inline constexpr const char* NEW_ARRAY_FAILED = "Cannot allocate memory for new array";
inline constexpr const char* ROW_MOVE_UNDO_FAILED = "Cannot move row - error creating Undo record";
inline constexpr const char* COLUMN_MOVE_UNDO_FAILED = "Cannot move column - error creating Undo record";
inline constexpr const char* UNDO_EXPECTING_NUMERIC = "Cannot undo - Internal error 'Expecting numeric array type'";
inline constexpr const char* UNDO_EXPECTING_NESTED = "Cannot undo - Internal error 'Expecting nested array type'";
inline constexpr const char* PASTE_RANK_TOO_HIGH = "Cannot insert array into grid - rank is more than 2";
inline constexpr const char* PASTE_CUT_TEXT =
    "Array is too large to insert into current array at current position - extra data will be ignored";
inline constexpr const char* PASTE_NO_ROOM = "Could not allocate memory to expand array";
inline constexpr const char* PASTE_WRONG_TYPE = "Unexpected data type in array";
inline constexpr const char* PASTE_NOT_STORED = "Could not save value into array";
inline constexpr const char* INSTANCE_NOT_INTERNAL = "Cannot edit instance - not an internal object";
inline constexpr const char* INSTANCE_NOT_FETCHED = "Cannot edit instance - error fetching instance data";
// The editor's result for an array of too high a rank.
inline constexpr int EDIT_RANK_TOO_HIGH = 104;

// What a cell holds, for its colours and placement.
enum class CellKind { Number, Character, Object, Preview };

// The grid: a table view whose cell edit in progress can be stored on
// demand (before a fix, a plane change or the close).
class ArrayGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Stores the cell being edited, if any: false when its text was
    // refused.
    bool CommitPendingEdit();
    // The cell editor while a cell is being edited and its typing can be
    // undone, else null.
    QLineEdit* TypingToUndo() const;
    // Whether a cell is being edited in place.
    bool Editing() const { return state() == EditingState; }
    bool storeSucceeded = true;
    // Enter on a cell that cannot be typed into: true when it was used.
    std::function<bool()> readOnlyEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The grid's model: one plane of the editor's array.  Rows and columns
// are the last two axes (a vector is one row, a scalar one cell); headings
// are the indices from the index origin.
class ArrayTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ArrayTableModel(TAPLGeneralEditWin* editor);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The whole plane changed (another plane chosen, the array replaced).
    void Reload();
    uint64_t ElementAt(const QModelIndex& index) const;
    CellKind KindAt(uint64_t element) const;
    // The text a cell shows: a number, a character or text, an object's
    // mark, or lines of a preview.
    QString DisplayText(uint64_t element) const;
    // Blue for the heading of the grid's current row or column.
    QVariant CurrentHeadingColour(int section, Qt::Orientation orientation) const;

private:
    TAPLGeneralEditWin* editor_;
};

// Paints a cell as the editor's cells look: pale yellow text, lavender
// objects and previews, numbers right-aligned and shortened with "..."
// when they do not fit, previews line by line in a smaller font.
class ArrayCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ArrayCellDelegate(ArrayTableModel* model, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ArrayTableModel* model_;
};

// A number's text shortened to `width` pixels: "..." after it, one more
// character dropped at each step, at most ten steps.
QString ShortenNumberText(const QString& text, int width, const QFontMetrics& metrics);

class TAPLGeneralEditWin : public TAPLShellWindow, public FindTarget, public MemberAttributesMenu {
    Q_OBJECT
public:
    explicit TAPLGeneralEditWin(QWidget* owner = nullptr);
    ~TAPLGeneralEditWin() override;

    // Takes the value (a record) under the window's name and builds the
    // view: EDIT_OPENED, or EDIT_RANK_TOO_HIGH after its message.  No
    // value stands for an empty integer vector.
    int OpenArray(const QString& name, const std::optional<ArrayCopy>& value, int origin, APLShell* owner);
    // Fixes the array in the workspace; `done` gets the result on the GUI
    // thread: 0, FIX_NOT_SENT, or the interpreter's refusal.
    void FixInWorkspace(std::function<void(int)> done = {});
    // Opens the selected element in an element editor, modal; its array
    // comes back through `ArrayHandedBack` when it changed.
    void ButtonElementEditClick();
    // Opens the object behind the selected reference in an instance
    // editor, modal; nothing comes back from it.
    void ButtonInstanceEditClick();
    // The name of the selected element: the window's name and its index
    // (after ":" in an element editor), or "Element" when the two would
    // not be shorter than `capacity` less one.
    QString MakeElementName(int capacity) const;
    // The element group and the status line for the current cell.
    void SelectCell();
    // A typed text stored into the element of a cell: false when refused
    // (after its message).
    bool StoreCellText(const QModelIndex& index, const QString& text);
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    bool InterpreterReady() const;
    void SetArrayChanged(bool changed) { arrayChanged = changed; }
    // The Attributes menu as it opens: a member of a class (not of an
    // instance) may change its scope, access and storage while the
    // interpreter is idle.
    void AttributesMenuClick();
    bool ClassMember() const { return DottedName && !InstanceMember && !EditingInstance; }

    EditArray array;
    QString objectName;
    int indexOrigin = 1;
    bool noValue = false;
    bool arrayChanged = false;
    bool elementEditor = false;
    // A member: of a class ("Class.member"), of the instance
    // `InstanceHandle` a variable holds (the window named by the part
    // after the last point), or of the instance an instance editor shows.
    // Such a window is fixed by the member request.
    bool DottedName = false;
    bool InstanceMember = false;
    bool EditingInstance = false;
    int InstanceHandle = 0;
    bool engineWaits = false;
    // The decisions and the requests to the task.
    ArrayEditorController* Controller;
    // The chosen tab of each leading axis.
    std::vector<int> planes;

    // Set when the window is gone, for an interpreter waiting on it.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);

    QLabel* TextType;
    QLabel* TextRank;
    QLabel* LabelShape;
    QLabel* TextShape;
    std::vector<QTabBar*> PlaneTabs;
    ArrayGrid* Grid;
    ArrayTableModel* Model;
    QLabel* NoDataLabel;
    QGroupBox* GroupBoxElement;
    QLabel* LabelElementType;
    QPushButton* ButtonElementEdit;
    QPushButton* ButtonInstanceEdit;
    QLabel* StatusHdr;
    QMenu* FileMenu;
    QAction* EditFixItem;
    QAction* Closewindow;
    // The text view of a character array; null until one is shown.
    ArrayTextView* TextView = nullptr;
    // Puts what was typed into the text view into the array: true when
    // that changed it.
    bool StoreTextIntoEditArray();

    // ---- Structural edits: restructure, insert and delete, row and
    // column moves, and their undo ----
    // Each handler stores a pending cell edit first and stops when it is
    // refused; each change records the whole array for undo.
    void ButtonChangeClick();
    void ButtonInsertClick();
    void ButtonDeleteClick();
    // A row or column dragged in the grid, as data rows or columns of the
    // plane on show.
    void GridRowMoved(int from, int to);
    void GridColumnMoved(int from, int to);
    // Undo: the cell editor's own typing first, else the newest change.
    void EditUndoItemClick();
    // Selects the cell, and the planes, of an element.
    void SelectElement(uint64_t index);

    EditUndoList UndoList;
    QPushButton* ButtonChange;
    QPushButton* ButtonInsert;
    QPushButton* ButtonDelete;
    QMenu* EditMenu;
    QAction* EditUndoItem;
    // The menus beyond the fix and the close (general_edit_menus.cpp);
    // Cut and the items after it follow Undo in the Edit menu.
    QAction* InserttextfileItem;
    QAction* SaveTextFileItem;
    QAction* PrintWindowItem;
    QAction* EditCutItem;
    QAction* EditCopyItem;
    QAction* EditPasteItem;
    QAction* EditDeleteItem;
    QAction* EditSelectAllItem;
    QAction* EditCopyUniItem;
    QAction* EditPasteUniItem;
    void FileMenuClick();
    // A character array reads and saves its text as the function editor
    // does; any other array reads into the grid and saves a text form.
    void InserttextfileItemClick();
    void SaveTextFileItemClick();
    void EditMenuClick();
    void EditCutItemClick();
    void EditCopyItemClick();
    void EditPasteItemClick();
    void EditDeleteItemClick();
    void EditSelectAllItemClick();
    void EditCopyUniItemClick();
    void EditPasteUniItemClick();
    void WindowMenuElementState();
    // The in-place editor of the cell being edited, if any.
    QLineEdit* CellEditor() const;
    // Writes an array record at the selected cell (the grid grows to take
    // it), after the message of a refusal or a cut.
    void PasteArrayIntoGrid(const Record& source);

    // ---- Find in the text view, the Tools menu and the Help items
    // (general_edit_menus.cpp) ----
    // The find items follow Paste from Unicode in the Edit menu; they work
    // on the text view only.
    QAction* EditFindItem;
    QAction* EditFindNextItem;
    QAction* EditFindSelectionItem;
    QAction* EditReplaceItem;
    QMenu* OptionsMenu;
    QAction* SpecialWSExplorerItem;
    QAction* SpecialCtrlBrowserItem;
    QMenu* SpecialFontItem;
    std::vector<QAction*> FontItems;
    QAction* HelpContextItem;
    QAction* HelpKeyboardItem;
    // The window's own point size from the Font Size items; 0 follows the
    // text font preference.
    int fontSize = 0;
    QWidget* FindWindow() override { return this; }
    // The text view's control (null before a character array was shown).
    MRichEdit* TextControl() const override;
    // Whether the text view is the one on show.
    bool TextViewShown() const;
    // The text view's control while on show and not read-only: the target
    // of the Edit items that change the text.
    MRichEdit* WritableTextView() const;
    void OptionsMenuClick();
    void SpecialFontItemClick(int itemSize, int dpi);
    void HelpMenuClick();
    // Opens the help topic of the text view's word at the caret or its
    // selection: the page's path, empty when there is no topic.
    QString HelpContextItemClick();
    // The font of the grid and the text view.
    QFont EditorFont() const;

signals:
    // An element editor closing with its array (compacted) changed.
    void ArrayHandedBack(const kovawin::Record& array);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The array an element editor handed back put in place of `element`,
    // the cell `cell` current again.
    void TakeElementBack(uint64_t element, const QModelIndex& cell, const Record& value);
    // Puts the clipboard's Unicode text over the text view's selection.
    void PasteIntoTextView(MRichEdit& text);
    void BuildStructureControls(QHBoxLayout* labels, QHBoxLayout* element);
    void ShowStructureButtons();
    // The top-left data cell of the grid's selection.
    QModelIndex SelectionTopLeft() const;
    // Where an insert or delete starts: the selection's top-left cell once
    // a pending cell edit is stored; none after a refused edit or, with its
    // message, above rank 2.
    QModelIndex RowEditCorner(const char* rankRefusal);
    // A whole-array undo record for a change at the current cell: false
    // after the failure's message.
    bool PushWholeArrayUndo(uint64_t index, const char* failure);
    // The view rebuilt after the array changed shape or type.
    void RebuildAfterChange(uint64_t index);
    void FocusEditor();
    void BuildMenus();
    void BuildToolsAndHelpMenus();
    // The text view's font after it was filled.
    void ApplyTextViewFont();
    void ShowEditArray();
    void ShowShapeLabels();
    void BuildPlaneTabs();
    void SizeGridCells();
    void ApplyTitle();
    // The text view in place of the grid, for a character array.
    void ShowCharacterArrayAsText();
    // Another plane of a character array chosen: the shown one is stored
    // first.
    void ShowChosenTextPlane();
    // The status line and the shape labels follow the text view's caret
    // and length.
    void ContentsSelectionChange();
    int Ask(const QString& title, const QString& text, int buttons);
    QVBoxLayout* planeArea_;
};

// Opens the array editor of a variable read by the worker (or brings an
// open one of the name forward): the window, or null when it was refused
// (`result` says why, after its message).
TAPLGeneralEditWin* ShowArrayEditor(APLTask& task, const EditorLoad& load, bool engineWaits, int& result);

}  // namespace kovawin
