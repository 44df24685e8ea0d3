// The layout of the workspace record: every fixed field of the record at
// the start of workspace memory, once, with its byte position and width.
//
// A saved workspace is an image of workspace memory, so every byte of the
// record is written to the file.  Fields marked IN_FILE_FORMAT are the ones
// the file format itself defines: the image header, the positions and sizes
// the loader reads or recomputes, and the settings a load keeps or replaces.
// Their positions must never change, or saved workspaces and the tests'
// fixtures no longer load.  The others hold the running interpreter's state;
// they are saved with the image too, so moving one still makes older images
// disagree with the engine, and no field moves without a conversion.
//
// Three lists make up the record:
// - WORKSPACE_RECORD_MEMBERS: the members of the `Workspace` structure
//   (workspace.h checks each member's position and width against its row);
// - WORKSPACE_RECORD_FIELDS: fields addressed by position in the bytes the
//   structure leaves as padding;
// - WORKSPACE_RECORD_VIEWS: fields that reuse part of another field's bytes
//   at other moments (the name buffer doubles as the text buffer and as the
//   command parser's output), given relative to that field.
// Each row defines NAME_POS.  The static_asserts at the end check that no
// two fields of the first two lists share a byte, that every field lies
// inside the record, and that every view lies inside the field it reuses.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the record; the system-variable entries follow it.
inline constexpr uint64_t WORKSPACE_RECORD_BYTES = 6600;

enum WorkspaceFieldUse : uint8_t {
    IN_RECORD,       // interpreter state, saved with the image
    IN_FILE_FORMAT,  // defined by the workspace file format
};

// M(member, NAME, position, bytes, use)
#define WORKSPACE_RECORD_MEMBERS(M)                                   \
    M(ws_id, WS_ID, 6, 12, IN_FILE_FORMAT)                            \
    M(name_buffer, NAME_BUFFER, 56, 200, IN_RECORD)                   \
    M(jump_main, JUMP_MAIN, 464, 8, IN_FILE_FORMAT)                   \
    M(jump_nested, JUMP_NESTED, 472, 8, IN_FILE_FORMAT)               \
    M(event_class, EVENT_CLASS, 480, 2, IN_RECORD)                    \
    M(event_subclass, EVENT_SUBCLASS, 482, 2, IN_RECORD)              \
    M(alloc_count_copy, ALLOC_COUNT_COPY, 488, 8, IN_RECORD)          \
    M(event_number, EVENT_NUMBER, 496, 4, IN_RECORD)                  \
    M(depth_budget, DEPTH_BUDGET, 508, 2, IN_RECORD)                  \
    M(error_statement, ERROR_STATEMENT, 510, 2, IN_RECORD)            \
    M(aux_flags, AUX_FLAGS, 528, 1, IN_RECORD)                        \
    M(step_mode, STEP_MODE, 529, 1, IN_RECORD)                        \
    M(stack_base, STACK_BASE, 552, 8, IN_FILE_FORMAT)                 \
    M(si_top, SI_TOP, 576, 8, IN_FILE_FORMAT)                         \
    M(current_function, CURRENT_FUNCTION, 584, 8, IN_RECORD)          \
    M(current_function_token, CURRENT_FUNCTION_TOKEN, 592, 2, IN_RECORD) \
    M(state_flags, STATE_FLAGS, 594, 2, IN_RECORD)                    \
    M(current_line, CURRENT_LINE, 600, 8, IN_RECORD)                  \
    M(result_register, RESULT_REGISTER, 616, 16, IN_RECORD)           \
    M(stack_top, STACK_TOP, 632, 8, IN_FILE_FORMAT)                   \
    M(line_number, LINE_NUMBER, 640, 4, IN_RECORD)                    \
    M(tokens_read, TOKENS_READ, 644, 4, IN_RECORD)                    \
    M(token_position, TOKEN_POSITION, 648, 4, IN_RECORD)              \
    M(trap_line, TRAP_LINE, 656, 3, IN_RECORD)                        \
    M(trap_flags, TRAP_FLAGS, 659, 1, IN_RECORD)                      \
    M(line_under_construction, LINE_UNDER_CONSTRUCTION, 664, 8, IN_RECORD) \
    M(error_code, ERROR_CODE, 688, 2, IN_RECORD)                      \
    M(error_line, ERROR_LINE, 690, 2, IN_RECORD)                      \
    M(column, COLUMN, 692, 2, IN_RECORD)                              \
    M(caret_column, CARET_COLUMN, 694, 2, IN_RECORD)                  \
    M(output_line_count, OUTPUT_LINE_COUNT, 696, 4, IN_RECORD)        \
    M(saved_line, SAVED_LINE, 700, 2, IN_RECORD)                      \
    M(output_flags, OUTPUT_FLAGS, 702, 1, IN_RECORD)                  \
    M(output_flags_2, OUTPUT_FLAGS_2, 703, 1, IN_RECORD)              \
    M(heap_top, HEAP_TOP, 712, 8, IN_FILE_FORMAT)                     \
    M(first_hole, FIRST_HOLE, 720, 8, IN_RECORD)                      \
    M(freed_bytes, FREED_BYTES, 728, 8, IN_RECORD)                    \
    M(integrity_check, INTEGRITY_CHECK, 736, 1, IN_RECORD)            \
    M(definition_flags, DEFINITION_FLAGS, 738, 2, IN_RECORD)          \
    M(interrupt_setting, INTERRUPT_SETTING, 762, 2, IN_FILE_FORMAT)   \
    M(name_area_bottom, NAME_AREA_BOTTOM, 768, 8, IN_RECORD)          \
    M(poll_countdown, POLL_COUNTDOWN, 784, 2, IN_RECORD)              \
    M(poll_interval, POLL_INTERVAL, 786, 2, IN_RECORD)                \
    M(error_info, ERROR_INFO, 792, 8, IN_RECORD)                      \
    M(scratch_next, SCRATCH_NEXT, 800, 8, IN_RECORD)                  \
    M(scratch_limit, SCRATCH_LIMIT, 808, 8, IN_RECORD)                \
    M(alloc_flags, ALLOC_FLAGS, 832, 1, IN_RECORD)                    \
    M(alloc_flags_2, ALLOC_FLAGS_2, 833, 1, IN_RECORD)                \
    M(capture_pointer, CAPTURE_POINTER, 872, 8, IN_RECORD)            \
    M(new_type, NEW_TYPE, 1040, 1, IN_RECORD)                         \
    M(new_slot, NEW_SLOT, 1056, 8, IN_RECORD)                         \
    M(scratch_result, SCRATCH_RESULT, 1064, 8, IN_RECORD)             \
    M(new_data_offset, NEW_DATA_OFFSET, 1072, 8, IN_RECORD)           \
    M(new_count, NEW_COUNT, 1088, 8, IN_RECORD)                       \
    M(new_element_size, NEW_ELEMENT_SIZE, 1096, 1, IN_RECORD)         \
    M(new_extra_offset, NEW_EXTRA_OFFSET, 1104, 8, IN_RECORD)         \
    M(bit_position, BIT_POSITION, 1112, 8, IN_RECORD)                 \
    M(spare_control_record, SPARE_CONTROL_RECORD, 1128, 24, IN_RECORD) \
    M(extended_registers, EXTENDED_REGISTERS, 1152, 64, IN_RECORD)    \
    M(compaction_threshold, COMPACTION_THRESHOLD, 5280, 8, IN_RECORD) \
    M(object_table, OBJECT_TABLE, 5560, 8, IN_FILE_FORMAT)            \
    M(current_class, CURRENT_CLASS, 5568, 8, IN_RECORD)               \
    M(member_object, MEMBER_OBJECT, 5576, 8, IN_RECORD)               \
    M(symbol_count, SYMBOL_COUNT, 6596, 2, IN_FILE_FORMAT)            \
    M(bucket_size, BUCKET_SIZE, 6598, 2, IN_FILE_FORMAT)

// F(NAME, position, bytes, use)
#define WORKSPACE_RECORD_FIELDS(F)                                      \
    /* header of every workspace image: version, format letters (both   \
       the same), byte-order mark; then ws_id; then the lock */         \
    F(IMAGE_VERSION, 0, 2, IN_FILE_FORMAT)                              \
    F(IMAGE_LETTERS, 2, 2, IN_FILE_FORMAT)                              \
    F(IMAGE_MARK, 4, 2, IN_FILE_FORMAT)                                 \
    F(IMAGE_LOCK, 18, 8, IN_FILE_FORMAT)                                \
    /* i64: library of the identification */                            \
    F(ID_LIBRARY, 456, 8, IN_FILE_FORMAT)                               \
    /* u64: KB asked for packaged applications */                       \
    F(PACKAGED_SIZE, 536, 8, IN_FILE_FORMAT)                            \
    /* u64: bytes of the workspace area */                              \
    F(WORKSPACE_SIZE, 544, 8, IN_FILE_FORMAT)                           \
    /* u32: milliseconds since midnight */                              \
    F(SAVE_TIME, 560, 4, IN_FILE_FORMAT)                                \
    /* u32: month×10000 + day×100 + (year−2000) */                  \
    F(SAVE_DATE, 564, 4, IN_FILE_FORMAT)                                \
    /* u16: time style low byte, date style high byte */                \
    F(TIME_FORMAT, 568, 2, IN_FILE_FORMAT)                              \
    /* ExtendedValue × 2: the residue's modulus and value, which       \
       encode reads back after the registers have been used */          \
    F(EXT_RESIDUE_MODULUS, 1216, 16, IN_RECORD)                         \
    F(EXT_RESIDUE_VALUE, 1232, 16, IN_RECORD)                           \
    /* u32: ⎕RL */                                                    \
    F(RANDOM_LINK, 1280, 4, IN_FILE_FORMAT)                             \
    /* u32: packed number of the function line being defined */         \
    F(DEFINITION_LINE_NUMBER, 1536, 4, IN_RECORD)                       \
    /* values-only number scan: count, payload, type */                 \
    F(SCAN_COUNT, 1552, 8, IN_RECORD)                                   \
    F(SCAN_PAYLOAD, 1560, 8, IN_RECORD)                                 \
    F(SCAN_TYPE, 1568, 1, IN_RECORD)                                    \
    /* u8: first token of the statement; u8: assignment restrictions */ \
    F(STATEMENT_KEYWORD, 2048, 1, IN_RECORD)                            \
    F(ASSIGN_FLAGS, 2049, 1, IN_RECORD)                                 \
    /* system-command parse results: flags u16, library i64, lock,      \
       listing range (two counted names), counted name and a blank */   \
    F(COMMAND_FLAGS, 3072, 2, IN_RECORD)                                \
    F(COMMAND_LIBRARY, 3080, 8, IN_RECORD)                              \
    F(COMMAND_LOCK, 3088, 8, IN_RECORD)                                 \
    F(LISTING_FIRST, 3096, 32, IN_RECORD)                               \
    F(LISTING_LAST, 3128, 32, IN_RECORD)                                \
    F(COMMAND_NAME, 3160, 168, IN_RECORD)                               \
    /* element cursors (ElementCursor × 3), argument slots u64 × 2,   \
       argument domain u32, function code of the running primitive */   \
    F(LEFT_CURSOR, 3328, 72, IN_RECORD)                                 \
    F(RIGHT_CURSOR, 3400, 72, IN_RECORD)                                \
    F(RESULT_CURSOR, 3472, 72, IN_RECORD)                               \
    F(LEFT_ARGUMENT_SLOT, 3544, 8, IN_RECORD)                           \
    F(RIGHT_ARGUMENT_SLOT, 3552, 8, IN_RECORD)                          \
    F(ARGUMENT_DOMAIN, 3560, 4, IN_RECORD)                              \
    F(FUNCTION_CODE, 3564, 4, IN_RECORD)                                \
    /* StackItem: the descriptor of ∊ for selective assignment */     \
    F(ENLIST_DESCRIPTOR, 3840, 16, IN_RECORD)                           \
    /* call descriptor u16 × 6, valence u16, frame kind u8,            \
       execution-of-text mode u8 */                                     \
    F(CALL_DESCRIPTOR, 4352, 12, IN_RECORD)                             \
    F(CALL_VALENCE, 4364, 2, IN_RECORD)                                 \
    F(FRAME_KIND, 4366, 1, IN_RECORD)                                   \
    F(TEXT_MODE, 4367, 1, IN_RECORD)                                    \
    /* system function's code field u16 and valence u8 */               \
    F(SYSFN_CODE_FIELD, 4368, 2, IN_RECORD)                             \
    F(SYSFN_VALENCE, 4370, 1, IN_RECORD)                                \
    /* function definition: line increment u32, function u64, line-     \
       edit column u16, replaced header record u64 and its class u8 */  \
    F(DEFINITION_INCREMENT, 4608, 4, IN_RECORD)                         \
    F(DEFINITION_FUNCTION, 4616, 8, IN_RECORD)                          \
    F(LINE_EDIT_COLUMN, 4624, 2, IN_RECORD)                             \
    F(FIX_REPLACED, 4632, 8, IN_RECORD)                                 \
    F(FIX_REPLACED_CLASS, 4640, 1, IN_RECORD)                           \
    /* execution of text: mode u8, caller's line index u16, outcome's   \
       event type u16 × 2 and value (StackItem) */                     \
    F(EXECUTE_MODE, 5120, 1, IN_RECORD)                                 \
    F(CALLER_LINE_INDEX, 5122, 2, IN_RECORD)                            \
    F(EC_EVENT, 5124, 4, IN_RECORD)                                     \
    F(EC_VALUE, 5128, 16, IN_RECORD)                                    \
    /* records held (owner kind 0): the defined operator being called,  \
       from the frame push to the binding of its operand names; and a   \
       primitive operand with an axis list while its dispatcher applies \
       it (0 at every other time, an error abandoning it included) */   \
    F(OPERATOR_RECORD, 5144, 8, IN_RECORD)                              \
    F(AXIS_LIST_RECORD, 5152, 8, IN_RECORD)                             \
    /* full workspace identification: count byte, up to 255 chars */    \
    F(FULL_ID, 5304, 256, IN_FILE_FORMAT)                               \
    /* object model: serial counter (u32 high word, then u32 low) */    \
    F(OBJECT_SERIAL, 5584, 8, IN_RECORD)                                \
    /* u64: non-zero while a class definition is open */                \
    F(OPEN_CLASS, 5592, 8, IN_FILE_FORMAT)                              \
    /* symbol token u16 of the class being defined; flags u8 (bit 7:    \
       the collector is sweeping); a method put in its name for a call  \
       not yet entered: the name's previous value u64 (owner: this      \
       field), its class byte and its symbol token u16 (0: none); a     \
       name's meaning set aside while a method of the class being       \
       defined is defined (object_hooks.h); the symbol token u16 of     \
       the field a running field line of the class assigns; the object  \
       of the level the field line runs at, given back at its end */    \
    F(DEFINED_CLASS_TOKEN, 5600, 2, IN_RECORD)                          \
    F(OBJECT_FLAGS, 5602, 1, IN_RECORD)                                 \
    F(FIELD_LINE_TOKEN, 5604, 2, IN_RECORD)                             \
    F(PENDING_METHOD_VALUE, 5608, 8, IN_RECORD)                         \
    F(PENDING_METHOD_CLASS, 5616, 1, IN_RECORD)                         \
    F(PENDING_METHOD_TOKEN, 5618, 2, IN_RECORD)                         \
    F(SET_ASIDE_RECORD, 5624, 24, IN_RECORD)                            \
    F(FIELD_LINE_OBJECT, 5648, 8, IN_RECORD)                            \
    /* session folding u8 and the ⎕CONF items 6 (two bytes), 9, 7 */  \
    F(OUTPUT_UNFOLDED, 6400, 1, IN_FILE_FORMAT)                         \
    F(CONF_OUTPUT_MODE, 6401, 1, IN_FILE_FORMAT)                        \
    F(CONF_OUTPUT_STYLE, 6402, 1, IN_FILE_FORMAT)                       \
    F(CONF_SECOND_SWITCH, 6403, 1, IN_FILE_FORMAT)                      \
    F(CONF_NUMBER, 6408, 8, IN_FILE_FORMAT)

// V(NAME, FIELD, offset in FIELD, bytes)
#define WORKSPACE_RECORD_VIEWS(V)                                     \
    /* the name buffer: the name looked up (as a name item), the text  \
       buffer (u16 count, characters from the fifth byte), the grade   \
       handler's direction and collating flag, and the system-command  \
       parser's command word (up to 60 characters and an end byte),    \
       editor name (count byte, up to 60 characters and a blank) and   \
       editor form u16 */                                              \
    V(NAME_ITEM, NAME_BUFFER, 0, 16)                                  \
    V(TEXT_BUFFER_LENGTH, NAME_BUFFER, 0, 2)                          \
    V(TEXT_BUFFER_CHARS, NAME_BUFFER, 4, 196)                         \
    V(GRADE_DIRECTION, NAME_BUFFER, 0, 2)                             \
    V(GRADE_COLLATING, NAME_BUFFER, 4, 2)                             \
    V(COMMAND_WORD, NAME_BUFFER, 0, 61)                               \
    V(EDIT_NAME, NAME_BUFFER, 78, 62)                                 \
    V(EDIT_FORM, NAME_BUFFER, 198, 2)                                 \
    /* the result register's value word */                            \
    V(RESULT_VALUE, RESULT_REGISTER, 8, 8)                            \
    /* ExtendedValue registers A, B, R and ⎕CT */                     \
    V(EXT_A, EXTENDED_REGISTERS, 0, 16)                               \
    V(EXT_B, EXTENDED_REGISTERS, 16, 16)                              \
    V(EXT_R, EXTENDED_REGISTERS, 32, 16)                              \
    V(EXT_CT, EXTENDED_REGISTERS, 48, 16)

#define WORKSPACE_MEMBER_POSITION(member, NAME, position, bytes, use) \
    inline constexpr uint64_t NAME##_POS = position;
#define WORKSPACE_FIELD_POSITION(NAME, position, bytes, use) inline constexpr uint64_t NAME##_POS = position;
#define WORKSPACE_VIEW_POSITION(NAME, FIELD, offset, bytes) \
    inline constexpr uint64_t NAME##_POS = FIELD##_POS + offset;
WORKSPACE_RECORD_MEMBERS(WORKSPACE_MEMBER_POSITION)
WORKSPACE_RECORD_FIELDS(WORKSPACE_FIELD_POSITION)
WORKSPACE_RECORD_VIEWS(WORKSPACE_VIEW_POSITION)
#undef WORKSPACE_MEMBER_POSITION
#undef WORKSPACE_FIELD_POSITION
#undef WORKSPACE_VIEW_POSITION

struct WorkspaceField {
    uint64_t position;
    uint64_t bytes;
    WorkspaceFieldUse use;
};

#define WORKSPACE_MEMBER_ROW(member, NAME, position, bytes, use) {position, bytes, use},
#define WORKSPACE_FIELD_ROW(NAME, position, bytes, use) {position, bytes, use},
inline constexpr WorkspaceField WORKSPACE_FIELDS[] = {
    WORKSPACE_RECORD_MEMBERS(WORKSPACE_MEMBER_ROW) WORKSPACE_RECORD_FIELDS(WORKSPACE_FIELD_ROW)};
#undef WORKSPACE_MEMBER_ROW
#undef WORKSPACE_FIELD_ROW

// The field that starts at `position`; {0, 0} when none does.
constexpr WorkspaceField workspace_field_at(uint64_t position) {
    for (const WorkspaceField& f : WORKSPACE_FIELDS)
        if (f.position == position) return f;
    return {0, 0, IN_RECORD};
}

// The width of the field that starts at `position`.
constexpr uint64_t workspace_field_bytes(uint64_t position) { return workspace_field_at(position).bytes; }

constexpr bool workspace_fields_disjoint() {
    constexpr size_t n = sizeof WORKSPACE_FIELDS / sizeof WORKSPACE_FIELDS[0];
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const WorkspaceField& a = WORKSPACE_FIELDS[i];
            const WorkspaceField& b = WORKSPACE_FIELDS[j];
            if (a.position < b.position + b.bytes && b.position < a.position + a.bytes) return false;
        }
    return true;
}

constexpr bool workspace_fields_inside_record() {
    for (const WorkspaceField& f : WORKSPACE_FIELDS)
        if (f.bytes == 0 || f.position + f.bytes > WORKSPACE_RECORD_BYTES) return false;
    return true;
}

static_assert(workspace_fields_disjoint(), "two fields of the workspace record share a byte");
static_assert(workspace_fields_inside_record(), "a field lies outside the workspace record");

#define WORKSPACE_VIEW_INSIDE(NAME, FIELD, offset, bytes)                           \
    static_assert(workspace_field_bytes(FIELD##_POS) >= offset + bytes && bytes > 0, \
                  #NAME " does not lie inside " #FIELD);
WORKSPACE_RECORD_VIEWS(WORKSPACE_VIEW_INSIDE)
#undef WORKSPACE_VIEW_INSIDE
