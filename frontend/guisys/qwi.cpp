// The GUI objects (see qwi.h).
#include "frontend/guisys/qwi.h"

#include <QCursor>
#include <QPushButton>
#include <QTime>
#include <QWidget>

#include <cstring>

#include "frontend/app/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_names.h"

using namespace kovawin;

namespace {

// Result codes.
constexpr int OK = 0;
constexpr int TOO_SMALL = 4;
constexpr int DOMAIN = 12;
constexpr int NO_VALUE = 28;
constexpr int NO_MEMORY = 68;

// Member ids answered here.
constexpr int MEMBER_WHERE = 1;
constexpr int MEMBER_SIZE = 3;
constexpr int MEMBER_VISIBLE = 6;
constexpr int MEMBER_CAPTION = 8;
constexpr int MEMBER_DATA = 9;
constexpr int MEMBER_NAME = 16;
constexpr int MEMBER_TIE = 24;
constexpr int MEMBER_CHILDREN = 32;
constexpr int MEMBER_CLASS = 38;
constexpr int MEMBER_SELF = 99;
constexpr int MEMBER_OPENED = 100;
constexpr int MEMBER_TASKID = 168;
constexpr int MEMBER_CLICK = 267;
constexpr int MEMBER_CLOSE = 268;
constexpr int MEMBER_DELETE = 271;
constexpr int MEMBER_OPEN = 274;

constexpr int EVENT_CLOSE = 10;
constexpr int EVENT_CLICK = 24;
constexpr int EVENT_OPEN = 26;
constexpr int EVENT_DESTROY = 27;

// The name of the System object: "#" in the interpreter's codes.
constexpr char SYSTEM_OBJECT_NAME[] = "\xA1";
constexpr int FULL_NAME_LEVELS = 10;
constexpr uint32_t CAPTION_LIMIT = 511;
// A new window's size in pixels until APL code gives it one.
constexpr int NEW_WINDOW_WIDTH = 400;
constexpr int NEW_WINDOW_HEIGHT = 300;

int text_result(const std::string& apl, uint8_t* area, uint32_t size) {
    return MakeCharVector(area, apl.c_str(), size);
}

// A text value (a character scalar, vector or one-row matrix) as Unicode.
int text_value(const uint8_t* value, QString& text) {
    if (!value) return DOMAIN;
    std::vector<char> buffer(CAPTION_LIMIT + 1);
    if (int rc = ArrayToRawString(value, buffer.data(), CAPTION_LIMIT)) return rc;
    text = UnicodeOfApl(buffer.data());
    return OK;
}

// Two integers (a pair such as a size or a position).
int pair_value(const uint8_t* value, int32_t& first, int32_t& second) {
    if (!value) return DOMAIN;
    int32_t numbers[2] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, numbers, 2, &count)) return rc;
    if (count != 2) return 20;
    first = numbers[0];
    second = numbers[1];
    return OK;
}

std::vector<uint8_t> copy_record(const uint8_t* value) {
    uint32_t size = 0;
    std::memcpy(&size, value + 4, sizeof size);
    return std::vector<uint8_t>(value, value + size);
}

}  // namespace

QwiObj::QwiObj(APLTask* owner, QwiObj* parent_object) : task(owner), parent(parent_object) { FindWindow(); }

QwiObj::~QwiObj() = default;

void QwiObj::FindWindow() {
    for (QwiObj* c = this; c; c = c->parent) {
        if (c->parent && c->parent->classId == CLASS_SYSTEM &&
            (c->classId == CLASS_WINDOW || c->classId == CLASS_DIALOG || c->classId == CLASS_DOCUMENT ||
             c->classId == CLASS_MDI_WINDOW)) {
            if (c->control) window = c;
            return;
        }
    }
}

QwiSystem* QwiObj::System() const {
    const QwiObj* o = this;
    while (o->parent) o = o->parent;
    return static_cast<QwiSystem*>(const_cast<QwiObj*>(o));
}

std::string QwiObj::GetFullName() const {
    if (classId == CLASS_SYSTEM) return name;
    std::vector<const QwiObj*> chain;
    for (const QwiObj* o = this; o && o->classId != CLASS_SYSTEM && int(chain.size()) < FULL_NAME_LEVELS;
         o = o->parent)
        chain.push_back(o);
    std::string full;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!full.empty()) full += '.';
        full += (*it)->name;
    }
    return full;
}

void QwiObj::Open() {
    opened = true;
    FireEvent(EVENT_OPEN);
}

int QwiObj::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_DATA:
            if (!hasData) return NO_VALUE;
            if (data.size() >= size) {
                System()->tooLarge = true;
                System()->neededSize = int32_t(data.size());
                return TOO_SMALL;
            }
            std::memcpy(area, data.data(), data.size());
            return OK;
        case MEMBER_NAME: return text_result(name, area, size);
        case MEMBER_TIE: return MakeIntegerScalar(area, tie);
        case MEMBER_CLASS: return MakeCharVectorFromAnsi(area, className, size);
        case MEMBER_SELF: return text_result(GetFullName(), area, size);
        case MEMBER_OPENED: return MakeBooleanScalar(area, opened);
        // Where an object with a widget stands in its parent, and its size.
        case MEMBER_SIZE:
            if (!control) return DOMAIN;
            return MakeIntegerPair(area, control->height(), control->width());
        case MEMBER_WHERE:
            if (!control) return DOMAIN;
            return MakeIntegerPair(area, control->y(), control->x());
        case MEMBER_CHILDREN: {
            std::string names;
            for (QwiObj* c = firstChild; c; c = c->nextSibling) names += (names.empty() ? "" : " ") + c->name;
            return text_result(names, area, size);
        }
        case MEMBER_CLOSE: Close(false); return MakeEmptyMatrix(area);
        case MEMBER_OPEN:
            if (!opened) Open();
            return MakeEmptyMatrix(area);
        case MEMBER_DELETE: Destroy(); return MakeEmptyMatrix(area);
        default: return DOMAIN;
    }
}

int QwiObj::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_DATA:
            if (!value) return DOMAIN;
            data = copy_record(value);
            hasData = true;
            return OK;
        case MEMBER_TIE: {
            int32_t n = 0;
            if (int rc = GetArraySingleInteger(value, &n)) return rc;
            tie = n;
            return OK;
        }
        case MEMBER_NAME: {
            char buffer[OBJECT_NAME_LIMIT + 1];
            if (int rc = ArrayToRawString(value, buffer, OBJECT_NAME_LIMIT)) return rc;
            name = buffer;
            return OK;
        }
        case MEMBER_SIZE: {
            if (!control) return DOMAIN;
            int32_t height = 0, width = 0;
            if (int rc = pair_value(value, height, width)) return rc;
            if (height < 0 || width < 0) return DOMAIN;
            control->resize(width, height);
            return OK;
        }
        case MEMBER_WHERE: {
            if (!control) return DOMAIN;
            int32_t y = 0, x = 0;
            if (int rc = pair_value(value, y, x)) return rc;
            control->move(x, y);
            return OK;
        }
        default: return DOMAIN;
    }
}

void QwiObj::Close(bool now) {
    if (!now) {
        FireEvent(EVENT_CLOSE);
        return;
    }
    opened = false;
    if (showable && control) control->setVisible(false);
    setFlags[MEMBER_OPENED] = 1;
}

void QwiObj::Destroy() {
    QwiSystem* system = System();
    if (classId != CLASS_SYSTEM) {
        Close(true);
        FireEvent(EVENT_DESTROY);
    }
    while (firstChild) firstChild->Destroy();
    {
        std::lock_guard guard(system->lock);
        while (EventHandler* h = handlers) {
            handlers = h->next;
            h->next = nullptr;
            h->owner = nullptr;
            h->object = nullptr;
            system->ReleaseHandler(h);
        }
        if (system->currentEventObject == this) system->currentEventObject = nullptr;
        if (system->pendingOpen == this) system->pendingOpen = nullptr;
    }
    if (classId == CLASS_SYSTEM) {
        data.clear();
        hasData = false;
        return;
    }
    {
        std::lock_guard guard(system->lock);
        for (QwiObj** link = &parent->firstChild; *link; link = &(*link)->nextSibling)
            if (*link == this) {
                *link = nextSibling;
                break;
            }
        if (system->requestTarget == this) system->requestTarget = nullptr;
    }
    if (control) {
        QObject::disconnect(control, nullptr, nullptr, nullptr);
        control->hide();
        control->deleteLater();
        control = nullptr;
    }
    delete this;
}

int QwiObj::SetEventHandler(int eventId, const uint8_t* value) {
    if (!value) return DOMAIN;
    uint32_t type_word = 0;
    std::memcpy(&type_word, value + 8, sizeof type_word);
    if (type_word != CHAR_VECTOR_WORD && type_word != 11) return DOMAIN;
    uint32_t length = type_word == 11 ? 1 : 0;
    if (type_word == CHAR_VECTOR_WORD) std::memcpy(&length, value + 12, sizeof length);
    std::vector<char> text(size_t(length) + 1);
    if (int rc = ArrayToRawString(value, text.data(), length)) return rc;
    auto* record = new (std::nothrow) EventHandler;
    if (!record) return NO_MEMORY;
    RemoveEventHandler(eventId);
    record->eventId = eventId;
    record->owner = classId == CLASS_WINDOW ? this : parent;
    record->object = this;
    record->text.assign(text.data(), length);
    record->next = handlers;
    std::lock_guard guard(System()->lock);
    handlers = record;
    return OK;
}

void QwiObj::RemoveEventHandler(int eventId) {
    QwiSystem* system = System();
    std::lock_guard guard(system->lock);
    for (EventHandler** link = &handlers; *link; link = &(*link)->next) {
        EventHandler* h = *link;
        if (h->eventId != eventId) continue;
        *link = h->next;
        h->next = nullptr;
        h->owner = nullptr;
        h->object = nullptr;
        system->ReleaseHandler(h);
        return;
    }
}

int QwiObj::GetEventHandler(int eventId, uint8_t* area, uint32_t size) {
    std::lock_guard guard(System()->lock);
    for (EventHandler* h = handlers; h; h = h->next)
        if (h->eventId == eventId) return MakeCharVector(area, h->text.c_str(), size);
    return MakeCharVector(area, "", size);
}

EventHandler* QwiObj::FindEventHandler(int eventId) {
    for (EventHandler* h = handlers; h; h = h->next)
        if (h->eventId == eventId) return h->text.empty() ? nullptr : h;
    return nullptr;
}

int QwiObj::FireEvent(int eventId, int a1, int a2, int a3, int a4) {
    QwiSystem* system = System();
    std::lock_guard guard(system->lock);
    EventHandler* handler = FindEventHandler(eventId);
    if (!handler) return 1;
    system->QueueEvent(eventId, tie, {a1, a2, a3, a4}, handler);
    return 3;
}

void QwiObj::ControlClick() {
    if (window) window->FireEvent(EVENT_CLICK);
    FireEvent(EVENT_CLICK);
}

// The System object.

QwiSystem::QwiSystem(APLTask* owner) : QwiObj(owner, nullptr) {
    classId = CLASS_SYSTEM;
    name = SYSTEM_OBJECT_NAME;
    className = "System";
}

QwiSystem::~QwiSystem() {
    ClearEventQueue();
    std::lock_guard guard(lock);
    for (auto& [number, handler] : references) ReleaseHandler(handler);
    references.clear();
}

int QwiSystem::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_TASKID:
            return MakeIntegerScalar(area, int32_t(reinterpret_cast<uintptr_t>(task) & 0x7FFFFFFF));
        case MEMBER_CLOSE:
        case MEMBER_DELETE:
        case MEMBER_OPEN: return DOMAIN;
        default: return QwiObj::GetProperty(member, area, size);
    }
}

int QwiSystem::SetProperty(int member, const uint8_t* value) {
    if (member == MEMBER_OPENED || member == MEMBER_CLOSE) return DOMAIN;
    return QwiObj::SetProperty(member, value);
}

void QwiSystem::Close(bool) {}

void QwiSystem::QueueEvent(int eventId, int objectTie, const std::array<int32_t, 4>& args, EventHandler* handler) {
    std::lock_guard guard(lock);
    int slot = eventHead + eventCount;
    if (slot >= EVENT_QUEUE_SIZE) slot -= EVENT_QUEUE_SIZE;
    if (++eventCount > EVENT_QUEUE_SIZE) {
        QueuedEvent& oldest = events[size_t(slot)];
        ReleaseHandler(oldest.handler);
        oldest.data.clear();
        --eventCount;
        eventHead = eventHead + 1 == EVENT_QUEUE_SIZE ? 0 : eventHead + 1;
    }
    QueuedEvent& e = events[size_t(slot)];
    QPoint cursor = QCursor::pos();
    e.objectTie = objectTie;
    e.eventId = eventId;
    e.time = QTime::currentTime().msecsSinceStartOfDay();
    e.cursorY = cursor.y();
    e.cursorX = cursor.x();
    e.eventArgs = args;
    e.handler = handler;
    e.data.clear();
    ++handler->useCount;
    queued.notify_all();
}

int QwiSystem::AttachEventData(std::vector<uint8_t> block) {
    std::lock_guard guard(lock);
    if (eventCount == 0) return NO_MEMORY;
    int newest = eventHead + eventCount - 1;
    if (newest >= EVENT_QUEUE_SIZE) newest -= EVENT_QUEUE_SIZE;
    QueuedEvent& e = events[size_t(newest)];
    if (!e.data.empty()) return NO_MEMORY;
    e.data = std::move(block);
    return OK;
}

void QwiSystem::ClearEventQueue() {
    std::lock_guard guard(lock);
    for (int i = 0, at = eventHead; i < eventCount; ++i, at = at + 1 == EVENT_QUEUE_SIZE ? 0 : at + 1) {
        ReleaseHandler(events[size_t(at)].handler);
        events[size_t(at)] = QueuedEvent{};
    }
    currentEvent = QueuedEvent{};
    eventHead = 0;
    eventCount = 0;
    currentEventObject = nullptr;
    pendingOpen = nullptr;
}

void QwiSystem::ReleaseHandler(EventHandler* handler) {
    if (!handler) return;
    std::lock_guard guard(lock);
    if (--handler->useCount <= 0) delete handler;
}

int32_t QwiSystem::GiveReference(EventHandler* handler) {
    std::lock_guard guard(lock);
    int32_t number = nextReference;
    nextReference = nextReference == INT32_MAX ? 1 : nextReference + 1;
    references[number] = handler;
    return number;
}

EventHandler* QwiSystem::FindReference(int32_t reference) {
    std::lock_guard guard(lock);
    auto it = references.find(reference);
    return it == references.end() ? nullptr : it->second;
}

void QwiSystem::DropReference(int32_t reference) {
    std::lock_guard guard(lock);
    auto it = references.find(reference);
    if (it == references.end()) return;
    ReleaseHandler(it->second);
    references.erase(it);
}

// The window classes.

QwiWindow::QwiWindow(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    classId = CLASS_WINDOW;
    name = object_name;
    visible = true;
    showable = true;
    control = new QWidget(nullptr, Qt::Window);
    control->setWindowTitle(UnicodeOfApl(object_name));
    control->setAttribute(Qt::WA_DeleteOnClose, false);
    control->resize(NEW_WINDOW_WIDTH, NEW_WINDOW_HEIGHT);
}

void QwiWindow::ShowOpened() {
    Open();
    if (visible && control) {
        control->show();
        control->raise();
        control->activateWindow();
    }
}

void QwiWindow::Close(bool now) {
    QwiObj::Close(now);
}

int QwiWindow::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_CAPTION: return text_result(AplOfUnicode(control->windowTitle()), area, size);
        case MEMBER_VISIBLE: return MakeBooleanScalar(area, visible);
        default: return QwiObj::GetProperty(member, area, size);
    }
}

int QwiWindow::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_CAPTION: {
            QString text;
            if (int rc = text_value(value, text)) return rc;
            control->setWindowTitle(text);
            return OK;
        }
        case MEMBER_VISIBLE: {
            int32_t on = 0;
            if (int rc = GetArrayBoolean(value, &on)) return rc;
            visible = on != 0;
            if (opened) control->setVisible(visible);
            return OK;
        }
        default: return QwiObj::SetProperty(member, value);
    }
}

// The button.

QwiButton::QwiButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    classId = CLASS_BUTTON;
    name = object_name;
    visible = true;
    showable = true;
    auto* button = new QPushButton(UnicodeOfApl(object_name), parent_object->control);
    control = button;
    button->show();
}

int QwiButton::GetProperty(int member, uint8_t* area, uint32_t size) {
    auto* button = static_cast<QPushButton*>(control);
    switch (member) {
        case MEMBER_CAPTION: return text_result(AplOfUnicode(button->text()), area, size);
        case MEMBER_VISIBLE: return MakeBooleanScalar(area, visible);
        case MEMBER_CLICK: button->click(); return MakeEmptyMatrix(area);
        default: return QwiObj::GetProperty(member, area, size);
    }
}

int QwiButton::SetProperty(int member, const uint8_t* value) {
    auto* button = static_cast<QPushButton*>(control);
    switch (member) {
        case MEMBER_CAPTION: {
            QString text;
            if (int rc = text_value(value, text)) return rc;
            button->setText(text);
            return OK;
        }
        case MEMBER_VISIBLE: {
            int32_t on = 0;
            if (int rc = GetArrayBoolean(value, &on)) return rc;
            visible = on != 0;
            control->setVisible(visible);
            return OK;
        }
        default: return QwiObj::SetProperty(member, value);
    }
}

void QwiButton::HookEvent(int eventId) {
    if (eventId != EVENT_CLICK || clickHooked_) return;
    clickHooked_ = true;
    QObject::connect(static_cast<QPushButton*>(control), &QPushButton::clicked, [this] { ControlClick(); });
}
