// The system-command parser and command table.
//
// The parser checks the whole form of a command before any handler runs, so
// a rejected line changes nothing but the command-flags word and the parse
// results.
#include "engine/workspace/commands.h"

#include <array>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/editor_command.h"
#include "engine/core/number_text.h"
#include "engine/core/session_output.h"
#include "engine/core/tokeniser.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_services.h"
#include "engine/sysfns/boxed_display.h"
#include "engine/sysfns/host_functions.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/component_functions.h"
#include "engine/workspace/copy_commands.h"
#include "engine/workspace/file_ties.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/name_commands.h"
#include "engine/workspace/settings_commands.h"
#include "engine/workspace/si_commands.h"
#include "engine/workspace/transfer_files.h"
#include "engine/workspace/workspace_load.h"
#include "engine/workspace/workspace_save.h"

namespace {

// Characters of the APL code the parser looks for.
constexpr uint8_t APL_LETTER_K = 107;
constexpr uint8_t APL_LETTER_M = 109;
constexpr uint8_t APL_LETTER_G = 103;

// The library whose names may be paths.
constexpr int64_t PATH_LIBRARY = 99;
// Bytes of the text buffer cleared before a word is scanned into it, so that
// a word of two or three letters is followed by the padding of its key.
constexpr size_t WORD_CLEAR_BYTES = 8;
// Numbers are gathered in unsigned 64-bit variables but held to the signed maximum, so that a
// library number can be cast to int64_t without changing sign.
constexpr int64_t NUMBER_LIMIT = INT64_MAX;

constexpr const char* NOT_WITH_OPEN_DEFINITION = "NOT WITH OPEN DEFINITION";
constexpr const char* NOT_WITH_OPEN_CLASS_DEFINITION = "NOT WITH OPEN CLASS DEFINITION";
constexpr const char* WAS_TEXT = "WAS ";

// The bit transform of a lock key's characters.
constexpr uint8_t LOCK_CHARACTER_MASK = 0x5C;
constexpr unsigned LOCK_CHARACTER_ROTATION = 3;

// SYMBOLS: the table is made of groups of one entry per first letter.
constexpr uint64_t SYMBOL_GROUP = SYMBOL_BUCKETS;
// 32022 is 27 × 1186, a whole number of groups, so rounding an accepted size up to full groups
// can't pass the limit, and the result fits the 16-bit symbol count.
constexpr uint64_t SYMBOL_TABLE_LIMIT = 32022;
constexpr uint64_t SYMBOL_ENTRY_BYTES = sizeof(SymbolEntry);

// Gives cmd_incorrect_command the signature of a handler, so that a form a command doesn't allow
// is dispatched like any other. It passes on that function's own result, whereas reject() replaces
// it with COMMAND_REJECTED.
int incorrect_command(const CommandCall&, Workspace* ws) { return cmd_incorrect_command(ws); }

// Handler codes run on without a gap from CMD_HOST, so code minus CMD_HOST is the index: CMD_CLEAR
// is 1283, hence slot 2. A new code must stay between CMD_HOST and CMD_CODE_END.
constexpr size_t ROUTINE_COUNT = CMD_CODE_END - CMD_HOST;

// The routines by handler code, each code marked as it is given one: a
// function's address is not compared with null in a constant expression
// (the sanitizers' build refuses it), so the marks tell the gaps.
struct RoutineTable {
    std::array<CommandHandler, ROUTINE_COUNT> routines{};
    std::array<bool, ROUTINE_COUNT> given{};
    constexpr void put(uint32_t code, CommandHandler routine) {
        routines[code - CMD_HOST] = routine;
        given[code - CMD_HOST] = true;
    }
};

// The order of the calls doesn't matter, since each code fixes its own slot. A code added to the
// enumeration needs a line here.
constexpr std::array<CommandHandler, ROUTINE_COUNT> make_routine_table() {
    RoutineTable table;
    table.put(CMD_INCORRECT, incorrect_command);
    table.put(CMD_CLEAR, cmd_clear);
    table.put(CMD_CLEAR_SIZE, cmd_clear_size);
    table.put(CMD_OFF, end_task_and_shut_down);
    table.put(CMD_CONTINUE, cmd_continue);
    table.put(CMD_SYMBOLS_SET, cmd_symbols_set);
    table.put(CMD_HOST, cmd_host);
    table.put(CMD_LIB, cmd_lib);
    table.put(CMD_SAVE, cmd_save);
    table.put(CMD_SAVE_AS, cmd_save_as);
    table.put(CMD_LOAD, cmd_load);
    table.put(CMD_DROP, cmd_drop);
    table.put(CMD_WSID_SHOW, cmd_wsid_show);
    table.put(CMD_WSID_SET, cmd_wsid_set);
    table.put(CMD_TIME, cmd_time);
    table.put(CMD_SI, cmd_si);
    table.put(CMD_SI_LIMITED, cmd_si_limited);
    table.put(CMD_SIS, cmd_sis);
    table.put(CMD_SIS_LIMITED, cmd_sis_limited);
    table.put(CMD_SIV, cmd_siv);
    table.put(CMD_SIV_LIMITED, cmd_siv_limited);
    table.put(CMD_SICLEAR, cmd_siclear);
    table.put(CMD_SICLEAR_LEVELS, cmd_siclear_levels);
    table.put(CMD_LIB_DIRECTORY, cmd_lib_directory);
    table.put(CMD_EDIT, cmd_edit_plain);
    table.put(CMD_EDIT_NAME, cmd_edit);
    table.put(CMD_ORIGIN_SHOW, cmd_origin_show);
    table.put(CMD_ORIGIN_SET, cmd_origin_set);
    table.put(CMD_DIGITS_SHOW, cmd_digits_show);
    table.put(CMD_DIGITS_SET, cmd_digits_set);
    table.put(CMD_WIDTH_SHOW, cmd_width_show);
    table.put(CMD_WIDTH_SET, cmd_width_set);
    table.put(CMD_CS_SHOW, cmd_cs_show);
    table.put(CMD_CS_SET, cmd_cs_set);
    table.put(CMD_SYMBOLS_SHOW, cmd_symbols_show);
    table.put(CMD_TABS_SHOW, cmd_tabs_show);
    table.put(CMD_TABS_SET, cmd_tabs_set);
    table.put(CMD_FNS, cmd_fns);
    table.put(CMD_VARS, cmd_vars);
    table.put(CMD_OPS, cmd_ops);
    table.put(CMD_GRPS, cmd_grps);
    table.put(CMD_NMS, cmd_nms);
    table.put(CMD_FNS_FROM, cmd_fns_from);
    table.put(CMD_VARS_FROM, cmd_vars_from);
    table.put(CMD_OPS_FROM, cmd_ops_from);
    table.put(CMD_GRPS_FROM, cmd_grps_from);
    table.put(CMD_NMS_FROM, cmd_nms_from);
    table.put(CMD_CLASSES, cmd_classes);
    table.put(CMD_CLASSES_FROM, cmd_classes_from);
    table.put(CMD_REPARENT, cmd_reparent);
    table.put(CMD_GROUP, cmd_group);
    table.put(CMD_GRP, cmd_grp);
    table.put(CMD_ERASE, cmd_erase);
    table.put(CMD_COPY, cmd_copy);
    table.put(CMD_PCOPY, cmd_pcopy);
    table.put(CMD_COPY_NAMES, cmd_copy_names);
    // Both forms share one routine; run_handler sets copy_mode to 1 for this code, which is how
    // the routine tells them apart.
    table.put(CMD_PCOPY_NAMES, cmd_copy_names);
    table.put(CMD_DISPLAY, cmd_display);
    table.put(CMD_OUT, cmd_out);
    table.put(CMD_OUT_NAMES, cmd_out_names);
    table.put(CMD_IN, cmd_in);
    table.put(CMD_IN_NAMES, cmd_in_names);
    // Every handler code has its routine (a gap stops the compilation).
    for (bool given : table.given)
        if (!given) throw "a command handler code without its routine";
    return table.routines;
}

// Being constexpr, this forces the builder to run during compilation; that is what turns its throw
// into a build error rather than an exception at start-up.
constexpr std::array<CommandHandler, ROUTINE_COUNT> COMMAND_ROUTINES = make_routine_table();

void print_text_line(const char* utf8, Workspace* ws) {
    std::vector<uint8_t> text = utf8_to_apl(utf8);
    end_line_if_started(ws);
    print_chars(text.data(), text.size(), ws);
    print_newline(ws);
}

// Lets a parsing step print the message and leave with the rejection code in one return statement,
// whatever cmd_incorrect_command itself gives back.
int reject(Workspace* ws) {
    cmd_incorrect_command(ws);
    return COMMAND_REJECTED;
}

// The one way from the parser to a handler. copy_mode is set on every call, and the handler's
// result goes back unchanged to the caller of parse_system_command.
int run_handler(uint32_t code, CommandCall& call, Workspace* ws) {
    call.copy_mode = code == CMD_PCOPY_NAMES ? 1 : 0;
    return command_handler(code)(call, ws);
}

// Holds for the second and later characters of a word. A quad is not among them, so it can only
// stand first, and only where scan_word is told to allow it.
bool is_word_char(uint8_t c) {
    return is_name_letter(c) || is_digit_char(c) || c == APL_UNDERSCORE || c == APL_HIGH_MINUS || c == APL_POINT;
}

// Scans a word; stores at most COMMAND_WORD_LIMIT characters at `out` (none
// when null) followed by `terminator`.
uint8_t scan_word(CommandCursor& c, bool quad_first, uint8_t* out, uint8_t terminator, unsigned& length) {
    // The end of the line is reported as a blank, so callers need a single test for a properly
    // ended word. The buffer must hold COMMAND_WORD_LIMIT + 1 bytes: with the limit of 60, a
    // 70-letter word stores 60 characters, puts the terminator at index 60 and still moves the
    // cursor past all 70.
    length = 0;
    uint8_t stop = APL_BLANK;
    bool first = true;
    while (c.left > 0) {
        uint8_t ch = *c.text;
        bool accepted = first ? is_name_letter(ch) || (quad_first && ch == APL_QUAD) : is_word_char(ch);
        if (!accepted) {
            stop = ch;
            break;
        }
        if (out && length < COMMAND_WORD_LIMIT) out[length] = ch;
        // Counted even when nothing is stored, because scan_list_item passes a null buffer and
        // relies on the length to see whether there was a word at all.
        if (length < COMMAND_WORD_LIMIT) ++length;
        ++c.text;
        --c.left;
        first = false;
    }
    if (out) out[length] = terminator;
    return stop;
}

// scan_word stops at the first character it can't accept, so an item such as "A+B" would pass as
// "A" without this test.
bool at_item_end(const CommandCursor& c) { return c.left == 0 || is_blank_char(*c.text); }

// One item of a list form; false when it is malformed.
bool scan_list_item(CommandCursor& c, uint16_t flags) {
    // The cursor must stand on a character, since the parenthesis test reads it without looking at
    // c.left; parse_list calls this only after skip_blanks has found one.
    unsigned length = 0;
    if (flags & CMDF_TRANSFER) {
        scan_word(c, true, nullptr, 0, length);
    } else if ((flags & CMDF_GROUPS) && *c.text == APL_LEFT_PAREN) {
        ++c.text;
        --c.left;
        // Blanks are allowed inside the parentheses, but exactly one name is: "( ABC )" passes,
        // "()" fails on the zero length, and "(A B)" fails because B stands where the closing
        // parenthesis must be.
        if (skip_blanks(c)) return false;
        scan_word(c, false, nullptr, 0, length);
        if (length == 0 || skip_blanks(c) || *c.text != APL_RIGHT_PAREN) return false;
        ++c.text;
        --c.left;
    } else {
        scan_word(c, false, nullptr, 0, length);
    }
    return length > 0 && at_item_end(c);
}

// The list forms: every item is checked before the handler runs.
int parse_list(CommandCursor c, uint32_t code, CommandCall& call, Workspace* ws) {
    // Taken before the check moves the cursor, so the handler scans the same items again from the
    // first one.
    call.rest = c;
    // The body runs before the end test because callers arrive with the cursor on a non-blank
    // character; a list therefore has at least one item.
    do {
        if (!scan_list_item(c, call.flags)) return reject(ws);
    } while (!skip_blanks(c));
    return run_handler(code, call, ws);
}

// Reads digits, then at most one blank and a unit letter. "64 k" gives 64 × 1024 = 65536; without
// a letter the number is taken as it stands, and any blanks after it do no harm.
int parse_size(CommandCursor c, const SystemCommandEntry& entry, CommandCall& call, Workspace* ws) {
    uint64_t n = 0;
    unsigned digits = 0;
    for (; c.left > 0 && is_digit_char(*c.text); ++c.text, --c.left, ++digits) {
        unsigned d = *c.text - APL_DIGIT_ZERO;
        // Tested before the multiplication, so n * 10 + d can neither wrap nor pass NUMBER_LIMIT.
        if (n > (uint64_t(NUMBER_LIMIT) - d) / 10) return reject(ws);
        n = n * 10 + d;
    }
    if (digits == 0) return reject(ws);
    unsigned blanks = 0;
    for (; c.left > 0 && is_blank_char(*c.text); ++c.text, --c.left) ++blanks;
    if (c.left > 0) {
        uint64_t unit;
        // Clearing bit 7 lets an underbarred unit letter count as the plain one, as find_command
        // does for the command word.
        switch (*c.text & 0x7F) {
            case APL_LETTER_K: unit = uint64_t(1) << 10; break;
            case APL_LETTER_M: unit = uint64_t(1) << 20; break;
            case APL_LETTER_G: unit = uint64_t(1) << 30; break;
            default: return reject(ws);
        }
        // Dividing the limit avoids an overflowing product. For g the unit is 2^30, so the largest
        // number accepted is 2^33 − 1 = 8589934591.
        if (blanks > 1 || n > uint64_t(NUMBER_LIMIT) / unit) return reject(ws);
        n *= unit;
    }
    call.number = n;
    return run_handler(entry.code_one, call, ws);
}

// Checks the whole list but passes on only its first number and whether others follow. For "10 20
// 30" number is 10, more_numbers is true, and rest still starts at the 10 so that the handler can
// read them all.
int parse_number_list(CommandCursor c, const SystemCommandEntry& entry, CommandCall& call, Workspace* ws) {
    call.rest = c;
    uint64_t first = 0;
    if (!scan_command_number(c, first) || first == 0) return reject(ws);
    bool more = false;
    while (!skip_blanks(c)) {
        uint64_t n = 0;
        if (!scan_command_number(c, n) || n == 0) return reject(ws);
        more = true;
    }
    call.number = first;
    call.more_numbers = more;
    return run_handler(entry.code_one, call, ws);
}

// The command name, quoted or not.  Sets CMDF_PATH in `flags` as it goes;
// false when the name is malformed.
bool read_command_name(CommandCursor& c, uint16_t& flags, Workspace* ws) {
    // A colon means a lock key only after a library number other than 99. In "5 ws:key" the name
    // ends at the colon; in "c:ws", with no library, the colon belongs to the name and marks it as
    // a path.
    bool lock_may_follow = (flags & CMDF_LIBRARY_GIVEN) && command_library(ws) != PATH_LIBRARY;
    uint8_t* out = command_name(ws);
    unsigned n = 0;
    auto keep = [&](uint8_t ch) {
        if (ch == APL_BACKSLASH || ch == APL_SLASH || (ch == APL_COLON && !lock_may_follow)) flags |= CMDF_PATH;
        // A name that is too long is refused, not cut short as a word is, so a handler never works
        // on a different name from the one typed. The buffer needs one more byte for the blank
        // written after the name.
        if (n == COMMAND_NAME_LIMIT) return false;
        out[n++] = ch;
        return true;
    };
    // Quotes let a name contain blanks and, after a library number, a colon without starting a
    // lock key. A doubled quote stands for one, so 'it''s' is read as it's; only a single quote
    // ends the loop successfully.
    if (*c.text == APL_QUOTE) {
        ++c.text;
        --c.left;
        for (;;) {
            uint8_t ch = 0;
            if (!next_text_char(c, ch)) return false;
            if (ch == APL_QUOTE) {
                // next_text_char has already moved past the first quote, so the cursor is on the
                // character after it, if there is one.
                if (c.left == 0 || *c.text != APL_QUOTE) break;
                ++c.text;
                --c.left;
            }
            if (!keep(ch)) return false;
        }
    } else {
        while (c.left > 0 && !is_blank_char(*c.text)) {
            if (*c.text == APL_COLON && lock_may_follow) break;
            if (!keep(*c.text)) return false;
            ++c.text;
            --c.left;
        }
    }
    // Reached with nothing stored for '' and, where a lock may follow, for a line that goes
    // straight to ":key".
    if (n == 0) return false;
    out[n] = APL_BLANK;
    command_name_length(ws) = uint8_t(n);
    // Only library 99 may be combined with a path: "99 a/b" is accepted, "5 a/b" is malformed.
    return !((flags & CMDF_LIBRARY_GIVEN) && (flags & CMDF_PATH) && command_library(ws) != PATH_LIBRARY);
}

// The key after ":"; false when a character is neither a digit nor a letter.
bool read_lock_key(CommandCursor& c, Workspace* ws) {
    // Characters past the eighth are dropped but still checked, so a bad one anywhere rejects the
    // line. The array isn't cleared, which is why n goes along with it: scramble_lock_key reads no
    // further than that.
    uint8_t key[COMMAND_LOCK_BYTES];
    unsigned n = 0;
    for (; c.left > 0 && !is_blank_char(*c.text); ++c.text, --c.left) {
        uint8_t ch = *c.text;
        if (!is_digit_char(ch) && !is_name_letter(ch)) return false;
        if (n < COMMAND_LOCK_BYTES) key[n++] = ch;
    }
    scramble_lock_key(key, n, command_lock(ws));
    return true;
}

// Must run before any part of the argument is stored. The empty name keeps the form
// read_command_name leaves: the length without the blank, and a blank after the last character.
void clear_workspace_name_results(Workspace* ws) {
    std::memset(command_lock(ws), 0, COMMAND_LOCK_BYTES);
    editor_kind(ws) = 0;
    command_library(ws) = 0;
    command_name_length(ws) = 0;
    command_name(ws)[0] = APL_BLANK;
}

// Takes an optional library number, a name, an optional ":key" and, for some commands, a list of
// names. For "copy 5 ws:key A B" it stores library 5, name ws and the scrambled key, then hands "A
// B" to parse_list with the list code. `flags` refers to call.flags, so bits found on the way
// reach the handler too.
int parse_workspace_name(CommandCursor c, const SystemCommandEntry& entry, CommandCall& call, Workspace* ws) {
    clear_workspace_name_results(ws);
    uint16_t& flags = call.flags;
    if (is_digit_char(*c.text)) {
        uint64_t library = 0;
        // A word that begins with a digit has to be a number throughout: "3abc" alone is rejected.
        // A name beginning with a digit must be quoted or come after a library number.
        if (!scan_command_number(c, library)) return reject(ws);
        flags |= CMDF_LIBRARY_GIVEN;
        command_library(ws) = int64_t(library);
        // Capped instead of cut to 16 bits: 70000 becomes 65535, where plain truncation would turn
        // it into 4464, a different kind.
        if (flags & CMDF_EDIT) editor_kind(ws) = uint16_t(library > UINT16_MAX ? UINT16_MAX : library);
        command_flags(ws) = flags;
        // Among the commands, only LIB accepts a number with nothing after it; EDIT with just a
        // kind number is rejected here.
        if (skip_blanks(c)) return flags & CMDF_LIBRARY_ONLY ? run_handler(entry.code_one, call, ws) : reject(ws);
    }
    bool name_read;
    if (flags & CMDF_EDIT) {
        unsigned length = 0;
        // The stopping character needs no test at this point: in "AB+" the plus sign is left over,
        // and the check for trailing text after an EDIT name rejects the line.
        scan_word(c, false, editor_name(ws), APL_BLANK, length);
        editor_name_length(ws) = uint8_t(length);
        name_read = length > 0;
    } else {
        name_read = read_command_name(c, flags, ws);
    }
    // Stored before the name is judged, so the command-flags word shows the path and library bits
    // even when the line is rejected.
    command_flags(ws) = flags;
    if (!name_read) return reject(ws);

    if (skip_blanks(c)) return run_handler(entry.code_one, call, ws);
    if (flags & (CMDF_LIBRARY_ONLY | CMDF_EDIT)) return reject(ws);
    // Also reached without a library number, when blanks or a closing quote separate the name from
    // the colon, as in "ws :key".
    if (*c.text == APL_COLON) {
        ++c.text;
        --c.left;
        if (!read_lock_key(c, ws)) return reject(ws);
        if (skip_blanks(c)) return run_handler(entry.code_one, call, ws);
    }
    if (!(flags & CMDF_NAMES_AFTER_WS)) return reject(ws);
    return parse_list(c, entry.code_list, call, ws);
}

// Compares four bytes, so what follows a short word matters. "si" leaves s, i, blank, zero and
// "siv" leaves s, i, v, blank, which match different entries, while "loads" still finds LOAD.
const SystemCommandEntry* find_command(Workspace* ws) {
    uint8_t key[4];
    for (unsigned i = 0; i < 4; ++i) key[i] = command_word(ws)[i] & 0x7F;
    for (const SystemCommandEntry& e : system_command_table)
        if (std::memcmp(e.key, key, 4) == 0) return &e;
    return nullptr;
}

// An entry of length zero is an unused one. Resizing depends on there being no other kind, because
// the names are not redistributed over the new table.
bool any_user_name(Workspace* ws) {
    for (uint64_t i = 0; i < ws->symbol_count; ++i)
        if (ws_ref<SymbolEntry>(ws, USER_SYMBOL_POS + SYMBOL_ENTRY_BYTES * i).length != 0) return true;
    return false;
}

bool is_inside(uint64_t pos, uint64_t low, uint64_t high) { return pos >= low && pos < high; }

// Moves the whole heap, whose blocks are contiguous (no holes), by `delta`
// bytes and gives every moved block's owner its new offset.  Blocks owned
// by other heap blocks (member values, dependent lines) move with their
// owners, so back-references into the heap move too.  Blocks owned through
// fixed slots are given theirs first, so that the object table is in place
// before the objects it owns are.
void move_heap(int64_t delta, Workspace* ws) {
    uint64_t old_start = heap_start(ws);
    uint64_t old_top = ws->heap_top;
    // Each block has eight bytes in front of its position, which is also why the walks below step
    // by block_size + 8. Starting here brings the first block's header along.
    uint64_t low = old_start - 8;
    // The old and new ranges may overlap, so memcpy would not do. A negative delta works as well:
    // added to an unsigned offset it wraps round to the lower address.
    std::memmove(ws_ptr(ws, low + delta), ws_ptr(ws, low), old_top - low);
    note_line_chains_changed();
    uint64_t new_start = old_start + delta;
    uint64_t new_top = old_top + delta;
    for (uint64_t b = new_start; b < new_top; b += block_size(ws, b) + 8) {
        uint8_t kind = block_owner_kind(ws, b);
        // Back-references still hold offsets from before the move, hence the test against the old
        // bounds. Those pointing outside the heap, such as into the symbol table, stay as they
        // are.
        if (kind != OWNER_OBJECT && kind != OWNER_CLASS && is_inside(block_backref(ws, b), low, old_top))
            block_backref(ws, b) += delta;
    }
    // Pass 0 takes the blocks with fixed owners and pass 1 all the others. This has to follow the
    // walk above, since owning_slot needs back-references that are already corrected.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint64_t b = new_start; b < new_top; b += block_size(ws, b) + 8) {
            if ((block_owner_kind(ws, b) == OWNER_FIXED) != (pass == 0)) continue;
            ws_u64(ws, owning_slot(b, ws, HEAP_OWN_LOCATION)) = b;
        }
    }
    ws->heap_top = new_top;
}

}  // namespace

// Keys are in the APL character code, where the capital letters have the
// codes of ASCII's small letters.
const SystemCommandEntry system_command_table[SYSTEM_COMMAND_COUNT] = {
    {{'c', 'l', 'e', 'a'}, 0x4000, CMD_CLEAR, CMD_CLEAR_SIZE, CMD_INCORRECT},
    {{'s', 'a', 'v', 'e'}, 0x0008, CMD_SAVE, CMD_SAVE_AS, CMD_INCORRECT},
    {{'s', 's', 'a', 'v'}, 0x0048, CMD_SAVE, CMD_SAVE_AS, CMD_INCORRECT},
    {{'d', 'r', 'o', 'p'}, 0x0008, CMD_INCORRECT, CMD_DROP, CMD_INCORRECT},
    {{'s', 'd', 'r', 'o'}, 0x0048, CMD_INCORRECT, CMD_DROP, CMD_INCORRECT},
    {{'l', 'o', 'a', 'd'}, 0x0008, CMD_INCORRECT, CMD_LOAD, CMD_INCORRECT},
    {{'s', 'l', 'o', 'a'}, 0x0048, CMD_INCORRECT, CMD_LOAD, CMD_INCORRECT},
    {{'c', 'o', 'p', 'y'}, 0x2005, CMD_INCORRECT, CMD_COPY, CMD_COPY_NAMES},
    {{'s', 'c', 'o', 'p'}, 0x2045, CMD_INCORRECT, CMD_COPY, CMD_COPY_NAMES},
    {{'p', 'c', 'o', 'p'}, 0x2005, CMD_INCORRECT, CMD_PCOPY, CMD_PCOPY_NAMES},
    {{'s', 'p', 'c', 'o'}, 0x2045, CMD_INCORRECT, CMD_PCOPY, CMD_PCOPY_NAMES},
    {{'g', 'r', 'o', 'u'}, 0x0010, CMD_INCORRECT, CMD_INCORRECT, CMD_GROUP},
    {{'e', 'r', 'a', 's'}, 0x2010, CMD_INCORRECT, CMD_INCORRECT, CMD_ERASE},
    {{'o', 'r', 'i', 'g'}, 0x0020, CMD_ORIGIN_SHOW, CMD_ORIGIN_SET, CMD_INCORRECT},
    {{'d', 'i', 'g', 'i'}, 0x0020, CMD_DIGITS_SHOW, CMD_DIGITS_SET, CMD_INCORRECT},
    {{'t', 'a', 'b', 's'}, 0x0080, CMD_TABS_SHOW, CMD_TABS_SET, CMD_INCORRECT},
    {{'s', 'y', 'm', 'b'}, 0x0020, CMD_SYMBOLS_SHOW, CMD_SYMBOLS_SET, CMD_INCORRECT},
    {{'w', 'i', 'd', 't'}, 0x0020, CMD_WIDTH_SHOW, CMD_WIDTH_SET, CMD_INCORRECT},
    {{'w', 's', 'i', 'd'}, 0x0008, CMD_WSID_SHOW, CMD_WSID_SET, CMD_INCORRECT},
    {{'s', 'w', 's', 'i'}, 0x0048, CMD_WSID_SHOW, CMD_WSID_SET, CMD_INCORRECT},
    {{'f', 'n', 's', ' '}, 0x0010, CMD_FNS, CMD_INCORRECT, CMD_FNS_FROM},
    {{'v', 'a', 'r', 's'}, 0x0010, CMD_VARS, CMD_INCORRECT, CMD_VARS_FROM},
    {{'g', 'r', 'p', 's'}, 0x0010, CMD_GRPS, CMD_INCORRECT, CMD_GRPS_FROM},
    {{'g', 'r', 'p', ' '}, 0x0002, CMD_INCORRECT, CMD_GRP, CMD_INCORRECT},
    {{'s', 'i', ' ', 0}, 0x0020, CMD_SI, CMD_SI_LIMITED, CMD_INCORRECT},
    {{'s', 'i', 'v', ' '}, 0x0020, CMD_SIV, CMD_SIV_LIMITED, CMD_INCORRECT},
    {{'s', 'i', 'n', 'l'}, 0x0020, CMD_SIV, CMD_SIV_LIMITED, CMD_INCORRECT},
    {{'s', 'i', 'c', 'l'}, 0x0020, CMD_SICLEAR, CMD_SICLEAR_LEVELS, CMD_INCORRECT},
    {{'r', 'e', 's', 'e'}, 0x0020, CMD_SICLEAR, CMD_SICLEAR_LEVELS, CMD_INCORRECT},
    {{'s', 'i', 'c', ' '}, 0x0020, CMD_SICLEAR, CMD_SICLEAR_LEVELS, CMD_INCORRECT},
    {{'l', 'i', 'b', ' '}, 0x0108, CMD_LIB, CMD_LIB_DIRECTORY, CMD_INCORRECT},
    {{'o', 'f', 'f', ' '}, 0x0000, CMD_OFF, CMD_INCORRECT, CMD_INCORRECT},
    {{'c', 'o', 'n', 't'}, 0x0000, CMD_CONTINUE, CMD_INCORRECT, CMD_INCORRECT},
    {{'e', 'd', 'i', 't'}, 0x0209, CMD_EDIT, CMD_EDIT_NAME, CMD_INCORRECT},
    {{'x', 'l', 'o', 'a'}, 0x0408, CMD_INCORRECT, CMD_LOAD, CMD_INCORRECT},
    {{'c', 's', ' ', 0}, 0x0020, CMD_CS_SHOW, CMD_CS_SET, CMD_INCORRECT},
    {{'t', 'i', 'm', 'e'}, 0x0000, CMD_TIME, CMD_INCORRECT, CMD_INCORRECT},
    {{'i', 'n', ' ', 0}, 0x0805, CMD_INCORRECT, CMD_IN, CMD_IN_NAMES},
    {{'o', 'u', 't', ' '}, 0x0805, CMD_INCORRECT, CMD_OUT, CMD_OUT_NAMES},
    {{'o', 'p', 's', ' '}, 0x0010, CMD_OPS, CMD_INCORRECT, CMD_OPS_FROM},
    {{'n', 'm', 's', ' '}, 0x0010, CMD_NMS, CMD_INCORRECT, CMD_NMS_FROM},
    {{'h', 'o', 's', 't'}, 0x1000, CMD_HOST, CMD_INCORRECT, CMD_INCORRECT},
    {{'s', 'i', 's', ' '}, 0x0020, CMD_SIS, CMD_SIS_LIMITED, CMD_INCORRECT},
    {{'d', 'i', 's', 'p'}, 0x0002, CMD_INCORRECT, CMD_DISPLAY, CMD_INCORRECT},
    {{'c', 'l', 'a', 's'}, 0x0010, CMD_CLASSES, CMD_INCORRECT, CMD_CLASSES_FROM},
    {{'r', 'e', 'p', 'a'}, 0x0010, CMD_INCORRECT, CMD_INCORRECT, CMD_REPARENT},
};

// There is no range check: the code must be one of CommandCode, below CMD_CODE_END.
CommandHandler command_handler(uint32_t code) { return COMMAND_ROUTINES[code - CMD_HOST]; }

// Doesn't clear the buffer. Whoever looks the word up in the command table must do that first, or
// a short word keeps old characters in its key.
uint8_t scan_command_word(CommandCursor& c, unsigned& length, Workspace* ws) {
    return scan_word(c, false, command_word(ws), APL_BLANK, length);
}

uint8_t scan_command_token(CommandCursor& c, unsigned& length, Workspace* ws) {
    return scan_word(c, false, command_word(ws), 0, length);
}

uint8_t scan_command_name(CommandCursor& c, unsigned& length, Workspace* ws) {
    return scan_word(c, true, command_word(ws), APL_BLANK, length);
}

// On failure the cursor and n are left where the scan stopped, so neither may be used after a
// false result.
bool scan_command_number(CommandCursor& c, uint64_t& n) {
    n = 0;
    unsigned digits = 0;
    for (; c.left > 0 && !is_blank_char(*c.text); ++c.text, --c.left, ++digits) {
        if (!is_digit_char(*c.text)) return false;
        unsigned d = *c.text - APL_DIGIT_ZERO;
        // At n = 922337203685477580 a following 7 is accepted, giving exactly 2^63 − 1, but an 8
        // lowers the bound to 922337203685477579 and is refused.
        if (n > (uint64_t(NUMBER_LIMIT) - d) / 10) return false;
        n = n * 10 + d;
    }
    return digits > 0;
}

// Works in three steps: mask and rotate each character, sum along the bytes, then fold the last
// byte into the first two. For the single byte 0x61, the mask gives 0x3D and the rotation 0xE9;
// the sums make all eight bytes 0xE9; 0xE9E9 + 0xE9 is 0xEAD2, so the lock begins D2 EA.
void scramble_lock_key(const uint8_t* key, unsigned length, uint8_t lock[8]) {
    for (unsigned i = 0; i < COMMAND_LOCK_BYTES; ++i) {
        uint8_t b = 0;
        if (i < length) {
            uint8_t x = key[i] ^ LOCK_CHARACTER_MASK;
            b = uint8_t(x << LOCK_CHARACTER_ROTATION | x >> (8 - LOCK_CHARACTER_ROTATION));
        }
        lock[i] = b;
    }
    // Runs upwards in place, so each byte adds a predecessor that is already a sum, modulo 256,
    // and the last byte depends on every character used. Another direction would give different
    // locks.
    for (unsigned i = 1; i < COMMAND_LOCK_BYTES; ++i) lock[i] = uint8_t(lock[i] + lock[i - 1]);
    uint16_t w = uint16_t(lock[0] | lock[1] << 8);
    w = uint16_t(w + lock[COMMAND_LOCK_BYTES - 1]);
    lock[0] = uint8_t(w);
    lock[1] = uint8_t(w >> 8);
}

// Finds the command's entry, then picks the argument parser by its flag bits; the first bit that
// matches decides. `length` must be at least 1, as the ")" is skipped without a test.
int parse_system_command(const uint8_t* text, uint64_t length, Workspace* ws) {
    // The handlers may allocate, and a line given to the execute primitive
    // lives in the heap: they get the line from a copy of their own.
    std::vector<uint8_t> line(text + 1, text + length);
    // All cursors handed to handlers point into `line`, which is gone when this function returns,
    // so a handler must not keep one.
    CommandCursor c{line.data(), line.size()};
    if (skip_blanks(c)) {
        // For a lone ")" the prompt is printed here, and the result tells the caller not to print
        // another.
        print_prompt(ws);
        return COMMAND_NO_PROMPT;
    }

    // After "save", scanning "si" writes only s, i and a blank; the old e would remain as the
    // fourth character and the key would match no entry.
    std::memset(command_word(ws), 0, WORD_CLEAR_BYTES);
    unsigned word_length = 0;
    uint8_t stop = scan_command_word(c, word_length, ws);
    // The word must be ended by a blank or the end of the line, so "load+x" is rejected even
    // though its first four characters name a command.
    if (word_length == 0 || !is_blank_char(stop)) return reject(ws);
    const SystemCommandEntry* entry = find_command(ws);
    if (!entry) return reject(ws);

    CommandCall call{uint16_t(entry->flags), 0, c, false, 0};
    command_flags(ws) = call.flags;
    // A refusal here is not a malformed line: it prints its own message and returns COMMAND_DONE
    // instead of the rejection code.
    if (call.flags & CMDF_NO_OPEN_DEFINITION) {
        if (ws->state_flags & SF_DEFINING) {
            print_text_line(NOT_WITH_OPEN_DEFINITION, ws);
            return COMMAND_DONE;
        }
        if (class_being_defined(ws)) {
            print_text_line(NOT_WITH_OPEN_CLASS_DEFINITION, ws);
            return COMMAND_DONE;
        }
    }
    // Dispatched before any blanks are skipped, so the handler gets the rest of the line exactly
    // as it follows the command word, even when empty.
    if (call.flags & CMDF_HOST) return run_handler(entry->code_none, call, ws);
    if (skip_blanks(c)) {
        std::memset(ws_ptr(ws, LISTING_FIRST_POS), 0, LISTING_NAME_LIMIT + 1);
        std::memset(ws_ptr(ws, LISTING_LAST_POS), 0, LISTING_NAME_LIMIT + 1);
        // Commands that need an argument have CMD_INCORRECT as code_none, so a bare ")load" gets
        // the usual message through the table.
        return run_handler(entry->code_none, call, ws);
    }
    call.rest = c;

    if (call.flags & CMDF_NUMBER) {
        if (!scan_command_number(c, call.number) || !skip_blanks(c)) return reject(ws);
        return run_handler(entry->code_one, call, ws);
    }
    // Must come before the workspace-name parser: CMDF_SIZE and CMDF_LIBRARY_GIVEN are the same
    // bit, and there it would be taken for a library number already read.
    if (call.flags & CMDF_SIZE) return parse_size(c, *entry, call, ws);
    if (call.flags & CMDF_TOKEN) {
        // The argument replaces the command word in the same buffer, which is possible because the
        // entry has already been found. The handler finds the token there, ended by a zero, with
        // its length in call.number.
        std::memset(command_word(ws), 0, WORD_CLEAR_BYTES);
        unsigned token_length = 0;
        stop = scan_command_token(c, token_length, ws);
        if (token_length == 0 || !is_blank_char(stop) || !skip_blanks(c)) return reject(ws);
        call.number = token_length;
        return run_handler(entry->code_one, call, ws);
    }
    if (call.flags & CMDF_NAME_LIST) return parse_list(c, entry->code_list, call, ws);
    if (call.flags & CMDF_NUMBER_LIST) return parse_number_list(c, *entry, call, ws);
    // Commands without a form bit, such as OFF and TIME, also arrive here when something follows
    // them. A well-formed name leads to their code_one, CMD_INCORRECT, so the task isn't ended by
    // ")off x".
    return parse_workspace_name(c, *entry, call, ws);
}

// Has the int result of a handler only to fit the routine table; it ends in end_task_session and
// never returns.
int end_task_and_shut_down(const CommandCall&, Workspace* ws) {
    external_routines.stop_all_processors(ws);
    task_services().free_output_capture(task_services().task);
    close_all_ties();
    untie_all_component_files();
    if (ws) external_routines.close_all_bridges(ws);
    end_task_session();
}

// Compacts the heap, shifts it by the change in table size, then records the new size and prints
// the old one. Every refusal comes before the first byte is moved, so a rejected call leaves the
// table as it was.
int cmd_symbols_set(const CommandCall& call, Workspace* ws) {
    uint64_t n = call.number;
    // The heap moves with the table: only at immediate level with an empty
    // state indicator is nothing running that keeps a heap position.
    bool si_empty = ws->si_top == ws->stack_base - 8;
    if (n < 1 || n > SYMBOL_TABLE_LIMIT || (ws->state_flags & SF_EVALUATED_INPUT) || !si_empty || any_user_name(ws))
        return reject(ws);
    clear_error_info(ws);
    // move_heap steps from block to block and so needs a heap without holes; this must come first.
    // It also lowers heap_top as far as possible before the room is measured.
    compact_heap_now(ws);

    uint64_t old_size = ws->symbol_count;
    // Rounds up to whole groups: 27 gives 1 group and 27 entries, 28 gives 2 groups and 54. The
    // earlier test for n < 1 keeps n - 1 from wrapping.
    uint64_t groups = (n - 1) / SYMBOL_GROUP + 1;
    uint64_t size = SYMBOL_GROUP * groups;
    int64_t delta = int64_t(SYMBOL_ENTRY_BYTES * size) - int64_t(SYMBOL_ENTRY_BYTES * old_size);
    // Only growth can run out of room. The moved heap must end more than HEAP_MARGIN below the
    // stack.
    if (delta > 0 && ws->heap_top + uint64_t(delta) + HEAP_MARGIN >= ws->stack_top) return reject(ws);

    // The heap has to make way before the table grows, and the new entries are cleared only
    // afterwards, because until then their bytes still belong to heap blocks.
    move_heap(delta, ws);
    forget_symbol_index(ws);
    if (delta > 0)
        std::memset(ws_ptr(ws, USER_SYMBOL_POS + SYMBOL_ENTRY_BYTES * old_size), 0, uint64_t(delta));
    // Both fields change together: symbol_count is always SYMBOL_GROUP times bucket_size, the
    // number of entries for each first letter.
    ws->symbol_count = uint16_t(size);
    ws->bucket_size = uint16_t(groups);

    uint8_t digits[NUMBER_TEXT_MAX];
    std::vector<uint8_t> was = utf8_to_apl(WAS_TEXT);
    print_chars(was.data(), was.size(), ws);
    print_chars(digits, format_integer(int64_t(old_size), digits), ws);
    print_newline(ws);
    set_compaction_threshold(ws);
    return COMMAND_DONE;
}
