// The niladic system values.
#include "engine/sysfns/niladic_values.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/executor.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/sysfn_dispatch.h"
#include "engine/sysfns/sysfn_results.h"

namespace {

// Character constants of one code.
struct CharacterScalar {
    uint16_t code;
    uint8_t value;
};
// Some names share one character, as CODE_QUAD_L and CODE_QUAD_TCLF do, so each name has its own
// entry. quad_character_constant takes the first entry whose code matches and makes a scalar of
// its value.
constexpr CharacterScalar CHARACTER_SCALARS[] = {
    {CODE_QUAD_B, APL_BACKSPACE},   {CODE_QUAD_TCBS, APL_BACKSPACE},
    {CODE_QUAD_SMALL_B, 136},       {CODE_QUAD_I, 0},
    {CODE_QUAD_TCNUL, 0},           {CODE_QUAD_SMALL_I, 128},
    {CODE_QUAD_L, APL_LINE_FEED},   {CODE_QUAD_TCLF, APL_LINE_FEED},
    {CODE_QUAD_R, APL_CARRIAGE_RETURN}, {CODE_QUAD_TCNL, APL_CARRIAGE_RETURN},
    {CODE_QUAD_T, APL_TAB},         {CODE_QUAD_TCHT, APL_TAB},
    {CODE_QUAD_TCBEL, 135},         {CODE_QUAD_TCDEL, 255},
    {CODE_QUAD_TCESC, 155},         {CODE_QUAD_TCFF, 140},
    {CODE_QUAD_N, 1},
};

// Character vectors of consecutive codes.
struct CodeRun {
    uint16_t code;
    unsigned count;
    // The run covers first to first + count − 1. Codes are single bytes, so first + count must not
    // pass 256; the full character set, which starts at 0, takes that whole range.
    uint8_t first;
};
constexpr CodeRun CODE_RUNS[] = {
    {CODE_QUAD_A, 26, APL_LETTER_A},
    {CODE_QUAD_SMALL_A, 26, APL_SMALL_A},
    {CODE_QUAD_D, 10, APL_DIGIT_ZERO},
    {CODE_QUAD_AV, unsigned(APL_CHAR_CODES), 0},
};

// ⎕C: the control and line-drawing codes, then the delete code.
constexpr unsigned QUAD_C_RUN = 32;
// The run covers codes 128 to 159; with the delete code 255 after it the value has 33 elements.
constexpr uint8_t QUAD_C_FIRST = 128;
constexpr uint8_t QUAD_C_LAST = 255;

// Short character vectors.
constexpr uint8_t QUAD_TC_CHARS[] = {APL_BACKSPACE, APL_CARRIAGE_RETURN, APL_LINE_FEED};
constexpr uint8_t QUAD_Y_CHARS[] = {5, 6};

// Month and day names, blank-padded to nine characters; stored in small
// ASCII letters, which are the codes of the capital letters.
constexpr uint64_t NAME_WIDTH = 9;
// Each name must fill exactly nine characters, because name_matrix finds the rows by position
// alone: twelve names give 108 characters. One missing blank would shift every later row.
constexpr char MONTH_NAMES[] =
    "january  february march    april    may      june     july     august   september"
    "october  november december ";
// Seven names of nine characters, 63 in all. "wednesday" fills its row, so no blank separates it
// from "thursday".
constexpr char DAY_NAMES[] = "sunday   monday   tuesday  wednesdaythursday friday   saturday ";

// The niladic code of the name being run.
uint16_t running_code(Workspace* ws) {
    // begin_system_function stores the code field, which is four times the index of the name's
    // entry, so dividing by 4 gives the index back.
    return system_function_codes[current_system_function(ws) / 4].niladic;
}

void character_vector(const uint8_t* chars, uint64_t n, Workspace* ws) { push_character_vector(chars, n, ws); }

// The row count follows from the text's length: 108 bytes make a 12 by 9 matrix and 63 bytes a 7
// by 9 one. The bytes must not include the literal's closing null.
void name_matrix(const char* names, uint64_t bytes, Workspace* ws) {
    uint8_t* out = new_result_array(TYPE_CHAR, {bytes / NAME_WIDTH, NAME_WIDTH}, ws);
    std::memcpy(out, names, bytes);
}

}  // namespace

// One handler serves all the character constants: it looks up the running name's code first among
// the single characters, then among the runs, and last in the switch, which holds the values that
// fit neither table.
int quad_character_constant(Workspace* ws) {
    uint16_t code = running_code(ws);
    for (const CharacterScalar& s : CHARACTER_SCALARS) {
        if (s.code != code) continue;
        *new_result_array(TYPE_CHAR, {}, ws) = s.value;
        return niladic_result(ws);
    }
    for (const CodeRun& run : CODE_RUNS) {
        if (run.code != code) continue;
        fill_code_run(run.count, run.first, new_result_array(TYPE_CHAR, {run.count}, ws));
        return niladic_result(ws);
    }
    switch (code) {
        case CODE_QUAD_C: {
            // fill_code_run returns the position just after the last code it wrote, so the array
            // is made one element longer than the run and the delete code goes into that last
            // place.
            uint8_t* end = fill_code_run(QUAD_C_RUN, QUAD_C_FIRST, new_result_array(TYPE_CHAR, {QUAD_C_RUN + 1}, ws));
            *end = QUAD_C_LAST;
            break;
        }
        case CODE_QUAD_TC: character_vector(QUAD_TC_CHARS, sizeof QUAD_TC_CHARS, ws); break;
        case CODE_QUAD_SMALL_Y: character_vector(QUAD_Y_CHARS, sizeof QUAD_Y_CHARS, ws); break;
        // sizeof counts the literal's closing null, so one is taken off to leave whole rows of
        // nine.
        case CODE_QUAD_M: name_matrix(MONTH_NAMES, sizeof MONTH_NAMES - 1, ws); break;
        case CODE_QUAD_W: name_matrix(DAY_NAMES, sizeof DAY_NAMES - 1, ws); break;
        // Reached when a code is routed to this handler in the dispatch table but has no value
        // here; it raises NONCE ERROR.
        default: sysfn_not_built(ws);
    }
    return niladic_result(ws);
}

int quad_lc(Workspace* ws) {
    // The newest level's registers are the workspace's own; each older
    // level's were saved in the frame of the call made from it.  The
    // oldest level is immediate execution; levels of executed text and of
    // evaluated input are left out too.
    struct Level {
        int64_t line;
        uint8_t kind;
        uint16_t flags;
    };
    // The vector starts with the running level and then grows from newer to older, which is
    // already the order of the result.
    std::vector<Level> levels{{ws->line_number, frame_kind(ws), ws->state_flags}};
    for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws))
        levels.push_back({ws_load<int32_t>(ws, frame + SIF_LINE_NUMBER), ws_ref<uint8_t>(ws, frame + SIF_FRAME_KIND),
                          ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS)});
    levels.pop_back();
    std::vector<int64_t> lines;
    for (const Level& level : levels)
        if (level.kind != FRAME_KIND_EXECUTE && !(level.flags & SF_EVALUATED_INPUT)) lines.push_back(level.line);
    push_integer_vector(lines.data(), lines.size(), ws);
    return niladic_result(ws);
}

int quad_cl(Workspace* ws) {
    // With no frame the level is immediate execution. Executed text as the newest level also gives
    // 0, even when a function started it, whereas quad_lc skips that level and goes on to the
    // function's line.
    bool in_function = newest_si_frame(ws) != 0 && frame_kind(ws) != FRAME_KIND_EXECUTE;
    push_integer_scalar(in_function ? ws->line_number : 0, ws);
    return niladic_result(ws);
}

int quad_wa(Workspace* ws) {
    // The free space is the freed bytes plus the gap between heap top and stack top. The sum is
    // taken before the result is pushed, so it does not count the space of the result itself.
    push_integer_scalar(int64_t(ws->freed_bytes + (ws->stack_top - ws->heap_top)), ws);
    return niladic_result(ws);
}

int quad_wssize(Workspace* ws) {
    push_integer_scalar(int64_t(task_area(ws).workspace_size), ws);
    return niladic_result(ws);
}

int quad_symb(Workspace* ws) {
    // An entry of the user part of the symbol table counts as used when its name length is not 0.
    // The whole table is scanned on every call.
    int64_t used = 0;
    for (uint64_t i = 0; i < ws->symbol_count; ++i)
        if (ws_ref<SymbolEntry>(ws, USER_SYMBOL_POS + sizeof(SymbolEntry) * i).length != 0) ++used;
    int64_t values[] = {used, int64_t(ws->symbol_count)};
    push_integer_vector(values, 2, ws);
    return niladic_result(ws);
}

int quad_id(Workspace* ws) {
    push_integer_scalar(int64_t(getpid()), ws);
    return niladic_result(ws);
}

int quad_tt(Workspace* ws) {
    push_integer_scalar(QUAD_TT_TERMINAL, ws);
    return niladic_result(ws);
}

int quad_ts(Workspace* ws) {
    // The clock is read once and then split, so the date and the time belong to the same moment
    // even around midnight.
    const LocalTimeStamp now = local_time_stamp();
    int64_t values[TIME_STAMP_COUNT];
    split_date_time(now.time_of_day, now.date, values);
    push_integer_vector(values, TIME_STAMP_COUNT, ws);
    return niladic_result(ws);
}

int quad_time(Workspace* ws) {
    // The stamp has to be taken first, because the text is made from the workspace's time stamp;
    // without this step the text would show an earlier time.
    workspace_routines.stamp_current_time(ws);
    std::vector<uint8_t> text = utf8_to_apl(workspace_routines.time_stamp_text(ws));
    push_character_vector(text.data(), text.size(), ws);
    return niladic_result(ws);
}

int quad_ul(Workspace* ws) {
    push_integer_scalar(QUAD_UL_USERS, ws);
    return niladic_result(ws);
}
