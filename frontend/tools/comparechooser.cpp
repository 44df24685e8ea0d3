/*
 * Lets the user pick one item from a tree of candidates and hands its name back in ChosenItem.
 * Setup asks for the candidates, and the controller's Filled signal later brings ShowCandidates,
 * which opens the tree. The controller holds the tree and judges its nodes; OK follows that
 * judgement for the current node.
 */
#include "frontend/tools/comparechooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "frontend/app/main_form.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/tools/compare_setup_controller.h"
#include "frontend/tools/compare_tree_model.h"

namespace kovawin {

namespace {

constexpr int CHOOSER_WIDTH = 345, CHOOSER_HEIGHT = 370, CHOOSER_MIN_WIDTH = 300, CHOOSER_MIN_HEIGHT = 220;
constexpr int TREE_INDENT = 19;

}  // namespace

TAPLCompareChooser::TAPLCompareChooser(QWidget* owner)
    : QDialog(owner), controller_(new CompareChooserController(this)) {
    setWindowTitle(COMPARE_CHOOSER_CAPTION);
    resize(CHOOSER_WIDTH, CHOOSER_HEIGHT);
    setMinimumSize(CHOOSER_MIN_WIDTH, CHOOSER_MIN_HEIGHT);
    auto* layout = new QVBoxLayout(this);
    LabelChoose = new QLabel;
    TreeViewObjects = new QTreeView;
    TreeViewObjects->setModel(controller_->Model());
    TreeViewObjects->setHeaderHidden(true);
    TreeViewObjects->setIndentation(TREE_INDENT);
    TreeViewObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewObjects->setFont(MainForm ? MainForm->GetDialogFont() : TextWindowFont());
    layout->addWidget(LabelChoose);
    layout->addWidget(TreeViewObjects, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK");
    CancelBtn = new QPushButton("Cancel");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TAPLCompareChooser::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The current node also moves by the keyboard, so this signal keeps OK right for the arrow
    // keys as well as for clicks.
    connect(TreeViewObjects->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TAPLCompareChooser::TreeViewObjectsClick);
    // A double-click on a node that can be chosen counts as OK; on another node the dialog stays
    // open.
    connect(TreeViewObjects, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
        if (controller_->CanChoose(node)) OKBtnClick();
        else OKBtn->setEnabled(false);
    });
    connect(controller_, &CompareChooserController::Filled, this, &TAPLCompareChooser::ShowCandidates);
    TreeViewObjectsClick();
}

void TAPLCompareChooser::Setup(const CompareSetupController& setup, int kind) {
    // Cleared before the candidates are asked for, so a dialog that is cancelled leaves an empty
    // name and not an earlier choice.
    ChosenItem.clear();
    LabelChoose->setText(CompareChooserController::LabelFor(kind));
    setup.AskCandidates(*controller_, kind);
    TreeViewObjectsClick();
}

void TAPLCompareChooser::ShowCandidates() {
    TreeViewObjects->expandAll();
    const QModelIndex first = controller_->Model()->index(0, 0);
    if (first.isValid()) TreeViewObjects->scrollTo(first, QAbstractItemView::PositionAtTop);
    TreeViewObjectsClick();
}

void TAPLCompareChooser::TreeViewObjectsClick() {
    OKBtn->setEnabled(controller_->CanChoose(TreeViewObjects->currentIndex()));
}

void TAPLCompareChooser::OKBtnClick() {
    const QModelIndex node = TreeViewObjects->currentIndex();
    // Without a current node OK ends the dialog as Cancel does, and ChosenItem keeps what Setup
    // left in it.
    if (!node.isValid()) {
        reject();
        return;
    }
    ChosenItem = controller_->ChosenItemOf(node);
    accept();
}

}  // namespace kovawin
