// EditorController: what the function editor and the class editor decide
// and what they ask of their task, apart from their windows.  It holds the
// rules (when a fix, a breakpoint or a close may go to the interpreter and
// what the user is asked first), and it sends every request as an errand to
// the task's worker, whose answer comes back on the GUI thread to the
// callback given, unless the controller is gone by then.
//
// Beside it, the reading an editor needs before it is made
// (`LoadEditorObject`), run on the task's worker, and the wait of a worker
// whose interpreter waits for an editor to close.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "frontend/core/task.h"
#include "frontend/session/class_summary.h"
#include "frontend/session/syntax_scanner.h"

class QWidget;

namespace kovawin {

class APLTask;

inline constexpr const char* REPARENT_DESCENDANT = "Could not re-parent - new parent is descended from this class";
inline constexpr const char* REPARENT_FAILED = "Could not set new parent for class";
inline constexpr const char* COULD_NOT_OPEN_FORMAT = "Could not open %1 - invalid name or locked function";

// The editor's results: opened, not given by the interpreter, a line too
// long; a fix the editor refused to send.
inline constexpr int EDIT_OPENED = 0;
inline constexpr int EDIT_NO_OBJECT = 112;
inline constexpr int EDIT_LINE_TOO_WIDE = 104;
inline constexpr int FIX_NOT_SENT = -1;
inline constexpr int EDIT_NAME_LIMIT = 100;
// Kinds of object in an editor.
enum EditObjectKind : int {
    EDIT_FUNCTION = 0,
    EDIT_CHARACTERS = 1,
    EDIT_CLASS = 2,
    EDIT_METHOD = 3,
    EDIT_MEMBER_VARIABLE = 4
};
// Kinds of name listed: the interpreter's name-list kinds.
enum NameListKind : int { LIST_FUNCTIONS = 0, LIST_VARIABLES = 1, LIST_CLASSES = 2 };
// A listed name is cut to this many characters.
inline constexpr int EDIT_DIALOG_NAME_LIMIT = 100;

// What the worker reads of an object before its editor is made.
struct EditorLoad {
    QString name;           // as asked for
    int kind = EDIT_FUNCTION;  // the interpreter's kind; -1 not given
    QString text;           // lines ended by '\n'; empty for a new object
    std::set<int> stops;    // stopped lines
    NameClassCache names;   // the classes of the text's names
    // A member of a class ("Class.member"): its attribute bits and the
    // class's member table.
    int attributes = 0;
    MemberTable members;
    // A variable, for the array editor: its value (none when it has none),
    // whether the interpreter lets it be edited, and the index origin.
    bool array = false;
    std::optional<ArrayCopy> value;
    bool editable = true;
    int indexOrigin = 1;
    // A name of a class no editor edits (a label, a system name, a group);
    // the array editor refuses it.
    bool uneditableClass = false;
    // A member for the array editor: of a class ("Class.member"), or of
    // the instance `instanceHandle` a variable holds ("var.member");
    // `notAClass` the part before the point when the name's object is
    // neither.
    bool dottedName = false;
    int instanceHandle = 0;
    QString notAClass;
    // A dotted name whose part before the point is not in use: that
    // part, the class the user is asked to create.
    QString missingClass;
    // A class: what its editor shows.
    std::shared_ptr<const ClassLoad> classLoad;
};

// On the task's worker: the object, its stopped lines and its names'
// classes; a variable's value instead for the array editor, and so for a
// name not in use asked for as a variable (`defaultKind` EDIT_CHARACTERS)
// when `newAsArray`.
EditorLoad LoadEditorObject(APLTask& task, const QString& name, int defaultKind = EDIT_FUNCTION,
                            bool newAsArray = false);
// On the task's worker: the member table of the class of a member
// "Class.member"; empty for any other name.
MemberTable OwnerClassMembers(APLTask& task, const QString& member);

// On the task's worker: asks the user to create the class a dotted name
// needs; 0 when it was made, else the refusal's result.
using ClassCreator = int (*)(APLTask& task, const QString& className);
// On the task's worker: the object for an editor the user or the
// interpreter asked for.  A member of a class not in use asks `create` for
// the class first and is loaded again once it is made; `refusal` receives
// the creator's result when it is not (nothing is to be opened then), else
// 0.
EditorLoad LoadCreatingClass(APLTask& task, const QString& name, int defaultKind, bool newAsArray,
                             ClassCreator create, int& refusal);
// On the task's worker: a name to be edited as a class.  A valid name not
// in use asks `create` for the class first; `refusal` receives the
// creator's result when it is not made (nothing is to be opened then),
// else 0.  The load always carries the class's reading, so that the class
// editor refuses an invalid name or a name of another kind with its own
// message.
EditorLoad LoadClassCreating(APLTask& task, const QString& name, ClassCreator create, int& refusal);
// Reads the objects of `names` in order on the worker (each through
// LoadCreatingClass, or LoadClassCreating for `defaultKind` EDIT_CLASS; a
// refused one is left out) and hands them to `then` on the GUI thread.
void LoadObjectsLater(APLTask& task, const QStringList& names, ClassCreator create,
                      std::function<void(const std::vector<EditorLoad>&)> then, int defaultKind = EDIT_FUNCTION);

// How editors are opened on names: the editor windows fill this in when
// the program starts (InstallEditorServices).  Each asks the task's worker
// for the objects and opens their editors when the answer comes; a line
// above 0 is the one the editor shows.
struct EditorOpening {
    void (*edit_name)(APLTask& task, const QString& name, int defaultKind, int line) = nullptr;
    void (*edit_names)(APLTask& task, const QStringList& names, int defaultKind) = nullptr;
};
extern EditorOpening editor_opening;

// The names of one row block of the interpreter's name list: each row's
// characters up to its first blank, at most 100.
QStringList NamesOfBlock(const std::string& block, int rows, int width);
// On the task's worker: the names of a kind (NameListKind) in workspace
// order.
QStringList ListNames(APLTask& task, int kind);
// On the task's worker: makes class `className` with `parent` (none when
// empty): 0, or the interpreter's refusal.
int CreateClass(APLTask& task, const QString& className, const QString& parent);

// Whether the task's interpreter waits at its prompt with nothing running.
bool InterpreterIdle(const APLTask* task);
// On the worker, for an interpreter that waits for an editor it opened:
// serves the editor's errands until `closed` is set or the session ends.
void ServeUntilClosed(APLTask& task, const std::atomic<bool>& closed);
// Wakes the worker that serves an editor for a waiting interpreter (any
// other worker would take the wake-up for a typed line).  The wake-up is an
// empty errand, not a bare signal: when the worker's wait ends on an
// earlier errand, the signal left behind is then one for an errand, never
// taken at the prompt for a typed line.
void WakeServingWorker(APLTask* task);

// Whether a fix goes to the interpreter now.
enum class FixDecision {
    Hold,  // no task, or a fix on its way: nothing is done
    Busy,  // the interpreter is running: refused with a message
    Send,
};
// What a click on a line's breakpoint does.
enum class BreakpointDecision {
    Ignore,         // no line of a definition, or no task
    Busy,           // the interpreter is running
    HeaderInvalid,  // the function has no valid header
    SaveFirst,      // the text is changed: fixed first when the user agrees
    Toggle,
};
// What closing a window with its changes does.
enum class CloseDecision {
    Close,       // nothing to lose
    AskSave,     // Yes fixes then closes, No closes, Cancel stays
    AskAbandon,  // it cannot be fixed now: OK closes, Cancel stays
};
// What a class editor does when its class may have changed.
enum class ClassReload {
    CloseWindow,  // the class is gone
    Keep,         // nothing new, or the window holds changes: as it is
    Adopt,        // the new reading, the same member on show
    Rebuild,      // the new reading and a new member tree
};

// The facts of an editor a breakpoint click is decided on.
struct BreakpointFacts {
    bool holdsDefinition = false;
    int line = 0;
    int lineCount = 0;
    bool engineWaits = false;
    bool headerValid = false;
    bool modified = false;
};

// A fix of an editor's text: the text in the APL character code with
// carriage returns, the name, the object kind, the function lines that are
// to stop after it, and the member attributes (-1 when unchanged).
struct FixRequest {
    std::string text;
    std::string name;
    int mode = EDIT_FUNCTION;
    std::vector<int> stops;
    int attributes = -1;
};

// What every editor of a task's object shares: the task, whether the
// interpreter can take a request now, and the errands whose answers come
// back on the GUI thread.
class TaskController : public QObject {
    Q_OBJECT
public:
    // `task` gives the editor's task when asked (null once it has none).
    explicit TaskController(std::function<APLTask*()> task, QObject* parent = nullptr);

    APLTask* Task() const;
    bool HasTask() const { return Task() != nullptr; }
    // Whether the interpreter can take a fix or a breakpoint now: it waits
    // for this very editor (`engineWaits`), or idles at its prompt.
    bool CanSend(bool engineWaits) const;
    // The workspace name for the title; empty without a task.
    QString WorkspaceName() const;
    FixDecision DecideFix(bool engineWaits) const;
    bool FixPending() const { return fixPending_; }
    // `changed`: the window holds what is not fixed.
    CloseDecision DecideClose(bool changed, bool engineWaits) const;
    // The window closed: a worker serving it for a waiting interpreter
    // wakes.
    void Closed(bool engineWaits) const;

protected:
    // Runs `work` on the worker; what it returns reaches `answer` on the
    // GUI thread while the controller lives.  Nothing without a task.
    template <typename Result>
    void Ask(std::function<Result(APLTask&)> work, std::function<void(const Result&)> answer) {
        APLTask* task = Task();
        if (!task) return;
        QPointer<TaskController> self(this);
        task->PostErrand([task, self, work = std::move(work), answer = std::move(answer)] {
            Result result = work(*task);
            PostToGuiThread([self, result = std::move(result), answer] {
                if (self && answer) answer(result);
            });
        });
    }

    bool fixPending_ = false;

private:
    std::function<APLTask*()> task_;
};

class EditorController : public TaskController {
    Q_OBJECT
public:
    using TaskController::TaskController;

    BreakpointDecision DecideBreakpoint(const BreakpointFacts& facts) const;
    // Decided on the class as the worker read it again: `stamp` the time
    // of the class the window holds, `fromHere` the window's own fix,
    // `sameName` a fix here of the member on show under its own name.
    static ClassReload DecideClassReload(const ClassLoad& load, const ChangeStamp& stamp, bool fromHere,
                                         bool modified, bool sameName);
    // The refusal's text when a new parent was refused.
    static const char* ReparentRefusal(int code);

    // Sends the fix; its stops are set and its attributes sent when the
    // definition is taken.  `answer` gets the interpreter's code and the
    // line it refused.
    void SendFix(FixRequest request, std::function<void(int code, int line)> answer);
    // Sets or clears the stop on a function line.
    void SetStop(const QString& name, int line, bool on);
    // The classes of `names`, asked with the classes `known` already (the
    // owners of dotted names among them).
    void AskNameClasses(const QStringList& names, NameClassCache known,
                        std::function<void(const NameClassCache&)> answer);
    // The object of a member "Class.member", as LoadEditorObject reads it.
    void LoadMember(const QString& member, std::function<void(const EditorLoad&)> answer);
    // An external method's attributes and its description (the comment of
    // its definition, or EXTERNAL_METHOD_TEXT without one).
    void LoadExternalMethod(const QString& dotted, std::function<void(int attributes, const QString&)> answer);
    void SetMemberAttributes(const QString& name, int attributes, std::function<void(int code)> answer);
    // The text of a value (a record) as the clipboard gets it; empty when
    // the interpreter cannot render it now.
    void LoadValueText(const ArrayCopy& value, std::function<void(const QString&)> answer);
    // The class names of the workspace.
    void ListClasses(std::function<void(const QStringList&)> answer);
    // The names of a kind (NameListKind).
    void ListNamesOf(int kind, std::function<void(const QStringList&)> answer);
    // Opens editors on the names (see EditorOpening); nothing without a
    // task.
    void EditNames(const QStringList& names, int defaultKind) const;
    // Each answers the interpreter's code and the class read again.
    void EraseMember(const QString& className, const QString& member,
                     std::function<void(int code, const ClassLoad&)> answer);
    void Reparent(const QString& className, const QString& parent,
                  std::function<void(int code, const ClassLoad&)> answer);
    void ReloadClass(const QString& className, std::function<void(const ClassLoad&)> answer);
    // Opens the array editor on a property the worker read (see
    // ToolWindows); nothing without a task or an array editor.
    void OpenArrayEditor(const EditorLoad& load, int& result) const;
    // Prints the class's text as PrintClassSummary does, in the font of
    // the window's text control `text`; false, with nothing done, without a
    // task or while printing is in use.
    bool PrintClass(const QString& className, QWidget* text, const QString& title, std::function<void(int)> done) const;

private:
    // Runs `change` on the class, then reads the class again.
    void ChangeClass(const QString& className, std::function<int(APLTask&)> change,
                     std::function<void(int code, const ClassLoad&)> answer);
};

}  // namespace kovawin
