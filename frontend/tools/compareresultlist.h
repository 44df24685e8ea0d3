// TAPLCompareResultList ("Compare Results"): the result of a workspace or
// class comparison in three trees, the items in both (a black mark on each
// pair that differs and on each node holding one), the items only in the
// source and the items only in the destination, with a box below that
// describes the selected item.  A double-click (or "+" or Enter) on a pair
// opens the two items side by side in a compare window.
//
// The window shows the trees of its controller, which lists the tasks'
// workspaces or classes, matches and tests the pairs and owns the second
// task of a workspace comparison.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "frontend/session/baseshellwin.h"
#include "frontend/tools/compare_results_controller.h"

class QGroupBox;
class QLabel;
class QSplitter;
class QTreeView;

namespace kovawin {

class CompareTreeModel;

inline constexpr int KIND_COMPARE_RESULTS = 0x2000;
inline constexpr const char* COMPARE_RESULTS_CAPTION = "Compare Results";
inline constexpr const char* COMPARE_NOTE_TITLE = "Kova Note";
inline constexpr int COMPARE_MARK_SIZE = 5;
inline constexpr int COMPARE_MARK_INSET = 35;
inline constexpr int COMPARE_BOTH_PANEL_SMALLEST = 250;

// Draws the Both tree's nodes and the black mark of those that differ.
class CompareMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CompareMarkDelegate(CompareTreeModel* model, QTreeView* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CompareTreeModel* model_;
    QTreeView* tree_;
};

class TAPLCompareResultList : public TAPLShellWindow {
    Q_OBJECT
public:
    explicit TAPLCompareResultList(QWidget* owner = nullptr);
    ~TAPLCompareResultList() override;

    // Labels the Source-only or the Destination-only side (CompareSide)
    // for the listing of a workspace or a class (CompareResultKind) of
    // that name.
    void LabelListing(int side, int kind, const QString& name);
    // The `done` of a listing into the side's tree: the tree is expanded
    // and its first node selected first when the listing succeeded.
    std::function<void(int)> AfterListing(int side, std::function<void(int)> done);
    void SetTolerance(double tolerance) { controller_->Tolerance = tolerance; }
    // Matches the two only-trees, tests the pairs and fills the Both tree.
    int Compare(int compareKind, bool onlyDifferences, bool exact);
    bool HasDifferences(const QModelIndex& node) const;
    void TreeViewSelectionChange(QTreeView* tree, const QModelIndex& node);
    // Opens the selected pair of the Both tree side by side.
    void TreeViewBothDblClick();
    CompareResultsController* Controller() const { return controller_; }

    QSplitter* Splitters;
    QWidget* PanelBoth;
    QLabel* LabelBoth;
    QTreeView* TreeViewBoth;
    QWidget* PanelSourceOnly;
    QLabel* LabelSourceOnly;
    QTreeView* TreeViewSourceOnly;
    QWidget* PanelDestinationOnly;
    QLabel* LabelDestinationOnly;
    QTreeView* TreeViewDestinationOnly;
    QLabel* LabelDescriptionSource;
    QLabel* DescriptionSource;
    QLabel* LabelDescriptionDestination;
    QLabel* DescriptionDestination;
    QGroupBox* GroupBoxSelectedItem;
    QLabel* ItemDescription;
    QLabel* DifferenceDescription1;
    QLabel* DifferenceDescription2;
    QLabel* DifferenceDescription3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int SideOf(QTreeView* tree) const;
    static void ExpandSelect(QTreeView* tree);

    CompareResultsController* controller_;
};

}  // namespace kovawin
