// The interpreter core's calls into the layers above it: the primitive
// functions' dispatcher, the external interfaces' shared variables and
// native functions, the object table, and the server's session input, local
// clock and editor.  The core names
// nothing of those layers: each installs its routines here when the
// program starts, and the core calls them through these tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "engine/runtime/workspace.h"

// Results of the interpreter's line reads.
inline constexpr int LINE_READ = 4;
inline constexpr int LINE_NOT_READ = 0;

// The routines of the external interfaces and the object table.
struct ExternalRoutines {
    // The value of the shared variable at symbol `rel`, pushed as a new
    // array; passes the array block `value` to the variable's processor;
    // retracts the variable whose value block is `value_block`.
    void (*reference_shared_variable)(uint64_t rel, Workspace* ws);
    void (*assign_shared_variable)(uint64_t rel, uint64_t value, Workspace* ws);
    void (*retract_shared_variable)(uint64_t value_block, Workspace* ws);
    // A native function's definition closed in the ∇ editor: true when its
    // first line still holds a declaration, which gave the function its
    // marks.
    bool (*renew_native_marks)(uint64_t position, uint64_t header, Workspace* ws);
    // Before every compaction: the object table gives back its free room.
    void (*shrink_object_table)(Workspace* ws);
    // What a clear, a load or the end of the session gives up: every shared
    // variable offered (retracted, or only its value given back), every
    // auxiliary processor, every bridge with its objects, and the native
    // entry points found.
    void (*retract_all_shared_variables)(Workspace* ws);
    void (*release_shared_variable_values)(Workspace* ws);
    void (*stop_all_processors)(Workspace* ws);
    void (*close_all_bridges)(Workspace* ws);
    void (*release_all_external_objects)(Workspace* ws);
    void (*forget_native_entries)();
};
extern ExternalRoutines external_routines;
void install_external_routines(const ExternalRoutines& routines);

// The routines of the server.
struct HostRoutines {
    // An immediate-execution or evaluated-input line after its prompt, and
    // character input after the prompt in `buffer`: LINE_READ or
    // LINE_NOT_READ (see session_io.h).
    int (*read_input_with_keying_time)(std::vector<uint8_t>& line, Workspace* ws);
    int (*read_input_for_prompt)(uint8_t* buffer, size_t limit, int& length, Workspace* ws);
    // The local clock: milliseconds of the day and the packed date
    // month × 10000 + day × 100 + (year − 2000).
    void (*read_clock)(uint32_t& day_milliseconds, uint32_t& date);
    // Opens the front end's editor on the name `name`: its result, 0 when
    // that is INTERRUPT.
    int (*open_editor)(const char* name, int kind, int modal);
    // Tells the front end of a stop (the message, for an error, points
    // into the workspace): its answer, a StopAnswer, STOP_HALT when the
    // task has no front end.  `frame` is the position of the stopped
    // level's frame, by which the step modes tell a call from a return.
    int (*report_stop)(const StopRequest& stop, uint64_t frame);
    // The account number of the task's user (⎕AI's first element).
    int64_t (*account_number)();
    // The front end of the task served: null when it has none (the
    // terminal session, or no task).
    FrontEndTools* (*front_end)();
    // Tells the front end the workspace's name when it differs from the
    // one it was last told (a clear workspace replacing a named one);
    // nothing without a front end.
    void (*tell_workspace_name)();
    // Waits `milliseconds` unless an interrupt comes first (⎕DL): the
    // milliseconds waited.
    int64_t (*delay)(int64_t milliseconds, Workspace* ws);
    // ⎕AI's value pushed as the new result.
    void (*push_account_info)(Workspace* ws);
    // The front end's chart of the data array `data` (and `second`, 0 for
    // none) titled by the character vector `title` (0 for none): 0 or its
    // failure code.
    int (*show_chart)(Workspace* ws, uint64_t data, uint64_t second, uint64_t title);
    // Printing of the session switched on or off (⎕HC): the front end's
    // answer.
    int (*print_request)(int on);
    // A function key's text (an array block) set, or read as an array
    // image into `destination`: 0 or the front end's failure code.
    int (*set_function_key)(int key, const uint8_t* text);
    int (*get_function_key)(int key, uint8_t* destination, uint64_t room);
    // A host command: its output to the session ()HOST; `buffer_size` is
    // the room the command and its output may use), or into `result`, at
    // most `size` characters, within `seconds` (⎕HOST).  0, or the code of
    // the failure to report.
    uint32_t (*host_command_output)(const uint8_t* command, size_t length, size_t buffer_size);
    uint32_t (*host_command_result)(const uint8_t* command, size_t length, std::vector<uint8_t>& result, size_t size,
                                    uint32_t seconds);
    // The folder of a library number as APL text, and the )LIB listing of
    // a folder: the names that begin with `flag` (0 for all).
    std::vector<uint8_t> (*library_folder)(int64_t library);
    void (*list_library)(const std::vector<uint8_t>& folder, uint8_t flag);
    // A call into a library on the front end's machine (a native function
    // of the front end's side): the call's descriptor and arguments as
    // records, its declaration text, and the area its result is written
    // into; 0 or the failure code.
    int (*call_front_end_library)(const uint8_t* descriptor, const uint8_t* arguments, const char* text,
                                  uint8_t* destination, uint64_t room);
};
extern HostRoutines host_routines;
void install_host_routines(const HostRoutines& routines);

// A time stamp of the local clock: the time of day in milliseconds and the
// date as month × 10000 + day × 100 + (year − 2000).
struct LocalTimeStamp {
    uint32_t time_of_day = 0;
    uint32_t date = 0;
};
inline LocalTimeStamp local_time_stamp() {
    LocalTimeStamp now;
    host_routines.read_clock(now.time_of_day, now.date);
    return now;
}

// The routines of the workspace layer (see workspace/commands.h,
// clear_workspace.h, workspace_files.h and identification.h).
struct WorkspaceRoutines {
    // Runs a line that begins with ")": COMMAND_DONE, COMMAND_NO_PROMPT,
    // COMMAND_REJECTED or a handler's own result.
    int (*parse_system_command)(const uint8_t* text, uint64_t length, Workspace* ws);
    // Clears the active workspace; does not return (it throws
    // WorkspaceReplaced to the session loop).
    void (*clear_workspace)(Workspace* ws);
    // The error unwinder's file steps: the stream a )LOAD or )SAVE left
    // open is closed, and the dump of a failing workspace written.
    int (*close_open_stream)(Workspace* ws);
    bool (*write_workspace_dump)(Workspace* ws);
    // Prints a time stamp as the system commands show it.
    void (*print_stamp)(uint32_t time_of_day, uint32_t date, Workspace* ws);
    // Stores the local time as the workspace's time stamp, and that stamp
    // as text.
    void (*stamp_current_time)(Workspace* ws);
    std::string (*time_stamp_text)(Workspace* ws);
};
extern WorkspaceRoutines workspace_routines;
void install_workspace_routines(const WorkspaceRoutines& routines);

// The parts of a GUI value (see GuiRoutines::set_property): array blocks.
using GuiValueParts = std::vector<std::vector<const uint8_t*>>;

// The routines of the GUI system's requests, which the server sends to its
// front end.  Object names go as the interpreter's character codes, the
// member name with bit 7 of each character cleared.  Each answers the front
// end's result code (0, or an error number); ERR_NONCE when the task has no
// front end (the terminal session).
struct GuiRoutines {
    // 2016: the member of the object `first` (the first component of its
    // dotted name) and `rest` (the others) is set to a value made of parts,
    // each one array block, or several blocks taken as the vector of them
    // (a simple vector when all are simple scalars of numbers or of
    // characters).  One part is the value itself; more, or `as_vector`,
    // make a nested vector of the parts.
    int (*set_property)(const std::string& first, const std::string& rest, const std::string& member,
                        const GuiValueParts& parts, bool as_vector);
    // 2017: the member's value, as an array block written into `room`
    // bytes at `area`.
    int (*get_property)(const std::string& first, const std::string& rest, const std::string& member,
                        uint8_t* area, uint64_t room);
    // 2018: the event queue's service `sub_code` with its two numbers.
    int (*event_queue)(int sub_code, int value1, int value2, uint8_t* area, uint64_t room);
    // 2019: 1 when the object (its dotted name) exists, is open and is
    // visible, else 0, as an integer scalar.
    int (*object_is_open)(const char* object, uint8_t* area, uint64_t room);
    // 2020: the name of the object whose event handler runs.
    int (*current_event_object)(uint8_t* area, uint64_t room);
};
extern GuiRoutines gui_routines;
void install_gui_routines(const GuiRoutines& routines);

// A scalar pair's one element and its type, as the pair step would make
// it; a type of 0 where the step does not take the pair.  Two words, so
// that it comes back in registers.
struct PairElement {
    uint64_t element;
    uint8_t type;
};

// The tokens of C1 f N g C2 besides the constants' values: C1's count
// (1), the types of the single Boolean or integer constants C1 and C2,
// the token bytes of the primitives f and g and the name token of the
// variable N (its high byte first).  The first seven bytes are in the
// order the line holds them, so that they are read as one; one word,
// passed in a register.
struct alignas(8) ConstantsAndName {
    uint16_t left_count;
    uint8_t left_type;
    uint8_t left_function;
    uint8_t name_high;
    uint8_t name_low;
    uint8_t right_function;
    uint8_t right_type;
};
static_assert(sizeof(ConstantsAndName) == 8);

// The two entries of the primitive functions' dispatcher (see
// primitives/dispatch.h): each applies the primitive whose descriptor is at
// `descriptor` and answers the executor's next state.  `flags` holds each
// primitive's ExecutionFlag bits, PRIMITIVE_COUNT words by token index.
struct PrimitiveRoutines {
    const uint32_t* flags;
    int (*monadic_dispatch)(uint32_t caller_flags, uint64_t descriptor, Workspace* ws);
    int (*dyadic_dispatch)(uint32_t caller_flags, uint64_t descriptor, Workspace* ws);
    // Pushes the fill element, or the scalar fill, of the array under the
    // argument cursor at `cursor` (see primitives/fill.h).
    void (*make_fill_element)(uint64_t cursor, Workspace* ws);
    void (*make_fill_scalar)(uint64_t cursor, Workspace* ws);
    // The products (see primitives/products.h): A f.g B with the derived
    // record at `record`; A ∘.f B with the operand item at `operand`; an
    // inner product resumed from its continuation record at `k`.  Each
    // answers the executor's next state.
    int (*inner_product)(uint64_t record, Workspace* ws);
    int (*scalar_outer_product)(uint64_t operand, Workspace* ws);
    int (*resume_inner_product)(uint64_t k, Workspace* ws);
    // Reduction and scan with the derived record at `record` and the form
    // (SUBTAG_FIRST_AXIS, SUBTAG_SCAN) in `form`; n-wise reduction (see
    // primitives/reduce_scan.h).  Each answers the executor's next state.
    int (*apply_reduce_scan)(uint64_t record, uint8_t form, Workspace* ws);
    int (*apply_nwise_reduce)(uint64_t record, uint8_t form, Workspace* ws);
    // Whether the two array blocks match as A ≡ B does (see
    // primitives/match_find_iota.h); the caller sets the depth budget.
    bool (*arrays_match)(uint64_t left, uint64_t right, Workspace* ws);
    // V,←A done in place on the variable at symbol `rel` (see
    // primitives/shape.h): false, with nothing changed, when the general
    // catenation must make the value.
    bool (*append_to_named_array)(uint64_t rel, uint64_t right_slot, bool first_axis, Workspace* ws);
    // V←V,C with C a constant, V's block grown where it stands and C's
    // block made and given up at once (see primitives/shape.h): false, with
    // nothing changed, when C's block must be kept as the value.
    bool (*append_constant_in_place)(uint64_t rel, uint64_t type_pos, Workspace* ws);
    // Selective assignment (see primitives/selective_assignment.h): begun
    // at the right parenthesis of (selection)←B or (selection)[I]←B, and
    // completed at its left parenthesis.  Each answers the executor's next
    // state.
    int (*begin_selective_assignment)(Workspace* ws);
    int (*begin_indexed_selection)(Workspace* ws);
    int (*complete_selective_assignment)(Workspace* ws);
    // The executor's bracket actions (see primitives/indexing.h): A[I]
    // indexed (or assigned), and a bracket bound to a function as its axis.
    // Each answers the executor's next state.
    int (*prim_bracket_index)(Workspace* ws);
    int (*bind_function_axis)(Workspace* ws);
    // The scalar pairs the executor applies without the dispatcher (see
    // primitives/scalar.h): a dyadic primitive between two plain scalars
    // on the stack; a one-element constant just read as the left argument
    // of the primitive on top; a variable's name, a primitive and such a
    // constant, none of them pushed; two variables' names and a primitive
    // between them, none of them pushed.  Each answers the executor's next
    // state, or 0 with nothing done.
    int (*dyadic_scalar_pair_step)(Workspace* ws);
    int (*scalar_pair_with_left_constant)(uint8_t type, uint64_t value, Workspace* ws);
    int (*scalar_pair_of_name_and_constant)(uint8_t function_token, uint16_t name, uint8_t type, uint64_t value,
                                            uint64_t head, Workspace* ws);
    int (*scalar_pair_of_names)(uint8_t function_token, uint16_t left_name, uint16_t right_name, uint64_t head,
                                Workspace* ws);
    // The last two where the statement assigns the result to a variable at
    // once whose scalar block `target` takes it, the statement's marker on
    // top of the stack: nothing is pushed.
    int (*scalar_pair_of_name_and_constant_assigned)(uint8_t function_token, uint16_t name, uint8_t type,
                                                     uint64_t value, uint64_t target, Workspace* ws);
    int (*scalar_pair_of_names_assigned)(uint8_t function_token, uint16_t left_name, uint16_t right_name,
                                         uint64_t target, Workspace* ws);
    // The element and type of such a pair of names alone, nothing changed
    // (a type of 0 where the pair step does not take it): for a branch
    // whose statement is taken whole.
    PairElement (*scalar_pair_of_names_element)(uint8_t function_token, uint16_t left_name, uint16_t right_name,
                                                Workspace* ws);
    // The same of a variable's name and a single Boolean or integer
    // constant of type `type` whose payload word is `value`.
    PairElement (*scalar_pair_of_name_and_constant_element)(uint8_t function_token, uint16_t name, uint8_t type,
                                                            uint64_t value, Workspace* ws);
    // The branch →C1 f N g C2 where the pair steps take f applied to C1
    // and the pair N g C2, the constants' values given beside the tokens:
    // the value goes on to take_branch_on_constant_pairs (see core/branch.h),
    // whose state is answered; STATE_SHIFT with nothing done otherwise.
    int (*scalar_pairs_of_constants_and_name)(ConstantsAndName tokens, uint64_t left_value, uint64_t right_value,
                                              Workspace* ws);
};
extern PrimitiveRoutines primitive_routines;
void install_primitive_routines(const PrimitiveRoutines& routines);

// The system functions' part of a named-function call (see core/calls.h
// and sysfns/sysfn_dispatch.h): the system function of the function item
// at `function`, its call's items in place, run without an argument, with
// the argument item at `argument`, or with the argument items at `left`
// and `right`.  Each answers the executor's next state.
struct SystemFunctionRoutines {
    int (*run_niladic)(uint64_t function, Workspace* ws);
    int (*run_monadic)(uint64_t function, uint64_t argument, Workspace* ws);
    int (*run_dyadic)(uint64_t function, uint64_t left, uint64_t right, Workspace* ws);
};
extern SystemFunctionRoutines system_function_routines;
void install_system_function_routines(const SystemFunctionRoutines& routines);
