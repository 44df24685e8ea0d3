// ⎕NA declarations and native calls.
//
// The declaration is parsed and the call made by the marshaller shared with
// the front end (common/native_marshal.h).  The engine keeps one table of
// parsed declarations for its task: a declaration's parse and call
// interface depend on its text alone, so a function declared anew, edited,
// erased, loaded or cleared finds the text it now holds or parses it
// afresh.  The library and entry that the text names are found through the
// task's entries, which a declaration, a clear and a load make the calls
// look up again.
#include "engine/core/upper_routines.h"
#include "engine/objects/native_calls.h"
#include "engine/sysfns/form_results.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/objects/native_entries.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/function_text.h"
#include "engine/sysfns/native_arguments.h"

namespace {

// The least area a call is made with, beside the margin.
constexpr uint64_t NATIVE_AREA_MINIMUM = 256;
// Longest declaration text that the engine's own call translates.
constexpr size_t TRANSLATED_TEXT_LIMIT = 999;

// The task's parsed declarations.
NativeCallTable& prepared_calls() { return task_part<NativeCallTable>(PART_NATIVE_CALLS); }

// The marshaller's result record made at the record's length.
class RecordBufferArea final : public NativeResultArea {
public:
    explicit RecordBufferArea(RecordBuffer& buffer) : buffer_(buffer) {}
    uint8_t* take(uint64_t length) override {
        buffer_ = RecordBuffer(length);
        return buffer_.bytes();
    }

private:
    RecordBuffer& buffer_;
};

// The declaration of a native function: the comment that ends its first
// line, without the ⍝, found in the stored comment as ⎕NA leaves it or as
// an edit left it after code; empty when the line has no comment.  The
// view lasts while the workspace's blocks stay where they are.
std::span<const uint8_t> declaration_of(uint64_t header, Workspace* ws) {
    uint64_t text, end;
    uint64_t record = next_line_record(ws, header);
    if (record == 0 || !trailing_comment_text(record, ws, text, end)) return {};
    return {ws_ptr(ws, text), end - text};
}

// The result mark: a blank before the first bar; the argument mark: after
// the bar, the function name followed by a blank and more.
void native_marks(const std::vector<uint8_t>& text, bool& result, bool& argument) {
    std::string host = apl_to_host(text.data(), text.size());
    size_t bar = host.find('|');
    result = bar != std::string::npos && host.find(' ') < bar;
    argument = false;
    if (bar == std::string::npos) return;
    size_t blank = host.find(' ', bar);
    argument = blank != std::string::npos && host.find_first_not_of(' ', blank) != std::string::npos;
}

// The native mark and the result and argument marks that the declaration
// gives, on the function of the symbol at `position` whose header is
// `header`.
void set_native_marks(uint64_t position, uint64_t header, const std::vector<uint8_t>& text, Workspace* ws) {
    bool result, argument;
    native_marks(text, result, argument);
    block_flags(ws, header) |= BF_NATIVE_CALL;
    uint16_t word = uint16_t((function_header_word(ws, header) & ~(HEADER_RESULT_BIT | HEADER_ARGUMENT_MASK)) |
                             (result ? HEADER_RESULT_BIT : 0) | (argument ? NC_DYADIC_FUNCTION : 0));
    ws_store<uint16_t>(ws, header + FH_HEADER_WORD, word);
    // A function with arguments takes a right one, and a left one that only
    // a call made by the front end uses.
    SymbolEntry& entry = symbol_at(ws, position);
    entry.name_class = uint8_t((entry.name_class & NC_SHADOWED) | (argument ? NC_DYADIC_FUNCTION : NC_NILADIC_FUNCTION));
}

int declare_native_function(const uint8_t* name, size_t name_length, const std::vector<uint8_t>& text,
                            Workspace* ws) {
    size_t n = std::find(name, name + name_length, APL_BLANK) - name;
    if (n == 0 || n > NATIVE_DECLARATION_LIMIT || text.size() >= NATIVE_DECLARATION_LIMIT) domain_error(ws);
    std::vector<uint8_t> comment{APL_LAMP};
    comment.insert(comment.end(), text.begin(), text.end());
    std::vector<FixLine> lines{std::vector<uint8_t>(name, name + n), comment};
    uint64_t failed;
    uint64_t position = fix_definition_from_lines(lines, failed, ws);
    if (position == 0) domain_error(ws);
    set_native_marks(position, symbol_at(ws, position).value, text, ws);
    // A declaration may name its library anew after the library folders
    // were changed: the calls look their libraries up again.
    forget_native_entries();
    push_character_matrix(0, 0, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}

std::vector<uint8_t> declaration_argument(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) != 1) rank_error(ws);
    const uint8_t* data = array_data(ws, b);
    return std::vector<uint8_t>(data, data + array_element_count(ws, b));
}

// The front end makes the call: request 2023.
uint32_t front_end_call(const uint8_t* right, const std::string& text, uint8_t* area, uint64_t size) {
    RecordBuffer empty(simple_record_length(WSOBJ_INTEGER, 1, 0));
    write_record_header(empty.bytes(), WSOBJ_INTEGER, {0}, 0);
    if (!host_routines.front_end()) return ERR_NONCE;
    return uint32_t(host_routines.call_front_end_library(right ? right : empty.bytes(), empty.bytes(), text.c_str(), area, size));
}

}  // namespace

int quad_na_monadic(Workspace* ws) {
    std::vector<uint8_t> text = declaration_argument(ws);
    std::string host = apl_to_host(text.data(), text.size());
    size_t bar = host.find('|');
    if (bar == std::string::npos || host.find_first_not_of(' ') == std::string::npos) domain_error(ws);
    size_t start = bar + 1;
    size_t end = std::min(host.find(' ', start), host.size());
    return declare_native_function(text.data() + start, end - start, text, ws);
}

int quad_na_dyadic(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, left) != TYPE_CHAR || array_rank(ws, left) != 1) domain_error(ws);
    if (array_type(ws, cursor_array(ws, RIGHT_CURSOR_POS)) != TYPE_CHAR) domain_error(ws);
    std::vector<uint8_t> name(array_data(ws, left), array_data(ws, left) + array_element_count(ws, left));
    std::vector<uint8_t> text = declaration_argument(ws);
    return declare_native_function(name.data(), name.size(), text, ws);
}

bool renew_native_marks(uint64_t position, uint64_t header, Workspace* ws) {
    std::span<const uint8_t> text = declaration_of(header, ws);
    if (text.empty()) return false;
    set_native_marks(position, header, std::vector<uint8_t>(text.begin(), text.end()), ws);
    return true;
}

size_t prepared_call_count() { return prepared_calls().size(); }

uint32_t marshal_native_call(const std::string& declaration, const uint8_t* right, uint64_t size,
                             RecordBuffer& result) {
    RecordBufferArea made(result);
    return marshal_native_call(prepared_calls(), declaration, right, size, find_native_entry, made);
}

int call_native_function(unsigned valence, Workspace* ws) {
    uint64_t function_item = ws->stack_top + 16;
    uint64_t right_item = ws->stack_top + 32;
    uint64_t header = symbol_at(ws, token_position(uint16_t(ws_item(ws, function_item).value))).value;
    bool has_result = function_has_result(ws, header);
    // The declaration in host characters without its location mark, taken
    // before the workspace is compacted and its lines move.
    std::span<const uint8_t> text = declaration_of(header, ws);
    bool in_engine = !text.empty() && text[0] == APL_DOWN_ARROW;
    size_t skip = in_engine || (!text.empty() && text[0] == APL_UP_ARROW) ? 1 : 0;
    size_t length = text.size() - skip;
    std::string host = apl_to_host(text.data() + skip, in_engine ? std::min(length, TRANSLATED_TEXT_LIMIT) : length);
    RecordBuffer right;
    bool with_right = valence >= 1;
    if (with_right) {
        check_item_value(right_item, ws);
        right = copy_array_out(item_value_block(right_item, ws), ws);
    }
    uint64_t free = free_workspace(ws);
    if (free < NATIVE_AREA_MARGIN + NATIVE_AREA_MINIMUM) ws_full_error(ws);
    uint64_t size = free - NATIVE_AREA_MARGIN;
    // The marshaller makes its result record at the record's length; the
    // front end writes into an area of all the room.
    RecordBuffer area;
    uint64_t room = size;
    uint32_t answer;
    {
        PluginCallScope scope(ws);
        if (in_engine) {
            RecordBufferArea made(area);
            answer = marshal_native_call(prepared_calls(), host, with_right ? right.bytes() : nullptr, size,
                                         find_native_entry, made);
            room = area.size();
        } else {
            area = RecordBuffer(size);
            answer = front_end_call(with_right ? right.bytes() : nullptr, host, area.bytes(), size);
        }
    }
    if (answer > 1) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
    if (answer == 0 && check_wsobj_record(area.bytes(), room, false) != 0) domain_error(ws);
    bool empty_result = answer == 1 || (!has_result && record_type(area.bytes()) == WSOBJ_INTEGER &&
                                        record_rank(area.bytes()) == 2 && record_count(area.bytes()) == 0);
    if (empty_result) {
        push_new_item(TAG_VALUE, SUBTAG_NO_VALUE, 0, ws);
        return valence == 0 ? niladic_result(ws) : STATE_FUNCTION_RESULT;
    }
    adopt_wsobj_result(area.bytes(), ws);
    return valence == 0 ? niladic_result(ws) : STATE_FUNCTION_RESULT;
}
