// `APLTaskRemote`, the only kind of task the front end creates: binds a task
// to an engine over TCP (or to the in-process interpreter library) and turns
// each task operation into one request on the task's link.
//
// Every request operation takes the link lock, puts its items, exchanges
// the message, reads the reply's items by index and releases the lock.  A
// code that the peer's protocol level lacks is not sent: the operation
// answers its fall-back value instead.  Strings and records read from a
// reply point into the link's receive buffer and stay valid only until the
// next message on the link: the operations hand back copies.
//
// Texts travel as host text; values as array records.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/core/link.h"
#include "frontend/core/task.h"

namespace kovawin {

inline constexpr const char* UNCAUGHT_ERROR_TEXT = "An uncaught error has occurred - ending APL task";
inline constexpr const char* NOT_ENOUGH_MEMORY_TEXT = "Not enough memory to complete operation";
inline constexpr const char* LOCAL_HOST = "localhost";
// The name of a clear workspace, which a session starts in; the engine
// names a workspace only when it changes.
inline constexpr const char* CLEAR_WORKSPACE_NAME = "CLEAR WS";
inline constexpr int TASK_KIND_REMOTE = 2;
inline constexpr size_t TASK_NAME_BYTES = 258;
inline constexpr size_t INSTANCE_INFO_LIMIT = 99;
// Room a request keeps beside a large record.
inline constexpr uint32_t REQUEST_ROOM_BESIDE_RECORD = 4096;

inline constexpr const char* IN_PROCESS_LIBRARY = "libkovacore.so";
inline constexpr const char* NO_LIBRARY_TEXT = "Could not find Kova library libkovacore.so";
inline constexpr const char* NO_ENTRY_POINTS_TEXT = "Could not find entry points in libkovacore.so";

// Thrown by the dispatcher through the in-process library's frames once it
// has answered the end of the session; RunSession catches it.
struct EndApl {};

// The library's callback: serves one engine request of the task's session.
uint8_t* EngineCallback(void* task, uint8_t* message);

// The 16-bit fields of a definition's last-change stamp.
struct DefinitionStamp {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day_of_week = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// The stamp of a lookup_name answer: zero when the kind is -1, the text
// empty or the time 0; otherwise the time of day from milliseconds since
// midnight and the date from month × 10,000 + day × 100 + two-digit year
// (a year below 71 is of the 2000s, so 70 is 2070 and 71 is 1971).
DefinitionStamp LookupStamp(const DefinitionText& text);
// Dates from the interpreter carry two-digit years: those below the pivot
// are this century's, the rest the last's.
inline constexpr int TWO_DIGIT_YEAR_PIVOT = 71;

// Thrown by a task of the in-process interpreter whose library cannot be
// loaded or bound, after the error box has said so.
class EngineLibraryFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class APLTaskRemote : public APLTask {
public:
    // Port 0 binds the in-process library at once: a library that cannot
    // be bound is shown in the error box and leaves by EngineLibraryFailure
    // (the half-made task and its link are gone).  Any other port names the
    // engine at host and port, which Connect reaches later.
    APLTaskRemote(const char* host, int port);
    ~APLTaskRemote() override;

    // Connects to the engine at the task's host and port and logs on,
    // `started_here` when this program started that engine.  It may wait
    // for seconds (the connection attempts and the listener's greeting), so
    // it runs on the task's worker, never on the GUI thread.  A failure
    // leaves as the link-failure exception; the task is then only fit to be
    // deleted.
    void Connect(bool started_here = false);

    EngineLink& Link() { return *connection_; }
    const std::string& Host() const { return host_; }
    // The interpreter inside this program, or an engine this program
    // started whose end of the connection belongs to this program's user:
    // an engine the front end may trust with this machine.
    bool OwnEngine() const { return own_engine_; }
    int Port() const { return port_; }

    // The workspace and the session.
    void set_ws_size(double bytes) override;
    double get_ws_size() override;
    void supply_input_line(const char* line) override;
    bool ws_not_clear() override;
    std::string get_workspace_name() override;
    std::string get_session_caption() override;
    int get_state() override;
    int get_print_width() override;
    void set_print_width(int width) override;
    int get_index_origin() override;
    std::string get_time_format() override;
    int get_max_path() override;
    std::string get_library_list() override;
    void set_mount_table(const char* text) override;
    void set_step_mode(int mode) override;
    void set_retain_white_space(bool retain) override;
    void set_attention(bool on) override;
    // The worker sends the typed line next: a held interrupt goes now (the
    // interpreter takes an interrupt just ahead of a message with it).
    void line_handed_over();
    void nop() override;
    int start_session(const char* workspace) override;
    // Sends 1066 on the calling thread: true when the interpreter's R
    // bridge served its events; false when it has none or the peer refuses
    // the request.  In-process the R bridge lives on the task's worker, so
    // only the worker polls; the windows ask it with RequestEventPoll.
    bool poll_r_events() override;

    // Names and definitions.
    NameCount count_names(int name_class) override;
    std::string get_text_block(int name_class, int rows, int width) override;
    DefinitionText lookup_name(const char* name, bool allow_locked) override;
    DefineResult define_from_text(const char* text, int mode, const char* name) override;
    int fix_definition(const char* name, const uint8_t* lines, int flags) override;
    // FILE I/O ERROR when the record does not fit a message, NONCE ERROR
    // when the peer lacks the request.
    int set_value(const char* name, const uint8_t* record) override;
    int set_member_value(const char* name, int object, const uint8_t* record) override;
    int get_symbol_count() override;
    void reset_iteration() override;
    uint32_t next_item() override;
    uint32_t find_name(const char* name) override;
    std::string get_item_name(uint32_t entry) override;
    int get_item_class(uint32_t entry) override;
    int get_item_flags(uint32_t entry) override;
    bool can_chart_item(uint32_t entry) override;
    bool is_editable(uint32_t entry) override;
    bool has_latent_expression() override;
    std::optional<std::string> get_item_text(uint32_t entry) override;
    int get_member_attributes(const char* name) override;
    TaskResult<ChangeStamp> get_timestamp(const char* name) override;
    TaskResult<DefinitionInfo> get_definition_info(const char* name, bool with_value) override;

    // Stops and the state indicator.
    TaskResult<std::vector<int32_t>> get_stop_lines(const char* name, int max) override;
    TaskResult<std::vector<int32_t>> get_stop_lines_from(const char* name, int first, int max) override;
    int set_stop_line(const char* name, int line, bool on) override;
    bool no_current_line() override;
    std::optional<std::string> get_si_text(int levels, bool with_names, bool with_lines) override;

    // Values.
    TaskResult<ArrayCopy> get_value(uint32_t entry) override;
    TaskResult<ArrayCopy> get_value_by_name(const char* name) override;
    TaskResult<ArrayCopy> get_value_display(const char* name, int rows, int columns) override;
    std::optional<ArrayCopy> get_value_plain(uint32_t entry) override;
    std::optional<ArrayCopy> get_value_by_name_plain(const char* name) override;
    std::optional<ArrayCopy> get_ws_settings(const char* system_name) override;
    ArrayText array_text_form(const uint8_t* array, int form) override;
    uint32_t get_value_type(uint32_t entry) override;
    std::optional<ValueDescription> describe_value(const char* name, bool full) override;

    // Objects.
    std::optional<ArrayCopy> get_value_by_index(uint32_t entry) override;
    int create_instance(const char* name, const char* class_name) override;
    int create_class(const char* name, const char* parent) override;
    std::optional<MemberValue> get_member_value(const char* class_name, const char* member) override;
    std::optional<ArrayCopy> get_variable(const char* member, int object) override;
    int set_member_attributes(const char* name, int attributes) override;
    int set_class_parent_by_name(const char* class_name, const char* parent) override;
    int delete_member(const char* class_name, const char* member) override;
    TaskResult<std::string> get_instance_info(int object) override;
    ObjectSerial get_object_serial(int object) override;
    std::optional<ArrayCopy> list_members(int object) override;

    // The profiler.
    int get_profile_status() override;
    int control_profiler(int action, int clock) override;
    ProfileTotals get_profile_totals() override;
    ProfileState get_profile_state() override;
    std::optional<ProfileEntry> get_profile_entry(int node) override;

    int PackageWorkspace(const char* file);

    // Whether the session is on this machine: the in-process library or
    // the host exactly "localhost".
    bool IsLocal() const;

    // On the GUI thread: asks the worker, waiting at the input prompt, to
    // poll the interpreter's events, and returns at once.  The answer comes
    // back later as the session service `events_polled`, queued for the
    // GUI thread.  Nothing when a poll is already asked for.
    void RequestEventPoll();

    // Set by the dispatcher.
    int last_file_error = 0;
    std::atomic<int> pending_print_width{-1};
    std::atomic<int> chart_index_origin{-1};
    std::atomic<bool> poll_requested{false};
    std::atomic<bool> poll_result{false};
    // While the worker serves a GUI-system request for the "contents"
    // property, which holds the engine.
    std::atomic<bool> serving_contents_request{false};
    char task_name[TASK_NAME_BYTES] = {};  // set to CLEAR_WORKSPACE_NAME by the constructor
    // The shell's session number, for the caption.
    int session_number = 0;

private:
    int RunSession(const char* workspace);
    // An exchange of one request with at most one argument: its reply
    // unread, its int 0, its record 0 (in place).
    void PlainRequest(uint16_t code, uint32_t kind, const void* argument);
    // A value's record for a name: the name, the record, and for a member
    // the object whose member it is (0: the name is resolved from the
    // workspace); 68 when the record does not fit a message.
    int SendValue(uint16_t code, const char* name, const uint8_t* record, const int32_t* object);
    int32_t IntRequest(uint16_t code, uint32_t kind, const void* argument);
    // Two strings to a code of level 1 or more; 68 when the peer lacks it.
    int StringsRequest(uint16_t code, const char* first, const char* second);
    // A copy of the reply's record 0; none when the peer lacks the code or
    // the reply has no record.
    std::optional<ArrayCopy> RecordRequest(uint16_t code, uint32_t kind, const void* argument);
    // A code and, on 0, a copy of the reply's record 1.
    TaskResult<ArrayCopy> CopiedValue(uint16_t code, uint32_t kind, const void* argument);
    // The reply of a request begun: a code, then a record copied when the
    // code is 0.
    TaskResult<ArrayCopy> CopiedReply();

    std::unique_ptr<EngineLink> connection_;
    std::string host_;
    bool own_engine_ = false;
    int port_ = 0;
};

}  // namespace kovawin
