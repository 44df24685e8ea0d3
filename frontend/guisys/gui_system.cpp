// The GUI system's services to the engine (see gui_system.h).
#include "frontend/guisys/gui_system.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/app/engine_dispatch.h"
#include "frontend/core/task.h"
#include "frontend/guisys/control_browser.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/qwi_apl_task.h"
#include "frontend/guisys/qwi_automation.h"
#include "frontend/guisys/qwi_browser.h"
#include "frontend/guisys/qwi_ole.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_internet.h"
#include "frontend/guisys/qwi_edits.h"
#include "frontend/guisys/qwi_grid.h"
#include "frontend/guisys/qwi_lists.h"
#include "frontend/guisys/qwi_menus.h"
#include "frontend/guisys/qwi_movie.h"
#include "frontend/guisys/qwi_picture.h"
#include "frontend/guisys/qwi_printer.h"
#include "frontend/guisys/qwi_ranges.h"
#include "frontend/guisys/qwi_richedit.h"
#include "frontend/guisys/qwi_selector.h"
#include "frontend/guisys/qwi_shapes.h"
#include "frontend/guisys/qwi_splitter.h"
#include "frontend/guisys/qwi_timer.h"
#include "frontend/guisys/qwi_tree.h"
#include "frontend/guisys/qwi_window.h"
#include "frontend/guisys/qwi_chart.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/sessionwin.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// The System object named alone: the quad character or "#".
constexpr char QUAD_NAME = '\x4C';
constexpr char HASH_NAME = '\xA1';
constexpr char PATH_SEPARATOR = '.';
// Buffers filled up to this limit are declared one char larger, which leaves room for the
// terminating zero.
constexpr uint32_t NAME_LIMIT = 511;
constexpr uint8_t SEVEN_BITS = 0x7F;

// An event record: nine words; with the handler reference, ten.
constexpr uint32_t EVENT_WORDS = 9;
constexpr uint32_t RECORD_HEADER_BYTES = 16;
constexpr uint32_t MATRIX_HEADER_BYTES = 20;
// Header and ten words: 16 + 4 * 10 = 56.
constexpr uint32_t TAKEN_EVENT_AREA = 56;
// Header and nine words: 16 + 4 * 9 = 52.
constexpr uint32_t CURRENT_EVENT_AREA = 52;
constexpr uint32_t FULL_NAME_AREA = 360;
constexpr uint32_t NAME_RESULT_MARGIN = 32;
// A wait for events looks for an attention this often.
constexpr std::chrono::milliseconds WAIT_SLICE{100};

// Guards the task.system pointer only, so that two threads cannot each create a System. The tree,
// the handlers and the event queue are guarded by each System's own lock.
std::mutex systems_lock;

bool is_nested_vector(const uint8_t* value) {
    uint32_t word = 0;
    std::memcpy(&word, value + 8, sizeof word);
    return word == NESTED_VECTOR_WORD;
}

// The upper half of the word at offset 8 is the shape's length in bytes, so a quarter of it is the
// number of axes. With 8 there, two axes are read at offsets 12 and 16, and 3 by 4 gives 12. With
// no axes the loop does not run and a scalar counts as 1; an axis of zero makes the count 0.
uint32_t element_count_of(const uint8_t* value) {
    uint32_t word = 0, count = 1;
    std::memcpy(&word, value + 8, sizeof word);
    for (uint32_t axis = 0; axis < (word >> 16) / 4; ++axis) {
        uint32_t n = 0;
        std::memcpy(&n, value + 12 + 4 * axis, sizeof n);
        count *= n;
    }
    return count;
}

// Item i of a nested vector.
const uint8_t* nested_item(const uint8_t* value, uint32_t i) {
    // The offsets count from the start of the whole value, so the result points inside it and
    // lives only as long as it does. The caller keeps i below element_count_of(value), since
    // nothing here tests it.
    uint32_t offset = 0;
    std::memcpy(&offset, value + RECORD_HEADER_BYTES + 4 * i, sizeof offset);
    return value + offset;
}

// A member or event name read from an array: bit 7 of each character clear.
int name_of_item(const uint8_t* item, std::string& name) {
    char buffer[NAME_LIMIT + 1];
    if (int rc = ArrayToRawString(item, buffer, NAME_LIMIT)) return rc;
    name = buffer;
    for (char& c : name) c = char(uint8_t(c) & SEVEN_BITS);
    return OK;
}

// An empty text gives one empty part, not none, and "a..b" gives "a", "" and "b". Callers
// therefore test for an empty rest first, and a trailing dot reaches CreateGuiObject as an empty
// name, which it refuses.
std::vector<std::string> split_path(const std::string& rest) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = rest.find(PATH_SEPARATOR, start);
        parts.push_back(rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// Looks at direct children only and compares the case of letters as well. Null means that the name
// is free under this parent.
QwiObj* child_named(QwiObj* parent, const std::string& name) {
    for (QwiObj* c = parent->firstChild; c; c = c->nextSibling)
        if (c->name == name) return c;
    return nullptr;
}

// A new child goes to the end, so siblings stay in the order of their creation and
// NextObjectInTree visits them in that order. Callers hold the System lock, because the worker
// looks names up in the same links.
void append_child(QwiObj* parent, QwiObj* child) {
    QwiObj** link = &parent->firstChild;
    while (*link) link = &(*link)->nextSibling;
    *link = child;
}

bool is_window_class(int id) { return id == CLASS_WINDOW || id == CLASS_DIALOG || id == CLASS_DOCUMENT; }

// Classes allowed at the top level, and classes that only live inside a
// parent (the table of placements).
bool top_level_class(int id) {
    switch (id) {
        case 0: case 1: case 2: case 15: case 21: case 23: case 20: case 39: case 40: case 41: case 44:
        case 45: case 46: case 49: case 50: case 55: case 56: case 57: case 58: case 54: return true;
        default: return false;
    }
}

bool child_class(int id) {
    switch (id) {
        case 0: case 1: case 2: case 15: case 21: case 23: case 54: case 3: case 4: case 5: case 6: case 7:
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 16: case 17: case 18: case 22:
        case 26: case 27: case 28: case 29: case 30: case 33: case 34: case 36: case 37: case 38: case 48:
        case 51: case 52: case 53: case 60: case 47: return true;
        default: return false;
    }
}

}  // namespace

// The rules of placement, the first that applies deciding.
bool ClassAllowedIn(int c, int p, bool parent_has_control) {
    // Because the first matching branch decides, a later one cannot rescue a pair: class 26 under
    // parent 22 stops at the third rule with false, while under parent 27 it passes by the rule
    // after it. A class that matches no branch stays refused.
    bool allowed = false;
    if (is_window_class(c)) allowed = p == CLASS_WINDOW;
    else if (p == CLASS_WINDOW) allowed = c != 26 && c != 52;
    else if (c == 15 && parent_has_control) allowed = true;
    else if (p == 22 || p == 26) allowed = c != 26;
    else if (p == 27 && c == 26) allowed = true;
    else if (p == 21 && c == 21) allowed = true;
    else if (p == 51 && c == 52) allowed = true;
    else if (p == 18 && c == 54) allowed = true;
    else if (c == 23 && parent_has_control) allowed = true;
    else if (c == 4) {
        switch (p) {
            case 9: case 8: case 3: case 30: case 33: case 28: case 6: case 17: case 27: case 22: case 34:
            case 51: case 26: allowed = true; break;
            default: break;
        }
    }
    // Passing the chain is not enough, for the class must also be one that can live in a parent.
    // Class 20 gets through the broad rule for windows, but is not in child_class and is still
    // refused.
    return allowed && child_class(c);
}

namespace {

// The class's object, for the classes built so far; null for the others.
QwiObj* construct(int id, APLTask* task, const std::string& name, QwiObj* parent) {
    // Only the allocation is done here. CreateGuiObject links the object into the tree, gives it
    // its tie and opens it, and turns a null into NOT_SUPPORTED. Internet, automation, plug-in and
    // dialog classes are built by their own routines before this one is tried.
    switch (id) {
        case CLASS_WINDOW: return new QwiWindow(task, name, parent);
        case CLASS_DIALOG: return new QwiDialog(task, name, parent);
        case CLASS_DOCUMENT: return new QwiDocument(task, name, parent);
        case CLASS_BUTTON: return new QwiButton(task, name, parent);
        case CLASS_TOOL_BUTTON: return new QwiToolButton(task, name, parent);
        case CLASS_LABEL: return new QwiLabel(task, name, parent);
        case CLASS_CHECK: return new QwiCheckBox(task, name, parent);
        case CLASS_RADIO: return new QwiRadioButton(task, name, parent);
        case CLASS_MENU: return new QwiMenu(task, name, parent);
        case CLASS_IMAGELIST: return new QwiImageList(task, name, parent);
        case CLASS_CHART: return new QwiChart(task, name, parent);
        case CLASS_SERIES: return new QwiSeries(task, name, parent);
        case CLASS_LIST: return new QwiListBox(task, name, parent);
        case CLASS_COMBO: return new QwiCombo(task, name, parent);
        case CLASS_EDIT_FIELD: return new QwiEdit(task, name, parent);
        case CLASS_LINE: return new QwiLine(task, name, parent);
        case CLASS_RECTANGLE: return new QwiRectangle(task, name, parent);
        case CLASS_ROUND_RECT: return new QwiRoundRect(task, name, parent);
        case CLASS_ARC: return new QwiArc(task, name, parent);
        case CLASS_ICON: return new QwiIcon(task, name, parent);
        case CLASS_BEVEL: return new QwiBevel(task, name, parent);
        case CLASS_FRAME: return new QwiFrame(task, name, parent);
        case CLASS_TIMER: return new QwiTimer(task, name, parent);
        case CLASS_SCROLL: return new QwiScrollBar(task, name, parent);
        case CLASS_SPINNER: return new QwiSpinner(task, name, parent);
        case CLASS_TRACKBAR: return new QwiTrackBar(task, name, parent);
        case CLASS_PROGRESS: return new QwiProgressBar(task, name, parent);
        case CLASS_GRID: return new QwiGrid(task, name, parent);
        case CLASS_SELECTOR: return new QwiSelector(task, name, parent);
        case CLASS_PAGE: return new QwiPage(task, name, parent);
        case CLASS_SPLITTER: return new QwiSplitter(task, name, parent);
        case CLASS_PRINTER: return new QwiPrinter(task, name, parent);
        case CLASS_MOVIE: return new QwiMovie(task, name, parent);
        case CLASS_TREE: return new QwiTreeView(task, name, parent);
        case CLASS_RICH_EDIT: return new QwiRichEdit(task, name, parent);
        case CLASS_PICTURE: return new QwiPicture(task, name, parent);
        case CLASS_APL_TASK: return new QwiAPLTask(task, name, parent);
        case CLASS_BROWSER: return new QwiBrowser(task, name, parent);
        case CLASS_OLE_CONTAINER: return new QwiOLEContainer(task, name, parent);
        default: return nullptr;
    }
}

// Called after the object has been linked into the tree. All classes but CLASS_WINDOW take the
// next number of a running counter, with -1 as firstTie to show that they hold no window number.
void give_tie(QwiSystem* system, QwiObj* object) {
    if (object->classId != CLASS_WINDOW) {
        object->tie = system->nextTie++;
        object->firstTie = -1;
        return;
    }
    // A window takes the lowest number not in use, so a gap is filled again: with the first and
    // third numbers taken, it gets the second. Both ties of each object are compared, so a number
    // still held as a firstTie is not given out even where that object's tie differs from it.
    for (int n = FIRST_WINDOW_TIE;; ++n) {
        bool used = false;
        for (QwiObj* o = system; o && !used; o = NextObjectInTree(o)) used = o->tie == n || o->firstTie == n;
        if (!used) {
            object->tie = object->firstTie = n;
            return;
        }
    }
}

// One member set on the GUI thread, marked in the object's flags.
int set_member(QwiObj* object, int member, const uint8_t* value) {
    // The flag records a set that succeeded, so a refused value leaves it as it was. The range
    // test comes before the index because member can be an id with no flag of its own, such as
    // NO_MEMBER.
    int rc = object->SetProperty(member, value);
    if (rc == OK && member >= 0 && member < PROPERTY_FLAG_COUNT) object->setFlags[size_t(member)] = 1;
    return rc;
}

// One member of a name/value list: a hosted control and an automation
// object also take their own members by name, as when set alone.
int set_named(QwiObj* object, const std::string& name, const uint8_t* value) {
    // The order of the tests matters. User properties are taken first, for every kind of object. A
    // hosted or automation object then gets the name along with the id, so it can serve names that
    // have no built-in id. The four structural members skip that step and go to set_member.
    int member = PropertyNameToId(name);
    if (member == USER_PROPERTY_ID) return object->SetUserProperty(name, value);
    if (member != MEMBER_NEW && member != MEMBER_CREATE && member != MEMBER_SET && member != MEMBER_DELETE) {
        if (QwiOLE* hosted = AsHostedObject(object)) {
            int rc = hosted->SetPropertyByName(member, value, name);
            if (rc == OK && member >= 0 && member < PROPERTY_FLAG_COUNT) object->setFlags[size_t(member)] = 1;
            return rc;
        }
        if (QwiOLEClient* automation = AsAutomationObject(object))
            return automation->SetAutomationProperty(member, value, name);
    }
    // An unknown name is an error only here, after the objects with members of their own have had
    // their chance at it.
    if (member == NO_MEMBER) return DOMAIN;
    return set_member(object, member, value);
}

// Name/value pairs from item `first` of a nested vector.
int apply_pairs(QwiObj* object, const uint8_t* value, uint32_t first) {
    // For a create, item 0 is the class and `first` is 1, so five items make the pairs (1, 2) and
    // (3, 4). Work stops at the first failure and the pairs before it stay applied;
    // CreateGuiObject then destroys the whole object.
    uint32_t n = element_count_of(value);
    for (uint32_t i = first; i < n; i += 2) {
        std::string name;
        if (int rc = name_of_item(nested_item(value, i), name)) return rc;
        // An odd item at the end is a name without a value. It is found only when the loop gets
        // there, after the earlier pairs have been set.
        if (i + 1 >= n) return DOMAIN;
        const uint8_t* item = nested_item(value, i + 1);
        // Event names are tried before members, so a name that is both sets a handler. The event
        // is hooked only once its handler has been accepted.
        int event = object->EventNameToId(name);
        if (event != NO_EVENT) {
            if (int rc = object->SetEventHandler(event, item)) return rc;
            object->HookEvent(event);
            continue;
        }
        if (int rc = set_named(object, name, item)) return rc;
    }
    return OK;
}

// A set of one member alone, the only kind that may open a dialog (see
// QwiSystem::dialogSetAllowed).
template <typename Set>
int set_alone(QwiSystem* system, Set set) {
    // The flag is lowered by a destructor, so it also falls when the set throws; otherwise a later
    // set from a list could open a dialog.
    system->dialogSetAllowed = true;
    struct Allowed {
        bool& flag;
        ~Allowed() { flag = false; }
    } allowed{system->dialogSetAllowed};
    return set();
}

// Work for the GUI thread, with the class library's failures as 12.
template <typename Work>
int on_gui_thread(Work work) {
    // The work and this result are captured by reference, so RunOnGuiThread must not return before
    // the work is done. Exceptions are caught inside the callback, which keeps them from passing
    // through the GUI thread's own code.
    int rc = NO_MEMORY;
    RunOnGuiThread([&] {
        try {
            rc = work();
        } catch (const std::bad_alloc&) {
            rc = NO_MEMORY;
        } catch (...) {
            rc = DOMAIN;
        }
    });
    return rc;
}

// The nine words of an event, and the handler reference as a tenth.
void event_words(const QueuedEvent& e, int32_t* words) {
    // The caller's array needs five words plus one for each event argument. The handler reference
    // is not written here; take_event adds it behind them.
    words[0] = e.objectTie;
    words[1] = e.eventId;
    words[2] = e.time;
    words[3] = e.cursorY;
    words[4] = e.cursorX;
    for (size_t i = 0; i < e.eventArgs.size(); ++i) words[5 + i] = e.eventArgs[i];
}

int write_int_vector(uint8_t* area, uint32_t size, const int32_t* words, uint32_t n) {
    // The size is tested before anything is written, so a refused area is left untouched. The
    // header's second word is this total, data included: 52 bytes for nine words.
    uint32_t bytes = RECORD_HEADER_BYTES + 4 * n;
    if (bytes > size) return TOO_SMALL;
    uint32_t header[4] = {0, bytes, INT_VECTOR_WORD, n};
    std::memcpy(area, header, sizeof header);
    std::memcpy(area + RECORD_HEADER_BYTES, words, 4 * size_t(n));
    return OK;
}

// The oldest event leaves the queue; under the lock.
QueuedEvent take_oldest(QwiSystem* system) {
    // The queue is a ring and must not be empty here. The slot is reset after the move, so it
    // keeps neither handler nor data, and the head wraps from the last slot to 0. The handler
    // passes to the caller, who must release it or turn it into a reference.
    QueuedEvent e = std::move(system->events[size_t(system->eventHead)]);
    system->events[size_t(system->eventHead)] = QueuedEvent{};
    system->eventHead = system->eventHead + 1 == EVENT_QUEUE_SIZE ? 0 : system->eventHead + 1;
    --system->eventCount;
    return e;
}

// Sub-codes 4 and 5: the oldest event and a reference to its handler.
int take_event(QwiSystem* system, uint8_t* area, uint32_t size) {
    // The caller has already found an event under this same lock and still holds it, so the lock
    // must be one that a thread can take twice. The caller also checks the area's size first,
    // because a failed write at the end would lose the event.
    std::lock_guard guard(system->lock);
    QueuedEvent e = take_oldest(system);
    int32_t words[EVENT_WORDS + 1];
    event_words(e, words);
    words[EVENT_WORDS] = system->GiveReference(e.handler);
    return write_int_vector(area, size, words, EVENT_WORDS + 1);
}

bool attention_wanted(APLTask& task) { return task.attention_pending && task.attention_armed; }

// The user's interrupt ends a wait for events whether or not the task's
// attention is armed; an armed one is taken here (the interpreter is told
// by the result), so that a wait begun after it does not end at once.
bool poll_attention(APLTask& task) {
    if (!task.attention_pending) return false;
    if (task.attention_armed) task.attention_pending = 0;
    return true;
}

// Waits one slice for an event to be queued.
void wait_slice(QwiSystem* system) {
    // The count is tested under the lock that the wait then gives up, so an event queued just
    // before the wait is not missed. The wait can end early or with nothing queued, so callers
    // look at the queue again.
    std::unique_lock guard(system->lock);
    if (system->eventCount == 0) system->queued.wait_for(guard, WAIT_SLICE);
}

void release_gui_system(APLTask& task) { DestroyGuiSystem(task); }

// FireEvent answers more than 1 when a handler took the event.
bool quit_menu(APLTask& task) { return task.system && task.system->FireEvent(EVENT_QUIT_MENU) > 1; }

}  // namespace

// The first use creates the System, and it then belongs to the task until DestroyGuiSystem. Code
// that must not bring one into being reads task.system under systems_lock instead.
QwiSystem* GuiSystemOf(APLTask& task) {
    std::lock_guard guard(systems_lock);
    if (!task.system) task.system = new QwiSystem(&task);
    return task.system;
}

// The tree must not change during the walk: the worker holds the System lock, and the GUI thread,
// which changes the tree, can call this without it. For first "f" and rest "a.b" it finds f under
// the System, then a, then b, and gives null at the first name missing.
QwiObj* FindGuiObject(QwiSystem* system, const std::string& first, const std::string& rest) {
    QwiObj* object = nullptr;
    if (first.size() == 1 && (first[0] == QUAD_NAME || first[0] == HASH_NAME)) {
        object = system;
    } else {
        object = child_named(system, first);
        if (!object) return nullptr;
    }
    // split_path would make one empty part of an empty rest, and the walk would then look for a
    // child with no name.
    if (rest.empty()) return object;
    for (const std::string& part : split_path(rest)) {
        object = child_named(object, part);
        if (!object) return nullptr;
    }
    return object;
}

// A walk from parent to children: for a System holding A, which holds A1, and then B, it goes
// System, A, A1, B, null. When a branch ends it climbs to the nearest ancestor with a next
// sibling, so a walk begun inside a subtree runs on beyond it.
QwiObj* NextObjectInTree(QwiObj* object) {
    if (object->firstChild) return object->firstChild;
    for (QwiObj* o = object; o; o = o->parent)
        if (o->nextSibling) return o->nextSibling;
    return nullptr;
}

// The value is a class name, or a nested vector with the class first and name/value pairs after
// it. Failures before the object is linked leave no new object; a failing pair after that destroys
// it. GuiSetProperty calls this on the GUI thread, as the widgets require.
int CreateGuiObject(QwiSystem* system, const std::string& first, const std::string& rest, const uint8_t* value) {
    if (!value) return DOMAIN;
    const uint8_t* class_item = value;
    bool nested = is_nested_vector(value);
    if (nested) {
        if (element_count_of(value) == 0) return DOMAIN;
        class_item = nested_item(value, 0);
    }
    // The typed text is kept as it is, for the ProgID lookup further down. Only a copy is lowered
    // for the built-in class names, and only the letters A to Z.
    char class_text[NAME_LIMIT + 1];
    if (ArrayToAnsiString(class_item, class_text, NAME_LIMIT) != OK) return DOMAIN;
    std::string lower = class_text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const char* class_name = nullptr;
    int id = LookupGuiClass(lower, &class_name);
    // A registered ProgID: an object on the bus at the top level, a
    // control plug-in's control under a form.  Given as typed: a ProgID
    // that names a bus object directly keeps the case of its names.
    AutomationEntry automation;
    if (id == NO_CLASS && FindAutomationClass(class_text, automation)) {
        // The two sides are equal in just the wrong cases: a control at the top level, or a bus
        // object under a parent.
        if (rest.empty() == automation.IsControl()) return DOMAIN;
        id = automation.IsControl() ? CLASS_OCX : CLASS_AUTOMATION;
        class_name = "";
    }
    if (id == NO_CLASS) return DOMAIN;

    QwiObj* parent = system;
    std::string name = first;
    if (rest.empty()) {
        if (child_named(system, first) || !top_level_class(id)) return DOMAIN;
    } else {
        // For rest "a.b" the parent is the child a of first, and the new name is b. A missing
        // ancestor gives NO_OBJECT, while a name in use or a class not allowed there gives DOMAIN.
        parent = child_named(system, first);
        if (!parent) return NO_OBJECT;
        std::vector<std::string> parts = split_path(rest);
        name = parts.back();
        parts.pop_back();
        for (const std::string& part : parts) {
            parent = child_named(parent, part);
            if (!parent) return NO_OBJECT;
        }
        if (child_named(parent, name) || !ClassAllowedIn(id, parent->classId, parent->control != nullptr)) return DOMAIN;
    }
    if (name.empty() || name.size() > OBJECT_NAME_LIMIT) return DOMAIN;
    // There is one slot for a window waiting to be opened. The earlier window is opened now, since
    // putting the new one in the slot would leave it unopened.
    if (is_window_class(id) && system->pendingOpen) CloseWaitWindow(*system->task);

    QwiObj* object = nullptr;
    // These makers can fail with a code of their own. They return before anything is linked, so
    // there is nothing to undo.
    if (IsInternetClass(id)) {
        if (int rc = ConstructInternetObject(id, system->task, name, parent, object)) return rc;
    } else if (id == CLASS_AUTOMATION) {
        if (int rc = QwiOLEClient::Make(system->task, name, parent, automation, object)) return rc;
    } else if (id == CLASS_OCX) {
        if (int rc = QwiOCX::Make(system->task, name, parent, automation, object)) return rc;
    } else if (IsDialogClass(id)) {
        object = ConstructDialogObject(id, system->task, name, parent);
    } else {
        object = construct(id, system->task, name, parent);
    }
    // A class whose objects are not built on this front end yet.
    if (!object) return NOT_SUPPORTED;
    object->className = class_name;
    // A window is not opened by its own creation. It waits in this slot while later requests fill
    // it, until CloseWaitWindow opens it.
    if (is_window_class(id)) system->pendingOpen = object;
    {
        // The GUI thread changes the links under the lock because the worker walks them under it
        // when it looks up names.
        std::lock_guard guard(system->lock);
        append_child(parent, object);
    }
    give_tie(system, object);
    // The pairs are applied when the object is already in the tree and has its tie. After a
    // failure it must therefore leave through Destroy, not a plain delete.
    int rc = nested ? apply_pairs(object, value, 1) : OK;
    if (rc != OK) {
        object->Destroy();
        return rc;
    }
    // Everything but the pending window opens at once, after its pairs, so it first appears with
    // the values it was given.
    if (object != system->pendingOpen) object->Open();
    return OK;
}

// Takes in an object built elsewhere. It tests neither the name nor the placement and does not
// open the object, so those are the caller's part. As in CreateGuiObject, linking comes before the
// tie.
void AdoptGuiObject(QwiObj* parent, QwiObj* object) {
    QwiSystem* system = parent->System();
    {
        std::lock_guard guard(system->lock);
        append_child(parent, object);
    }
    give_tie(system, object);
}

// Here the pairs begin at item 0, as there is no class. Event names are not looked up, unlike in a
// create. With three items the first pair is set before the third gives DOMAIN, and pairs already
// set are not taken back.
int SetPropertyList(QwiObj* object, const uint8_t* value) {
    if (!value || !is_nested_vector(value)) return DOMAIN;
    uint32_t n = element_count_of(value);
    if (n < 2) return LENGTH;
    for (uint32_t i = 0; i < n; i += 2) {
        std::string name;
        if (int rc = name_of_item(nested_item(value, i), name)) return rc;
        if (i + 1 >= n) return DOMAIN;
        if (int rc = set_named(object, name, nested_item(value, i + 1))) return rc;
    }
    return OK;
}

void CloseWaitWindow(APLTask& task) {
    QwiSystem* system = GuiSystemOf(task);
    RunOnGuiThread([system] {
        QwiObj* window = system->pendingOpen;
        if (!window) return;
        // The slot is emptied before Open, so a request that comes back here while the window is
        // opening finds nothing to do and does not open it twice.
        system->pendingOpen = nullptr;
        // The attribute also tells a window manager not to focus it.
        QWidget* form = window->control ? window->control->window() : nullptr;
        // The old state is kept so that a form which already had the attribute has it afterwards
        // too; the others lose it again and can take the focus when shown later.
        bool quiet_before = form && form->testAttribute(Qt::WA_ShowWithoutActivating);
        if (form) form->setAttribute(Qt::WA_ShowWithoutActivating);
        window->Open();
        if (form) form->setAttribute(Qt::WA_ShowWithoutActivating, quiet_before);
    });
}

namespace {

// At the prompt and on the engine's request: the keyboard stays with the
// window that has it (the session, as a rule), so that lines typed ahead
// go on into it; a click on the form gives it the keyboard.
void open_pending_window(APLTask& task) {
    {
        // CloseWaitWindow creates a System where there is none. This test keeps a task that has
        // not used the GUI from getting one at the prompt.
        std::lock_guard guard(systems_lock);
        if (!task.system) return;
    }
    CloseWaitWindow(task);
}

// A line goes to the engine while a window is modal: the session's windows
// wait with it, and the modal window takes the keyboard.
void modal_window_line(APLTask& task) {
    QwiSystem* system;
    {
        std::lock_guard guard(systems_lock);
        // Only the pointer is read under systems_lock, which is free again before any message or
        // widget call.
        system = task.system;
    }
    if (!system || !system->modalWindow || !system->modalWindow->control) return;
    if (task.shell) task.shell->SendShellMessage(KIND_NONE, SM_DISABLE, 0, 0);
    QWidget* form = system->modalWindow->control->window();
    form->show();
    form->setEnabled(true);
    form->raise();
    form->activateWindow();
}

// The task's forms at the top level that are on screen, for the Window
// menu.  The tree changes on the GUI thread only, where this runs, so it
// is read without the System lock (a worker may hold that while it waits
// for the GUI thread).
std::vector<QWidget*> gui_system_forms(APLTask& task) {
    std::vector<QWidget*> forms;
    QwiSystem* system = nullptr;
    {
        std::lock_guard guard(systems_lock);
        system = task.system;
    }
    if (!system) return forms;
    for (QwiObj* o = system->firstChild; o; o = o->nextSibling)
        if (o->classId == CLASS_WINDOW && o->control && o->control->isVisible()) forms.push_back(o->control);
    return forms;
}

}  // namespace

// Chooses the thread and the routine for a set. Events, structural members and ordinary controls
// go to the GUI thread, hosted controls go there by name, and automation members, user properties
// and the internet objects are served on the worker. A missing object is no error until the member
// is known, since the request may be the one that creates it.
int GuiSetProperty(APLTask& task, const std::string& first, const std::string& rest, const std::string& member,
                   const uint8_t* value) {
    QwiSystem* system = GuiSystemOf(task);
    {
        std::lock_guard guard(system->lock);
        // The result of an earlier set is dropped, so that the engine's read after this one cannot
        // pick it up.
        system->hasPendingResult = false;
        system->pendingResult.clear();
    }
    QwiObj* object = nullptr;
    {
        std::lock_guard guard(system->lock);
        object = FindGuiObject(system, first, rest);
        // The target is kept in the System and not just in a local, and the work on the GUI thread
        // reads it from there, answering NO_OBJECT if it is null by then.
        system->requestTarget = object;
    }
    QwiOLEClient* automation = object ? AsAutomationObject(object) : nullptr;
    QwiOLE* hosted = object ? AsHostedObject(object) : nullptr;
    // Automation and hosted objects look the name up among their own events; other objects use the
    // common table.
    int event = automation ? automation->EventNameToId(member)
                : hosted   ? hosted->EventNameToId(member)
                : object   ? EventNameToId(member)
                           : NO_EVENT;
    int id = NO_MEMBER;
    if (event == NO_EVENT) {
        id = PropertyNameToId(member);
        // A hosted control's members by name, on the GUI thread; the
        // built-in ones are marked set as for every object.
        if (hosted && id != MEMBER_NEW && id != MEMBER_CREATE && id != MEMBER_SET && id != MEMBER_DELETE &&
            id != USER_PROPERTY_ID) {
            int rc = on_gui_thread([&]() -> int {
                QwiOLE* target = system->requestTarget ? AsHostedObject(system->requestTarget) : nullptr;
                if (!target) return NO_OBJECT;
                int done = set_alone(system, [&] { return target->SetPropertyByName(id, value, member); });
                if (done == OK && id >= 0 && id < PROPERTY_FLAG_COUNT) target->setFlags[size_t(id)] = 1;
                return done;
            });
            if (rc == DIALOG_SHOWN) rc = AwaitShownDialog(system, [&task] { return attention_wanted(task); }, nullptr);
            return rc;
        }
        // An automation object's own members are served on the worker, by
        // name, after its built-in ones.
        if (automation && id != MEMBER_NEW && id != MEMBER_CREATE && id != MEMBER_SET && id != MEMBER_DELETE &&
            id != USER_PROPERTY_ID)
            return automation->SetAutomationProperty(id, value, member);
        // An unknown name is DOMAIN only for an object that exists. Without one the request goes
        // on and ends as NO_OBJECT.
        if (object && id == NO_MEMBER) return DOMAIN;
        // User properties are kept by the worker, under the System lock.
        if (id == USER_PROPERTY_ID) return object ? object->SetUserProperty(member, value) : NO_OBJECT;
    }
    // The socket, mail and HTTP objects are served here, on the worker.
    if (object && event == NO_EVENT && ServedOnWorker(object->classId) && id != MEMBER_NEW && id != MEMBER_CREATE &&
        id != MEMBER_SET)
        return set_member(object, id, value);
    int rc = on_gui_thread([&]() -> int {
        QwiObj* target = system->requestTarget;
        if (event != NO_EVENT) {
            if (!target) return NO_OBJECT;
            int rc = target->SetEventHandler(event, value);
            if (rc == OK) target->HookEvent(event);
            return rc;
        }
        // A create removes an object of the same name first, since CreateGuiObject refuses a name
        // in use; MEMBER_NEW leaves the old one and gets that refusal. The old object stays gone
        // even if the new one cannot be made.
        if (id == MEMBER_CREATE && target) {
            target->Destroy();
            target = nullptr;
        }
        if (id == MEMBER_NEW || id == MEMBER_CREATE) return CreateGuiObject(system, first, rest, value);
        if (!target) return NO_OBJECT;
        // A list is not wrapped in set_alone, so the sets inside it may not open a dialog.
        if (id == MEMBER_SET) return SetPropertyList(target, value);
        return set_alone(system, [&] { return set_member(target, id, value); });
    });
    // A dialog opened by the set: the worker waits for it here, and the
    // routine that finishes it gives the set's result.
    if (rc == DIALOG_SHOWN) rc = AwaitShownDialog(system, [&task] { return attention_wanted(task); }, nullptr);
    return rc;
}

// An empty member name asks for the result left by the last set; any other name reads an event
// handler or a member. When the area is too small, too_large and needed can tell the caller what
// size to try next.
int GuiGetProperty(APLTask& task, const std::string& first, const std::string& rest, const std::string& member,
                   uint8_t* area, uint32_t size, bool& too_large, int32_t& needed) {
    QwiSystem* system = GuiSystemOf(task);
    too_large = false;
    needed = 0;
    system->tooLarge = false;
    system->neededSize = 0;
    if (member.empty()) {
        // The engine reads the pending result after every set under the
        // name it was given, which a rename has just made stale: the name
        // is not looked up.
        std::lock_guard guard(system->lock);
        if (!system->hasPendingResult) return MakeEmptyMatrix(area);
        // The result must be smaller than the area, not equal: 100 bytes need an area of at least
        // 101. On this return it stays pending, so a retry with a larger area still finds it; it
        // is cleared only after the copy.
        if (system->pendingResult.size() >= size) {
            too_large = true;
            needed = int32_t(system->pendingResult.size());
            return TOO_SMALL;
        }
        std::memcpy(area, system->pendingResult.data(), system->pendingResult.size());
        system->pendingResult.clear();
        system->hasPendingResult = false;
        return OK;
    }
    {
        std::lock_guard guard(system->lock);
        system->hasPendingResult = false;
        system->pendingResult.clear();
    }
    int id = PropertyNameToId(member);
    QwiOLEClient* requested_automation = nullptr;
    bool requested_hosted = false;
    {
        // What the worker serves itself it reads under the lock, which the
        // GUI thread holds while it changes the tree or the handlers.
        std::lock_guard guard(system->lock);
        QwiObj* object = FindGuiObject(system, first, rest);
        QwiOLEClient* automation = object ? AsAutomationObject(object) : nullptr;
        QwiOLE* hosted = object ? AsHostedObject(object) : nullptr;
        if (object) {
            int event = automation ? automation->EventNameToId(member)
                        : hosted   ? hosted->EventNameToId(member)
                                   : EventNameToId(member);
            // Events come before members here too, and the handler is read while the lock still
            // keeps it from changing.
            if (event != NO_EVENT) return object->GetEventHandler(event, area, size);
        }
        if (!object) {
            // Two reads of a missing object are not errors: a delete gives an empty matrix, as
            // there is nothing to do, and MEMBER_SELF gives an empty text, which lets a program
            // test whether the object exists.
            if (id == MEMBER_DELETE) return MakeEmptyMatrix(area);
            if (id == MEMBER_SELF) return MakeCharVector(area, "", size);
            return NO_OBJECT;
        }
        if (id == MEMBER_SELF) return object->GetProperty(id, area, size);
        if (id == USER_PROPERTY_ID) {
            int rc = object->GetUserProperty(member, area, size);
            too_large = system->tooLarge;
            needed = system->neededSize;
            return rc;
        }
        // Only the route is noted under the lock; the call itself follows after the lock is
        // released. Deletes are left out, so they go to the GUI thread, where the tree is changed.
        if (automation && id != MEMBER_DELETE) {
            requested_automation = automation;
        } else if (hosted && id != MEMBER_DELETE) {
            requested_hosted = true;
        } else if (id == NO_MEMBER) {
            return DOMAIN;
        }
        system->requestTarget = object;
    }
    QwiObj* target = system->requestTarget;
    if (requested_automation) {
        int rc = requested_automation->GetAutomationProperty(id, area, size, member);
        too_large = system->tooLarge;
        needed = system->neededSize;
        return rc;
    }
    if (ServedOnWorker(target->classId) && id != MEMBER_DELETE) {
        int rc = target->GetProperty(id, area, size);
        too_large = system->tooLarge;
        needed = system->neededSize;
        return rc;
    }
    int rc = on_gui_thread([&]() -> int {
        if (!system->requestTarget) return NO_OBJECT;
        if (requested_hosted) {
            QwiOLE* hosted = AsHostedObject(system->requestTarget);
            return hosted ? hosted->GetPropertyByName(id, area, size, member) : NO_OBJECT;
        }
        return system->requestTarget->GetProperty(id, area, size);
    });
    // A dialog opened by "show": the worker waits for its answer here.
    if (rc == DIALOG_SHOWN) rc = AwaitShownDialog(system, [&task] { return attention_wanted(task); }, area);
    // Copied after any wait for a dialog, so the values belong to the final answer.
    too_large = system->tooLarge;
    needed = system->neededSize;
    return rc;
}

// Sub-codes that take an event change the queue, while the QUEUE_CURRENT ones read the event last
// taken by QUEUE_RUN_NEXT and can be repeated. The pending window is opened first, as a form not
// yet on screen could not give the user anything to act on.
int ServeGuiEventRequest(APLTask& task, int sub_code, int a, int, uint8_t* area, uint32_t size) {
    CloseWaitWindow(task);
    QwiSystem* system = GuiSystemOf(task);
    switch (sub_code) {
        case QUEUE_LIST: {
            std::lock_guard guard(system->lock);
            // The lock is held from the count to the last event, so the matrix has exactly this
            // many rows. Three events need 20 + 36 * 3 = 128 bytes. The size is tested before the
            // first event is taken, so a refused call loses none.
            uint32_t count = uint32_t(system->eventCount);
            uint32_t bytes = MATRIX_HEADER_BYTES + 4 * EVENT_WORDS * count;
            if (bytes > size) return TOO_SMALL;
            uint32_t header[5] = {0, bytes, INT_MATRIX_WORD, count, EVENT_WORDS};
            std::memcpy(area, header, sizeof header);
            for (uint32_t i = 0; i < count; ++i) {
                QueuedEvent e = take_oldest(system);
                int32_t words[EVENT_WORDS];
                event_words(e, words);
                std::memcpy(area + MATRIX_HEADER_BYTES + 4 * EVENT_WORDS * i, words, sizeof words);
                // The matrix has no column for the handler, so the hold that the event had on it
                // ends here.
                system->ReleaseHandler(e.handler);
            }
            return OK;
        }
        case QUEUE_TAKE:
        case QUEUE_WAIT_AND_TAKE: {
            // Tested before the wait and before an event leaves the queue, because an event
            // already taken could not be put back.
            if (size < TAKEN_EVENT_AREA) return TOO_SMALL;
            for (;;) {
                // Sockets get their turn in each round, before the queue is looked at and without
                // the lock held here, so an event they queue is found in the same round.
                PollSockets(system);
                {
                    std::lock_guard guard(system->lock);
                    if (system->eventCount != 0) return take_event(system, area, size);
                }
                if (sub_code == QUEUE_TAKE) return MakeEmptyVector(area);
                wait_slice(system);
                // Looked at after each slice, so an interrupt is noticed within about 100
                // milliseconds. An event that came in the same slice stays queued for the next
                // request.
                if (poll_attention(task)) return INTERRUPT;
            }
        }
        case QUEUE_HANDLER_TEXT: {
            std::lock_guard guard(system->lock);
            EventHandler* handler = a != 0 ? system->FindReference(a) : nullptr;
            if (!handler) return DOMAIN;
            // The reference stays until its text has been given whole, so
            // that a retry with a larger area finds it.
            int rc = MakeCharVector(area, handler->text.c_str(), size);
            if (rc == OK) system->DropReference(a);
            return rc;
        }
        case QUEUE_RUN_NEXT: {
            PollSockets(system);
            bool empty = false;
            {
                std::lock_guard guard(system->lock);
                empty = system->eventCount == 0;
            }
            // An armed attention comes before the events, which stay queued. With nothing queued
            // and a nonzero argument, one slice is waited and the answer is still empty; an event
            // that came meanwhile is taken by the next call.
            if (empty || attention_wanted(task)) {
                if (a != 0 && empty) wait_slice(system);
                return MakeEmptyVector(area);
            }
            std::lock_guard guard(system->lock);
            EventHandler* handler = system->events[size_t(system->eventHead)].handler;
            // The event stays queued until its text fits the area.
            if (RECORD_HEADER_BYTES + handler->text.size() + 4 > size) return TOO_SMALL;
            QueuedEvent e = take_oldest(system);
            // From here the QUEUE_CURRENT sub-codes and GetCurrentEventObjectName answer for this
            // event, until the next one is run.
            system->currentEvent = std::move(e);
            system->currentEventObject = handler->object;
            int rc = MakeCharVector(area, handler->text.c_str(), size);
            // The text has been copied and the object noted, so the handler is no longer needed.
            // The pointer is cleared before the release, because the current event outlives the
            // call and must not point to a handler that may be gone.
            system->currentEvent.handler = nullptr;
            system->ReleaseHandler(handler);
            return rc;
        }
        case QUEUE_CURRENT_EVENT: {
            if (size < CURRENT_EVENT_AREA) return TOO_SMALL;
            std::lock_guard guard(system->lock);
            int32_t words[EVENT_WORDS];
            event_words(system->currentEvent, words);
            return write_int_vector(area, size, words, EVENT_WORDS);
        }
        case QUEUE_CURRENT_DATA: {
            std::lock_guard guard(system->lock);
            // The bytes are copied as they stand, with no header added, so the event must carry a
            // complete array. As with a pending result, the area has to be larger than the data,
            // not equal to it.
            const std::vector<uint8_t>& data = system->currentEvent.data;
            if (data.empty()) return MakeCharVector(area, "", size);
            if (data.size() >= size) return TOO_SMALL;
            std::memcpy(area, data.data(), data.size());
            return OK;
        }
        case QUEUE_CURRENT_NAME: {
            std::lock_guard guard(system->lock);
            // An object's own events (a hosted control's) are named by it.
            std::string name = system->currentEventObject
                                   ? system->currentEventObject->EventIdToName(system->currentEvent.eventId)
                                   : "";
            return MakeCharVectorFromAnsi(area, name.c_str(), size);
        }
        default: return NOT_SUPPORTED;
    }
}

int GuiObjectIsOpen(APLTask& task, const std::string& name, uint8_t* area, uint32_t) {
    CloseWaitWindow(task);
    QwiSystem* system = GuiSystemOf(task);
    // Only the first dot divides the name: "f.a.b" gives "f" and "a.b", and without a dot the
    // whole name is the first part.
    size_t dot = name.find(PATH_SEPARATOR);
    std::string first = name.substr(0, dot);
    std::string rest = dot == std::string::npos ? "" : name.substr(dot + 1);
    bool open = false;
    RunOnGuiThread([&] {
        QwiObj* object = FindGuiObject(system, first, rest);
        // The object must be both opened and visible. A name that is not found gives 0, not an
        // error.
        open = object && object->opened && object->visible;
    });
    return MakeIntegerScalar(area, open ? 1 : 0);
}

int GetCurrentEventObjectName(APLTask& task, uint8_t* area, uint32_t size) {
    // The first test keeps the unsigned subtraction from wrapping to a huge number when size is
    // below 32. Together the two ask for at least 32 + 360 = 392 bytes.
    if (size < NAME_RESULT_MARGIN || size - NAME_RESULT_MARGIN < FULL_NAME_AREA) return TOO_SMALL;
    QwiSystem* system = GuiSystemOf(task);
    std::lock_guard guard(system->lock);
    QwiObj* object = system->currentEventObject;
    return MakeCharVector(area, object ? object->GetFullName().c_str() : "", size);
}

// The pointer is taken out of the task under the lock before the teardown, so no other caller can
// fetch a System being destroyed, and a second call finds null and returns. The queue is cleared
// after Destroy, so events queued during it go too.
void DestroyGuiSystem(APLTask& task) {
    QwiSystem* system = nullptr;
    {
        std::lock_guard guard(systems_lock);
        system = task.system;
        task.system = nullptr;
    }
    if (!system) return;
    system->Destroy();
    system->ClearEventQueue();
    delete system;
}

// Fills the tables of function pointers through which the engine and the front end reach this
// code, so it must run before the first GUI request. Installing again stores the same pointers.
void InstallGuiSystem() {
    gui_request_services.set_property = GuiSetProperty;
    gui_request_services.get_property = GuiGetProperty;
    gui_request_services.event_queue = ServeGuiEventRequest;
    gui_request_services.object_is_open = GuiObjectIsOpen;
    gui_request_services.current_event_object = GetCurrentEventObjectName;
    gui_request_services.open_pending_window = open_pending_window;
    front_end_services.modal_window_line = modal_window_line;
    GuiSystemForms = gui_system_forms;
    front_end_services.release_gui_system = release_gui_system;
    front_end_services.quit_menu = quit_menu;
    InstallChildTaskServices();
    OpenControlBrowser = [](APLShell* shell, QWidget* owner) { ShowControlBrowser(shell, owner); };
}

}  // namespace kovawin
