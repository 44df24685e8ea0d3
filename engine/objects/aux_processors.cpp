// Auxiliary processors: the processor table, library loading, shared
// variables and the logical-unit ties.
#include "engine/objects/aux_processors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/plugin_abi.h"
#include "engine/core/calls.h"
#include "engine/core/upper_routines.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/form_results.h"
#include "platform/config_store.h"
#include "platform/plugin_library.h"

namespace {

// Shared variables and logical-unit ties draw on this one pool. When it is used up, an offer
// answers NOT_COUPLED and a tie open fails with TEXT_NO_SLOT.
constexpr unsigned PROCESSOR_SLOTS = 200;
// Ties 1 to 99 are chosen by the caller of the unit operations, and those from 100 up are handed
// out by ap_offer. The ranges must not meet, since both kinds are looked up in the same table by
// number alone.
constexpr int64_t FIRST_SHARED_TIE = 100;
constexpr int64_t FIRST_UNIT_TIE = 1;
constexpr int64_t LAST_UNIT_TIE = 99;
// The characters of a variable's name that reach the processor.
constexpr uint64_t OFFER_NAME_LIMIT = 30;
// The longest library names that an assignment to a processor-3 variable
// and a tie open may give.
constexpr uint64_t ASSIGNED_NAME_LIMIT = 511;
constexpr uint64_t OPENED_NAME_LIMIT = 512;
// Free workspace a reference needs.
constexpr uint64_t REFERENCE_FREE_MINIMUM = 100;
constexpr int32_t FAILED = -1;
constexpr const char* PROCESSOR_FOLDER = "processors";
// Offset of the 8-byte tie in a shared value block's data; the 4-byte processor number is at
// offset 0.
constexpr uint64_t LINK_TIE = 8;

// Operations of logical unit 20.
enum UnitOperation : int64_t { UNIT_OPEN = 1, UNIT_CLOSE = 2, UNIT_CALL = 3, UNIT_TIES = 4, UNIT_NAMES = 5 };

// Messages kept in the table.
constexpr const char* TEXT_INITIALISATION = "processor initialisation error";
constexpr const char* TEXT_DUPLICATE_TIE = "duplicate tie number";
constexpr const char* TEXT_NO_SLOT = "number of processors limit exceeded";
constexpr const char* TEXT_INVALID_TIE = "invalid tie number";

// One running processor. The state area belongs to the slot and not to the library, so a library
// loaded into two slots works on two separate states.
struct AuxProcessorSlot {
    int64_t tie = 0;           // 0: a free slot
    std::string library_name;  // empty for a processor-3 slot without a library
    KOVA_processor_fn entry = nullptr;
    // Null while a processor-3 variable waits for its library. `entry` is null then too, so
    // ap_assign, ap_retract and reference_shared_variable test this field before they call the
    // processor.
    void* library = nullptr;
    alignas(8) uint8_t state[KOVA_AP_STATE_BYTES] = {};
};

struct ProcessorTable {
    AuxProcessorSlot slots[PROCESSOR_SLOTS];
    int32_t error_flag = 0;
    std::string error_text;
    // Counts up only, so a retracted variable's number is not given to a later one and a stale
    // link finds no slot.
    int64_t next_shared_tie = FIRST_SHARED_TIE;
};

ProcessorTable& table() { return task_part<ProcessorTable>(PART_AUX_PROCESSORS); }

// Hands `code` back so that a caller can record the text and return in one statement. Failures
// returned without it, such as ERR_DOMAIN for a bad library name, leave the earlier text standing.
uint32_t note_failure(const char* text, uint32_t code) {
    table().error_flag = FAILED;
    table().error_text = text;
    return code;
}

// The slot of `tie`; tie 0 finds a free slot.  Null when there is none.
AuxProcessorSlot* find_processor_by_tie(int64_t tie) {
    // A free slot holds tie 0, so the same search serves both uses. A caller that wants a real tie
    // must rule out 0 first, or it would be given a free slot whose entry point is null.
    for (AuxProcessorSlot& s : table().slots)
        if (s.tie == tie) return &s;
    return nullptr;
}

// Resets the tie, entry point, name and state together. The processor is not told, so a
// KOVA_AP_CLOSE call has to come before this, while the entry point and state are still there.
void unload_processor(AuxProcessorSlot& s) { s = AuxProcessorSlot{}; }

// 0; 88 when no library of that name loads; 44 when it has no entry point.
uint32_t load_processor_library(const std::string& file, AuxProcessorSlot& s, bool processor_folder) {
    // The name is tried as given first. Only the numbered processors of ap_offer fall back to the
    // program's processor folder; names given by the user do not.
    void* library = load_library(file);
    if (!library && processor_folder) library = load_library_from_folder(program_path(PROCESSOR_FOLDER, ""), file);
    if (!library) return ERR_LOGICAL_UNIT_NOT_FOUND;
    void* entry = find_library_entry(library, KOVA_AP_ENTRY_NAME);
    if (!entry) return ERR_COMPONENT_NOT_IN_FILE;
    // The slot is touched only once both the library and its entry point are found, so a failed
    // load leaves it as it was. A successful load sets its tie to 0, and the caller must store the
    // tie afterwards.
    unload_processor(s);
    s.library = library;
    s.entry = reinterpret_cast<KOVA_processor_fn>(entry);
    s.library_name = file;
    return 0;
}

// Calls the slot's processor, the printing callbacks reaching `ws`.
uint32_t call_processor(AuxProcessorSlot& s, int64_t operation, void* argument, int64_t size, int64_t extra,
                        int64_t tie, Workspace* ws) {
    PluginCallScope scope(ws);
    // The tie is passed by itself and not read from the slot, because ap_offer and open_unit_tie
    // store it there only after KOVA_AP_INITIALISE has succeeded.
    return uint32_t(s.entry(operation, argument, size, s.state, host_routines.front_end(), extra, tie, &exported_procs));
}

// Raises a processor's answer as the error of a shared-variable operation.
void raise_answer(uint32_t answer, Workspace* ws) {
    if (answer != 0) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
}

int64_t ap_offer(int64_t processor, const std::string& name, int64_t& tie, Workspace* ws) {
    // The number is taken before anything can fail, so `tie` is set even when the answer is
    // NOT_COUPLED, and a failed offer uses up its number.
    tie = table().next_shared_tie++;
    AuxProcessorSlot* s = find_processor_by_tie(0);
    if (!s) return NOT_COUPLED;
    // Nothing is loaded yet: the slot is only claimed under its tie, and the first ap_assign to
    // the variable supplies the library's name.
    if (processor == OFFERING_PROCESSOR) {
        unload_processor(*s);
        s->tie = tie;
        return FULLY_COUPLED;
    }
    char file[32];
    std::snprintf(file, sizeof file, KOVA_AP_LIBRARY_PATTERN, int(processor));
    if (load_processor_library(file, *s, true) != 0) return NOT_COUPLED;
    // The processor takes a writable pointer, so it gets a copy of the name. The size goes as 0;
    // the string's terminating zero marks the end.
    std::string text = name;
    if (call_processor(*s, KOVA_AP_INITIALISE, text.data(), 0, 0, tie, ws) != 0) {
        note_failure(TEXT_INITIALISATION, 0);
        unload_processor(*s);
        return NOT_COUPLED;
    }
    // Storing the tie is what claims the slot. Until here it still counts as free, so the failure
    // paths have no tie to take back.
    s->tie = tie;
    return FULLY_COUPLED;
}

uint32_t ap_assign(int64_t tie, uint64_t value, Workspace* ws) {
    AuxProcessorSlot* s = tie != 0 ? find_processor_by_tie(tie) : nullptr;
    if (!s) return ERR_VALUE;
    RecordBuffer copy = copy_array_out(value, ws);
    if (s->library) return call_processor(*s, KOVA_AP_ASSIGN, copy.record(), 0, 0, tie, ws);
    // The first assignment to a variable shared with processor 3 names the
    // library that serves it.
    const uint8_t* r = copy.bytes();
    // The name must be a character vector: a scalar gives ERR_DOMAIN. An empty vector, or one of
    // 512 characters, gives ERR_LENGTH.
    if (record_type(r) != WSOBJ_CHAR || record_rank(r) != 1) return ERR_DOMAIN;
    uint64_t n = record_count(r);
    if (n < 1 || n > ASSIGNED_NAME_LIMIT) return ERR_LENGTH;
    std::string file = apl_to_host(record_data(r), n);
    // On failure the slot keeps its tie and has no library, so the next assignment can try another
    // name.
    if (uint32_t e = load_processor_library(file, *s, false)) return e;
    // The load has just reset the slot, so the tie is put back; without it the variable could no
    // longer find its processor.
    s->tie = tie;
    uint32_t answer = call_processor(*s, KOVA_AP_INITIALISE, nullptr, 0, 0, tie, ws);
    if (answer != 0) {
        // The variable stays shared, waiting for a library that starts.
        unload_processor(*s);
        s->tie = tie;
    }
    return answer;
}

// Calls the processor of `s` for a value written into a buffer of `size`
// bytes less the reserve, and makes the checked value the newest array.
uint32_t reference_into_workspace(AuxProcessorSlot& s, uint64_t size, int64_t extra, Workspace* ws) {
    // Both numbers are unsigned, so without this test a small `size` would make the subtraction
    // below wrap round to an enormous room.
    if (size < KOVA_RESULT_AREA_RESERVE) return ERR_WS_FULL;
    uint64_t room = size - KOVA_RESULT_AREA_RESERVE;
    RecordBuffer area(room);
    // The processor writes into a buffer outside the workspace, so a failing call or a malformed
    // record leaves no partly built array behind.
    if (uint32_t answer = call_processor(s, KOVA_AP_REFERENCE, area.record(), int64_t(room), extra, s.tie, ws))
        return answer;
    // The record is checked against `room` before it is adopted, since its type, rank and counts
    // come from the processor.
    if (check_wsobj_record(area.bytes(), room, false) != 0) return ERR_DOMAIN;
    adopt_wsobj_result(area.bytes(), ws);
    return 0;
}

uint32_t ap_retract(int64_t tie, Workspace* ws) {
    AuxProcessorSlot* s = tie != 0 ? find_processor_by_tie(tie) : nullptr;
    // An unknown tie is answered like a successful retraction, so retracting the same variable
    // twice changes nothing the second time.
    if (!s) return FULLY_COUPLED;
    // The answer to the close is ignored: the slot is freed whether or not the processor reports a
    // failure.
    if (s->library) call_processor(*s, KOVA_AP_CLOSE, nullptr, 0, 0, tie, ws);
    unload_processor(*s);
    return FULLY_COUPLED;
}

// Applies `f` to the link of every shared variable of the symbol table.
template <class F>
void for_each_shared_variable(Workspace* ws, F f) {
    for (uint64_t k = 0; k < ws->symbol_count; ++k) {
        uint64_t rel = USER_SYMBOL_POS - SYSVAR_TABLE_POS + sizeof(SymbolEntry) * k;
        const SymbolEntry& e = symbol_at(ws, rel);
        // Masking with 0x7F drops the top bit of the class, so a shared variable is found whether
        // or not that bit is set. Entries whose value is 0 are passed over, and `f` may therefore
        // count on a value block.
        if (e.length != 0 && (e.name_class & 0x7F) == NC_SHARED_VARIABLE && e.value != 0) f(rel);
    }
}

uint32_t open_unit_tie(int64_t tie, uint64_t value, Workspace* ws) {
    // Tested before a slot is looked for, so two slots never come to hold the same unit tie, which
    // find_processor_by_tie could not tell apart.
    if (find_processor_by_tie(tie)) return note_failure(TEXT_DUPLICATE_TIE, ERR_FILE_IO);
    AuxProcessorSlot* s = find_processor_by_tie(0);
    if (!s) return note_failure(TEXT_NO_SLOT, ERR_FILE_IO);
    RecordBuffer copy = copy_array_out(value, ws);
    const uint8_t* r = copy.bytes();
    if (record_type(r) != WSOBJ_CHAR || record_rank(r) != 1) return ERR_DOMAIN;
    uint64_t n = record_count(r);
    if (n > OPENED_NAME_LIMIT) return ERR_LENGTH;
    if (uint32_t e = load_processor_library(apl_to_host(record_data(r), n), *s, false)) return e;
    // Unlike ap_assign, which passes null, this gives the processor the whole name record as its
    // argument. The processor's own answer becomes the error code, beside the fixed text.
    if (uint32_t answer = call_processor(*s, KOVA_AP_INITIALISE, copy.record(), 0, 0, tie, ws)) {
        unload_processor(*s);
        return note_failure(TEXT_INITIALISATION, answer);
    }
    s->tie = tie;
    return 0;
}

uint32_t ap_file_operation(int64_t operation, int64_t tie, uint64_t value, Workspace* ws) {
    // Operations 4 and 5 only report, and are served by ap_tie_operation.
    if (operation < UNIT_OPEN || operation > UNIT_CALL) return ERR_NONCE;
    // The range test also keeps unit operations off the shared variables: tie 100 is refused even
    // when a variable holds it.
    if (tie < FIRST_UNIT_TIE || tie > LAST_UNIT_TIE) return note_failure(TEXT_INVALID_TIE, ERR_FILE_IO);
    if (operation == UNIT_OPEN) return open_unit_tie(tie, value, ws);
    AuxProcessorSlot* s = find_processor_by_tie(tie);
    if (!s) return note_failure(TEXT_INVALID_TIE, ERR_FILE_IO);
    if (operation == UNIT_CLOSE) {
        call_processor(*s, KOVA_AP_CLOSE, nullptr, 0, 0, tie, ws);
        unload_processor(*s);
        return 0;
    }
    // This is the first half of a unit call: the value goes in as an assignment. The result is
    // fetched separately, by UNIT_CALL in ap_tie_operation, which sends KOVA_AP_REFERENCE.
    RecordBuffer copy = copy_array_out(value, ws);
    return call_processor(*s, KOVA_AP_ASSIGN, copy.record(), 0, 0, tie, ws);
}

}  // namespace

SharedLink shared_link(uint64_t value_block, Workspace* ws) {
    SharedLink link;
    link.processor = ws_load<uint32_t>(ws, value_block + BLOCK_DATA);
    link.tie = ws_load<int64_t>(ws, value_block + BLOCK_DATA + LINK_TIE);
    return link;
}

uint64_t new_shared_value_block(const SharedLink& link, Workspace* ws) {
    uint64_t b = alloc_block(SHARED_VALUE_BYTES, ws);
    // Clears what the block held before, so that the bytes between the processor number (0 to 3)
    // and the tie (from 8) are not left over from an earlier use.
    std::memset(ws_ptr(ws, b + BLOCK_DATA), 0, SHARED_VALUE_BYTES);
    ws_store<uint32_t>(ws, b + BLOCK_DATA, uint32_t(link.processor));
    ws_store<int64_t>(ws, b + BLOCK_DATA + LINK_TIE, link.tie);
    return b;
}

int64_t ap_offer_shared_variable(int64_t processor, const uint8_t* name, uint64_t length, int64_t& tie,
                                 Workspace* ws) {
    // Other processors take no slot and no tie number; the variable is simply left half coupled.
    if (!shares_fully(processor)) {
        tie = UNCOUPLED_TIE;
        return HALF_COUPLED;
    }
    // A name of 40 characters reaches the processor as its first 30.
    return ap_offer(processor, std::string(reinterpret_cast<const char*>(name), std::min(length, OFFER_NAME_LIMIT)),
                    tie, ws);
}

int64_t ap_retract_shared_variable(const SharedLink& link, Workspace* ws) {
    if (!shares_fully(link.processor)) return HALF_COUPLED;
    return ap_retract(link.tie, ws);
}

void reference_shared_variable(uint64_t rel, Workspace* ws) {
    SharedLink link = shared_link(symbol_at(ws, rel).value, ws);
    if (!shares_fully(link.processor)) raise_answer(ERR_VALUE, ws);
    // All the free workspace is offered as room for the value, because its size is not known until
    // the processor has answered.
    uint64_t free = free_workspace(ws);
    if (free < REFERENCE_FREE_MINIMUM) ws_full_error(ws);
    AuxProcessorSlot* s = link.tie != 0 ? find_processor_by_tie(link.tie) : nullptr;
    // A nonzero answer must not return from raise_answer: the next line uses `s` without a further
    // test.
    if (!s) raise_answer(ERR_VALUE, ws);
    if (!s->library) raise_answer(ERR_NONCE, ws);
    raise_answer(reference_into_workspace(*s, free, 0, ws), ws);
}

void assign_shared_variable(uint64_t rel, uint64_t value, Workspace* ws) {
    SharedLink link = shared_link(symbol_at(ws, rel).value, ws);
    if (!shares_fully(link.processor)) raise_answer(ERR_VALUE, ws);
    raise_answer(ap_assign(link.tie, value, ws), ws);
}

// Goes by the tie numbers in the table, so the unit ties 1 to 99 stay open. The names keep their
// value blocks, which release_shared_variable_values gives back.
void retract_all_shared_variables(Workspace* ws) {
    // Every shared variable of the task is one of this workspace's, global
    // or localised in a frame of its state indicator.
    for (AuxProcessorSlot& s : table().slots)
        if (s.tie >= FIRST_SHARED_TIE) ap_retract(s.tie, ws);
}

void stop_all_processors(Workspace* ws) {
    for (AuxProcessorSlot& s : table().slots)
        if (s.tie != 0) ap_retract(s.tie, ws);
}

// Works on the symbol alone and does not tell the processor, whose slot is freed by ap_retract.
// The value must not be 0, since it goes to free_block untested.
void undefine_shared_variable(uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    uint64_t value = e.value;
    bool shadowed = e.name_class & NC_SHADOWED;
    // The entry lets go of the block before it is freed, so the symbol does not point at a freed
    // block.
    e.value = 0;
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
    free_block(value, ws);
    if (!shadowed) release_shared_value(rel, ws);
}

void release_shared_variable_values(Workspace* ws) {
    for_each_shared_variable(ws, [ws](uint64_t rel) { undefine_shared_variable(rel, ws); });
    // A shared variable that a suspended function localised waits in its
    // frame's record, to become the name's meaning again when the function
    // returns: it loses its value there.
    for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws)) {
        for (unsigned i = 0; i < frame_record_count(ws, frame); ++i) {
            uint64_t record = frame_record(frame, i);
            uint8_t& cls = ws_ref<uint8_t>(ws, record + LREC_CLASS);
            if (ws_ref<uint8_t>(ws, record + LREC_KIND) != LREC_NAME ||
                (cls & 0x7F) != NC_SHARED_VARIABLE)
                continue;
            // The value may be 0 here, unlike in the symbol table walk, so it is tested before the
            // block is freed.
            uint64_t value = ws_load<uint64_t>(ws, record + LREC_VALUE);
            ws_store<uint64_t>(ws, record + LREC_VALUE, 0);
            cls = uint8_t((cls & NC_SHADOWED) | NC_UNDEFINED);
            if (value != 0) free_block(value, ws);
        }
    }
}

uint32_t ap_file_dispatch(int64_t operation, int64_t tie, uint64_t value, Workspace* ws) {
    uint32_t answer = ap_file_operation(operation, tie, value, ws);
    // Success clears the flag but not the text, so the last failure's message can still be read
    // afterwards.
    if (answer == 0) table().error_flag = 0;
    return answer;
}

uint32_t ap_tie_operation(int64_t operation, int64_t tie, int64_t extra, Workspace* ws) {
    switch (operation) {
        case UNIT_OPEN:
        case UNIT_CLOSE: {
            // Neither operation opens or closes anything here: both push the text of the last
            // recorded failure, which is empty when there has been none.
            std::vector<uint8_t> text = host_to_apl(table().error_text);
            // The room is tested first so that a shortage comes back as an answer code before any
            // array is pushed.
            if (free_workspace(ws) < KOVA_RESULT_AREA_RESERVE + simple_record_length(WSOBJ_CHAR, 1, text.size()))
                return ERR_WS_FULL;
            uint8_t* data = push_new_array(TYPE_CHAR, text.size(), {text.size()}, ws);
            if (!text.empty()) std::memcpy(data, text.data(), text.size());
            return 0;
        }
        case UNIT_CALL: {
            // The range is tested before the search because tie 0 would match a free slot, and a
            // tie from 100 up a shared variable.
            AuxProcessorSlot* s = tie >= FIRST_UNIT_TIE && tie <= LAST_UNIT_TIE ? find_processor_by_tie(tie) : nullptr;
            if (!s) return note_failure(TEXT_INVALID_TIE, ERR_FILE_IO);
            return reference_into_workspace(*s, free_workspace(ws), extra, ws);
        }
        case UNIT_TIES: {
            // The ties come in slot order, not sorted: tie 5 opened into the first slot and tie 2
            // into the second give 5 2.
            std::vector<int64_t> ties;
            for (const AuxProcessorSlot& s : table().slots)
                if (s.tie >= FIRST_UNIT_TIE && s.tie <= LAST_UNIT_TIE) ties.push_back(s.tie);
            push_integer_vector(ties.data(), ties.size(), ws);
            return 0;
        }
        case UNIT_NAMES: {
            std::vector<std::vector<uint8_t>> names;
            size_t width = 0;
            for (const AuxProcessorSlot& s : table().slots)
                if (s.tie >= FIRST_UNIT_TIE && s.tie <= LAST_UNIT_TIE) {
                    names.push_back(host_to_apl(s.library_name));
                    width = std::max(width, names.back().size());
                }
            // Filling with blanks first pads the shorter names. Names of 3 and 5 characters make a
            // 2 by 5 matrix of 10 characters, the second name starting at index 5. The rows follow
            // the same slot order as UNIT_TIES, so row and tie correspond.
            std::vector<uint8_t> rows(names.size() * width, APL_BLANK);
            for (size_t i = 0; i < names.size(); ++i) std::copy(names[i].begin(), names[i].end(), &rows[i * width]);
            push_character_matrix(names.size(), width, rows.data(), ws);
            return 0;
        }
        default: return ERR_NONCE;
    }
}

std::string processor_error_text() { return table().error_text; }
