// The GUI system's objects: the root class QwiObj, the event handlers, the
// System object with its event queue, and the classes built so far (the
// window of "Form" and "Window", and "Button").
//
// Objects form a tree per task under its System object; they are made,
// changed and destroyed on the GUI thread.  The task's worker reads the
// tree, the handlers and the queue under the System object's lock while
// it serves the engine's event requests.
//
// Invariants:
// - A handler record's `useCount` is 1 for its object's list (while the
//   object holds it) plus 1 for each queued event and each reference given
//   to the interpreter; it changes only under the System lock, and the
//   record is freed when it reaches 0.
// - A reference given to the interpreter is a number from the System
//   object's table, never an address: a number that the table lacks is
//   refused.
// - A queued event owns its data block; taking the event as the current
//   event moves the block with it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QWidget;
class QPushButton;

namespace kovawin {
class APLTask;
}

class QwiObj;

// Class ids of the classes built here.
inline constexpr int CLASS_WINDOW = 0;
inline constexpr int CLASS_DIALOG = 1;
inline constexpr int CLASS_DOCUMENT = 2;
inline constexpr int CLASS_BUTTON = 3;
inline constexpr int CLASS_SYSTEM = 19;
inline constexpr int CLASS_MDI_WINDOW = 25;

// Names are at most 35 characters.
inline constexpr size_t OBJECT_NAME_LIMIT = 35;
inline constexpr int PROPERTY_FLAG_COUNT = 264;
inline constexpr int FIRST_WINDOW_TIE = 10;
inline constexpr int FIRST_OBJECT_TIE = 10000;
inline constexpr int EVENT_QUEUE_SIZE = 200;

struct EventHandler {
    EventHandler* next = nullptr;
    int eventId = 0;
    QwiObj* owner = nullptr;
    QwiObj* object = nullptr;
    int useCount = 1;
    std::string text;
};

// Nine words of an event as the interpreter gets them, its handler and the
// array attached to it.
struct QueuedEvent {
    int32_t objectTie = 0;
    int32_t eventId = 999;
    int32_t time = 0;
    int32_t cursorY = 0;
    int32_t cursorX = 0;
    std::array<int32_t, 4> eventArgs{};
    EventHandler* handler = nullptr;
    std::vector<uint8_t> data;
};

class QwiSystem;

class QwiObj {
public:
    QwiObj(kovawin::APLTask* task, QwiObj* parent);
    virtual ~QwiObj();
    QwiObj(const QwiObj&) = delete;
    QwiObj& operator=(const QwiObj&) = delete;

    // Members: 0 or a result code (4 area too small, 12 domain, 16 rank,
    // 20 length, 28 no value, 88 no object).
    virtual int GetProperty(int member, uint8_t* area, uint32_t size);
    virtual int SetProperty(int member, const uint8_t* value);
    // Connects the control's signal that serves an event.
    virtual void HookEvent(int) {}
    virtual void Close(bool now);
    // Destroys the children, lets go of the handlers, unlinks the object and
    // frees it (not the System object itself).
    virtual void Destroy();

    int SetEventHandler(int eventId, const uint8_t* value);
    void RemoveEventHandler(int eventId);
    int GetEventHandler(int eventId, uint8_t* area, uint32_t size);
    EventHandler* FindEventHandler(int eventId);
    // Queues the event when the object has a handler for it: 3, else 1.
    int FireEvent(int eventId, int a1 = 0, int a2 = 0, int a3 = 0, int a4 = 0);
    // Fires "onClick" on the object's window, then on the object.
    void ControlClick();
    // The dotted name below the System object (at most ten levels).
    std::string GetFullName() const;
    QwiSystem* System() const;
    void Open();

    int classId = 255;
    QWidget* control = nullptr;
    kovawin::APLTask* task = nullptr;
    QwiObj* parent = nullptr;
    std::string name;
    bool opened = false;
    bool visible = false;
    bool showable = false;
    QwiObj* window = nullptr;
    int tie = 0;
    int firstTie = 0;
    std::vector<uint8_t> data;
    bool hasData = false;
    const char* className = "";
    QwiObj* nextSibling = nullptr;
    QwiObj* firstChild = nullptr;
    EventHandler* handlers = nullptr;
    std::array<uint8_t, PROPERTY_FLAG_COUNT> setFlags{};

protected:
    // Finds the window of a new object (see the constructor).
    void FindWindow();
};

class QwiSystem : public QwiObj {
public:
    explicit QwiSystem(kovawin::APLTask* task);
    ~QwiSystem() override;
    int GetProperty(int member, uint8_t* area, uint32_t size) override;
    int SetProperty(int member, const uint8_t* value) override;
    void Close(bool now) override;

    // The queue, under the lock.
    void QueueEvent(int eventId, int tie, const std::array<int32_t, 4>& args, EventHandler* handler);
    int AttachEventData(std::vector<uint8_t> block);
    void ClearEventQueue();
    // Lowers a handler's use count; frees the record at 0.  Under the lock.
    void ReleaseHandler(EventHandler* handler);
    // A reference number for the interpreter, and the record it stands for
    // (null when the number is not a live reference).  Under the lock.
    int32_t GiveReference(EventHandler* handler);
    EventHandler* FindReference(int32_t reference);
    void DropReference(int32_t reference);

    std::recursive_mutex lock;
    std::array<QueuedEvent, EVENT_QUEUE_SIZE> events;
    int eventHead = 0;
    int eventCount = 0;
    QueuedEvent currentEvent;
    QwiObj* currentEventObject = nullptr;
    QwiObj* pendingOpen = nullptr;
    std::vector<uint8_t> pendingResult;
    bool hasPendingResult = false;
    int nextTie = FIRST_OBJECT_TIE;
    std::map<int32_t, EventHandler*> references;
    int32_t nextReference = 1;
    // Notified when an event is queued.
    std::condition_variable_any queued;
    // The request being served: its target object, and the size a result
    // too large for its area needs.
    QwiObj* requestTarget = nullptr;
    bool tooLarge = false;
    int32_t neededSize = 0;
};

// "Form" and "Window" (class 0): a top-level window.
class QwiWindow : public QwiObj {
public:
    QwiWindow(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    int GetProperty(int member, uint8_t* area, uint32_t size) override;
    int SetProperty(int member, const uint8_t* value) override;
    void Close(bool now) override;
    // Marks the window open, fires "onOpen" and shows it when visible.
    void ShowOpened();
};

// "Button" (class 3): a push button whose click fires "onClick".
class QwiButton : public QwiObj {
public:
    QwiButton(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    int GetProperty(int member, uint8_t* area, uint32_t size) override;
    int SetProperty(int member, const uint8_t* value) override;
    void HookEvent(int eventId) override;

private:
    bool clickHooked_ = false;
};
