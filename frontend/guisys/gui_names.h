// The GUI system's vocabulary: the tables of class, member and event names
// with their ids, and their lookups.  Synonyms are adjacent rows with one
// id; the first row of an id is the name reported for it.  The tables are
// constant and may be read from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "frontend/guisys/gui_ids.h"

namespace kovawin {

struct GuiName {
    const char* name;
    int id;
};

inline constexpr int GUI_CLASS_TABLE_ROWS = 57;
inline constexpr int GUI_MEMBER_TABLE_ROWS = gui_ids::MEMBER_NAME_ROWS;
inline constexpr int GUI_EVENT_TABLE_ROWS = gui_ids::EVENT_NAME_ROWS;

// Member ids: below "new" properties, from it methods; 10 a user property.
inline constexpr int MEMBER_COUNT = gui_ids::MEMBER_ID_LIMIT;
inline constexpr int FIRST_METHOD_ID = gui_ids::MEMBER_NEW;
inline constexpr int USER_PROPERTY_ID = 10;
inline constexpr int NO_MEMBER = -1;
// Event ids run from 1; 999 is no event.
inline constexpr int EVENT_COUNT = gui_ids::EVENT_ID_LIMIT;
inline constexpr int NO_EVENT = 999;
// Class ids: 255 is no class.
inline constexpr int NO_CLASS = 255;

std::span<const GuiName> GuiClassTable();
std::span<const GuiName> GuiMemberTable();
std::span<const GuiName> GuiEventTable();

// The member id of a name (lower case, bit 7 clear): 10 for a name that
// begins with the delta character (0x7B), the first equal row's id, or -1.
int PropertyNameToId(const std::string& name);
// The event id of a name that begins "on": the first row whose name, its
// capitals lowered, equals it; 999 otherwise.
int EventNameToId(const std::string& name);
// The first row's name for an event id; null when no row has it.
const char* EventIdToName(int id);
// The class id of a class name given in lower case, and the table's form
// of the name; 255 when no row has it.  Class names of other component
// systems are not registered on this platform.
int LookupGuiClass(const std::string& lower_name, const char** class_name);

}  // namespace kovawin
