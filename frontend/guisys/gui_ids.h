// The ids of the GUI system's members and events as constants, made from
// the lists in gui_members.def and gui_events.def, which also make the name
// tables (gui_names.cpp).  A constant defined twice does not compile.
#pragma once

#include <algorithm>
#include <initializer_list>

namespace kovawin::gui_ids {

// Properties and methods.
#define GUI_MEMBER(constant, id, name) inline constexpr int MEMBER_##constant = id;
#define GUI_MEMBER_SYNONYM(constant, name)
#include "frontend/guisys/gui_members.def"
#undef GUI_MEMBER
#undef GUI_MEMBER_SYNONYM

// The printer's name for the window pointer.
inline constexpr int MEMBER_HDC = MEMBER_WINPTR;

// Events.
#define GUI_EVENT(constant, id, name) inline constexpr int EVENT_##constant = id;
#define GUI_EVENT_SYNONYM(constant, name)
#include "frontend/guisys/gui_events.def"
#undef GUI_EVENT
#undef GUI_EVENT_SYNONYM

// One above the highest id of each list.
inline constexpr int MEMBER_ID_LIMIT = 1 + std::max({
#define GUI_MEMBER(constant, id, name) MEMBER_##constant,
#define GUI_MEMBER_SYNONYM(constant, name)
#include "frontend/guisys/gui_members.def"
#undef GUI_MEMBER
#undef GUI_MEMBER_SYNONYM
                                           });
inline constexpr int EVENT_ID_LIMIT = 1 + std::max({
#define GUI_EVENT(constant, id, name) EVENT_##constant,
#define GUI_EVENT_SYNONYM(constant, name)
#include "frontend/guisys/gui_events.def"
#undef GUI_EVENT
#undef GUI_EVENT_SYNONYM
                                          });

// Rows of the name tables, synonyms included.
inline constexpr int MEMBER_NAME_ROWS = 0
#define GUI_MEMBER(constant, id, name) +1
#define GUI_MEMBER_SYNONYM(constant, name) +1
#include "frontend/guisys/gui_members.def"
#undef GUI_MEMBER
#undef GUI_MEMBER_SYNONYM
    ;
inline constexpr int EVENT_NAME_ROWS = 0
#define GUI_EVENT(constant, id, name) +1
#define GUI_EVENT_SYNONYM(constant, name) +1
#include "frontend/guisys/gui_events.def"
#undef GUI_EVENT
#undef GUI_EVENT_SYNONYM
    ;

}  // namespace kovawin::gui_ids
