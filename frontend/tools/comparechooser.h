// TAPLCompareChooser ("Compare Selector"): picks one item of a task's
// workspace for the compare setup dialog, from a tree grouped by sort of
// item: functions, operators and class methods (kind 0), text variables
// and class properties holding text (kind 1), or classes (kind 2).  The
// names are read by the task's worker; the tree fills when they arrive.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovawin {

class APLTask;

inline constexpr const char* COMPARE_CHOOSER_CAPTION = "Compare Selector";
enum ChooserKind : int { CHOOSE_FUNCTIONS = 0, CHOOSE_TEXT_VARIABLES = 1, CHOOSE_CLASSES = 2 };

class TAPLCompareChooser : public QDialog {
    Q_OBJECT
public:
    explicit TAPLCompareChooser(QWidget* owner = nullptr);

    // Empties the tree and asks the task's worker for the candidates.
    void Setup(APLTask* task, int kind);
    void OKBtnClick();
    // OK is enabled exactly when a node without children is selected.
    void TreeViewObjectsClick();
    // Whether the candidates have arrived since the last Setup.
    bool Filled() const { return filled_; }

    QString ChosenItem;
    QLabel* LabelChoose;
    QTreeWidget* TreeViewObjects;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    APLTask* task_ = nullptr;
    int generation_ = 0;  // answers of an earlier Setup are dropped
    bool filled_ = false;
};

}  // namespace kovawin
