// Class information of the built-in GUI classes (see class_info.h).
#include "frontend/guisys/class_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "frontend/guisys/control_plugin.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/qwi_apl_task.h"
#include "frontend/guisys/qwi_browser.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_chart.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_edits.h"
#include "frontend/guisys/qwi_grid.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_internet.h"
#include "frontend/guisys/qwi_lists.h"
#include "frontend/guisys/qwi_menus.h"
#include "frontend/guisys/qwi_movie.h"
#include "frontend/guisys/qwi_ole.h"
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

namespace kovawin {

namespace {

// A class's help topic, its description and the describe operation of its
// objects; the classes of this front end only (a class without a row
// describes nothing).
struct BuiltInClass {
    // Matched against the classId found by LookupGuiClass; the search goes by this value, so a
    // row's position in the table carries no meaning.
    int id;
    // Null is allowed and means no topic: the control browser then leaves its help button
    // disabled.
    const char* helpTopic;
    const char* description;
    // Called without a null check once the id matches, so a row must always supply a function.
    void (*describe)(PropertyFlags&);
};

// The describe operation of a class from its member table.
template <class C>
void describe_members(PropertyFlags& flags) {
    // Each instantiation is an ordinary function with the same signature whatever C is, which is
    // what lets the table below hold one pointer per class.
    C::Members().Describe(flags);
}

// Ids have gaps (24, 31) and 48 stands after 52; neither matters to the linear search, but ids
// must stay unique. Rows 40 and 41 share QwiDlgFile, so they list the same members and differ only
// in topic and description.
constexpr BuiltInClass BUILT_IN_CLASSES[] = {
    {0, "ch_030_020_120", "Window or form", &describe_members<QwiWindow>},
    {1, "ch_030_020_090", "Window with style and border pre-set for dialogs", &describe_members<QwiDialog>},
    {2, "ch_030_020_100", "Window with built-in text-editor control", &describe_members<QwiDocument>},
    {3, "ch_030_020_030", "Standard button", &describe_members<QwiButton>},
    {4, "ch_030_020_150", "Label or static text", &describe_members<QwiLabel>},
    {5, "ch_030_020_140", "Control to display standard icons", &describe_members<QwiIcon>},
    {6, "ch_030_020_170", "Single- or multi-select List-box object", &describe_members<QwiListBox>},
    {7, "ch_030_020_110", "Text input or display object", &describe_members<QwiEdit>},
    {8, "ch_030_020_260", "Radio (option) button for selecting one-of-many", &describe_members<QwiRadioButton>},
    {9, "ch_030_020_040", "Check-box for selecting or de-selecting an option", &describe_members<QwiCheckBox>},
    {10, "ch_030_020_190", "Control to run a movie, sound or other media file", &describe_members<QwiMovie>},
    {11, "ch_030_020_160", "Object for drawing a line", &describe_members<QwiLine>},
    {12, "ch_030_020_270", "Object for drawing a rectangle", &describe_members<QwiRectangle>},
    {13, "ch_030_020_290", "Object for drawing a rectangle with rounded corners", &describe_members<QwiRoundRect>},
    {14, "ch_030_020_010", "Object for drawing a circle, ellipse or arc segment", &describe_members<QwiArc>},
    {15, "ch_030_020_360", "Invisible timer control to trigger an event at set intervals", &describe_members<QwiTimer>},
    {16, "ch_030_020_310", "Vertical or horizontal scroll bar", &describe_members<QwiScrollBar>},
    {17, "ch_030_020_080", "Combo-box with pop-up menu", &describe_members<QwiCombo>},
    {18, "ch_030_020_230", "Picture control to display images", &describe_members<QwiPicture>},
    {19, "ch_030_020_350", "System object, for system-wide properties and parent of other objects",
     &describe_members<QwiSystem>},
    {20, "ch_030_020_240", "Invisible object representing a printer", &describe_members<QwiPrinter>},
    {21, "ch_030_020_180", "Menu bar or individual menu item", &describe_members<QwiMenu>},
    {22, "ch_030_020_130", "Frame or group box to contain other controls", &describe_members<QwiFrame>},
    {23, "ch_030_020_145", "Set of images for use with menus, trees etc", &describe_members<QwiImageList>},
    {25, "ch_030_020_120", "Multiple Document Window", &describe_members<QwiMDIWindow>},
    {26, "ch_030_020_220", "Page (or tab) control within a Selector", &describe_members<QwiPage>},
    {27, "ch_030_020_320", "Container for page (tab) controls", &describe_members<QwiSelector>},
    {28, "ch_030_020_250", "Progress bar to display progress of an operation", &describe_members<QwiProgressBar>},
    {29, "ch_030_020_280", "Rich-edit control for holding text with formatting", &describe_members<QwiRichEdit>},
    {30, "ch_030_020_330", "Spin control for incrementing or decrementing a value", &describe_members<QwiSpinner>},
    {33, "ch_030_020_370", "Track bar for setting a value", &describe_members<QwiTrackBar>},
    {34, "ch_030_020_380", "Treeview control for displaying/selecting hierarchical information",
     &describe_members<QwiTreeView>},
    {36, "ch_030_020_135", "Spreadsheet-like Grid object", &describe_members<QwiGrid>},
    {37, "ch_030_020_020", "Bevel or line for dividing up areas of dialogs", &describe_members<QwiBevel>},
    {38, "ch_030_020_340", "Splitter to allow user to change window layout", &describe_members<QwiSplitter>},
    {39, "ch_030_020_200", "Pre-defined Message Box dialog", &describe_members<QwiMsgBox>},
    {40, "ch_030_020_210", "Pre-defined dialog for selecting a file to open", &describe_members<QwiDlgFile>},
    {41, "ch_030_020_300", "Pre-defined dialog for selecting a filename to save to", &describe_members<QwiDlgFile>},
    {44, "ch_030_020_060", "Pre-defined dialog for selecting a directory", &describe_members<QwiDlgDirectory>},
    {45, "ch_030_020_070", "Pre-defined dialog for selecting a font", &describe_members<QwiDlgFont>},
    {46, "ch_030_020_050", "Pre-defined dialog for selecting a color", &describe_members<QwiDlgColour>},
    {50, "ch_030_020_005", "Child APL task object", &describe_members<QwiAPLTask>},
    {51, "ch_030_020_035", "Data Charting object", &describe_members<QwiChart>},
    {52, "ch_030_020_326", "Series object for charts", &describe_members<QwiSeries>},
    {48, nullptr, "Container for a document shown by its registered control", &describe_members<QwiOLEContainer>},
    {53, "ch_030_020_025", "Web-browser object", &describe_members<QwiBrowser>},
    {54, "ch_030_020_144", "Object to access ImageMagick image-manipulation package", &describe_members<QwiImage>},
    {55, "ch_030_020_328", "Networking Socket object", &describe_members<QwiSocket>},
    {56, "ch_030_020_132", "Mail-reading (POP3) object", &describe_members<QwiGetMail>},
    {57, "ch_030_020_324", "Mail-sending (SMTP) object", &describe_members<QwiSendMail>},
    {58, "ch_030_020_142", "HTTP Client (web access) object", &describe_members<QwiHTTPClient>},
    {60, "ch_030_020_365", "Toolbutton object", &describe_members<QwiToolButton>},
};

// Longer class names are cut to this many characters before the lookup; controlName keeps the
// caller's full text.
constexpr size_t CLASS_NAME_LIMIT = 79;

// An entry that repeats the id of the entry before it names the same
// member again.
bool is_synonym(std::span<const GuiName> table, int index) {
    // Works only while entries with one id stand next to each other: with ids 5, 5, 7, index 1 is
    // a synonym and indexes 0 and 2 are not. The caller must have checked index against the table
    // size, as nothing here does.
    return index > 0 && table[size_t(index)].id == table[size_t(index) - 1].id;
}

}  // namespace

MDescribeControlBuiltIn::MDescribeControlBuiltIn(const std::string& class_name) : MDescribeControl(class_name) {
    // Set before the lookup and whatever its outcome, so the kind does not tell whether the name
    // was found; classId does.
    kind = DESCRIBE_BUILT_IN;
    std::string lower = class_name.substr(0, CLASS_NAME_LIMIT);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const char* table_name = nullptr;
    classId = LookupGuiClass(lower, &table_name);
    // Must come after the lookup, since it selects the row by classId.
    SetClassDetails();
}

void MDescribeControlBuiltIn::SetClassDetails() {
    // Everything is reset first, so a class id without a row ends with no members, no description
    // and no topic, and the queries then answer nameless or hidden records.
    flags = PropertyFlags{};
    description = nullptr;
    helpTopic = nullptr;
    helpContext = 0;
    for (const BuiltInClass& c : BUILT_IN_CLASSES) {
        // The loop does not stop at the match, which is harmless because no two rows share an id.
        if (c.id != classId) continue;
        helpTopic = c.helpTopic;
        description = c.description;
        // Fills the flags that the three queries below use to filter the shared name tables;
        // without this call no member would be shown.
        c.describe(flags);
    }
}

int MDescribeControlBuiltIn::GetPropertyInfo(int index, DescribeItem** item) {
    // One record serves every property query, so it is blanked first; otherwise a skipped row
    // would still carry the name of the row before it.
    item_ = DescribeItem{};
    *item = &item_;
    // This table holds properties and methods together, and index counts its rows, not the
    // properties of this class.
    auto table = GuiMemberTable();
    // The first row with a method id ends the list, so the table must keep its property rows
    // before its method rows. The bounds tests come first because the id test reads the row.
    if (index < 0 || size_t(index) >= table.size() || table[size_t(index)].id >= FIRST_METHOD_ID) return DESCRIBE_END;
    const GuiName& row = table[size_t(index)];
    // A synonym, or a property this class lacks, still answers DESCRIBE_OK but with a null name.
    // Answering DESCRIBE_END here would stop the caller's loop before later properties.
    if (!is_synonym(table, index) && flags.members[size_t(row.id)]) item_.memberName = row.name;
    return DESCRIBE_OK;
}

int MDescribeControlBuiltIn::GetMethodInfo(int index, DescribeFunction** function) {
    function_ = DescribeFunction{};
    *function = &function_;
    auto table = GuiMemberTable();
    // Enumeration starts at index 0 here too, so the property rows are passed as hidden entries
    // and only the end of the table ends the list.
    if (index < 0 || size_t(index) >= table.size()) return DESCRIBE_END;
    const GuiName& row = table[size_t(index)];
    // The synonym test needs the index already checked above. The hidden mark, not the return
    // value, tells the caller to skip the row.
    if (is_synonym(table, index) || row.id < FIRST_METHOD_ID || !flags.members[size_t(row.id)]) {
        function_.hidden = 1;
        return DESCRIBE_OK;
    }
    // Copied because the table's text is constant and the first letter is about to change: a name
    // "show" is answered as "Show".
    methodName_ = row.name;
    // The empty check protects the access to the first character.
    if (!methodName_.empty()) methodName_[0] = char(std::toupper(static_cast<unsigned char>(methodName_[0])));
    // The pointer leads into methodName_, so it is taken after the edit and holds only until the
    // next method query assigns that string again.
    function_.memberName = methodName_.c_str();
    return DESCRIBE_OK;
}

int MDescribeControlBuiltIn::GetEventInfo(int index, DescribeFunction** function) {
    function_ = DescribeFunction{};
    *function = &function_;
    // Events have a table of their own, so unlike the member table there is no id boundary to
    // watch and the list ends with the table.
    auto table = GuiEventTable();
    if (index < 0 || size_t(index) >= table.size()) return DESCRIBE_END;
    const GuiName& row = table[size_t(index)];
    // Skipped rows are marked hidden and left nameless, yet answer DESCRIBE_OK so that enumeration
    // goes on.
    if (is_synonym(table, index) || !flags.events[size_t(row.id)]) function_.hidden = 1;
    else function_.memberName = row.name;
    return DESCRIBE_OK;
}

}  // namespace kovawin

namespace kovawin {

namespace {

// Has no entry in the names of VarTypeName, so a type left at this value is written as "?0x0".
constexpr uint16_t VT_EMPTY = 0;
constexpr uint16_t VT_VOID = 24;
// The direction values are also indexes into direction_names in FunctionSyntax: 1 gives "[In]", 3
// gives "[InOut]" and 4 an empty text. Changing one means changing the other.
constexpr uint8_t DIRECTION_IN = 1;
constexpr uint8_t DIRECTION_IN_OUT = 3;
constexpr uint8_t DIRECTION_RESULT = 4;
constexpr uint8_t INVOKE_METHOD = 1;

}  // namespace

std::string VarTypeName(uint16_t type) {
    static const std::pair<int, const char*> names[] = {
        {1, "null"},     {2, "short"},    {3, "long"},     {4, "real"},         {5, "double"},     {6, "currency"},
        {7, "date"},     {8, "string"},   {9, "object"},   {10, "error"},       {11, "bool"},      {12, "variant"},
        {14, "variant"}, {16, "byte"},    {17, "uchar"},   {18, "ushort"},      {19, "ulong"},     {20, "int8"},
        {21, "uint8"},   {22, "int"},     {23, "uint"},    {24, "void"},        {25, "hresult"},   {27, "safearray"},
        {28, "carray"},  {29, "userdef"}, {30, "lpstr"},   {31, "lpwstr"},      {36, "record"},    {64, "filetime"},
        {65, "blob"},    {66, "stream"},  {67, "storage"}, {68, "streamedobj"}, {69, "storedobj"}, {70, "blobobj"},
        {71, "cf"},      {72, "clsid"},
    };
    // Flags above the low byte are dropped, so 0x2003 becomes 3 and is named "long".
    int low = type & 0xFF;
    for (const auto& [code, name] : names)
        if (code == low) return name;
    // The longest text is "?0x" with two hex digits and the terminator, six bytes, so the buffer
    // cannot be overrun; type 13 gives "?0xd".
    char unknown[16];
    std::snprintf(unknown, sizeof unknown, "?0x%x", low);
    return unknown;
}

std::string PropertySyntax(const DescribeItem& property) {
    // A negative indirection is raised to 0, because converted to size_t it would ask for an
    // enormous string. Type 3 with indirection 1 gives "long*".
    return VarTypeName(property.varType) + std::string(size_t(std::max(property.indirection, 0)), '*');
}

std::string FunctionSyntax(const DescribeFunction& function, bool directions) {
    static const char* const direction_names[] = {"", "[In]", "[Out]", "[InOut]", ""};
    std::string line;
    // The result is optional; without one the line starts with the name.
    if (function.result) line += VarTypeName(function.result->varType) + " ";
    if (function.memberName) line += std::string(function.memberName) + " (";
    for (const DescribeItem* p = function.params; p; p = p->next) {
        // Comparing with the head of the chain finds the first parameter, so commas stand only
        // between parameters.
        if (p != function.params) line += ", ";
        // The stars go before the name, not after the type as in PropertySyntax: type 3,
        // indirection 1, name "x" and direction 3 give "long *x[InOut]" when directions are asked
        // for.
        line += VarTypeName(p->varType) + " " + std::string(size_t(std::max(p->indirection, 0)), '*') +
                (p->memberName ? p->memberName : "");
        // The bound keeps a direction value above 4 from reading past the array; such a value adds
        // no text.
        if (directions && p->direction < std::size(direction_names)) line += direction_names[p->direction];
    }
    return line + ")";
}

MDescribeControlOCX::MDescribeControlOCX(const std::string& progid) : MDescribeControl(progid) {
    AutomationEntry entry;
    // An unregistered ProgID leaves kind at DESCRIBE_NONE and classId empty, and the queries then
    // answer DESCRIBE_NO_TYPE_INFO.
    if (!FindAutomationClass(progid, entry)) return;
    // Identifier and description are taken before the members are read, so they remain available
    // when reading the members fails.
    classId = entry.ClassId().toStdString();
    description_ = entry.description.toStdString();
    // Points into description_, which must not be changed afterwards; an empty description leaves
    // the pointer null. The base class forbids copying, so no copy can end up pointing into
    // another object's string.
    if (!description_.empty()) description = description_.c_str();
    if (entry.IsControl()) {
        ControlFactory* factory = LoadControlFactory(entry);
        if (!factory) return;
        // A control is described from the meta-object of its class, so this path connects to no
        // object.
        ReadMetaObject(*factory->ControlClass(), info_);
        kind = DESCRIBE_AUTOMATION;
        return;
    }
    // Any other class is read through a temporary bridge. Its type information is copied into
    // info_ before the bridge is destroyed at the end of the constructor.
    QwiOLESupport bridge(nullptr);
    if (bridge.Connect(entry) != 0) return;
    info_ = bridge.TypeInfo();
    // Set last, only once info_ is filled; each earlier return leaves the object without type
    // information.
    kind = DESCRIBE_AUTOMATION;
}

MDescribeControlOCX::MDescribeControlOCX(const std::string& name, const AutomationTypeInfo& info)
    : MDescribeControl(name), info_(info) {
    // The members are handed over ready, so nothing is looked up and classId and description stay
    // empty.
    kind = DESCRIBE_AUTOMATION;
}

uint16_t MDescribeControlOCX::VarTypeOf(const QString& signature) {
    // All leading array marks are removed, so "as" and "aas" both give the type of "s", 8.
    QString base = signature;
    while (base.startsWith('a')) base = base.mid(1);
    // Reached for an empty signature and for one made only of array marks; without this test the
    // next line would index an empty string.
    if (base.isEmpty()) return VT_EMPTY;
    switch (base[0].unicode()) {
        case 'y': return 17;
        case 'b': return 11;
        case 'n': return 2;
        case 'q': return 18;
        case 'i': case 'h': return 3;
        case 'u': return 19;
        case 'x': return 20;
        case 't': return 21;
        case 'd': return 5;
        case 's': case 'g': return 8;
        case 'o': return 9;
        // Covers variants as well as structures and dictionaries, whose base starts with a
        // bracket: "a{sv}" is reduced to "{sv}" and gives 12.
        default: return 12;
    }
}

int MDescribeControlOCX::GetPropertyInfo(int index, DescribeItem** item) {
    item_ = DescribeItem{};
    *item = &item_;
    // Tested before the index, so an object whose members could not be read answers differently
    // from one that simply has no properties.
    if (kind != DESCRIBE_AUTOMATION) return DESCRIBE_NO_TYPE_INFO;
    if (index < 0 || size_t(index) >= info_.properties.size()) return DESCRIBE_END;
    const AutomationMember& p = info_.properties[size_t(index)];
    // The record holds plain pointers, so these members own the converted UTF-8 texts until the
    // next property query replaces them.
    itemName_ = p.name.toStdString();
    item_.memberName = itemName_.c_str();
    itemDoc_ = p.doc.toStdString();
    item_.docString = itemDoc_.empty() ? nullptr : itemDoc_.c_str();
    item_.varType = VarTypeOf(p.signature);
    return DESCRIBE_OK;
}

int MDescribeControlOCX::Function(const std::vector<AutomationMember>& list, int index, DescribeFunction& record,
                                  std::deque<DescribeItem>& items, std::deque<std::string>& texts) {
    record = DescribeFunction{};
    // This ends the life of the previous answer from the same pair of containers. They are deques
    // because appending to a deque never moves its elements; in vectors, growth would leave the
    // result, next and text pointers dangling.
    items.clear();
    texts.clear();
    if (kind != DESCRIBE_AUTOMATION) return DESCRIBE_NO_TYPE_INFO;
    if (index < 0 || size_t(index) >= list.size()) return DESCRIBE_END;
    const AutomationMember& m = list[size_t(index)];
    record.memberName = texts.emplace_back(m.name.toStdString()).c_str();
    if (!m.doc.isEmpty()) record.docString = texts.emplace_back(m.doc.toStdString()).c_str();
    // Index 0 gives id 1, so that 0 remains the value of a record that was not filled.
    record.memberId = index + 1;
    record.invokeKind = INVOKE_METHOD;
    // The result shares the container with the parameters but is reached through record.result
    // only and is never linked into their chain.
    DescribeItem& result = items.emplace_back();
    result.direction = DIRECTION_RESULT;
    // An empty signature means no result and is written as "void"; passing it to VarTypeOf would
    // give VT_EMPTY instead.
    result.varType = m.signature.isEmpty() ? VT_VOID : VarTypeOf(m.signature);
    record.result = &result;
    DescribeItem* last = nullptr;
    for (const AutomationArgument& a : m.arguments) {
        DescribeItem& p = items.emplace_back();
        if (!a.name.isEmpty()) p.memberName = texts.emplace_back(a.name.toStdString()).c_str();
        p.varType = VarTypeOf(a.signature);
        p.direction = a.byReference ? DIRECTION_IN_OUT : DIRECTION_IN;
        p.indirection = a.byReference ? 1 : 0;
        // The chain keeps declaration order: the first parameter becomes the head and each later
        // one is hung on its predecessor. With no arguments params stays null.
        if (last) last->next = &p;
        else record.params = &p;
        last = &p;
    }
    return DESCRIBE_OK;
}

int MDescribeControlOCX::GetMethodInfo(int index, DescribeFunction** function) {
    *function = &method_;
    // Methods and events have separate records and containers, so a method query leaves the last
    // event answer valid, and the other way round.
    return Function(info_.methods, index, method_, methodItems_, methodTexts_);
}

int MDescribeControlOCX::GetEventInfo(int index, DescribeFunction** function) {
    *function = &event_;
    return Function(info_.events, index, event_, eventItems_, eventTexts_);
}

}  // namespace kovawin
