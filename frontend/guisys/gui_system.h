// The GUI system's services to the engine: the routing of property
// requests (2016 set, 2017 get) to the objects, the object factory and the
// tree, and the event services (2018 event queue, 2019 object open, 2020
// the current event's object).
//
// Each service runs on the task's worker thread and answers a result code
// (0, 4 area too small, 12 domain, 16 rank, 20 length, 24 not supported,
// 28 no value, 68 no memory, 88 no such object, 120 interrupt); array
// results are written as array records into the area given.  Work on
// objects (making, changing, destroying) is handed to the GUI thread, and
// the worker waits for it; the worker itself reads the tree, serves the
// handler texts, "self" and the event queue under the System lock.
//
// The task's System object is made at the task's first GUI request and
// destroyed with the task's windows.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/guisys/qwi.h"

namespace kovawin {

class APLTask;

// Sub-codes of request 2018.
inline constexpr int QUEUE_LIST = 3;
inline constexpr int QUEUE_TAKE = 4;
inline constexpr int QUEUE_WAIT_AND_TAKE = 5;
inline constexpr int QUEUE_HANDLER_TEXT = 6;
inline constexpr int QUEUE_RUN_NEXT = 7;
inline constexpr int QUEUE_CURRENT_EVENT = 8;
inline constexpr int QUEUE_CURRENT_DATA = 9;
inline constexpr int QUEUE_CURRENT_NAME = 10;

// The task's System object, made on first use.
QwiSystem* GuiSystemOf(APLTask& task);

// The tree.
QwiObj* FindGuiObject(QwiSystem* system, const std::string& first, const std::string& rest);
QwiObj* NextObjectInTree(QwiObj* object);
// Whether an object of class `class_id` may live inside an object of class
// `parent_class` (which has a control or not).
bool ClassAllowedIn(int class_id, int parent_class, bool parent_has_control);
// On the GUI thread: makes the object `first`.`rest` of the class that
// `value` names (a text, or a nested vector of the class and name/value
// pairs).
int CreateGuiObject(QwiSystem* system, const std::string& first, const std::string& rest, const uint8_t* value);
// Links an object made outside the factory (on the GUI thread) as the last
// child of its parent and gives it its tie.
void AdoptGuiObject(QwiObj* parent, QwiObj* object);
// On the GUI thread: the "set" method's name/value pairs.
int SetPropertyList(QwiObj* object, const uint8_t* value);
// Opens the window whose opening waits, if any (on the GUI thread),
// without taking the keyboard: the program opens it, and lines the user
// types go on where they went.
void CloseWaitWindow(APLTask& task);

// The requests.  `too_large` and `needed` say how big a result that did
// not fit is, when it is known.
int GuiSetProperty(APLTask& task, const std::string& first, const std::string& rest, const std::string& member,
                   const uint8_t* value);
int GuiGetProperty(APLTask& task, const std::string& first, const std::string& rest, const std::string& member,
                   uint8_t* area, uint32_t size, bool& too_large, int32_t& needed);
int ServeGuiEventRequest(APLTask& task, int sub_code, int a, int b, uint8_t* area, uint32_t size);
int GuiObjectIsOpen(APLTask& task, const std::string& name, uint8_t* area, uint32_t size);
int GetCurrentEventObjectName(APLTask& task, uint8_t* area, uint32_t size);

// Destroys the task's objects and its System object; on the GUI thread.
void DestroyGuiSystem(APLTask& task);

// Connects the services to the engine-request dispatcher and the task's
// teardown.
void InstallGuiSystem();

}  // namespace kovawin
