// The task interfaces: how the front end and the interpreter reach each
// other for one session, declared once for both programs and split by
// direction.
//
// - TaskQueries: what a front end asks of its task (the workspace, its
//   names, values, stops and profile, and the start of the session).  The
//   front end's task implements it by sending each query as a request
//   (1000-1066) to the engine, whose task serves it.
// - SessionServices: what the interpreter needs of any session it runs in
//   (session output, input lines, attention, the end of the session).
// - FrontEndTools: what the interpreter asks of a front end with windows
//   (keys, session edits, the editor, charts, the profiler, the GUI system),
//   each sent as an engine request (2000-2055).
//
// Values come back as values: a result carries its error code beside the
// value, and arrays come back as owned copies of their records.  Arrays
// given are in the program's own form: an engine array block in the engine,
// an array record in the front end.  Workspace entries are named by their
// 32-bit byte offsets from the workspace base.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An answer and the error code that goes with it (0: the value is good).
template <class T>
struct TaskResult {
    int code = 0;
    T value{};

    bool ok() const { return code == 0; }
};

// A copy of an array record, owned by whoever holds it.
using ArrayCopy = std::vector<uint8_t>;

// The attribute bits of a class member, as the interpreter keeps them and
// the editors read and set them.
inline constexpr uint8_t MEMBER_PRIVATE = 1;
inline constexpr uint8_t MEMBER_SHARED = 2;
inline constexpr uint8_t MEMBER_READONLY = 4;
inline constexpr uint8_t MEMBER_ATTRIBUTE_BITS = 7;

// A definition's text, its kind and its last-change stamp (time of day in
// milliseconds; date as month × 10,000 + day × 100 + year - 2000).
struct DefinitionText {
    int kind = 0;  // 0 function, 1 character matrix, 2 class, 3 and 4 members; -1 error
    std::string text;
    int32_t time = 0;
    int32_t date = 0;
};

// The kinds of a name the engine's definition information gives.
enum DefinitionKind : int32_t {
    DEFINITION_KIND_NONE = -1,
    DEFINITION_KIND_FUNCTION = 0,
    DEFINITION_KIND_VARIABLE = 1,
    DEFINITION_KIND_OBJECT = 2,
    DEFINITION_KIND_MEMBER_FUNCTION = 3,
    DEFINITION_KIND_MEMBER_VARIABLE = 4,
};

// What the interpreter knows of a (dotted) name.
struct DefinitionInfo {
    int32_t name_class = 0;
    int32_t kind = 0;  // a DefinitionKind
    int32_t function_flags = 0;
    int32_t time = 0;
    int32_t date = 0;
    int32_t object = 0;
    int32_t entry_flags = 0;
    bool editable = false;
    bool chartable = false;
    std::string qualified_name;
    std::optional<ArrayCopy> value;  // asked for with the information
};

// The names of one name class: how many, and the length of the longest.
struct NameCount {
    int count = 0;
    int longest = 0;
};

// The result of defining from text: 0 or an error code, and the line at
// fault (the header being 0).
struct DefineResult {
    int code = 0;
    int line = 0;
};

// An array's text form, or the message of why there is none.
struct ArrayText {
    int code = 0;
    std::string message;
    std::vector<uint8_t> text;
};

// The three texts that describe a value.
struct ValueDescription {
    std::string kind;
    std::string preview;
    std::string size;
};

// A member's value and the kind byte of the member.
struct MemberValue {
    ArrayCopy value;
    int kind = 0;
};

// An object's serial number in two halves.
struct ObjectSerial {
    int32_t high = 0;
    int32_t low = 0;
};

// A last-change stamp in the forms of DefinitionText.
struct ChangeStamp {
    int32_t time = 0;
    int32_t date = 0;
};

// One profiler clock: nanoseconds per unit and resolution in units.
struct ClockPair {
    int64_t ns_per_unit = 0;
    int64_t resolution = 0;
};

inline constexpr int PROFILE_CLOCK_COUNT = 5;

// The profiler's totals: the selected clock and the pairs of all clocks.
struct ProfileTotals {
    int selected_clock = 0;
    std::array<ClockPair, PROFILE_CLOCK_COUNT> pairs{};
};

struct ProfileState {
    int32_t nodes = 0;
    int32_t clock = 0;
    ClockPair pair;
    int32_t sequence = 0;
    int32_t date = 0;         // month × 10000 + day × 100 + year mod 100
    int32_t time_of_day = 0;  // milliseconds since midnight
};

// One node of the profile call tree, with seven totals per line.
struct ProfileEntry {
    uint8_t flags = 0;
    uint8_t view = 0;
    int32_t id = 0;
    int32_t second_id = 0;
    std::string name;
    int32_t node = 0;
    int64_t totals[7] = {};
    int32_t parent = -1;
    int32_t first_child = -1;
    int32_t next_sibling = -1;
    int32_t definition_stamps[2] = {};  // tell a redefined function from the one profiled
    std::vector<int64_t> line_totals;   // 7 per line
};

// What a front end asks of its task.  Each operation is answered by the
// interpreter; a code that the peer's protocol lacks answers the
// operation's fall-back value.
class TaskQueries {
public:
    virtual ~TaskQueries() = default;

    // The workspace and the session.
    virtual void set_ws_size(double bytes) = 0;
    virtual double get_ws_size() = 0;
    // A typed line for the interpreter waiting at the prompt.
    virtual void supply_input_line(const char* line) = 0;
    virtual bool ws_not_clear() = 0;
    virtual std::string get_workspace_name() = 0;
    virtual std::string get_session_caption() = 0;
    virtual int get_state() = 0;
    virtual int get_print_width() = 0;
    virtual void set_print_width(int width) = 0;
    virtual int get_index_origin() = 0;
    // Three characters: date-form digit, time-form digit, order flag.
    virtual std::string get_time_format() = 0;
    virtual int get_max_path() = 0;
    virtual std::string get_library_list() = 0;
    virtual void set_mount_table(const char* text) = 0;
    virtual void set_step_mode(int mode) = 0;
    // Whether lines of functions fixed from text keep their typed text.
    virtual void set_retain_white_space(bool retain) = 0;
    // Sets or clears the attention: an interrupt of the running line.
    virtual void set_attention(bool on) = 0;
    // An exchange that does nothing.
    virtual void nop() = 0;
    // Runs the session on the workspace named (empty: a clear one).
    virtual int start_session(const char* workspace) = 0;
    // The interpreter's R bridge's pending events served; false when it
    // has none.
    virtual bool poll_r_events() = 0;

    // Names and definitions.
    virtual NameCount count_names(int name_class) = 0;
    // Rows of `width` characters, one name of the class each, sorted.
    virtual std::string get_text_block(int name_class, int rows, int width) = 0;
    // A definition's text; a locked function's only with `allow_locked`.
    virtual DefinitionText lookup_name(const char* name, bool allow_locked) = 0;
    // Defines from text lines: mode 0 or 3 a function, mode 1 a character
    // matrix named `name`.
    virtual DefineResult define_from_text(const char* text, int mode, const char* name) = 0;
    // Fixes a function from an array of its lines.
    virtual int fix_definition(const char* name, const uint8_t* lines, int flags) = 0;
    // Makes an array record the value of the variable named: 0, or the
    // interpreter's refusal (DOMAIN ERROR, WS FULL, DEFN ERROR while a
    // definition is open).
    virtual int set_value(const char* name, const uint8_t* record) = 0;
    // Makes an array record the value of a member: with `object` 0, of
    // the member a dotted name names ("Class.member" a class's own field,
    // "var.member" a field of the instance the variable holds); otherwise
    // of the field of instance `object` named after the name's last point.
    // 0, or the refusals of set_value and VALUE ERROR for a missing class,
    // instance or field.
    virtual int set_member_value(const char* name, int object, const uint8_t* record) = 0;
    virtual int get_symbol_count() = 0;
    virtual void reset_iteration() = 0;
    virtual uint32_t next_item() = 0;
    virtual uint32_t find_name(const char* name) = 0;
    virtual std::string get_item_name(uint32_t entry) = 0;
    virtual int get_item_class(uint32_t entry) = 0;
    virtual int get_item_flags(uint32_t entry) = 0;
    virtual bool can_chart_item(uint32_t entry) = 0;
    virtual bool is_editable(uint32_t entry) = 0;
    virtual bool has_latent_expression() = 0;
    // The first line of a defined function; none for another entry.
    virtual std::optional<std::string> get_item_text(uint32_t entry) = 0;
    // The attribute bits (private 1, class-wide 2, read-only 4) of a class
    // member named "Class.member"; 0 for any other name.
    virtual int get_member_attributes(const char* name) = 0;
    virtual TaskResult<ChangeStamp> get_timestamp(const char* name) = 0;
    virtual TaskResult<DefinitionInfo> get_definition_info(const char* name, bool with_value) = 0;

    // Stops and the state indicator.
    // The stopped lines of a function, from 1, below `max`.
    virtual TaskResult<std::vector<int32_t>> get_stop_lines(const char* name, int max) = 0;
    // The stopped lines among the max - 1 lines from line `first` (from 1):
    // one piece of a function longer than one answer may cover.
    virtual TaskResult<std::vector<int32_t>> get_stop_lines_from(const char* name, int first, int max) = 0;
    virtual int set_stop_line(const char* name, int line, bool on) = 0;
    virtual bool no_current_line() = 0;
    // The state-indicator listing: at most `levels` levels (all for 0 or
    // less), with each level's local names or its line when asked; none
    // when the interpreter had no room to list it.
    virtual std::optional<std::string> get_si_text(int levels, bool with_names, bool with_lines) = 0;

    // Values.
    virtual TaskResult<ArrayCopy> get_value(uint32_t entry) = 0;
    virtual TaskResult<ArrayCopy> get_value_by_name(const char* name) = 0;
    virtual std::optional<ArrayCopy> get_value_plain(uint32_t entry) = 0;
    // The session's display of a variable as a character matrix of at most
    // `rows` rows of `columns` characters, with its error code.
    virtual TaskResult<ArrayCopy> get_value_display(const char* name, int rows, int columns) = 0;
    virtual std::optional<ArrayCopy> get_value_by_name_plain(const char* name) = 0;
    // A stored system variable named with its quad.
    virtual std::optional<ArrayCopy> get_ws_settings(const char* system_name) = 0;
    virtual ArrayText array_text_form(const uint8_t* array, int form) = 0;
    virtual uint32_t get_value_type(uint32_t entry) = 0;
    // In full or in short; none when the name has no value to describe.
    virtual std::optional<ValueDescription> describe_value(const char* name, bool full) = 0;

    // Objects.
    virtual std::optional<ArrayCopy> get_value_by_index(uint32_t entry) = 0;
    virtual int create_instance(const char* name, const char* class_name) = 0;
    // A new empty class under a name not in use, with the class named
    // `parent` as its parent (none for an empty name): 0, or the
    // interpreter's refusal.
    virtual int create_class(const char* name, const char* parent) = 0;
    virtual std::optional<MemberValue> get_member_value(const char* class_name, const char* member) = 0;
    virtual std::optional<ArrayCopy> get_variable(const char* member, int object) = 0;
    // Sets the attribute bits of the class member named "Class.member"
    // to the low three bits of `attributes`: 0, or the interpreter's code.
    virtual int set_member_attributes(const char* name, int attributes) = 0;
    virtual int set_class_parent_by_name(const char* class_name, const char* parent) = 0;
    virtual int delete_member(const char* class_name, const char* member) = 0;
    virtual TaskResult<std::string> get_instance_info(int object) = 0;
    virtual ObjectSerial get_object_serial(int object) = 0;
    virtual std::optional<ArrayCopy> list_members(int object) = 0;

    // The profiler.
    virtual int get_profile_status() = 0;
    virtual int control_profiler(int action, int clock) = 0;
    virtual ProfileTotals get_profile_totals() = 0;
    virtual ProfileState get_profile_state() = 0;
    // None when there is no such node.
    virtual std::optional<ProfileEntry> get_profile_entry(int node) = 0;
};

// What the interpreter needs of the session it runs in, whatever carries
// it (a front end's session window, a terminal).
class SessionServices {
public:
    virtual ~SessionServices() = default;

    // One character of session output (APL code); answers the character.
    virtual int put_session_char(int c) = 0;
    // An APL-coded string written over what follows the caret.
    virtual void write_session_string(const char* text) = 0;
    // Host text to the session.
    virtual void write_output_text(const char* text) = 0;
    // Sends what is buffered; answers what the session answered (0 when
    // nothing was sent).
    virtual int flush_output() = 0;
    // The next line for the interpreter (APL code); none when it was
    // dropped as an interrupt.
    virtual std::optional<std::vector<uint8_t>> read_input_line() = 0;
    // The text already on the session's input line (APL code), which
    // character input reads after.
    virtual std::string read_text() = 0;
    // Looks, without waiting, for an attention; true when one is pending.
    virtual bool poll_attention() = 0;
    // Ends the session with `code`; does not return.
    [[noreturn]] virtual void end_session(int code) = 0;
};

// An editor for a name (2010), answered when the editor closes.
struct EditorRequest {
    std::string name;  // APL code
    int kind = 0;
    int modal = 0;
};

// Characters of a chart's title or option text that the front end takes.
inline constexpr size_t CHART_TEXT_LIMIT = 127;

// A quick chart of an array (2011); the arrays are engine array blocks.
struct ChartRequest {
    const uint8_t* data = nullptr;
    const uint8_t* second = nullptr;  // null when there is none
    std::string options;              // empty when there are none
    int32_t index_origin = 0;
};

// Saving the profile to a file (2055).
struct ProfileSaveRequest {
    std::string file_name;
    int option = 0;
};

// The kinds of stop the interpreter reports (2021), and the front end's
// answers: stop and show the report in the session, stop without showing
// it, or run the line on.
enum StopKind : int { STOP_KIND_BREAKPOINT = 0, STOP_KIND_STEPPED = 1, STOP_KIND_ERROR = 2 };
enum StopAnswer : int32_t { STOP_HALT = 0, STOP_AT_BREAK = 1, STOP_RUN_ON = 2 };

// The step modes of an input line (1004's first item): run, step over a
// call, step into one, run until the function returns.
enum ResumeMode : int { RESUME_RUN = 0, RESUME_STEP_OVER = 1, RESUME_STEP_IN = 2, RESUME_STEP_OUT = 3 };

// The stop or breakpoint a front end is told of (2021).
struct StopRequest {
    uint32_t entry = 0;                // symbol entry of the stopped function, 0 none
    int32_t line = 0;
    int32_t kind = 0;                  // a StopKind
    const uint8_t* message = nullptr;  // the error's message array (kind 2)
    std::string name;                  // the function's name, APL code
};

// A property of a GUI-system object set (2016): the value is an engine
// array block.
struct GuiSetRequest {
    std::string object;
    std::string property;
    std::string operation;
    const uint8_t* value = nullptr;
};

// A property of a GUI-system object read (2017) into the caller's area.
struct GuiGetRequest {
    std::string object;
    std::string property;
    std::string operation;
    uint8_t* result = nullptr;
    uint64_t result_room = 0;
};

// The session numbers a front end gives (2008).
using SessionInfo = std::array<int32_t, 4>;

// Session actions of engine request 2006 that output characters cause.
inline constexpr int SESSION_ACTION_NEW_LINE = 5;
inline constexpr int SESSION_ACTION_BACKSPACE = 6;
inline constexpr int SESSION_ACTION_35 = 35;

// What the interpreter asks of a front end with windows.  Each answers the
// front end's completion code unless it says otherwise.
class FrontEndTools {
public:
    virtual ~FrontEndTools() = default;

    // One key typed (an attention answers 3).
    virtual int read_key() = 0;
    // A session action (new line, backspace...).
    virtual int session_edit_line(int action) = 0;
    virtual int set_session_caret(int column, int line) = 0;
    virtual SessionInfo get_session_info() = 0;
    virtual int report_stop(const StopRequest& stop) = 0;
    // Tells the front end the workspace's name.
    virtual void set_workspace_name() = 0;
    virtual int open_editor(const EditorRequest& editor) = 0;
    virtual int show_chart(const ChartRequest& chart) = 0;
    virtual int show_profiler() = 0;
    virtual int save_profile(const ProfileSaveRequest& save) = 0;
    virtual int gui_get_property(const GuiGetRequest& request) = 0;
    virtual int gui_set_property(const GuiSetRequest& request) = 0;
    // Has the front end open the GUI system's pending window.
    virtual void open_pending_window() = 0;
};
