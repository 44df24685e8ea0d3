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
#include "frontend/app/gui_thread.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/core/task_remote.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/gui_values.h"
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
constexpr double LARGEST_INTEGER_WS = 2147483647;
// The child's input line holds at most this many characters; a longer
// line given to "execute" is refused with LENGTH rather than cut.
constexpr uint32_t INPUT_LINE_LIMIT = 2047;
constexpr uint32_t HOST_LIMIT = 1023;

// The status by the task's state bits, tested in this order.
constexpr int STATE_EDITING = 0x4000;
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

QwiAPLTask* owner_of(APLTask& task) {
    auto found = children().find(&task);
    return found == children().end() ? nullptr : found->second;
}

int next_task_id = 0;

int truncated(double v) { return int(std::trunc(v)); }

// On the GUI thread, once the child's worker has its workspace: the
// session window and its shell, placed as the object says.
bool open_child_session(APLTaskRemote& task, int64_t workspace_kb) {
    if (!session_services.open_session) return false;
    session_services.open_session(task, int(workspace_kb));
    if (!task.shell) return false;
    if (QwiAPLTask* owner = owner_of(task)) {
        owner->wsSize = double(workspace_kb) * KILOBYTE;
        owner->SessionOpened();
    }
    return true;
}

}  // namespace

void QwiAPLTask::DescribeClass(PropertyFlags& flags) {
    QwiObj::Members().Describe(flags);
    flags.Mark({MEMBER_WSSIZE, MEMBER_BACKGROUND, MEMBER_TASKID, MEMBER_STATUS, MEMBER_TEXT, MEMBER_WHERE, MEMBER_SIZE,
                MEMBER_EXTENT, MEMBER_SCALE, MEMBER_VISIBLE, MEMBER_HOST, MEMBER_PORT, MEMBER_SHOW, MEMBER_HIDE,
                MEMBER_EXECUTE, MEMBER_INTERRUPT, MEMBER_SIGNAL},
               {EVENT_ERROR, EVENT_READY, EVENT_SIGNAL, EVENT_EXECUTE});
}

QwiAPLTask::QwiAPLTask(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    classId = CLASS_APL_TASK;
    name = object_name;
    sharedProperties = std::make_shared<SharedUserProperties>();
    const PreferenceRecord& p = Prefs.values;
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
    if (remote && remote->task_kind == TASK_KIND_REMOTE && !remote->Link().IsInProcess()) {
        host = remote->Host();
        port = remote->Port();
    } else {
        port = p.port;
    }
}

QwiAPLTask::~QwiAPLTask() { EndChild(); }

void QwiAPLTask::Close(bool now) {
    if (now) EndChild();
    QwiObj::Close(now);
}

// The child's System object lets go of this object, and the child is asked
// to end; a busy child is interrupted first, so that it reaches its prompt
// and ends there.
void QwiAPLTask::EndChild() {
    APLTaskRemote* child = childTask;
    if (!child) return;
    children().erase(child);
    childTask = nullptr;
    taskId = 0;
    if (QwiSystem* child_system = child->system) {
        std::lock_guard guard(child_system->lock);
        child_system->ownerTaskObject = nullptr;
        child_system->sharedProperties.reset();
    }
    if (child->end_session_requested) return;
    bool running = !child->IsAwaitingInput();
    child->end_session_requested = true;
    if (running) child->set_attention(true);
    child->Signal();
}

QWidget* QwiAPLTask::SessionWindow() const {
    if (!childTask || background || !childTask->shell) return nullptr;
    return childTask->shell->sessionWindow;
}

void QwiAPLTask::SessionOpened() {
    QWidget* window = childTask && childTask->shell ? childTask->shell->sessionWindow : nullptr;
    if (!window) return;
    window->setGeometry(windowLeft, windowTop, windowWidth, windowHeight);
    // In the background the child has no window to show: it stays hidden.
    window->setVisible(!background && windowVisible);
}

int QwiAPLTask::OpenChild() {
    if (childTask) return OK;
    // A child without a host runs in the interpreter inside this program,
    // beside the sessions already there.
    APLTaskRemote* child = nullptr;
    try {
        child = host.empty() ? new APLTaskRemote(LOCAL_HOST, 0) : new APLTaskRemote(host.c_str(), port);
    } catch (...) {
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
    children()[child] = this;
    double bytes = wsSize != 0 ? wsSize : double(Prefs.values.wssize) * KILOBYTE;
    // The worker binds the task and sets its workspace; the session opens
    // on the GUI thread once the size is known.  A child that cannot be
    // bound, or whose workspace is too small, ends there (onClose).
    child->before_session = [child, bytes] {
        if (!BindTask(*child, false)) return false;
        int64_t workspace_kb = 0;
        try {
            child->set_ws_size(bytes);
            workspace_kb = int64_t(child->get_ws_size() / KILOBYTE);
        } catch (...) {
            return false;
        }
        if (workspace_kb < SMALLEST_WS_KB) return false;
        bool opened = false;
        RunOnGuiThreadBlocking([&] { opened = open_child_session(*child, workspace_kb); });
        return opened;
    };
    child->Resume();
    return OK;
}

int QwiAPLTask::Status() const {
    if (!childTask) return STATUS_NO_CHILD;
    if (!childTask->IsAwaitingInput()) return STATUS_BUSY;
    int state = childTask->Status().state;
    if (state & STATE_EDITING) return 3;
    if (state & STATE_SUSPENDED) return 2;
    if (state & STATE_QUOTE_QUAD) return 4;
    return STATUS_WAITING;
}

int QwiAPLTask::Execute(const uint8_t* value) {
    if (!childTask) return DOMAIN;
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
    if (system->FireEvent(EVENT_SIGNAL) == 3 && value) return system->AttachEventData(CopyRecord(value));
    return OK;
}

void QwiAPLTask::ShowWindow(bool on) {
    windowVisible = on;
    setFlags[MEMBER_VISIBLE] = 1;
    QWidget* window = SessionWindow();
    if (!window) return;
    FireEvent(on ? EVENT_SHOW : EVENT_HIDE);
    window->setVisible(on);
    if (on && window->isEnabled() && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}

int QwiAPLTask::GetProperty(int member, uint8_t* area, uint32_t size) {
    QWidget* window = SessionWindow();
    if (window && (member == MEMBER_WHERE || member == MEMBER_SIZE || member == MEMBER_EXTENT)) {
        windowLeft = window->x();
        windowTop = window->y();
        windowWidth = window->width();
        windowHeight = window->height();
    }
    switch (member) {
        case MEMBER_STATUS: return MakeIntegerScalar(area, Status());
        case MEMBER_VISIBLE:
            if (window) windowVisible = window->isVisible();
            return MakeBooleanScalar(area, windowVisible);
        case MEMBER_TEXT: {
            if (!window) return MakeCharVector(area, "", size);
            QString text = static_cast<TAPLSessionWin*>(window)->Contents->toPlainText();
            text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
            text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
            std::string apl = AplOfUnicode(text);
            if (apl.size() + 17 > size) return TooLarge(apl.size() + 17);
            return MakeCharVector(area, apl.c_str(), size);
        }
        case MEMBER_WHERE:
        case MEMBER_SIZE:
        case MEMBER_EXTENT: {
            double fx = 1, fy = 1;
            GetScaleFactors(fx, fy, member != MEMBER_SIZE);
            std::vector<double> values;
            if (member == MEMBER_WHERE) values = {windowTop / fy, windowLeft / fx};
            values.push_back(windowHeight / fy);
            values.push_back(windowWidth / fx);
            return WriteRecord(FloatVectorRecord(values), area, size);
        }
        case MEMBER_WSSIZE:
            if (wsSize < LARGEST_INTEGER_WS) return MakeIntegerScalar(area, int32_t(wsSize));
            return MakeFloatScalar(area, wsSize);
        case MEMBER_BACKGROUND: return MakeBooleanScalar(area, background);
        case MEMBER_TASKID: return MakeIntegerScalar(area, taskId);
        case MEMBER_HOST: return MakeCharVectorFromAnsi(area, host.c_str(), size);
        case MEMBER_PORT: return MakeIntegerScalar(area, port);
        case MEMBER_OPEN:
            if (int rc = OpenChild()) return rc;
            return MakeEmptyMatrix(area);
        case MEMBER_HIDE:
        case MEMBER_SHOW:
            ShowWindow(member == MEMBER_SHOW);
            return MakeEmptyMatrix(area);
        case MEMBER_INTERRUPT:
            if (!childTask) return DOMAIN;
            if (!childTask->IsAwaitingInput()) childTask->set_attention(true);
            return MakeEmptyMatrix(area);
        case MEMBER_SIGNAL:
            if (int rc = Signal(nullptr)) return rc;
            return MakeEmptyMatrix(area);
        case MEMBER_EXECUTE: return DOMAIN;
        default: return QwiObj::GetProperty(member, area, size);
    }
}

int QwiAPLTask::SetBounds(int member, const uint8_t* value) {
    double numbers[4] = {};
    uint32_t count = 0;
    int rc = GetArrayFloats(value, numbers, 4, &count);
    if (rc == LENGTH || (rc == OK && (member == MEMBER_WHERE ? count != 2 && count != 4 : count != 2))) return LENGTH;
    if (rc) return rc;
    double fx = 1, fy = 1;
    GetScaleFactors(fx, fy, member != MEMBER_SIZE);
    const double* extent = numbers;
    if (member == MEMBER_WHERE) {
        windowTop = truncated(numbers[0] * fy);
        windowLeft = truncated(numbers[1] * fx);
        extent = count == 4 ? numbers + 2 : nullptr;
    }
    if (extent) {
        windowHeight = truncated(extent[0] * fy);
        windowWidth = truncated(extent[1] * fx);
    }
    if (QWidget* window = SessionWindow()) window->setGeometry(windowLeft, windowTop, windowWidth, windowHeight);
    return OK;
}

int QwiAPLTask::SetProperty(int member, const uint8_t* value) {
    if (!value) return QwiObj::SetProperty(member, value);
    switch (member) {
        case MEMBER_BACKGROUND: {
            int32_t on = 0;
            if (childTask || GetArrayBoolean(value, &on)) return DOMAIN;
            background = on != 0;
            return OK;
        }
        case MEMBER_WSSIZE: {
            if (childTask) return DOMAIN;
            uint32_t type_word = 0;
            std::memcpy(&type_word, value + 8, sizeof type_word);
            if ((type_word >> 16) / 4 > 1) return RANK;
            double first = 0;
            if (int rc = GetArrayFloat(value, &first, 0)) return rc;
            wsSize = first != 0 && first < SMALLEST_WS_BYTES ? SMALLEST_WS_BYTES : first;
            return OK;
        }
        case MEMBER_HOST: {
            char text[HOST_LIMIT + 1];
            if (int rc = ArrayToAnsiString(value, text, HOST_LIMIT)) return rc;
            host = text;
            return OK;
        }
        case MEMBER_PORT: {
            int32_t n = 0;
            if (GetArraySingleInteger(value, &n)) return DOMAIN;
            port = n;
            return OK;
        }
        case MEMBER_VISIBLE: {
            int32_t on = 0;
            if (GetArrayBoolean(value, &on)) return DOMAIN;
            ShowWindow(on != 0);
            return OK;
        }
        case MEMBER_WHERE:
        case MEMBER_SIZE:
        case MEMBER_EXTENT: return SetBounds(member, value);
        case MEMBER_TEXT: {
            QWidget* window = SessionWindow();
            if (!window) return DOMAIN;
            QString text;
            if (int rc = ReadControlText(value, text, UINT32_MAX)) return rc;
            static_cast<TAPLSessionWin*>(window)->Contents->SetText(text);
            return OK;
        }
        case MEMBER_EXECUTE: return Execute(value);
        case MEMBER_SIGNAL: return Signal(value);
        default: return QwiObj::SetProperty(member, value);
    }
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
        QwiAPLTask* owner = owner_of(task);
        children().erase(&task);
        // A child that never started its session still has its System object.
        if (task.system) {
            task.system->ownerTaskObject = nullptr;
            DestroyGuiSystem(task);
        }
        if (owner) owner->ChildEnded();
    };
}

}  // namespace kovawin
