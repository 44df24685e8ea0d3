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
#include "frontend/tools/edit_array.h"

class QGroupBox;
class QLabel;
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
inline constexpr const char* NOT_A_NUMBER_TEXT =
    "Not a valid numeric scalar.\r\n(Use 'Restructure..' or 'Edit Element..' to change the array to nested/mixed)";
inline constexpr const char* USE_EDIT_ELEMENT_TEXT = "Press the 'Edit Element..' button if you want to change this element";
inline constexpr const char* CONVERT_NESTED_FAILED = "Error converting array to nested";
inline constexpr const char* ARRAY_CLOSE_SAVE_QUESTION =
    "%1 not saved\r\n\r\nChanges made to %1 will be discarded unless it is\r\nsaved back in the workspace.\r\n"
    "Save changes to %1 before closing?";
inline constexpr const char* ASSIGN_WS_FULL = "Cannot assign variable in workspace - WS FULL";
inline constexpr const char* ASSIGN_IN_DEL_EDITOR = "Cannot assign variable in workspace - APL is in del editor";
inline constexpr const char* ASSIGN_DOMAIN = "Cannot assign variable in workspace - DOMAIN ERROR";
inline constexpr const char* NULL_OBJECT_TEXT = "[Null Object]";
inline constexpr const char* OBJECT_TEXT = "[Object]";
inline constexpr const char* ARRAY_PREVIEW_TEXT = "<Array>";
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
    bool storeSucceeded = true;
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

class TAPLGeneralEditWin : public TAPLShellWindow {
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
    // Opens the selected element in an element editor, modal, and takes
    // its array back when it changed.
    void ButtonElementEditClick();
    // The element group and the status line for the current cell.
    void SelectCell();
    // A typed text stored into the element of a cell: false when refused
    // (after its message).
    bool StoreCellText(const QModelIndex& index, const QString& text);
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    bool InterpreterReady() const;
    void SetArrayChanged(bool changed) { arrayChanged = changed; }

    EditArray array;
    QString objectName;
    int indexOrigin = 1;
    bool noValue = false;
    bool arrayChanged = false;
    bool elementEditor = false;
    bool engineWaits = false;
    bool fixPending = false;
    // The chosen tab of each leading axis.
    std::vector<int> planes;
    // An element editor's hand-back: called as it closes with its array
    // (compacted) when that changed.
    std::function<void(const EditArray&)> closedWithArray;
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
    QLabel* StatusHdr;
    QMenu* FileMenu;
    QAction* EditFixItem;
    QAction* Closewindow;
    // The text view of a character array; null until one is shown.
    ArrayTextView* TextView = nullptr;
    // Puts what was typed into the text view into the array: true when
    // that changed it.
    bool StoreTextIntoEditArray();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowEditArray();
    void ShowShapeLabels();
    void BuildPlaneTabs();
    void SizeGridCells();
    void ApplyTitle();
    // The text view in place of the grid, for a character array.
    void ShowCharacterArrayAsText();
    // Another plane of a character array chosen: the shown one is stored
    // first.
    void TextPlaneChanged();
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
