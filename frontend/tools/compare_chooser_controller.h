// CompareChooserController: what the compare chooser decides and asks the
// task, apart from its window.  Setup gathers the candidates of one kind
// on the task's worker into the tree model (grouped by sort of item,
// sorted by text) and signals Filled on the GUI thread; the window then
// asks which node may be chosen and what name it stands for.
#pragma once

#include <QObject>
#include <QString>

class QModelIndex;

namespace kovawin {

class APLTask;
class CompareTreeModel;

enum ChooserKind : int { CHOOSE_FUNCTIONS = 0, CHOOSE_TEXT_VARIABLES = 1, CHOOSE_CLASSES = 2 };

class CompareChooserController : public QObject {
    Q_OBJECT
public:
    explicit CompareChooserController(QObject* parent = nullptr);

    // Empties the tree and asks the task's worker for the candidates.
    void Setup(APLTask* task, int kind);
    // Whether the candidates have arrived since the last Setup.
    bool IsFilled() const { return filled_; }
    CompareTreeModel* Model() const { return model_; }

    // The label above the tree for the kind.
    static QString LabelFor(int kind);
    // A node may be chosen exactly when it has no children.
    bool CanChoose(const QModelIndex& node) const;
    // The node's name, with the class in front for a class's member.
    QString ChosenItemOf(const QModelIndex& node) const;

signals:
    void Filled();

private:
    CompareTreeModel* model_;
    int generation_ = 0;  // answers of an earlier Setup are dropped
    bool filled_ = false;
};

}  // namespace kovawin
