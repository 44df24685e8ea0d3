// CompareResultsController: what the compare result window decides and
// asks its tasks, apart from the window.  It owns the three trees (items
// in both, only in the source, only in the destination) and the records
// they show; the listings are gathered on the tasks' workers and come
// back to the GUI thread; the matching and the tests of the pairs run on
// the GUI thread on what the listings fetched.  A workspace comparison's
// source lives in a second task that the controller owns and ends when it
// goes.  Errors are told through the Error signal (the window shows them
// in a box) before the caller hears the result.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/tools/compare_items.h"

class QModelIndex;

namespace kovawin {

class APLTask;
class APLTaskRemote;
class CompareTreeModel;

inline constexpr const char* COMPARE_NOT_SIDE_BY_SIDE =
    "Sorry, these items cannot be compared side-by-side\r\n\r\nDifferences:  %1";
inline constexpr const char* COMPARE_WS_BUSY = "Error getting information for %1 - function executing";
inline constexpr const char* COMPARE_CLASS_BUSY = "Error getting class information for %1 - function executing";
inline constexpr const char* COMPARE_CLASS_NOT_FOUND = "Class %1 not found";
inline constexpr const char* COMPARE_OUT_OF_MEMORY_TEXT = "Out of memory";
inline constexpr const char* COMPARE_LOAD_FAILED = "Could not load source workspace";
inline constexpr const char* COMPARE_NO_MEMBERS = "Could not find class members of %1 - WS FULL or not a valid class";

// The trees of the result window.
enum CompareSide : int { SIDE_BOTH = 0, SIDE_SOURCE = 1, SIDE_DESTINATION = 2 };
// Kinds of comparison of the result window.
enum CompareResultKind : int { COMPARE_KIND_CLASSES = 2, COMPARE_KIND_WORKSPACES = 3 };

// The second task of a workspace comparison, as far as the GUI thread
// knows it: gone when its start failed or its session ended.
struct SecondTaskHandle {
    APLTaskRemote* task = nullptr;
    bool startFailed = false;
    // The task has waited for input once: its link is up.
    bool prompted = false;
    bool Live() const;
};

// Ends a second task: its worker answers the interpreter's next wait for
// a line with the end of the session (an interrupt first when it runs).
void ReleaseSecondTask(SecondTaskHandle& handle);

// Whether the task can answer a listing now: it waits for input or is in
// one of the states in which its worker serves requests.
bool TaskCanList(const APLTask& task);

// The lines of the description box for a selected node.
struct CompareDescription {
    QString item;
    QString difference1, difference2, difference3;
};

// What opening a pair of the Both tree does: nothing, a note, or a
// compare window over the two items with these options.
struct ComparePairOpening {
    bool open = false;
    QString note;
    APLTask* source = nullptr;
    APLTask* destination = nullptr;
    QString sourceName, destinationName;
    bool matrices = false;
    bool caseSensitive = true;
    bool ignoreExtraSpace = false;
    int granularity = 0;
};

class CompareResultsController : public QObject {
    Q_OBJECT
public:
    explicit CompareResultsController(QObject* parent = nullptr);
    ~CompareResultsController() override;

    CompareTreeModel* Tree(int side) const { return trees_[size_t(side)]; }

    // Fill the Source-only or the Destination-only tree from the task's
    // worker; `done` gets 0, 24, 68 or 112 on the GUI thread.
    void ListWorkspace(int side, APLTask& task, const QString& workspaceName, std::function<void(int)> done);
    void ListClass(int side, const QString& className, APLTask& task, std::function<void(int)> done);
    // Matches the two only-trees, tests the pairs and fills the Both tree.
    int Compare(int compareKind, bool onlyDifferences, bool exact);
    // The description of a node of a tree; it becomes the current item.
    CompareDescription Describe(int side, const QModelIndex& node);
    ItemInfo* Current() const { return current_; }
    ComparePairOpening PairAt(const QModelIndex& bothNode) const;
    // Opens the pair at the node of the Both tree side by side in a
    // compare window (through compare_windows); the note to show instead,
    // empty when there is none.
    QString OpenPair(const QModelIndex& bothNode) const;

    // Takes over the second task: it ends with the controller.
    void SetSecondTask(std::shared_ptr<SecondTaskHandle> task) { SecondTask = std::move(task); }

    double Tolerance = DEFAULT_TOLERANCE;
    int CompareKind = 0;
    bool CaseSensitive = true;
    bool IgnoreExtraSpace = false;
    int Granularity = 2;
    std::shared_ptr<SecondTaskHandle> SecondTask;

signals:
    void Error(const QString& text);

private:
    // Empties the tree; false after telling that the task is busy.
    bool StartListing(int side, const APLTask& task, const QString& busy, const std::function<void(int)>& done);
    template <class Gather>
    void ListInto(int side, APLTask& task, Gather gather, std::function<void(int)> done);
    void AddToBothTree(ItemInfo* s, ItemInfo* d);

    std::array<CompareTreeModel*, 3> trees_{};
    std::vector<std::unique_ptr<ItemInfo>> records_;
    ItemInfo* current_ = nullptr;
};

}  // namespace kovawin
