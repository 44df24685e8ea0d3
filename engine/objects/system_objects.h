// System objects: instances that stand for objects of the front end's GUI
// system, reached with the task's GUI requests.  Each is named
// "sysobj_<handle>", the handle taken from a counter of the task (the first
// object of a task is 1); the front end's System object has the handle -1
// and is named ⎕.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/workspace.h"

inline constexpr int64_t SYSTEM_OBJECT_HANDLE = -1;

// The front end's name of the system object with `handle`.
std::string system_object_name(int64_t handle);
// The front end's name of object n: that of its system object, or "???"
// for an object that is no system object or whose front-end object was
// deleted.
std::string gui_object_name(uint64_t n, Workspace* ws);

// Asks the front end (GUI property get) for `member` of `object` with the
// argument text; the reply's array is written into `area` (`size` bytes),
// which first holds an empty 0-by-0 integer matrix.  0 or the error number:
// 4 when the size is under 256, 88 without a front end.
uint32_t query_front_end_object(const std::string& member, const std::string& object, const std::string& argument,
                                uint8_t* area, uint64_t size);
// Has the front end set `member` (or perform an action) of `object` with the
// text and the value (an array block in the workspace, or null for none).
uint32_t gui_set_property_request(const std::string& member, const std::string& object, const std::string& text,
                                  const uint8_t* value);

// The front end's object of `handle` deleted (for a handle of 1 or more).
void delete_system_object(int64_t handle, Workspace* ws);

// ⎕NEW of a system object: the class text of the right argument; "system"
// stands for the System object itself.  Pushes the reference.
void new_system_object(Workspace* ws);
