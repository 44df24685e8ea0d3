// The GUI system's objects: the root class QwiObj with the members every
// object answers, the event handlers, and the System object with its event
// queue.  The visible classes build on QwiObj in their own units
// (qwi_visbase.h, qwi_window.h, qwi_buttons.h).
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
#include <initializer_list>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/member_table.h"

class QWidget;

namespace kovawin {
class APLTask;
class QwiDraw;
}

class QwiObj;
class QwiImageList;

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

// Scale modes: the unit of an object's positions and sizes.
inline constexpr int SCALE_CHARACTERS = 1;
inline constexpr int SCALE_DIALOG_UNITS = 2;
inline constexpr int SCALE_POINTS = 3;
inline constexpr int SCALE_TWIPS = 4;
inline constexpr int SCALE_PIXELS = 5;
inline constexpr int SCALE_MILLIMETRES = 6;
// Colours beside the colour numbers: the parent's, the control's own.
inline constexpr int32_t COLOUR_PARENT = -1;
inline constexpr int32_t COLOUR_DEFAULT = -2;

// Names the interpreter gives the objects it makes itself: its system
// objects, and the windows it names (whose captions it numbers).  APL
// code cannot rename such an object, or its references would break.
inline constexpr char INTERPRETER_NAME_PREFIX[] = "sysobj_";
inline constexpr char INTERPRETER_WINDOW_PREFIX[] = "SYSOBJ-";
bool IsInterpreterObjectName(const std::string& name);

// A user property: a name that begins with the delta, and its value.
struct UserProperty {
    std::string name;
    std::vector<uint8_t> value;
};

// The user properties that an "APL" object shares with the System object
// of its child task, under a lock of their own.
struct SharedUserProperties {
    std::recursive_mutex lock;
    std::vector<UserProperty> list;
};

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

// What a class supports: one flag per member id and one per event id, 1
// where the class has it; a class's member table gives them.
struct PropertyFlags {
    std::array<uint8_t, kovawin::MEMBER_COUNT> members{};
    std::array<uint8_t, kovawin::EVENT_COUNT> events{};
    void Mark(std::initializer_list<int> member_ids, std::initializer_list<int> event_ids = {});
    void Clear(std::initializer_list<int> member_ids, std::initializer_list<int> event_ids = {});
    // The same by the names of the tables (any synonym of a member, an
    // event's "on" name).
    void MarkNamed(std::initializer_list<const char*> members, std::initializer_list<const char*> events = {});
    void ClearNamed(std::initializer_list<const char*> members, std::initializer_list<const char*> events = {});
};

class QwiSystem;
struct ShownDialog;

class QwiObj {
public:
    QwiObj(kovawin::APLTask* task, QwiObj* parent);
    virtual ~QwiObj();
    QwiObj(const QwiObj&) = delete;
    QwiObj& operator=(const QwiObj&) = delete;

    // Members: 0 or a result code (4 area too small, 12 domain, 16 rank,
    // 20 length, 28 no value, 88 no object), from the member table of the
    // object's class (a class gives its table by overriding ClassMembers).
    int GetProperty(int member, uint8_t* area, uint32_t size);
    int SetProperty(int member, const uint8_t* value);
    // Fills the flags of the object's class (the caller clears them).
    void Describe(PropertyFlags& flags) const;
    // The members every object has (member_table.h), and those of the
    // object's class.
    static const kovawin::QwiMemberTable& Members();
    virtual const kovawin::QwiMemberTable& ClassMembers() const { return Members(); }
    // An image list this object shows images of is going: the object lets
    // go of its images and of the list.
    virtual void ForgetImageList(QwiImageList*) {}
    // Connects the control's signal that serves an event.
    virtual void HookEvent(int) {}
    // The object's event of a name ("on" and the name, lower case): the
    // built-in events, and those of a hosted control; 999 for none.
    virtual int EventNameToId(const std::string& name) const;
    // The first name of an event of the object; empty for none.
    virtual std::string EventIdToName(int id) const;
    // The drawing list of an object that APL code draws on; null for others.
    virtual kovawin::QwiDraw* DrawList() { return nullptr; }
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
    // Opens a closed object: raises "onOpen" and shows a visible control.
    virtual void Open();
    // Raises an event with four zero arguments (members "click", "trigger").
    virtual void Trigger(int eventId);

    // Pixels per unit of the object's scale mode, or of its parent's.
    void GetScaleFactors(double& x, double& y, bool use_parent) const;
    // Reads a colour pair into the stored colours and gives the colours to
    // apply (COLOUR_DEFAULT for the control's own).
    int SetColours(const uint8_t* value, int32_t& fore, int32_t& back);
    // Reads a colour pair into the stored colours and gives the pair as the
    // value gave it (COLOUR_NOT_GIVEN for a colour it leaves out; both for
    // an absent value).
    int StoreColours(const uint8_t* value, int32_t& first, int32_t& second);
    // The user-property store (served on the task's worker, under the
    // System lock).
    int GetUserProperty(const std::string& property, uint8_t* area, uint32_t size);
    int SetUserProperty(const std::string& property, const uint8_t* value);
    // The user-property list, locked: the object's own under the System
    // lock, or the list it shares (`sharedProperties`) under that list's.
    struct UserPropertyStore {
        std::shared_ptr<SharedUserProperties> keep;
        std::unique_lock<std::recursive_mutex> guard;
        std::vector<UserProperty>* list;
    };
    UserPropertyStore LockUserProperties();
    // A method's result, given by the next get that names no member.
    void SetPendingResult(std::vector<uint8_t> record);
    // The result-too-large answer with the size a retry needs.
    int TooLarge(size_t needed);
    // Whether the engine that drives the object may have it read or write
    // a file of this machine, by the rule for the engine's file requests
    // (kovawin::ServesHostRequests); a member that would is answered
    // NO_MEMORY, the file failure, when it may not.
    bool ServesFileMember() const;
    // The widget whose font the "font" member reads and sets; null when the
    // object has none.
    virtual QWidget* FontWidget() const { return control; }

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
    int scaleMode = SCALE_CHARACTERS;
    int32_t foreColour = COLOUR_PARENT;
    int32_t backColour = COLOUR_PARENT;
    bool aquaAdjust = false;
    // The character set the "font" member names (the toolkit's fonts have
    // none of their own).
    int fontCharset = 1;
    // Newest first.
    std::vector<UserProperty> userProperties;
    // Set for an "APL" object, whose user properties the System object of
    // its child shares while the child lives (set and cleared there under
    // that System object's lock); null for other objects.
    std::shared_ptr<SharedUserProperties> sharedProperties;

protected:
    // The "state" member: the properties set and the handlers attached.
    int StateResult(uint8_t* area, uint32_t size);
    // Finds the window of a new object (see the constructor).
    void FindWindow();
};

class QwiSystem : public QwiObj {
public:
    explicit QwiSystem(kovawin::APLTask* task);
    ~QwiSystem() override;
    void Close(bool now) override;
    // The System object's members (qwi_system_members.cpp).
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

    // The queue, under the lock.
    void QueueEvent(int eventId, int tie, const std::array<int32_t, 4>& args, EventHandler* handler);
    int AttachEventData(std::vector<uint8_t> block);
    void ClearEventQueue();
    // Destroys every object of the task, empties the queue and puts the
    // System object's own members back as they were made.
    void Reset();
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
    // The window that "wait" made modal; null when none.
    QwiObj* modalWindow = nullptr;
    // The task's socket table, made with its first Socket object.
    std::shared_ptr<void> sockets;
    // The dialog that a get or set opened and the worker waits for.
    std::shared_ptr<ShownDialog> shownDialog;
    // True while a set request sets one member directly: only such a set
    // may open a dialog, never one inside a 'set' or creation list, whose
    // later pairs could not wait for it.
    bool dialogSetAllowed = false;
    // The "APL" object that started this task as its child, while both
    // live: it hears of the child's signals.
    QwiObj* ownerTaskObject = nullptr;
};

// The 'draw' method and the 'autodraw' property of an object with a
// drawing list (qwi_drawing.cpp): 0 or an error number; a value that a
// drawing word answers becomes the pending result.
int SetDrawMember(QwiObj& object, int member, const uint8_t* value);
int GetDrawMember(QwiObj& object, int member, uint8_t* area, uint32_t size);
