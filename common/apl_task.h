// The task interface: the operations through which the interpreter and the
// front end reach each other for one session, declared once for both
// programs and in one order, so that an operation's position names the same
// operation on either side.
//
// Positions 1-66 concern the task's workspace (the front end asks for them
// with requests 1000-1066); 67 starts the session; 68-86 are the
// interpreter's needs of the front end (engine requests 2000-2055); 87-89
// are the GUI system's.  Each program adds its own operations after
// position 89 in its own classes.
//
// Every operation's base version raises UNEXPECTED_BASE_CALL, except
// nop and flush_output (nothing) and set_attention (stores the flag).  A
// class implements the operations its side serves and leaves the rest.
//
// Arrays are passed in the program's own form: an engine array block in the
// engine, an array record in the front end.  Workspace entries are named by
// their 32-bit byte offsets from the workspace base.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/poll_flags.h"

inline constexpr const char* UNEXPECTED_BASE_CALL = "Unexpected call to base class";

[[noreturn]] inline void unexpected_base_call() { throw UNEXPECTED_BASE_CALL; }

// A definition's text and its last-change stamp (time of day in
// milliseconds; date as month × 10,000 + day × 100 + year - 2000).
struct DefinitionText {
    const char* text = nullptr;
    size_t length = 0;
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
    int32_t kind = 0;         // a DefinitionKind
    int32_t function_flags = 0;
    int32_t time = 0;
    int32_t date = 0;
    int32_t object = 0;
    int32_t entry_flags = 0;
    bool editable = false;
    bool chartable = false;
    std::string qualified_name;
    uint8_t* value = nullptr;
};

// One profiler clock: nanoseconds per unit and resolution in units.
struct ClockPair {
    int64_t ns_per_unit = 0;
    int64_t resolution = 0;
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
    std::vector<int64_t> line_totals;  // 7 per line
};

class APLTask {
public:
    // 0
    virtual ~APLTask() = default;
    // 1-10
    virtual void set_ws_size(double /*bytes*/) { unexpected_base_call(); }
    virtual int64_t allocate_workspace(int64_t /*bytes*/) { unexpected_base_call(); }
    virtual double get_ws_size() { unexpected_base_call(); }
    virtual void supply_input_line(const char* /*line*/) { unexpected_base_call(); }
    virtual bool ws_not_clear() { unexpected_base_call(); }
    virtual std::string get_workspace_name() { unexpected_base_call(); }
    virtual std::string get_session_caption() { unexpected_base_call(); }
    virtual int get_state() { unexpected_base_call(); }
    virtual int get_print_width() { unexpected_base_call(); }
    virtual void set_print_width(int /*width*/) { unexpected_base_call(); }
    // 11-20
    virtual int get_index_origin() { unexpected_base_call(); }
    virtual std::string get_time_format() { unexpected_base_call(); }
    virtual int count_names(int /*name_class*/, int& /*longest*/) { unexpected_base_call(); }
    virtual std::string get_text_block(int /*name_class*/, int /*rows*/, int /*width*/) { unexpected_base_call(); }
    virtual int lookup_name(const char* /*name*/, int /*flag*/, DefinitionText& /*text*/) { unexpected_base_call(); }
    virtual int define_from_text(const char* /*text*/, int /*mode*/, const char* /*name*/, int& /*line*/) {
        unexpected_base_call();
    }
    virtual int fix_definition(const char* /*name*/, uint8_t* /*text*/, int /*flags*/) { unexpected_base_call(); }
    virtual int get_symbol_count() { unexpected_base_call(); }
    virtual void reset_iteration() { unexpected_base_call(); }
    virtual void nop() {}
    // 21-30
    virtual uint32_t next_item() { unexpected_base_call(); }
    virtual uint32_t find_name(const char* /*name*/) { unexpected_base_call(); }
    virtual std::string get_item_name(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual int get_item_class(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual int get_item_flags(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual bool can_chart_item(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual bool is_editable(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual bool has_latent_expression() { unexpected_base_call(); }
    // The stopped lines of a function, from 1; 0 or an error code.
    virtual int get_stop_lines(const char* /*name*/, int /*max*/, std::vector<int32_t>& /*lines*/) {
        unexpected_base_call();
    }
    virtual int set_stop_line(const char* /*name*/, int /*line*/, bool /*on*/) { unexpected_base_call(); }
    // 31-40
    virtual void set_step_mode(int /*mode*/) { unexpected_base_call(); }
    virtual bool no_current_line() { unexpected_base_call(); }
    virtual std::string get_si_text(int /*levels*/, int /*flag1*/, int /*flag2*/) { unexpected_base_call(); }
    virtual int get_max_path() { unexpected_base_call(); }
    virtual std::string get_library_list() { unexpected_base_call(); }
    virtual void set_mount_table(const char* /*text*/) { unexpected_base_call(); }
    // False when the entry is not a defined function.
    virtual bool get_item_text(uint32_t /*entry*/, std::string& /*text*/) { unexpected_base_call(); }
    // A copy the caller frees; null with a code when there is none.
    virtual uint8_t* get_value(uint32_t /*entry*/, int& /*code*/) { unexpected_base_call(); }
    virtual uint8_t* get_value_by_name(const char* /*name*/, int& /*code*/) { unexpected_base_call(); }
    virtual uint8_t* get_value_plain(uint32_t /*entry*/) { unexpected_base_call(); }
    // 41-50
    virtual uint8_t* get_value_by_name_plain(const char* /*name*/) { unexpected_base_call(); }
    virtual uint8_t* get_ws_settings(const char* /*system_name*/) { unexpected_base_call(); }
    virtual int array_text_form(uint8_t* /*array*/, int /*form*/, std::string& /*message*/,
                                std::vector<uint8_t>& /*text*/) {
        unexpected_base_call();
    }
    virtual uint32_t get_value_type(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual void set_attention(int flag) { attention_pending = uint8_t(flag != 0); }
    virtual bool describe_value(const char* /*name*/, bool /*full*/, std::string& /*kind*/, std::string& /*preview*/,
                                std::string& /*size*/) {
        unexpected_base_call();
    }
    virtual uint8_t* get_value_by_index(uint32_t /*entry*/) { unexpected_base_call(); }
    virtual int create_instance(const char* /*name*/, const char* /*class_name*/) { unexpected_base_call(); }
    virtual uint8_t* get_member_value(const char* /*class_name*/, const char* /*member*/, int& /*kind*/) {
        unexpected_base_call();
    }
    virtual uint8_t* get_variable(const char* /*member*/, int /*object*/) { unexpected_base_call(); }
    // 51-60
    virtual int get_name_class(const char* /*name*/) { unexpected_base_call(); }
    virtual int assign_variable(const char* /*name*/, int /*kind*/) { unexpected_base_call(); }
    virtual int set_class_parent_by_name(const char* /*class_name*/, const char* /*parent*/) { unexpected_base_call(); }
    virtual int delete_member(const char* /*class_name*/, const char* /*member*/) { unexpected_base_call(); }
    virtual int get_instance_info(int /*object*/, std::string& /*text*/) { unexpected_base_call(); }
    virtual void get_object_serial(int /*object*/, int32_t& /*high*/, int32_t& /*low*/) { unexpected_base_call(); }
    virtual uint8_t* list_members(int /*object*/, int /*flag*/) { unexpected_base_call(); }
    virtual int get_timestamp(const char* /*name*/, int32_t& /*time*/, int32_t& /*date*/) { unexpected_base_call(); }
    virtual int get_definition_info(const char* /*name*/, bool /*with_value*/, DefinitionInfo& /*info*/) {
        unexpected_base_call();
    }
    virtual int get_profile_status() { unexpected_base_call(); }
    // 61-70
    virtual int control_profiler(int /*action*/, int /*clock*/) { unexpected_base_call(); }
    // The selected clock; the five clocks' pairs into `pairs`.
    virtual int get_profile_totals(ClockPair (&/*pairs*/)[5]) { unexpected_base_call(); }
    virtual void get_profile_state(ProfileState& /*state*/) { unexpected_base_call(); }
    // False when there is no such node.
    virtual bool get_profile_entry(int /*node*/, ProfileEntry& /*entry*/) { unexpected_base_call(); }
    virtual void set_retain_white_space(int /*flag*/) { unexpected_base_call(); }
    virtual bool poll_r_events() { unexpected_base_call(); }
    // Runs the session on the workspace named (empty: a clear one).
    virtual int start_session(const char* /*workspace*/) { unexpected_base_call(); }
    virtual int read_key() { unexpected_base_call(); }
    virtual const char* read_text(size_t& /*length*/) { unexpected_base_call(); }
    virtual int put_session_char(int /*c*/) { unexpected_base_call(); }
    // 71-80
    virtual void write_session_string(const char* /*text*/) { unexpected_base_call(); }
    virtual void write_output_text(const char* /*text*/) { unexpected_base_call(); }
    // The next line, or -1 when it was dropped as an interrupt.
    virtual int read_input_line(const uint8_t*& /*line*/) { unexpected_base_call(); }
    virtual int flush_output() { return 0; }
    virtual int session_edit_line() { unexpected_base_call(); }
    virtual int set_session_caret() { unexpected_base_call(); }
    virtual void get_session_info() { unexpected_base_call(); }
    virtual int report_stop() { unexpected_base_call(); }
    virtual void set_workspace_name() { unexpected_base_call(); }
    virtual void open_editor() { unexpected_base_call(); }
    // 81-89
    virtual int show_chart() { unexpected_base_call(); }
    virtual void show_profiler() { unexpected_base_call(); }
    virtual void save_profile() { unexpected_base_call(); }
    [[noreturn]] virtual void end_session(int /*code*/) { unexpected_base_call(); }
    virtual int is_server_task() { unexpected_base_call(); }
    virtual bool poll_attention() { unexpected_base_call(); }
    virtual int gui_get_property() { unexpected_base_call(); }
    virtual int gui_set_property() { unexpected_base_call(); }
    virtual void open_pending_window() { unexpected_base_call(); }

    // Set by an interrupt from any thread; taken by the task's own thread.
    PollFlag attention_pending{0};
};
