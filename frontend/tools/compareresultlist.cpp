/*
 * Shows the outcome of a workspace or class comparison in three trees whose models belong to the
 * controller. The caller labels a side with LabelListing, passes the callback from AfterListing to
 * the listing of that side, and calls Compare once both sides are listed. Selecting a node in one
 * of the trees asks the controller to describe it for the box below, and opening a pair goes to
 * the controller too. The black marks are painted by a delegate on the Both tree alone.
 */
#include "frontend/tools/compareresultlist.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "frontend/app/main_form.h"
#include "frontend/core/task.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/editorwin.h"
#include "frontend/tools/compare_tree_model.h"

namespace kovawin {

namespace {

constexpr int WINDOW_WIDTH = 952, WINDOW_HEIGHT = 547;
constexpr int PANEL_WIDTH = 313, BOTTOM_HEIGHT = 153, TREE_INDENT = 19;

int error_box(QWidget* owner, const QString& text) {
    return AskEditorBox(owner, ERROR_BOX_TITLE, text, QMessageBox::Ok);
}

QTreeView* new_tree(CompareTreeModel* model) {
    auto* tree = new QTreeView;
    tree->setModel(model);
    tree->setHeaderHidden(true);
    tree->setIndentation(TREE_INDENT);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return tree;
}

}  // namespace

// ---- drawing the marks

CompareMarkDelegate::CompareMarkDelegate(CompareTreeModel* model, QTreeView* tree)
    : QStyledItemDelegate(tree), model_(model), tree_(tree) {}

void CompareMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The node is drawn first, so that the mark lies on top of its text and selection colour.
    QStyledItemDelegate::paint(painter, option, index);
    if (!model_->HasDifferences(index)) return;
    // The mark stands at a fixed distance from the right edge and moves with the tree's content
    // when it is scrolled sideways. In a viewport 250 wide, not scrolled, it starts at 250 - 35 =
    // 215; scrolled by more than 215 it is left out.
    int left = tree_->viewport()->width() - COMPARE_MARK_INSET - tree_->horizontalScrollBar()->value();
    if (left < 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::black);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // Centres the mark in the row: a row 17 high leaves (17 - 5) / 2 = 6 pixels above it.
    int top = option.rect.top() + (option.rect.height() - COMPARE_MARK_SIZE) / 2;
    painter->drawEllipse(QRect(left, top, COMPARE_MARK_SIZE, COMPARE_MARK_SIZE));
    painter->restore();
}

// ---- the window

TAPLCompareResultList::TAPLCompareResultList(QWidget* owner)
    : TAPLShellWindow(owner), controller_(new CompareResultsController(this)) {
    WindowKind = KIND_COMPARE_RESULTS;
    setWindowTitle(COMPARE_RESULTS_CAPTION);
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    Splitters = new QSplitter(Qt::Horizontal);
    // The label and the tree are references to the members' pointers, so one call both builds a
    // panel and sets the two members that the rest of the window uses.
    auto panel = [this](QLabel*& label, QTreeView*& tree, int side) {
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel;
        tree = new_tree(controller_->Tree(side));
        layout->addWidget(label);
        layout->addWidget(tree, 1);
        return widget;
    };
    PanelBoth = panel(LabelBoth, TreeViewBoth, SIDE_BOTH);
    PanelSourceOnly = panel(LabelSourceOnly, TreeViewSourceOnly, SIDE_SOURCE);
    PanelDestinationOnly = panel(LabelDestinationOnly, TreeViewDestinationOnly, SIDE_DESTINATION);
    PanelBoth->setMinimumWidth(COMPARE_BOTH_PANEL_SMALLEST);
    PanelSourceOnly->setMinimumWidth(30);
    PanelDestinationOnly->setMinimumWidth(30);
    Splitters->addWidget(PanelBoth);
    Splitters->addWidget(PanelSourceOnly);
    Splitters->addWidget(PanelDestinationOnly);
    Splitters->setChildrenCollapsible(false);
    // The last panel takes what the two others leave: 952 - 2 * 313 = 326.
    Splitters->setSizes({PANEL_WIDTH, PANEL_WIDTH, WINDOW_WIDTH - 2 * PANEL_WIDTH});
    column->addWidget(Splitters, 1);

    auto* bottom = new QWidget;
    bottom->setFixedHeight(BOTTOM_HEIGHT);
    auto* grid = new QGridLayout(bottom);
    grid->setContentsMargins(0, 0, 0, 0);
    LabelDescriptionSource = new QLabel;
    DescriptionSource = new QLabel;
    LabelDescriptionDestination = new QLabel;
    DescriptionDestination = new QLabel;
    grid->addWidget(LabelDescriptionSource, 0, 0);
    grid->addWidget(DescriptionSource, 0, 1);
    grid->addWidget(LabelDescriptionDestination, 1, 0);
    grid->addWidget(DescriptionDestination, 1, 1);
    grid->setColumnStretch(1, 1);
    GroupBoxSelectedItem = new QGroupBox("Selected Item");
    auto* box = new QGridLayout(GroupBoxSelectedItem);
    ItemDescription = new QLabel;
    DifferenceDescription1 = new QLabel;
    DifferenceDescription2 = new QLabel;
    DifferenceDescription3 = new QLabel;
    box->addWidget(new QLabel("Item:"), 0, 0);
    box->addWidget(ItemDescription, 0, 1);
    box->addWidget(new QLabel("Difference(s):"), 1, 0, Qt::AlignTop);
    box->addWidget(DifferenceDescription1, 1, 1);
    box->addWidget(DifferenceDescription2, 2, 1);
    box->addWidget(DifferenceDescription3, 3, 1);
    box->setColumnStretch(1, 1);
    grid->addWidget(GroupBoxSelectedItem, 2, 0, 1, 2);
    column->addWidget(bottom);
    setCentralWidget(central);

    const QFont font = MainForm ? MainForm->GetDialogFont() : TextWindowFont();
    for (QWidget* w : std::initializer_list<QWidget*>{TreeViewBoth, TreeViewSourceOnly, TreeViewDestinationOnly,
                                                      ItemDescription, DescriptionSource, DescriptionDestination})
        w->setFont(font);
    TreeViewBoth->setItemDelegate(new CompareMarkDelegate(controller_->Tree(SIDE_BOTH), TreeViewBoth));
    for (QTreeView* tree : {TreeViewBoth, TreeViewSourceOnly, TreeViewDestinationOnly}) {
        // This covers the keyboard and selections made by code, such as the one in ExpandSelect.
        connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, tree](const QModelIndex& node) { TreeViewSelectionChange(tree, node); });
        // A click on the node that is already current changes no selection. This connection still
        // describes it, which matters when the box shows a node of another tree.
        connect(tree, &QTreeView::clicked, this, [this, tree] { TreeViewSelectionChange(tree, tree->currentIndex()); });
    }
    connect(TreeViewBoth, &QTreeView::doubleClicked, this, &TAPLCompareResultList::TreeViewBothDblClick);
    connect(controller_, &CompareResultsController::Error, this, [this](const QString& text) { error_box(this, text); });
    TreeViewBoth->installEventFilter(this);
    // The marks' place depends on the viewport's width, so a moved splitter needs the whole
    // viewport painted again, not just the strip that appeared.
    connect(Splitters, &QSplitter::splitterMoved, TreeViewBoth->viewport(), qOverload<>(&QWidget::update));
}

// The child widgets are destroyed after this part of the window, and their signals could then
// reach handlers that use its members. The connections and the event filter are taken off first.
// The splitter's go entirely, because its receiver is a viewport and not this window.
TAPLCompareResultList::~TAPLCompareResultList() {
    TreeViewBoth->removeEventFilter(this);
    for (QTreeView* tree : {TreeViewBoth, TreeViewSourceOnly, TreeViewDestinationOnly}) {
        disconnect(tree, nullptr, this, nullptr);
        disconnect(tree->selectionModel(), nullptr, this, nullptr);
    }
    disconnect(Splitters, nullptr, nullptr, nullptr);
    disconnect(controller_, nullptr, this, nullptr);
}

int TAPLCompareResultList::SideOf(QTreeView* tree) const {
    return tree == TreeViewSourceOnly ? SIDE_SOURCE : tree == TreeViewDestinationOnly ? SIDE_DESTINATION : SIDE_BOTH;
}

void TAPLCompareResultList::LabelListing(int side, int kind, const QString& name) {
    const bool source = side == SIDE_SOURCE;
    // A class's name goes into the heading of its tree; a workspace's name appears in the
    // description line alone.
    const QString only =
        kind == COMPARE_KIND_CLASSES
            ? QString(source ? "Items only in Source Class (%1)" : "Items only in Destination Class (%1)").arg(name)
        : source ? "Items only in Source Workspace"
                 : "Items only in Destination Workspace";
    const char* label = kind == COMPARE_KIND_CLASSES ? (source ? "Source Class:" : "Destination Class:")
                                                     : (source ? "Source Workspace:" : "Destination Workspace:");
    (source ? LabelSourceOnly : LabelDestinationOnly)->setText(only);
    (source ? LabelDescriptionSource : LabelDescriptionDestination)->setText(label);
    (source ? DescriptionSource : DescriptionDestination)->setText(name);
}

void TAPLCompareResultList::ExpandSelect(QTreeView* tree) {
    tree->expandAll();
    const QModelIndex first = tree->model()->index(0, 0);
    // Making the first node current also fills the description box through currentChanged. An
    // empty tree selects nothing.
    if (first.isValid()) tree->setCurrentIndex(first);
}

std::function<void(int)> TAPLCompareResultList::AfterListing(int side, std::function<void(int)> done) {
    // The listing may end after the window is gone. The tree is a plain pointer, touched only
    // while the window lives, but the caller's callback runs in either case and with the same
    // code, so it must be callable.
    QPointer<TAPLCompareResultList> window(this);
    QTreeView* tree = side == SIDE_SOURCE ? TreeViewSourceOnly : TreeViewDestinationOnly;
    return [window, tree, done](int code) {
        if (window && code == COMPARE_DONE) ExpandSelect(tree);
        done(code);
    };
}

int TAPLCompareResultList::Compare(int compareKind, bool onlyDifferences, bool exact) {
    LabelBoth->setText(compareKind == COMPARE_KIND_CLASSES      ? "Items in Both Classes"
                       : compareKind == COMPARE_KIND_WORKSPACES ? "Items in Both Workspaces"
                                                                : "Items in Both");
    // Emptied before the comparison; selecting the first node of the Both tree below fills them
    // again if there is one.
    for (QLabel* label : {ItemDescription, DifferenceDescription1, DifferenceDescription2, DifferenceDescription3})
        label->clear();
    const int result = controller_->Compare(compareKind, onlyDifferences, exact);
    ExpandSelect(TreeViewBoth);
    return result;
}

bool TAPLCompareResultList::HasDifferences(const QModelIndex& node) const {
    return controller_->Tree(SIDE_BOTH)->HasDifferences(node);
}

void TAPLCompareResultList::TreeViewSelectionChange(QTreeView* tree, const QModelIndex& node) {
    const CompareDescription description = controller_->Describe(SideOf(tree), node);
    ItemDescription->setText(description.item);
    DifferenceDescription1->setText(description.difference1);
    DifferenceDescription2->setText(description.difference2);
    DifferenceDescription3->setText(description.difference3);
}

void TAPLCompareResultList::TreeViewBothDblClick() {
    // An empty note means that there is nothing to tell the user.
    QString note = controller_->OpenPair(TreeViewBoth->currentIndex());
    if (note.isEmpty()) return;
    // An installed ask routine gets the note with its CR LF line ends as they are; the message box
    // gets plain line feeds.
    if (editor_boxes.ask)
        editor_boxes.ask(this, COMPARE_NOTE_TITLE, note, QMessageBox::Ok);
    else
        QMessageBox::information(this, COMPARE_NOTE_TITLE, note.replace("\r\n", "\n"));
}

bool TAPLCompareResultList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeViewBoth && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // These keys open the pair and go no further: the tree view would otherwise handle them
        // itself, plus by expanding the node.
        if (key == Qt::Key_Plus || key == Qt::Key_Return || key == Qt::Key_Enter) {
            TreeViewBothDblClick();
            return true;
        }
    }
    return TAPLShellWindow::eventFilter(watched, event);
}

void TAPLCompareResultList::resizeEvent(QResizeEvent* event) {
    TAPLShellWindow::resizeEvent(event);
    // A new width moves the marks in every row, so the whole viewport is painted again.
    TreeViewBoth->viewport()->update();
}

}  // namespace kovawin
