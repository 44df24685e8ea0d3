// The workspace record: the fixed fields at the start of a task's workspace
// memory, and the typed accessors through which the interpreter reads the
// rest of that memory.
//
// Invariants:
// - Every position inside workspace memory (block offsets, back-references,
//   operand-stack positions, symbol positions) is an unsigned 64-bit byte
//   offset from the workspace base, never a machine address.  A saved
//   workspace is an image of this memory, so the byte positions of the
//   record's fields are a file format: they are fixed by static_asserts.
// - Any allocation may compact the heap and move every block that is not at
//   a fixed place; addresses derived from offsets are stale after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/runtime/workspace_layout.h"

// A 16-byte operand-stack item (also the result register).
struct StackItem {
    uint8_t tag;       // bit 7: owns the block named by `value`; bits 0-6: class
    uint8_t subtag;    // flag bits
    uint8_t extra[6];  // executor's own use for some classes; not copied by push/pop
    uint64_t value;    // owned block offset, symbol token, or immediate value
};
static_assert(sizeof(StackItem) == 16);

// A 32-byte symbol-table entry.
struct SymbolEntry {
    uint64_t name;       // packed short name, or the offset of the long-name block
    uint64_t value;      // value block offset or immediate value, by class
    uint8_t name_class;  // bit 7: shadowed by a localisation; bits 0-6: class
    uint8_t length;      // name length; 0 marks a free entry
    uint16_t use_count;
    uint32_t reserved;       // zeroed when the entry is made; no routine uses it
    uint64_t reserved_wide;  // the same
};
static_assert(sizeof(SymbolEntry) == 32);

struct Workspace {
    uint8_t pad_0[6];
    uint8_t ws_id[12];                // counted identification
    uint8_t pad_18[38];
    uint8_t name_buffer[200];         // name being looked up / text buffer
    uint8_t pad_256[208];
    uint64_t jump_main;               // restart point of the executor (see errors.h)
    uint64_t jump_nested;             // restart point of nested execution
    uint16_t event_class;
    uint16_t event_subclass;
    uint8_t pad_484[4];
    uint64_t alloc_count_copy;
    int32_t event_number;
    uint8_t pad_500[8];
    int16_t depth_budget;
    uint16_t error_statement;
    uint8_t pad_512[16];
    uint8_t aux_flags;
    uint8_t step_mode;
    uint8_t pad_530[22];
    uint64_t stack_base;
    uint8_t pad_560[16];
    uint64_t si_top;
    uint64_t current_function;
    uint16_t current_function_token;
    uint16_t state_flags;
    uint8_t pad_596[4];
    uint64_t current_line;
    uint8_t pad_608[8];
    StackItem result_register;
    uint64_t stack_top;
    int32_t line_number;
    uint32_t tokens_read;
    uint32_t token_position;
    uint8_t pad_652[4];
    uint8_t trap_line[3];
    uint8_t trap_flags;
    uint8_t pad_660[4];
    uint64_t line_under_construction;
    uint8_t pad_672[16];
    uint16_t error_code;
    uint16_t error_line;
    uint16_t column;
    uint16_t caret_column;
    uint32_t output_line_count;
    int16_t saved_line;               // caret line copy / target line of target-line mode
    uint8_t output_flags;
    uint8_t output_flags_2;           // bit 7: suppress the newline ending a displayed value
    uint8_t pad_704[8];
    uint64_t heap_top;
    uint64_t first_hole;
    uint64_t freed_bytes;
    uint8_t integrity_check;
    uint8_t pad_737;
    uint16_t definition_flags;
    uint8_t pad_740[22];
    uint16_t interrupt_setting;
    uint8_t pad_764[4];
    uint64_t name_area_bottom;
    uint8_t pad_776[8];
    uint16_t poll_countdown;
    uint16_t poll_interval;
    uint8_t pad_788[4];
    uint64_t error_info;
    uint64_t scratch_next;
    uint64_t scratch_limit;
    uint8_t pad_816[16];
    uint8_t alloc_flags;
    uint8_t alloc_flags_2;
    uint8_t pad_834[38];
    uint64_t capture_pointer;         // offset where the next captured character goes
    uint8_t pad_880[160];
    uint8_t new_type;
    uint8_t pad_1041[15];
    uint64_t new_slot;                // offset of the slot owning the last array made
    uint64_t scratch_result;
    uint64_t new_data_offset;
    uint8_t pad_1080[8];
    uint64_t new_count;
    uint8_t new_element_size;
    uint8_t pad_1097[7];
    uint64_t new_extra_offset;
    uint64_t bit_position;
    uint8_t pad_1120[8];
    uint8_t spare_control_record[24];
    uint8_t extended_registers[64];   // ExtendedValue registers A, B, R and ⎕CT
    uint8_t pad_1216[4064];
    uint64_t compaction_threshold;
    uint8_t pad_5288[272];
    uint64_t object_table;
    uint64_t current_class;
    uint64_t member_object;
    uint8_t pad_5584[1012];
    uint16_t symbol_count;
    uint16_t bucket_size;
};

// Each member stands where the layout's row puts it, with the row's width.
#define WORKSPACE_MEMBER_IN_PLACE(member, NAME, position, bytes, use) \
    static_assert(offsetof(Workspace, member) == position && sizeof(Workspace::member) == bytes);
WORKSPACE_RECORD_MEMBERS(WORKSPACE_MEMBER_IN_PLACE)
#undef WORKSPACE_MEMBER_IN_PLACE
static_assert(sizeof(Workspace) == WORKSPACE_RECORD_BYTES);

// Fixed positions of the memory layout after the record.
inline constexpr uint64_t SYSVAR_TABLE_POS = WORKSPACE_RECORD_BYTES;  // 16 system-variable entries
inline constexpr uint64_t SYSVAR_ENTRY_COUNT = 16;
inline constexpr uint64_t USER_SYMBOL_POS = 7112;    // first user symbol entry

// Values of a clear workspace.
inline constexpr uint16_t CLEAR_SYMBOL_COUNT = 1026;
inline constexpr uint16_t CLEAR_BUCKET_SIZE = 38;
inline constexpr uint16_t CLEAR_POLL_INTERVAL = 50;
inline constexpr int SYMBOL_BUCKETS = 27;

// Bits of `state_flags`.
enum StateFlag : uint16_t {
    SF_TRANSIENT = 1u << 0,
    SF_EXECUTING = 1u << 1,
    SF_DEFINING = 1u << 2,
    SF_LOCKED = 1u << 3,
    SF_REPORTING = 1u << 4,
    SF_FIRST_INTERRUPT = 1u << 5,
    SF_IMMEDIATE = 1u << 6,
    SF_INTERRUPTED = 1u << 7,
    SF_OVERFLOW_TOLERATED = 1u << 8,
    SF_CAPTURE_OVERFLOWED = 1u << 9,
    SF_PICTURE_MODE = 1u << 11,
    SF_EXECUTING_TEXT = 1u << 12,
    SF_CHARACTER_INPUT = 1u << 13,
    SF_EVALUATED_INPUT = 1u << 14,
};

// Bits of `alloc_flags`.
enum AllocFlag : uint8_t {
    AF_SCRATCH = 1u << 0,
    AF_NO_FAST_PATH = 1u << 1,   // the element-by-element path is forced
    AF_EXECUTE_STARTING = 1u << 2,
    AF_EXECUTE_CONTROLLED = 1u << 3,
    AF_VALUES_ONLY = 1u << 4,
    AF_RESET_ON_ERROR = 1u << 5,
};

// Bits of `trap_flags` (the high byte of the trap word).
enum TrapFlag : uint8_t {
    TRAP_EXECUTE_ALTERNATE = 1u << 0,   // an error runs the execute-alternate's alternate
    TRAP_EXECUTE_CONTROLLED = 1u << 1,  // an error makes the execute-controlled result
    TRAP_INTERRUPTS_OFF = 1u << 2,      // the trap switched interrupts off
    TRAP_KEEP_ERROR_INFO = 1u << 3,     // the result is taken through the input-line path
    TRAP_TRY = 1u << 4,                 // a :Try block runs; an error searches its handler
};

// Bits of `aux_flags`.
enum AuxFlag : uint8_t {
    AUX_CUSTOM_MESSAGE = 1u << 1,
    AUX_REPORTING_COMMAND = 1u << 4,
};

// Bits of `output_flags`.
enum OutputFlag : uint8_t {
    OF_DOUBLE_QUOTES = 1u << 0,
    OF_BUFFER_OVERFLOWED = 1u << 1,
    OF_TO_BUFFER = 1u << 2,
    OF_NO_WRAP = 1u << 5,
    OF_TARGET_LINE = 1u << 6,
    OF_COUNT_ONLY = 1u << 7,
};

// Bit of `output_flags_2`: the newline that ends a displayed value is left out.
inline constexpr uint8_t OF2_KEEP_LINE_OPEN = 1u << 7;

// Typed access to workspace memory by offset.
inline uint8_t* ws_base(Workspace* ws) { return reinterpret_cast<uint8_t*>(ws); }
inline uint8_t* ws_ptr(Workspace* ws, uint64_t off) { return ws_base(ws) + off; }

// Workspace words need not stand at multiples of their size (the data of a
// block starts 12 bytes in, so its 64-bit words are at 4 modulo 8): access
// by offset goes through types of alignment 1, which the compiler reads and
// writes as unaligned words.
template <class T>
struct unaligned_of {
    typedef T type __attribute__((aligned(1)));
};
template <class T>
using unaligned = typename unaligned_of<T>::type;
using unaligned_u64 = unaligned<uint64_t>;

template <class T>
inline unaligned<T>& ws_ref(Workspace* ws, uint64_t off) {
    return *reinterpret_cast<unaligned<T>*>(ws_base(ws) + off);
}

inline unaligned_u64& ws_u64(Workspace* ws, uint64_t off) { return ws_ref<uint64_t>(ws, off); }

// Loads and stores at positions that may not be naturally aligned (the
// 64-bit size word of a block header is at block offset 4).
template <class T>
inline T ws_load(Workspace* ws, uint64_t off) {
    T v;
    std::memcpy(&v, ws_base(ws) + off, sizeof v);
    return v;
}
template <class T>
inline void ws_store(Workspace* ws, uint64_t off, T v) {
    std::memcpy(ws_base(ws) + off, &v, sizeof v);
}

// Copies n bytes between places that do not overlap, writing those n bytes
// alone: a few of them (the elements a loop's append adds) by two loads and
// stores of a word that covers each half, which costs less than a call.
inline void copy_bytes(uint8_t* to, const uint8_t* from, uint64_t n) {
    auto halves = [&](auto word) {
        using Word = decltype(word);
        Word low, high;
        std::memcpy(&low, from, sizeof low);
        std::memcpy(&high, from + n - sizeof high, sizeof high);
        std::memcpy(to, &low, sizeof low);
        std::memcpy(to + n - sizeof high, &high, sizeof high);
    };
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        halves(uint64_t());
    } else if (n >= 4) {
        halves(uint32_t());
    } else if (n >= 2) {
        halves(uint16_t());
    } else if (n == 1) {
        *to = *from;
    }
}

inline StackItem& ws_item(Workspace* ws, uint64_t off) { return ws_ref<StackItem>(ws, off); }
inline uint64_t ws_offset_of(Workspace* ws, const void* p) {
    return static_cast<uint64_t>(static_cast<const uint8_t*>(p) - ws_base(ws));
}

// Symbol-table entries are addressed by their position relative to the
// system-variable table (16 × token).
inline SymbolEntry& symbol_at(Workspace* ws, uint64_t rel_pos) {
    return ws_ref<SymbolEntry>(ws, SYSVAR_TABLE_POS + rel_pos);
}

// The trap word: `trap_line` (24 bits) with `trap_flags` as its high byte.
inline uint32_t trap_word(const Workspace* ws) {
    return uint32_t(ws->trap_line[0]) | uint32_t(ws->trap_line[1]) << 8 |
           uint32_t(ws->trap_line[2]) << 16 | uint32_t(ws->trap_flags) << 24;
}
inline uint32_t trap_line_number(const Workspace* ws) { return trap_word(ws) & 0xFFFFFF; }
inline void set_trap_word(Workspace* ws, uint32_t w) {
    ws->trap_line[0] = uint8_t(w);
    ws->trap_line[1] = uint8_t(w >> 8);
    ws->trap_line[2] = uint8_t(w >> 16);
    ws->trap_flags = uint8_t(w >> 24);
}
