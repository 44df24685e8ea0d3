// ArrayEditorController: what the array editor decides and what it asks of
// its task, apart from its window: whether a fix goes to the interpreter
// and how a refusal reads, whether closing asks first, and the requests
// (the value fixed back, a member of an instance read, the class of an
// instance, the text form of the array) sent as errands to the task's
// worker, whose answers come back on the GUI thread.
#pragma once

#include <optional>
#include <string>

#include "frontend/session/editor_controller.h"
#include "frontend/tools/edit_array.h"

namespace kovawin {

inline constexpr const char* ASSIGN_WS_FULL = "Cannot assign variable in workspace - WS FULL";
inline constexpr const char* ASSIGN_IN_DEL_EDITOR = "Cannot assign variable in workspace - APL is in del editor";
inline constexpr const char* ASSIGN_DOMAIN = "Cannot assign variable in workspace - DOMAIN ERROR";

// Where an array editor's value goes back to: a variable, or a member
// (of a class "Class.member", or of the instance `instance`).
struct ArrayTarget {
    QString name;
    bool member = false;
    int instance = 0;
    // A class member's attribute bits, set once the value is taken; -1
    // leaves them.
    int attributes = -1;
};

class ArrayEditorController : public TaskController {
    Q_OBJECT
public:
    using TaskController::TaskController;

    // An element editor hands its array to its opener and fixes nothing.
    FixDecision DecideFix(bool engineWaits, bool elementEditor) const;
    // The text of a refused fix.
    static const char* FixRefusal(int code);
    // Sends the array (a record) to the workspace; `answer` gets the
    // interpreter's code.
    void SendValue(const ArrayTarget& target, Record record, std::function<void(int code)> answer);
    // The value of member `name` as instance `handle` reads it.
    void ReadInstanceMember(const QString& name, int handle,
                            std::function<void(const std::optional<ArrayCopy>&)> answer);
    // The class of instance `handle`, read whole; none when the object is
    // not an internal one.
    void LoadInstanceClass(int handle, std::function<void(const std::optional<ClassLoad>&)> answer);
    // The array's text form (CSV, SYLK...) as the interpreter writes it.
    void AskTextForm(Record record, int form, std::function<void(const ArrayText&)> answer);
    // Puts a block of the array on the clipboard, rendered by the task as
    // PutArrayOnClipboard does (the record alone without a task).
    void CopyToClipboard(const Record& block) const;
};

}  // namespace kovawin
