// "Tree" (class 34, QwiTreeView): a hierarchy of labelled nodes shown by a
// QTreeView over an item model of our own.  APL code never sees the nodes
// themselves: each carries a node number that APL code chooses (0 asks
// for the next free one), and every member names nodes by these numbers.
// The whole tree, or a branch of it, travels as a node list: one row per
// node in display order (pre-order) holding its number, depth, label,
// images and flags.
//
// Invariants:
// - `highestNodeNumber` is never lowered, not even when the tree is
//   emptied, so that numbers handed out stay above every number seen.
// - A node is `live` when the view's model shows it.  Rows inserted under
//   a live node are built detached and then shown as one inserted row, so
//   that a branch of any size costs the view one insertion.
// - The model's children vectors own the nodes; a node's `row` is its
//   index among its siblings whenever its parent's `rowsDirty` is clear.
// - Node numbers need not be unique: every lookup takes the first node in
//   display order.
#pragma once

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_visbase.h"

class QwiImageList;
class ViewportMouse;

inline constexpr int CLASS_TREE = 34;

// Node state bits.
inline constexpr uint8_t NODE_SELECTED = 0x02;
inline constexpr uint8_t NODE_CUT = 0x04;
inline constexpr uint8_t NODE_DROP = 0x08;
inline constexpr uint8_t NODE_BOLD = 0x10;
inline constexpr uint8_t NODE_EXPANDED = 0x20;
inline constexpr uint8_t NODE_EXPANDED_ONCE = 0x40;

// The longest label a node list gives, and the longest a label set alone
// keeps.
inline constexpr uint32_t NODE_LABEL_LIMIT = 1023;
inline constexpr qsizetype NODE_INFO_LABEL_LIMIT = 255;

struct TreeNode {
    TreeNode() = default;
    // Frees the descendants level by level, so that a branch of any depth
    // is freed without a call per level.
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    int32_t number = 0;
    QString label;
    // Image, selected image, overlay and state image: 0-based, ¯1 none.
    std::array<int32_t, 4> images{0, 0, -1, -1};
    uint8_t state = 0;
    // Shows an expand button even without children.
    bool forceParent = false;
    bool live = false;
    mutable bool rowsDirty = false;
    mutable int row = 0;
    int32_t handle = 0;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
};

class TreeNodes : public QAbstractItemModel {
public:
    explicit TreeNodes(QObject* parent);
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TreeNode* Root() { return &root_; }
    TreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TreeNode* node) const;
    // The next node in display order; null after the last.
    static TreeNode* Next(const TreeNode* node);
    // Puts `node` among `parent`'s children at `row`; a live parent shows
    // it (and its descendants) at once.
    TreeNode* Insert(TreeNode* parent, int row, std::unique_ptr<TreeNode> node);
    void Remove(TreeNode* node);
    // Empties the tree; until `EndRefill` nothing inserted is shown.
    void BeginRefill();
    void EndRefill();
    // Reorders the children of `parent` (all levels below it too when
    // `recurse`) with the view's indexes kept on their nodes.
    void SortChildren(TreeNode* parent, bool recurse);
    void NodeChanged(TreeNode* node);
    int32_t NewHandle() { return ++lastHandle_; }

    // What the items show.
    QWidget* view = nullptr;
    QwiImageList* images = nullptr;
    QwiImageList* stateImages = nullptr;
    bool editable = false;
    TreeNode* selected = nullptr;
    // Width of the state image part of a node's picture; 0 when none.
    int StateImageWidth() const;

private:
    QPixmap Picture(const TreeNode* node) const;

    TreeNode root_;
    int32_t lastHandle_ = 0;
};

// The view: branch lines and buttons drawn as the style bits ask, label
// editing that APL code can end, and the incremental-search text.
class TreeNodeView : public QTreeView {
public:
    explicit TreeNodeView(QWidget* parent);
    using QTreeView::edit;
    void LayOutNow() { executeDelayedItemsLayout(); }
    int RowHeight(const QModelIndex& index) const { return rowHeight(index); }
    // The rectangles of a node's picture and label in viewport pixels.
    QRect PictureRect(const QModelIndex& index) const;
    QRect LabelRect(const QModelIndex& index) const;
    // Ends the editing of a label, keeping or dropping the typed text.
    void EndEditing(bool keep);
    QWidget* Editor() const;
    QString SearchText() const;

    bool showButtons = true;
    bool showLines = true;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    bool InBranchArea(const QPoint& point) const;
    QStyleOptionViewItem ItemOption(const QModelIndex& index) const;

    QPersistentModelIndex editing_;
    QString search_;
    qint64 lastKey_ = 0;
};

class QwiTreeView : public QwiVisctrl {
public:
    QwiTreeView(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void ApplyColours(int32_t fore, int32_t back) override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void ForgetImageList(QwiImageList* list) override;
    void Destroy() override;

    TreeNodeView* view = nullptr;
    TreeNodes* nodes = nullptr;
    QwiImageList* imageList = nullptr;
    QwiImageList* stateImageList = nullptr;
    int32_t highestNodeNumber = 0;

    TreeNode* FindNodeByNumber(int32_t number) const;
    // Position modes of InsertNodeRows.
    enum class Place { First, Last, Sort, After };
    int InsertNodeRows(TreeNode* parent, Place mode, TreeNode* sibling, const uint8_t* list);

private:
    void SetNodeNumber(TreeNode* node, int32_t number);
    uint8_t GetNodeState(const TreeNode* node) const;
    void SetNodeState(TreeNode* node, uint8_t mask, uint8_t bits);
    const kovawin::Record& GetNodeFlags(const TreeNode* node) const;
    int SetNodeFlags(TreeNode* node, const uint8_t* flags);
    void Select(TreeNode* node);
    void SetExpanded(TreeNode* node, bool on);
    void ShowExpansion(TreeNode* from);
    int Style() const;
    void SetStyle(int style);
    void ApplyPalette();

    int ListResult(uint8_t* area, uint32_t size);
    int HighlightResult(uint8_t bit, uint8_t* area, uint32_t size);
    int SetHighlight(uint8_t bit, const uint8_t* value);
    int SetImageList(bool state_images, const uint8_t* value);
    int InsertNodes(const uint8_t* value);
    int DeleteNodes(const uint8_t* value);
    int FindNode(const uint8_t* value);
    int ShowNode(const uint8_t* value);
    int Expand(const uint8_t* value);
    int SortChildren(const uint8_t* value);
    int EnsureVisible(const uint8_t* value);
    int HitTest(const uint8_t* value);
    int BeginLabelEdit(const uint8_t* value);
    int CancelLabelEdit(const uint8_t* value);
    int GetInfo(const uint8_t* value);
    int SetInfo(const uint8_t* value);
    int SetNodeInfo(int32_t number, int item, const uint8_t* value, uint32_t k, bool ids);
    // A node's rectangle (label or whole row) in scale units: y x h w.
    std::array<double, 4> NodeRect(const TreeNode* node, bool whole_row);

    TreeNode* dropTarget_ = nullptr;
    int style_ = 0;
    int32_t fore_ = COLOUR_DEFAULT;
    int32_t back_ = COLOUR_DEFAULT;
    bool applying_ = false;
    ViewportMouse* mouse_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
};
