// External and system instances in the object model, and the system
// functions that address an architecture.
#include "engine/objects/external_objects.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/executor.h"
#include "engine/core/names.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/classes.h"
#include "engine/objects/member_table.h"
#include "engine/objects/members.h"
#include "engine/objects/mixins.h"
#include "engine/objects/object_functions.h"
#include "engine/objects/object_model.h"
#include "engine/objects/plugin_records.h"
#include "engine/objects/system_objects.h"
#include "engine/primitives/name_list.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/gui_functions.h"

namespace {

// The texts that hold %s are raised through raise_named, which puts the architecture's name in;
// the others go to raise_error_with_detail as they stand, so a %s added to one of those would
// reach the user unreplaced.
constexpr const char* NO_LONGER_ACCESSIBLE = "Object no longer accessible";
constexpr const char* NOT_IMPLEMENTED_BY = "Not implemented by library for architecture '%s'";
constexpr const char* NO_LE = "Library for architecture '%s' does not support ⎕LE";
constexpr const char* NO_GETCLASS = "Library for architecture '%s' does not support ⎕GETCLASS";
constexpr const char* NO_STATIC_CALLS = "Library for architecture '%s' does not support static calls";
constexpr const char* NO_EVALUATION = "Library for architecture '%s' does not support direct evaluation";
constexpr const char* NO_SETUP = "Not implemented for architecture '%s'";
constexpr const char* ARCHITECTURE_MISMATCH = "Mismatch between left argument and architecture of class definition";
constexpr const char* NO_CLONE_CLASS = "Class does not support clone operation";
constexpr const char* NO_CLONE_ARCHITECTURE = "Architecture does not support clone operation";
constexpr const char* NO_PARENT_CALL = "Architecture does not support call to get parent class";
constexpr const char* UNEXPECTED_TYPE = "Unexpected data type from external architecture";
// Classes above an outside class that ⎕CLASS follows at most.
constexpr size_t CLASS_CHAIN_LIMIT = 1000;
constexpr const char* SYSTEM_CLASS_TEXT = "System";
constexpr const char* UNKNOWN_OBJECT = "UNKNOWN OBJECT";
constexpr const char* DELETED_OBJECT = "DELETED OBJECT";
constexpr const char* DELETED_CLASS = "DELETED CLASS";
constexpr const char* UNKNOWN_BRIDGE = "[???]";
constexpr const char* MEMBER_CLASS = "class";
constexpr const char* MEMBER_RESET = "reset";
// MEMBER_RESET is a member name sent to the front end, while RESET_WORD is what is_reset_word
// compares the folded argument with. It must stay five small letters, because that routine tests
// for a length of 5 first.
constexpr const char* RESET_WORD = "reset";
constexpr const char* APL_ARCHITECTURE = "apl";

// The member kinds whose names the front end lists for a system object,
// with the member that asks for them; kind 10 is accepted and ignored.
struct KindRequest {
    unsigned kind;
    const char* member;
};
constexpr KindRequest SYSTEM_NAME_REQUESTS[] = {{2, "properties"}, {3, "methods"}, {8, "events"}};
// A request with a bit outside this mask is a DOMAIN ERROR. The value is 4 + 8 + 256 + 1024 =
// 1292. Kind 10 has no row in SYSTEM_NAME_REQUESTS, so asking for it alone gives a matrix without
// rows.
constexpr uint32_t SYSTEM_NAME_KINDS = 1u << 2 | 1u << 3 | 1u << 8 | 1u << 10;
constexpr uint64_t NAME_LIST_AREA = 65536;

// Free workspace the calls need before they are made.
constexpr uint64_t GET_MINIMUM = 256;
constexpr uint64_t CALL_MINIMUM = 512;
constexpr uint64_t SET_MINIMUM = 1280;
// The area of a class-name query made while a value is displayed.
constexpr uint64_t CLASS_NAME_AREA = 4096;
constexpr size_t DISPLAYED_ARCHITECTURE_LIMIT = 32;
// In a member name, $ keeps the character after it as it is.
constexpr char NAME_ESCAPE = '$';

// The architecture whose event was taken last (0: none).
int& event_architecture() { return task_part<int>(PART_EVENT_ARCHITECTURE); }

// Messages and patterns are UTF-8, as the ⎕ in them shows, and a library's name is host text.
// There is no direct conversion here, so the name goes by way of APL characters.
std::string utf8_of_host(const std::string& host) {
    std::vector<uint8_t> apl = host_to_apl(host);
    return apl_to_utf8(apl.data(), apl.size());
}

// A message with the architecture's name in place of %s.
std::string with_name(const char* pattern, const std::string& name) {
    std::string text(pattern);
    // The name is put in by a plain replacement and the pattern is not run as a printf format, so
    // a percent sign inside a name does no harm. The first %s is replaced; a pattern without one
    // comes back unchanged.
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, utf8_of_host(name));
    return text;
}

[[noreturn]] void raise_named(uint32_t code, const char* pattern, const std::string& name, Workspace* ws) {
    raise_error_with_detail(code, with_name(pattern, name).c_str(), ws);
}

// An external instance about to be used: its architecture, handle and
// bridge (null for a system object).
struct Target {
    int arch = 0;
    uint64_t handle = 0;
    unsigned char is_class = 0;
    ArchitectureLibrary* lib = nullptr;
};

// Copies what a call needs out of the object's record. The result holds no workspace position, so
// it stays usable if blocks move afterwards. The number must belong to an existing record, as the
// position found is used without a test.
Target target_of(uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    Target t;
    t.arch = ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE);
    t.handle = ws_load<uint64_t>(ws, r + OR_EXTERNAL_HANDLE);
    t.is_class = (ws_ref<uint8_t>(ws, r + OR_FLAGS) & OBJECT_FLAG_OUTSIDE_CLASS) ? 1 : 0;
    if (t.arch == ARCHITECTURE_RESERVED) nonce_error(ws);
    // A handle of 0 marks an object whose outside part is gone. The test stands before the return
    // for system objects, so both sides report it alike, and no bridge is handed a null handle by
    // the methods that start here.
    if (t.handle == 0) raise_error_with_detail(ERR_DOMAIN, NO_LONGER_ACCESSIBLE, ws);
    if (t.arch == ARCHITECTURE_SYSTEM) return t;
    // The bridge is looked up but not loaded: an object made through a bridge that is no longer
    // loaded gives FILE I/O ERROR here. address_architecture, by contrast, loads the bridge on
    // demand.
    t.lib = loaded_bridge(t.arch);
    if (!t.lib) raise_with_event(ERR_FILE_IO, EVENT_RAISED_BY_CODE, ws);
    return t;
}

void* as_handle(uint64_t h) { return reinterpret_cast<void*>(h); }

// A member's name as the bridge takes it: host text, a $ keeping the next
// character as it is; `reference` (the name was written with the suffix
// ⎕REF) asks for the result as a reference.  `gui` is the name as the GUI
// system takes it: APL codes with the small-letter bit cleared.
struct MemberName {
    std::string host;
    int flags = 0;
    std::string gui;
};

// A member's name in APL characters, each $ dropped before the character
// it keeps.
std::vector<uint8_t> member_text(uint16_t token, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH + 1];
    unsigned length = symbol_name(token_position(token), name, MAX_NAME_LENGTH, ws);
    std::vector<uint8_t> text;
    for (unsigned i = 0; i < length; ++i) {
        // The $ is skipped and the next character taken without looking at it, so A$$B gives A$B:
        // at the first $ the index moves on to the second, which is stored. A $ at the very end
        // has nothing to keep and stays in the name.
        if (name[i] == uint8_t(NAME_ESCAPE) && i + 1 < length) ++i;
        text.push_back(name[i]);
    }
    return text;
}

// One token gives both spellings, since the caller may not know yet which side the object is on.
// The flags reach the bridge in a property get and a method call; a property set has no result and
// takes none.
MemberName member_name(uint16_t token, bool reference, Workspace* ws) {
    std::vector<uint8_t> text = member_text(token, ws);
    MemberName m;
    m.host = apl_to_host(text.data(), text.size());
    m.flags = reference ? KOVA_RETURN_REFERENCE : 0;
    // The bit is cleared in every character of the name, not in letters alone, after the $ signs
    // have been dropped.
    for (uint8_t c : text) m.gui.push_back(char(c & ~APL_SMALL_LETTER_BIT));
    return m;
}

// ------------------------------------------------------------ system objects

// The front end's answer in `call`'s area adopted; without a front end the
// text `absent` stands for it.
void adopt_front_end_answer(uint32_t answer, BridgeCall& call, const char* absent, Workspace* ws) {
    // An absent front end is an ordinary case for a caller that passes a text, and the text
    // becomes the result. With a null `absent` the same code falls through to the next test and is
    // raised as an error like others.
    if (answer == KOVA_ERR_UNIT_NOT_FOUND && absent) {
        std::vector<uint8_t> text = utf8_to_apl(absent);
        push_character_vector(text.data(), text.size(), ws);
        return;
    }
    if (answer != 0) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
    // The record was written by the front end, so its form is checked against the size of the area
    // before adopt_wsobj_result, which is given no size, reads it.
    if (check_wsobj_record(call.bytes(), uint64_t(call.size()), false) != 0) domain_error(ws);
    adopt_wsobj_result(call.bytes(), ws);
}

void get_system_member(const Target& t, const MemberName& m, Workspace* ws) {
    BridgeCall call(GET_MINIMUM, ws);
    uint32_t answer =
        query_front_end_object(m.gui, system_object_name(int64_t(t.handle)), "", call.bytes(), uint64_t(call.size()));
    adopt_front_end_answer(answer, call, DELETED_OBJECT, ws);
}

void set_system_member(const Target& t, const MemberName& m, uint64_t value, Workspace* ws) {
    // The value goes to the front end by its address in the workspace, with no copy made here, so
    // the block must stay where it is until the request returns.
    uint32_t answer = gui_set_property_request(m.gui, system_object_name(int64_t(t.handle)), "", ws_ptr(ws, value));
    if (answer != 0) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
}

void call_system_member(const Target& t, const MemberName& m, uint64_t argument, Workspace* ws) {
    std::string object = system_object_name(int64_t(t.handle));
    // The argument is sent as if it were assigned to a property with the method's name. This
    // request must come before the fetch below, because the pending result belongs to the request
    // made last. The argument's position is not needed after this line, so the area for the answer
    // can be made then.
    uint32_t answer = gui_set_property_request(m.gui, object, "", ws_ptr(ws, argument));
    if (answer != 0) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
    // The method's value is the front end's pending result, which a get
    // that names no member fetches.
    BridgeCall call(GET_MINIMUM, ws);
    answer = query_front_end_object("", object, "", call.bytes(), uint64_t(call.size()));
    adopt_front_end_answer(answer, call, nullptr, ws);
}

// ------------------------------------------------------------ bridges

void get_bridge_member(uint64_t n, const MemberName& m, Workspace* ws) {
    // The hold is declared first and therefore ends last, after the answer has been adopted and
    // the call's area given up, so it covers the object's number for the whole exchange with the
    // bridge.
    ObjectNumberHold held(n, ws);
    BridgeCall call(GET_MINIMUM, ws);
    Target t = target_of(n, ws);
    uint32_t answer;
    {
        // The inner block ends the scope as soon as the bridge returns, before finish deals with
        // the answer. The variable for the answer is declared outside so that it outlives the
        // block.
        PluginCallScope scope(ws);
        answer = uint32_t(t.lib->entry<KOVAObj_GetProperty_fn>(BRIDGE_GET_PROPERTY)(
            t.lib->state, as_handle(t.handle), t.is_class, m.host.c_str(), call.area(), call.size(), &exported_procs,
            call.message, m.flags));
    }
    call.finish(answer, t.arch, false, true, ws);
}

void set_bridge_member(uint64_t n, const MemberName& m, uint64_t value_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    BridgeCall call(SET_MINIMUM, ws);
    Target t = target_of(n, ws);
    // The caller passes a stack item and not a block position. The position is read from the item
    // here, after the area has been made, so a move of the block while making the area would not
    // leave a stale position behind.
    call.prepare_object_arguments(item_value_block(value_item, ws), t.arch, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        // The area carries the value to the bridge, and nothing is read back from it. That is why
        // no size is passed and why raise_on_failure follows instead of finish.
        answer = uint32_t(t.lib->entry<KOVAObj_SetProperty_fn>(BRIDGE_SET_PROPERTY)(
            t.lib->state, as_handle(t.handle), t.is_class, m.host.c_str(), call.area(), &exported_procs, call.message));
    }
    call.raise_on_failure(answer, ws);
}

// Runs a method with an argument. A member used without one goes through get_bridge_member, as
// use_outside decides.
void call_bridge_member(uint64_t n, const MemberName& m, uint64_t argument_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    BridgeCall call(CALL_MINIMUM, ws);
    Target t = target_of(n, ws);
    call.prepare_object_arguments(item_value_block(argument_item, ws), t.arch, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        // The same area is passed twice, first as the arguments and then as the room for the
        // result. A bridge must have taken what it needs from the arguments before it writes its
        // answer over them.
        answer = uint32_t(t.lib->entry<KOVAObj_RunMethod_fn>(BRIDGE_RUN_METHOD)(
            t.lib->state, as_handle(t.handle), t.is_class, m.host.c_str(), call.area(), call.area(), call.size(),
            &exported_procs, call.message, m.flags));
    }
    call.finish(answer, t.arch, false, true, ws);
}

// An object query of a bridge (ToString, GetClassName, Unbox) adopted.
void bridge_object_query(uint64_t n, BridgeEntry e, Workspace* ws) {
    BridgeCall call(GET_MINIMUM, ws);
    Target t = target_of(n, ws);
    auto query = t.lib->entry<KOVAObj_ObjectQuery_fn>(e);
    // A library may leave out these entries, so the pointer is tested before the call and the
    // error names the library. The query's signature is the same for all of them, which lets one
    // routine serve every such entry.
    if (!query) raise_named(ERR_DOMAIN, NOT_IMPLEMENTED_BY, t.lib->name, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(query(t.lib->state, as_handle(t.handle), t.is_class, call.area(), call.size(),
                                &exported_procs, call.message));
    }
    // The class mark is set for the parent query, whose answer is a class even when the question
    // was about an instance. The text and value queries pass false.
    call.finish(answer, t.arch, e == BRIDGE_PARENT, true, ws);
}

// The text of the newest temporary (a character vector) with `prefix`
// before it, in its place.
void prefix_result_text(const std::vector<uint8_t>& prefix, Workspace* ws) {
    uint64_t b = top_item(ws).value;
    // A result that is not text, or is a matrix, is left on the stack as it is. A scalar passes
    // the test and becomes a vector, because the text is pushed again as a vector.
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) > 1) return;
    std::vector<uint8_t> text(prefix);
    // The characters must be copied out before the block is freed on the next line. The stack
    // grows downwards in items of 16 bytes, so adding 16 removes the old item, and the push then
    // puts the new text in the same place. With ⎕: before Form the result is ⎕:Form.
    text.insert(text.end(), array_data(ws, b), array_data(ws, b) + array_element_count(ws, b));
    free_owned(ws->stack_top, ws);
    ws->stack_top += 16;
    push_character_vector(text.data(), text.size(), ws);
}

// The class name a bridge gives for display, or false.
bool bridge_class_name(const Target& t, std::vector<uint8_t>& name) {
    RecordBuffer area(CLASS_NAME_AREA);
    char message[KOVA_MESSAGE_BYTES] = {};
    int answer = t.lib->entry<KOVAObj_ObjectQuery_fn>(BRIDGE_GET_CLASS_NAME)(
        t.lib->state, as_handle(t.handle), t.is_class, area.record(), int64_t(area.size()), &exported_procs, message);
    if (answer != 0 || check_wsobj_record(area.bytes(), area.size(), false) != 0) return false;
    const uint8_t* r = area.bytes();
    // The length is taken from the first axis of the shape, so the rank must be 1 before it is
    // read.
    if (record_type(r) != WSOBJ_CHAR || record_rank(r) != 1) return false;
    name.assign(record_data(r), record_data(r) + record_shape(r, 0));
    return true;
}

// The bridge's class name as displayed: the part after the last dot; for
// Java array classes a trailing ; goes and each leading [ adds [] after it.
std::vector<uint8_t> displayed_class_name(const std::vector<uint8_t>& full, int arch) {
    uint8_t dot = utf8_to_apl(".")[0];
    // The brackets are counted in the full name, because they stand before the package part and
    // are lost when the name is cut at the last dot. For [[Ljava.lang.String; the count is 2, the
    // cut leaves String; and the result is String[][].
    size_t leading = 0;
    if (arch == ARCHITECTURE_JAVA)
        while (leading < full.size() && full[leading] == APL_LEFT_BRACKET) ++leading;
    auto last_dot = std::find(full.rbegin(), full.rend(), dot);
    // The base of a reverse iterator points just after the character found, so the dot itself is
    // left out. Without a dot the search ends at the front and base gives the beginning, which
    // keeps the whole name.
    std::vector<uint8_t> name(last_dot.base(), full.end());
    if (arch == ARCHITECTURE_JAVA) {
        if (!name.empty() && name.back() == utf8_to_apl(";")[0]) name.pop_back();
        for (size_t i = 0; i < leading; ++i) {
            name.push_back(APL_LEFT_BRACKET);
            name.push_back(APL_RIGHT_BRACKET);
        }
    }
    return name;
}

// ------------------------------------------------------------ addressed architectures

struct Addressed {
    // The name is kept beside the number because error messages need it even when there is no
    // bridge. A null library is what callers test before they touch its entries.
    int arch = 0;
    std::string name;
    ArchitectureLibrary* lib = nullptr;
};

// The architecture of the left argument with its bridge loaded (none for
// 0 and 1); 2 is a NONCE ERROR.
Addressed address_architecture(Workspace* ws) {
    Addressed a;
    a.arch = parse_architecture_name(a.name, ws);
    if (a.arch == ARCHITECTURE_RESERVED) nonce_error(ws);
    if (a.arch == ARCHITECTURE_APL || a.arch == ARCHITECTURE_SYSTEM) return a;
    // Loads the bridge if need be, as the user has named the architecture and no object of it has
    // to exist yet. The name is passed along with the number for the loading.
    a.lib = load_architecture_library(a.arch, a.name, ws);
    if (!a.lib) could_not_load_bridge(a.name, ws);
    return a;
}

// A bridge entry that takes the right argument as it is (Eval, Setup,
// GetClass, LastException), called and its result adopted.
int argument_query(const Addressed& a, BridgeEntry e, bool class_mark, uint64_t right, Workspace* ws) {
    // The argument is copied out before the result area is reserved, because `right` is a block
    // position and is not looked at again afterwards. The caller must have checked that the entry
    // exists; it is called here without a test.
    RecordBuffer argument = copy_array_out(right, ws);
    BridgeCall call(KOVA_RESULT_AREA_RESERVE, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(a.lib->entry<KOVAObj_ArgumentQuery_fn>(e)(a.lib->state, argument.record(), call.area(),
                                                                   call.size(), &exported_procs, call.message));
    }
    call.finish(answer, a.arch, class_mark, true, ws);
    return STATE_FUNCTION_RESULT;
}

bool is_reset_word(uint64_t b, Workspace* ws) {
    // Type, rank and length are settled before the five characters are read. The folding below
    // touches A to Z alone, so RESET and Reset both match, while a longer text such as resets is
    // turned away here.
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) != 1 || array_element_count(ws, b) != 5) return false;
    std::string text = apl_to_host(array_data(ws, b), 5);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    return text == RESET_WORD;
}

// ------------------------------------------------------------ events

// The rows of a character matrix adopted as the newest temporary sorted in
// place.
void sort_result_rows(Workspace* ws) {
    uint64_t b = top_item(ws).value;
    // Anything but a character matrix is left in its order, so the routine can follow a bridge's
    // answer without the caller checking its shape first.
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) != 2) return;
    const uint64_t* shape = array_shape(ws, b);
    sort_rows(shape[0], shape[1], b + array_data_offset(ws, b), ws);
}

// The names the front end gives for the member kinds of a system object,
// one character matrix, sorted; empty without a front end.
void push_system_object_names(const Target& t, uint32_t mask, Workspace* ws) {
    // The front end is asked once for each kind in the mask, and all names are gathered before the
    // matrix is built, since the width depends on the longest. A mask of 12 asks for properties
    // and then methods.
    if (mask & ~SYSTEM_NAME_KINDS) domain_error(ws);
    std::vector<std::vector<uint8_t>> names;
    bool absent = false;
    for (const KindRequest& k : SYSTEM_NAME_REQUESTS) {
        if (!(mask & (1u << k.kind))) continue;
        RecordBuffer area(NAME_LIST_AREA);
        uint32_t answer = query_front_end_object(k.member, system_object_name(int64_t(t.handle)), "", area.bytes(),
                                                 area.size());
        if (answer == KOVA_ERR_UNIT_NOT_FOUND) {
            // One missing answer is enough to end the loop, and rows and width are then set to 0,
            // so names gathered from an earlier kind are not shown either.
            absent = true;
            break;
        }
        if (answer != 0) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
        const uint8_t* r = area.bytes();
        if (check_wsobj_record(area.bytes(), area.size(), false) != 0 || record_rank(r) != 1) nonce_error(ws);
        // The front end may answer with a plain character vector, which counts as one name, or
        // with a nested vector of names. In the first case the record itself serves as its only
        // item in the loop below.
        bool simple_text = record_type(r) == WSOBJ_CHAR;
        uint64_t count = simple_text ? 1 : record_count(r);
        if (!simple_text && record_type(r) != WSOBJ_NESTED) nonce_error(ws);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* item = simple_text ? r : record_item(r, i);
            if (record_type(item) != WSOBJ_CHAR || record_rank(item) != 1) nonce_error(ws);
            names.emplace_back(record_data(item), record_data(item) + record_shape(item, 0));
        }
    }
    uint64_t width = 0;
    // Names are padded to the longest. For Left and Top the width is 4 and there are 2 rows, so
    // the 8 characters stored are Left followed by Top and one blank.
    for (const auto& name : names) width = std::max<uint64_t>(width, name.size());
    uint64_t rows = absent ? 0 : names.size();
    if (absent) width = 0;
    RecordBuffer matrix(simple_record_length(WSOBJ_CHAR, 2, rows * width));
    uint8_t* data = write_record_header(matrix.bytes(), WSOBJ_CHAR, {rows, width}, rows * width);
    for (uint64_t i = 0; i < rows; ++i) {
        // The row is filled with blanks first and the name copied over its beginning. No name is
        // longer than the width, so the copy stays inside its row.
        std::memset(data + i * width, APL_BLANK, width);
        std::memcpy(data + i * width, names[i].data(), names[i].size());
    }
    // The record must become the newest temporary before the sort, which works in place on the
    // item on top of the stack.
    adopt_wsobj_result(matrix.bytes(), ws);
    sort_result_rows(ws);
}

void push_bridge_names(const Target& t, BridgeEntry e, uint32_t mask, Workspace* ws) {
    BridgeCall call(GET_MINIMUM, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(t.lib->entry<KOVAObj_MemberList_fn>(e)(t.lib->state, as_handle(t.handle), t.is_class,
                                                                int(mask), call.area(), call.size(),
                                                                &exported_procs, call.message));
    }
    call.finish(answer, t.arch, false, true, ws);
    // The lists of .NET and Java keep the order in which their bridges gave them; other bridges'
    // lists are sorted here when they are character matrices.
    if (t.arch != ARCHITECTURE_NET && t.arch != ARCHITECTURE_JAVA) sort_result_rows(ws);
}

void clone_bridge_object(uint64_t n, int64_t count, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    // Tested before target_of, which returns no library for a system object and would report a
    // lost handle first. So a system object gets this message whether or not its handle is still
    // set.
    if (ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) == ARCHITECTURE_SYSTEM)
        raise_error_with_detail(ERR_DOMAIN, NO_CLONE_CLASS, ws);
    BridgeCall call(GET_MINIMUM, ws);
    Target t = target_of(n, ws);
    auto clone = t.lib->entry<KOVAObj_Clone_fn>(BRIDGE_CLONE);
    if (!clone) raise_error_with_detail(ERR_DOMAIN, NO_CLONE_ARCHITECTURE, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(clone(t.lib->state, as_handle(t.handle), count, call.area(), call.size(), &exported_procs,
                                call.message));
    }
    // The copies are marked as classes if the object cloned was one, since the answer's handles
    // alone do not tell.
    call.finish(answer, t.arch, t.is_class, true, ws);
}

// The one handle a bridge answered with (0 for none): anything but a
// single object handle is a FILE I/O ERROR.
uint64_t handle_answer(BridgeCall& call, uint32_t answer, Workspace* ws) {
    call.raise_on_failure(answer, ws);
    const uint8_t* r = call.bytes();
    if (check_wsobj_record(call.bytes(), uint64_t(call.size()), true) != 0 || record_type(r) != WSOBJ_OBJECT ||
        record_count(r) != 1)
        raise_error_with_detail(ERR_FILE_IO, UNEXPECTED_TYPE, ws);
    uint64_t handle;
    // Copied byte by byte, so the data need not lie on an 8-byte boundary. The value no longer
    // depends on the area, which lets the caller use the same area for its next question.
    std::memcpy(&handle, record_data(r), 8);
    return handle;
}

}  // namespace

// Builds the list of an object's class and the classes above it. It must not be called for a
// system object, as the library is used without a test. Both entries are checked before anything
// is asked, so a bridge that lacks one fails at once and not halfway up the chain.
void push_external_class_chain(uint64_t n, Workspace* ws) {
    BridgeCall call(GET_MINIMUM, ws);
    Target t = target_of(n, ws);
    auto parent = t.lib->entry<KOVAObj_ObjectQuery_fn>(BRIDGE_PARENT);
    auto class_ref = t.lib->entry<KOVAObj_ClassRef_fn>(BRIDGE_CLASS_REF);
    if (!parent || !class_ref) raise_error_with_detail(ERR_DOMAIN, NO_PARENT_CALL, ws);
    PluginCallScope scope(ws);
    // A class starts the chain itself, while an instance is first exchanged for its class. For an
    // instance of C, derived from B and A, the questions answer C, B, A and then 0, and the chain
    // holds three handles.
    uint64_t h = t.handle;
    if (!t.is_class)
        h = handle_answer(
            call, uint32_t(class_ref(t.lib->state, as_handle(h), call.area(), call.size(), &exported_procs, call.message)),
            ws);
    std::vector<uint64_t> chain;
    // A handle of 0 means there is nothing above. The limit ends the walk even if a bridge's
    // answers lead round in a circle.
    while (h != 0 && chain.size() < CLASS_CHAIN_LIMIT) {
        chain.push_back(h);
        h = handle_answer(call, uint32_t(parent(t.lib->state, as_handle(h), 1, call.area(), call.size(),
                                                &exported_procs, call.message)),
                          ws);
    }
    // When the first answer is 0 the result is still a vector of one handle, 0, and not an empty
    // one.
    if (chain.empty()) chain.push_back(0);
    // The chain is written into the area the answers came in, so its full length is checked
    // against the area first. Three handles need 24 bytes of data after the header.
    if (simple_record_length(WSOBJ_OBJECT, 1, chain.size()) > uint64_t(call.size())) ws_full_error(ws);
    std::memcpy(write_record_header(call.bytes(), WSOBJ_OBJECT, {chain.size()}, 8 * chain.size()), chain.data(),
                8 * chain.size());
    // The record made here goes through finish with an answer of 0, as if a bridge had given it,
    // so handles are turned into objects in the same way as for other calls.
    call.finish(0, t.arch, true, true, ws);
}

// Answers true when it has pushed a result, and false when the code is none of those handled here,
// so that the caller can go on with it. Errors are raised, not returned.
bool push_external_call(uint16_t code, uint64_t n, uint64_t argument, Workspace* ws) {
    uint64_t b = item_value_block(argument, ws);
    if (code == CODE_QUAD_NL_MONADIC || code == CODE_QUAD_DESC_MONADIC) {
        uint32_t mask = name_class_bits(b, ws);
        Target t = target_of(n, ws);
        if (t.arch == ARCHITECTURE_SYSTEM) push_system_object_names(t, mask, ws);
        else push_bridge_names(t, code == CODE_QUAD_NL_MONADIC ? BRIDGE_QUAD_NL : BRIDGE_QUAD_DESC, mask, ws);
        return true;
    }
    if (code == CODE_QUAD_CLONE_MONADIC) {
        // One element of any rank is accepted. A negative count is a DOMAIN ERROR below, while 0
        // is passed on and left to the bridge.
        if (array_element_count(ws, b) != 1) length_error(ws);
        RecordBuffer value = copy_array_out(b, ws);
        int64_t count;
        if (get_one_integer(value.bytes(), count) != 0 || count < 0) domain_error(ws);
        clone_bridge_object(n, count, ws);
        return true;
    }
    if (code == CODE_QUAD_EVAL_MONADIC) {
        Target t = target_of(n, ws);
        // This test also turns away system objects, whose library pointer is null, so the entries
        // can be read on the next line.
        if (t.arch != ARCHITECTURE_R) syntax_error_wrong_kind(ws);
        if (!t.lib->entries[BRIDGE_EVAL]) raise_named(ERR_DOMAIN, NO_EVALUATION, t.lib->name, ws);
        RecordBuffer text = copy_array_out(b, ws);
        BridgeCall call(GET_MINIMUM, ws);
        uint32_t answer;
        {
            PluginCallScope scope(ws);
            answer = uint32_t(t.lib->entry<KOVAObj_ArgumentQuery_fn>(BRIDGE_EVAL)(
                t.lib->state, text.record(), call.area(), call.size(), &exported_procs, call.message));
        }
        call.finish(answer, t.arch, false, true, ws);
        return true;
    }
    return false;
}

// Asks the loaded bridges in order of number and stops at the first that has an event. It answers
// 0 with that architecture noted for ⎕EVT, ⎕EVN and ⎕EVA, or KOVA_ERR_VALUE with the note left as
// it was.
uint32_t poll_external_events() {
    for (int arch = ARCHITECTURE_NET; arch < ARCHITECTURE_COUNT; ++arch) {
        ArchitectureLibrary* lib = loaded_bridge(arch);
        if (!lib) {
            // From ARCHITECTURE_FIRST_OTHER on, the numbers are taken to be filled without gaps,
            // so the first one not loaded ends the search. Below it a missing bridge is merely
            // passed over.
            if (arch >= ARCHITECTURE_FIRST_OTHER) break;
            continue;
        }
        auto next = lib->entry<KOVAObj_Event_fn>(BRIDGE_GET_NEXT_EVENT);
        if (!next) continue;
        RecordBuffer area(CLASS_NAME_AREA);
        char message[KOVA_MESSAGE_BYTES] = {};
        // Only the returned code matters here; what was written to the area is dropped, and the
        // details are asked for later through event_query.
        if (next(lib->state, area.record(), int64_t(area.size()), &exported_procs, message) == 0) {
            event_architecture() = arch;
            return 0;
        }
    }
    return KOVA_ERR_VALUE;
}

namespace {

// The current event's target, name or arguments from its bridge.
bool event_query(BridgeEntry e, bool objects, Workspace* ws) {
    ArchitectureLibrary* lib = loaded_bridge(event_architecture());
    // False means that no bridge can answer, and each caller then pushes an empty value of its
    // own. A bridge that has the entry but fails is dealt with by finish.
    if (!lib || !lib->entries[e]) return false;
    BridgeCall call(KOVA_RESULT_AREA_RESERVE, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(
            lib->entry<KOVAObj_Event_fn>(e)(lib->state, call.area(), call.size(), &exported_procs, call.message));
    }
    call.finish(answer, event_architecture(), false, objects, ws);
    return true;
}

}  // namespace

// Answers the architecture of an outside class, or 0 for everything else, including an outside
// instance. It lets the APL forms of ⎕NEW and ⎕MIXIN refuse a class that belongs elsewhere.
int outside_class_architecture(uint64_t b, Workspace* ws) {
    uint64_t v = b;
    if (array_type(ws, b) == TYPE_NESTED) {
        if (array_element_count(ws, b) == 0) return 0;
        // A nested argument has the class as its first element. The element holds a distance from
        // the start of the block, so the block's own position is added to reach the inner value.
        v = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b));
    }
    int64_t n = single_reference(v, true, ws);
    uint64_t r = n > 0 ? lookup_object(uint64_t(n), ws) : 0;
    if (r == 0 || !is_external_record(r, ws) || !(ws_ref<uint8_t>(ws, r + OR_FLAGS) & OBJECT_FLAG_OUTSIDE_CLASS))
        return 0;
    return ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE);
}

// Makes an instance from the function's right argument and leaves a reference to it on the stack.
// The number is returned as well, because ⎕MIXIN has to link the object after it is made.
uint64_t new_bridge_instance(int arch, const std::string& name, Workspace* ws) {
    if (arch == ARCHITECTURE_RESERVED) nonce_error(ws);
    ArchitectureLibrary* lib = load_architecture_library(arch, name, ws);
    if (!lib) could_not_load_bridge(name, ws);
    BridgeCall call(CALL_MINIMUM, ws);
    call.prepare_object_arguments(cursor_array(ws, RIGHT_CURSOR_POS), arch, ws);
    void* handle = nullptr;
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(
            lib->entry<KOVAObj_New_fn>(BRIDGE_NEW)(lib->state, &handle, call.area(), &exported_procs, call.message));
    }
    call.raise_on_failure(answer, ws);
    // No reference to the new number is on the stack until the push, so the hold covers the step
    // from making the record to referring to it.
    CollectionHold hold(ws);
    uint64_t n = new_external_object(arch, reinterpret_cast<uint64_t>(handle), false, ws);
    push_object_reference(n, ws);
    return n;
}

int quad_new_dyadic(Workspace* ws) {
    std::string name;
    int arch = parse_architecture_name(name, ws);
    // An empty name is treated as no left argument at all, so it is tested before the number is
    // looked at. The reserved architecture needs no test here, as new_bridge_instance raises the
    // error for it.
    if (name.empty()) return quad_new_monadic(ws);
    if (arch == ARCHITECTURE_APL) {
        if (outside_class_architecture(cursor_array(ws, RIGHT_CURSOR_POS), ws) != 0)
            raise_error_with_detail(ERR_DOMAIN, ARCHITECTURE_MISMATCH, ws);
        return quad_new_monadic(ws);
    }
    if (arch == ARCHITECTURE_SYSTEM) {
        new_system_object(ws);
        return STATE_FUNCTION_RESULT;
    }
    new_bridge_instance(arch, name, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_mixin_dyadic(Workspace* ws) {
    std::string name;
    int arch = parse_architecture_name(name, ws);
    if (name.empty()) return quad_mixin_monadic(ws);
    if (arch == ARCHITECTURE_APL) {
        if (outside_class_architecture(cursor_array(ws, RIGHT_CURSOR_POS), ws) != 0)
            raise_error_with_detail(ERR_DOMAIN, ARCHITECTURE_MISMATCH, ws);
        return quad_mixin_monadic(ws);
    }
    uint64_t n = ws->current_class;
    // Making the new object runs outside code, so the class being added to is held by its number
    // until the link is made.
    ObjectNumberHold held(n, ws);
    chain_owner(n, false, ws);
    uint64_t m;
    if (arch == ARCHITECTURE_SYSTEM) {
        new_system_object(ws);
        // new_system_object leaves a reference on the stack, from which the number is read back;
        // the bridge branch returns it directly. Either way the reference stays on top until
        // link_mixin is called.
        m = uint64_t(single_reference(top_item(ws).value, false, ws));
    } else {
        m = new_bridge_instance(arch, name, ws);
    }
    link_mixin(n, m, ws);
    return STATE_FUNCTION_RESULT;
}

// ------------------------------------------------------------ mixed-in names

namespace {

// The member names of the outside and system objects that were mixed in,
// by object number.  The record's serial is kept with them, so that a
// number taken again by a later object finds nothing.  Each task's
// interpreter runs on a thread of its own, and several may share a process
// (the front end's in-process sessions): the numbers are the task's.
struct KeptNames {
    uint64_t serial = 0;
    std::vector<KeptMemberName> names;
};
using KeptNamesTable = std::unordered_map<uint64_t, KeptNames>;
KeptNamesTable& kept_names() { return task_part<KeptNamesTable>(PART_EXTERNAL_OBJECTS); }

// The name lists fetched for a mixin, by the name class each answers:
// properties, methods, events.
constexpr uint8_t KEPT_NAME_KINDS[] = {KEPT_PROPERTY, KEPT_METHOD, KEPT_EVENT};

uint64_t record_serial(uint64_t r, Workspace* ws) {
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. Halves of 1 and 2 give 4294967298.
    return uint64_t(ws_load<uint32_t>(ws, r + OR_SERIAL_HIGH)) << 32 | ws_load<uint32_t>(ws, r + OR_SERIAL_LOW);
}

// The rows of the name list on top of the stack (a character matrix, or a
// vector for one name), without their trailing blanks, as names of `kind`;
// the list dropped.
void take_name_rows(uint8_t kind, std::vector<KeptMemberName>& names, Workspace* ws) {
    uint64_t b = top_item(ws).value;
    uint64_t count = array_element_count(ws, b);
    // An empty list may have any type or rank and adds no names. With at least one element the
    // width cannot be 0, so the division below is defined.
    if (count != 0) {
        if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) > 2) raise_error_with_detail(ERR_FILE_IO, UNEXPECTED_TYPE, ws);
        const uint64_t* shape = array_shape(ws, b);
        // A vector is one row as wide as itself. A matrix of 2 rows and 5 columns has a count of
        // 10, a width of 5 and so 10 / 5 = 2 rows.
        uint64_t width = array_rank(ws, b) == 2 ? shape[1] : count;
        const uint8_t* data = array_data(ws, b);
        for (uint64_t row = 0; row < count / width; ++row) {
            const uint8_t* first = data + row * width;
            const uint8_t* last = first + width;
            while (last != first && last[-1] == APL_BLANK) --last;
            // A row of blanks alone gives no name. The others are copied out here, so the list can
            // be dropped at the end.
            if (last != first) names.push_back({kind, std::vector<uint8_t>(first, last)});
        }
    }
    drop_items(1, ws);
}

}  // namespace

// Fetches the three lists through the same routines as ⎕NL, each pushed on the stack and taken off
// again. The table is changed at the very end, so an error in one of the fetches leaves an earlier
// entry as it was.
void keep_member_names(uint64_t n, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    KeptNames kept;
    for (uint8_t kind : KEPT_NAME_KINDS) {
        // The target is taken afresh in each round, so an object that lost its handle or its
        // bridge during the round before is noticed.
        Target t = target_of(n, ws);
        if (t.arch == ARCHITECTURE_SYSTEM) push_system_object_names(t, 1u << kind, ws);
        else push_bridge_names(t, BRIDGE_QUAD_NL, 1u << kind, ws);
        take_name_rows(kind, kept.names, ws);
    }
    kept.serial = record_serial(lookup_object(n, ws), ws);
    kept_names()[n] = std::move(kept);
}

// Null means that nothing is kept for this object, which differs from an empty list. The pointer
// leads into the table and holds until the entry is replaced or forgotten; adding entries for
// other objects does not move it.
const std::vector<KeptMemberName>* kept_member_names(uint64_t n, Workspace* ws) {
    auto it = kept_names().find(n);
    uint64_t r = lookup_object(n, ws);
    if (it == kept_names().end() || r == 0 || it->second.serial != record_serial(r, ws)) return nullptr;
    return &it->second.names;
}

// Answers 0 when nothing is kept or no name matches. The comparison is exact, letter case
// included, and is made with each $ already dropped from the token's name.
uint8_t kept_member_kind(uint64_t n, uint16_t token, Workspace* ws) {
    const std::vector<KeptMemberName>* names = kept_member_names(n, ws);
    if (!names) return 0;
    std::vector<uint8_t> text = member_text(token, ws);
    // A name in more than one list (a field and a method of the same name)
    // answers as the first list has it.
    for (const KeptMemberName& name : *names)
        if (name.text == text) return name.kind;
    return 0;
}

// Erasing a number that has no entry does nothing, so this may be called for any object.
void forget_member_names(uint64_t n) { kept_names().erase(n); }

namespace {

bool is_system_instance(uint64_t n, Workspace* ws) {
    return ws_ref<uint8_t>(ws, lookup_object(n, ws) + OR_ARCHITECTURE) == ARCHITECTURE_SYSTEM;
}

// The member's name for its side; the front end's objects have no members
// that answer references.
MemberName outside_member_name(uint64_t n, uint16_t token, bool reference, Workspace* ws) {
    if (reference && is_system_instance(n, ws)) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    return member_name(token, reference, ws);
}

void assign_outside(uint64_t n, const MemberName& m, uint64_t value_item, Workspace* ws) {
    check_item_value(value_item, ws);
    // The two sides take the value in different forms: the front end's routine wants the block,
    // while the bridge's takes the stack item and reads the block from it after its area is made.
    if (is_system_instance(n, ws)) set_system_member(target_of(n, ws), m, item_value_block(value_item, ws), ws);
    else set_bridge_member(n, m, value_item, ws);
}

void use_outside(uint64_t n, const MemberName& m, uint64_t argument_item, Workspace* ws) {
    bool system = is_system_instance(n, ws);
    // An item position of 0 stands for no argument. The member is then read as a property, so a
    // method used without an argument also goes to the bridge's property entry.
    if (argument_item != 0) {
        check_item_value(argument_item, ws);
        if (system) call_system_member(target_of(n, ws), m, item_value_block(argument_item, ws), ws);
        else call_bridge_member(n, m, argument_item, ws);
    } else if (system) {
        get_system_member(target_of(n, ws), m, ws);
    } else {
        get_bridge_member(n, m, ws);
    }
}

}  // namespace

void assign_outside_member(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    assign_outside(n, outside_member_name(n, token, false, ws), value_item, ws);
}

void push_outside_member(uint64_t n, uint16_t token, uint64_t argument_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    use_outside(n, outside_member_name(n, token, false, ws), argument_item, ws);
}

// Carries out one use of a member found on the stack: an assignment, a call or a read. The object,
// the member and what follows are located before anything is pushed, because stack_top moves once
// a result is there.
int external_member_step(uint64_t n, uint16_t token, bool reference, uint32_t reached, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint64_t object_item = ws->stack_top;
    // Items take 16 bytes, so one item lies between the object and the member. With the object at
    // 1000 the member is at 1032, the next item at 1048 and, in an assignment, the value at 1064.
    uint64_t member_item = object_item + 32;
    uint64_t next = member_item + 16;
    // The member may be the last thing on the stack. This must be known before the next item's
    // class is read in the tests below.
    bool more = next < ws->stack_base - 8;
    MemberName m = outside_member_name(n, token, reference, ws);
    if (more && item_class(ws_item(ws, next)) == CLASS_ASSIGN) {
        uint64_t value_item = next + 16;
        assign_outside(n, m, value_item, ws);
        return assigned_over_member(object_item, value_item, reached, ws);
    }
    bool argument = more && item_class(ws_item(ws, next)) == CLASS_ARRAY;
    use_outside(n, m, argument ? next : 0, ws);
    // Noted after the member has answered, so the position is not moved on if the use raises an
    // error. In an assignment the same value is handed to assigned_over_member instead.
    ws->tokens_read = reached;
    // The result replaces everything from the object to the argument, or to the member when there
    // was none. An array counts as the argument; another item after the member is left in place.
    return result_over_items(object_item, argument ? next : member_item, ws);
}

// Appends the text shown for an external object. A lost handle, a bridge that is not loaded or a
// failed name query each gives a substitute text, so an object can still be displayed when it can
// no longer be used.
void external_display_text(uint64_t n, std::vector<uint8_t>& out, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    Target t;
    // The fields are read here and not through target_of, which would raise an error for a lost
    // handle or a missing bridge.
    t.arch = ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE);
    t.handle = ws_load<uint64_t>(ws, r + OR_EXTERNAL_HANDLE);
    t.is_class = (ws_ref<uint8_t>(ws, r + OR_FLAGS) & OBJECT_FLAG_OUTSIDE_CLASS) ? 1 : 0;
    auto push_utf8 = [&out](const std::string& text) {
        std::vector<uint8_t> t = utf8_to_apl(text);
        out.insert(out.end(), t.begin(), t.end());
    };
    // Braces mark a class and brackets an instance. The text for a lost handle uses brackets in
    // both cases.
    uint8_t open = t.is_class ? token_character(TOKEN_LEFT_BRACE) : APL_LEFT_BRACKET;
    uint8_t close = t.is_class ? token_character(TOKEN_RIGHT_BRACE) : APL_RIGHT_BRACKET;
    if (t.handle == 0) {
        out.push_back(APL_LEFT_BRACKET);
        push_utf8(DELETED_CLASS);
        out.push_back(APL_RIGHT_BRACKET);
        return;
    }
    if (t.arch == ARCHITECTURE_SYSTEM) {
        std::string name = SYSTEM_CLASS_TEXT;
        // The system object itself has a fixed name, so it can be shown without asking the front
        // end. Others are asked for their class, and an answer that fails or is not a character
        // vector is shown as UNKNOWN OBJECT.
        if (int64_t(t.handle) != SYSTEM_OBJECT_HANDLE) {
            RecordBuffer area(CLASS_NAME_AREA);
            uint32_t answer = query_front_end_object(MEMBER_CLASS, system_object_name(int64_t(t.handle)), "",
                                                     area.bytes(), area.size());
            const uint8_t* a = area.bytes();
            if (answer == 0 && check_wsobj_record(area.bytes(), area.size(), false) == 0 &&
                record_type(a) == WSOBJ_CHAR && record_rank(a) == 1)
                name = apl_to_utf8(record_data(a), record_shape(a, 0));
            else
                name = UNKNOWN_OBJECT;
        }
        out.push_back(open);
        push_utf8("⎕:" + name);
        out.push_back(close);
        return;
    }
    t.lib = loaded_bridge(t.arch);
    if (!t.lib) {
        push_utf8(UNKNOWN_BRIDGE);
        return;
    }
    std::vector<uint8_t> full;
    if (!bridge_class_name(t, full)) {
        // Shown when the bridge gives no usable class name: the object's number and the low 32
        // bits of its reference count, as in [OBJ 12 REFS:3].
        push_utf8("[OBJ " + std::to_string(n) + " REFS:" +
                  std::to_string(uint32_t(ws_load<uint64_t>(ws, r + OR_REFERENCES))) + "]");
        return;
    }
    out.push_back(open);
    // The library's name is cut to 32 host characters before conversion. For a library named java,
    // an instance of java.util.ArrayList is shown as [java:ArrayList].
    std::vector<uint8_t> arch = host_to_apl(t.lib->name.substr(0, DISPLAYED_ARCHITECTURE_LIMIT));
    out.insert(out.end(), arch.begin(), arch.end());
    push_utf8(":");
    std::vector<uint8_t> name = displayed_class_name(full, t.arch);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(close);
}

// Answers true with the value pushed, or false when this code has no outside meaning for the
// object, which for a system object is every code but ⎕DS and ⎕CLASSNAME.
bool push_external_value(uint16_t code, uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    bool system = ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) == ARCHITECTURE_SYSTEM;
    if (code == CODE_QUAD_DS || code == CODE_QUAD_CLASSNAME) {
        if (system) {
            Target t = target_of(n, ws);
            if (int64_t(t.handle) == SYSTEM_OBJECT_HANDLE) {
                std::vector<uint8_t> text = utf8_to_apl(std::string("⎕:") + SYSTEM_CLASS_TEXT);
                push_character_vector(text.data(), text.size(), ws);
                return true;
            }
            // Without a front end this get pushes the text DELETED OBJECT, and the prefix is still
            // put before it, giving ⎕:DELETED OBJECT.
            get_system_member(t, MemberName{MEMBER_CLASS, 0, MEMBER_CLASS}, ws);
            prefix_result_text(utf8_to_apl("⎕:"), ws);
            return true;
        }
        bridge_object_query(n, code == CODE_QUAD_DS ? BRIDGE_TO_STRING : BRIDGE_GET_CLASS_NAME, ws);
        if (code == CODE_QUAD_CLASSNAME) {
            // The prefix is added for ⎕CLASSNAME alone; ⎕DS gives the bridge's text unchanged.
            // Here the whole class name follows the colon, while the displayed form keeps just the
            // part after the last dot.
            std::vector<uint8_t> prefix = host_to_apl(target_of(n, ws).lib->name + ":");
            prefix_result_text(prefix, ws);
        }
        return true;
    }
    if (system) return false;
    if (code == CODE_QUAD_PARENT || code == CODE_QUAD_BASE) {
        Target t = target_of(n, ws);
        // bridge_object_query would also notice the missing entry, but with its general message;
        // this test gives the one about parent classes.
        if (!t.lib->entries[BRIDGE_PARENT]) raise_error_with_detail(ERR_DOMAIN, NO_PARENT_CALL, ws);
        bridge_object_query(n, BRIDGE_PARENT, ws);
        return true;
    }
    if (code == CODE_QUAD_VAL) {
        bridge_object_query(n, BRIDGE_UNBOX, ws);
        return true;
    }
    if (code == CODE_QUAD_CLASSREF) {
        Target t = target_of(n, ws);
        // A class is its own class reference, so the bridge is not asked and the same number is
        // pushed again.
        if (t.is_class) {
            push_object_reference(n, ws);
            return true;
        }
        auto class_ref = t.lib->entry<KOVAObj_ClassRef_fn>(BRIDGE_CLASS_REF);
        if (!class_ref) raise_named(ERR_DOMAIN, NOT_IMPLEMENTED_BY, t.lib->name, ws);
        BridgeCall call(GET_MINIMUM, ws);
        uint32_t answer;
        {
            PluginCallScope scope(ws);
            answer = uint32_t(class_ref(t.lib->state, as_handle(t.handle), call.area(), call.size(), &exported_procs,
                                        call.message));
        }
        call.finish(answer, t.arch, true, true, ws);
        return true;
    }
    return false;
}

// raise_named does not return, which is why there is no return value.
int quad_le_monadic(Workspace* ws) { raise_named(ERR_NONCE, NO_LE, APL_ARCHITECTURE, ws); }

int quad_le_dyadic(Workspace* ws) {
    Addressed a = address_architecture(ws);
    // APL and the system object model have no library, so the null test gives them this error too.
    // It is a NONCE ERROR, where the neighbouring functions raise a DOMAIN ERROR for a missing
    // entry.
    if (!a.lib || !a.lib->entries[BRIDGE_LAST_EXCEPTION]) raise_named(ERR_NONCE, NO_LE, a.name, ws);
    return argument_query(a, BRIDGE_LAST_EXCEPTION, false, cursor_array(ws, RIGHT_CURSOR_POS), ws);
}

int quad_getclass_dyadic(Workspace* ws) {
    Addressed a = address_architecture(ws);
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (a.arch == ARCHITECTURE_APL) {
        char name[KOVA_MESSAGE_BYTES];
        RecordBuffer text = copy_array_out(right, ws);
        // One byte less than the buffer is offered, which leaves room for the zero that strlen
        // looks for below. An argument that get_raw_text refuses is a DOMAIN ERROR, as is a name
        // without a class.
        if (get_raw_text(text.bytes(), name, KOVA_MESSAGE_BYTES - 1) != 0) domain_error(ws);
        uint64_t c = find_class_by_name(reinterpret_cast<const uint8_t*>(name), unsigned(std::strlen(name)), ws);
        if (c == 0) domain_error(ws);
        push_object_reference(ws_load<uint64_t>(ws, c + OR_NUMBER), ws);
        return STATE_FUNCTION_RESULT;
    }
    if (!a.lib) domain_error(ws);
    if (!a.lib->entries[BRIDGE_GET_CLASS]) raise_named(ERR_DOMAIN, NO_GETCLASS, a.name, ws);
    return argument_query(a, BRIDGE_GET_CLASS, true, right, ws);
}

int quad_eval_dyadic(Workspace* ws) {
    Addressed a = address_architecture(ws);
    if (!a.lib) domain_error(ws);
    if (!a.lib->entries[BRIDGE_EVAL]) raise_named(ERR_DOMAIN, NO_EVALUATION, a.name, ws);
    return argument_query(a, BRIDGE_EVAL, false, cursor_array(ws, RIGHT_CURSOR_POS), ws);
}

int quad_call_dyadic(Workspace* ws) {
    Addressed a = address_architecture(ws);
    if (!a.lib) domain_error(ws);
    auto call_entry = a.lib->entry<KOVAObj_Call_fn>(BRIDGE_CALL);
    if (!call_entry) raise_named(ERR_DOMAIN, NO_STATIC_CALLS, a.name, ws);
    BridgeCall call(KOVA_RESULT_AREA_RESERVE, ws);
    // The arguments are written into the area in which the result comes back, as for a method call
    // on an object. The last argument of the call, 0, means that no reference is asked for.
    call.prepare_object_arguments(cursor_array(ws, RIGHT_CURSOR_POS), a.arch, ws);
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        answer = uint32_t(
            call_entry(a.lib->state, call.area(), call.area(), call.size(), &exported_procs, call.message, 0));
    }
    call.finish(answer, a.arch, false, true, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_setup_dyadic(Workspace* ws) {
    std::string name;
    // The left argument is parsed here first, because a reset takes its own path for the system
    // and for bridges. Otherwise address_architecture parses it again below.
    int arch = parse_architecture_name(name, ws);
    if (arch == ARCHITECTURE_RESERVED) nonce_error(ws);
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    // For APL the word has no special meaning: it falls through to the test for a library and ends
    // in a DOMAIN ERROR.
    if (arch != ARCHITECTURE_APL && is_reset_word(right, ws)) {
        if (arch == ARCHITECTURE_SYSTEM) {
            // The workspace's system objects are released before the front end is told to reset,
            // and the front end's answer to the reset is the function's result.
            release_all_external_objects(arch, ws);
            BridgeCall call(KOVA_RESULT_AREA_RESERVE, ws);
            uint32_t answer = query_front_end_object(MEMBER_RESET, system_object_name(SYSTEM_OBJECT_HANDLE), "",
                                                     call.bytes(), uint64_t(call.size()));
            adopt_front_end_answer(answer, call, nullptr, ws);
            return STATE_FUNCTION_RESULT;
        }
        // The bridge is obtained before anything is released, so a library that cannot be loaded
        // raises its error with the objects still intact.
        ArchitectureLibrary* lib = load_architecture_library(arch, name, ws);
        if (!lib) could_not_load_bridge(name, ws);
        // The objects go before the bridge is closed, since their handles mean something to that
        // bridge alone. The result of a reset is an empty integer vector.
        release_all_external_objects(arch, ws);
        close_bridge(arch);
        alloc_array(0, 4, TYPE_INT, 0, ws)[0] = 0;
        new_array_block(ws);
        return STATE_FUNCTION_RESULT;
    }
    Addressed a = address_architecture(ws);
    if (!a.lib) domain_error(ws);
    if (!a.lib->entries[BRIDGE_SETUP]) raise_named(ERR_DOMAIN, NO_SETUP, a.name, ws);
    return argument_query(a, BRIDGE_SETUP, false, right, ws);
}

int quad_evt(Workspace* ws) {
    // Without an event to ask about, the result is a reference to object 0, so the function still
    // yields a reference and not an error.
    if (!event_query(BRIDGE_GET_EVENT_TARGET, true, ws)) push_object_reference(0, ws);
    return niladic_result(ws);
}

int quad_evn(Workspace* ws) {
    // A GUI event's handler asks its front end; the bridges know only
    // their own events.
    if (!push_gui_event_name(ws) && !event_query(BRIDGE_GET_EVENT_NAME, false, ws))
        push_character_vector(nullptr, 0, ws);
    return niladic_result(ws);
}

int quad_eva(Workspace* ws) {
    // An empty integer vector stands for the arguments when no bridge can answer. The query passes
    // true for objects, as event arguments may contain them; the event's name is text and passes
    // false.
    if (!event_query(BRIDGE_GET_EVENT_ARGS, true, ws)) {
        alloc_array(0, 4, TYPE_INT, 0, ws)[0] = 0;
        new_array_block(ws);
    }
    return niladic_result(ws);
}
