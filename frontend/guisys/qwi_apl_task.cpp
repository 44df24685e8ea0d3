// The "APL" class (see qwi_apl_task.h).
#include "frontend/guisys/qwi_apl_task.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <map>

#include "frontend/core/array_values.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/core/task_remote.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// A workspace asked for below this many bytes is raised to it.
constexpr double SMALLEST_WS_BYTES = 102400;
// A workspace size below this is answered as an integer scalar; the value itself and anything
// above go out as a float, because 2147483648 no longer fits an int32_t.
constexpr double LARGEST_INTEGER_WS = 2147483647;
// The child's input line holds at most this many characters; a longer
// line given to "execute" is refused with LENGTH rather than cut.
constexpr uint32_t INPUT_LINE_LIMIT = 2047;
constexpr uint32_t HOST_LIMIT = 1023;

// The status by the task's state bits, tested in this order.
constexpr int STATE_EDITING = 0x4000;
// Status tests these bits from the top down: a state of 0x6000 answers 3, and 0x2002 answers 2.
constexpr int STATE_SUSPENDED = 0x2000;
constexpr int STATE_QUOTE_QUAD = 0x0002;
constexpr int STATUS_NO_CHILD = -1;
constexpr int STATUS_BUSY = 0;
constexpr int STATUS_WAITING = 1;

// The live children by their tasks; an entry goes when the object ends its
// child itself, so that no end is reported for it.
std::map<APLTask*, QwiAPLTask*>& children() {
    static std::map<APLTask*, QwiAPLTask*> table;
    return table;
}

// Null for a task without an entry, which covers both a task that no object started and a child
// that EndChild has already let go; each report below is dropped in that case.
QwiAPLTask* owner_of(APLTask& task) {
    auto found = children().find(&task);
    return found == children().end() ? nullptr : found->second;
}

// Raised before use, so the first child gets 1 and a taskId of 0 can stand for no child.
int next_task_id = 0;

// Cuts toward zero: 41.6 gives 41 and -41.6 gives -41.
int truncated(double v) { return int(std::trunc(v)); }

// On the GUI thread, once the child's worker has its workspace: the
// session window and its shell, placed as the object says.
bool open_child_session(APLTaskRemote& task, int64_t workspace_kb) {
    if (!session_services.open_session) return false;
    session_services.open_session(task, int(workspace_kb), false);
    if (!task.shell) return false;
    // The object may have let go of the child while the workspace was being prepared; the session
    // is then left unplaced. Otherwise wsSize takes the size really given, turned back into bytes,
    // in place of the size asked for.
    if (QwiAPLTask* owner = owner_of(task)) {
        owner->wsSize = double(workspace_kb) * KILOBYTE;
        owner->SessionOpened();
    }
    return true;
}

}  // namespace

QwiAPLTask::QwiAPLTask(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    classId = CLASS_APL_TASK;
    name = object_name;
    // Made with the object, not with the child, so that user properties set before the open are in
    // the list the child's System object later shares.
    sharedProperties = std::make_shared<SharedUserProperties>();
    const PreferenceRecord& p = Prefs.values;
    // A saved width below 1 counts as no saved placement. The window then gets half the primary
    // screen, centred: 1920 by 1080 gives 960 by 540 at left 480, top 270.
    if (p.session_win_default_w >= 1) {
        windowLeft = p.session_win_default_x;
        windowTop = p.session_win_default_y;
        windowWidth = p.session_win_default_w;
        windowHeight = p.session_win_default_h;
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QSize whole = screen->geometry().size();
        windowWidth = whole.width() / 2;
        windowHeight = whole.height() / 2;
        windowLeft = (whole.width() - windowWidth) / 2;
        windowTop = (whole.height() - windowHeight) / 2;
    }
    // A child reaches its interpreter as its parent does.
    auto* remote = dynamic_cast<APLTaskRemote*>(owner);
    // Host and port are copied only from a remote owner whose link leaves this process. Any other
    // owner leaves the host as it is, and an empty host makes OpenChild start the child inside
    // this program.
    if (remote && remote->task_kind == TASK_KIND_REMOTE && !remote->Link().IsInProcess()) {
        host = remote->Host();
        port = remote->Port();
    } else {
        port = p.port;
    }
}

// The table of children and the child's System object both hold plain pointers to this object, so
// they must be cleared before it is freed.
QwiAPLTask::~QwiAPLTask() { EndChild(); }

void QwiAPLTask::Close(bool now) {
    // Only an immediate close ends the child here; otherwise it keeps running until the object is
    // destroyed or the child ends by itself.
    if (now) EndChild();
    QwiObj::Close(now);
}

// The child's System object lets go of this object, and the child is asked
// to end; a busy child is interrupted first, so that it reaches its prompt
// and ends there.
void QwiAPLTask::EndChild() {
    APLTaskRemote* child = childTask;
    if (!child) return;
    // The table entry and the fields go before the child is asked to end, so its end finds no
    // owner and raises no close event here. With childTask null, a second call, as from the
    // destructor after Close, returns at once.
    children().erase(child);
    childTask = nullptr;
    taskId = 0;
    if (QwiSystem* child_system = child->system) {
        // The child's worker reads its System object under this lock. The reset drops only the
        // child's share of the user properties; this object keeps the list and can give it to a
        // later child.
        std::lock_guard guard(child_system->lock);
        child_system->ownerTaskObject = nullptr;
        child_system->sharedProperties.reset();
    }
    if (child->end_session_requested) return;
    // Whether the child is running is read before anything is changed. The end request is then set
    // ahead of the attention and the signal, so that a child stopped by either finds the request
    // already there.
    bool running = !child->IsAwaitingInput();
    child->end_session_requested = true;
    if (running) child->set_attention(true);
    child->Signal();
}

// Null without a child, in the background, or before the shell exists. Callers then work with the
// stored placement and visibility, or answer that there is no text.
QWidget* QwiAPLTask::SessionWindow() const {
    if (!childTask || background || !childTask->shell) return nullptr;
    return childTask->shell->sessionWindow;
}

void QwiAPLTask::SessionOpened() {
    // Taken from the shell directly, since SessionWindow answers null for a background child,
    // whose window must be placed and hidden as well.
    QWidget* window = childTask && childTask->shell ? childTask->shell->sessionWindow : nullptr;
    if (!window) return;
    window->setGeometry(windowLeft, windowTop, windowWidth, windowHeight);
    // In the background the child has no window to show: it stays hidden.
    window->setVisible(!background && windowVisible);
}

int QwiAPLTask::OpenChild() {
    // Opening an object whose child is live succeeds and starts nothing.
    if (childTask) return OK;
    // A child without a host runs in the interpreter inside this program,
    // beside the sessions already there.
    APLTaskRemote* child = nullptr;
    try {
        child = host.empty() ? new APLTaskRemote(LOCAL_HOST, 0) : new APLTaskRemote(host.c_str(), port);
    } catch (...) {
        // Nothing has been recorded yet at this point, so after a failure the object still has no
        // child and can be opened again.
        return NO_MEMORY;
    }
    child->child_task = true;
    QwiSystem* child_system = GuiSystemOf(*child);
    {
        std::lock_guard guard(child_system->lock);
        child_system->ownerTaskObject = this;
        child_system->sharedProperties = sharedProperties;
    }
    childTask = child;
    taskId = ++next_task_id;
    // The reports find the object through this table, so the entry must stand before the child is
    // resumed.
    children()[child] = this;
    // A wsSize of 0 means the size from the preferences, which is kept in kilobytes and converted
    // to bytes here.
    double bytes = wsSize != 0 ? wsSize : double(Prefs.values.wssize) * KILOBYTE;
    // The worker binds the task and sets its workspace; the session opens
    // on the GUI thread once the size is known.  A child that cannot be
    // bound, or whose workspace is too small, ends there (onClose).
    PrepareSessionStart(
        *child, false, bytes, [] {},
        [child](std::optional<int64_t> workspace_kb) {
            // An empty size or one below the minimum gives false before any session window is
            // made; a session that fails to open gives false too.
            return workspace_kb && *workspace_kb >= SMALLEST_WS_KB && open_child_session(*child, *workspace_kb);
        });
    child->Resume();
    return OK;
}

int QwiAPLTask::Status() const {
    if (!childTask) return STATUS_NO_CHILD;
    // The state bits are looked at only while the child waits for input; a running child is busy
    // whatever they hold.
    if (!childTask->IsAwaitingInput()) return STATUS_BUSY;
    int state = childTask->Status().state;
    if (state & STATE_EDITING) return 3;
    if (state & STATE_SUSPENDED) return 2;
    if (state & STATE_QUOTE_QUAD) return 4;
    return STATUS_WAITING;
}

int QwiAPLTask::Execute(const uint8_t* value) {
    if (!childTask) return DOMAIN;
    // One byte more than the limit leaves room for the closing zero. The resize then cuts the
    // buffer to the text: "abc" shrinks it from 2048 bytes to 3, and a zero byte inside the value
    // ends the line there.
    std::string line(INPUT_LINE_LIMIT + 1, '\0');
    if (int rc = ArrayToRawString(value, line.data(), INPUT_LINE_LIMIT)) return rc;
    line.resize(std::strlen(line.c_str()));
    childTask->supply_input_line(line.c_str());
    return OK;
}

int QwiAPLTask::Signal(const uint8_t* value) {
    if (!childTask) return DOMAIN;
    QwiSystem* system = childTask->system;
    if (!system) return DOMAIN;
    // The event is raised on the child's System object, so it is the child's handler that answers.
    // Data is attached only after a 3, meaning queued; without a handler the value is dropped and
    // the result is still OK.
    if (system->FireEvent(EVENT_SIGNAL) == 3 && value) return system->AttachEventData(CopyRecord(value));
    return OK;
}

void QwiAPLTask::ShowWindow(bool on) {
    // The wish is kept even when there is no window to act on, and SessionOpened applies it later.
    // The show and hide events are raised only when a window exists.
    windowVisible = on;
    setFlags[MEMBER_VISIBLE] = 1;
    QWidget* window = SessionWindow();
    if (!window) return;
    FireEvent(on ? EVENT_SHOW : EVENT_HIDE);
    if (on)
        ShowWithoutFocus(window);
    else
        window->hide();
}

int QwiAPLTask::Bounds(int member, uint8_t* area, uint32_t size) {
    // A live window may have been moved or resized since the last set, so its real place replaces
    // the stored one before it is answered.
    if (QWidget* window = SessionWindow()) {
        windowLeft = window->x();
        windowTop = window->y();
        windowWidth = window->width();
        windowHeight = window->height();
    }
    double fx = 1, fy = 1;
    // "size" uses the object's own scale, while "where" and "extent" use the parent's. Values go
    // out vertical first: at 20 pixels per unit down, a height of 300 is answered as 15, ahead of
    // the width.
    GetScaleFactors(fx, fy, member != MEMBER_SIZE);
    std::vector<double> values;
    if (member == MEMBER_WHERE) values = {windowTop / fy, windowLeft / fx};
    values.push_back(windowHeight / fy);
    values.push_back(windowWidth / fx);
    return WriteRecord(FloatVectorRecord(values), area, size);
}

int QwiAPLTask::SetBounds(int member, const uint8_t* value) {
    double numbers[4] = {};
    uint32_t count = 0;
    int rc = GetArrayFloats(value, numbers, 4, &count);
    // "where" takes two or four numbers, the others exactly two. The count is judged before the
    // fields are touched, so a refused value leaves the placement unchanged.
    if (rc == LENGTH || (rc == OK && (member == MEMBER_WHERE ? count != 2 && count != 4 : count != 2))) return LENGTH;
    if (rc) return rc;
    double fx = 1, fy = 1;
    GetScaleFactors(fx, fy, member != MEMBER_SIZE);
    const double* extent = numbers;
    if (member == MEMBER_WHERE) {
        // At 16 pixels per unit down and 8 across, a "where" of 2.6 5 sets top 41 and left 40.
        // With only two numbers there is no extent, and the window keeps its size.
        windowTop = truncated(numbers[0] * fy);
        windowLeft = truncated(numbers[1] * fx);
        extent = count == 4 ? numbers + 2 : nullptr;
    }
    if (extent) {
        windowHeight = truncated(extent[0] * fy);
        windowWidth = truncated(extent[1] * fx);
    }
    // Without a window the new numbers stay in the fields until SessionOpened places one.
    if (QWidget* window = SessionWindow()) window->setGeometry(windowLeft, windowTop, windowWidth, windowHeight);
    return OK;
}

int QwiAPLTask::Text(uint8_t* area, uint32_t size) {
    QWidget* window = SessionWindow();
    if (!window) return MakeCharVector(area, "", size);
    QString text = static_cast<TAPLSessionWin*>(window)->Contents->toPlainText();
    // Both kinds of line break become a carriage return before the conversion, so the size test
    // below sees the text as it will be answered.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    std::string apl = AplOfUnicode(text);
    // The record needs 17 bytes beyond its characters: a text of 100 in an area of 116 bytes is
    // refused, and 117 is reported as the size for the retry.
    if (apl.size() + 17 > size) return TooLarge(apl.size() + 17);
    return MakeCharVector(area, apl.c_str(), size);
}

int QwiAPLTask::SetText(const uint8_t* value) {
    QWidget* window = SessionWindow();
    if (!window) return DOMAIN;
    QString text;
    if (int rc = ReadControlText(value, text, UINT32_MAX)) return rc;
    static_cast<TAPLSessionWin*>(window)->Contents->SetText(text);
    return OK;
}

const QwiMemberTable& QwiAPLTask::Members() {
    using M = QwiAPLTask;
    // The three placement members share one pair of routines, and "show" and "hide" share another;
    // the member id passed in tells them apart.
    auto bounds = [](M& t, int member, uint8_t* area, uint32_t size) { return t.Bounds(member, area, size); };
    auto set_bounds = [](M& t, int member, const uint8_t* value) {
        return value ? t.SetBounds(member, value) : DOMAIN;
    };
    auto show_or_hide = [](M& t, int member, uint8_t* area, uint32_t) {
        t.ShowWindow(member == MEMBER_SHOW);
        return MakeEmptyMatrix(area);
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_WSSIZE, MemberType::Number,
             [](M& t, int, uint8_t* area, uint32_t) {
                 if (t.wsSize < LARGEST_INTEGER_WS) return MakeIntegerScalar(area, int32_t(t.wsSize));
                 return MakeFloatScalar(area, t.wsSize);
             },
             [](M& t, int, const uint8_t* value) {
                 // The size is used when the child is opened, so it cannot be changed while one is
                 // live.
                 if (!value || t.childTask) return DOMAIN;
                 uint32_t type_word = 0;
                 std::memcpy(&type_word, value + 8, sizeof type_word);
                 // The upper half of this word divided by 4 must be at most 1: an upper half of 4
                 // passes, while 8 gives 2 and is refused with RANK. The word is copied out
                 // because the value need not be aligned.
                 if ((type_word >> 16) / 4 > 1) return RANK;
                 double first = 0;
                 if (int rc = GetArrayFloat(value, &first, 0)) return rc;
                 // Zero is kept, as it selects the size from the preferences. Anything else below
                 // the minimum is raised, negative numbers included: 50000 becomes 102400.
                 t.wsSize = first != 0 && first < SMALLEST_WS_BYTES ? SMALLEST_WS_BYTES : first;
                 return OK;
             }},
            {MEMBER_BACKGROUND, MemberType::Boolean,
             BooleanGetter<M>([](M& t) { return t.background; }),
             BooleanSetter<M>([](M& t, bool on) {
                 // SessionOpened hides the window by this flag and SessionWindow answers by it, so
                 // it must hold still for the child's lifetime.
                 if (t.childTask) return DOMAIN;
                 t.background = on;
                 return OK;
             })},
            {MEMBER_TASKID, MemberType::Integer,
             IntegerGetter<M>([](M& t) { return t.taskId; })},
            {MEMBER_STATUS, MemberType::Integer,
             IntegerGetter<M>([](M& t) { return t.Status(); })},
            {MEMBER_TEXT, MemberType::Text, [](M& t, int, uint8_t* area, uint32_t size) { return t.Text(area, size); },
             [](M& t, int, const uint8_t* value) { return value ? t.SetText(value) : DOMAIN; }},
            {MEMBER_WHERE, MemberType::Number, bounds, set_bounds},
            {MEMBER_SIZE, MemberType::Number, bounds, set_bounds},
            {MEMBER_EXTENT, MemberType::Number, bounds, set_bounds},
            {MEMBER_SCALE},
            {MEMBER_VISIBLE, MemberType::Boolean,
             [](M& t, int, uint8_t* area, uint32_t) {
                 // Reading also updates the stored wish, so a child opened later starts as the
                 // window was last seen.
                 if (QWidget* window = t.SessionWindow()) t.windowVisible = window->isVisible();
                 return MakeBooleanScalar(area, t.windowVisible);
             },
             BooleanSetter<M>([](M& t, bool on) { t.ShowWindow(on); })},
            {MEMBER_HOST, MemberType::Text,
             [](M& t, int, uint8_t* area, uint32_t size) { return MakeCharVectorFromAnsi(area, t.host.c_str(), size); },
             [](M& t, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 char text[HOST_LIMIT + 1];
                 if (int rc = ArrayToAnsiString(value, text, HOST_LIMIT)) return rc;
                 // A live child is not affected: host and port are read only when the next child
                 // is opened.
                 t.host = text;
                 return OK;
             }},
            {MEMBER_PORT, MemberType::Integer,
             IntegerGetter<M>([](M& t) { return t.port; }),
             IntegerSetter<M>([](M& t, int32_t n) { t.port = n; })},
            {MEMBER_OPEN, MemberType::Any,
             [](M& t, int, uint8_t* area, uint32_t) {
                 if (int rc = t.OpenChild()) return rc;
                 return MakeEmptyMatrix(area);
             }},
            {MEMBER_SHOW, MemberType::Any, show_or_hide},
            {MEMBER_HIDE, MemberType::Any, show_or_hide},
            {MEMBER_EXECUTE, MemberType::Any, nullptr,
             [](M& t, int, const uint8_t* value) { return value ? t.Execute(value) : DOMAIN; }},
            {MEMBER_INTERRUPT, MemberType::Any,
             [](M& t, int, uint8_t* area, uint32_t) {
                 if (!t.childTask) return DOMAIN;
                 // A child already waiting for input has nothing to interrupt, and the call still
                 // succeeds.
                 if (!t.childTask->IsAwaitingInput()) t.childTask->set_attention(true);
                 return MakeEmptyMatrix(area);
             }},
            {MEMBER_SIGNAL, MemberType::Any,
             [](M& t, int, uint8_t* area, uint32_t) {
                 // Getting the member sends the signal without data; setting it sends the value
                 // along.
                 if (int rc = t.Signal(nullptr)) return rc;
                 return MakeEmptyMatrix(area);
             },
             [](M& t, int, const uint8_t* value) { return value ? t.Signal(value) : DOMAIN; }},
        },
        {EVENT_ERROR, EVENT_READY, EVENT_SIGNAL, EVENT_EXECUTE});
    return table;
}

// The child's reports.

void QwiAPLTask::ChildReady() { FireEvent(EVENT_READY, taskId); }

void QwiAPLTask::ChildLine(const std::string& line) {
    if (FireEvent(EVENT_EXECUTE, taskId) == 3) System()->AttachEventData(CharRecord(line));
}

void QwiAPLTask::ChildError(const std::vector<uint8_t>& message) {
    if (FireEvent(EVENT_ERROR, taskId) == 3 && !message.empty()) System()->AttachEventData(message);
}

void QwiAPLTask::ChildEnded() {
    // The number is saved for the event before the fields are cleared. By the time the event is
    // queued the object has no child, so its status is -1 and it can be opened again.
    int id = taskId;
    childTask = nullptr;
    taskId = 0;
    FireEvent(EVENT_CLOSE, id);
}

int QwiAPLTask::ChildSignal(const uint8_t* value) {
    if (FireEvent(EVENT_SIGNAL, taskId) == 3 && value) return System()->AttachEventData(CopyRecord(value));
    return OK;
}

namespace kovawin {

void InstallChildTaskServices() {
    child_task_services.ready = [](APLTask& task) {
        if (QwiAPLTask* owner = owner_of(task)) owner->ChildReady();
    };
    child_task_services.line_supplied = [](APLTask& task) {
        if (QwiAPLTask* owner = owner_of(task)) owner->ChildLine(task.input_line);
    };
    child_task_services.error_stop = [](APLTask& task) {
        if (QwiAPLTask* owner = owner_of(task)) owner->ChildError(task.stop.error_text);
    };
    child_task_services.ended = [](APLTask& task) {
        // The owner is looked up before the entry is erased, and told last, once the child's GUI
        // objects are gone.
        QwiAPLTask* owner = owner_of(task);
        children().erase(&task);
        // A child that never started its session still has its System object.
        if (task.system) {
            // The link to the owner is cut first, so the System object is destroyed without still
            // pointing at it.
            task.system->ownerTaskObject = nullptr;
            DestroyGuiSystem(task);
        }
        if (owner) owner->ChildEnded();
    };
}

}  // namespace kovawin
