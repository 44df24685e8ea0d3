// Binding a task to an interpreter, its session loop, and the request
// operations of the task interface.
#include "frontend/core/task_remote.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/config_store.h"
#include "platform/host_system.h"
#include "platform/plugin_library.h"

namespace kovawin {

namespace {

// The in-process library is looked for in the installation's lib folder,
// then beside the program, each by its full path (a run-time search path is
// not applied when a sanitizer runtime stands between the program and
// dlopen), then by the system's library search.
void* open_in_process_library() {
    std::string installed = program_path(INSTALLED_LIBRARY_FOLDER, IN_PROCESS_LIBRARY);
    // RTLD_NOW makes a library with unresolved symbols fail here, so the next place is tried,
    // instead of failing at the first call into it. RTLD_LOCAL keeps its symbols out of the lookup
    // of libraries loaded later.
    if (void* library = ::dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    std::string program = own_program_path();
    // Keeps the folder with its trailing slash: "/opt/k/app" gives "/opt/k/". With no slash in the
    // path, find_last_of returns npos, npos + 1 wraps to 0, and the bare library name is left.
    std::string beside = program.substr(0, program.find_last_of('/') + 1) + IN_PROCESS_LIBRARY;
    if (void* library = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    return ::dlopen(IN_PROCESS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
}

// First index: 1 when the caption names the host. Second index: 1 for a 64-bit peer. The formats
// in the second row take a string before the number, so the arguments in get_session_caption must
// follow the row chosen.
constexpr const char* CAPTION_FORMATS[2][2] = {
    {"Kova Session %d", "Kova64 Session %d"},
    {"Kova [%s] Session %d", "Kova64 [%s] Session %d"},
};
constexpr size_t CAPTION_BYTES = 300;
constexpr int STATE_MASK = 0xFFFF;
// The same bit is tested in two different replies by is_editable: in the class of an entry and in
// its flags.
constexpr int CLASS_LOCK_BIT = 0x80;
constexpr int CLASS_VARIABLE = 3;
constexpr int CLASS_UNDEFINED = 15;
constexpr int RESULT_NONE = -1;
constexpr int MS_PER_SECOND = 1000;

constexpr int ERR_DOMAIN_CODE = 12;
constexpr int ERR_LENGTH_CODE = 20;
constexpr int ERR_NONCE_CODE = 24;
constexpr int ERR_FILE_FAILURE_CODE = 68;
// Over TCP while a "contents" GUI request is served: the engine waits for
// that reply and cannot serve another.
constexpr int ERR_LINK_BUSY_CODE = 84;

// Tried in this order, so "DLLInitTask" is looked up before "_DLLInitTask".
const char* entry_name_candidates[2] = {"", "_"};

// A library entry by its name, or by the name with a leading underscore.
void* library_entry(void* library, const char* name) {
    for (const char* prefix : entry_name_candidates) {
        std::string full = std::string(prefix) + name;
        if (void* entry = ::dlsym(library, full.c_str())) return entry;
    }
    return nullptr;
}

// A copy of a record (its total bytes).
ArrayCopy copy_record(const uint8_t* record) {
    uint32_t total = load_le32(record + RECORD_TOTAL);
    return ArrayCopy(record, record + total);
}

// Building a std::string from a null pointer is undefined, so a missing text item becomes "". A
// caller that must tell a missing text from an empty one tests the pointer itself, as get_si_text
// and get_item_text do.
std::string text_or_empty(const char* text) { return text ? text : ""; }

}  // namespace

// Splits the packed time and date of a looked-up name into fields. With no definition, no text or
// a time of 0, the default stamp is returned, so a time of exactly 0 counts as not stamped.
DefinitionStamp LookupStamp(const DefinitionText& text) {
    DefinitionStamp stamp;
    if (text.kind == RESULT_NONE || text.text.empty() || text.time == 0) return stamp;
    // The time is in milliseconds since midnight: 3723000 gives 3723 seconds, which the next lines
    // split into 1 hour, 2 minutes and 3 seconds.
    int seconds = text.time / MS_PER_SECOND;
    stamp.second = uint16_t(seconds % 60);
    stamp.minute = uint16_t(seconds / 60 % 60);
    stamp.hour = uint16_t(seconds / 3600);
    // The date is packed as month, day, two-digit year in decimal: 123125 gives year 25, day 31
    // and month 12. A year below TWO_DIGIT_YEAR_PIVOT falls in the 2000s, the others in the 1900s.
    int year = text.date % 100;
    stamp.day = uint16_t(text.date / 100 % 100);
    stamp.month = uint16_t(text.date / 10000);
    stamp.year = uint16_t(year + (year < TWO_DIGIT_YEAR_PIVOT ? 2000 : 1900));
    return stamp;
}

// Entry through which the in-process engine calls back while a request of ours is running. The
// message is handed to the link first, because the handler reads its items through the link. What
// the handler leaves in the send buffer is the reply, and the engine gets that buffer as the
// return value.
uint8_t* EngineCallback(void* task, uint8_t* message) {
    auto* remote = static_cast<APLTaskRemote*>(task);
    remote->Link().TakeInProcessMessage(message);
    front_end_services.dispatch_engine_request(*remote, message);
    return remote->Link().SendBuffer();
}

// Port 0 selects the engine library inside this process, which is loaded and bound here. With
// another port the constructor only prepares an unconnected link, and Connect must run before the
// first request.
APLTaskRemote::APLTaskRemote(const char* host, int port) : host_(host ? host : ""), port_(port) {
    task_kind = TASK_KIND_REMOTE;
    std::snprintf(task_name, sizeof task_name, "%s", CLEAR_WORKSPACE_NAME);
    connection_ = std::make_unique<EngineLink>();
    if (port != 0) return;
    own_engine_ = true;
    void* library = open_in_process_library();
    const char* failure = library ? nullptr : NO_LIBRARY_TEXT;
    auto init = library ? reinterpret_cast<InitTaskEntry>(library_entry(library, "DLLInitTask")) : nullptr;
    auto execute = library ? reinterpret_cast<ExecuteEntry>(library_entry(library, "DLLExecuteCommand")) : nullptr;
    auto attention =
        library ? reinterpret_cast<AttentionEntry>(library_entry(library, "DLLSetAttentionFlag")) : nullptr;
    // All three entries are needed, so a library that lacks one of them is refused as a whole. The
    // text differs from the one for a library that could not be opened.
    if (library && (!init || !execute || !attention)) failure = NO_ENTRY_POINTS_TEXT;
    if (failure) {
        FatalErrorBox(failure);
        connection_.reset();
        // A throw from a constructor means ~APLTaskRemote does not run for this object, so the
        // link is dropped and Unlink is called by hand before the exception leaves.
        Unlink();
        throw EngineLibraryFailure(failure);
    }
    // The engine hands this pointer back as a plain void*, and EngineCallback casts it straight to
    // APLTaskRemote*. It must therefore be passed as exactly that type, not as a pointer to a base
    // class.
    connection_->BindInProcess(execute, attention, init(this, EngineCallback));
}

APLTaskRemote::~APLTaskRemote() = default;

void APLTaskRemote::Connect(bool started_here) {
    connection_->ConnectEngine(host_.c_str(), port_);
    // The port may have been taken by another user's program before the
    // engine started here could listen on it.
    own_engine_ = started_here && connection_->PeerIsOwnUser();
}

// The host is compared as text, so another name or address of this same machine counts as remote.
// The answer decides whether the caption shows the host and what the start request tells the
// engine.
bool APLTaskRemote::IsLocal() const { return port_ == 0 || host_ == LOCAL_HOST; }

// One request with at most one item, answered by an integer in reply item 0. A null argument sends
// no item, and `kind` is then ignored, which is why the calls without an argument pass 0. The
// reply is read while `request` is still in scope.
int32_t APLTaskRemote::IntRequest(uint16_t code, uint32_t kind, const void* argument) {
    EngineLink& link = *connection_;
    LinkRequest request(link, code);
    if (argument) link.PutItem(kind, argument);
    link.Transact();
    int32_t result = link.GetInt(0);
    return result;
}

void APLTaskRemote::PlainRequest(uint16_t code, uint32_t kind, const void* argument) {
    EngineLink& link = *connection_;
    LinkRequest request(link, code);
    if (argument) link.PutItem(kind, argument);
    link.Transact();
}

// Two names out, one result code back. A peer that does not support the request gets nothing sent,
// and the caller sees ERR_FILE_FAILURE_CODE as if the operation had failed.
int APLTaskRemote::StringsRequest(uint16_t code, const char* first, const char* second) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, code);
    if (!request) return ERR_FILE_FAILURE_CODE;
    EngineLink& link = *connection_;
    link.PutItem(ITEM_STRING, first);
    link.PutItem(ITEM_STRING, second);
    link.Transact();
    int result = link.GetInt(0);
    return result;
}

// An empty result has two causes that the caller cannot tell apart: the peer does not support the
// request, or its reply holds no array. CopiedValue is the form that also brings back an error
// code.
std::optional<ArrayCopy> APLTaskRemote::RecordRequest(uint16_t code, uint32_t kind, const void* argument) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, code);
    if (!request) return std::nullopt;
    EngineLink& link = *connection_;
    link.PutItem(kind, argument);
    link.Transact();
    std::optional<ArrayCopy> copy;
    if (const uint8_t* record = link.GetArray(0)) copy = copy_record(record);
    return copy;
}

TaskResult<ArrayCopy> APLTaskRemote::CopiedValue(uint16_t code, uint32_t kind, const void* argument) {
    LinkRequest request(*connection_, code);
    connection_->PutItem(kind, argument);
    return CopiedReply();
}

// Second half of a value request: the caller has already begun the request and put its items, and
// must keep its LinkRequest alive until this returns. The reply holds a code in item 0 and the
// array in item 1. A code of 0 with no array leaves the value empty.
TaskResult<ArrayCopy> APLTaskRemote::CopiedReply() {
    EngineLink& link = *connection_;
    link.Transact();
    TaskResult<ArrayCopy> result;
    // A refused reply carries its code in place of the items, so item 0 is read only when the
    // reply was not refused.
    result.code = link.ReplyRefused() ? int(link.RefusalCode()) : link.GetInt(0);
    if (result.code == 0) {
        if (const uint8_t* record = link.GetArray(1)) {
            // The size of the value is set by the workspace, so the copy may not fit in memory.
            // That becomes an error code for this one value; an exception passing through the
            // session loop would end the whole session.
            try {
                result.value = copy_record(record);
            } catch (const std::bad_alloc&) {
                result.code = ERR_FILE_FAILURE_CODE;
            }
        }
    }
    return result;
}

void APLTaskRemote::set_ws_size(double bytes) { PlainRequest(REQ_SET_WS_SIZE, ITEM_FLOAT64, &bytes); }

double APLTaskRemote::get_ws_size() {
    LinkRequest request(*connection_, REQ_GET_WS_SIZE);
    connection_->Transact();
    double bytes = connection_->GetFloat(0);
    return bytes;
}

// The line is the worker's from here: keys typed before it sends the line
// and the interpreter asks again are type-ahead.
void APLTaskRemote::supply_input_line(const char* line) {
    input_line = line ? line : "";
    // The width set for the next line is used up by this one; the line after it starts again from
    // 0.
    input_line_width = std::exchange(next_line_width, 0);
    // Interrupts noted before this line was entered do not apply to it, so both the pending flag
    // and a held interrupt are dropped.
    attention_pending = 0;
    held_attention = false;
    // Set before awaiting_input is cleared, so there is no moment with both flags false.
    // set_attention looks for the prompt first and for a waiting line second; in such a gap it
    // would send the interrupt to the engine ahead of the line.
    if (awaiting_input) line_waiting = true;
    awaiting_input = false;
    if (front_end_services.line_supplied) front_end_services.line_supplied(*this);
    if (front_end_services.modal_window_line) front_end_services.modal_window_line(*this);
    if (child_task && child_task_services.line_supplied) child_task_services.line_supplied(*this);
    // Comes last, so the worker wakes to a complete line with its flags and width in place and
    // after the windows have been told.
    Signal();
}

bool APLTaskRemote::ws_not_clear() { return IntRequest(REQ_WS_NOT_CLEAR, 0, nullptr) != 0; }

std::string APLTaskRemote::get_workspace_name() { return task_name; }

// With host "alpha", a 64-bit peer and session number 3 the caption is "Kova64 [alpha] Session 3".
// A very long host name is cut by snprintf at the buffer size, never written past it.
std::string APLTaskRemote::get_session_caption() {
    char caption[CAPTION_BYTES];
    bool host_part = !IsLocal();
    const char* format = CAPTION_FORMATS[host_part][peer_is_64_bit];
    if (host_part) std::snprintf(caption, sizeof caption, format, host_.c_str(), session_number);
    else std::snprintf(caption, sizeof caption, format, session_number);
    return caption;
}

// Only the worker asks, at the prompt (the windows read `Status`).
int APLTaskRemote::get_state() {
    // On any thread but the task's own, the request would cut into a running line, so the answer
    // there is 0 unless the interpreter waits at the prompt.
    if (CurrentTask() != this && !IsAwaitingInput()) return 0;
    // Only the low 16 bits are the state: a reply of 0x30005 gives 5.
    return IntRequest(REQ_GET_STATE, 0, nullptr) & STATE_MASK;
}

int APLTaskRemote::get_print_width() { return IntRequest(REQ_GET_PRINT_WIDTH, 0, nullptr); }

// The worker sends the width at once.  Asked on another thread, the width
// waits for the worker: the reply to the next output carries it while a
// line runs, and an errand sends it at the prompt.
void APLTaskRemote::set_print_width(int width) {
    if (CurrentTask() == this) {
        int32_t item = width;
        PlainRequest(REQ_SET_PRINT_WIDTH, ITEM_INT32, &item);
        return;
    }
    // A value other than -1 means an errand is already posted and has not yet taken its width, so
    // replacing the number is enough. Setting 80 and then 120 before the errand runs posts one
    // errand, which sends 120.
    if (pending_print_width.exchange(width) != -1) return;
    PostErrand([this] {
        // Taking the width and marking it taken is one step, so it is sent once: if an output
        // reply carried it first, -1 is found here and nothing is sent. The call below runs on the
        // worker and so takes the direct branch.
        int waiting = pending_print_width.exchange(-1);
        if (waiting != -1) set_print_width(waiting);
    });
}

int APLTaskRemote::get_index_origin() {
    // Read once into a local, so the value tested is also the value returned even if the chart's
    // origin changes in between. -1 means no chart has set one, and the engine is asked.
    int origin = chart_index_origin;
    if (origin != -1) return origin;
    return IntRequest(REQ_GET_INDEX_ORIGIN, 0, nullptr);
}

std::string APLTaskRemote::get_time_format() {
    int32_t v = IntRequest(REQ_GET_TIME_FORMAT, 0, nullptr);
    // Three characters are unpacked from one integer: 0x182 gives '1' from the second byte, '2'
    // from the low seven bits and '1' from bit 0x80, so "121".
    return {char('0' + ((v >> 8) & 0xFF)), char('0' + (v & 0x7F)), (v & 0x80) ? '1' : '0'};
}

NameCount APLTaskRemote::count_names(int name_class) {
    EngineLink& link = *connection_;
    int32_t item = name_class;
    LinkRequest request(link, REQ_COUNT_NAMES);
    link.PutItem(ITEM_INT32, &item);
    link.Transact();
    NameCount names;
    names.count = link.GetInt(0);
    names.longest = link.GetInt(1);
    return names;
}

std::string APLTaskRemote::get_text_block(int name_class, int rows, int width) {
    EngineLink& link = *connection_;
    int32_t items[3] = {name_class, rows, width};
    LinkRequest request(link, REQ_GET_TEXT_BLOCK);
    for (int32_t& item : items) link.PutItem(ITEM_INT32, &item);
    link.Transact();
    std::string text = text_or_empty(link.GetString(0));
    return text;
}

// The time and date come back packed as the engine sent them; LookupStamp turns them into fields.
// A kind of RESULT_NONE is what LookupStamp takes as no definition.
DefinitionText APLTaskRemote::lookup_name(const char* name, bool allow_locked) {
    EngineLink& link = *connection_;
    int32_t allow_item = allow_locked ? 1 : 0;
    LinkRequest request(link, REQ_LOOKUP_NAME);
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_INT32, &allow_item);
    link.Transact();
    DefinitionText text;
    text.kind = link.GetInt(0);
    text.text = text_or_empty(link.GetString(1));
    text.time = link.GetInt(2);
    text.date = link.GetInt(3);
    return text;
}

DefineResult APLTaskRemote::define_from_text(const char* text, int mode, const char* name) {
    EngineLink& link = *connection_;
    int32_t mode_item = mode;
    LinkRequest request(link, REQ_DEFINE_FROM_TEXT);
    link.PutItem(ITEM_STRING, text);
    link.PutItem(ITEM_INT32, &mode_item);
    link.PutItem(ITEM_STRING, name);
    link.Transact();
    DefineResult result;
    // A refused reply has no items to read, so the code comes from the refusal and the line number
    // is given as 0.
    result.code = link.ReplyRefused() ? int(link.RefusalCode()) : link.GetInt(0);
    result.line = link.ReplyRefused() ? 0 : link.GetInt(1);
    return result;
}

int APLTaskRemote::fix_definition(const char* name, const uint8_t* lines, int flags) {
    EngineLink& link = *connection_;
    // Added in 64 bits, because a record total near 4 GiB plus the extra room would wrap to a
    // small number in 32 bits and pass the limit check.
    uint64_t size = uint64_t(load_le32(lines + RECORD_TOTAL)) + REQUEST_ROOM_BESIDE_RECORD;
    if (size > MESSAGE_SIZE_LIMIT) return ERR_FILE_FAILURE_CODE;
    LinkRequest request(link, REQ_FIX_DEFINITION, uint32_t(size));
    // The request was begun with the size it needs, but the buffer may still be smaller. The check
    // must come before the items are put, since the record is copied into that buffer.
    if (link.SendCapacity() < size) {
        return ERR_FILE_FAILURE_CODE;
    }
    int32_t flags_item = flags;
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_ARRAY, lines);
    link.PutItem(ITEM_INT32, &flags_item);
    link.Transact();
    int result = link.ReplyRefused() ? int(link.RefusalCode()) : link.GetInt(0);
    return result;
}

// Common path of set_value and set_member_value; they differ in the code and in whether an object
// number follows the record. An unsupported request gives ERR_NONCE_CODE, so the caller can tell
// it from a record that is too large, which gives ERR_FILE_FAILURE_CODE.
int APLTaskRemote::SendValue(uint16_t code, const char* name, const uint8_t* record, const int32_t* object) {
    EngineLink& link = *connection_;
    if (!link.PeerSupports(code)) return ERR_NONCE_CODE;
    uint64_t size = uint64_t(load_le32(record + RECORD_TOTAL)) + REQUEST_ROOM_BESIDE_RECORD;
    if (size > MESSAGE_SIZE_LIMIT) return ERR_FILE_FAILURE_CODE;
    LinkRequest request(link, code, uint32_t(size));
    if (link.SendCapacity() < size) {
        return ERR_FILE_FAILURE_CODE;
    }
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_ARRAY, record);
    if (object) link.PutItem(ITEM_INT32, object);
    link.Transact();
    int result = link.GetInt(0);
    return result;
}

int APLTaskRemote::set_value(const char* name, const uint8_t* record) {
    return SendValue(REQ_SET_VALUE, name, record, nullptr);
}

int APLTaskRemote::set_member_value(const char* name, int object, const uint8_t* record) {
    int32_t object_item = object;
    return SendValue(REQ_SET_MEMBER_VALUE, name, record, &object_item);
}

int APLTaskRemote::get_symbol_count() { return IntRequest(REQ_GET_SYMBOL_COUNT, 0, nullptr); }

void APLTaskRemote::reset_iteration() { PlainRequest(REQ_RESET_ITERATION, 0, nullptr); }

void APLTaskRemote::nop() { PlainRequest(REQ_NOP, 0, nullptr); }

// No position is sent or kept on this side, so the walk through the items is held by the engine.
// Two walks on one link would share it; finish one before calling reset_iteration for another.
uint32_t APLTaskRemote::next_item() {
    LinkRequest request(*connection_, REQ_NEXT_ITEM);
    connection_->Transact();
    uint32_t handle = connection_->GetHandle(0);
    return handle;
}

uint32_t APLTaskRemote::find_name(const char* name) {
    LinkRequest request(*connection_, REQ_FIND_NAME);
    connection_->PutItem(ITEM_STRING, name);
    connection_->Transact();
    uint32_t handle = connection_->GetHandle(0);
    return handle;
}

std::string APLTaskRemote::get_item_name(uint32_t entry) {
    LinkRequest request(*connection_, REQ_GET_ITEM_NAME);
    connection_->PutItem(ITEM_OFFSET, &entry);
    connection_->Transact();
    std::string name = text_or_empty(connection_->GetString(0));
    return name;
}

int APLTaskRemote::get_item_class(uint32_t entry) { return IntRequest(REQ_GET_ITEM_CLASS, ITEM_OFFSET, &entry); }

int APLTaskRemote::get_item_flags(uint32_t entry) { return IntRequest(REQ_GET_ITEM_FLAGS, ITEM_OFFSET, &entry); }

bool APLTaskRemote::can_chart_item(uint32_t entry) { return IntRequest(REQ_CAN_CHART_ITEM, ITEM_OFFSET, &entry) != 0; }

// A peer below level 1 is asked the entry's class and flags instead.
bool APLTaskRemote::is_editable(uint32_t entry) {
    if (connection_->PeerSupports(REQ_IS_EDITABLE)) return IntRequest(REQ_IS_EDITABLE, ITEM_OFFSET, &entry) != 0;
    if (entry == 0) return false;
    int name_class = get_item_class(entry);
    // The lock bit is taken off before the class is compared: 0x83 gives 3, a variable, which is
    // editable whether locked or not. 0x8F gives 15, an undefined name, and there the lock bit
    // decides.
    int c = name_class & ~CLASS_LOCK_BIT;
    if (c == CLASS_VARIABLE) return true;
    if (c == CLASS_UNDEFINED) return !(name_class & CLASS_LOCK_BIT);
    // For these classes the lock is not in the class reply but in the entry's flags, which costs a
    // second request. Other classes, negative replies included, are not editable.
    if ((c >= 0 && c <= 2) || (c >= 11 && c <= 14)) return !(get_item_flags(entry) & CLASS_LOCK_BIT);
    return false;
}

bool APLTaskRemote::has_latent_expression() { return IntRequest(REQ_HAS_LATENT_EXPRESSION, 0, nullptr) != 0; }

// The lines come in items c down to 1; they are handed back in order.
// With `first` above 0 the request asks for the piece from that line.
static TaskResult<std::vector<int32_t>> stop_lines_request(EngineLink& link, const char* name, int first, int max) {
    int32_t max_item = max;
    int32_t first_item = first;
    LinkRequest request(link, REQ_GET_STOP_LINES);
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_INT32, &max_item);
    if (first > 0) link.PutItem(ITEM_INT32, &first_item);
    link.Transact();
    int count = link.GetInt(0);
    TaskResult<std::vector<int32_t>> result;
    std::vector<int32_t>& lines = result.value;
    // A negative count is the engine's way to report failure; the loop below is then not entered
    // and the list stays empty.
    result.code = count < 0 ? ERR_DOMAIN_CODE : 0;
    const int low = std::max(first, 0), high = (first > 0 ? first - 1 : 0) + max;
    for (int i = count; i >= 1 && result.code == 0; --i) {
        int32_t line = link.GetInt(unsigned(i));
        if (line < low || line >= high) result.code = ERR_LENGTH_CODE;
        else lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return result;
}

TaskResult<std::vector<int32_t>> APLTaskRemote::get_stop_lines(const char* name, int max) {
    return stop_lines_request(*connection_, name, 0, max);
}

TaskResult<std::vector<int32_t>> APLTaskRemote::get_stop_lines_from(const char* name, int first, int max) {
    // Raised to at least 1, because a first line of 0 would leave the item out and turn this into
    // the request for the whole list.
    return stop_lines_request(*connection_, name, std::max(first, 1), max);
}

int APLTaskRemote::set_stop_line(const char* name, int line, bool on) {
    EngineLink& link = *connection_;
    int32_t items[2] = {line, on ? 1 : 0};
    LinkRequest request(link, REQ_SET_STOP_LINE);
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_INT32, &items[0]);
    link.PutItem(ITEM_INT32, &items[1]);
    link.Transact();
    int result = link.GetInt(0);
    return result;
}

void APLTaskRemote::set_step_mode(int mode) { step_mode = mode; }

bool APLTaskRemote::no_current_line() { return IntRequest(REQ_NO_CURRENT_LINE, 0, nullptr) != 0; }

std::optional<std::string> APLTaskRemote::get_si_text(int levels, bool with_names, bool with_lines) {
    EngineLink& link = *connection_;
    int32_t items[3] = {levels, with_names ? 1 : 0, with_lines ? 1 : 0};
    LinkRequest request(link, REQ_GET_SI_TEXT);
    for (int32_t& item : items) link.PutItem(ITEM_INT32, &item);
    link.Transact();
    std::optional<std::string> text;
    // A refused request gives no text at all, while an empty listing gives an empty string;
    // callers can tell the two apart.
    if (const char* listed = link.ReplyRefused() ? nullptr : link.GetString(0)) text = listed;
    return text;
}

int APLTaskRemote::get_max_path() { return IntRequest(REQ_GET_MAX_PATH, 0, nullptr); }

std::string APLTaskRemote::get_library_list() {
    LinkRequest request(*connection_, REQ_GET_LIBRARY_LIST);
    connection_->Transact();
    std::string text = text_or_empty(connection_->GetString(0));
    return text;
}

// A null text sends the request without its item, since PlainRequest leaves out a null argument.
void APLTaskRemote::set_mount_table(const char* text) { PlainRequest(REQ_SET_MOUNT_TABLE, ITEM_STRING, text); }

std::optional<std::string> APLTaskRemote::get_item_text(uint32_t entry) {
    LinkRequest request(*connection_, REQ_GET_ITEM_TEXT);
    connection_->PutItem(ITEM_OFFSET, &entry);
    connection_->Transact();
    std::optional<std::string> text;
    if (const char* reply = connection_->GetString(0)) text = reply;
    return text;
}

TaskResult<ArrayCopy> APLTaskRemote::get_value(uint32_t entry) {
    return CopiedValue(REQ_GET_VALUE, ITEM_OFFSET, &entry);
}

TaskResult<ArrayCopy> APLTaskRemote::get_value_by_name(const char* name) {
    return CopiedValue(REQ_GET_VALUE_BY_NAME, ITEM_STRING, name);
}

TaskResult<ArrayCopy> APLTaskRemote::get_value_display(const char* name, int rows, int columns) {
    EngineLink& link = *connection_;
    int32_t limits[2] = {rows, columns};
    LinkRequest request(link, REQ_GET_VALUE_DISPLAY);
    link.PutItem(ITEM_STRING, name);
    for (int32_t& limit : limits) link.PutItem(ITEM_INT32, &limit);
    // The request begun above stays in scope during this call, which sends it and reads the reply.
    return CopiedReply();
}

std::optional<ArrayCopy> APLTaskRemote::get_value_plain(uint32_t entry) {
    return RecordRequest(REQ_GET_VALUE_PLAIN, ITEM_OFFSET, &entry);
}

std::optional<ArrayCopy> APLTaskRemote::get_value_by_name_plain(const char* name) {
    return RecordRequest(REQ_GET_VALUE_BY_NAME_PLAIN, ITEM_STRING, name);
}

std::optional<ArrayCopy> APLTaskRemote::get_ws_settings(const char* system_name) {
    return RecordRequest(REQ_GET_WS_SETTINGS, ITEM_STRING, system_name);
}

// The array goes out with the form wanted, and text bytes come back in item 2 with their length,
// so they may contain zero bytes. The code in the result tells the failures apart: link busy, no
// room for the array, refused by the engine, or an error with its message.
ArrayText APLTaskRemote::array_text_form(const uint8_t* array, int form) {
    ArrayText result;
    if (!connection_->IsInProcess() && serving_contents_request) {
        result.code = ERR_LINK_BUSY_CODE;
        return result;
    }
    EngineLink& link = *connection_;
    uint64_t size = uint64_t(load_le32(array + RECORD_TOTAL)) + REQUEST_ROOM_BESIDE_RECORD;
    // Limited before the cast, since a larger 64-bit size would lose its high bits and ask for a
    // small buffer. The full size is still compared with the capacity below, so an array that is
    // too large is reported and not sent.
    LinkRequest request(link, REQ_ARRAY_TEXT_FORM, uint32_t(std::min<uint64_t>(size, MESSAGE_SIZE_LIMIT)));
    if (size > link.SendCapacity()) {
        result.message = NOT_ENOUGH_MEMORY_TEXT;
        result.code = ERR_FILE_FAILURE_CODE;
        return result;
    }
    int32_t form_item = form;
    link.PutItem(ITEM_INT32, &form_item);
    link.PutItem(ITEM_ARRAY, array);
    link.Transact();
    if (link.ReplyRefused()) {
        result.code = int(link.RefusalCode());
        return result;
    }
    result.code = link.GetInt(0);
    result.message = text_or_empty(link.GetString(1));
    if (result.code == 0) {
        uint32_t length = 0;
        const uint8_t* bytes = link.GetBytes(2, length);
        try {
            if (bytes) result.text.assign(bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            result.message = NOT_ENOUGH_MEMORY_TEXT;
            result.code = ERR_FILE_FAILURE_CODE;
        }
    }
    return result;
}

uint32_t APLTaskRemote::get_value_type(uint32_t entry) {
    return uint32_t(IntRequest(REQ_GET_VALUE_TYPE, ITEM_OFFSET, &entry));
}

// An interrupt while a typed line still waits for the worker is held and
// sent by whichever of this thread and the worker sees the line handed over
// last (the exchange lets exactly one of them send it).
void APLTaskRemote::set_attention(bool on) {
    // Switching off, or an interrupt at the prompt, only records the flag: no line is running in
    // the engine that could be interrupted.
    if (!on || IsAwaitingInput()) {
        attention_pending = uint8_t(on);
        return;
    }
    if (line_waiting) {
        // Stored before line_waiting is read again. If the worker cleared line_waiting and found
        // nothing held just before this store, the second read sees false and the exchange sends
        // the interrupt from here. If the line still waits, the worker finds the held interrupt
        // later.
        held_attention = true;
        if (line_waiting || !held_attention.exchange(false)) return;
    }
    connection_->SendAttention();
}

void APLTaskRemote::line_handed_over() {
    // Must be cleared before the held interrupt is looked for. In the other order set_attention
    // could store its interrupt between the two steps, still see the line waiting, and leave it to
    // a worker that has already looked.
    line_waiting = false;
    if (held_attention.exchange(false)) connection_->SendAttention();
}

// Below level 1 the descriptions would be made here from the value; that
// is not built, so such a peer gets none.
std::optional<ValueDescription> APLTaskRemote::describe_value(const char* name, bool full) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_DESCRIBE_VALUE);
    if (!request) return std::nullopt;
    EngineLink& link = *connection_;
    int32_t full_item = full ? 1 : 0;
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_INT32, &full_item);
    link.Transact();
    std::optional<ValueDescription> description;
    // Item 0 says whether there is a description; at 0 the texts are not read and the result is
    // empty, the same as for a peer without this request.
    if (link.GetInt(0) != 0) {
        description.emplace();
        description->kind = text_or_empty(link.GetString(1));
        description->preview = text_or_empty(link.GetString(2));
        description->size = text_or_empty(link.GetString(3));
    }
    return description;
}

std::optional<ArrayCopy> APLTaskRemote::get_value_by_index(uint32_t entry) {
    return RecordRequest(REQ_GET_VALUE_BY_INDEX, ITEM_OFFSET, &entry);
}

int APLTaskRemote::create_instance(const char* name, const char* class_name) {
    return StringsRequest(REQ_CREATE_INSTANCE, name, class_name);
}

std::optional<MemberValue> APLTaskRemote::get_member_value(const char* class_name, const char* member) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_MEMBER_VALUE);
    if (!request) return std::nullopt;
    EngineLink& link = *connection_;
    link.PutItem(ITEM_STRING, class_name);
    link.PutItem(ITEM_STRING, member);
    link.Transact();
    std::optional<MemberValue> value;
    // The record is copied while the reply is still held, and only the low byte of item 1 is kept
    // as the attributes.
    if (const uint8_t* record = link.GetArray(0)) value = MemberValue{copy_record(record), link.GetInt(1) & 0xFF};
    return value;
}

std::optional<ArrayCopy> APLTaskRemote::get_variable(const char* member, int object) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_VARIABLE);
    if (!request) return std::nullopt;
    EngineLink& link = *connection_;
    int32_t object_item = object;
    link.PutItem(ITEM_STRING, member);
    link.PutItem(ITEM_INT32, &object_item);
    link.Transact();
    std::optional<ArrayCopy> value;
    if (const uint8_t* record = link.GetArray(0)) value = copy_record(record);
    return value;
}

int APLTaskRemote::get_member_attributes(const char* name) {
    // An unsupported request gives 0, the same as a name with no attributes set.
    if (!connection_->PeerSupports(REQ_GET_NAME_CLASS)) return 0;
    return IntRequest(REQ_GET_NAME_CLASS, ITEM_STRING, name) & MEMBER_ATTRIBUTE_BITS;
}

int APLTaskRemote::set_member_attributes(const char* name, int attributes) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_ASSIGN_VARIABLE);
    if (!request) return ERR_NONCE_CODE;
    EngineLink& link = *connection_;
    // Bits outside MEMBER_ATTRIBUTE_BITS are dropped before sending, matching the mask
    // get_member_attributes puts on the reply.
    int32_t kind_item = attributes & MEMBER_ATTRIBUTE_BITS;
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_INT32, &kind_item);
    link.Transact();
    int result = link.GetInt(0);
    return result;
}

int APLTaskRemote::create_class(const char* name, const char* parent) {
    return StringsRequest(REQ_CREATE_CLASS, name, parent);
}

int APLTaskRemote::set_class_parent_by_name(const char* class_name, const char* parent) {
    return StringsRequest(REQ_SET_CLASS_PARENT, class_name, parent);
}

int APLTaskRemote::delete_member(const char* class_name, const char* member) {
    return StringsRequest(REQ_DELETE_MEMBER, class_name, member);
}

TaskResult<std::string> APLTaskRemote::get_instance_info(int object) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_INSTANCE_INFO);
    // -1 stands for a peer without this request; other codes come from the engine. The text is cut
    // to INSTANCE_INFO_LIMIT bytes below.
    if (!request) return {-1, {}};
    EngineLink& link = *connection_;
    int32_t object_item = object;
    link.PutItem(ITEM_INT32, &object_item);
    link.Transact();
    TaskResult<std::string> result;
    result.code = link.GetInt(0);
    result.value = text_or_empty(link.GetString(1)).substr(0, INSTANCE_INFO_LIMIT);
    return result;
}

ObjectSerial APLTaskRemote::get_object_serial(int object) {
    ObjectSerial serial;
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_OBJECT_SERIAL);
    if (!request) return serial;
    EngineLink& link = *connection_;
    int32_t object_item = object;
    link.PutItem(ITEM_INT32, &object_item);
    link.Transact();
    serial.high = link.GetInt(0);
    serial.low = link.GetInt(1);
    return serial;
}

// The request's optional second item is left out: the engine lists the
// members of the object alone.
std::optional<ArrayCopy> APLTaskRemote::list_members(int object) {
    int32_t object_item = object;
    return RecordRequest(REQ_LIST_MEMBERS, ITEM_INT32, &object_item);
}

TaskResult<ChangeStamp> APLTaskRemote::get_timestamp(const char* name) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_TIMESTAMP);
    if (!request) return {ERR_FILE_FAILURE_CODE, {}};
    EngineLink& link = *connection_;
    link.PutItem(ITEM_STRING, name);
    link.Transact();
    TaskResult<ChangeStamp> result;
    result.code = link.GetInt(0);
    result.value.time = link.GetInt(1);
    result.value.date = link.GetInt(2);
    return result;
}

// Gathers in one exchange what would otherwise take several requests on the same name. The item
// numbers are fixed by the protocol, so a field added here needs the same position on the engine's
// side. Apart from the code, nothing is filled in when the lookup fails.
TaskResult<DefinitionInfo> APLTaskRemote::get_definition_info(const char* name, bool with_value) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_DEFINITION_INFO);
    if (!request) return {ERR_FILE_FAILURE_CODE, {}};
    EngineLink& link = *connection_;
    int32_t with_item = with_value ? 1 : 0;
    link.PutItem(ITEM_STRING, name);
    link.PutItem(ITEM_INT32, &with_item);
    link.Transact();
    TaskResult<DefinitionInfo> result;
    result.code = link.GetInt(0);
    if (result.code == 0) {
        DefinitionInfo& info = result.value;
        info.name_class = link.GetInt(1);
        info.kind = link.GetInt(2);
        info.function_flags = link.GetInt(3);
        info.time = link.GetInt(4);
        info.date = link.GetInt(5);
        info.object = link.GetInt(6);
        info.entry_flags = link.GetInt(7);
        info.editable = link.GetInt(8) != 0;
        info.chartable = link.GetInt(9) != 0;
        info.qualified_name = text_or_empty(link.GetString(10));
        // Item 11 is read only when the value was asked for, since the engine is told in the
        // request whether to send it.
        if (with_value)
            if (const uint8_t* record = link.GetArray(11)) info.value = copy_record(record);
    }
    return result;
}

int APLTaskRemote::get_profile_status() {
    if (!connection_->PeerSupports(REQ_GET_PROFILE_STATUS)) return 0;
    return IntRequest(REQ_GET_PROFILE_STATUS, 0, nullptr);
}

int APLTaskRemote::control_profiler(int action, int clock) {
    profiling_state = action;
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_PROFILE_CONTROL);
    if (!request) return ERR_DOMAIN_CODE;
    EngineLink& link = *connection_;
    int32_t items[2] = {action, clock};
    link.PutItem(ITEM_INT32, &items[0]);
    link.PutItem(ITEM_INT32, &items[1]);
    link.Transact();
    int result = link.GetInt(0);
    return result;
}

ProfileTotals APLTaskRemote::get_profile_totals() {
    ProfileTotals totals;
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_PROFILE_TOTALS);
    if (!request) return totals;
    EngineLink& link = *connection_;
    link.Transact();
    totals.selected_clock = link.GetInt(0);
    for (unsigned i = 0; i < totals.pairs.size(); ++i) {
        // The pairs follow the selected clock in item 0: pair 0 is in items 1 and 2, pair 1 in
        // items 3 and 4.
        totals.pairs[i].ns_per_unit = link.GetInt64(1 + 2 * i);
        totals.pairs[i].resolution = link.GetInt64(2 + 2 * i);
    }
    return totals;
}

ProfileState APLTaskRemote::get_profile_state() {
    ProfileState state;
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_PROFILE_STATE);
    if (!request) return state;
    EngineLink& link = *connection_;
    link.Transact();
    state.nodes = link.GetInt(0);
    state.clock = link.GetInt(1);
    state.pair.ns_per_unit = link.GetInt64(2);
    state.pair.resolution = link.GetInt64(3);
    state.sequence = link.GetInt(4);
    state.date = link.GetInt(5);
    state.time_of_day = link.GetInt(6);
    return state;
}

// Items: flags and view bytes, two ids, the name, the node, seven totals, five
// ints (parent, first child, next sibling and the two definition stamps), then the lines'
// seven totals each.
std::optional<ProfileEntry> APLTaskRemote::get_profile_entry(int node) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_GET_PROFILE_ENTRY);
    if (!request) return std::nullopt;
    EngineLink& link = *connection_;
    int32_t node_item = node;
    link.PutItem(ITEM_INT32, &node_item);
    link.Transact();
    std::optional<ProfileEntry> found;
    // A nonzero code in item 0 means no such entry; the result stays empty and the later items are
    // not read.
    if (link.GetInt(0) == 0) {
        ProfileEntry& entry = found.emplace();
        int lines = link.GetInt(1);
        entry.flags = uint8_t(link.GetInt(2));
        entry.view = uint8_t(link.GetInt(3));
        entry.id = link.GetInt(4);
        entry.second_id = link.GetInt(5);
        entry.name = text_or_empty(link.GetString(6));
        entry.node = link.GetInt(7);
        for (unsigned i = 0; i < 7; ++i) entry.totals[i] = link.GetInt64(8 + i);
        entry.parent = link.GetInt(15);
        entry.first_child = link.GetInt(16);
        entry.next_sibling = link.GetInt(17);
        entry.definition_stamps[0] = link.GetInt(18);
        entry.definition_stamps[1] = link.GetInt(19);
        // Each line has seven totals in a row: items 20 to 26 belong to the first line and 27 to
        // 33 to the second. Line n, counted from 0, thus starts at 7 * n in line_totals. A
        // negative line count reads nothing.
        for (int i = 0; i < 7 * std::max(lines, 0); ++i) entry.line_totals.push_back(link.GetInt64(20 + unsigned(i)));
    }
    return found;
}

void APLTaskRemote::set_retain_white_space(bool retain) {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_SET_RETAIN_WHITE_SPACE);
    if (!request) return;
    int32_t retain_item = retain ? 1 : 0;
    connection_->PutItem(ITEM_INT32, &retain_item);
    connection_->Transact();
}

bool APLTaskRemote::poll_r_events() {
    LinkRequest request = LinkRequest::IfSupported(*connection_, REQ_POLL_R_EVENTS);
    if (!request) return false;
    EngineLink& link = *connection_;
    link.Transact();
    // A refused poll counts as nothing served, so it is not taken for an error of the session.
    bool served = !link.ReplyRefused() && link.GetInt(0) != 0;
    return served;
}

void APLTaskRemote::RequestEventPoll() {
    // Several calls before the flag is cleared give one wake-up: the first finds false and
    // signals, the later ones find true and return.
    if (poll_requested.exchange(true)) return;
    Signal();
}

int APLTaskRemote::start_session(const char* workspace) { return RunSession(workspace); }

int APLTaskRemote::PackageWorkspace(const char* file) {
    return IntRequest(REQ_PACKAGE_WORKSPACE, ITEM_STRING, file);
}

// The start request, then the engine's requests until the session ends.
int APLTaskRemote::RunSession(const char* workspace) {
    // Kept in a member because the name is needed beyond this call's argument; a null name becomes
    // the empty string.
    workspace_to_load = workspace ? workspace : "";
    EngineLink& link = *connection_;
    int32_t local = IsLocal() ? 1 : 0;
    awaiting_input = false;
    try {
        link.BeginRequest(REQ_START_SESSION);
        link.PutItem(ITEM_STRING, workspace_to_load.c_str());
        link.PutItem(ITEM_INT32, &local);
        if (link.IsInProcess()) {
            // Transact does not return until the in-process session is over, and the callbacks
            // made meanwhile send requests of their own on this link. Holding the lock across it
            // would block requests from other threads for the whole session.
            link.Unlock();
            try {
                link.Transact();
            } catch (const EndApl&) {
                link.EndInProcessSession();
            }
            return 0;
        }
        link.Transact();
        link.Unlock();
        for (;;) {
            uint8_t* message = link.LockAndReceive();
            // The code is taken out before the handler runs, so the test after it does not depend
            // on the message still being intact. The end message is dispatched like the others,
            // and then the loop stops.
            uint16_t code = read_message_header(message).code;
            front_end_services.dispatch_engine_request(*this, message);
            if (code == ENG_SESSION_ENDED) return 0;
        }
    } catch (...) {
        // The engine is gone or broke the protocol: its socket is closed at
        // once, before the windows are told.
        link.Close();
        FatalErrorBox(UNCAUGHT_ERROR_TEXT);
        // Windows may be touched only from the GUI thread, and this runs on the worker, so closing
        // the session is passed over.
        RunOnGuiThread([this] { CloseSession(); });
        if (link.IsInProcess()) link.EndInProcessSession();
        // With no task left there is nothing for the program to show, so it is asked to quit;
        // other sessions keep it running.
        if (!FirstTask() && front_end_services.quit) RunOnGuiThread(front_end_services.quit);
    }
    return 0;
}

}  // namespace kovawin
