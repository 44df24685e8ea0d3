// ExplorerController: what the workspace explorer asks of the task, apart
// from its window.  The task's worker gathers the workspace's items
// (`GatherExplorerItems`), one gathering at a time: a refresh asked for
// while one is out asks for one more when it is back, so that a burst of
// shell messages costs two.  The pane's questions (an item's description,
// a class's summary, a function's definition, a member's description) go
// to the worker too, and every answer comes back on the GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "frontend/session/class_summary.h"
#include "frontend/session/item_classes.h"

namespace kovawin {

class APLTask;
struct EditorLoad;

// The categories, in the order of their node references.
enum ExplorerCategory : int {
    CATEGORY_FUNCTIONS,
    CATEGORY_FUNCTIONS_LOCKED,
    CATEGORY_VARIABLES,
    CATEGORY_OPERATORS,
    CATEGORY_OPERATORS_LOCKED,
    CATEGORY_EXTERNAL_FUNCTIONS,
    CATEGORY_SHARED_VARIABLES,
    CATEGORY_GROUPS,
    CATEGORY_CLASSES,
    CATEGORY_COUNT
};

inline constexpr const char* STATUS_EXTERNAL = "External fn";
inline constexpr const char* STATUS_LOCKED = "Locked fn/op";
inline constexpr const char* STATUS_PROPERTY = "Property";
inline constexpr const char* NO_DEFAULT_VALUE = "No default value in class definition";

// The groups of a class's members under its node.
enum MemberGroup : int {
    MEMBER_GROUP_PROPERTIES,
    MEMBER_GROUP_METHODS,
    MEMBER_GROUP_EXTERNAL_METHODS,
    MEMBER_GROUP_CONSTRUCTOR,
    MEMBER_GROUP_COUNT
};

// The group of a member of that kind (external: its definition says so);
// -1 for a member the explorer does not show.
int MemberGroupOf(int kind, bool external);

// A member of a class as the tree shows it.
struct ExplorerMember {
    QString name;
    int group = 0;
    bool operator==(const ExplorerMember&) const = default;
};

// The category an item goes to; -1 for an item the explorer does not show.
int ItemCategory(int item_class, int flags);

// One item of the workspace as the worker found it.
struct ExplorerItem {
    uint32_t handle = 0;
    QString name;
    int item_class = 0;
    int category = 0;
    // A class's own members (those it inherits are not listed).
    std::vector<ExplorerMember> members = {};
};

// On the worker: every shown item of the workspace, in iteration order,
// each class with its own members.
std::vector<ExplorerItem> GatherExplorerItems(TaskQueries& task);

// A name as the task takes it in its requests (host text).
std::string HostNameOf(const QString& name);

// What the pane shows for an item: the status, a heading line and a body.
struct PaneText {
    QString status;
    QString heading;
    QString body;
    bool shown = false;
};

// On the worker: the pane's text for an item node of the category.
PaneText PaneFor(TaskQueries& task, int category, int item_class, uint32_t handle, const QString& name);
// On the worker: the pane's text for a property or an external method of
// the class (the member's group says which).
PaneText MemberPaneFor(TaskQueries& task, int group, const QString& class_name, const QString& member);

class ExplorerController : public QObject {
    Q_OBJECT
public:
    explicit ExplorerController(APLTask* task, QObject* parent = nullptr);

    bool HasTask() const { return task != nullptr; }
    QString WorkspaceName() const;
    // Asks the worker for the workspace's items (`ItemsGathered`).
    void Refresh();
    bool Refreshing() const { return refreshing; }

    // The answers run on the GUI thread, unless the controller is gone.
    void AskItemPane(int category, int item_class, uint32_t handle, const QString& name,
                     std::function<void(const PaneText&)> answer);
    void AskMemberPane(int group, const QString& class_name, const QString& member,
                       std::function<void(const PaneText&)> answer);
    void AskClassSummary(const QString& name, std::function<void(const std::vector<SummaryPiece>&)> answer);
    void AskDefinition(const QString& name, std::function<void(const EditorLoad&)> answer);

signals:
    void ItemsGathered(const std::vector<ExplorerItem>& items);

private:
    void Gathered(const std::vector<ExplorerItem>& items);

    APLTask* task;
    bool refreshing = false;
    bool refreshAgain = false;
};

}  // namespace kovawin
