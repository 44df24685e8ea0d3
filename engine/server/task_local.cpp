// The workspace operations of a task.
#include "engine/server/task_local.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/number_text.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/class_text.h"
#include "engine/objects/object_requests.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/server/session_io.h"
#include "engine/sysfns/boxed_display.h"
#include "engine/sysfns/host_functions.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/command_line.h"
#include "engine/workspace/name_commands.h"
#include "engine/workspace/overlays.h"
#include "engine/workspace/si_commands.h"

namespace {

// Obtains and replaces a task's workspace memory, and answers the front end's questions about the
// names, definitions, values, stop lines and settings in it. set_ws_size reserves the memory,
// init_task_workspace then makes it the task's workspace and runs the session, and
// allocate_workspace can later swap it for another size. Most queries name a symbol by its offset,
// which entry_of_name, find_name or next_item supplies; entry_position validates it and turns it
// into a relative position before the symbol or its value block is read. Values are mostly handed
// out as copies, but the plain variants point into the heap.
constexpr uint64_t KILOBYTE = 1024;
// Requested sizes are taken up to here, far beyond any memory, so that
// the tries that follow cannot overflow.
constexpr double LARGEST_REQUEST = 4611686018427387904.0;  // 2^62
constexpr std::u16string_view WORKSPACE_EXTENSION = u".aws";
// A name keeps its extension unless it has at least this many characters.
constexpr size_t SHORTEST_NAME_WITH_EXTENSION = 6;

uint64_t requested_bytes(double bytes) {
    // Written as a negated comparison so that NaN, like zero and negative sizes, gives 0. The cap
    // below comes before the conversion because a double too large for the integer type has no
    // defined result.
    if (!(bytes > 0)) return 0;
    return bytes >= LARGEST_REQUEST ? uint64_t(LARGEST_REQUEST) : uint64_t(bytes);
}

bool is_folder_separator(uint8_t code) {
    uint16_t c = apl_to_unicode(code);
    return c == u'/' || c == u'\\' || c == u':';
}

bool ends_in_workspace_extension(const uint8_t* name, size_t length) {
    // "ab.aws" has six characters and loses its extension; "a.aws" has five and keeps it. The test
    // also keeps the tail pointer from falling before the name.
    if (length < SHORTEST_NAME_WITH_EXTENSION) return false;
    const uint8_t* tail = name + length - WORKSPACE_EXTENSION.size();
    for (size_t i = 0; i < WORKSPACE_EXTENSION.size(); ++i) {
        uint16_t c = apl_to_unicode(tail[i]);
        if (c >= u'A' && c <= u'Z') c = uint16_t(c - u'A' + u'a');
        if (c != WORKSPACE_EXTENSION[i]) return false;
    }
    return true;
}

}  // namespace

// Asks for ever smaller sizes until the allocator succeeds or the size falls below the smallest
// allowed. `smallest` must be above zero, or a size of 0 would be tried forever. The size answered
// leaves out the slack.
WorkspaceMemory obtain_workspace_memory(uint64_t size, uint64_t smallest, WorkspaceAllocator allocate) {
    while (size >= smallest) {
        if (Workspace* memory = allocate(size + WORKSPACE_SLACK)) return {memory, size};
        // Three quarters, rounded down to whole kilobytes: 100 KB is followed by 75 KB and then 56
        // KB. A size capped at 2^62 can be tripled without leaving 64 bits.
        size = size * 3 / 4 / KILOBYTE * KILOBYTE;
    }
    return {};
}

APLTaskLocal::APLTaskLocal() { kind = TASK_KIND_LOCAL; }

APLTaskLocal::~APLTaskLocal() {
    free_workspace_image(owned_memory());
    ws = nullptr;
    workspace_memory = nullptr;
}

void APLTaskLocal::set_ws_size(double bytes) {
    // Only the first successful call counts; later ones leave the existing memory and its size
    // alone. When nothing can be obtained the task simply stays without memory.
    if (owned_memory()) return;
    WorkspaceMemory got = obtain_workspace_memory(requested_bytes(bytes), SMALLEST_WS_SIZE, allocate_workspace_image);
    if (!got.memory) return;
    workspace_memory = got.memory;
    workspace_size = got.size + WORKSPACE_SLACK;
}

int64_t APLTaskLocal::allocate_workspace(int64_t bytes) {
    // Rounded down to whole kilobytes, so 100000 bytes become 97 KB, or 99328. Zero and negative
    // requests become 0.
    uint64_t size = bytes > 0 ? uint64_t(bytes) / KILOBYTE * KILOBYTE : 0;
    Workspace* old = owned_memory();
    bool session_running = ws != nullptr;
    TaskArea kept{};
    // The task area lies inside the memory about to be freed, so it is copied by value first. The
    // rest of the old workspace is not carried over.
    if (old) kept = task_area(old);
    // The old memory goes before the new is requested, so the two need not fit side by side. The
    // pointers are cleared at once, so that nothing reaches the freed block if the allocation
    // fails.
    free_workspace_image(old);
    ws = nullptr;
    workspace_memory = nullptr;
    workspace_size = 0;

    WorkspaceMemory got = obtain_workspace_memory(size, SMALLEST_REALLOCATION, allocate_workspace_image);
    if (!got.memory) {
        report_out_of_memory(WORKSPACE_MEMORY);
        // end_session does not return, which is why the code below may use the new memory without
        // a further test.
        end_session(END_STATUS_NO_MEMORY);
    }
    if (old) {
        TaskArea& area = task_area(got.memory);
        // These two fields describe the block itself, so the new block's values must survive when
        // the old area is copied over it.
        kept.memory_end = area.memory_end;
        kept.workspace_size = area.workspace_size;
        area = kept;
    }
    workspace_memory = got.memory;
    // Before a session runs, ws stays null and init_task_workspace sets it later; during a session
    // it must follow the memory at once.
    if (session_running) ws = got.memory;
    workspace_size = got.size + WORKSPACE_SLACK;
    return int64_t(got.size);
}

double APLTaskLocal::get_ws_size() { return double(workspace_size) - double(WORKSPACE_SLACK); }

std::string APLTaskLocal::get_workspace_name() {
    if (!ws) return {};
    // The full name is a length byte followed by its text. For "/lib/abc.aws" the length is 12,
    // the last separator puts the start at 5, and cutting the extension from the remaining 7
    // characters leaves "abc".
    const uint8_t* id = ws_ptr(ws, FULL_ID_POS);
    const uint8_t* text = id + 1;
    size_t length = id[0];
    size_t start = length;
    while (start > 0 && !is_folder_separator(text[start - 1])) --start;
    text += start;
    length -= start;
    if (ends_in_workspace_extension(text, length)) length -= WORKSPACE_EXTENSION.size();
    return apl_to_host(text, length);
}

// The flags are narrowed to a signed 16-bit value, so a set bit 15 makes the answer negative.
int APLTaskLocal::get_state() { return ws ? int16_t(ws->state_flags) : 0; }

int APLTaskLocal::get_print_width() { return print_width; }

void APLTaskLocal::set_print_width(int width) {
    // A width out of range is ignored and the old one stays. An accepted width is also written to
    // the workspace's own variable, so that the task and APL code see the same value.
    if (width < MIN_PRINT_WIDTH || width > MAX_PRINT_WIDTH) return;
    print_width = width;
    if (ws) sysvar_entry(ws, SYSVAR_PW).value = uint64_t(width);
}

void APLTaskLocal::set_step_mode(int mode) { step_word = uint32_t(mode); }

int APLTaskLocal::get_max_path() { return MAX_PATH_LENGTH; }

void init_task_workspace(APLTaskLocal& task, StartWorkspace start) {
    // The memory must have been obtained before this call, since its task area is used without a
    // test.
    Workspace* memory = task.workspace_memory;
    TaskArea& area = task_area(memory);
    TaskArea fresh{};
    // Everything in the area starts afresh except the two fields that describe the memory block.
    fresh.memory_end = area.memory_end;
    fresh.workspace_size = area.workspace_size;
    fresh.extension_tag = EXTENSION_WORKSPACE;
    area = fresh;
    // The interpreter reaches the workspace through the task, so ws has to be set before
    // run_session starts.
    task.ws = memory;
    task.time_format = session_time_format(engine_start_up.prefs);
    run_session(std::move(start));
}

namespace {

// System variables and user names share one grid of 32-byte entries, the user names coming second.
// User entry 2 therefore lies 64 bytes beyond this base.
constexpr uint64_t USER_ENTRY_BASE = USER_SYMBOL_POS - SYSVAR_TABLE_POS;  // relative position of entry 0
constexpr uint64_t ENTRY_BYTES = 32;
// The top bit of the name class byte is not part of the class and is masked off before classes are
// compared.
constexpr uint8_t CLASS_MASK = 0x7F;
constexpr size_t NAME_TEXT_LIMIT = 100;
constexpr size_t ITEM_TEXT_LIMIT = 4095;
constexpr int STOP_LINE_TABLE = 4096;
constexpr int KIND_FUNCTION = 0;
constexpr int KIND_CHARACTER_MATRIX = 1;
constexpr int KIND_CLASS = 2;
constexpr int KIND_ERROR = -1;
constexpr int TIME_FORM_MASK = 0x7F;
constexpr int DATE_BEFORE_TIME = 0x80;
constexpr unsigned DATE_FORM_SHIFT = 8;

// Front-end name classes of 1011 and 1012.
enum FrontEndNameClass : int {
    FE_FUNCTIONS = 0,
    FE_VARIABLES = 1,
    FE_OBJECTS = 2,
};

uint64_t user_entry(uint64_t k) { return USER_ENTRY_BASE + ENTRY_BYTES * k; }
uint8_t entry_class(Workspace* ws, uint64_t rel) { return symbol_at(ws, rel).name_class & CLASS_MASK; }

int front_end_class(uint8_t cls) {
    if (is_defined_function_class(cls)) return FE_FUNCTIONS;
    if (cls == NC_VARIABLE) return FE_VARIABLES;
    if (cls == NC_OBJECT_REFERENCE) return FE_OBJECTS;
    return -1;
}

// The relative position of a symbol entry named by its offset from the
// base (a system variable's or a user name's), or nothing when the offset
// names no entry in use: the front end's offsets are checked before
// anything is read through them.
bool entry_position(Workspace* ws, uint32_t entry, uint64_t& rel) {
    // The lower bound is tested before the subtraction, which would otherwise wrap round. A null
    // workspace fails here too, so callers can rely on this one test.
    if (!ws || entry < SYSVAR_TABLE_POS) return false;
    uint64_t k = (entry - SYSVAR_TABLE_POS) / ENTRY_BYTES;
    // An offset 64 past the table's start is entry 2; one 40 past it falls inside an entry and is
    // refused, as is one beyond the last symbol. The length test below then refuses an unused
    // entry.
    if ((entry - SYSVAR_TABLE_POS) % ENTRY_BYTES != 0 || k >= USER_ENTRY_BASE / ENTRY_BYTES + ws->symbol_count)
        return false;
    rel = ENTRY_BYTES * k;
    return symbol_at(ws, rel).length != 0;
}

// The value block of an entry whose class owns one, or 0.
uint64_t entry_block(Workspace* ws, uint64_t rel) {
    const SymbolEntry& e = symbol_at(ws, rel);
    uint8_t cls = e.name_class & CLASS_MASK;
    // For other classes the value field is not taken as a block position. A position of zero or
    // past the top of the heap counts as no value.
    if (cls != NC_VARIABLE && !is_defined_function_class(cls)) return 0;
    if (e.value == 0 || e.value >= ws->heap_top) return 0;
    return e.value;
}

uint64_t variable_block(Workspace* ws, uint64_t rel) {
    return entry_class(ws, rel) == NC_VARIABLE ? entry_block(ws, rel) : 0;
}

uint64_t function_header(Workspace* ws, uint64_t rel) {
    return is_defined_function_class(entry_class(ws, rel)) ? entry_block(ws, rel) : 0;
}

std::string entry_name(Workspace* ws, uint64_t rel) {
    uint8_t name[MAX_NAME_LENGTH];
    unsigned n = symbol_name(rel, name, MAX_NAME_LENGTH, ws);
    return std::string(reinterpret_cast<const char*>(name), std::min(n, MAX_NAME_LENGTH));
}

// A character matrix's name and rows, each row without trailing blanks.
std::string matrix_text(Workspace* ws, uint64_t rel, uint64_t b) {
    std::string name = entry_name(ws, rel);
    return character_matrix_text(std::vector<uint8_t>(name.begin(), name.end()), b, ws);
}

// The fix time of a function: false when its header holds none.
bool function_stamp(Workspace* ws, uint64_t header, int32_t& time, int32_t& date) {
    uint32_t t = 0, d = 0;
    // On false both outputs keep what the caller put there: lookup_name then sets zeros, while
    // get_timestamp leaves the stamp's initial values.
    if (!function_fix_time(ws, header, t, d)) return false;
    time = int32_t(t);
    date = int32_t(d);
    return true;
}

// Sorts fixed-width rows in the order of their characters: equal rows are
// alike, so the block comes out the same whatever sort puts them in order.
void sort_rows(std::string& block, int rows, int width) {
    size_t w = size_t(width);
    if (rows < 2 || w == 0) return;
    std::string_view all(block);
    std::vector<std::string_view> order(static_cast<size_t>(rows));
    // The views point into `block`, so the sorted text is built in a separate string and replaces
    // the original only after the last view has been read.
    for (size_t i = 0; i < order.size(); ++i) order[i] = all.substr(i * w, w);
    std::sort(order.begin(), order.end());
    std::string sorted;
    sorted.reserve(block.size());
    for (std::string_view r : order) sorted += r;
    // Characters beyond the last full row keep their place at the end.
    sorted += all.substr(order.size() * w);
    block = std::move(sorted);
}

// A stand-alone array block built outside the workspace, in the layout the
// link's array writer reads.
struct BuiltArray {
    // The storage belongs to the caller. The pointer make returns is valid until that vector is
    // next changed.
    std::vector<uint8_t>& bytes;
    uint8_t* make(uint8_t type, unsigned rank, uint64_t n, const void* data, uint64_t data_bytes) {
        uint64_t header = ARRAY_SHAPE + 8 * uint64_t(rank);
        // The header is the fixed part plus 8 bytes for each axis. The block size is computed from
        // what lies beyond BLOCK_DATA, hence the subtraction.
        uint64_t size = block_size_for(header - BLOCK_DATA + data_bytes);
        bytes.assign(size, 0);
        uint8_t* b = bytes.data();
        store_le64(b + BLOCK_SIZE, size);
        b[ARRAY_TYPE] = type;
        // The rank field holds four times the rank, so a matrix stores 8.
        store_le16(b + ARRAY_RANK_FIELD, uint16_t(4 * rank));
        // Only a vector's length is filled in here. For a matrix the shape stays zero until the
        // caller writes both axes, as get_value_display does.
        if (rank == 1) store_le64(b + ARRAY_SHAPE, n);
        if (data_bytes) std::memcpy(b + header, data, data_bytes);
        return b;
    }
};

// The slot of a stored system variable named with its quad, or -1.
int system_variable_slot(std::string_view name) {
    // The index of a name in this table is its slot number, so the order must match the SYSVAR_
    // constants. Case is ignored: ⎕io and ⎕IO both give slot 1.
    static constexpr std::string_view NAMES[STORED_SYSVAR_COUNT] = {"LX", "IO", "PP", "PW", "RL", "CT",
                                                                    "HT", "FC", "PR", "CS", "MC"};
    constexpr std::string_view QUAD_GLYPH = "\u2395";
    if (name.substr(0, QUAD_GLYPH.size()) != QUAD_GLYPH) return -1;
    std::string letters(name.substr(QUAD_GLYPH.size()));
    for (char& c : letters) c = char(std::toupper(uint8_t(c)));
    for (unsigned i = 0; i < STORED_SYSVAR_COUNT; ++i)
        if (letters == NAMES[i]) return int(i);
    return -1;
}

uint8_t* copy_block(Workspace* ws, uint64_t b) {
    // The span may refer to this vector, so the vector must live until the bytes have been copied.
    std::vector<uint8_t> laid_out;
    std::span<const uint8_t> bytes = block_bytes_without_spare_room(ws, b, laid_out);
    // The caller takes ownership and must release the copy with delete[]; get_value does so
    // through a unique_ptr.
    uint8_t* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

}  // namespace

uint32_t APLTaskLocal::entry_of_name(const char* name) {
    if (!ws || !name) return 0;
    std::vector<uint8_t> apl = host_to_apl(first_characters(name, NAME_TEXT_LIMIT));
    // The length is checked before the name goes into the workspace's fixed-size name buffer.
    if (apl.empty() || apl.size() > MAX_NAME_LENGTH) return 0;
    // The lookup goes through the name buffer, which the interpreter may be
    // using where it waits for the front end.
    uint8_t kept[sizeof ws->name_buffer];
    std::memcpy(kept, ws->name_buffer, sizeof kept);
    put_name_in_buffer(apl.data(), unsigned(apl.size()), ws);
    SymbolLookup found = lookup_symbol(unsigned(apl.size()), ws);
    std::memcpy(ws->name_buffer, kept, sizeof kept);
    // The offset answered counts from the workspace's base, the form entry_position accepts; the
    // lookup's own position counts from the start of the table.
    return found.absent ? 0 : uint32_t(SYSVAR_TABLE_POS + found.position);
}

bool APLTaskLocal::ws_not_clear() {
    if (!ws) return false;
    std::string id = apl_to_utf8(ws->ws_id + 1, std::min<size_t>(ws->ws_id[0], SHORT_ID_LIMIT));
    // Any other name is enough to make the workspace not clear, even without symbols. Under the
    // clear name, one user entry in use is enough, whether or not it has a value.
    if (id != CLEAR_WORKSPACE_NAME) return true;
    for (uint64_t k = 0; k < ws->symbol_count; ++k)
        if (symbol_at(ws, user_entry(k)).length != 0) return true;
    return false;
}

int APLTaskLocal::get_index_origin() { return ws ? index_origin(ws) : 0; }

std::string APLTaskLocal::get_time_format() {
    std::string form(3, '0');
    form[0] = char('0' + (time_format >> DATE_FORM_SHIFT) % 10);
    form[1] = char('0' + (time_format & TIME_FORM_MASK) % 10);
    form[2] = (time_format & DATE_BEFORE_TIME) ? '1' : '0';
    return form;
}

NameCount APLTaskLocal::count_names(int name_class) {
    NameCount names;
    if (!ws) return names;
    for (uint64_t k = 0; k < ws->symbol_count; ++k) {
        uint64_t rel = user_entry(k);
        const SymbolEntry& e = symbol_at(ws, rel);
        if (e.length == 0 || front_end_class(entry_class(ws, rel)) != name_class) continue;
        // Functions and variables count only when they have a value, object references regardless.
        // get_text_block applies the same tests, so this count and longest name give the size of
        // the block to ask it for.
        if (name_class != FE_OBJECTS && !symbol_has_value(ws, rel)) continue;
        ++names.count;
        names.longest = std::max<int>(names.longest, e.length);
    }
    return names;
}

std::string APLTaskLocal::get_text_block(int name_class, int rows, int width) {
    if (!ws || rows <= 0 || width <= 0) return {};
    std::string block(size_t(rows) * size_t(width), char(APL_BLANK));
    int row = 0;
    for (uint64_t k = 0; k < ws->symbol_count && row < rows; ++k) {
        uint64_t rel = user_entry(k);
        if (symbol_at(ws, rel).length == 0 || front_end_class(entry_class(ws, rel)) != name_class) continue;
        if (name_class != FE_OBJECTS && !symbol_has_value(ws, rel)) continue;
        std::string name = entry_name(ws, rel);
        // As many characters are replaced as are put in, so the block keeps its size: a 3-letter
        // name in a row of 8 leaves 5 blanks, and a longer name is cut at the width.
        block.replace(size_t(row) * size_t(width), std::min(name.size(), size_t(width)), name, 0, size_t(width));
        ++row;
    }
    // All rows are sorted, including those left blank when there are fewer names than rows.
    sort_rows(block, rows, width);
    return block;
}

// Tries a class member first, then a class by name, then the symbol itself. A name that is unknown
// or undefined is answered as a function with empty text and not as an error.
DefinitionText APLTaskLocal::lookup_name(const char* name, bool allow_locked) {
    DefinitionText text;
    if (ws && member_definition_text(first_characters(name ? name : "", NAME_TEXT_LIMIT).c_str(), allow_locked, text, ws))
        return text;
    text.kind = KIND_FUNCTION;
    uint32_t entry = entry_of_name(name);
    uint64_t rel;
    if (!entry_position(ws, entry, rel) || entry_class(ws, rel) == NC_UNDEFINED) return text;
    if (class_definition_text(name, text, ws)) return text;
    // From here on the answer is an error unless a branch below completes, so locked functions,
    // failed listings and variables other than character matrices need no code of their own.
    text.kind = KIND_ERROR;
    if (entry_class(ws, rel) == NC_OBJECT_REFERENCE) {
        // A class: its class text, as ⎕CR gives it, a row a line.
        std::vector<std::vector<uint8_t>> rows;
        if (!class_text_rows(host_to_apl(first_characters(name, NAME_TEXT_LIMIT)), rows, ws)) return text;
        for (const std::vector<uint8_t>& row : rows) {
            if (!text.text.empty()) text.text += char(APL_CARRIAGE_RETURN);
            text.text.append(row.begin(), row.end());
        }
        text.kind = KIND_CLASS;
        return text;
    }
    if (uint64_t h = function_header(ws, rel)) {
        if ((block_flags(ws, h) & BF_LOCKED_HEADER) && !allow_locked) return text;
        std::string listed;
        if (!listed_function_text(h, ws, listed)) return text;
        // The listing ends its last line with a return, but in the answer returns only separate
        // lines.
        if (!listed.empty() && listed.back() == char(APL_CARRIAGE_RETURN)) listed.pop_back();
        if (!function_stamp(ws, h, text.time, text.date)) text.time = text.date = 0;
        text.text = std::move(listed);
        text.kind = KIND_FUNCTION;
    } else if (uint64_t b = variable_block(ws, rel); b && array_type(ws, b) == TYPE_CHAR && array_rank(ws, b) == 2) {
        text.text = matrix_text(ws, rel, b);
        text.kind = KIND_CHARACTER_MATRIX;
    }
    return text;
}

int APLTaskLocal::get_symbol_count() { return ws ? ws->symbol_count : 0; }

void APLTaskLocal::reset_iteration() { iteration_cursor = 0; }

uint32_t APLTaskLocal::next_item() {
    if (!ws) return 0;
    while (iteration_cursor < ws->symbol_count) {
        // The cursor moves on before the entry is tested, so unused entries are skipped and the
        // next call resumes behind the one answered. At the end each call answers 0 until
        // reset_iteration.
        uint64_t rel = user_entry(iteration_cursor++);
        if (symbol_at(ws, rel).length != 0) return uint32_t(SYSVAR_TABLE_POS + rel);
    }
    return 0;
}

uint32_t APLTaskLocal::find_name(const char* name) {
    if (!ws || !name) return 0;
    // System variables are recognised by their quad before the name is looked up as a symbol. Both
    // ways give an offset from the workspace's base.
    int slot = system_variable_slot(name);
    if (slot >= 0) return uint32_t(sysvar_entry_pos(unsigned(slot)));
    return entry_of_name(name);
}

std::string APLTaskLocal::get_item_name(uint32_t entry) {
    uint64_t rel;
    return entry_position(ws, entry, rel) ? entry_name(ws, rel) : std::string();
}

int APLTaskLocal::get_item_class(uint32_t entry) {
    uint64_t rel;
    // The byte is given unmasked, top bit included, unlike the class that entry_class answers.
    return entry_position(ws, entry, rel) ? symbol_at(ws, rel).name_class : 0;
}

int APLTaskLocal::get_item_flags(uint32_t entry) {
    uint64_t rel;
    if (!entry_position(ws, entry, rel)) return 0;
    // The flags are those of the value block, not of the symbol entry; 0 can mean no block as well
    // as no flags.
    uint64_t b = entry_block(ws, rel);
    return b ? block_flags(ws, b) : 0;
}

bool APLTaskLocal::can_chart_item(uint32_t entry) {
    uint64_t rel;
    if (!entry_position(ws, entry, rel)) return false;
    uint64_t b = variable_block(ws, rel);
    return b != 0 && value_can_be_charted(ws, b);
}

bool APLTaskLocal::is_editable(uint32_t entry) {
    uint64_t rel;
    return entry_position(ws, entry, rel) && symbol_has_value(ws, rel);
}

bool APLTaskLocal::has_latent_expression() { return ws && sysvar_entry(ws, SYSVAR_LX).value != 0; }

TaskResult<std::vector<int32_t>> APLTaskLocal::get_stop_lines(const char* name, int max) {
    bool missing = false;
    uint64_t h = ws ? stop_definition(name, missing) : 0;
    if (!h) return {ERR_DOMAIN, {}};
    if (block_flags(ws, h) & BF_LOCKED_HEADER) return {ERR_FILE_LOCKED, {}};
    max = std::clamp(max, 0, STOP_LINE_TABLE);
    // The header takes one place of `max`: with a `max` of 10 a function of nine lines passes and
    // one of ten is refused, however few of its lines have stops.
    if (function_line_count(ws, h) > uint64_t(std::max(max - 1, 0))) return {ERR_LENGTH, {}};
    TaskResult<std::vector<int32_t>> lines;
    int32_t number = 1;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r), ++number)
        if (block_flags(ws, r) & LINE_STOP) lines.value.push_back(number);
    return lines;
}

TaskResult<std::vector<int32_t>> APLTaskLocal::get_stop_lines_from(const char* name, int first, int max) {
    bool missing = false;
    uint64_t h = ws ? stop_definition(name, missing) : 0;
    if (!h) return {ERR_DOMAIN, {}};
    if (block_flags(ws, h) & BF_LOCKED_HEADER) return {ERR_FILE_LOCKED, {}};
    max = std::clamp(max, 0, STOP_LINE_TABLE);
    if (first < 1) return {ERR_DOMAIN, {}};
    const int64_t last = int64_t(first) + max - 2;
    TaskResult<std::vector<int32_t>> lines;
    int64_t number = first;
    for (uint64_t r = function_line_record(ws, h, uint64_t(first)); r != 0 && number <= last;
         r = next_line_record(ws, r), ++number)
        if (block_flags(ws, r) & LINE_STOP) lines.value.push_back(int32_t(number));
    return lines;
}

// A zero answer has two meanings that `missing` separates: true when there is no such name or
// method, false when the name exists but is not a function. set_stop_line reports them with
// different codes.
uint64_t APLTaskLocal::stop_definition(const char* name, bool& missing) {
    uint64_t h = 0;
    missing = false;
    // Class methods are tried first; once the name is taken as one, the symbol table is not
    // consulted, even if the method has no definition.
    if (class_method_definition(name ? name : "", h, ws)) {
        missing = h == 0;
        return h;
    }
    uint64_t rel;
    if (!entry_position(ws, entry_of_name(name), rel)) {
        missing = true;
        return 0;
    }
    return function_header(ws, rel);
}

int APLTaskLocal::set_stop_line(const char* name, int line, bool on) {
    bool missing = false;
    uint64_t h = ws ? stop_definition(name, missing) : 0;
    if (missing || !ws) return ERR_FILE_NOT_IN_SYSTEM;
    if (!h) return ERR_DOMAIN;
    if (block_flags(ws, h) & BF_LOCKED_HEADER) return ERR_FILE_LOCKED;
    uint64_t r = line >= 1 ? function_line_record(ws, h, uint64_t(line)) : 0;
    if (r == 0) return ERR_FILE_NOT_IN_SYSTEM;
    // The stop is one bit in the line's own record, changed in place; the function is not defined
    // again.
    if (on) block_flags(ws, r) |= LINE_STOP;
    else block_flags(ws, r) &= uint8_t(~LINE_STOP);
    return 0;
}

std::optional<std::string> APLTaskLocal::get_si_text(int levels, int names, int lines) {
    std::string text;
    if (!ws) return text;
    unsigned mode = (names ? SI_NAMES : SI_PLAIN) | (lines ? SI_LINES : SI_PLAIN);
    // Zero or fewer levels asks for the whole state indicator.
    uint64_t shown = levels > 0 ? uint64_t(levels) : UINT64_MAX;
    std::string listed;
    if (!printed_text(ws, [&] { display_state_indicator(shown, mode, ws); }, listed)) return std::nullopt;
    // The headings are padded for the session's columns; lines end bare.
    for (char c : listed) {
        // Blanks are removed backwards from each return until another character or the previous
        // return is met, so empty lines survive.
        if (c == char(APL_CARRIAGE_RETURN))
            while (!text.empty() && text.back() == char(APL_BLANK)) text.pop_back();
        text += c;
    }
    return text;
}

bool APLTaskLocal::no_current_line() { return ws && ws->line_number < 0; }

std::optional<std::string> APLTaskLocal::get_item_text(uint32_t entry) {
    uint64_t rel;
    if (!entry_position(ws, entry, rel)) return std::nullopt;
    uint64_t h = function_header(ws, rel);
    std::string listed;
    if (!h || !printed_text(ws, [&] { list_function_line(h, 0, false, ws); }, listed)) return std::nullopt;
    if (!listed.empty() && listed.back() == char(APL_CARRIAGE_RETURN)) listed.pop_back();
    return first_characters(apl_to_host(reinterpret_cast<const uint8_t*>(listed.data()), listed.size()).c_str(),
                            ITEM_TEXT_LIMIT);
}

TaskResult<std::unique_ptr<uint8_t[]>> APLTaskLocal::get_value(uint32_t entry) {
    uint64_t rel;
    uint64_t b = entry_position(ws, entry, rel) ? variable_block(ws, rel) : 0;
    if (!b) return {ERR_VALUE, nullptr};
    // The size is tested before the copy, so a value over the reply limit costs no memory.
    if (block_size(ws, b) > REPLY_VALUE_LIMIT) return {ERR_SYSTEM_LIMIT, nullptr};
    return {0, std::unique_ptr<uint8_t[]>(copy_block(ws, b))};
}

TaskResult<std::unique_ptr<uint8_t[]>> APLTaskLocal::get_value_by_name(const char* name) {
    if (name && system_variable_slot(name) >= 0) {
        uint8_t* value = get_ws_settings(name);
        if (!value) return {ERR_DOMAIN, nullptr};
        // get_ws_settings answers storage that its next call overwrites, so the caller is given a
        // copy sized by the block's own size field.
        uint64_t size = load_le64(value + BLOCK_SIZE);
        auto copy = std::make_unique_for_overwrite<uint8_t[]>(size);
        std::memcpy(copy.get(), value, size);
        return {0, std::move(copy)};
    }
    uint32_t entry = entry_of_name(name);
    uint64_t rel;
    // The class is tested here so that a function or an unknown name gives ERR_DOMAIN; get_value
    // alone would answer ERR_VALUE.
    if (!entry_position(ws, entry, rel) || entry_class(ws, rel) != NC_VARIABLE) return {ERR_DOMAIN, nullptr};
    return get_value(entry);
}

TaskResult<std::unique_ptr<uint8_t[]>> APLTaskLocal::get_value_display(const char* name, int rows, int columns) {
    uint32_t entry = entry_of_name(name);
    uint64_t rel;
    if (!entry_position(ws, entry, rel)) return {ERR_VALUE, nullptr};
    if (entry_class(ws, rel) != NC_VARIABLE) return {ERR_DOMAIN, nullptr};
    uint64_t b = entry_block(ws, rel);
    if (b == 0) return {ERR_VALUE, nullptr};
    if (is_overlay_block(ws, b)) return {ERR_DOMAIN, nullptr};
    CharPicture picture;
    // Negative window sizes are taken as 0 before the conversion to unsigned, which would make
    // them enormous.
    int code = display_rows_for_window(b, uint64_t(std::max(rows, 0)), uint64_t(std::max(columns, 0)), picture, ws);
    if (code != 0) return {code, nullptr};
    std::vector<uint8_t> bytes;
    uint8_t* made = BuiltArray{bytes}.make(TYPE_CHAR, 2, 0, picture.chars.data(), picture.chars.size());
    // make leaves a matrix's shape empty, so rows and then columns are written here, 8 bytes
    // apart.
    store_le64(made + ARRAY_SHAPE, picture.rows);
    store_le64(made + ARRAY_SHAPE + sizeof(uint64_t), picture.width);
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return {0, std::move(copy)};
}

uint8_t* APLTaskLocal::get_value_plain(uint32_t entry) {
    uint64_t rel;
    uint64_t b = entry_position(ws, entry, rel) ? variable_block(ws, rel) : 0;
    // This is the block inside the heap, not a copy. It must be used before anything moves or
    // replaces heap blocks, and it must not be freed.
    return b ? ws_ptr(ws, b) : nullptr;
}

uint8_t* APLTaskLocal::get_value_by_name_plain(const char* name) { return get_value_plain(entry_of_name(name)); }

uint8_t* APLTaskLocal::get_ws_settings(const char* system_name) {
    int slot = ws && system_name ? system_variable_slot(system_name) : -1;
    if (slot < 0) return nullptr;
    // Every value built or copied below lands in settings_value_, so a result lasts only until the
    // next call.
    BuiltArray built{settings_value_};
    const SymbolEntry& e = sysvar_entry(ws, unsigned(slot));
    switch (slot) {
    case SYSVAR_LX:
    case SYSVAR_FC:
        // These two variables hold a text block. Without one the answer is an empty character
        // vector and not a failure.
        if (e.value != 0 && e.value < ws->heap_top) {
            uint64_t size = block_size(ws, e.value);
            settings_value_.assign(ws_ptr(ws, e.value), ws_ptr(ws, e.value) + size);
            return settings_value_.data();
        }
        return built.make(TYPE_CHAR, 1, 0, nullptr, 0);
    case SYSVAR_CT: {
        double ct = comparison_tolerance(ws);
        return built.make(TYPE_FLOAT, 0, 1, &ct, sizeof ct);
    }
    case SYSVAR_RL: {
        int64_t link = random_link(ws);
        return built.make(TYPE_INT, 0, 1, &link, sizeof link);
    }
    case SYSVAR_PR: {
        uint16_t code = prompt_replacement();
        uint8_t c = uint8_t(code);
        // The test uses the full 16-bit code, not the narrowed byte. No replacement gives an empty
        // vector, a replacement a character scalar.
        if (code == NO_PROMPT_REPLACEMENT) return built.make(TYPE_CHAR, 1, 0, nullptr, 0);
        return built.make(TYPE_CHAR, 0, 1, &c, 1);
    }
    case SYSVAR_HT:
        // No value is offered for this variable, which get_value_by_name turns into ERR_DOMAIN.
        return nullptr;
    default: {
        // The remaining variables keep their integer directly in the symbol entry, so there is no
        // block to read.
        int64_t v = int64_t(e.value);
        return built.make(TYPE_INT, 0, 1, &v, sizeof v);
    }
    }
}

void APLTaskLocal::set_retain_white_space(int flag) {
    // The setting lives in the task area: allocate_workspace carries it over to new memory, while
    // init_task_workspace resets it along with the rest. Without memory the call does nothing.
    if (Workspace* memory = owned_memory()) task_area(memory).keep_source_text = flag != 0 ? 1 : 0;
}

bool APLTaskLocal::poll_r_events() { return poll_r_bridge_events(); }

uint32_t APLTaskLocal::get_value_type(uint32_t entry) {
    uint64_t rel;
    uint64_t b = entry_position(ws, entry, rel) ? variable_block(ws, rel) : 0;
    return b ? array_header_word(ws, b) : 0;
}

TaskResult<ChangeStamp> APLTaskLocal::get_timestamp(const char* name) {
    uint64_t rel;
    if (!entry_position(ws, entry_of_name(name), rel)) return {ERR_VALUE, {}};
    TaskResult<ChangeStamp> stamp;
    // Classes are tried before functions, because function_header finds nothing for a class and
    // the answer would be ERR_DOMAIN.
    if (class_change_stamp(name, stamp.value.time, stamp.value.date, ws)) return stamp;
    uint64_t h = function_header(ws, rel);
    if (!h) return {ERR_DOMAIN, {}};
    // The result is not tested: a function without a fix time still succeeds and keeps the stamp's
    // initial values.
    function_stamp(ws, h, stamp.value.time, stamp.value.date);
    return stamp;
}
