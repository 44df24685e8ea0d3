// TAPLCompareChooser ("Compare Selector"): picks one item of a task's
// workspace for the compare setup dialog, from a tree grouped by sort of
// item: functions, operators and class methods (kind 0), text variables
// and class properties holding text (kind 1), or classes (kind 2).  The
// window shows its controller's tree; the names are read by the task's
// worker and the tree fills when they arrive.
#pragma once

#include <QDialog>

#include "frontend/tools/compare_chooser_controller.h"

class QLabel;
class QPushButton;
class QTreeView;

namespace kovawin {

class CompareSetupController;

inline constexpr const char* COMPARE_CHOOSER_CAPTION = "Compare Selector";

class TAPLCompareChooser : public QDialog {
    Q_OBJECT
public:
    explicit TAPLCompareChooser(QWidget* owner = nullptr);

    // Empties the tree and asks the setup's task for the candidates.
    void Setup(const CompareSetupController& setup, int kind);
    void OKBtnClick();
    // OK is enabled exactly when a node without children is selected.
    void TreeViewObjectsClick();
    // Whether the candidates have arrived since the last Setup.
    bool Filled() const { return controller_->IsFilled(); }
    CompareChooserController* Controller() const { return controller_; }

    QString ChosenItem;
    QLabel* LabelChoose;
    QTreeView* TreeViewObjects;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void ShowCandidates();

    CompareChooserController* controller_;
};

}  // namespace kovawin
