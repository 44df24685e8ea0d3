// The request table, the routines that serve the task's workspace to the
// front end, and the task process's receive loop.
#include "engine/server/request_dispatch.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/text_form_functions.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"

namespace {

constexpr const char* CONSOLE_ERROR = "KOVA Error: %s\r\n";
constexpr const char* TEXT_FORM_TOO_LARGE = "Array is to large to pass to front-end";
constexpr const char* REQUEST_TABLE_FAULT = "The request table serves a code twice or outside its range";
// Shared by every fatal end of the process: a failed link, any fault caught by the receive loop,
// and a request table that cannot be built.
constexpr int END_STATUS_LINK_FAILED = 1;
// Negative, so it cannot be taken for the count that begins a good answer, which is 0 or more.
constexpr int STOP_LINES_FAILED = -1;
// The optional item of 1029 that gives the first line of a piece.
constexpr unsigned STOP_LINES_FIRST_ITEM = 2;
// Room beyond twice the message for the block a definition text becomes.
constexpr uint64_t FIX_TEXT_MARGIN = 256;

using OwnedValue = std::unique_ptr<uint8_t[]>;

// The sum is cut to 32 bits, so a value's size must be held to REPLY_VALUE_LIMIT before it comes
// here; reply_value and reply_code_and_copy both check that first.
uint32_t reply_size_for(uint64_t bytes) { return uint32_t(bytes + REPLY_MARGIN); }

// The size is given to begin_reply before the item is put, because the text can be far longer than
// the small replies that begin with 0.
void reply_string(APLTaskServer& task, const std::string& text) {
    task.link.begin_reply(reply_size_for(text.size()));
    task.link.put_item(ITEM_STRING, text.c_str());
    task.link.send_reply();
}

void reply_offset(APLTaskServer& task, uint32_t offset) {
    task.link.begin_reply(0);
    task.link.put_item(ITEM_OFFSET, &offset);
    task.link.send_reply();
}

// A value in place or absent: begun with the value's size.
void put_value(APLTaskServer& task, const uint8_t* value) {
    // An absent value still goes as an array item, with a null pointer, so the number and order of
    // the items are the same whether or not there is a value.
    if (!value) task.link.put_item(ITEM_ARRAY, nullptr);
    else task.link.put_item(ITEM_ARRAY, value);
}

// A block holds its own size as a 64-bit little-endian number at byte 4, the same field
// value_fits_reply tests. An absent value asks for no room beyond what any small reply gets.
uint32_t value_reply_size(const uint8_t* value) { return value ? reply_size_for(load_le64(value + 4)) : 0; }

// A reply of one value that may be absent, for the in-place requests.
void reply_value(APLTaskServer& task, const uint8_t* value) {
    // This reply has no place for a code, so a value over the limit goes as absent, and the front
    // end cannot tell the two apart. Requests that must tell them apart answer through
    // reply_code_and_copy.
    if (value && !value_fits_reply(value)) value = nullptr;
    task.link.begin_reply(value_reply_size(value));
    put_value(task, value);
    task.link.send_reply();
}

// A reply of a code and a copied value (1033, 1053): the code first.
void reply_code_and_copy(APLTaskServer& task, int code, OwnedValue copy) {
    // The check comes before begin_reply, while the code can still change: a copy that is too
    // large is freed at once and the caller's code, even 0, gives way to ERR_SYSTEM_LIMIT. Success
    // is thus never reported for a value dropped here.
    if (copy && !value_fits_reply(copy.get())) {
        copy.reset();
        code = ERR_SYSTEM_LIMIT;
    }
    int32_t code_item = code;
    // The copy belongs to this routine's parameter, so it stays alive until the reply has been
    // sent and is freed on return.
    task.link.begin_reply(value_reply_size(copy.get()));
    task.link.put_item(ITEM_INT32, &code_item);
    put_value(task, copy.get());
    task.link.send_reply();
}

void serve_set_ws_size(APLTaskServer& task) {
    task.set_ws_size(task.link.get_float_item());
    reply_done(task);
}

void serve_get_ws_size(APLTaskServer& task) {
    double size = task.get_ws_size();
    task.link.begin_reply(0);
    task.link.put_item(ITEM_FLOAT64, &size);
    task.link.send_reply();
}

void serve_ws_not_clear(APLTaskServer& task) { reply_int(task, task.ws_not_clear() ? 1 : 0); }
void serve_get_state(APLTaskServer& task) { reply_int(task, task.get_state()); }
void serve_get_print_width(APLTaskServer& task) { reply_int(task, task.get_print_width()); }

void serve_set_print_width(APLTaskServer& task) {
    task.set_print_width(task.link.get_int_item(0));
    reply_done(task);
}

void serve_get_index_origin(APLTaskServer& task) { reply_int(task, task.get_index_origin()); }
// Without a workspace the answer is 0, whatever time_format holds.
void serve_get_time_format(APLTaskServer& task) { reply_int(task, task.ws ? task.time_format : 0); }

void serve_count_names(APLTaskServer& task) {
    NameCount names = task.count_names(task.link.get_int_item(0));
    // Items are put by address, so the results are first copied into int32_t variables that have
    // exactly the width ITEM_INT32 stands for. The front end reads them by position: the count,
    // then the longest.
    int32_t count = names.count, longest_item = names.longest;
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &count);
    task.link.put_item(ITEM_INT32, &longest_item);
    task.link.send_reply();
}

void serve_get_text_block(APLTaskServer& task) {
    int name_class = task.link.get_int_item(0);
    int rows = task.link.get_int_item(1);
    int width = task.link.get_int_item(2);
    reply_string(task, task.get_text_block(name_class, rows, width));
}

void serve_lookup_name(APLTaskServer& task) {
    // An absent string item comes as a null pointer, from which a std::string must not be built,
    // so it is turned into an empty name. The other routines that build a std::string from an item
    // do the same.
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    // The flag is optional. The name is item 0, so a message with more than one item carries the
    // flag as item 1; with the name alone the flag counts as 0.
    bool flag_given = read_message_header(task.link.receive_buffer).item_count > 1;
    int flag = flag_given ? task.link.get_int_item(1) : 0;
    DefinitionText text = task.lookup_name(name.c_str(), flag != 0);
    int32_t kind = text.kind, time = text.time, date = text.date;
    // Only the text is counted; the three integers beside it have to fit in REPLY_MARGIN.
    task.link.begin_reply(reply_size_for(text.text.size()));
    task.link.put_item(ITEM_INT32, &kind);
    task.link.put_item(ITEM_STRING, text.text.c_str());
    task.link.put_item(ITEM_INT32, &time);
    task.link.put_item(ITEM_INT32, &date);
    task.link.send_reply();
}

void serve_get_symbol_count(APLTaskServer& task) { reply_int(task, task.get_symbol_count()); }

void serve_reset_iteration(APLTaskServer& task) {
    task.reset_iteration();
    reply_done(task);
}

void serve_nop(APLTaskServer& task) { reply_done(task); }

void serve_next_item(APLTaskServer& task) { reply_offset(task, task.next_item()); }

void serve_find_name(APLTaskServer& task) { reply_offset(task, task.find_name(task.link.get_string_item(0))); }

// The int item is turned into an unsigned number modulo 2^32, so a value with its top bit set,
// which arrives negative, gets its bits back: -2147483648 becomes 2147483648. The other item
// requests convert theirs in the same way.
void serve_get_item_name(APLTaskServer& task) {
    reply_string(task, task.get_item_name(uint32_t(task.link.get_int_item(0))));
}

void serve_get_item_class(APLTaskServer& task) { reply_int(task, task.get_item_class(uint32_t(task.link.get_int_item(0)))); }
void serve_get_item_flags(APLTaskServer& task) { reply_int(task, task.get_item_flags(uint32_t(task.link.get_int_item(0)))); }

void serve_can_chart_item(APLTaskServer& task) {
    reply_int(task, task.can_chart_item(uint32_t(task.link.get_int_item(0))) ? 1 : 0);
}

void serve_has_latent_expression(APLTaskServer& task) { reply_int(task, task.has_latent_expression() ? 1 : 0); }
void serve_get_max_path(APLTaskServer& task) { reply_int(task, task.get_max_path()); }

// An item without text is answered with an empty string, so the reply does not tell it from an
// item whose text is empty.
void serve_get_item_text(APLTaskServer& task) {
    reply_string(task, task.get_item_text(uint32_t(task.link.get_int_item(0))).value_or(""));
}

// The count first; an error gives the single int -1.
void serve_get_stop_lines(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    // A third item asks for the piece of the lines from that line on.
    TaskResult<std::vector<int32_t>> stops =
        task.link.item_count() > STOP_LINES_FIRST_ITEM
            ? task.get_stop_lines_from(name.c_str(), task.link.get_int_item(STOP_LINES_FIRST_ITEM),
                                       task.link.get_int_item(1))
            : task.get_stop_lines(name.c_str(), task.link.get_int_item(1));
    // Errors leave here, before the list reply is begun, so each request gets one reply: either
    // the single -1 or the list.
    if (!stops.ok()) {
        reply_int(task, STOP_LINES_FAILED);
        return;
    }
    std::vector<int32_t>& lines = stops.value;
    int32_t count = int32_t(lines.size());
    task.link.begin_reply(reply_size_for(lines.size() * MIN_ITEM_BYTES));
    task.link.put_item(ITEM_INT32, &count);
    for (int32_t& line : lines) task.link.put_item(ITEM_INT32, &line);
    task.link.send_reply();
}

void serve_set_stop_line(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    int line = task.link.get_int_item(1);
    bool on = task.link.get_int_item(2) != 0;
    reply_int(task, task.set_stop_line(name.c_str(), line, on));
}

void serve_get_si_text(APLTaskServer& task) {
    int levels = task.link.get_int_item(0);
    int names = task.link.get_int_item(1);
    int lines = task.link.get_int_item(2);
    // A listing that did not fit goes as an absent string, apart from the
    // empty text of an empty state indicator.
    std::optional<std::string> text = task.get_si_text(levels, names, lines);
    task.link.begin_reply(reply_size_for(text ? text->size() : 0));
    task.link.put_item(ITEM_STRING, text ? text->c_str() : nullptr);
    task.link.send_reply();
}

void serve_no_current_line(APLTaskServer& task) { reply_int(task, task.no_current_line() ? 1 : 0); }

// The result owns its copy, and moving it hands that ownership to the reply routine, which frees
// it after sending. Contrast serve_get_value_plain, which passes a bare pointer that nothing here
// frees.
void serve_get_value(APLTaskServer& task) {
    TaskResult<OwnedValue> copy = task.get_value(uint32_t(task.link.get_int_item(0)));
    reply_code_and_copy(task, copy.code, std::move(copy.value));
}

// 1067: a variable's display as the session shows it, cut to the rows and
// columns asked for: the code, then the character matrix.
void serve_get_value_display(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    TaskResult<OwnedValue> display =
        task.get_value_display(name.c_str(), task.link.get_int_item(1), task.link.get_int_item(2));
    reply_code_and_copy(task, display.code, std::move(display.value));
}

void serve_get_value_plain(APLTaskServer& task) { reply_value(task, task.get_value_plain(uint32_t(task.link.get_int_item(0)))); }

void serve_get_value_type(APLTaskServer& task) {
    reply_int(task, int32_t(task.get_value_type(uint32_t(task.link.get_int_item(0)))));
}

void serve_is_editable(APLTaskServer& task) { reply_int(task, task.is_editable(uint32_t(task.link.get_int_item(0))) ? 1 : 0); }

// All three items are sent whatever the code says, so the reply has one layout; the front end has
// to look at the code before using the time and date.
void serve_get_timestamp(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    TaskResult<ChangeStamp> stamp = task.get_timestamp(name.c_str());
    int32_t code = stamp.code, time = stamp.value.time, date = stamp.value.date;
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &code);
    task.link.put_item(ITEM_INT32, &time);
    task.link.put_item(ITEM_INT32, &date);
    task.link.send_reply();
}

void serve_get_value_by_name(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    TaskResult<OwnedValue> copy = task.get_value_by_name(name.c_str());
    reply_code_and_copy(task, copy.code, std::move(copy.value));
}

void serve_get_value_by_name_plain(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    reply_value(task, task.get_value_by_name_plain(name.c_str()));
}

void serve_get_ws_settings(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    reply_value(task, task.get_ws_settings(name.c_str()));
}

void serve_set_retain_white_space(APLTaskServer& task) {
    task.set_retain_white_space(task.link.get_int_item(0));
    reply_done(task);
}

void serve_poll_r_events(APLTaskServer& task) { reply_int(task, task.poll_r_events() ? 1 : 0); }

void serve_define_from_text(APLTaskServer& task) {
    std::string text = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    int mode = task.link.get_int_item(1);
    std::string name = task.link.get_string_item(2) ? task.link.get_string_item(2) : "";
    DefineResult defined = task.define_from_text(text.c_str(), mode, name.c_str());
    int32_t code = defined.code, line_item = defined.line;
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &code);
    task.link.put_item(ITEM_INT32, &line_item);
    task.link.send_reply();
}

// The text's array is converted into a block of twice the message's room.
void serve_fix_definition(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    int flags = task.link.get_int_item(2);
    // The capacity is widened to 64 bits before it is doubled, so the product cannot wrap in 32
    // bits. A capacity of 65536 gives a block of 2 * 65536 + 256 = 131328 bytes. The block lasts
    // only as long as this routine.
    std::vector<uint8_t> block(2 * uint64_t(task.link.receive_capacity) + FIX_TEXT_MARGIN);
    // A record that cannot be converted is answered here and never reaches fix_definition. The
    // converter's own code is replaced by ERR_FILE_IO, whereas serve_set_value passes that code
    // on.
    if (task.link.record_item_to_array(block.data(), block.size()) != 0) {
        reply_int(task, ERR_FILE_IO);
        return;
    }
    reply_int(task, task.fix_definition(name.c_str(), block.data(), flags));
}

// 1068: a variable's value from the front end's record: the code.
void serve_set_value(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    std::vector<uint8_t> block(2 * uint64_t(task.link.receive_capacity) + FIX_TEXT_MARGIN);
    int code = task.link.record_item_to_array(block.data(), block.size());
    // The value is set only after a good conversion; otherwise the converter's code is the answer
    // and the workspace is left alone. The size passed is the whole room of the block, not the
    // length of the value in it.
    reply_int(task, code != 0 ? code : task.set_value(name.c_str(), block.data(), block.size()));
}

// 1069: a member's value from the front end's record (the name, the record,
// the object or 0): the code.
void serve_set_member_value(APLTaskServer& task) {
    std::string name = task.link.get_string_item(0) ? task.link.get_string_item(0) : "";
    int64_t object = task.link.get_int_item(2);
    std::vector<uint8_t> block(2 * uint64_t(task.link.receive_capacity) + FIX_TEXT_MARGIN);
    int code = task.link.record_item_to_array(block.data(), block.size());
    reply_int(task, code != 0 ? code : task.set_member_value(name.c_str(), object, block.data(), block.size()));
}

// 1055: the text form of an array for the front end's clipboard: the code,
// the message and the text.
void serve_array_text_form(APLTaskServer& task) {
    int form = task.link.get_int_item(0);
    std::vector<uint8_t> block(2 * uint64_t(task.link.receive_capacity) + FIX_TEXT_MARGIN);
    std::string message;
    std::vector<uint8_t> text;
    // The tests run in order: a record that does not convert gives ERR_FILE_IO even when there is
    // no workspace, and a good record without a workspace gives ERR_NONCE. Only when both hold is
    // array_text_form called, which also fills the message and the text.
    int code = task.link.record_item_to_array(block.data(), block.size()) != 0 ? int(ERR_FILE_IO)
               : task.ws                                                      ? array_text_form(block.data(), form, message, text, task.ws)
                                                                              : int(ERR_NONCE);
    // Only a successful form is tested, so an earlier error keeps its own code and message. The
    // text is held to the same limit as an array value.
    if (code == 0 && text.size() > REPLY_VALUE_LIMIT) {
        code = ERR_SYSTEM_LIMIT;
        message = TEXT_FORM_TOO_LARGE;
    }
    int32_t code_item = code;
    task.link.begin_reply(reply_size_for(message.size() + text.size()));
    task.link.put_item(ITEM_INT32, &code_item);
    task.link.put_item(ITEM_STRING, message.c_str());
    // After an error the bytes go as null with length 0, even if some text was produced, so the
    // third item keeps its place but carries nothing.
    task.link.put_bytes(code == 0 ? text.data() : nullptr, code == 0 ? uint32_t(text.size()) : 0);
    task.link.send_reply();
}

// The order of the rows does not matter, since build_request_table places each by its code. A new
// request needs its row here or in another family, and only one: a code served twice ends the
// process when the table is first built.
constexpr RequestRow WORKSPACE_ROWS[] = {
    {REQ_SET_WS_SIZE, serve_set_ws_size},
    {REQ_GET_WS_SIZE, serve_get_ws_size},
    {REQ_WS_NOT_CLEAR, serve_ws_not_clear},
    {REQ_GET_STATE, serve_get_state},
    {REQ_GET_PRINT_WIDTH, serve_get_print_width},
    {REQ_SET_PRINT_WIDTH, serve_set_print_width},
    {REQ_GET_INDEX_ORIGIN, serve_get_index_origin},
    {REQ_GET_TIME_FORMAT, serve_get_time_format},
    {REQ_COUNT_NAMES, serve_count_names},
    {REQ_GET_TEXT_BLOCK, serve_get_text_block},
    {REQ_LOOKUP_NAME, serve_lookup_name},
    {REQ_DEFINE_FROM_TEXT, serve_define_from_text},
    {REQ_FIX_DEFINITION, serve_fix_definition},
    {REQ_SET_VALUE, serve_set_value},
    {REQ_SET_MEMBER_VALUE, serve_set_member_value},
    {REQ_ARRAY_TEXT_FORM, serve_array_text_form},
    {REQ_GET_SYMBOL_COUNT, serve_get_symbol_count},
    {REQ_RESET_ITERATION, serve_reset_iteration},
    {REQ_NOP, serve_nop},
    {REQ_NEXT_ITEM, serve_next_item},
    {REQ_FIND_NAME, serve_find_name},
    {REQ_GET_ITEM_NAME, serve_get_item_name},
    {REQ_GET_ITEM_CLASS, serve_get_item_class},
    {REQ_GET_ITEM_FLAGS, serve_get_item_flags},
    {REQ_CAN_CHART_ITEM, serve_can_chart_item},
    {REQ_HAS_LATENT_EXPRESSION, serve_has_latent_expression},
    {REQ_GET_MAX_PATH, serve_get_max_path},
    {REQ_GET_ITEM_TEXT, serve_get_item_text},
    {REQ_GET_STOP_LINES, serve_get_stop_lines},
    {REQ_SET_STOP_LINE, serve_set_stop_line},
    {REQ_NO_CURRENT_LINE, serve_no_current_line},
    {REQ_GET_SI_TEXT, serve_get_si_text},
    {REQ_GET_VALUE, serve_get_value},
    {REQ_GET_VALUE_PLAIN, serve_get_value_plain},
    {REQ_GET_VALUE_DISPLAY, serve_get_value_display},
    {REQ_GET_VALUE_TYPE, serve_get_value_type},
    {REQ_IS_EDITABLE, serve_is_editable},
    {REQ_GET_TIMESTAMP, serve_get_timestamp},
    {REQ_GET_VALUE_BY_NAME, serve_get_value_by_name},
    {REQ_GET_VALUE_BY_NAME_PLAIN, serve_get_value_by_name_plain},
    {REQ_GET_WS_SETTINGS, serve_get_ws_settings},
    {REQ_SET_RETAIN_WHITE_SPACE, serve_set_retain_white_space},
    {REQ_POLL_R_EVENTS, serve_poll_r_events},
};

// The families of this engine.
const RequestFamily REQUEST_FAMILIES[] = {
    workspace_request_rows(),
    session_request_rows(),
    completion_request_rows(),
    host_service_request_rows(),
    profiler_request_rows(),
    packaging_request_rows(),
    object_request_rows(),
};

// std::exit runs the handlers and destructors of static objects but does not unwind the stack, so
// destructors of local objects in the callers do not run. Being noreturn, it lets a caller go on
// without a value to return.
[[noreturn]] void end_task_process(const char* fault) {
    report_console_error(fault);
    std::exit(END_STATUS_LINK_FAILED);
}

// The link is an exchange of small messages, often two in a row from one
// side (a reply, then a request); holding the second back until the first
// is acknowledged would stall every exchange.
void send_small_messages_at_once(int socket) {
    // The result is not tested: without the option the exchange still works, only with the delay.
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Overwrites only the two code bytes in the header of the send buffer, low byte first; the items
// are not touched. dispatch_request does this last, after the routine has built its reply, and for
// error replies too.
void mark_reply_as_value(APLTaskServer& task) { store_le16(task.link.send_buffer + HEADER_CODE, REPLY_VALUE); }

// What a request's routine may have changed in the workspace before an
// error stopped it: the operand stack, the flags of output, allocation and
// state, the output column and capture place, and the event type the
// raiser set.
struct ServedState {
    // The order of these fields matters: served_state fills them by position. A field added here
    // needs its value at the same place there and a line in restore_served_state.
    uint64_t stack_top;
    uint16_t state_flags, definition_flags, column, event_class, event_subclass;
    uint8_t output_flags, output_flags_2, alloc_flags, alloc_flags_2, aux_flags;
    uint32_t output_line_count;
    uint64_t capture_pointer;
};

ServedState served_state(const Workspace* ws) {
    return {ws->stack_top,     ws->state_flags,   ws->definition_flags, ws->column,      ws->event_class,
            ws->event_subclass, ws->output_flags, ws->output_flags_2,   ws->alloc_flags, ws->alloc_flags_2,
            ws->aux_flags,     ws->output_line_count, ws->capture_pointer};
}

void restore_served_state(const ServedState& s, Workspace* ws) {
    // The stack grows downwards, so a top below the saved one means items were left behind. With
    // the saved top at 4096 and the present one two items lower, the difference divided by the
    // item size is 2, and two items are dropped. Items the routine itself took off are not brought
    // back. The drop comes before the fields are restored, so anything it changes in them is
    // overwritten by the saved values.
    if (ws->stack_top < s.stack_top) drop_items((s.stack_top - ws->stack_top) / sizeof(StackItem), ws);
    ws->state_flags = s.state_flags;
    ws->definition_flags = s.definition_flags;
    ws->column = s.column;
    ws->event_class = s.event_class;
    ws->event_subclass = s.event_subclass;
    ws->output_flags = s.output_flags;
    ws->output_flags_2 = s.output_flags_2;
    ws->alloc_flags = s.alloc_flags;
    ws->alloc_flags_2 = s.alloc_flags_2;
    ws->aux_flags = s.aux_flags;
    ws->output_line_count = s.output_line_count;
    ws->capture_pointer = s.capture_pointer;
}

// Counts a request in service for as long as its routine runs, however it
// ends.
struct RequestInService {
    // A counter rather than a flag, so a request served while another is still running does not
    // end the outer one's count.
    RequestInService() { ++task_state().requests_in_service; }
    ~RequestInService() { --task_state().requests_in_service; }
    // A copy would lower the count a second time when it was destroyed.
    RequestInService(const RequestInService&) = delete;
    RequestInService& operator=(const RequestInService&) = delete;
};

// Runs a request's routine.  An interpreter error raised inside it (an
// allocation that finds the workspace full, a symbol table with no free
// entry, the user's interrupt) comes here instead of to the session: what
// the routine changed in the workspace is put back and the request is
// answered with the error, so that the front end always has its reply and
// the session goes on as before.  An interrupt so taken is left pending for
// the interpreter, as if the request had never polled.
void serve_guarded(APLTaskServer& task, RequestRoutine routine) {
    Workspace* ws = task.ws;
    // The state has to be taken before the routine runs. Without a workspace there is nothing to
    // save, and the empty record is never used.
    ServedState before = ws ? served_state(ws) : ServedState{};
    try {
        // Declared inside the try block, so an error has already lowered the count by the time the
        // handler below runs.
        RequestInService counted;
        routine(task);
    } catch (const RequestError& error) {
        // Only RequestError is handled here. A link failure or any other exception passes through
        // to serve_front_end, which ends the process, so restoring the workspace would serve
        // nothing.
        if (ws) restore_served_state(before, ws);
        if (error.code == ERR_INTERRUPT) task.attention_pending = 1;
        // The reply is begun anew, since the routine may have stopped before or after beginning
        // its own.
        task.link.begin_reply(0);
        task.link.send_error_reply(error.code);
    }
}

}  // namespace

RequestFamily workspace_request_rows() { return WORKSPACE_ROWS; }

void report_console_error(const char* fault) { std::fprintf(stderr, CONSOLE_ERROR, fault); }

void reply_done(APLTaskServer& task) {
    task.link.begin_reply(0);
    task.link.send_reply();
}

void reply_int(APLTaskServer& task, int32_t value) {
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &value);
    task.link.send_reply();
}

void reply_not_served(APLTaskServer& task) {
    task.link.begin_reply(0);
    task.link.send_error_reply();
}

// The limit itself still fits. The size is read from the block, so the pointer must not be null;
// the callers test that first.
bool value_fits_reply(const uint8_t* block) { return load_le64(block + 4) <= REPLY_VALUE_LIMIT; }

bool build_request_table(std::span<const RequestFamily> families, RequestTable& table) {
    // Every slot starts with a routine that answers, so a code in range that no family serves gets
    // an error reply, and dispatch_request can call any slot without testing it.
    table.fill(reply_not_served);
    // Kept apart from the table because a slot there holds a routine from the start and so cannot
    // show whether a row has claimed it.
    std::array<bool, REQUEST_COUNT> served{};
    for (const RequestFamily& family : families) {
        for (const RequestRow& row : family) {
            // A row for REQ_ATTENTION is refused although its code may lie in the range, so its
            // slot keeps reply_not_served. On any refusal the table is left partly filled and must
            // not be used.
            if (row.code < REQ_FIRST || row.code > REQ_LAST || row.code == REQ_ATTENTION) return false;
            // Slots count from the first code, so REQ_FIRST is slot 0 and REQ_FIRST + 5 is slot 5;
            // dispatch_request subtracts the same base.
            size_t at = row.code - REQ_FIRST;
            if (served[at]) return false;
            served[at] = true;
            table[at] = row.routine;
        }
    }
    return true;
}

// The table is built once, on the first call, and shared from then on. A fault in the families
// therefore shows at the first request whose code is in range, and ends the process before any
// routine has run.
const RequestTable& request_table() {
    static const RequestTable table = [] {
        RequestTable t{};
        if (!build_request_table(REQUEST_FAMILIES, t)) end_task_process(REQUEST_TABLE_FAULT);
        return t;
    }();
    return table;
}

void dispatch_request(APLTaskServer& task, uint8_t* message) {
    uint16_t code = read_message_header(message).code;
    // The range must be tested before the table is indexed. A code outside it is answered at once,
    // without the guard, as no routine runs.
    if (code < REQ_FIRST || code > REQ_LAST) {
        reply_not_served(task);
    } else {
        // The flag covers the routine and also the error reply that serve_guarded may send. An
        // interpreter error does not skip the reset, because serve_guarded returns normally after
        // answering it.
        task.link.serving_request = true;
        serve_guarded(task, request_table()[code - REQ_FIRST]);
        task.link.serving_request = false;
    }
    mark_reply_as_value(task);
}

// For a routine that waits for a further message and reads its items through the callback. True
// means the items were read and the caller still owes the reply; false means an error reply has
// already been given, so the caller must not answer again.
bool read_awaited_request(APLTaskServer& task, const std::function<void()>& read) {
    task.link.serving_request = true;
    try {
        read();
    } catch (const RequestError&) {
        reply_not_served(task);
        return false;
    }
    task.link.serving_request = false;
    return true;
}

void serve_front_end(APLTaskServer& task) {
    send_small_messages_at_once(task.link.socket);
    // The loop has no exit of its own: it ends only when an exception leaves next_message or a
    // routine, and each handler here ends the process with a report on the console. Errors of
    // single requests do not get this far.
    try {
        for (;;) dispatch_request(task, task.link.next_message());
    } catch (const LinkFailure& failure) {
        // The text belongs to the exception object, which lives as long as its handler;
        // end_task_process does not return, so the pointer stays good until the process ends.
        end_task_process(failure.reason.c_str());
    } catch (const char* fault) {
        end_task_process(fault);
    } catch (const std::exception& fault) {
        end_task_process(fault.what());
    }
}
