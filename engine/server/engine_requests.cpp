// The engine requests other than session output and input lines, the wait
// for a completion code, and the current-task forms.
#include "engine/server/engine_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/char_tables.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "common/array_record.h"
#include "engine/server/remote_files.h"
#include "engine/server/request_dispatch.h"
#include "engine/server/session_io.h"
#include "engine/sysfns/host_functions.h"

namespace {

// Results given when server_task() finds no server task. Most request functions give NO_TASK, the
// caret and edit line wrappers NO_TASK_FOR_SESSION, the print wrapper NO_TASK_FOR_PRINT and the
// listing functions NO_TASK_FOR_LISTING. Several of the nfile functions give NFILE_FAILED instead,
// the value they also use for a failed request.
constexpr int NO_TASK = ERR_NONCE;
constexpr int NO_TASK_FOR_SESSION = ERR_LOGICAL_UNIT_NOT_FOUND;
constexpr int NO_TASK_FOR_PRINT = 1;
constexpr int NO_TASK_FOR_LISTING = FILE_STATUS_FAILED;
// What read_key returns, without asking the front end, while an attention is pending.
constexpr int ATTENTION_KEY = 3;
// Array records: the type word (type in the low byte, 4 × rank from bit
// 16), a scalar's data after it, a vector's length and data.
constexpr unsigned RECORD_TYPE_WORD = 8;
// A scalar's data and a vector's length share offset 12, so the rank must be known before either
// is read.
constexpr unsigned RECORD_SCALAR_DATA = 12;
constexpr unsigned RECORD_VECTOR_LENGTH = 12;
constexpr unsigned RECORD_VECTOR_DATA = 16;
// Rank 1 as the type word holds it: 4 × 1 from bit 16 is 0x40000. The type goes into the low byte
// by OR.
constexpr uint32_t RECORD_VECTOR_RANK_WORD = 0x40000;
// Rank 1 as above, with type 15 in the low byte.
constexpr uint32_t NESTED_VECTOR_TYPE_WORD = 0x4000F;
constexpr uint8_t RECORD_TYPE_BOOL = 5;
constexpr uint8_t RECORD_TYPE_INT = 7;
constexpr uint8_t RECORD_TYPE_FLOAT = 9;
constexpr uint8_t RECORD_TYPE_CHAR = 11;
// Room beyond twice an item's block that its record is given.
constexpr uint64_t RECORD_ROOM_MARGIN = 256;
// request_save_file adds this to a non-zero rename result; a zero result becomes FILE_STATUS_OK
// and is not shifted.
constexpr int RENAME_FAILURE_OFFSET = 4;
// Enough for one CR LF pair: a text ending in two such pairs keeps the first of them.
constexpr size_t TRAILING_LINE_ENDS = 2;
// Layout of the client folders reply: items 0 to 9 are the library folders, followed by the
// documents folder, the separator and the platform. The static_assert in request_library_folders
// ties these numbers together.
constexpr unsigned CLIENT_FOLDERS_ITEMS = 13;
constexpr unsigned DOCUMENTS_ITEM = 10;
constexpr unsigned SEPARATOR_ITEM = 11;
constexpr unsigned PLATFORM_ITEM = 12;
constexpr const char* NO_BYTE_BLOCK = "A reply lacks the byte block its code requires";

// A byte block of the received message, read in place.
struct ByteBlock {
    // Points into the link's receive buffer, so the bytes must be used or copied before the next
    // exchange. Null with length 0 stands for an absent item.
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// Item n of the reply as a byte block; an absent item has no data.  A
// missing item or one of another kind is a link failure.
ByteBlock reply_bytes(FrontEndLink& link, unsigned n) {
    // The index is checked against the header's count before message_item is asked for the item,
    // so a short reply ends as a LinkFailure and not as a read past its last item.
    if (n >= read_message_header(link.receive_buffer).item_count) throw LinkFailure{&link, NO_BYTE_BLOCK};
    MessageItem it = message_item(link.receive_buffer, n);
    if (it.kind == ITEM_ABSENT) return {};
    if (it.kind != ITEM_BYTES) throw LinkFailure{&link, NO_BYTE_BLOCK};
    return {it.data, it.count};
}

// A string item of the reply as an owned copy (empty when absent), for
// texts that must outlive the next exchange.
std::string reply_string(FrontEndLink& link, unsigned n) {
    const char* s = link.get_string_item(n);
    return s ? s : "";
}

// Copies as much as fits and always ends it with a zero byte, unless size is 0, when nothing is
// written. With size 4, "abcdef" becomes "abc".
void copy_text(std::string_view text, char* buffer, size_t size) {
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

void put_int(FrontEndLink& link, int32_t v) { link.put_item(ITEM_INT32, &v); }
void put_string(FrontEndLink& link, const char* s) { link.put_item(ITEM_STRING, s); }

// The size of an array block, which the block holds as a 64-bit little-endian number at offset 4.
// A null block counts as 0, so optional blocks can be added into a message size without a test.
uint64_t block_bytes(const uint8_t* block) { return block ? load_le64(block + 4) : 0; }

// A file request's status that means the front end failed.
int front_end_failed(APLTaskServer& task, int status) {
    task.host_error_number = HOST_ERROR_FRONT_END;
    return status;
}

// Requests that answer a status and, on 0, an array for the caller's area.
int status_and_array(APLTaskServer& task, uint8_t* destination, uint64_t room) {
    int status = task.link.get_int_item(0);
    if (status != 0) return status;
    return task.link.record_item_to_array(destination, room);
}

// 1037 and 1064 outside a wait: the completion code is kept.
void serve_completion(APLTaskServer& task) {
    task.request_result = task.link.get_int_item(0);
    reply_done(task);
}

constexpr RequestRow COMPLETION_ROWS[] = {
    {REQ_SET_EDIT_RESULT, serve_completion},
    {REQ_SET_PROFILE_RESULT, serve_completion},
};

// Used by the wrappers that open the editor, show the profiler and save a profile; results other
// than ERR_INTERRUPT pass unchanged.
int result_or_zero_when_interrupted(int result) { return result == ERR_INTERRUPT ? 0 : result; }

}  // namespace

RequestFamily completion_request_rows() { return COMPLETION_ROWS; }

// The kind is tested before the cast, because the current task may be of another kind. Null means
// there is no front end to ask, so callers test for it before they touch the link.
APLTaskServer* server_task() {
    EngineTask* t = current_task();
    return t && t->kind == TASK_KIND_SERVER ? static_cast<APLTaskServer*>(t) : nullptr;
}

// Starts a request message; the caller then puts the items in the order the request needs and
// calls exchange_engine_request. `size` is the room wanted for the message, so requests that carry
// arrays work it out beforehand.
void begin_engine_request(APLTaskServer& task, uint16_t code, bool poll, uint32_t size) {
    if (poll) task.poll_attention();
    // Held output goes out before the message is begun, so the front end has it before a session
    // request acts. The test relies on the numeric order of the codes from ENG_READ_KEY to
    // ENG_GET_SESSION_INFO; the output request itself is left out, so that sending output does not
    // ask for another flush.
    if (code >= ENG_READ_KEY && code <= ENG_GET_SESSION_INFO && code != ENG_SESSION_OUTPUT) task.flush_output();
    task.link.begin_message(code, size);
}

// Sends the message and waits for the reply, whose items can then be read from the link. With
// take_attention an attention flag in the reply is remembered in attention_pending, which is only
// ever set here; without it the caller decides what to do with the flag.
void exchange_engine_request(APLTaskServer& task, bool take_attention) {
    task.link.send_and_wait();
    if (take_attention && task.link.reply_attention_set()) task.attention_pending = 1;
}

// Takes messages until the one with the awaited code has been read. The front end may send other
// requests while the editor or profiler is open, and these are served by dispatch_request in
// between. One of them may store its own completion code in request_result, but the awaited
// message is read last and so gives the value returned.
int APLTaskServer::wait_for_request(uint16_t code) {
    for (;;) {
        uint8_t* message = link.next_message();
        if (read_message_header(message).code != code)
            dispatch_request(*this, message);
        else if (read_awaited_request(*this, [this] { request_result = link.get_int_item(0); }))
            break;
    }
    // The flag belongs to the awaited message, so it is read before reply_done answers that
    // message.
    if (link.reply_attention_set()) attention_pending = 1;
    reply_done(*this);
    return request_result;
}

// Compared with the platform item as a whole, upper and lower case being distinct.
constexpr const char* FONT_PATCH_PLATFORM = "WINDOWS";

// Fills client_folders from a single reply. The strings are owned copies, since the next exchange
// reuses the receive buffer.
void request_library_folders(APLTaskServer& task) {
    begin_engine_request(task, ENG_GET_CLIENT_FOLDERS, false);
    exchange_engine_request(task, false);
    ClientFolders& f = task.client_folders;
    for (unsigned i = 0; i < CLIENT_LIBRARY_COUNT; ++i) f.libraries[i] = reply_string(task.link, i);
    // Holds the reply layout together: the library loop must stop just before the documents item,
    // and the platform must be the last item. Changing CLIENT_LIBRARY_COUNT alone would make the
    // loop and the fixed item numbers disagree, and stops the build here.
    static_assert(CLIENT_LIBRARY_COUNT == DOCUMENTS_ITEM && PLATFORM_ITEM + 1 == CLIENT_FOLDERS_ITEMS);
    f.documents = reply_string(task.link, DOCUMENTS_ITEM);
    std::string separator = reply_string(task.link, SEPARATOR_ITEM);
    // Only the first character is kept; 0 means that the front end gave no separator.
    f.separator = separator.empty() ? 0 : separator[0];
    f.platform = reply_string(task.link, PLATFORM_ITEM);
    // A front end on that platform shows APL text in a Unicode font, whose
    // symbols sit at other font positions; host text follows them.
    if (f.platform == FONT_PATCH_PLATFORM) ApplyUnicodeFontPatch();
}

// Tells the front end that the session is over and leaves with `code`. It does not return, since
// leave_session either throws or exits.
void APLTaskServer::end_session(int code) {
    // A second call, such as one reached from within the closing exchange below, leaves at once.
    // For this the flag is set before anything is sent.
    if (session_ended) leave_session(code);
    session_ended = 1;
    // A session that never started has no output to flush, no printing to switch off and nothing
    // to announce.
    if (session_started) {
        poll_attention();
        flush_output();
        print(0);
        begin_engine_request(*this, ENG_SESSION_ENDED, false);
        exchange_engine_request(*this, false);
    }
    leave_session(code);
}

// In callback mode the process belongs to the host, so the code travels up the stack in a
// SessionLeft exception. Code in between must let that exception pass, or the session is not left.
void APLTaskServer::leave_session(int code) {
    if (link.in_callback_mode()) throw SessionLeft{code};
    std::exit(code);
}

// A pending attention is given as a key without any request, and attention_pending stays set. An
// attention flag in the reply is not taken here, so the caller sees only the key the front end
// sent.
int APLTaskServer::read_key() {
    poll_attention();
    if (attention_pending) return ATTENTION_KEY;
    begin_engine_request(*this, ENG_READ_KEY, false);
    exchange_engine_request(*this, false);
    return link.get_int_item(0);
}

std::string APLTaskServer::read_text() {
    begin_engine_request(*this, ENG_READ_TEXT);
    exchange_engine_request(*this);
    return reply_string(link, 0);
}

int APLTaskServer::session_edit_line(int action) {
    begin_engine_request(*this, ENG_SESSION_EDIT_LINE);
    put_int(link, action);
    exchange_engine_request(*this);
    return request_result = link.get_int_item(0);
}

int APLTaskServer::set_session_caret(int column, int line) {
    begin_engine_request(*this, ENG_SET_SESSION_CARET);
    put_int(link, column);
    put_int(link, line);
    exchange_engine_request(*this);
    return request_result = link.get_int_item(0);
}

// Reply item i fills place i, so the reply must hold an integer for each place of SessionInfo.
SessionInfo APLTaskServer::get_session_info() {
    begin_engine_request(*this, ENG_GET_SESSION_INFO);
    exchange_engine_request(*this);
    SessionInfo info{};
    for (unsigned i = 0; i < info.size(); ++i) info[i] = link.get_int_item(i);
    return info;
}

void APLTaskServer::set_workspace_name() {
    std::string name = get_workspace_name();
    begin_engine_request(*this, ENG_SET_WORKSPACE_NAME);
    put_string(link, name.c_str());
    exchange_engine_request(*this);
    // Recorded only after the exchange, so a name whose exchange is cut short by an exception
    // still counts as untold.
    told_workspace_name = name;
}

// Without a workspace there is no name to compare, and nothing is sent.
void APLTaskServer::tell_workspace_name_if_changed() {
    if (ws && get_workspace_name() != told_workspace_name) set_workspace_name();
}

// The reply to this request carries nothing that is used. The result comes later, in a
// REQ_SET_EDIT_RESULT message from the front end, and requests arriving before it are served
// meanwhile.
int APLTaskServer::open_editor(const EditorRequest& editor) {
    begin_engine_request(*this, ENG_OPEN_EDITOR);
    put_string(link, editor.name.c_str());
    put_int(link, editor.kind);
    put_int(link, editor.modal);
    exchange_engine_request(*this);
    return wait_for_request(REQ_SET_EDIT_RESULT);
}

int APLTaskServer::show_chart(const ChartRequest& chart) {
    poll_attention();
    // Summed in 64 bits and compared with the limit before it is narrowed to the 32-bit message
    // size; two large blocks would otherwise wrap to a small size. A missing second block adds 0.
    uint64_t size = CHART_MESSAGE_MARGIN + block_bytes(chart.data) + block_bytes(chart.second);
    if (size >= CHART_MESSAGE_LIMIT) return request_result = ERR_SYSTEM_LIMIT;
    // Polling is switched off here because it was done at the top of the function, before the size
    // check.
    begin_engine_request(*this, ENG_SHOW_CHART, false, uint32_t(size));
    link.put_item(ITEM_ARRAY, chart.data);
    link.put_item(ITEM_ARRAY, chart.second);
    // Empty options go as a null string item, not as an empty string.
    link.put_item(ITEM_STRING, chart.options.empty() ? nullptr : chart.options.c_str());
    put_int(link, chart.index_origin);
    exchange_engine_request(*this);
    return request_result = link.get_int_item(0);
}

void APLTaskServer::open_pending_window() {
    begin_engine_request(*this, ENG_OPEN_PENDING_WINDOW);
    exchange_engine_request(*this);
}

int APLTaskServer::gui_set_property(const GuiSetRequest& request) {
    poll_attention();
    uint64_t value_size = block_bytes(request.value);
    // Tested on the 64-bit size, before the margin is added and the sum narrowed to 32 bits.
    if (value_size >= GUI_VALUE_LIMIT) return request_result = ERR_SYSTEM_LIMIT;
    uint32_t size = uint32_t(value_size + GUI_MESSAGE_MARGIN);
    begin_engine_request(*this, ENG_GUI_SET_PROPERTY, false, size);
    // The link may not have got the room asked for. The items must not be put then, and the
    // request is given up before anything is sent.
    if (link.send_capacity < size) return request_result = ERR_WS_FULL;
    put_string(link, request.object.c_str());
    put_string(link, request.property.c_str());
    put_string(link, request.operation.c_str());
    link.put_item(ITEM_ARRAY, request.value);
    exchange_engine_request(*this);
    return request_result = link.get_int_item(0);
}

int APLTaskServer::gui_get_property(const GuiGetRequest& request) {
    begin_engine_request(*this, ENG_GUI_GET_PROPERTY);
    put_string(link, request.object.c_str());
    put_string(link, request.property.c_str());
    put_string(link, request.operation.c_str());
    exchange_engine_request(*this);
    return request_result = status_and_array(*this, request.result, request.result_room);
}

// Reports a stop and returns what the front end wants done next. The poll comes before
// set_attention(0), so the reset also covers an attention found by the poll, and the exchange
// leaves the reply's flag alone.
int APLTaskServer::report_stop(const StopRequest& stop) {
    poll_attention();
    set_attention(0);
    // The front end shows the stop after the output that came before it.
    flush_output();
    begin_engine_request(*this, ENG_REPORT_STOP, false, uint32_t(REPLY_MARGIN + block_bytes(stop.message)));
    link.put_item(ITEM_OFFSET, &stop.entry);
    put_int(link, stop.line);
    put_int(link, stop.kind);
    link.put_item(ITEM_ARRAY, stop.message);
    put_string(link, stop.name.c_str());
    exchange_engine_request(*this, false);
    return request_result = link.get_int_item(0);
}

int APLTaskServer::print(int on) {
    // The output given before the switch is printed (or shown) under the
    // mode it was given in.
    flush_output();
    begin_engine_request(*this, ENG_PRINT);
    put_int(link, on);
    exchange_engine_request(*this);
    return link.get_int_item(0);
}

int APLTaskServer::show_profiler() {
    begin_engine_request(*this, ENG_SHOW_PROFILER);
    exchange_engine_request(*this);
    return wait_for_request(REQ_SET_PROFILE_RESULT);
}

// Ends on the same completion code as show_profiler, so the two share one awaited request.
int APLTaskServer::save_profile(const ProfileSaveRequest& save) {
    begin_engine_request(*this, ENG_SAVE_PROFILE);
    put_string(link, save.file_name.c_str());
    put_int(link, save.option);
    exchange_engine_request(*this);
    return wait_for_request(REQ_SET_PROFILE_RESULT);
}

// The message is sized from the text block, so a long text still fits; the margin covers the key
// number and the item headers.
int request_set_function_key(int key, const uint8_t* text) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_SET_FUNCTION_KEY, true, uint32_t(REPLY_MARGIN + block_bytes(text)));
    put_int(t->link, key);
    t->link.put_item(ITEM_ARRAY, text);
    exchange_engine_request(*t);
    return t->link.get_int_item(0);
}

int request_get_function_key(int key, uint8_t* destination, uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_GET_FUNCTION_KEY);
    put_int(t->link, key);
    exchange_engine_request(*t);
    return status_and_array(*t, destination, room);
}

int request_event_queue(int sub_code, int value1, int value2, uint8_t* destination, uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_GUI_EVENT_QUEUE);
    put_int(t->link, sub_code);
    put_int(t->link, value1);
    put_int(t->link, value2);
    exchange_engine_request(*t);
    return status_and_array(*t, destination, room);
}

int request_object_is_open(const char* object, uint8_t* destination, uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_GUI_OBJECT_IS_OPEN);
    put_string(t->link, object);
    exchange_engine_request(*t);
    return status_and_array(*t, destination, room);
}

int request_current_event_object(uint8_t* destination, uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_GUI_CURRENT_EVENT_OBJECT);
    exchange_engine_request(*t);
    return status_and_array(*t, destination, room);
}

namespace {

// A record built in host memory.
using Record = std::vector<uint8_t>;

// The record of one array block; empty when it cannot be made (`failure`
// then holds the reason).
Record block_record(const uint8_t* block, int& failure) {
    // A record may need more room than its block, so it gets twice the block's bytes and the
    // margin: a block of 100 bytes gets 456. The limit is applied to this room and not to the
    // finished record, so a block can be refused although its record would have been smaller.
    uint64_t room = 2 * block_bytes(block) + RECORD_ROOM_MARGIN;
    if (room >= GUI_VALUE_LIMIT) {
        failure = ERR_SYSTEM_LIMIT;
        return {};
    }
    Record record(room);
    // The cast is there because array_to_record takes a pointer to non-const.
    if (int rc = array_to_record(const_cast<uint8_t*>(block), record.data(), room)) {
        failure = rc;
        return {};
    }
    // Cut to the record's own total, rounded up to a multiple of 4: a total of 29 gives 32 bytes.
    // The records that nested_record lays end to end thus start on 4-byte boundaries.
    record.resize((load_le32(record.data() + RECORD_TOTAL) + 3) & ~uint64_t(3));
    return record;
}

uint8_t record_type(const Record& r) { return r[RECORD_TYPE_WORD]; }
// The rank is held as 4 × rank from bit 16, so a shift by 16 and a division by 4 make a shift by
// 18: 0x40000 gives 1.
unsigned record_rank(const Record& r) { return load_le32(r.data() + RECORD_TYPE_WORD) >> 18; }

// A nested vector of records (offsets from the record's start).
Record nested_record(const std::vector<Record>& items) {
    uint64_t total = RECORD_VECTOR_DATA + 4 * uint64_t(items.size());
    for (const Record& item : items) total += item.size();
    Record record(total, 0);
    store_le32(record.data() + RECORD_TOTAL, uint32_t(total));
    store_le32(record.data() + RECORD_TYPE_WORD, NESTED_VECTOR_TYPE_WORD);
    store_le32(record.data() + RECORD_VECTOR_LENGTH, uint32_t(items.size()));
    uint64_t at = RECORD_VECTOR_DATA + 4 * uint64_t(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        store_le32(record.data() + RECORD_VECTOR_DATA + 4 * i, uint32_t(at));
        std::memcpy(record.data() + at, items[i].data(), items[i].size());
        at += items[i].size();
    }
    return record;
}

// A vector of simple scalar records as a simple vector: characters, or
// numbers (floating when any is); empty when they are of no one kind.
Record simple_vector_record(const std::vector<Record>& items) {
    bool chars = true, numbers = true, floats = false;
    for (const Record& item : items) {
        uint8_t type = record_type(item);
        if (record_rank(item) != 0) return {};
        chars = chars && type == RECORD_TYPE_CHAR;
        numbers = numbers && (type == RECORD_TYPE_BOOL || type == RECORD_TYPE_INT || type == RECORD_TYPE_FLOAT);
        floats = floats || type == RECORD_TYPE_FLOAT;
    }
    if (!chars && !numbers) return {};
    uint32_t n = uint32_t(items.size());
    // Bytes per element: 1 for characters, 8 once a single item is floating, otherwise 4. Booleans
    // are widened, so 1 0 1 given as separate booleans becomes an integer vector.
    uint32_t width = chars ? 1 : floats ? 8 : 4;
    // Rounded up to a multiple of 4: five characters take 16 + 5 = 21 bytes, made 24. The added
    // bytes are zero from the vector's construction.
    uint64_t total = (RECORD_VECTOR_DATA + uint64_t(width) * n + 3) & ~uint64_t(3);
    Record record(total, 0);
    uint8_t type = chars ? RECORD_TYPE_CHAR : floats ? RECORD_TYPE_FLOAT : RECORD_TYPE_INT;
    store_le32(record.data() + RECORD_TOTAL, uint32_t(total));
    store_le32(record.data() + RECORD_TYPE_WORD, RECORD_VECTOR_RANK_WORD | type);
    store_le32(record.data() + RECORD_VECTOR_LENGTH, n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* data = items[i].data() + RECORD_SCALAR_DATA;
        uint8_t* into = record.data() + RECORD_VECTOR_DATA + uint64_t(width) * i;
        uint8_t item_type = record_type(items[i]);
        if (chars) {
            *into = *data;
        } else if (item_type == RECORD_TYPE_FLOAT) {
            // Copied as bytes, since a scalar's data starts at offset 12, which is not a multiple
            // of 8.
            std::memcpy(into, data, 8);
        } else {
            // A boolean scalar keeps its value in the top bit of its 32-bit word, so 0x80000000
            // reads as 1; an integer is the whole word.
            int32_t value = item_type == RECORD_TYPE_BOOL ? int32_t(load_le32(data) >> 31) : int32_t(load_le32(data));
            // In a floating vector the integers are converted too, which is exact, as a double
            // holds every 32-bit integer.
            if (floats) {
                double d = value;
                std::memcpy(into, &d, 8);
            } else {
                store_le32(into, uint32_t(value));
            }
        }
    }
    return record;
}

// The record of one part of a GUI value.
Record part_record(const std::vector<const uint8_t*>& part, int& failure) {
    if (part.size() == 1) return block_record(part[0], failure);
    std::vector<Record> items;
    for (const uint8_t* block : part) {
        items.push_back(block_record(block, failure));
        if (items.back().empty()) return {};
    }
    Record simple = simple_vector_record(items);
    return simple.empty() ? nested_record(items) : simple;
}

}  // namespace

// Sets a property from one or more parts, each of one or more blocks. Parts {a, b} and {c} become
// a nested vector of two items, the first holding a and b, the second being c itself.
int request_gui_set(const std::string& first, const std::string& rest, const std::string& member,
                    const GuiValueParts& parts, bool as_vector) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    // A single value needs no record in host memory: its block goes to the link directly.
    if (parts.size() == 1 && parts[0].size() == 1 && !as_vector)
        return t->gui_set_property({first, rest, member, parts[0][0]});
    int failure = 0;
    std::vector<Record> records;
    for (const auto& part : parts) {
        records.push_back(part_record(part, failure));
        if (records.back().empty()) return failure;
    }
    // Several parts are nested even when each is a simple scalar, as only the blocks within a part
    // are joined. as_vector makes a lone part a one-item vector instead of sending it bare.
    Record record = records.size() == 1 && !as_vector ? std::move(records[0]) : nested_record(records);
    if (record.size() >= GUI_VALUE_LIMIT) return ERR_SYSTEM_LIMIT;
    uint32_t size = uint32_t(record.size() + GUI_MESSAGE_MARGIN);
    begin_engine_request(*t, ENG_GUI_SET_PROPERTY, true, size);
    // The message may have got less room than asked for, so this test must come before the first
    // item is put.
    if (t->link.send_capacity < size) return ERR_WS_FULL;
    put_string(t->link, first.c_str());
    put_string(t->link, rest.c_str());
    put_string(t->link, member.c_str());
    t->link.put_record(record.data());
    exchange_engine_request(*t);
    return t->request_result = t->link.get_int_item(0);
}

int request_gui_get(const std::string& first, const std::string& rest, const std::string& member, uint8_t* area,
                    uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    return t->gui_get_property({first, rest, member, area, room});
}

int request_call_library(const uint8_t* descriptor, const uint8_t* arguments, const char* text, uint8_t* destination,
                         uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    uint64_t size = REPLY_MARGIN + block_bytes(descriptor) + block_bytes(arguments);
    // Tested in 64 bits, before the size is narrowed for the message.
    if (size > MESSAGE_SIZE_LIMIT) return ERR_SYSTEM_LIMIT;
    begin_engine_request(*t, ENG_CALL_LIBRARY, true, uint32_t(size));
    t->link.put_item(ITEM_ARRAY, descriptor);
    t->link.put_item(ITEM_ARRAY, arguments);
    t->link.put_item(ITEM_STRING, text);
    exchange_engine_request(*t);
    return status_and_array(*t, destination, room);
}

int request_wsfile_open(const char* name, const char* mode, int32_t& handle) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_WSFILE_OPEN);
    put_string(t->link, name);
    put_string(t->link, mode);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    // Set from the reply whatever the status is, so the caller must look at the status before
    // using the handle. Without a server task it is left unchanged.
    handle = t->link.get_int_item(1);
    return status == FILE_STATUS_FAILED ? front_end_failed(*t, status) : status;
}

// Sends one piece of a file transfer; true when an interrupt came with the
// reply, which ends the transfer as failed and is taken at the next line.
static bool file_piece_interrupted(APLTaskServer& t) {
    exchange_engine_request(t, false);
    if (!t.link.reply_attention_set()) return false;
    t.attention_pending = 1;
    // An interrupted transfer and a front end failure both end as FILE_STATUS_FAILED. The host
    // error number tells them apart: 0 here, HOST_ERROR_FRONT_END there.
    t.host_error_number = 0;
    return true;
}

// Reads in pieces of at most FILE_PIECE_BYTES, so a length of two and a half pieces takes three
// requests. A request names the handle and a byte count but no offset: the front end keeps the
// position, and the pieces must be asked for in order. A length of 0 sends nothing and succeeds.
int request_wsfile_read(int32_t handle, uint64_t length, uint8_t* buffer) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    uint64_t done = 0;
    while (done < length) {
        int32_t piece = int32_t(std::min(length - done, FILE_PIECE_BYTES));
        begin_engine_request(*t, ENG_WSFILE_READ, false);
        put_int(t->link, handle);
        put_int(t->link, piece);
        if (file_piece_interrupted(*t)) return FILE_STATUS_FAILED;
        int status = t->link.get_int_item(0);
        if (status == FILE_STATUS_FAILED) return front_end_failed(*t, status);
        if (status != FILE_STATUS_OK && status != FILE_STATUS_END) return status;
        ByteBlock got = reply_bytes(t->link, 1);
        if (got.length <= length - done) std::memcpy(buffer + done, got.data, got.length);
        // The end of the file stops the loop after its last bytes have been copied; the caller
        // decides whether that is a success.
        if (status == FILE_STATUS_END) return FILE_STATUS_END;
        done += uint64_t(piece);
    }
    return FILE_STATUS_OK;
}

// The counterpart of request_wsfile_read, with the position again kept by the front end. The first
// failing or interrupted piece ends the transfer, and the pieces before it stay written.
int send_write_block(int32_t handle, uint64_t length, const uint8_t* data) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    uint64_t done = 0;
    while (done < length) {
        uint32_t piece = uint32_t(std::min(length - done, FILE_PIECE_BYTES));
        begin_engine_request(*t, ENG_WSFILE_WRITE, false);
        put_int(t->link, handle);
        t->link.put_bytes(data + done, piece);
        if (file_piece_interrupted(*t)) return FILE_STATUS_FAILED;
        int status = t->link.get_int_item(0);
        if (status == FILE_STATUS_FAILED) return front_end_failed(*t, status);
        if (status != FILE_STATUS_OK) return status;
        done += piece;
    }
    return FILE_STATUS_OK;
}

int send_close_file(int32_t handle) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_WSFILE_CLOSE, false);
    put_int(t->link, handle);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    return status == FILE_STATUS_FAILED ? front_end_failed(*t, status) : status;
}

int request_wsfile_open_ws(const char* name, uint64_t length, uint8_t* buffer) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_WSFILE_OPEN_WS);
    put_string(t->link, name);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    // Taken before request_wsfile_read, whose exchanges replace this reply.
    int32_t handle = t->link.get_int_item(1);
    if (status != FILE_STATUS_OK) return status == FILE_STATUS_FAILED ? front_end_failed(*t, status) : status;
    int read = request_wsfile_read(handle, length, buffer);
    // The file is closed whatever the read gave, and the read's result is the one returned.
    send_close_file(handle);
    // A file that ends before `length` bytes counts as read.
    return read == FILE_STATUS_END ? FILE_STATUS_OK : read;
}

int64_t request_wsfile_info(const char* name) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_WSFILE_INFO);
    put_string(t->link, name);
    exchange_engine_request(*t);
    uint32_t high = uint32_t(t->link.get_int_item(0));
    uint32_t low = uint32_t(t->link.get_int_item(1));
    // The halves go through uint32_t so that a low half with its top bit set does not spread into
    // the high one: high 1 and low -1 give 0x1FFFFFFFF, while -1 in both gives -1.
    return int64_t(uint64_t(high) << 32 | low);
}

int request_delete_file(const char* name) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_DELETE_FILE);
    put_string(t->link, name);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    return status == FILE_STATUS_FAILED ? front_end_failed(*t, status) : status;
}

// Writes into a temporary file named by the front end and renames it at the end, so a failed or
// interrupted write does not leave half a file under the final name.
int request_save_file(const char* name, const uint8_t* data, uint64_t length) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_WSFILE_CREATE_TEMP);
    put_string(t->link, name);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    if (status != FILE_STATUS_OK) return status == FILE_STATUS_FAILED ? front_end_failed(*t, status) : status;
    int32_t handle = t->link.get_int_item(1);
    // Both names are copied because the write and close exchanges below reuse the receive buffer,
    // and they are needed only for the rename.
    std::string temporary = reply_string(t->link, 2);
    std::string final_name = reply_string(t->link, 3);
    int written = send_write_block(handle, length, data);
    // Closed before either result is looked at, so a failed write does not leave the handle open.
    // The write's error is the one reported if both fail.
    int closed = send_close_file(handle);
    if (written != FILE_STATUS_OK) return written;
    if (closed != FILE_STATUS_OK) return closed;
    int renamed = send_rename_file(temporary.c_str(), final_name.c_str());
    return renamed == 0 ? FILE_STATUS_OK : renamed + RENAME_FAILURE_OFFSET;
}

int request_list_first(const char* folder) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK_FOR_LISTING;
    begin_engine_request(*t, ENG_LIST_FIRST);
    put_string(t->link, folder);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    return status == FILE_STATUS_FAILED ? front_end_failed(*t, status) : status;
}

int request_list_next(char flag, char* buffer, size_t size) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK_FOR_LISTING;
    // The flag travels as a string of one character.
    char flag_text[2] = {flag, 0};
    begin_engine_request(*t, ENG_LIST_NEXT, false);
    put_string(t->link, flag_text);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    // Copied whatever the status says; an absent item gives an empty text.
    copy_text(reply_string(t->link, 1), buffer, size);
    return status;
}

void request_list_end() {
    APLTaskServer* t = server_task();
    if (!t) return;
    begin_engine_request(*t, ENG_LIST_END, false);
    exchange_engine_request(*t);
}

// Returns the number of characters put into the buffer, without the closing zero.
size_t request_file_error_text(char* buffer, size_t size) {
    APLTaskServer* t = server_task();
    // Size 0 must leave here, as size - 1 at the end would wrap round to a huge number.
    if (!t || size == 0) return 0;
    begin_engine_request(*t, ENG_GET_FILE_ERROR, false);
    exchange_engine_request(*t);
    std::string text = reply_string(t->link, 0);
    for (size_t i = 0; i < TRAILING_LINE_ENDS && !text.empty() && (text.back() == '\r' || text.back() == '\n'); ++i)
        text.pop_back();
    copy_text(text, buffer, size);
    return std::min(text.size(), size - 1);
}

int request_list_files(const char* folder, int component_files_only, uint8_t* destination, uint64_t room) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_LIST_FILES);
    put_string(t->link, folder);
    put_int(t->link, component_files_only);
    exchange_engine_request(*t);
    return status_and_array(*t, destination, room);
}

// Gives the handle, or NFILE_FAILED both without a server task and when the front end fails. Only
// the second case sets the host error number.
int request_nfile_create(const char* name, int mode) {
    APLTaskServer* t = server_task();
    if (!t) return NFILE_FAILED;
    begin_engine_request(*t, ENG_NFILE_CREATE);
    put_string(t->link, name);
    put_int(t->link, mode);
    exchange_engine_request(*t);
    int handle = t->link.get_int_item(0);
    return handle == NFILE_FAILED ? front_end_failed(*t, handle) : handle;
}

int request_nfile_open(const char* name, int mode, int share) {
    APLTaskServer* t = server_task();
    if (!t) return NFILE_FAILED;
    begin_engine_request(*t, ENG_NFILE_OPEN);
    put_string(t->link, name);
    put_int(t->link, mode);
    put_int(t->link, share);
    exchange_engine_request(*t);
    int handle = t->link.get_int_item(0);
    return handle == NFILE_FAILED ? front_end_failed(*t, handle) : handle;
}

int request_nfile_close(int32_t handle) {
    APLTaskServer* t = server_task();
    if (!t) return NFILE_FAILED;
    begin_engine_request(*t, ENG_NFILE_CLOSE);
    put_int(t->link, handle);
    exchange_engine_request(*t);
    int result = t->link.get_int_item(0);
    return result == NFILE_FAILED ? front_end_failed(*t, result) : result;
}

int request_nfile_erase(const char* name) {
    APLTaskServer* t = server_task();
    if (!t) return NFILE_FAILED;
    begin_engine_request(*t, ENG_NFILE_ERASE);
    put_string(t->link, name);
    exchange_engine_request(*t);
    int result = t->link.get_int_item(0);
    // Here a result other than 0 counts as a failure, where opening and closing test for
    // NFILE_FAILED alone.
    return result != 0 ? front_end_failed(*t, result) : result;
}

// The position goes and comes back as two 32-bit halves. Failure is recognised by the high half
// alone, and both outputs are set even then; without a server task they keep their old values.
int request_nfile_seek(int32_t handle, int32_t high, int32_t low, int origin, int32_t& new_high, int32_t& new_low) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_NFILE_SEEK);
    put_int(t->link, handle);
    put_int(t->link, high);
    put_int(t->link, low);
    put_int(t->link, origin);
    exchange_engine_request(*t);
    new_high = t->link.get_int_item(0);
    new_low = t->link.get_int_item(1);
    return new_high == NFILE_FAILED ? front_end_failed(*t, ERR_FILE_IO) : 0;
}

int request_nfile_read(int32_t handle, int32_t count, uint8_t* buffer, size_t size, int32_t& read) {
    // Set first, so that the return without a server task also leaves a failed count behind.
    read = NFILE_FAILED;
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_NFILE_READ, false);
    put_int(t->link, handle);
    put_int(t->link, count);
    exchange_engine_request(*t);
    read = t->link.get_int_item(0);
    if (read == NFILE_FAILED) return front_end_failed(*t, ERR_FILE_IO);
    // A reply with no bytes need not carry a byte block, and asking for one could raise a link
    // failure.
    if (read < 1) return 0;
    ByteBlock got = reply_bytes(t->link, 1);
    // The length of the block itself is tested, not the count in item 0, because that length is
    // what gets copied.
    if (got.length > size) return ERR_WS_FULL;
    std::memcpy(buffer, got.data, got.length);
    return 0;
}

int request_nfile_write(int32_t handle, int32_t count, const uint8_t* data) {
    APLTaskServer* t = server_task();
    if (!t) return NFILE_FAILED;
    begin_engine_request(*t, ENG_NFILE_WRITE, false);
    put_int(t->link, handle);
    put_int(t->link, count);
    t->link.put_bytes(data, uint32_t(count));
    exchange_engine_request(*t);
    int written = t->link.get_int_item(0);
    // A short write is a failure too: the number written is returned with the host error number
    // set, so the caller has to compare it with count.
    return written != count ? front_end_failed(*t, written) : written;
}

int send_rename_file(const char* old_name, const char* new_name) {
    APLTaskServer* t = server_task();
    if (!t) return NFILE_FAILED;
    begin_engine_request(*t, ENG_NFILE_RENAME);
    put_string(t->link, old_name);
    put_string(t->link, new_name);
    exchange_engine_request(*t);
    int result = t->link.get_int_item(0);
    return result == NFILE_FAILED ? front_end_failed(*t, result) : result;
}

int request_nfile_resize(int32_t handle, int64_t old_size, int64_t new_size) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_NFILE_RESIZE);
    put_int(t->link, handle);
    // Each size is split into a high and a low half: 0x180000000 goes as 1 and the bit pattern
    // 0x80000000, which is negative as an integer item. The halves must be joined as unsigned
    // numbers.
    put_int(t->link, int32_t(uint64_t(old_size) >> 32));
    put_int(t->link, int32_t(uint32_t(old_size)));
    put_int(t->link, int32_t(uint64_t(new_size) >> 32));
    put_int(t->link, int32_t(uint32_t(new_size)));
    exchange_engine_request(*t);
    int result = t->link.get_int_item(0);
    return result == ERR_FILE_IO ? front_end_failed(*t, result) : result;
}

int request_nfile_set_type(const char* name, const uint8_t* type, size_t type_length, const uint8_t* creator,
                           size_t creator_length) {
    // Either block may be left out, but a given one must have exactly NFILE_TYPE_BYTES bytes. This
    // is tested before the task, so a wrong length gives ERR_LENGTH even without a server task.
    auto block_ok = [](size_t n) { return n == 0 || n == NFILE_TYPE_BYTES; };
    if (!block_ok(type_length) || !block_ok(creator_length)) return ERR_LENGTH;
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_NFILE_SET_TYPE);
    put_string(t->link, name);
    t->link.put_bytes(type, uint32_t(type_length));
    t->link.put_bytes(creator, uint32_t(creator_length));
    exchange_engine_request(*t);
    int result = t->link.get_int_item(0);
    return result == ERR_FILE_IO ? front_end_failed(*t, result) : result;
}

int request_nfile_info(const char* name, uint8_t* info, size_t size, int32_t& value1, int32_t& value2) {
    if (size < NFILE_INFO_BYTES) return ERR_WS_FULL;
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_NFILE_INFO);
    put_string(t->link, name);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    ByteBlock got = reply_bytes(t->link, 1);
    // Copies no more than the buffer holds, and does so whatever the status is; the status is
    // returned only after the two values are set as well.
    std::memcpy(info, got.data, std::min<size_t>(got.length, size));
    value1 = t->link.get_int_item(2);
    value2 = t->link.get_int_item(3);
    return status == ERR_FILE_IO ? front_end_failed(*t, status) : status;
}

int request_nfile_lock(int32_t handle, int type, int64_t length, int64_t offset, int timeout_ms, char* text,
                       size_t size) {
    // -1 stands for the whole file (length) or the current position
    // (offset).
    auto in_range = [](int64_t v) { return v >= -1 && v < int64_t(LOCK_VALUE_LIMIT); };
    // Checked before both values are narrowed to 32-bit items below.
    if (!in_range(length) || !in_range(offset)) return ERR_SYSTEM_LIMIT;
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    begin_engine_request(*t, ENG_NFILE_LOCK);
    put_int(t->link, handle);
    put_int(t->link, type);
    put_int(t->link, int32_t(length));
    put_int(t->link, int32_t(offset));
    put_int(t->link, timeout_ms);
    exchange_engine_request(*t);
    int status = t->link.get_int_item(0);
    // This failure brings its own message, so the host error number says that a text was given
    // instead of blaming the front end. For other statuses `text` is left unchanged.
    if (status == ERR_FILE_IO) {
        copy_text(reply_string(t->link, 1), text, size);
        t->host_error_number = HOST_ERROR_TEXT_GIVEN;
    }
    return status;
}

// Moves the session caret; task_append_minus_one does the same with line -1.
int task_set_pending_value(int column, int line) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK_FOR_SESSION;
    return t->set_session_caret(column, line);
}

int task_append_minus_one(int column) { return task_set_pending_value(column, -1); }

int task_print_request(int on) {
    APLTaskServer* t = server_task();
    return t ? t->print(on) : NO_TASK_FOR_PRINT;
}

int task_print_default() { return task_print_request(0); }

int task_list_next(char* buffer, size_t size, char flag) {
    if (!server_task()) return NO_TASK_FOR_LISTING;
    return request_list_next(flag, buffer, size);
}

// `code` is the action passed to session_edit_line, not the code of a request.
int task_request_simple(int code) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK_FOR_SESSION;
    return t->session_edit_line(code);
}

int task_event_queue_request(int sub_code, int value1, int value2, uint8_t* destination, uint64_t room) {
    return request_event_queue(sub_code, value1, value2, destination, room);
}

// Runs during static initialisation, before main, and hands these functions to code that calls
// them through the table. The comma expression only gives the constant a value. The entries are
// matched by position, so their order must be that of the fields of GuiRoutines.
[[maybe_unused]] const bool gui_routines_installed = (install_gui_routines(GuiRoutines{
    request_gui_set,
    request_gui_get,
    request_event_queue,
    request_object_is_open,
    request_current_event_object,
}), true);

// Matched by position as above. Several entries have the same signature, such as
// request_delete_file and request_nfile_erase, so swapping them would still compile and call the
// wrong request.
[[maybe_unused]] const bool front_end_file_routines_installed =
    (install_front_end_file_routines(FrontEndFileRoutines{
         library_folder,
         is_client_side_file_name,
         request_wsfile_open,
         send_close_file,
         request_wsfile_open_ws,
         request_wsfile_info,
         request_delete_file,
         request_save_file,
         request_file_error_text,
         request_list_files,
         request_nfile_create,
         request_nfile_open,
         request_nfile_close,
         request_nfile_erase,
         request_nfile_seek,
         request_nfile_read,
         request_nfile_write,
         send_rename_file,
         request_nfile_resize,
         request_nfile_set_type,
         request_nfile_info,
         request_nfile_lock,
     }),
     true);

int task_supervisor_request_a(uint8_t* destination, uint64_t room) {
    return request_current_event_object(destination, room);
}

int task_supervisor_request_b(const char* object, uint8_t* destination, uint64_t room) {
    return request_object_is_open(object, destination, room);
}

int task_open_editor(const char* name, int kind, int modal) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    return result_or_zero_when_interrupted(t->open_editor({first_characters(name, EDITOR_NAME_LIMIT), kind, modal}));
}

// Decides whether a stop is shown at all. Stepping over runs on in deeper frames, stepping out
// also in the same frame. With the last report at frame 1000, stepping over passes 900 and stops
// at 1000, while stepping out passes 1000 and stops at 1100. Stops of another kind are reported in
// any frame.
int task_report_stop(const StopRequest& stop, uint64_t frame) {
    APLTaskServer* t = server_task();
    if (!t) return STOP_HALT;
    // Frames are pushed downwards: a deeper level's frame lies below.
    if (stop.kind == STOP_KIND_STEPPED && ((t->step_word == uint32_t(RESUME_STEP_OVER) && frame < t->last_report_frame) ||
                                           (t->step_word == uint32_t(RESUME_STEP_OUT) && frame <= t->last_report_frame)))
        return STOP_RUN_ON;
    // Moved only when a stop is reported, so the frames run through in between are still compared
    // with the place the user last saw.
    t->last_report_frame = frame;
    return t->report_stop(stop);
}

int task_show_profiler() {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    return result_or_zero_when_interrupted(t->show_profiler());
}

int task_save_profile(const char* file_name, int option) {
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    return result_or_zero_when_interrupted(t->save_profile({first_characters(file_name, PROFILE_NAME_LIMIT), option}));
}

int task_show_chart(Workspace* ws, uint64_t data, uint64_t second, uint64_t option_text) {
    // Tested before the task, so a value that cannot be charted gives ERR_DOMAIN even without a
    // server task.
    if (!value_can_be_charted(ws, data)) return ERR_DOMAIN;
    APLTaskServer* t = server_task();
    if (!t) return NO_TASK;
    std::string option;
    // Offset 0 means that no options were given; the string then stays empty and show_chart sends
    // a null item.
    if (option_text != 0) {
        if (int rc = array_to_text(ws, option_text, option, SIZE_MAX)) return rc;
        // The conversion above is given no limit of its own; the text is cut to CHART_TEXT_LIMIT
        // here.
        option = first_characters(option.c_str(), CHART_TEXT_LIMIT);
    }
    ChartRequest chart;
    // The request holds plain pointers into the workspace, not copies, so the arrays must stay in
    // place until show_chart has put them into the message.
    chart.data = ws_ptr(ws, data);
    chart.second = second != 0 ? ws_ptr(ws, second) : nullptr;
    chart.options = option;
    chart.index_origin = int32_t(sysvar_entry(ws, SYSVAR_IO).value);
    return t->show_chart(chart);
}
