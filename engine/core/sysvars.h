// The stored system variables ⎕LX ⎕IO ⎕PP ⎕PW ⎕RL ⎕CT ⎕HT ⎕FC ⎕PR ⎕CS ⎕MC:
// their slots in the symbol table, their values in a clear workspace, the
// validator every assignment goes through and the reader that makes each
// one's value.
//
// Invariants:
// - Slot i is the symbol entry at position 32 i of the system-variable table
//   (class 5, its three-character name packed in the name word), so the
//   variables are saved and loaded with the workspace and can be localised.
// - ⎕IO, ⎕PP, ⎕PW, ⎕PR, ⎕CS and ⎕MC keep their value in the entry's value
//   word; ⎕LX and ⎕FC own a value block there (owner kind 4), or 0 for none.
//   ⎕RL lives in the workspace's random-link field, ⎕CT in the extended
//   comparison tolerance, ⎕HT in the task's tab-stop set.
// - A validator checks the whole value before it stores anything, so a
//   rejected assignment leaves the variable as it was.
// - The task-wide copies (print width, prompt replacement, replacement
//   character, tab stops) live outside the workspace image and outlive a
//   clear.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

enum SysvarSlot : unsigned {
    SYSVAR_LX = 0,
    SYSVAR_IO = 1,
    SYSVAR_PP = 2,
    SYSVAR_PW = 3,
    SYSVAR_RL = 4,
    SYSVAR_CT = 5,
    SYSVAR_HT = 6,
    SYSVAR_FC = 7,
    SYSVAR_PR = 8,
    SYSVAR_CS = 9,
    SYSVAR_MC = 10,
};
inline constexpr unsigned STORED_SYSVAR_COUNT = 11;

inline constexpr uint64_t SYSVAR_ENTRY_BYTES = 32;
inline uint64_t sysvar_entry_pos(unsigned slot) { return SYSVAR_TABLE_POS + SYSVAR_ENTRY_BYTES * slot; }
inline SymbolEntry& sysvar_entry(Workspace* ws, unsigned slot) {
    return ws_ref<SymbolEntry>(ws, sysvar_entry_pos(slot));
}

// The workspace's random link (⎕RL): always 1 to 2147483646 once set.
inline constexpr uint32_t CLEAR_RANDOM_LINK = 16807;
inline uint32_t& random_link(Workspace* ws) { return ws_ref<uint32_t>(ws, RANDOM_LINK_POS); }

// ⎕PR's value when there is no prompt replacement.
inline constexpr uint16_t NO_PROMPT_REPLACEMENT = 65535;

// Print-width range accepted by ⎕PW.
inline constexpr int MIN_PRINT_WIDTH = 40;
inline constexpr int MAX_PRINT_WIDTH = 390;

// ⎕FC: at most six characters; positions not stored read as these (period,
// comma, star, zero, underbar, high minus).
inline constexpr unsigned QUAD_FC_LENGTH = 6;
inline constexpr uint8_t QUAD_FC_DEFAULT[QUAD_FC_LENGTH] = {46, 44, 80, 48, 70, 64};

// The task's tab-stop set (⎕HT, )TABS): columns 1 to 160; column n is bit
// (n − 1) mod 8 of byte (n − 1) div 8 of `columns`, the same bits as a
// little-endian set of 64-bit words.  `any` is set once a stop is set.  The
// 22 bytes are what a localised ⎕HT saves in its frame.
inline constexpr unsigned TAB_STOP_COLUMNS = 160;
struct TabStops {
    uint8_t any;
    uint8_t unused;
    uint8_t columns[TAB_STOP_COLUMNS / 8];
};
static_assert(sizeof(TabStops) == 22);

// Values the rest of the interpreter reads.
inline int index_origin(Workspace* ws) { return int16_t(sysvar_entry(ws, SYSVAR_IO).value); }
inline int print_precision(Workspace* ws) { return uint16_t(sysvar_entry(ws, SYSVAR_PP).value); }
inline int print_width(Workspace* ws) { return uint16_t(sysvar_entry(ws, SYSVAR_PW).value); }
inline unsigned compatibility_setting(Workspace* ws) { return uint16_t(sysvar_entry(ws, SYSVAR_CS).value); }
// ⎕CT as a double (the extended tolerance itself is ext_ct).
double comparison_tolerance(Workspace* ws);
// Character `position` (0 to 5) of ⎕FC, or its default when not stored.
uint8_t format_control_char(Workspace* ws, unsigned position);

// Task-wide copies.
uint16_t prompt_replacement();
void set_prompt_replacement(uint16_t code);
TabStops& tab_stops();
// Adds a column of 1 to 160 to the set; other columns are ignored.
void set_tab_stop(unsigned column, TabStops& set);
bool is_tab_stop(unsigned column, const TabStops& set);

// Gives the system variables the values of a clear workspace: the eleven
// initial entries, ⎕PW from the task's print width, ⎕PR from the task's
// prompt replacement, the random link 16807 and ⎕CT 3E¯15.  The missing
// character follows ⎕MC back to the question mark; the tab stops are kept.
void init_system_variables(Workspace* ws);

// Validators: each takes the workspace position of the word that holds the
// assigned value's block offset (re-read after any allocation) and stores
// the value or raises the error.
void set_quad_lx(uint64_t value_slot, Workspace* ws);
void set_quad_io(uint64_t value_slot, Workspace* ws);
void set_quad_pp(uint64_t value_slot, Workspace* ws);
void set_quad_pw(uint64_t value_slot, Workspace* ws);
void set_quad_rl(uint64_t value_slot, Workspace* ws);
void set_quad_ct(uint64_t value_slot, Workspace* ws);
void set_quad_ht(uint64_t value_slot, Workspace* ws);
void set_quad_fc(uint64_t value_slot, Workspace* ws);
void set_quad_pr(uint64_t value_slot, Workspace* ws);
void set_quad_cs(uint64_t value_slot, Workspace* ws);
void set_quad_mc(uint64_t value_slot, Workspace* ws);

// Assignment to the variable of `slot` through its validator.
void assign_system_variable(unsigned slot, uint64_t value_slot, Workspace* ws);

// Leaves the value of the variable of `slot` in the result register as a new
// array (the register must not own a block).
void read_system_variable(unsigned slot, Workspace* ws);

// The stored system variable whose packed name key is `key`: its position
// relative to the system-variable table, or −1.
int64_t stored_variable_position(uint64_t key, Workspace* ws);
