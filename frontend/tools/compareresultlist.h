// TAPLCompareResultList ("Compare Results"): the result of a workspace or
// class comparison in three trees, the items in both (a black mark on each
// pair that differs and on each node holding one), the items only in the
// source and the items only in the destination, with a box below that
// describes the selected item.  A double-click (or "+" or Enter) on a pair
// opens the two items side by side in a compare window.
//
// The listings are read by the tasks' workers and come back to the GUI
// thread; the matching and the tests of the pairs run on the GUI thread on
// what the listings fetched.  A workspace comparison's source lives in a
// second task that the window owns and ends when it closes.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

#include "frontend/session/baseshellwin.h"
#include "frontend/tools/compare_items.h"

class QGroupBox;
class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovawin {

class APLTask;
class APLTaskRemote;
class TAPLCompareResultList;

inline constexpr int KIND_COMPARE_RESULTS = 0x2000;
inline constexpr const char* COMPARE_RESULTS_CAPTION = "Compare Results";
inline constexpr const char* COMPARE_NOTE_TITLE = "Kova Note";
inline constexpr const char* COMPARE_NOT_SIDE_BY_SIDE =
    "Sorry, these items cannot be compared side-by-side\r\n\r\nDifferences:  %1";
inline constexpr const char* COMPARE_WS_BUSY = "Error getting information for %1 - function executing";
inline constexpr const char* COMPARE_CLASS_BUSY = "Error getting class information for %1 - function executing";
inline constexpr const char* COMPARE_CLASS_NOT_FOUND = "Class %1 not found";
inline constexpr const char* COMPARE_NO_MEMBERS = "Could not find class members of %1 - WS FULL or not a valid class";
inline constexpr const char* COMPARE_OUT_OF_MEMORY_TEXT = "Out of memory";
inline constexpr const char* COMPARE_LOAD_FAILED = "Could not load source workspace";
inline constexpr int COMPARE_MARK_SIZE = 5;
inline constexpr int COMPARE_MARK_INSET = 35;
inline constexpr int COMPARE_BOTH_PANEL_SMALLEST = 250;

// Draws the Both tree's nodes and the black mark of those that differ.
class CompareMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CompareMarkDelegate(TAPLCompareResultList* window, QTreeWidget* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TAPLCompareResultList* window_;
    QTreeWidget* tree_;
};

// The second task of a workspace comparison, as far as the GUI thread
// knows it: gone when its start failed or its session ended.
struct SecondTaskHandle {
    APLTaskRemote* task = nullptr;
    bool startFailed = false;
    // The task has waited for input once: its link is up.
    bool prompted = false;
    bool Live() const;
};

class TAPLCompareResultList : public TAPLShellWindow {
    Q_OBJECT
public:
    explicit TAPLCompareResultList(QWidget* owner = nullptr);
    ~TAPLCompareResultList() override;

    // Fill a tree (the Source-only or the Destination-only one) from the
    // task's worker; `done` gets 0, 24, 68 or 112 on the GUI thread, after
    // any error box.
    void ListWorkspace(QTreeWidget* tree, APLTask& task, const QString& workspaceName, std::function<void(int)> done);
    void ListClass(QTreeWidget* tree, const QString& className, APLTask& task, std::function<void(int)> done);
    // Gathers a listing on the task's worker (`gather` takes the task) and
    // fills `tree` from it on the GUI thread; `done` hears the result.
    template <class Gather>
    void ListInto(QTreeWidget* tree, APLTask& task, Gather gather, std::function<void(int)> done);
    void SetTolerance(double tolerance) { Tolerance = tolerance; }
    // Matches the two only-trees, tests the pairs and fills the Both tree.
    int Compare(int compareKind, bool onlyDifferences, bool exact);
    void AddToBothTree(ItemInfo* s, ItemInfo* d);
    static QTreeWidgetItem* FindOrAddChild(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text);
    bool HasDifferences(QTreeWidgetItem* node) const;
    void TreeViewSelectionChange(QTreeWidget* tree, QTreeWidgetItem* node);
    // Opens the selected pair of the Both tree side by side.
    void TreeViewBothDblClick();
    ItemInfo* RecordOf(QTreeWidgetItem* node) const;

    // Takes over the second task: it ends with the window.
    void SetSecondTask(std::shared_ptr<SecondTaskHandle> task) { SecondTask = std::move(task); }

    QSplitter* Splitters;
    QWidget* PanelBoth;
    QLabel* LabelBoth;
    QTreeWidget* TreeViewBoth;
    QWidget* PanelSourceOnly;
    QLabel* LabelSourceOnly;
    QTreeWidget* TreeViewSourceOnly;
    QWidget* PanelDestinationOnly;
    QLabel* LabelDestinationOnly;
    QTreeWidget* TreeViewDestinationOnly;
    QLabel* LabelDescriptionSource;
    QLabel* DescriptionSource;
    QLabel* LabelDescriptionDestination;
    QLabel* DescriptionDestination;
    QGroupBox* GroupBoxSelectedItem;
    QLabel* ItemDescription;
    QLabel* DifferenceDescription1;
    QLabel* DifferenceDescription2;
    QLabel* DifferenceDescription3;

    double Tolerance = DEFAULT_TOLERANCE;
    int CompareKind = 0;
    bool CaseSensitive = true;
    bool IgnoreExtraSpace = false;
    int Granularity = 2;
    std::shared_ptr<SecondTaskHandle> SecondTask;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Labels of the tree's side for a listing.
    void LabelListing(QTreeWidget* tree, const QString& only, const QString& label, const QString& name);
    static void SortExpandSelect(QTreeWidget* tree);

    std::vector<std::unique_ptr<ItemInfo>> records_;
    ItemInfo* current_ = nullptr;
};

// Ends a second task: its worker answers the interpreter's next wait for
// a line with the end of the session (an interrupt first when it runs).
void ReleaseSecondTask(SecondTaskHandle& handle);

}  // namespace kovawin
