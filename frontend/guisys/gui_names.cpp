// The GUI system's name tables (see gui_names.h).
#include "frontend/guisys/gui_names.h"

#include <cctype>
#include <initializer_list>

namespace kovawin {

namespace {

// The delta character, with which a user property's name begins.
constexpr char USER_PROPERTY_MARK = 0x7B;

// Synonyms such as "Radio" and "Option", both 8, are separate rows. The row count is fixed in the
// header: too many rows do not compile, but too few would leave rows with a null name, which the
// lookups would read through, so change both together.
constexpr GuiName CLASS_TABLE[GUI_CLASS_TABLE_ROWS] = {
    {"Edit", 7}, {"Button", 3}, {"Check", 9}, {"Radio", 8}, {"Option", 8}, {"Label", 4}, {"Static", 4},
    {"Form", 0}, {"Window", 0}, {"Dialog", 1}, {"Document", 2}, {"List", 6}, {"Icon", 5}, {"Picture", 18},
    {"Timer", 15}, {"Scroll", 16}, {"Combo", 17}, {"PopUp", 17}, {"Movie", 10}, {"Media", 10}, {"Line", 11},
    {"Rectangle", 12}, {"RoundRect", 13}, {"Arc", 14}, {"Printer", 20}, {"System", 19}, {"Menu", 21},
    {"Frame", 22}, {"Imagelist", 23}, {"Page", 26}, {"Selector", 27}, {"Progress", 28}, {"RichEdit", 29},
    {"Spinner", 30}, {"Trackbar", 33}, {"Tree", 34}, {"Bevel", 37}, {"Splitter", 38}, {"OLEContainer", 48},
    {"MsgBox", 39}, {"OpenFile", 40}, {"SaveFile", 41}, {"ChooseDir", 44}, {"ChooseFont", 45},
    {"ChooseColor", 46}, {"ChooseColour", 46}, {"Grid", 36}, {"APL", 50}, {"Chart", 51}, {"Series", 52},
    {"Image", 54}, {"Browser", 53}, {"Socket", 55}, {"Getmail", 56}, {"Sendmail", 57}, {"HTTPClient", 58},
    {"ToolButton", 60},
};

// The bound is counted from the same list, so rows and size cannot drift apart. A synonym row
// takes the id of the constant it names.
constexpr GuiName MEMBER_TABLE[GUI_MEMBER_TABLE_ROWS] = {
#define GUI_MEMBER(constant, id, name) {name, gui_ids::MEMBER_##constant},
#define GUI_MEMBER_SYNONYM(constant, name) {name, gui_ids::MEMBER_##constant},
#include "frontend/guisys/gui_members.def"
#undef GUI_MEMBER
#undef GUI_MEMBER_SYNONYM
};

constexpr GuiName EVENT_TABLE[GUI_EVENT_TABLE_ROWS] = {
#define GUI_EVENT(constant, id, name) {name, gui_ids::EVENT_##constant},
#define GUI_EVENT_SYNONYM(constant, name) {name, gui_ids::EVENT_##constant},
#include "frontend/guisys/gui_events.def"
#undef GUI_EVENT
#undef GUI_EVENT_SYNONYM
};

// Each id has one first row: two first rows with one id would leave the
// second's name unreported and its constant a silent alias of the first.
constexpr bool first_rows_distinct(std::initializer_list<int> ids) {
    // Compares each pair once; it runs while compiling, so the tables cost nothing at run time.
    for (auto a = ids.begin(); a != ids.end(); ++a)
        for (auto b = a + 1; b != ids.end(); ++b)
            if (*a == *b) return false;
    return true;
}
// Synonyms expand to nothing here, since they share an id on purpose.
static_assert(first_rows_distinct({
#define GUI_MEMBER(constant, id, name) gui_ids::MEMBER_##constant,
#define GUI_MEMBER_SYNONYM(constant, name)
#include "frontend/guisys/gui_members.def"
#undef GUI_MEMBER
#undef GUI_MEMBER_SYNONYM
              }),
              "two members share an id");
static_assert(first_rows_distinct({
#define GUI_EVENT(constant, id, name) gui_ids::EVENT_##constant,
#define GUI_EVENT_SYNONYM(constant, name)
#include "frontend/guisys/gui_events.def"
#undef GUI_EVENT
#undef GUI_EVENT_SYNONYM
              }),
              "two events share an id");

// A table name, its ASCII capitals lowered, equal to the given name.
bool equal_lowered(const char* table_name, const std::string& name) {
    // Only the table's side is lowered, so "edit" matches "Edit" but "EDIT" does not.
    size_t i = 0;
    for (; table_name[i] != 0; ++i)
        if (i >= name.size() || char(std::tolower(uint8_t(table_name[i]))) != name[i]) return false;
    // Refuses a longer name that merely starts with the table's, such as "edits" against "Edit".
    return i == name.size();
}

}  // namespace

// The spans view static arrays and stay valid as long as the program runs.
std::span<const GuiName> GuiClassTable() { return CLASS_TABLE; }
std::span<const GuiName> GuiMemberTable() { return MEMBER_TABLE; }
std::span<const GuiName> GuiEventTable() { return EVENT_TABLE; }

int PropertyNameToId(const std::string& name) {
    // Comes before the table, so the mark alone decides and the rest of the name is not checked.
    if (!name.empty() && name[0] == USER_PROPERTY_MARK) return USER_PROPERTY_ID;
    // Compares exactly, without the lowering that events and classes get.
    for (const GuiName& row : MEMBER_TABLE)
        if (name == row.name) return row.id;
    return NO_MEMBER;
}

int EventNameToId(const std::string& name) {
    // The size test guards the two index reads. The prefix must be in lower case, so "On" is
    // refused before the table is searched.
    if (name.size() < 2 || name[0] != 'o' || name[1] != 'n') return NO_EVENT;
    for (const GuiName& row : EVENT_TABLE)
        if (equal_lowered(row.name, name)) return row.id;
    return NO_EVENT;
}

const char* EventIdToName(int id) {
    // The scan stops at the first row with the id, so a synonym further down is not reported.
    for (const GuiName& row : EVENT_TABLE)
        if (row.id == id) return row.name;
    return nullptr;
}

// Hands back the matched row's own spelling, not the first row's for that id: "option" gives 8 and
// "Option", not "Radio". Without a match class_name is left unwritten, so test the id before using
// it.
int LookupGuiClass(const std::string& lower_name, const char** class_name) {
    for (const GuiName& row : CLASS_TABLE)
        if (equal_lowered(row.name, lower_name)) {
            *class_name = row.name;
            return row.id;
        }
    return NO_CLASS;
}

}  // namespace kovawin
