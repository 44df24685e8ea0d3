// The system functions' part of the named-function calls by valence, and
// the table of system-function codes.
#include "engine/sysfns/sysfn_dispatch.h"

#include <cstdlib>

#include "engine/core/executor.h"
#include "engine/core/names.h"
#include "engine/core/upper_routines.h"
#include "engine/primitives/name_list.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/boxed_display.h"
#include "engine/sysfns/char_functions.h"
#include "engine/sysfns/data_representation.h"
#include "engine/sysfns/error_functions.h"
#include "engine/sysfns/execute_functions.h"
#include "engine/sysfns/fmt.h"
#include "engine/sysfns/function_text.h"
#include "engine/sysfns/gui_functions.h"
#include "engine/sysfns/host_functions.h"
#include "engine/sysfns/name_functions.h"
#include "engine/sysfns/niladic_values.h"
#include "engine/sysfns/numeric_input.h"
#include "engine/sysfns/terminal_control.h"
#include "engine/sysfns/transfer_form.h"

namespace {

// Short names keep the code table readable. In run_code, NO becomes NONCE ERROR and VA becomes
// VALENCE ERROR.
constexpr uint16_t NO = SYSFN_NO_SUCH_VALENCE;
constexpr uint16_t VA = SYSFN_WRONG_VALENCE;

// Codes that raise their error in the dispatcher itself.
constexpr uint16_t CODE_DESC_MONADIC = 3464;  // ⎕DESC: DOMAIN ERROR
constexpr uint16_t CODE_REF = 3478;           // ⎕REF: SYNTAX ERROR
constexpr uint16_t CODE_VAL = 3479;           // ⎕VAL: SYNTAX ERROR

// Bits 4 to 7 of a function item's subtag: an operator derivation of it.
constexpr uint8_t SUBTAG_DERIVATION = 0xF0;
// Bytes of a function item that hold an axis attached to it.
constexpr uint64_t ITEM_AXIS = 10;
constexpr uint64_t ITEM_AXIS_FRACTION = 11;

// Records the code field and valence of the system name of the function
// item; returns its index and, through `flags`, its flag byte.
unsigned begin_system_function(uint64_t function, unsigned valence, uint8_t& flags, Workspace* ws) {
    // The item's value is a token, and its position leads to the name's symbol table entry, where
    // the code field is kept.
    uint32_t code_field;
    flags = sysfn_table_entry(token_position(uint16_t(ws_item(ws, function).value)), code_field, ws);
    // This is stored before any argument is examined, so the record already names this function
    // when a check fails. Handlers that serve several names, such as quad_character_constant, read
    // it to learn which one is running.
    current_system_function(ws) = uint16_t(code_field);
    system_function_valence(ws) = uint8_t(valence);
    // The code field is four times the index, so a field of 348 stands for entry 87 of
    // system_function_codes.
    return code_field / 4;
}

// An operator derivation or an axis on a system function.
void check_function_modifiers(uint64_t function, Workspace* ws) {
    // The derivation is tested before the axis, so an item that carries both raises NONCE ERROR
    // and not AXIS ERROR.
    if (ws_item(ws, function).subtag & SUBTAG_DERIVATION) sysfn_not_built(ws);
    // A nonzero value in either byte marks an axis, so both must be 0 for the function to run.
    if (ws_ref<uint8_t>(ws, function + ITEM_AXIS) != 0 || ws_ref<uint8_t>(ws, function + ITEM_AXIS_FRACTION) != 0)
        axis_error(ws);
}

// Loads the value of an argument item into a cursor (VALUE ERROR for an
// item without a value); returns the array's type.
uint8_t load_argument(uint64_t cursor, uint64_t item, Workspace* ws) {
    // The value block is looked up first, so an item without a value raises its error before the
    // cursor is touched.
    uint64_t b = item_value_block(item, ws);
    const StackItem& it = ws_item(ws, item);
    // The cursor is given the place that holds the block's position, not the block itself. An item
    // that owns its value holds that position 8 bytes into the item; otherwise it lies in the
    // value field of the symbol table entry that the item's token names.
    uint64_t slot = item_owns(it) ? item + 8
                                  : SYSVAR_TABLE_POS + token_position(uint16_t(it.value)) + offsetof(SymbolEntry, value);
    cursor_init(0, cursor, slot, ws);
    // The callers compare this type with the function's flag byte to decide whether nested
    // arguments are accepted.
    return array_type(ws, b);
}

// The handlers of the system functions this layer serves, by code.
constexpr SystemFunctionHandler SYSTEM_FUNCTION_HANDLERS[] = {
    {CODE_QUAD_EA_DYADIC, quad_ea_dyadic},
    {CODE_QUAD_EC_MONADIC, quad_ec_monadic},
    {CODE_QUAD_AI, quad_ai},
    {CODE_QUAD_DL, quad_dl},
    {CODE_QUAD_HOST_MONADIC, quad_host_monadic},
    {CODE_QUAD_HOST_DYADIC, quad_host_dyadic},
    {CODE_QUAD_PFKEY_MONADIC, quad_pfkey_monadic},
    {CODE_QUAD_PFKEY_DYADIC, quad_pfkey_dyadic},
    {CODE_QUAD_HC, quad_hc},
    {CODE_QUAD_EDIT_MONADIC, quad_edit_monadic},
    {CODE_QUAD_EDIT_DYADIC, quad_edit_dyadic},
    {CODE_QUAD_CHART_MONADIC, quad_chart_monadic},
    {CODE_QUAD_CHART_DYADIC, quad_chart_dyadic},
    {CODE_QUAD_NL_MONADIC, list_names_monadic},
    {CODE_QUAD_NL_DYADIC, list_names_dyadic},
    {CODE_QUAD_ES_MONADIC, quad_es_monadic},
    {CODE_QUAD_ES_DYADIC, quad_es_dyadic},
    {CODE_QUAD_ERS_MONADIC, quad_ers_monadic},
    {CODE_QUAD_ERS_DYADIC, quad_ers_dyadic},
    {CODE_QUAD_ERX, quad_erx},
    {CODE_QUAD_EM, quad_em},
    {CODE_QUAD_ERM, quad_erm},
    {CODE_QUAD_ET, quad_et},
    {CODE_QUAD_LER, quad_ler},
    {CODE_QUAD_NC, quad_nc_monadic},
    {CODE_QUAD_CR_MONADIC, canonical_representation_of_name},
    {CODE_QUAD_CR_DYADIC, canonical_representation_dyadic},
    {CODE_QUAD_FX_MONADIC, quad_fx_monadic},
    {CODE_QUAD_FX_DYADIC, quad_fx_dyadic},
    {CODE_QUAD_EX, quad_ex},
    {CODE_QUAD_TF, sysfn_tf},
    {CODE_QUAD_AT, quad_at},
    {CODE_QUAD_STOP_MONADIC, quad_stop_monadic},
    {CODE_QUAD_TRACE_MONADIC, quad_trace_monadic},
    {CODE_QUAD_STOP_DYADIC, quad_stop_dyadic},
    {CODE_QUAD_TRACE_DYADIC, quad_trace_dyadic},
    {CODE_QUAD_FMT_DYADIC, sysfn_fmt},
    {CODE_QUAD_DISPLAY, quad_display},
    {CODE_QUAD_UCS, quad_ucs},
    {CODE_QUAD_AF, quad_af},
    {CODE_QUAD_TR, quad_tr},
    {CODE_QUAD_DR_MONADIC, quad_dr_monadic},
    {CODE_QUAD_BLOCK_DUMP, quad_block_dump},
    {CODE_QUAD_DBR_MONADIC, quad_dbr_monadic},
    {CODE_QUAD_DBR_DYADIC, quad_dbr_dyadic},
    {CODE_QUAD_DR_DYADIC, quad_dr_dyadic},
    {CODE_QUAD_BOX_MONADIC, quad_box_monadic},
    {CODE_QUAD_BOX_DYADIC, quad_box_dyadic},
    {CODE_QUAD_VI, quad_vi},
    {CODE_QUAD_CC, quad_cc},
    {CODE_QUAD_CONF, quad_conf},
    {CODE_QUAD_FI, quad_fi},
    {CODE_QUAD_A, quad_character_constant},
    {CODE_QUAD_SMALL_A, quad_character_constant},
    {CODE_QUAD_D, quad_character_constant},
    {CODE_QUAD_AV, quad_character_constant},
    {CODE_QUAD_C, quad_character_constant},
    {CODE_QUAD_B, quad_character_constant},
    {CODE_QUAD_SMALL_B, quad_character_constant},
    {CODE_QUAD_I, quad_character_constant},
    {CODE_QUAD_SMALL_I, quad_character_constant},
    {CODE_QUAD_L, quad_character_constant},
    {CODE_QUAD_R, quad_character_constant},
    {CODE_QUAD_T, quad_character_constant},
    {CODE_QUAD_N, quad_character_constant},
    {CODE_QUAD_SMALL_Y, quad_character_constant},
    {CODE_QUAD_TC, quad_character_constant},
    {CODE_QUAD_W, quad_character_constant},
    {CODE_QUAD_M, quad_character_constant},
    {CODE_QUAD_TCBEL, quad_character_constant},
    {CODE_QUAD_TCBS, quad_character_constant},
    {CODE_QUAD_TCDEL, quad_character_constant},
    {CODE_QUAD_TCESC, quad_character_constant},
    {CODE_QUAD_TCFF, quad_character_constant},
    {CODE_QUAD_TCLF, quad_character_constant},
    {CODE_QUAD_TCNL, quad_character_constant},
    {CODE_QUAD_TCNUL, quad_character_constant},
    {CODE_QUAD_TCHT, quad_character_constant},
    {CODE_QUAD_LC, quad_lc},
    {CODE_QUAD_CL, quad_cl},
    {CODE_QUAD_WA, quad_wa},
    {CODE_QUAD_WSSIZE, quad_wssize},
    {CODE_QUAD_SYMB, quad_symb},
    {CODE_QUAD_ID, quad_id},
    {CODE_QUAD_TT, quad_tt},
    {CODE_QUAD_TS, quad_ts},
    {CODE_QUAD_UL, quad_ul},
    {CODE_QUAD_TIME, quad_time},
    {CODE_QUAD_WI_MONADIC, quad_wi_monadic},
    {CODE_QUAD_WI_DYADIC, quad_wi_dyadic},
    {CODE_QUAD_WE_MONADIC, quad_we_monadic},
    {CODE_QUAD_WE_DYADIC, quad_we_dyadic},
    {CODE_QUAD_EV, quad_ev},
    {CODE_QUAD_WSELF, quad_wself},
    {CODE_QUAD_WARG, quad_warg},
};

// The handlers the layers above installed: a list for each layer.
struct InstalledHandlers {
    // Only the pointer is kept, so the array it points to must stay in place for as long as system
    // functions can run.
    const SystemFunctionHandler* first;
    size_t count;
};
// Room for four lists; a fifth different one ends the process in install_system_function_handlers.
constexpr size_t INSTALLED_LISTS = 4;
InstalledHandlers installed_handlers[INSTALLED_LISTS];
// The number of lists in use. It and the lists above are zero before any initialiser with code
// runs, so handlers can be installed from initialisers in other source files, in whatever order
// those run.
size_t installed_lists;

// Runs the operation a code names, or raises the error it stands for.
int run_code(uint16_t code, Workspace* ws) {
    // The two markers stand in the code table in place of an operation, so they are turned into
    // errors before any handler is looked for.
    if (code == NO) nonce_error(ws);
    if (code == VA) valence_error(ws);
    // The built-in table is searched first, so an installed list can add codes but cannot replace
    // a handler that is already here.
    for (const SystemFunctionHandler& h : SYSTEM_FUNCTION_HANDLERS)
        if (h.code == code) return h.run(ws);
    // The lists are searched in the order they were installed; if two hold the same code, the
    // earlier one runs.
    for (size_t list = 0; list < installed_lists; ++list)
        for (size_t i = 0; i < installed_handlers[list].count; ++i)
            if (installed_handlers[list].first[i].code == code) return installed_handlers[list].first[i].run(ws);
    // A code that stands in the code table but has no handler in any list ends here with NONCE
    // ERROR. No value is returned after it, so this call must not come back.
    sysfn_not_built(ws);
}

}  // namespace

// Indexed by the code field divided by 4, with the niladic, monadic and dyadic codes of each name
// in that order; the number after each row is the index of its first entry. Entry 87 is {NO, 3408,
// VA}: monadic use runs quad_vi through code 3408, and dyadic use raises VALENCE ERROR. The
// position of an entry is its meaning, so inserting or removing one would give every later name
// the codes of another.
const SystemFunctionCodes system_function_codes[SYSTEM_NAME_COUNT] = {
    {3336, NO, NO}, {3337, NO, NO}, {3338, NO, NO}, {3339, NO, NO},  // 0
    {3340, NO, NO}, {3341, NO, NO}, {3342, NO, NO}, {3343, NO, NO},  // 4
    {3344, NO, NO}, {3345, NO, NO}, {3346, NO, NO}, {3347, NO, NO},  // 8
    {3348, NO, NO}, {3349, NO, NO}, {3350, NO, NO}, {3351, NO, NO},  // 12
    {3352, NO, NO}, {3353, NO, NO}, {3354, NO, NO}, {3355, NO, NO},  // 16
    {3356, NO, NO}, {3357, NO, NO}, {3358, NO, NO}, {3359, NO, NO},  // 20
    {3360, NO, NO}, {1280, NO, NO}, {3361, NO, NO}, {3362, NO, NO},  // 24
    {3363, NO, NO}, {3364, NO, NO}, {NO, 3380, VA}, {NO, 3381, VA},  // 28
    {NO, 3382, 3416}, {NO, VA, 3430}, {NO, 3383, VA}, {NO, 3384, 3417},  // 32
    {NO, 3385, VA}, {NO, 3386, 3429}, {NO, 3387, 3419}, {NO, 3388, 3420},  // 36
    {NO, 3389, 3422}, {NO, 3390, VA}, {NO, 3391, 3423}, {NO, 3392, VA},  // 40
    {NO, 3393, 3448}, {NO, 3394, 3421}, {NO, 4635, 4636}, {NO, 3395, 3415},  // 44
    {NO, 3396, VA}, {NO, 3397, 3428}, {NO, 3398, VA}, {NO, 3399, 3430},  // 48
    {NO, VA, 3075}, {NO, VA, 3424}, {NO, 3400, VA}, {NO, 3401, 3425},  // 52
    {NO, VA, 4111}, {NO, 4112, VA}, {NO, 4637, 4638}, {NO, 3402, VA},  // 56
    {NO, VA, 3418}, {NO, VA, 3330}, {3365, NO, NO}, {NO, 3403, 3426},  // 60
    {NO, VA, 1792}, {NO, VA, 1793}, {NO, 1801, 1794}, {1809, NO, NO},  // 64
    {NO, 1804, VA}, {1807, NO, NO}, {1808, NO, NO}, {NO, 1803, VA},  // 68
    {NO, VA, 1795}, {NO, VA, 1796}, {NO, VA, 1797}, {NO, 1805, VA},  // 72
    {NO, VA, 1798}, {NO, 1806, VA}, {NO, VA, 1800}, {NO, 3404, 3431},  // 76
    {NO, 3405, 3427}, {3366, NO, NO}, {3367, NO, NO}, {NO, 3406, 3437},  // 80
    {NO, 1802, 1799}, {3368, NO, NO}, {NO, 3407, VA}, {NO, 3408, VA},  // 84
    {NO, 3409, VA}, {3369, NO, NO}, {3370, NO, NO}, {3371, NO, NO},  // 88
    {3372, NO, NO}, {3373, NO, NO}, {3374, NO, NO}, {3375, NO, NO},  // 92
    {3376, NO, NO}, {NO, 3410, VA}, {NO, VA, 2820}, {NO, VA, 2825},  // 96
    {NO, 2830, VA}, {NO, 2831, VA}, {NO, 2832, VA}, {NO, VA, 2829},  // 100
    {NO, 2833, 2828}, {2854, NO, NO}, {NO, 2834, VA}, {NO, 2835, VA},  // 104
    {3440, NO, NO}, {3441, NO, NO}, {NO, 2836, VA}, {NO, 2837, VA},  // 108
    {NO, 2838, VA}, {NO, 2839, VA}, {NO, VA, 2822}, {NO, VA, 2821},  // 112
    {NO, VA, 2823}, {NO, 2840, VA}, {NO, VA, 2824}, {NO, VA, 2827},  // 116
    {NO, VA, 2826}, {NO, 2841, VA}, {NO, VA, 2819}, {NO, 3411, 3432},  // 120
    {3377, NO, NO}, {NO, 3412, 3433}, {NO, 3413, 3434}, {NO, 3414, 3435},  // 124
    {NO, VA, 3436}, {3378, NO, NO}, {3379, NO, NO}, {NO, 3442, 3443},  // 128
    {NO, 3464, NO}, {NO, VA, 3444}, {3445, NO, NO}, {NO, VA, 3446},  // 132
    {NO, 3447, VA}, {3449, NO, NO}, {NO, 3460, VA}, {NO, 3461, 3465},  // 136
    {NO, 3462, VA}, {NO, 3463, VA}, {3456, NO, NO}, {3457, NO, NO},  // 140
    {3458, NO, NO}, {3459, NO, NO}, {3466, NO, NO}, {3467, NO, NO},  // 144
    {3468, NO, NO}, {3469, NO, NO}, {3470, NO, NO}, {NO, VA, 3471},  // 148
    {NO, VA, 3472}, {3473, NO, NO}, {NO, VA, 3476}, {NO, 3494, 3475},  // 152
    {NO, 3474, VA}, {NO, VA, 3477}, {3478, NO, NO}, {3479, NO, NO},  // 156
    {NO, 3484, 3480}, {3481, NO, NO}, {3482, NO, NO}, {3483, NO, NO},  // 160
    {NO, 3485, VA}, {NO, 3486, 3487}, {NO, 3488, 3489}, {NO, NO, NO},  // 164
    {NO, 3490, 3491}, {3492, NO, NO}, {NO, 3493, VA}, {NO, VA, 3496},  // 168
    {NO, 3495, 3497},  // 172
};

// A layer calls this to add its own handlers to the search in run_code. Nothing is compared with
// the codes already served, so a code that the built-in table or an earlier list holds keeps its
// first handler.
void install_system_function_handlers(const SystemFunctionHandler* first, size_t count) {
    // Installing the same array again does nothing, so a layer may call this more than once
    // without using up a second place. The lists are told apart by their address alone; a
    // different count for a known array is ignored.
    for (size_t list = 0; list < installed_lists; ++list)
        if (installed_handlers[list].first == first) return;
    // Running out of places depends on how many layers install handlers and not on anything a user
    // enters, so it ends the process instead of raising an APL error.
    if (installed_lists == INSTALLED_LISTS) std::abort();
    installed_handlers[installed_lists++] = {first, count};
}

// Finds a system name's code field and flag byte from its symbol table position. For these names
// the symbol's value is the code field and not the position of a value block, and the flags are
// indexed by the same field divided by 4 as the codes.
uint8_t sysfn_table_entry(uint64_t rel_pos, uint32_t& code_field, Workspace* ws) {
    code_field = uint32_t(symbol_at(ws, rel_pos).value);
    return system_function_flags[code_field / 4];
}

// Raises DOMAIN ERROR when the left argument is an object reference. The left cursor must already
// be loaded, as sysfn_run_dyadic does before it calls this.
void reject_object_left(Workspace* ws) {
    if (array_type(ws, cursor_array(ws, LEFT_CURSOR_POS)) == TYPE_REF) domain_error(ws);
}

// The same test for the right argument; both the monadic and the dyadic entry load the right
// cursor before they use it.
void reject_object_right(Workspace* ws) {
    if (array_type(ws, cursor_array(ws, RIGHT_CURSOR_POS)) == TYPE_REF) domain_error(ws);
}

// Gives handlers and the dispatcher one common way to refuse an operation they do not provide.
// Callers such as run_code have nothing after the call, so they rely on the error leaving the
// function.
void sysfn_not_built(Workspace* ws) { nonce_error(ws); }

// With no arguments there are no cursors to load and no argument flags to test, so the flag byte
// is read but not used.
int sysfn_run_niladic(uint64_t function, Workspace* ws) {
    uint8_t flags;
    unsigned index = begin_system_function(function, 0, flags, ws);
    uint16_t code = system_function_codes[index].niladic;
    // These two codes belong to names that cannot stand alone as values, so the error is raised
    // here and run_code never sees them.
    if (code == CODE_REF || code == CODE_VAL) syntax_error_wrong_kind(ws);
    return run_code(code, ws);
}

// The checks run in a fixed order, which decides the error reported when several apply: first the
// derivation or axis, then a missing value, then a nested array, then an object reference, and
// last the valence in run_code.
int sysfn_run_monadic(uint64_t function, uint64_t argument, Workspace* ws) {
    uint8_t flags;
    unsigned index = begin_system_function(function, 1, flags, ws);
    check_function_modifiers(function, ws);
    // The left cursor is cleared so that it does not keep the left argument of an earlier dyadic
    // call.
    clear_left_cursor(ws);
    uint8_t type = load_argument(RIGHT_CURSOR_POS, argument, ws);
    // Nested arguments are refused unless the name's flag byte allows them, so a handler without
    // that flag never meets one on its right.
    if (type == TYPE_NESTED && !(flags & SYSFN_RIGHT_NESTED)) domain_error(ws);
    if (!(flags & SYSFN_RIGHT_REFS)) reject_object_right(ws);
    uint16_t code = system_function_codes[index].monadic;
    // The error comes after the argument has been checked, so an argument without a value still
    // raises VALUE ERROR first.
    if (code == CODE_DESC_MONADIC) domain_error(ws);
    return run_code(code, ws);
}

// Works like the monadic entry with a second argument: both cursors are loaded before either type
// is tested, so a missing value on one side is reported ahead of a wrong type on the other.
int sysfn_run_dyadic(uint64_t function, uint64_t left, uint64_t right, Workspace* ws) {
    uint8_t flags;
    unsigned index = begin_system_function(function, 0, flags, ws);
    check_function_modifiers(function, ws);
    // The left value is loaded first; when neither argument has a value, the error is raised for
    // the left one.
    uint8_t left_type = load_argument(LEFT_CURSOR_POS, left, ws);
    uint8_t right_type = load_argument(RIGHT_CURSOR_POS, right, ws);
    // The right argument is tested before the left, for nesting and then again for object
    // references. The flags are separate for each side, so a function may take a nested right
    // argument and still refuse a nested left one.
    if (right_type == TYPE_NESTED && !(flags & SYSFN_RIGHT_NESTED)) domain_error(ws);
    if (left_type == TYPE_NESTED && !(flags & SYSFN_LEFT_NESTED)) domain_error(ws);
    if (!(flags & SYSFN_RIGHT_REFS)) reject_object_right(ws);
    if (!(flags & SYSFN_LEFT_REFS)) reject_object_left(ws);
    return run_code(system_function_codes[index].dyadic, ws);
}

// The initialiser hands the three entry points to the core, which takes them as a table of
// routines. The comma operator drops the call's own result and yields true, so the constant exists
// only to make the call happen during static initialisation.
[[maybe_unused]] const bool system_function_routines_installed = (install_system_function_routines(SystemFunctionRoutines{
    .run_niladic = sysfn_run_niladic,
    .run_monadic = sysfn_run_monadic,
    .run_dyadic = sysfn_run_dyadic,
}), true);
