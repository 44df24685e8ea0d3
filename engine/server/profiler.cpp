// The profiler's state machine, its call tree and ⎕PROFILE.
#include "engine/server/profiler.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/executor.h"
#include "engine/objects/classes.h"
#include "engine/objects/object_model.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/server/engine_requests.h"
#include "engine/server/host_services.h"
#include "engine/sysfns/argument_routines.h"

namespace {

// push_profile_data adds this many items for each row. The two must change together, because
// push_data_matrix takes the column count from here but the element count from the items.
constexpr unsigned DATA_COLUMNS = 8;
constexpr unsigned STATE_VALUES = 5;
// The most contexts path_tokens collects, the running function included. One more makes it give
// up, and line_started then stops the profile.
constexpr unsigned SI_DEPTH_LIMIT = 1000;
// The least space between heap and stack with which push_profile_data starts its work; below it
// the request ends in a workspace full error.
constexpr uint64_t DATA_RESERVE = 5000;
// The length limits are compared with the count of APL characters, before the text is converted to
// UTF-8.
constexpr size_t KEYWORD_LIMIT = 99;
constexpr size_t DATA_NAME_LIMIT = 999;
constexpr size_t SAVE_NAME_LIMIT = 260;
constexpr unsigned NAME_BYTES = 256;
// Frames of execution of text and evaluated input are not levels of the
// path; a suspended level ends it.
constexpr uint16_t TEXT_LEVEL_FLAGS = SF_EXECUTING_TEXT | SF_CHARACTER_INPUT | SF_EVALUATED_INPUT;
// Values of the 1063 reply per node and per line.
constexpr unsigned ENTRY_VALUES = 7;
// Stands for a missing parent, child or sibling in replies, where 0 is the number of a real node.
constexpr int32_t NO_NODE = -1;

// One line's figures, in units of the selected clock. min starts at the largest value so that the
// first finished execution replaces it. Until then min is above max, which is why the reports send
// the smaller of the two and so show 0.
struct LineTotals {
    uint64_t count = 0;
    uint64_t self = 0;       // time in the line itself
    uint64_t total = 0;      // time including the functions it called
    uint64_t max = 0;
    uint64_t min = UINT64_MAX;
};

// A context: the function's symbol token in the low 16 bits and, for a
// method, the number of the class of the object it runs in from bit 32, so
// that a method's calls on every instance of a class count together.
using Context = uint64_t;
// Token 0x0123 in class number 5 gives 0x0000000500000123. A plain function leaves the upper half
// zero.
constexpr unsigned CONTEXT_OBJECT_SHIFT = 32;
constexpr Context CONTEXT_TOKEN_MASK = 0xFFFF;

// One function at one place in the call tree, so a function called from two callers has two nodes.
// Children are held by unique_ptr, which keeps a node's address fixed while its list grows. The
// raw parent pointers and Profile::path depend on that and are good until free_tree.
struct Node {
    Context token = 0;
    std::vector<uint8_t> name;
    uint64_t count = 0;
    std::vector<LineTotals> lines;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // The activation in progress: its current line and when it started.
    int current_line = -1;
    // The clock reading when current_line began; it has no meaning while current_line is -1.
    int64_t line_started = 0;
};

// The task's profile. The roots own the tree, and path points into it, outermost function first.
// call_pending carries a call event over to the next line start, where the called function's node
// is known.
struct Profile {
    std::vector<std::unique_ptr<Node>> roots;
    std::vector<Node*> path;
    int64_t last_reading = 0;
    bool call_pending = false;
    uint32_t sequence = 0;
};

Profile& profile() { return task_part<Profile>(PART_PROFILER); }

// May be null, and the functions that answer requests test for it.
ClockRecord* clocks() { return current_task_data().clocks.get(); }

// Uses the record without a test. It is reached from the hook and from profile_control, and the
// hook is installed only after profile_control has found a record.
int64_t clock_now() { return read_cpu_clock(*clocks()); }

// A clock that stood still or went back counts as 0; an unsigned subtraction would turn a step
// back into a huge time.
uint64_t elapsed_since(int64_t then, int64_t now) { return now > then ? uint64_t(now - then) : 0; }

// Ends the line a node is running: its execution's time counts towards the
// line's maximum and minimum.
void end_line(Node& n, int64_t now) {
    // A node with no running line is left alone, so ending a node twice does no harm.
    if (n.current_line < 0) return;
    LineTotals& l = n.lines[size_t(n.current_line)];
    // The line keeps running while the functions it calls run, so max and min measure time
    // including calls, like total and unlike self.
    uint64_t t = elapsed_since(n.line_started, now);
    l.max = std::max(l.max, t);
    l.min = std::min(l.min, t);
    n.current_line = -1;
}

// The time since the last reading: to the innermost running line, and as
// time including calls to every running line of the path.
void charge_time(int64_t now) {
    // Must run before the path or any current line changes, because the time since the last
    // reading belongs to the lines that were running until now.
    uint64_t t = elapsed_since(profile().last_reading, now);
    // Moving the reading on at once makes sure that no interval is charged twice.
    profile().last_reading = now;
    bool innermost = true;
    for (auto it = profile().path.rbegin(); it != profile().path.rend(); ++it) {
        Node& n = **it;
        // A node without a running line takes no time, and the next running line outwards then
        // counts as the innermost.
        if (n.current_line < 0) continue;
        LineTotals& l = n.lines[size_t(n.current_line)];
        // With A calling B and 10 units passed, B's line gets 10 in self and total, while A's line
        // gets 10 in total only.
        if (innermost) l.self += t;
        l.total += t;
        innermost = false;
    }
}

// Destroying the roots destroys all nodes below them, so the path has to be emptied along with
// them or it would point at freed nodes. The sequence number is kept and goes on rising from one
// profile to the next.
void free_tree() {
    profile().roots.clear();
    profile().path.clear();
    profile().call_pending = false;
}

// The name of a context: Class.member for a method (the class of the
// object it runs in), else the function's name.
std::vector<uint8_t> context_name(Context context, Workspace* ws) {
    uint8_t name[NAME_BYTES];
    // The cast drops the class number and leaves the symbol token.
    unsigned length = symbol_name(token_position(uint16_t(context)), name, NAME_BYTES, ws);
    std::vector<uint8_t> text;
    if (uint64_t object = context >> CONTEXT_OBJECT_SHIFT) {
        uint64_t c = class_of_object(lookup_object(object, ws), ws);
        if (c != 0) text = name_of_symbol(ws_load<uint32_t>(ws, c + OR_NAME), ws);
        text.push_back(APL_POINT);
    }
    text.insert(text.end(), name, name + length);
    return text;
}

// Finds the node of this context among the siblings or adds it at the end. The name is worked out
// once, on creation, and the reports use that copy. The returned reference stays good when the
// list grows, since only the pointers to the nodes move.
Node& child_of(std::vector<std::unique_ptr<Node>>& list, Node* parent, Context token, Workspace* ws) {
    for (auto& c : list)
        if (c->token == token) return *c;
    auto n = std::make_unique<Node>();
    n->token = token;
    n->parent = parent;
    n->name = context_name(token, ws);
    list.push_back(std::move(n));
    return *list.back();
}

// The context of function `token` running in object n (0 at the
// desk-calculator level): a method of the object's class chain is named
// with the object's class, any other function by its token alone.
Context context_of(uint16_t token, uint64_t n, Workspace* ws) {
    uint64_t c = n != 0 ? class_of_object(lookup_object(n, ws), ws) : 0;
    uint64_t owner;
    // What comes back in owner is not used. The context is built from the object's own class, so
    // an inherited method run in objects of two classes has two contexts.
    if (c == 0 || find_class_member(token, c, owner, ws) == 0) return token;
    return Context(token) | ws_load<uint64_t>(ws, c + OR_NUMBER) << CONTEXT_OBJECT_SHIFT;
}

// The contexts of the functions on the path, outermost first; false when
// the state indicator is deeper than the profiler follows.
bool path_tokens(std::vector<Context>& tokens, Workspace* ws) {
    // With no function running the list stays empty and the result is still true; line_started
    // then treats the path as ended.
    if (ws->state_flags & SF_IMMEDIATE || ws->current_function_token == 0) return true;
    // The running function's state is in the workspace record itself, while the frames walked
    // below hold the levels under it.
    tokens.push_back(context_of(ws->current_function_token, ws->current_class, ws));
    for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws)) {
        uint16_t flags = ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS);
        if (flags & SF_IMMEDIATE) break;
        uint16_t token = ws_load<uint16_t>(ws, frame + SIF_FUNCTION_TOKEN);
        if (flags & TEXT_LEVEL_FLAGS || token == 0) continue;
        if (tokens.size() == SI_DEPTH_LIMIT) return false;
        tokens.push_back(context_of(token, ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS), ws));
    }
    // The walk went from the innermost level outwards, but the tree is descended from its roots.
    std::reverse(tokens.begin(), tokens.end());
    return true;
}

// Charges the time so far, rebuilds the path from the state indicator, ends the lines that were
// left and starts the new one. There is no event for a function's return; it shows here, when the
// function's node is no longer on the path.
void line_started(Workspace* ws) {
    int64_t now = clock_now();
    // Comes first, while the stored path still describes what was running up to now.
    charge_time(now);
    std::vector<Context> tokens;
    if (!path_tokens(tokens, ws)) {
        // Stopping frees the tree and removes the hook, so nothing below may run after it.
        profile_control(PROFILE_OP_STOP, 0);
        return;
    }
    std::vector<Node*> path;
    std::vector<std::unique_ptr<Node>>* list = &profile().roots;
    Node* parent = nullptr;
    // Each context is looked up among the children of the one before it. A function that calls
    // itself therefore gets a node below its own node, one for each depth.
    for (Context t : tokens) {
        Node& n = child_of(*list, parent, t, ws);
        path.push_back(&n);
        parent = &n;
        list = &n.children;
    }
    // Levels that are no longer on the path have ended.
    size_t same = 0;
    while (same < path.size() && same < profile().path.size() && path[same] == profile().path[same]) ++same;
    // With old path A, B, C and new path A, D, the common part is 1 long, so B and C are ended
    // while A's line goes on running.
    for (size_t i = same; i < profile().path.size(); ++i) end_line(*profile().path[i], now);
    profile().path = path;
    // A call that led to no function on the path is forgotten, so that it is not counted for
    // whichever function runs next.
    if (path.empty()) {
        profile().call_pending = false;
        return;
    }
    Node& inner = *path.back();
    // Ends the function's previous line. It also covers two calls of B from one line of A: A
    // starts no line in between, so B's node is still on the path and its last line ends here.
    end_line(inner, now);
    // count is the number of calls, so it rises only on the first line after a call event and not
    // on each line.
    if (profile().call_pending) ++inner.count;
    profile().call_pending = false;
    int line = std::max(ws->line_number, 1) - 1;
    // The list grows to the highest line that has run; lines passed over stay in it with a count
    // of 0.
    if (inner.lines.size() <= size_t(line)) inner.lines.resize(size_t(line) + 1);
    ++inner.lines[size_t(line)].count;
    inner.current_line = line;
    // The same reading closed the previous line, so no time falls between the two.
    inner.line_started = now;
}

// Leaves the path empty, so the wait at the prompt is charged to no line: the next line start
// finds nothing running and merely moves the last reading on. Pausing uses it for the same
// purpose.
void at_prompt() {
    int64_t now = clock_now();
    charge_time(now);
    for (Node* n : profile().path) end_line(*n, now);
    profile().path.clear();
}

// The entry point installed as the task's profile hook. A call event is only noted, because the
// node it belongs to is found at the next line start.
void hook(ProfileEvent event, Workspace* ws) {
    switch (event) {
        case PROFILE_LINE_START: line_started(ws); break;
        case PROFILE_CALL: profile().call_pending = true; break;
        case PROFILE_PROMPT: at_prompt(); break;
    }
}

// Adds up call counts over the whole tree, not times.
uint64_t tree_total(const std::vector<std::unique_ptr<Node>>& list) {
    uint64_t total = 0;
    for (const auto& n : list) total += n->count + tree_total(n->children);
    return total;
}

// ------------------------------------------------------------ the data

struct Summary {
    std::vector<uint8_t> name;
    std::vector<LineTotals> lines;
};

// Tells whether the same context is already active further out, which makes this node a recursive
// call.
bool active_above(const Node& n) {
    for (const Node* p = n.parent; p; p = p->parent)
        if (p->token == n.token) return true;
    return false;
}

// Folds the tree into one summary per context, adding the figures of the same line from every
// place the function was called.
void merge(const std::vector<std::unique_ptr<Node>>& list, std::map<Context, Summary>& summaries) {
    for (const auto& n : list) {
        Summary& s = summaries[n->token];
        s.name = n->name;
        // Nodes of one function can differ in length, as each grew only to the highest line run
        // there.
        if (s.lines.size() < n->lines.size()) s.lines.resize(n->lines.size());
        bool recursive = active_above(*n);
        for (size_t i = 0; i < n->lines.size(); ++i) {
            const LineTotals& from = n->lines[i];
            LineTotals& to = s.lines[i];
            to.count += from.count;
            to.self += from.self;
            // The total of an outer call already contains its recursive calls. If the outer line
            // took 100 and the recursive one inside it 60, the summary shows 100 and not 160. The
            // self times do not overlap and are all added.
            if (!recursive) to.total += from.total;
            to.max = std::max(to.max, from.max);
            to.min = std::min(to.min, from.min);
        }
        merge(n->children, summaries);
    }
}

// One item of a nested result: a character vector or a float scalar.
struct DataItem {
    std::vector<uint8_t> text;
    double number = 0;
    bool is_text = false;
};

// The size of an item's block: the header, 8 bytes for a scalar's value or a vector's length, and
// then the characters. push_data_matrix uses it both to reserve the space and to place the items,
// so the two agree.
uint64_t item_bytes(const DataItem& d) {
    constexpr uint64_t HEADER = ARRAY_SHAPE - BLOCK_HEADER_BYTES;
    return block_size_for(d.is_text ? HEADER + 8 + d.text.size() : HEADER + 8);
}

// A nested matrix of the items, row by row.
void push_data_matrix(uint64_t rows, const std::vector<DataItem>& items, Workspace* ws) {
    // The items lie inside the matrix's own block, so their whole size must be known before it is
    // allocated.
    uint64_t extra = 0;
    for (const DataItem& d : items) extra += item_bytes(d);
    uint64_t* shape = alloc_array(int64_t(items.size()), 8, TYPE_NESTED, extra, ws);
    shape[0] = rows;
    shape[1] = DATA_COLUMNS;
    uint64_t result = new_array_block(ws);
    uint64_t table = result + ws->new_data_offset;
    uint64_t at = ws->new_extra_offset;
    for (size_t i = 0; i < items.size(); ++i) {
        const DataItem& d = items[i];
        uint64_t item = result + at;
        uint64_t size = item_bytes(d);
        // Clears the whole block first, so that header fields not set below and any unused tail
        // are zero.
        std::memset(ws_ptr(ws, item), 0, size);
        set_block_size(ws, item, size);
        if (d.is_text) {
            array_type(ws, item) = TYPE_CHAR;
            array_rank_field(ws, item) = 4;
            array_shape(ws, item)[0] = d.text.size();
            // An empty vector may give a null data pointer, which memcpy must not be given even
            // for a length of 0.
            if (!d.text.empty()) std::memcpy(array_data(ws, item), d.text.data(), d.text.size());
        } else {
            array_type(ws, item) = TYPE_FLOAT;
            array_rank_field(ws, item) = 0;
            std::memcpy(array_data(ws, item), &d.number, 8);
        }
        // The entry is the item's offset from the start of the matrix block, not its address.
        ws_store<uint64_t>(ws, table + 8 * i, at);
        at += size;
    }
    // The mark comes off last, when every entry of the table refers to a finished item.
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// Results are floating point, so values above 2 to the power 53 may be rounded.
DataItem number(uint64_t v) { return DataItem{{}, double(v), false}; }

// Pushes one row for each line of the chosen functions. A null list chooses all functions, and an
// empty list chooses none. A name that was not profiled adds no rows and raises no error.
void push_profile_data(const std::vector<std::vector<uint8_t>>* only, Workspace* ws) {
    if (ws->stack_top - ws->heap_top < DATA_RESERVE) ws_full_error(ws);
    ClockRecord* c = clocks();
    std::map<Context, Summary> summaries;
    // With no profile to report, the summaries stay empty and the result is a matrix of 0 rows and
    // 8 columns. A reset profile becomes a stopped one here.
    if (!c || c->state == PROFILE_STOPPED || c->state == PROFILE_RESET) {
        if (c) profile_control(PROFILE_OP_STOP, 0);
    } else {
        merge(profile().roots, summaries);
    }
    std::vector<Summary*> chosen;
    for (auto& [token, s] : summaries)
        if (!only || std::find(only->begin(), only->end(), s.name) != only->end()) chosen.push_back(&s);
    // The map is ordered by context, so the rows need sorting by the bytes of the name.
    std::sort(chosen.begin(), chosen.end(), [](const Summary* a, const Summary* b) { return a->name < b->name; });
    std::vector<DataItem> items;
    uint64_t rows = 0;
    for (const Summary* s : chosen)
        for (size_t i = 0; i < s->lines.size(); ++i) {
            const LineTotals& l = s->lines[i];
            // While no execution of the line has ended, min is the largest value and max is 0, and
            // this gives 0.
            uint64_t min = std::min(l.min, l.max);
            items.push_back(DataItem{s->name, 0, true});
            items.push_back(number(i + 1));
            items.push_back(number(l.count));
            items.push_back(number(l.self));
            items.push_back(number(l.total));
            // The mean own time per execution; lines that were passed over have a count of 0 and
            // must not be divided by.
            items.push_back(DataItem{{}, l.count ? double(l.self) / double(l.count) : 0.0, false});
            items.push_back(number(l.max));
            items.push_back(number(min));
            ++rows;
        }
    push_data_matrix(rows, items, ws);
}

// Pushes the state, the clock's number, its unit and resolution, and the number of calls counted.
// Without a clock record all five are 0.
void push_state(Workspace* ws) {
    double values[STATE_VALUES] = {};
    if (ClockRecord* c = clocks()) {
        uint32_t s = c->state;
        // Started and resumed both read as 1, paused as 2, stopped as 3 and a reset profile as 0.
        values[0] = s == PROFILE_STARTED || s == PROFILE_RESUMED ? 1 : s == PROFILE_PAUSED ? 2 : s == PROFILE_STOPPED ? 3 : 0;
        if (s != PROFILE_RESET && s != PROFILE_STOPPED) {
            const ClockPair& pair = c->pairs[c->selected_clock];
            // Clocks are counted from 1 in APL and from 0 in the record; run_nested makes the
            // opposite change.
            values[1] = c->selected_clock + 1;
            values[2] = c->selected_clock == 1 ? 0 : double(pair.ns_per_unit);
            values[3] = double(pair.resolution);
        }
        values[4] = double(tree_total(profile().roots));
    }
    uint8_t* data = push_new_array(TYPE_FLOAT, STATE_VALUES, {STATE_VALUES}, ws);
    std::memcpy(data, values, sizeof values);
}

void push_empty_matrix(Workspace* ws) { push_character_matrix(0, 0, nullptr, ws); }

// A keyword or name: a character vector block as host text.
std::string text_of(uint64_t b, size_t limit, Workspace* ws) {
    // Accepts a character scalar or vector. The lines after the checks count on domain_error not
    // returning.
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) > 1) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n > limit) domain_error(ws);
    return apl_to_utf8(array_data(ws, b), n);
}

// An interrupt in the front end raises nothing, so the caller goes on and returns its empty
// matrix.
void raise_front_end_failure(int code, Workspace* ws) {
    if (code != 0 && code != ERR_INTERRUPT) raise_with_event(uint32_t(code), EventType{0, 1}, ws);
}

// Runs the keywords that take no argument. On success each leaves an empty matrix as its result; a
// code from profile_control is signalled before anything is pushed.
void run_simple_keyword(const std::string& k, Workspace* ws) {
    uint32_t code = 0;
    if (k == "on") code = profile_control(PROFILE_OP_START, PROFILE_ANY_CLOCK);
    else if (k == "pause") code = profile_control(PROFILE_OP_PAUSE, 0);
    else if (k == "resume") code = profile_control(PROFILE_OP_RESUME, 0);
    else if (k == "reset") code = profile_control(PROFILE_OP_RESET, 0);
    else if (k == "show") raise_front_end_failure(task_show_profiler(), ws);
    else domain_error(ws);
    if (code != 0) signal_error(code, ws);
    push_empty_matrix(ws);
}

// The one number of an integer or boolean item (a 1 is boolean).
int64_t integer_item(uint64_t v, Workspace* ws) {
    int64_t value = 0;
    uint8_t type = array_type(ws, v);
    // Reads the first element and no more, so callers check beforehand that the item has exactly
    // one.
    if (type == TYPE_INT) std::memcpy(&value, array_data(ws, v), 8);
    else if (type == TYPE_BOOL) value = bool_element(reinterpret_cast<const uint64_t*>(array_data(ws, v)), 0);
    else domain_error(ws);
    return value;
}

// Runs a keyword with arguments: the first item is the keyword and the rest belong to it. Each
// branch checks its own item count.
void run_nested(uint64_t b, Workspace* ws) {
    if (array_rank(ws, b) != 1) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n == 0) length_error(ws);
    std::string k = text_of(nested_item(ws, b, 0), KEYWORD_LIMIT, ws);
    if (k == "on") {
        if (n != 2) length_error(ws);
        uint64_t v = nested_item(ws, b, 1);
        // Tested before the count, so that a text of several characters gives a domain error and
        // not a length error.
        if (array_type(ws, v) == TYPE_CHAR || array_type(ws, v) == TYPE_NESTED) domain_error(ws);
        if (array_element_count(ws, v) != 1) length_error(ws);
        int64_t clock = integer_item(v, ws);
        if (clock < 1 || clock > int64_t(CLOCK_COUNT)) domain_error(ws);
        // The range check above comes first, so clocks 1 up to CLOCK_COUNT become the indexes 0 up
        // to CLOCK_COUNT - 1.
        uint32_t code = profile_control(PROFILE_OP_START, int(clock - 1));
        if (code != 0) signal_error(code, ws);
        push_empty_matrix(ws);
    } else if (k == "data") {
        // Names are kept as APL characters and compared byte for byte with the node names, so a
        // method has to be given as Class.member.
        std::vector<std::vector<uint8_t>> names;
        // Item 0 is the keyword. A nested argument holding nothing else gives an empty list and so
        // no rows, while the plain text keyword reports every function.
        for (uint64_t i = 1; i < n; ++i) {
            uint64_t item = nested_item(ws, b, i);
            if (array_type(ws, item) != TYPE_CHAR || array_rank(ws, item) > 1) domain_error(ws);
            uint64_t length = array_element_count(ws, item);
            if (length > DATA_NAME_LIMIT) domain_error(ws);
            names.emplace_back(array_data(ws, item), array_data(ws, item) + length);
        }
        push_profile_data(&names, ws);
    } else if (k == "save") {
        if (n != 2 && n != 3) length_error(ws);
        std::string file = text_of(nested_item(ws, b, 1), SAVE_NAME_LIMIT, ws);
        // Without a third item the option passed on is 0.
        int64_t option = 0;
        if (n == 3) {
            uint64_t v = nested_item(ws, b, 2);
            if (array_element_count(ws, v) != 1) domain_error(ws);
            option = integer_item(v, ws);
        }
        raise_front_end_failure(task_save_profile(file.c_str(), int(option)), ws);
        push_empty_matrix(ws);
    } else {
        domain_error(ws);
    }
}

// ------------------------------------------------------------ requests

void serve_profile_control(APLTaskServer& task) {
    int operation = task.link.get_int_item(0), clock = task.link.get_int_item(1);
    // The request's operation number is an index into this list, so 2 means pause. Reset is not in
    // it and can be reached only through ⎕PROFILE.
    static constexpr int OPERATIONS[] = {PROFILE_OP_STOP, PROFILE_OP_START, PROFILE_OP_PAUSE, PROFILE_OP_RESUME};
    // The range test guards the array access; a number outside the list is answered with a domain
    // error code in the reply.
    uint32_t code = operation >= 0 && operation < int(std::size(OPERATIONS))
                        ? profile_control(OPERATIONS[operation], clock)
                        : uint32_t(ERR_DOMAIN);
    task.link.begin_reply(0);
    auto value = int32_t(code);
    task.link.put_item(ITEM_INT32, &value);
    task.link.send_reply();
}

// The nodes in pre-order, as 1062 numbers them.
std::vector<Node*> numbered_nodes() {
    // For roots A and D, where A has the children B and C, the order is A, B, C, D with the
    // numbers 0 to 3. A node added to the tree can shift the numbers after it, so they hold only
    // while the tree stays the same.
    std::vector<Node*> out;
    struct Walk {
        static void add(std::vector<std::unique_ptr<Node>>& list, std::vector<Node*>& out) {
            for (auto& n : list) {
                out.push_back(n.get());
                add(n->children, out);
            }
        }
    };
    Walk::add(profile().roots, out);
    return out;
}

int32_t number_of(const Node* n, const std::vector<Node*>& nodes) {
    if (!n) return NO_NODE;
    auto it = std::find(nodes.begin(), nodes.end(), n);
    return it == nodes.end() ? NO_NODE : int32_t(it - nodes.begin());
}

void serve_profile_state(APLTaskServer& task) {
    ClockRecord* c = clocks();
    int32_t nodes = int32_t(numbered_nodes().size());
    // A paused profile still counts as profiling here. Otherwise the reply carries the last clock,
    // with 1 as its unit and resolution.
    bool profiling = c && c->state != PROFILE_RESET && c->state != PROFILE_STOPPED;
    int32_t clock = profiling ? int32_t(c->selected_clock) : int32_t(CLOCK_COUNT - 1);
    int64_t unit = profiling ? c->pairs[c->selected_clock].ns_per_unit : 1;
    int64_t resolution = profiling ? c->pairs[c->selected_clock].resolution : 1;
    // Rises with each request for the state, so two replies within a task differ even when the
    // profile has not changed.
    int32_t sequence = int32_t(++profile().sequence);
    int32_t words[2] = {int32_t(c ? c->profiler_words[0] : 0), int32_t(c ? c->profiler_words[1] : 0)};
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &nodes);
    task.link.put_item(ITEM_INT32, &clock);
    task.link.put_item(ITEM_INT64, &unit);
    task.link.put_item(ITEM_INT64, &resolution);
    task.link.put_item(ITEM_INT32, &sequence);
    task.link.put_item(ITEM_INT32, &words[0]);
    task.link.put_item(ITEM_INT32, &words[1]);
    task.link.send_reply();
}

// The own time of the calls of function `token` anywhere below n.
uint64_t recursive_self(const Node& n, Context token) {
    uint64_t t = 0;
    for (const auto& c : n.children) {
        if (c->token == token)
            for (const LineTotals& l : c->lines) t += l.self;
        // Descends below matching and other nodes alike, so that a function reached again through
        // another one, as in f calling g calling f, is found.
        t += recursive_self(*c, token);
    }
    return t;
}

void serve_profile_entry(APLTaskServer& task) {
    // The numbering is rebuilt for every request and is the one the index refers to.
    std::vector<Node*> nodes = numbered_nodes();
    int32_t index = task.link.get_int_item(0);
    // A bad index is answered with the error code alone, where a full reply starts with 0.
    if (index < 0 || size_t(index) >= nodes.size()) {
        reply_int(task, int32_t(ERR_DOMAIN));
        return;
    }
    const Node& n = *nodes[size_t(index)];
    LineTotals all;
    for (const LineTotals& l : n.lines) {
        all.self += l.self;
        all.total += l.total;
        all.max = std::max(all.max, l.max);
        all.min = std::min(all.min, l.min);
    }
    int32_t zero = 0, lines = int32_t(n.lines.size());
    int32_t parent = number_of(n.parent, nodes);
    int32_t first_child = n.children.empty() ? NO_NODE : number_of(n.children.front().get(), nodes);
    int32_t next_sibling = NO_NODE;
    // A root has no parent, so its siblings are the other roots.
    const auto& siblings = n.parent ? n.parent->children : profile().roots;
    // Stops one short of the end, as the last sibling has no successor and keeps NO_NODE.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == &n) next_sibling = number_of(siblings[i + 1].get(), nodes);
    std::string name = apl_to_host(n.name.data(), n.name.size());
    // The time of everything the node called, and the same without the
    // own time of the calls of its own function below it: the viewer adds
    // the function's own time from every depth to the second, taken from
    // its outermost calls only, so recursion never counts twice.
    uint64_t children = all.total - std::min(all.total, all.self);
    // With a total of 100 and a self time of 30, children is 70. If calls of the same function
    // further down have 20 of their own, the fourth value sent is 50. The min calls keep the
    // unsigned differences from wrapping below zero.
    uint64_t recursive = recursive_self(n, n.token);
    int64_t totals[ENTRY_VALUES] = {int64_t(n.count),
                                    int64_t(all.self),
                                    int64_t(children),
                                    int64_t(children - std::min(children, recursive)),
                                    int64_t(std::min(all.min, all.max)),
                                    int64_t(all.max),
                                    0};
    // The identity of the node's function: its token and the class it
    // runs in, so that the viewer merges the nodes of one function.
    int32_t id = int32_t(n.token & CONTEXT_TOKEN_MASK), id2 = int32_t(n.token >> CONTEXT_OBJECT_SHIFT);
    // The receiver reads the items by position, so their order and types are fixed. The line count
    // goes second and tells how many groups of ENTRY_VALUES numbers follow at the end.
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &zero);
    task.link.put_item(ITEM_INT32, &lines);
    task.link.put_item(ITEM_INT32, &zero);
    task.link.put_item(ITEM_INT32, &zero);
    task.link.put_item(ITEM_INT32, &id);
    task.link.put_item(ITEM_INT32, &id2);
    task.link.put_item(ITEM_STRING, name.c_str());
    task.link.put_item(ITEM_INT32, &index);
    for (int64_t& v : totals) task.link.put_item(ITEM_INT64, &v);
    task.link.put_item(ITEM_INT32, &parent);
    task.link.put_item(ITEM_INT32, &first_child);
    task.link.put_item(ITEM_INT32, &next_sibling);
    task.link.put_item(ITEM_INT32, &zero);
    task.link.put_item(ITEM_INT32, &zero);
    for (const LineTotals& l : n.lines) {
        // Differs from the node's own seven values: here the third is the time including calls and
        // the fourth the time in calls alone.
        int64_t values[ENTRY_VALUES] = {int64_t(l.count), int64_t(l.self), int64_t(l.total),
                                        int64_t(l.total - std::min(l.total, l.self)), int64_t(std::min(l.min, l.max)),
                                        int64_t(l.max), 0};
        for (int64_t& v : values) task.link.put_item(ITEM_INT64, &v);
    }
    task.link.send_reply();
}

constexpr RequestRow PROFILER_ROWS[] = {
    {REQ_PROFILE_CONTROL, serve_profile_control},
    {REQ_GET_PROFILE_STATE, serve_profile_state},
    {REQ_GET_PROFILE_ENTRY, serve_profile_entry},
};

}  // namespace

// Moves the profiler between its states and is what installs and removes the hook, which is in
// place only while the state is started or resumed. Returns 0 or an error code and leaves raising
// it to the caller.
uint32_t profile_control(int operation, int clock) {
    ClockRecord* c = clocks();
    if (!c) return ERR_NONCE;
    switch (operation) {
        case PROFILE_OP_RESET:
        case PROFILE_OP_STOP:
            // The hook goes before the tree, so that no event can reach freed nodes.
            task_state().profile_hook = nullptr;
            free_tree();
            c->state = operation == PROFILE_OP_RESET ? PROFILE_RESET : PROFILE_STOPPED;
            return 0;
        case PROFILE_OP_START: {
            int chosen = -1;
            // Takes the first clock with a unit other than 0; a clock asked for by index must meet
            // the same condition.
            if (clock == PROFILE_ANY_CLOCK) {
                for (unsigned k = 0; k < CLOCK_COUNT && chosen < 0; ++k)
                    if (c->pairs[k].ns_per_unit != 0) chosen = int(k);
            } else if (clock >= 0 && clock < int(CLOCK_COUNT) && c->pairs[clock].ns_per_unit != 0) {
                chosen = clock;
            }
            // Refused before free_tree, so a failed start leaves an earlier profile as it was.
            if (chosen < 0) return ERR_DOMAIN;
            free_tree();
            // The profile's date and time, which request 1062 reports.
            const LocalTimeStamp* now = read_local_time();
            c->profiler_words[0] = now->date;
            c->profiler_words[1] = now->time_of_day;
            // The clock is chosen in the record before clock_now hands that record to
            // read_cpu_clock for the first reading.
            c->selected_clock = uint32_t(chosen);
            c->state = PROFILE_STARTED;
            profile().last_reading = clock_now();
            task_state().profile_hook = hook;
            return 0;
        }
        case PROFILE_OP_PAUSE:
            // Pausing a profile that is not running changes nothing and still returns 0; resuming
            // one that is not paused does the same.
            if (c->state == PROFILE_STARTED || c->state == PROFILE_RESUMED) {
                // Charges the time up to the pause and ends the running lines, so that the pause
                // itself is not part of any line's maximum.
                at_prompt();
                c->state = PROFILE_PAUSED;
                task_state().profile_hook = nullptr;
            }
            return 0;
        case PROFILE_OP_RESUME:
            if (c->state == PROFILE_PAUSED) {
                c->state = PROFILE_RESUMED;
                // Starts timing afresh, so that the time spent paused is charged to nothing.
                profile().last_reading = clock_now();
                task_state().profile_hook = hook;
            }
            return 0;
        default: return ERR_DOMAIN;
    }
}

// Serves ⎕PROFILE. A nested argument is a keyword with its arguments, and anything else has to be
// a keyword as plain text. The routine called pushes the result, and the return value tells that
// there is one.
int quad_profile(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    uint8_t type = array_type(ws, b);
    if (type == TYPE_NESTED) {
        run_nested(b, ws);
        return STATE_FUNCTION_RESULT;
    }
    std::string k = text_of(b, KEYWORD_LIMIT, ws);
    // Both of these push their own results, while the remaining keywords share the empty matrix.
    if (k == "state") push_state(ws);
    else if (k == "data") push_profile_data(nullptr, ws);
    else run_simple_keyword(k, ws);
    return STATE_FUNCTION_RESULT;
}

RequestFamily profiler_request_rows() { return PROFILER_ROWS; }
