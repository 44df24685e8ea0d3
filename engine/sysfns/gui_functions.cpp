// ⎕WI, ⎕WE, ⎕EV and ⎕WSELF (see gui_functions.h).
#include "engine/sysfns/gui_functions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/object_hooks.h"
#include "engine/core/upper_routines.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_services.h"
#include "engine/sysfns/argument_routines.h"

namespace {

// The event-queue services of the front end that these functions use.
constexpr int QUEUE_LIST_AND_EMPTY = 3;
constexpr int QUEUE_RUN_NEXT = 7;
constexpr int QUEUE_CURRENT_EVENT = 8;
constexpr int QUEUE_CURRENT_DATA = 9;
constexpr int QUEUE_CURRENT_NAME = 10;
// Asks the front end to wait a short while when no event is queued.
constexpr int WAIT_WHEN_EMPTY = 1;

// Free workspace each answer needs before it is asked for, and the most a
// front end's answer is given.
constexpr uint64_t ANSWER_RESERVE = 100;
constexpr uint64_t QUEUE_LIST_RESERVE = 1600;
constexpr uint64_t ANSWER_ROOM_LIMIT = uint64_t(1) << 24;
// ⎕EV closes the heap's holes first when less than this is free.
constexpr uint64_t COMPACT_BELOW = 1001;

constexpr uint32_t MILLISECONDS_PER_DAY = 86400000;
constexpr int64_t MILLISECONDS_PER_SECOND = 1000;

constexpr uint8_t NAME_SEPARATOR = '.';
// The methods whose request carries name/value pairs after the method
// name: 'set', and 'new' or 'create' with the class name first.
constexpr const char* METHOD_SET = "set";
constexpr const char* METHOD_NEW = "new";
constexpr const char* METHOD_CREATE = "create";

// The stack item of the right argument once the result slot is pushed.
constexpr uint64_t RIGHT_ITEM_UNDER_SLOT = 48;
constexpr uint64_t ITEM_BYTES = 16;

// The state-indicator frame of the event handler that ⎕WE started last
// in this task (0: none), by which ⎕WSELF knows it runs inside that
// handler.
uint64_t& handler_frame() { return task_part<uint64_t>(PART_GUI_FUNCTIONS); }

// The free room with the holes counted in, none of them closed.
uint64_t free_room_with_holes(Workspace* ws) { return ws->stack_top - ws->heap_top + ws->freed_bytes; }

// Room for a front end's answer: WS FULL when the reserve is not free.
uint64_t answer_room(uint64_t reserve, Workspace* ws) {
    uint64_t free = free_room_with_holes(ws);
    if (free < reserve) ws_full_error(ws);
    return std::clamp<uint64_t>(free - reserve, reserve, ANSWER_ROOM_LIMIT);
}

// The area a front end writes its answer in.  It is not cleared, being up
// to 16 MB for an answer of a few bytes at most calls; only the block header
// is, so that an answer the front end did not write reads as no block.
struct AnswerArea {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t size;
    uint8_t* data() const { return bytes.get(); }
};

AnswerArea answer_area(uint64_t reserve, Workspace* ws) {
    uint64_t size = answer_room(reserve, ws);
    AnswerArea area{std::make_unique_for_overwrite<uint8_t[]>(size), size};
    std::memset(area.data(), 0, std::min<uint64_t>(size, BLOCK_HEADER_BYTES));
    return area;
}

// A front end's result code as the function's error.
void raise_gui_failure(int code, Workspace* ws) {
    switch (code) {
        case 0: return;
        case ERR_WS_FULL: ws_full_error(ws);
        case ERR_DOMAIN: domain_error(ws);
        case ERR_RANK: rank_error(ws);
        case ERR_LENGTH: length_error(ws);
        default: raise_with_event(uint32_t(code), EVENT_RAISED_BY_CODE, ws);
    }
}

// The text of a character array (scalar or vector; RANK ERROR above).
std::string text_of(uint64_t b, Workspace* ws) {
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    const uint8_t* data = array_data(ws, b);
    return std::string(reinterpret_cast<const char*>(data), array_element_count(ws, b));
}

bool is_text(uint64_t b, Workspace* ws) { return array_type(ws, b) == TYPE_CHAR && array_rank(ws, b) <= 1; }

std::string member_name(std::string text) {
    for (char& c : text) c = char(uint8_t(c) & ~APL_SMALL_LETTER_BIT);
    return text;
}

// A dotted object name in its two parts.
struct ObjectName {
    std::string first;
    std::string rest;
};

ObjectName split_object_name(const std::string& name) {
    size_t dot = name.find(char(NAME_SEPARATOR));
    if (dot == std::string::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The answer's block image pushed as a new array.
void push_block_image(const AnswerArea& area, Workspace* ws) {
    uint64_t size = 0;
    std::memcpy(&size, area.data() + BLOCK_SIZE, sizeof size);
    if (size < BLOCK_HEADER_BYTES || size > area.size) domain_error(ws);
    uint64_t slot = push_new_block_item(size - BLOCK_HEADER_BYTES, ws);
    uint64_t b = ws_u64(ws, slot);
    std::memcpy(ws_ptr(ws, b) + BLOCK_HEADER_BYTES, area.data() + BLOCK_HEADER_BYTES, size - BLOCK_HEADER_BYTES);
    StackItem& it = top_item(ws);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = 0;
}

// A get (2017) whose answer becomes the result.
void push_gui_get(const ObjectName& object, const std::string& member, Workspace* ws) {
    if (!gui_routines.get_property) nonce_error(ws);
    AnswerArea area = answer_area(ANSWER_RESERVE, ws);
    raise_gui_failure(gui_routines.get_property(object.first, object.rest, member, area.data(), area.size), ws);
    push_block_image(area, ws);
}

// A set (2016) of the member to the value made of the parts (the blocks
// of each part are offsets of arrays); the result is then the pending
// result of a method, fetched by a get without a member, quiet when it is
// empty.
using BlockParts = std::vector<std::vector<uint64_t>>;

void push_gui_set(const ObjectName& object, const std::string& member, const BlockParts& blocks, bool as_vector,
                  Workspace* ws) {
    if (!gui_routines.set_property) nonce_error(ws);
    GuiValueParts parts;
    for (const std::vector<uint64_t>& part : blocks) {
        parts.emplace_back();
        for (uint64_t b : part) parts.back().push_back(ws_ptr(ws, b));
    }
    raise_gui_failure(gui_routines.set_property(object.first, object.rest, member, parts, as_vector), ws);
    push_gui_get(object, "", ws);
    uint64_t b = top_item(ws).value;
    if (array_element_count(ws, b) == 0) top_item(ws).subtag |= SUBTAG_ASSIGNED;
}

// A name/value pair (a vector of at least two items): the name, then its
// value, or the vector of its other items as one value.
void add_pair(uint64_t pair, BlockParts& blocks, Workspace* ws) {
    if (array_type(ws, pair) != TYPE_NESTED || array_rank(ws, pair) != 1) domain_error(ws);
    uint64_t n = array_element_count(ws, pair);
    if (n < 2) domain_error(ws);
    blocks.push_back({nested_item(ws, pair, 0)});
    blocks.emplace_back();
    for (uint64_t i = 1; i < n; ++i) blocks.back().push_back(nested_item(ws, pair, i));
}

// The request after the object: the items of `request` from `first` on.
void run_request(const ObjectName& object, uint64_t request, uint64_t first, Workspace* ws) {
    uint64_t n = array_element_count(ws, request);
    uint64_t head = nested_item(ws, request, first);
    std::string member = member_name(text_of(head, ws));
    if (first + 1 == n) {
        push_gui_get(object, member, ws);
        return;
    }
    BlockParts blocks;
    if (member == METHOD_SET) {
        // Pairs, or flat: a name first, then values and names taking
        // turns; a name left without its value is the front end's to refuse.
        if (is_text(nested_item(ws, request, first + 1), ws)) {
            for (uint64_t i = first + 1; i < n; ++i) blocks.push_back({nested_item(ws, request, i)});
        } else {
            for (uint64_t i = first + 1; i < n; ++i) add_pair(nested_item(ws, request, i), blocks, ws);
        }
        push_gui_set(object, member, blocks, true, ws);
        return;
    }
    if (member == METHOD_NEW || member == METHOD_CREATE) {
        blocks.push_back({nested_item(ws, request, first + 1)});
        for (uint64_t i = first + 2; i < n; ++i) add_pair(nested_item(ws, request, i), blocks, ws);
        push_gui_set(object, member, blocks, blocks.size() > 1, ws);
        return;
    }
    // The member's value: its items as one value, as in a pair, so that
    // 'size' 260 400 arrives as the vector 260 400.
    blocks.emplace_back();
    for (uint64_t i = first + 1; i < n; ++i) blocks.back().push_back(nested_item(ws, request, i));
    push_gui_set(object, member, blocks, false, ws);
}

// A nested request: a vector of at least `minimum` items.
uint64_t nested_request(uint64_t b, uint64_t minimum, Workspace* ws) {
    if (array_rank(ws, b) != 1) rank_error(ws);
    if (array_element_count(ws, b) < minimum) length_error(ws);
    return b;
}

// The local clock's milliseconds of the day.
uint32_t clock_milliseconds() {
    uint32_t milliseconds = 0, date = 0;
    host_routines.read_clock(milliseconds, date);
    return milliseconds;
}

// The wait's time-out from a number of seconds: -1 for none.
int64_t time_out_of(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_element_count(ws, b) != 1) rank_error(ws);
    load_right_element(0, ws);
    ext_b(ws) = ext_r(ws);
    ext_a(ws) = integer_to_extended(MILLISECONDS_PER_SECOND);
    extended_multiply_checked(ws);
    extended_floor_exact(ws);
    int64_t milliseconds = 0;
    if (!extended_to_integer(ext_b(ws), milliseconds)) domain_error(ws);
    return milliseconds < 0 ? -1 : milliseconds;
}

// Whether the object is open and visible (2019).
bool object_open(const std::string& name, Workspace* ws) {
    if (!gui_routines.object_is_open) nonce_error(ws);
    AnswerArea area = answer_area(ANSWER_RESERVE, ws);
    raise_gui_failure(gui_routines.object_is_open(name.c_str(), area.data(), area.size), ws);
    push_block_image(area, ws);
    uint64_t b = top_item(ws).value;
    bool open = array_element_count(ws, b) == 1 && array_type(ws, b) != TYPE_CHAR &&
                array_type(ws, b) != TYPE_NESTED && ws_u64(ws, b + array_data_offset(ws, b)) != 0;
    drop_items(1, ws);
    return open;
}

// The handler text on the stack runs as executed text in the place of the
// call: it takes the place of the right argument, and the result slot goes
// on top, as ⍎ has it.
int run_handler_text(Workspace* ws) {
    StackItem text = top_item(ws);
    uint64_t right = ws->stack_top + ITEM_BYTES + 2 * ITEM_BYTES;
    free_item_block(ws_item(ws, right), ws);
    StackItem& it = ws_item(ws, right);
    it.tag = text.tag;
    it.subtag = 0;
    it.value = text.value;
    adopt_block(right, text.value, ws);
    top_item(ws).tag = 0;
    ws->stack_top += ITEM_BYTES;
    push_new_item(0, 0, 0, ws);
    compact_heap_for_text(ws->stack_top + RIGHT_ITEM_UNDER_SLOT, ws);
    ws->alloc_flags &= uint8_t(~AF_EXECUTE_CONTROLLED);
    execute_mode(ws) = EXECUTE_PRIMITIVE;
    execute_text(ws->stack_top + RIGHT_ITEM_UNDER_SLOT, ws);
    handler_frame() = ws->si_top;
    return STATE_FUNCTION_RESULT;
}

int empty_result(Workspace* ws) {
    push_new_array(TYPE_INT, 0, {0}, ws);
    return STATE_FUNCTION_RESULT;
}

// The wait of ⎕WE: for events until the time-out (milliseconds, -1 none),
// or, with an object name, while that object is open.
int event_wait_loop(int64_t time_out, const std::string* object, Workspace* ws) {
    if (!gui_routines.event_queue) nonce_error(ws);
    uint32_t start = clock_milliseconds();
    const TaskServices& task = task_services();
    for (;;) {
        if (task.take_attention(task.task)) return empty_result(ws);
        if (object && !object_open(*object, ws)) return empty_result(ws);
        AnswerArea area = answer_area(ANSWER_RESERVE, ws);
        int wait = time_out == 0 ? 0 : WAIT_WHEN_EMPTY;
        raise_gui_failure(gui_routines.event_queue(QUEUE_RUN_NEXT, wait, 0, area.data(), area.size), ws);
        push_block_image(area, ws);
        uint64_t b = top_item(ws).value;
        uint8_t type = array_type(ws, b);
        if (type == TYPE_CHAR) return run_handler_text(ws);
        if (type != TYPE_INT && type != TYPE_BOOL) nonce_error(ws);
        if (array_element_count(ws, b) != 0) return STATE_FUNCTION_RESULT;
        drop_items(1, ws);
        if (time_out >= 0) {
            uint32_t now = clock_milliseconds();
            uint32_t waited = now >= start ? now - start : now + MILLISECONDS_PER_DAY - start;
            if (int64_t(waited) >= time_out) return empty_result(ws);
        }
    }
}

// The object named by a reference (a scalar or a one-element vector), as
// the front end knows it.
std::string referenced_object_name(uint64_t b, Workspace* ws) {
    if (array_rank(ws, b) > 1 || array_element_count(ws, b) != 1 || !object_routines.gui_object_name) domain_error(ws);
    return object_routines.gui_object_name(ws_u64(ws, b + array_data_offset(ws, b)), ws);
}

int quad_we(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) == TYPE_CHAR || array_type(ws, b) == TYPE_REF) {
        std::string object = array_type(ws, b) == TYPE_CHAR ? text_of(b, ws) : referenced_object_name(b, ws);
        return event_wait_loop(-1, &object, ws);
    }
    if (array_type(ws, b) == TYPE_NESTED) domain_error(ws);
    return event_wait_loop(time_out_of(ws), nullptr, ws);
}

}  // namespace

int quad_wi_monadic(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (is_text(b, ws)) {
        push_gui_get(split_object_name(text_of(b, ws)), "", ws);
        return STATE_FUNCTION_RESULT;
    }
    if (array_type(ws, b) != TYPE_NESTED) domain_error(ws);
    nested_request(b, 2, ws);
    ObjectName object = split_object_name(text_of(nested_item(ws, b, 0), ws));
    run_request(object, b, 1, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_wi_dyadic(Workspace* ws) {
    ObjectName object = split_object_name(text_of(cursor_array(ws, LEFT_CURSOR_POS), ws));
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (is_text(b, ws)) {
        push_gui_get(object, member_name(text_of(b, ws)), ws);
        return STATE_FUNCTION_RESULT;
    }
    if (array_type(ws, b) != TYPE_NESTED) domain_error(ws);
    nested_request(b, 1, ws);
    run_request(object, b, 0, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_we_monadic(Workspace* ws) { return quad_we(ws); }

int quad_we_dyadic(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, left) == TYPE_CHAR) domain_error(ws);
    if (array_element_count(ws, left) != 1) length_error(ws);
    load_left_element(0, ws);
    int64_t flush = 0;
    if (!extended_to_integer(ext_r(ws), flush)) domain_error(ws);
    if (flush != 0) {
        if (!gui_routines.event_queue) nonce_error(ws);
        AnswerArea area = answer_area(QUEUE_LIST_RESERVE, ws);
        raise_gui_failure(gui_routines.event_queue(QUEUE_LIST_AND_EMPTY, 0, 0, area.data(), area.size), ws);
    }
    return quad_we(ws);
}

namespace {

// Pushes what the event queue gives about the event being handled under
// `query` (the event, the data attached to it, its name).
void push_current_event_value(int query, Workspace* ws) {
    if (!gui_routines.event_queue) nonce_error(ws);
    if (free_room_with_holes(ws) < COMPACT_BELOW) compact_heap(ws);
    AnswerArea area = answer_area(ANSWER_RESERVE, ws);
    raise_gui_failure(gui_routines.event_queue(query, 0, 0, area.data(), area.size), ws);
    push_block_image(area, ws);
}

int current_event_value(int query, Workspace* ws) {
    push_current_event_value(query, ws);
    return niladic_result(ws);
}

}  // namespace

int quad_ev(Workspace* ws) { return current_event_value(QUEUE_CURRENT_EVENT, ws); }

int quad_warg(Workspace* ws) { return current_event_value(QUEUE_CURRENT_DATA, ws); }

namespace {

// The handler's frame is gone once the state indicator has come back above
// it.
bool inside_event_handler(Workspace* ws) {
    if (handler_frame() != 0 && ws->si_top > handler_frame()) handler_frame() = 0;
    return handler_frame() != 0;
}

}  // namespace

bool push_gui_event_name(Workspace* ws) {
    if (!inside_event_handler(ws) || !gui_routines.event_queue) return false;
    push_current_event_value(QUEUE_CURRENT_NAME, ws);
    return true;
}

int quad_wself(Workspace* ws) {
    if (!inside_event_handler(ws) || !gui_routines.current_event_object) {
        push_new_array(TYPE_CHAR, 0, {0}, ws);
        return niladic_result(ws);
    }
    AnswerArea area = answer_area(ANSWER_RESERVE, ws);
    raise_gui_failure(gui_routines.current_event_object(area.data(), area.size), ws);
    push_block_image(area, ws);
    return niladic_result(ws);
}
