// SearchResultsController: what the search results window decides and
// asks of the task, apart from the window.  It has the task's worker
// gather the definitions to search, load the definition of a match,
// tell the classes of a definition's names and fix an edited definition,
// each answer coming back on the GUI thread; it says whether a fix can be
// made now; and it holds the matches in the model the window's list shows
// (`SearchMatchesModel`: one line per match, greyed once an edit touched
// it).
#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/apl_task.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

class APLTask;

// The longest line of a definition the window loads.
inline constexpr int DEFINITION_LINE_LIMIT = 2000;

// The outcome of loading a definition.
enum LoadStatus : int { LOAD_OK = 0, LOAD_LINE_TOO_WIDE = 104, LOAD_NOT_OPENED = 112 };

// A definition as the pane holds it: lines ended by line feeds (an empty
// line one blank), or the reason it could not be loaded.  `item` numbers
// the object within one search (from 1); `classItem` is 0.
struct SearchObject {
    QString name;
    uint32_t item = 0;
    uint32_t classItem = 0;
    QString text;
    int status = LOAD_OK;
};

// One occurrence: the object it is in, where it is now in that object's
// text and where it was at the last load or fix, and whether an edit
// touched it (then it is greyed and cannot be replaced).
struct SearchMatch {
    uint32_t item = 0;
    uint32_t classItem = 0;
    QString name;
    int position = 0;
    int savedPosition = 0;
    bool edited = false;
    bool savedEdited = false;
};

// On the worker: the definition of a name.
SearchObject LoadObjectText(TaskQueries& task, const QString& name);
// On the worker: the definitions of every unlocked function and operator,
// in the order of the interpreter's name list; it stops after the first
// whose line is too wide, which is last with its status.
std::vector<SearchObject> GatherSearchObjects(TaskQueries& task);

// The matches of a search and their list lines, as a list model.
class SearchMatchesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A new search's matches with their lines (one each).
    void Reset(std::vector<SearchMatch> found, QStringList shown);
    // The match's line shows whether it was edited.
    void Repaint(int row);

    // The matches, in list order; the window moves them as the pane is
    // edited and repaints those whose `edited` changes.
    std::vector<SearchMatch> matches;

private:
    QStringList lines;
};

class SearchResultsController : public QObject {
    Q_OBJECT
public:
    SearchResultsController(APLTask* task, QObject* parent = nullptr);

    SearchMatchesModel* Model() const { return model; }
    bool HasTask() const { return task != nullptr; }
    // A fix is taken only while the interpreter waits at its prompt with
    // nothing being edited or run.
    bool CanFix() const;

    // The answers run on the GUI thread, unless the controller is gone.
    void Gather(std::function<void(const std::vector<SearchObject>&)> answer);
    void Load(const QString& name,
              std::function<void(const SearchObject&, const NameClassCache&, const MemberTable&)> answer);
    void AskNameClasses(const QStringList& names, std::function<void(const NameClassCache&)> answer);
    // Fixes the pane's text as the definition of `name` ("Class.method"
    // takes it into its class); the answer has the interpreter's result.
    void Fix(const QString& text, const QString& name, std::function<void(const DefineResult&)> answer);

private:
    APLTask* task;
    SearchMatchesModel* model;
};

}  // namespace kovawin
