// Object system functions, reference display and the routines' registration.
#include "engine/objects/object_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/executor.h"
#include "engine/core/names.h"
#include "engine/core/object_hooks.h"
#include "engine/core/upper_routines.h"
#include "engine/objects/aux_processors.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/class_copy.h"
#include "engine/objects/class_text.h"
#include "engine/objects/classes.h"
#include "engine/objects/external_objects.h"
#include "engine/objects/member_table.h"
#include "engine/objects/members.h"
#include "engine/objects/mixins.h"
#include "engine/objects/native_calls.h"
#include "engine/objects/native_entries.h"
#include "engine/objects/object_model.h"
#include "engine/objects/object_system_functions.h"
#include "engine/objects/object_table.h"
#include "engine/objects/system_objects.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/sysfn_dispatch.h"
#include "engine/workspace/class_routines.h"

namespace {

// Goes with the DOMAIN ERROR of new_instance when the class record still exists but its name word
// is 0.
constexpr const char* CLASS_DELETED = "Cannot create instance - class has been deleted";
// Goes with the VALENCE ERROR of run_constructor when the class argument is nested, which is the
// form that carries constructor arguments.
constexpr const char* NILADIC_CONSTRUCTOR = "Unexpected argument supplied to niladic constructor";

// The items of a monadic system-function call: the placeholder on top, the
// function, the argument.
constexpr uint64_t CALL_ARGUMENT = 32;

// The class named by a class argument (characters or a reference), or 0.
uint64_t class_from_value(uint64_t b, bool any_length, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    if (type == TYPE_CHAR) {
        // Scalars and vectors can name a class; a matrix gives 0, which the callers turn into an
        // error of their own choice.
        if (array_rank(ws, b) > 1) return 0;
        uint64_t n = array_element_count(ws, b);
        // The name is copied out so that blanks can be cut at both ends: "  Abc " is looked up as
        // "Abc".
        std::vector<uint8_t> name(array_data(ws, b), array_data(ws, b) + n);
        while (!name.empty() && name.back() == APL_BLANK) name.pop_back();
        while (!name.empty() && name.front() == APL_BLANK) name.erase(name.begin());
        return find_class_by_name(name.data(), unsigned(name.size()), ws);
    }
    int64_t n = single_reference(b, any_length, ws);
    // Zero is the null reference and a negative answer means no usable reference; neither names a
    // class.
    if (n <= 0) return 0;
    uint64_t r = lookup_object(uint64_t(n), ws);
    // A reference to an instance gives 0 too: the instance's class is not taken in its place.
    return r != 0 && is_class_record(ws, r) ? r : 0;
}

// The constructor of a class chain: the member named like its class.
uint64_t find_constructor(uint64_t class_record, uint16_t& token, Workspace* ws) {
    // Goes from the class towards its ancestors and stops at the first that defines a member with
    // its own name. If B derives from A and defines no member B, while A defines a member A, the
    // result is A's entry and `token` is A's.
    for (uint64_t c = class_record; c != 0; c = parent_class(c, ws)) {
        uint32_t name = ws_load<uint32_t>(ws, c + OR_NAME);
        // A class without a name ends the search, so its ancestors' constructors are not tried.
        if (name == 0) return 0;
        token = symbol_token(name);
        uint64_t owner;
        uint64_t e = find_class_member(token, c, owner, ws);
        // The lookup may find the name in an ancestor of c, which does not make it c's
        // constructor, hence the owner test. A match owned by c settles the search even when its
        // kind is above NC_DYADIC_FUNCTION: the answer is then 0 and no ancestor is tried.
        if (e != 0 && owner == c) return ws_ref<uint8_t>(ws, e + ME_KIND) <= NC_DYADIC_FUNCTION ? e : 0;
    }
    return 0;
}

// The first element of a Boolean array.
bool first_bit(uint64_t b, Workspace* ws) { return bool_element(reinterpret_cast<const uint64_t*>(array_data(ws, b)), 0); }

// Pushes the constructor's argument: the items of a nested class argument
// after the first (one item: that item).
void push_constructor_argument(uint64_t argument_item, Workspace* ws) {
    uint64_t b = item_value_block(argument_item, ws);
    uint64_t count = array_element_count(ws, b);
    // A class and one argument: the item is passed on as it is, with its own type and shape, not
    // wrapped in a one-item vector.
    if (count == 2) {
        // The data words of a nested array are offsets from the start of its own block, so the
        // block's position is added to each; the 8 skips the class item.
        uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8);
        uint64_t bytes = block_size(ws, item) - BLOCK_HEADER_BYTES;
        push_new_block_item(bytes, ws);
        // Making the new item can move blocks, so both positions are worked out again from the
        // stack item before the copy.
        b = item_value_block(argument_item, ws);
        item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8);
        std::memcpy(ws_ptr(ws, top_item(ws).value + BLOCK_DATA), ws_ptr(ws, item + BLOCK_DATA), bytes);
        top_item(ws).subtag = 0;
        return;
    }
    // Several items: a vector of them, simple when every item is a simple
    // scalar of one kind.
    uint64_t rest = count - 1;
    // One pass chooses between a simple and a nested result. `common` is 0 until the first simple
    // scalar, then widens among the numeric types, relying on the type codes rising from Boolean
    // to integer to float: items 1, 7 and 2.5 end as float. A character beside a number, or an
    // item that is not a simple scalar, makes the result nested.
    bool simple = true;
    uint8_t common = 0;
    uint64_t extra = 0;
    for (uint64_t i = 1; i < count; ++i) {
        uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
        uint8_t t = array_type(ws, item);
        // The sum of the items' whole blocks is the extra room that a nested result needs after
        // its offset table.
        extra += block_size(ws, item);
        bool numeric = t == TYPE_BOOL || t == TYPE_INT || t == TYPE_FLOAT;
        if (array_rank(ws, item) != 0 || !(numeric || t == TYPE_CHAR)) simple = false;
        else if (common == 0) common = t;
        else if (numeric && (common == TYPE_BOOL || common == TYPE_INT || common == TYPE_FLOAT)) common = t > common ? t : common;
        else if (t != common) simple = false;
    }
    if (simple) {
        // The 4 is the rank field of a vector, which holds four times the rank; the call returns
        // the shape words, and the first one takes the length.
        alloc_array(int64_t(rest), 4, common, 0, ws)[0] = rest;
        uint64_t result = new_array_block(ws);
        // The argument's block is found again because the allocation may have moved it.
        b = item_value_block(argument_item, ws);
        for (uint64_t i = 0; i < rest; ++i) {
            uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * (i + 1));
            uint8_t t = array_type(ws, item);
            uint8_t* data = array_data(ws, result);
            if (common == TYPE_CHAR) {
                data[i] = *array_data(ws, item);
            } else if (common == TYPE_BOOL) {
                set_bool_element(reinterpret_cast<uint64_t*>(data), i, first_bit(item, ws));
            } else {
                double f;
                int64_t v;
                // v holds the element's raw 8 bytes, or 0 or 1 for a Boolean; f holds the same
                // value as a float. With a float result the integer 7 is stored as 7.0. With an
                // integer result the items are Boolean or integer, so v is already the right
                // value.
                if (t == TYPE_BOOL) v = first_bit(item, ws);
                else std::memcpy(&v, array_data(ws, item), 8);
                if (t == TYPE_FLOAT) std::memcpy(&f, &v, 8); else f = double(v);
                if (common == TYPE_FLOAT) std::memcpy(data + 8 * i, &f, 8);
                else std::memcpy(data + 8 * i, &v, 8);
            }
        }
    } else {
        alloc_array(int64_t(rest), 4, TYPE_NESTED, extra, ws)[0] = rest;
        uint64_t result = new_array_block(ws);
        uint64_t table = result + ws->new_data_offset;
        // Offset, from the start of the result, at which the next item's block goes; it starts
        // behind the table. With items of 48 and 64 bytes the table gets E and E+48 for a start of
        // E.
        uint64_t at = ws->new_extra_offset;
        b = item_value_block(argument_item, ws);
        for (uint64_t i = 0; i < rest; ++i) {
            uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * (i + 1));
            uint64_t size = block_size(ws, item);
            // The whole block is copied, header included, as a nested item keeps its size, type
            // and shape there. The kind is cleared because the copy is now part of its parent's
            // block.
            std::memcpy(ws_ptr(ws, result + at), ws_ptr(ws, item), size);
            block_kind(ws, result + at) = 0;
            ws_store<uint64_t>(ws, table + 8 * i, at);
            at += size;
        }
    }
    top_item(ws).subtag = 0;
}

// The references of every object for which `keep` holds, in number order,
// as a new vector.
template <class F>
void push_object_list(F keep, Workspace* ws) {
    // Objects that nothing reaches are collected first, so they do not turn up in the list merely
    // because no collection has run yet.
    collect_unreachable_objects(ws);
    // The numbers found are kept as they are until the result holds them.
    CollectionHold hold(ws);
    std::vector<uint64_t> found;
    for_each_object(ws, [&](uint64_t n) {
        if (keep(lookup_object(n, ws))) found.push_back(n);
    });
    alloc_array(int64_t(found.size()), 4, TYPE_REF, 0, ws)[0] = found.size();
    uint64_t b = new_array_block(ws);
    // The list has one dimension, so its data begin right after one 8-byte shape word.
    for (size_t i = 0; i < found.size(); ++i) ws_store<uint64_t>(ws, b + ARRAY_SHAPE + 8 + 8 * i, found[i]);
}

int instances(uint64_t b, bool direct_only, Workspace* ws) {
    uint64_t c = class_from_value(b, false, ws);
    if (c == 0) domain_error(ws);
    // The class is remembered by number, not by record position: push_object_list collects before
    // it looks at objects, and records may then lie elsewhere.
    uint64_t cn = ws_load<uint64_t>(ws, c + OR_NUMBER);
    push_object_list(
        [ws, cn, direct_only](uint64_t r) {
            // Classes and objects of outside architectures are passed over before the class word
            // is read.
            if (is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return false;
            uint64_t k = lookup_object(ws_load<uint64_t>(ws, r + OR_CLASS), ws);
            if (direct_only) return k != 0 && ws_load<uint64_t>(ws, k + OR_NUMBER) == cn;
            // Follows the parents from the instance's own class. With B derived from A, an
            // instance of B counts for A here, but not when `direct_only` is set.
            for (; k != 0; k = parent_class(k, ws))
                if (ws_load<uint64_t>(ws, k + OR_NUMBER) == cn) return true;
            return false;
        },
        ws);
    return STATE_FUNCTION_RESULT;
}

// ------------------------------------------------------------ display

void push_text(std::vector<uint8_t>& out, const char* text) {
    std::vector<uint8_t> t = utf8_to_apl(text);
    out.insert(out.end(), t.begin(), t.end());
}

// The display text of a simple reference array: rows of the display
// forms separated by blanks, one row per row of the array.
std::vector<std::vector<uint8_t>> reference_rows(uint64_t value, Workspace* ws) {
    unsigned rank = array_rank(ws, value);
    uint64_t count = array_element_count(ws, value);
    // The last axis gives the row length and the other axes run together: a 2 by 2 by 3 array
    // makes four rows of three. With no columns the division is avoided, and the element count is
    // 0, so the loop does not index a row.
    uint64_t columns = rank == 0 ? 1 : array_shape(ws, value)[rank - 1];
    uint64_t rows = columns == 0 ? 0 : count / columns;
    // A scalar or vector gives exactly one row, even when empty; character_sub_block relies on
    // this for its vector form.
    std::vector<std::vector<uint8_t>> lines(rank <= 1 ? 1 : rows);
    for (uint64_t i = 0; i < count; ++i) {
        std::vector<uint8_t>& line = lines[i / columns];
        if (!line.empty()) line.push_back(APL_BLANK);
        object_display_text(ws_load<uint64_t>(ws, value + array_data_offset(ws, value) + 8 * i), line, ws);
    }
    return lines;
}

// Overwrites 8 bytes in place and does not lengthen the vector; `at + 8` must lie within it.
void append_word(std::vector<uint8_t>& out, size_t at, uint64_t v) { std::memcpy(out.data() + at, &v, 8); }

// A sub-block (block header first) holding a character vector or matrix.
std::vector<uint8_t> character_sub_block(const std::vector<std::vector<uint8_t>>& rows, bool matrix) {
    // With `matrix` false, `rows` must hold at most one row, as room is made for a single width.
    // As a matrix, rows of 3 and 5 characters give width 5 and 10 elements, the second row
    // starting 5 bytes after the first.
    uint64_t width = 0;
    for (const auto& r : rows) width = std::max<uint64_t>(width, r.size());
    unsigned rank = matrix ? 2 : 1;
    uint64_t data = ARRAY_SHAPE + 8 * rank;
    uint64_t count = matrix ? rows.size() * width : width;
    std::vector<uint8_t> out(block_size_for(data - BLOCK_HEADER_BYTES + count), 0);
    append_word(out, BLOCK_SIZE, out.size());
    out[ARRAY_TYPE] = TYPE_CHAR;
    out[ARRAY_RANK_FIELD] = uint8_t(4 * rank);
    if (matrix) {
        append_word(out, ARRAY_SHAPE, rows.size());
        append_word(out, ARRAY_SHAPE + 8, width);
    } else {
        append_word(out, ARRAY_SHAPE, width);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        // Each row is laid down as blanks first, so a shorter one ends padded to the common width.
        std::fill_n(out.begin() + long(data + r * width), width, APL_BLANK);
        std::copy(rows[r].begin(), rows[r].end(), out.begin() + long(data + r * width));
    }
    return out;
}

// The array (or sub-array) at b as a sub-block in which every reference
// array is its display text.
std::vector<uint8_t> display_sub_block(uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    // A reference array is replaced whole: up to rank 1 its text is a vector, above that a matrix
    // with one line per row.
    if (type == TYPE_REF) return character_sub_block(reference_rows(b, ws), array_rank(ws, b) > 1);
    uint64_t n = array_element_count(ws, b);
    // Without references below there is nothing to translate, so the block is copied in one piece.
    // Kind and flags are cleared because the copy belongs to no owner of its own.
    if (type != TYPE_NESTED || n == 0 || !array_holds_object_references(b, ws)) {
        std::vector<uint8_t> out(ws_ptr(ws, b), ws_ptr(ws, b) + block_size(ws, b));
        out[BLOCK_KIND] = 0;
        out[BLOCK_FLAGS] = 0;
        return out;
    }
    uint64_t table = array_data_offset(ws, b);
    // Takes just the header, the shape and the offset table. The items cannot be copied along, as
    // the text that replaces a reference array has a different size, which shifts whatever follows
    // it.
    std::vector<uint8_t> out(ws_ptr(ws, b), ws_ptr(ws, b) + table + 8 * n);
    out[BLOCK_KIND] = 0;
    out[BLOCK_FLAGS] = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t item = ws_load<uint64_t>(ws, b + table + 8 * i);
        // An offset of 0 stands for no item and stays 0 in the copy.
        if (item == 0) continue;
        std::vector<uint8_t> child = display_sub_block(b + item, ws);
        // The present length is where the child will start, so the offset must be written before
        // the child is appended.
        append_word(out, table + 8 * i, out.size());
        out.insert(out.end(), child.begin(), child.end());
    }
    // Rounds the length up to a multiple of 8, so 45 becomes 48, and the final size goes into the
    // header after that.
    out.resize((out.size() + 7) & ~size_t(7), 0);
    append_word(out, BLOCK_SIZE, out.size());
    return out;
}

// A copy of a value that holds references, for the display: each
// reference array becomes the text of its display forms.
bool push_display_copy(uint64_t value, Workspace* ws) {
    // On false nothing has been pushed, and the value can be shown from its own block.
    if (!array_holds_object_references(value, ws)) return false;
    // The copy is built in process memory first: pushing the new item may move the workspace's
    // blocks, and by then `value` is no longer read.
    std::vector<uint8_t> copy = display_sub_block(value, ws);
    push_new_block_item(copy.size() - BLOCK_HEADER_BYTES, ws);
    std::memcpy(ws_ptr(ws, top_item(ws).value + BLOCK_DATA), copy.data() + BLOCK_DATA, copy.size() - BLOCK_DATA);
    top_item(ws).subtag = 0;
    return true;
}

// ------------------------------------------------------------ registration

int resume_object_continuation(uint64_t kind, Workspace* ws) {
    // The loop over several objects has its own resumption; any other kind that arrives here is
    // handled as the end of a constructor.
    if (kind == CK_MEMBER_LOOP) return resume_member_loop(ws);
    // The constructor's result, the continuation pointer and its kind item
    // lie over the reference ⎕NEW made.
    StackItem& result = top_item(ws);
    // What the constructor returned is dropped, and its block is freed if the item owns one, as
    // the reference below is the result.
    if (item_owns(result) && result.value != 0) free_block(result.value, ws);
    result.tag = 0;
    // Three items of 16 bytes go: the constructor's result, the continuation pointer and the kind
    // item. The stack grows downwards, so adding 48 leaves the new reference on top.
    ws->stack_top += 48;
    return STATE_FUNCTION_RESULT;
}

// While long names are gathered into the heap, the heap reaches past the
// operand stack and nothing may be freed.
bool heap_below_stack(Workspace* ws) { return ws->heap_top <= ws->stack_top; }

void line_ended(Workspace* ws) {
    end_class_field_line(ws);
    if (heap_below_stack(ws)) collect_objects(true, ws);
}

// Whether the release of object n could be seen before the line ends: an
// outside object (a bridge's or the GUI system's) goes with its outside
// side, and an instance may hold such objects in its members or mixins.
// An APL instance that refers to nothing may wait for the line's
// collection.  The number may come from a block that only looked like an
// array: it is checked first.
bool release_can_be_seen(uint64_t n, Workspace* ws) {
    uint64_t table = ws->object_table;
    if (table == 0 || n >= ws_load<uint64_t>(ws, table + OBJECT_TABLE_CAPACITY)) return false;
    uint64_t r = lookup_object(n, ws);
    // A missing object or a class does not force a collection before the line ends.
    if (r == 0 || is_class_record(ws, r)) return false;
    // An object of another architecture, or an instance with a nonzero link word and thus a mixin,
    // counts at once, without a look at its members.
    if (ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL || ws_load<uint64_t>(ws, r + OR_LINK) != 0)
        return true;
    for (uint64_t i = 0, count = member_count(ws, r); i < count; ++i) {
        uint64_t v = ws_load<uint64_t>(ws, member_entry(r, i) + ME_VALUE);
        // A reference held in a field is enough; what it refers to is not examined, so the answer
        // may be true for plain APL objects too.
        if (v != 0 && ws_ref<uint8_t>(ws, member_entry(r, i) + ME_KIND) == MEMBER_FIELD &&
            array_holds_object_references(v, ws))
            return true;
    }
    return false;
}

void release_dropped_objects(Workspace* ws) {
    TaskArea& area = task_area(ws);
    // The count is taken and reset before anything is collected, so drops noted during the
    // collection start a new list.
    uint8_t count = std::exchange(area.dropped_object_count, 0);
    // DROPPED_MANY is a mark and not a number of entries: the list is then not read, and a
    // collection is called for straight away.
    bool seen = count == DROPPED_MANY;
    for (unsigned i = 0; !seen && i < count; ++i) seen = release_can_be_seen(area.dropped_objects[i], ws);
    // What cannot be collected now the line's end collects.
    if (seen && heap_below_stack(ws)) collect_objects(true, ws);
}

// Gives the lower layers their way up into the object code: they call through these function
// tables. It runs once, as the initialiser of routines_registered, and its result exists just for
// that.
bool register_object_routines() {
    set_class_record_release(unlink_deleted_class);
    object_routines.collect_unreachable_objects = [](Workspace* w) {
        if (heap_below_stack(w)) collect_objects(false, w);
    };
    object_routines.member_step = object_member_step;
    object_routines.member_token_class = member_token_class;
    object_routines.member_call_class = member_call_class;
    object_routines.member_value_slot = member_value_slot;
    object_routines.assign_member = assign_member;
    object_routines.reserve_member_assignment = reserve_member_assignment;
    object_routines.give_block_to_member = give_block_to_member;
    object_routines.take_member_value = take_member_value;
    object_routines.prepare_method_call = prepare_method_call;
    object_routines.resume_object_continuation = resume_object_continuation;
    object_routines.call_member_over_objects = call_member_over_objects;
    object_routines.push_display_copy = push_display_copy;
    object_routines.class_definition_line = class_definition_line;
    object_routines.take_method_into_class = take_method_into_class;
    object_routines.set_name_aside = set_name_aside;
    object_routines.running_method_fixed = running_method_fixed;
    object_routines.member_to_edit = member_to_edit;
    object_routines.open_member_in_name = open_member_in_name;
    object_routines.take_edited_member = take_edited_member;
    object_routines.line_ended = line_ended;
    object_routines.release_dropped_objects = release_dropped_objects;
    object_routines.is_current_member = is_current_member;
    object_routines.outside_method_call = outside_method_call;
    object_routines.call_native_function = call_native_function;
    object_routines.class_text_rows = class_text_rows;
    object_routines.class_name_token = class_name_token;
    object_routines.object_of_name = object_of_name;
    object_routines.member_name_class = member_name_class;
    object_routines.member_function_header = member_function_header;
    object_routines.gui_object_name = gui_object_name;
    install_object_system_functions();
    // These two run when an error unwinds: one deals with a method call still being prepared, the
    // other with a class field line left half done.
    add_error_cleanup(restore_pending_method);
    add_error_cleanup(class_field_line_failed);
    // The entries are matched by position, so their order must follow the members of
    // ExternalRoutines; two routines of the same type could be swapped without a compile error.
    install_external_routines(ExternalRoutines{
        reference_shared_variable,
        assign_shared_variable,
        [](uint64_t value_block, Workspace* w) { ap_retract_shared_variable(shared_link(value_block, w), w); },
        renew_native_marks,
        shrink_object_table,
        retract_all_shared_variables,
        release_shared_variable_values,
        stop_all_processors,
        close_all_bridges,
        [](Workspace* w) { release_all_external_objects(ARCHITECTURE_UNNAMED, w); },
        forget_native_entries,
    });
    // Matched by position as well, in the member order of ClassRoutines.
    install_class_routines(ClassRoutines{
        class_of_symbol,
        own_member_entry,
        erase_class_member,
        set_class_parent,
        pack_class,
        copy_class_from_packed,
    });
    return true;
}

// Initialising this constant performs the registration while the program starts. Nothing reads it
// afterwards, hence the attribute against the unused warning.
[[maybe_unused]] const bool routines_registered = register_object_routines();

}  // namespace

// Tries the forms in a fixed order: null, a number without a record, an outside object, the
// instance's own ⎕DF text, then the class name. `ignore_format` skips the ⎕DF text, so the class
// form can be had for an instance that has one.
void object_display_text(uint64_t n, std::vector<uint8_t>& out, Workspace* ws, bool ignore_format) {
    if (n == 0) {
        push_text(out, "[NULL OBJECT]");
        return;
    }
    uint64_t r = lookup_object(n, ws);
    // A number that no longer leads to a record is shown as text and raises no error, so an array
    // holding it can still be displayed.
    if (r == 0) {
        push_text(out, ("[OBJ " + std::to_string(n) + " NO INST???]").c_str());
        return;
    }
    if (is_external_record(r, ws)) {
        external_display_text(n, out, ws);
        return;
    }
    bool is_class = is_class_record(ws, r);
    if (!is_class && !ignore_format) {
        if (uint64_t format = ws_load<uint64_t>(ws, r + OR_DISPLAY_FORMAT)) {
            // At most 40 characters of the format are shown; the stored format keeps its full
            // length.
            uint64_t length = std::min<uint64_t>(array_element_count(ws, format), 40);
            out.insert(out.end(), array_data(ws, format), array_data(ws, format) + length);
            return;
        }
    }
    uint64_t c = class_of_object(r, ws);
    uint32_t name = c != 0 ? ws_load<uint32_t>(ws, c + OR_NAME) : 0;
    // Braces mark a class and brackets an instance: {Abc} against [Abc]. Without a class name the
    // same marks enclose DELETED CLASS.
    out.push_back(is_class ? token_character(TOKEN_LEFT_BRACE) : APL_LEFT_BRACKET);
    if (name == 0) push_text(out, "DELETED CLASS");
    else {
        std::vector<uint8_t> t = name_of_symbol(name, ws);
        out.insert(out.end(), t.begin(), t.end());
    }
    out.push_back(is_class ? token_character(TOKEN_RIGHT_BRACE) : APL_RIGHT_BRACKET);
}

// Checks the class argument, then leaves a reference to the new object on the stack. The
// constructor is not run here: run_constructor is called separately, which lets mix_in link the
// object in between.
uint64_t new_instance(uint64_t argument, Workspace* ws) {
    uint64_t b = item_value_block(argument, ws);
    if (int arch = outside_class_architecture(b, ws)) return new_bridge_instance(arch, architecture_name(arch), ws);
    bool nested = array_type(ws, b) == TYPE_NESTED;
    uint64_t class_value = b;
    if (nested) {
        // In a nested argument the first item is the class and the rest are constructor arguments,
        // so it must be a vector with at least one item.
        if (array_rank(ws, b) != 1 || array_element_count(ws, b) == 0) domain_error(ws);
        class_value = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b));
    }
    uint64_t c = class_from_value(class_value, !nested, ws);
    if (c == 0) domain_error(ws);
    // A class that was erased can still have a record, reached through a kept reference; its name
    // word of 0 tells it apart.
    if (ws_load<uint32_t>(ws, c + OR_NAME) == 0) raise_error_with_detail(ERR_DOMAIN, CLASS_DELETED, ws);
    // The number stays good across the allocations below, while the record position c may not; it
    // is looked up again after them.
    uint64_t cn = ws_load<uint64_t>(ws, c + OR_NUMBER);
    ObjectNumberHold held_class(cn, ws);

    // The reference is pushed with a null number before the object exists and filled in at the
    // end. Nothing then has to be allocated between making the object and having the stack refer
    // to it.
    push_object_reference(0, ws);
    CollectionHold hold(ws);
    uint64_t n = new_object_record(OR_MEMBERS, ws);
    c = lookup_object(cn, ws);
    uint64_t r = lookup_object(n, ws);
    ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) = ARCHITECTURE_APL;
    ws_store<uint64_t>(ws, r + OR_CLASS, cn);
    // The instance carries its own copy of the class name, which ⎕CLASSNAME reads; ⎕RECLASS
    // therefore has to change both words.
    ws_store<uint32_t>(ws, r + OR_NAME, ws_load<uint32_t>(ws, c + OR_NAME));
    ws_store<uint64_t>(ws, top_item(ws).value + ARRAY_SHAPE, n);
    return n;
}

// Expects the new object's reference on top of the stack. Without a constructor that reference is
// already the result; otherwise the call's items are stacked above it, and
// resume_object_continuation uncovers it when the constructor returns.
int run_constructor(uint64_t n, uint64_t argument, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    // An outside object was made by its own side.
    if (is_external_record(lookup_object(n, ws), ws)) return STATE_FUNCTION_RESULT;
    uint64_t b = item_value_block(argument, ws);
    bool nested = array_type(ws, b) == TYPE_NESTED;
    uint64_t class_value = nested ? b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b)) : b;
    bool by_reference = array_type(ws, class_value) == TYPE_REF;
    uint16_t token = 0;
    uint64_t e = find_constructor(lookup_object(ws_load<uint64_t>(ws, lookup_object(n, ws) + OR_CLASS), ws), token, ws);
    if (e == 0) return STATE_FUNCTION_RESULT;
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    // A nested argument is refused here even if the class is its one item, as the test is on the
    // form of the argument and not on its count.
    if (kind == NC_NILADIC_FUNCTION && nested)
        raise_error_with_detail(ERR_VALENCE, NILADIC_CONSTRUCTOR, ws);
    // The continuation that gives the new reference back when the
    // constructor returns: its kind item, then its pointer.
    uint64_t k = push_new_item(TAG_CONTINUATION, 0, CK_CONSTRUCTOR_END, ws);
    // The pointer item holds the stack position of the kind item pushed just before, so the two
    // must be pushed in this order.
    push_new_item(TAG_CONTINUATION, 0, k, ws);
    if (kind == NC_NILADIC_FUNCTION) {
        // A niladic constructor gets an empty placeholder where the argument would lie, so the
        // item positions are the same in each case.
        push_new_item(0, 0, 0, ws);
    } else if (nested) {
        push_constructor_argument(argument, ws);
    } else {
        // A constructor that takes an argument but was given none receives an empty vector: nested
        // when the class was given by reference, integer when it was given by name.
        alloc_array(0, 4, by_reference ? TYPE_NESTED : TYPE_INT, 0, ws)[0] = 0;
        top_item(ws).subtag = 0;
    }
    // The value word packs the method's token into bits 0-15 and the object number above them:
    // token 0x0123 on object 5 gives 0x50123.
    push_new_item(kind == NC_NILADIC_FUNCTION ? CLASS_NILADIC : CLASS_NAMED_FUNCTION, SUBTAG_CLASS_MEMBER,
                  uint64_t(token) | n << 16, ws);
    // The placeholder on top completes the layout of a call, which puts the function item 16 bytes
    // above the stack top, where the next line takes it.
    push_new_item(0, 0, 0, ws);
    prepare_function_call(ws->stack_top + 16, ws);
    call_valence(ws) = kind == NC_NILADIC_FUNCTION ? 0 : 1;
    return call_defined_function(ws->tokens_read, ws);
}

int quad_new_monadic(Workspace* ws) {
    // The position is fixed before new_instance pushes the reference. Pushing moves stack_top but
    // not the items already there, so it still leads to the argument afterwards.
    uint64_t argument = ws->stack_top + CALL_ARGUMENT;
    uint64_t n = new_instance(argument, ws);
    return run_constructor(n, argument, ws);
}

int quad_this(Workspace* ws) {
    uint64_t n = ws->current_class;
    uint64_t r = lookup_object(n, ws);
    // In class code the current object is the class itself, so the frames are searched from the
    // newest outwards for the nearest one that runs in an instance. With frames for class 4, class
    // 4 and instance 9 the answer is 9; with no instance, or on meeting a missing object first, it
    // is null.
    if (r != 0 && is_class_record(ws, r)) {
        n = 0;
        for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws)) {
            uint64_t m = ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS);
            uint64_t fr = lookup_object(m, ws);
            if (fr == 0) break;
            if (!is_class_record(ws, fr)) {
                n = m;
                break;
            }
        }
    }
    push_object_reference(n, ws);
    return niladic_result(ws);
}

int quad_null(Workspace* ws) {
    push_object_reference(0, ws);
    return niladic_result(ws);
}

int quad_classes(Workspace* ws) {
    push_object_list([ws](uint64_t r) { return is_class_record(ws, r); }, ws);
    return niladic_result(ws);
}

int quad_instances_monadic(Workspace* ws) {
    return instances(item_value_block(ws->stack_top + CALL_ARGUMENT, ws), false, ws);
}

int quad_instances_dyadic(Workspace* ws) {
    uint64_t left = item_value_block(ws->stack_top, ws);
    if (array_rank(ws, left) != 0) rank_error(ws);
    uint8_t t = array_type(ws, left);
    // Stays -1 for types other than Boolean and integer, so a float 1 is a DOMAIN ERROR too.
    int64_t v = -1;
    if (t == TYPE_BOOL) v = first_bit(left, ws);
    else if (t == TYPE_INT) std::memcpy(&v, array_data(ws, left), 8);
    if (v != 0 && v != 1) domain_error(ws);
    // A left argument of 1 limits the list to direct instances; 0 gives the same list as the
    // monadic form.
    return instances(item_value_block(ws->stack_top + 32, ws), v == 1, ws);
}

// ------------------------------------------------------------ queries

namespace {

constexpr const char* CLASS_NOT_FOUND = "Class not found";
constexpr const char* CLASS_GONE = "Class has been deleted";
constexpr const char* NO_REPARENT = "Architecture does not support reparent operation";
constexpr const char* NO_RECLASS = "Architecture does not support reclass operation";
constexpr uint64_t DS_VALUE_LIMIT = 50;

void push_reference_list(const std::vector<uint64_t>& numbers, Workspace* ws) {
    alloc_array(int64_t(numbers.size()), 4, TYPE_REF, 0, ws)[0] = numbers.size();
    uint64_t b = new_array_block(ws);
    for (size_t i = 0; i < numbers.size(); ++i) ws_store<uint64_t>(ws, b + ARRAY_SHAPE + 8 + 8 * i, numbers[i]);
}

// A record of 0 gives number 0, the null reference, so callers can pass on a class lookup that
// found nothing.
uint64_t number_of(uint64_t record, Workspace* ws) { return record != 0 ? ws_load<uint64_t>(ws, record + OR_NUMBER) : 0; }

void append_text(std::vector<uint8_t>& out, const std::string& text) {
    std::vector<uint8_t> t = utf8_to_apl(text);
    out.insert(out.end(), t.begin(), t.end());
}

// The literal text of a value, as ⎕DS writes it.
void literal_text(uint64_t b, std::vector<uint8_t>& out, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    unsigned rank = array_rank(ws, b);
    uint64_t n = array_element_count(ws, b);
    // A character vector is its quoted text alone.
    if (rank != 0 && !(type == TYPE_CHAR && rank == 1)) {
        // Writes each dimension with a blank after it, then the last blank becomes ⍴: a 2 by 2
        // integer matrix reads 2 2⍴1 2 3 ¯4. Scalars get no shape, and a vector of one number
        // reads 1⍴5.
        for (unsigned i = 0; i < rank; ++i) append_text(out, std::to_string(array_shape(ws, b)[i]) + " ");
        out.back() = utf8_to_apl("⍴")[0];  // in place of the blank after the shape
    }
    const uint8_t* data = array_data(ws, b);
    if (type == TYPE_CHAR) {
        out.push_back(APL_QUOTE);
        out.insert(out.end(), data, data + n);
        out.push_back(APL_QUOTE);
        return;
    }
    for (uint64_t i = 0; i < n; ++i) {
        if (i != 0) out.push_back(APL_BLANK);
        uint64_t word = 0;
        // Booleans are packed bits and are read by index below; other types have one 8-byte word
        // per element, whose meaning depends on the type.
        if (type != TYPE_BOOL) std::memcpy(&word, data + 8 * i, 8);
        std::string t;
        switch (type) {
            case TYPE_BOOL: t = bool_element(reinterpret_cast<const uint64_t*>(data), i) ? "1" : "0"; break;
            case TYPE_INT: t = std::to_string(int64_t(word)); break;
            case TYPE_FLOAT: {
                double d;
                std::memcpy(&d, &word, 8);
                char buffer[32];
                // %g keeps six significant digits, so 3.14159265 is written 3.14159 and the text
                // may not give back the exact value.
                std::snprintf(buffer, sizeof buffer, "%g", d);
                t = buffer;
                break;
            }
            case TYPE_REF: {
                std::vector<uint8_t> form;
                object_display_text(word, form, ws);
                out.insert(out.end(), form.begin(), form.end());
                // The form is already in APL characters and must not pass through the character
                // translation after the switch; nested items skip it for the same reason.
                continue;
            }
            case TYPE_NESTED: {
                uint64_t item = b + word;
                uint8_t item_type = array_type(ws, item);
                // Character scalars and vectors and simple scalars stand without parentheses;
                // other items need them to keep their shape apart: the two items 'ab' and 1 2 read
                // 2⍴'ab' (2⍴1 2).
                bool simple_text = (item_type == TYPE_CHAR && array_rank(ws, item) <= 1) ||
                                   (item_type != TYPE_NESTED && array_rank(ws, item) == 0);
                if (!simple_text) out.push_back(APL_LEFT_PAREN);
                literal_text(item, out, ws);
                if (!simple_text) out.push_back(APL_RIGHT_PAREN);
                continue;
            }
            default: t = "?"; break;
        }
        // Each minus sign becomes a high minus, the one in an exponent included: -2.5e-07 is
        // written ¯2.5e¯07.
        for (char c : t) out.push_back(c == '-' ? APL_HIGH_MINUS : utf8_to_apl(std::string(1, c))[0]);
    }
}

// ⎕DS of an instance: its fields with values, its own and then its
// classes', in name order, as Name=literal joined by ", ".
void push_instance_text(uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    if (r == 0 || is_class_record(ws, r)) domain_error(ws);
    std::vector<uint8_t> text;
    for (const FieldValue& field : instance_field_values(r, true, ws)) {
        if (!text.empty()) append_text(text, ", ");
        text.insert(text.end(), field.name.begin(), field.name.end());
        append_text(text, "=");
        std::vector<uint8_t> literal;
        literal_text(field.value, literal, ws);
        // Each value is cut on its own, so a long one does not crowd out later fields. After 50
        // characters the dots are added, which makes 53, and a cut character vector loses its
        // closing quote.
        if (literal.size() > DS_VALUE_LIMIT) {
            literal.resize(DS_VALUE_LIMIT);
            append_text(literal, "...");
        }
        text.insert(text.end(), literal.begin(), literal.end());
    }
    push_character_vector(text.data(), text.size(), ws);
}

// The APL class that the value `b` names; a class of an outside
// architecture, which keeps its classes itself, gives `unsupported`.
uint64_t class_argument(uint64_t b, const char* unsupported, Workspace* ws) {
    int64_t n = single_reference(b, false, ws);
    // Tested before the general class lookup, so that an outside object gets the message about its
    // architecture and not the one for an unknown class.
    if (n > 0 && is_external_record(lookup_object(uint64_t(n), ws), ws))
        raise_error_with_detail(ERR_DOMAIN, unsupported, ws);
    uint64_t c = class_from_value(b, false, ws);
    if (c == 0) raise_error_with_detail(ERR_DOMAIN, CLASS_NOT_FOUND, ws);
    if (ws_load<uint32_t>(ws, c + OR_NAME) == 0) raise_error_with_detail(ERR_DOMAIN, CLASS_GONE, ws);
    return c;
}

}  // namespace

// Serves both the niladic forms on the current object and the forms after a dot, told apart by
// `member`. An outside object is offered to its own routine first; if that declines, the cases
// below apply to it as well. False means the code belongs to none of these functions, and nothing
// was pushed.
bool push_object_value(uint16_t code, uint64_t n, bool member, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    if (r != 0 && is_external_record(r, ws) && push_external_value(code, n, ws)) return true;
    switch (code) {
        case CODE_QUAD_CLASSNAME: {
            if (r == 0 && !member) domain_error(ws);
            // After a dot a null object gives the text NULL, and so does an object or class whose
            // name word is 0.
            uint32_t name = r != 0 ? ws_load<uint32_t>(ws, r + OR_NAME) : 0;
            std::vector<uint8_t> text = name != 0 ? name_of_symbol(name, ws) : utf8_to_apl("NULL");
            push_character_vector(text.data(), text.size(), ws);
            return true;
        }
        case CODE_QUAD_CLASSREF: push_object_reference(number_of(class_of_object(r, ws), ws), ws); return true;
        case CODE_QUAD_REF:
            if (!member) syntax_error_wrong_kind(ws);
            push_object_reference(n, ws);
            return true;
        case CODE_QUAD_PARENT:
        case CODE_QUAD_BASE: {
            uint64_t c = class_of_object(r, ws);
            // In a class record the link word holds the parent's number, while in an instance
            // record the same word starts the mixin chain. Hence the step to the class first:
            // reading it from an instance would give a mixin.
            push_object_reference(c != 0 ? ws_load<uint64_t>(ws, c + OR_LINK) : 0, ws);
            return true;
        }
        case CODE_QUAD_OID:
        case CODE_QUAD_HANDLE: {
            if (r != 0 && is_class_record(ws, r)) domain_error(ws);
            // ⎕HANDLE stays 0 here, and so does ⎕OID for a missing object. Otherwise the serial is
            // joined from its two halves: high 1 and low 5 give 4294967301.
            int64_t v = 0;
            if (r != 0 && code == CODE_QUAD_OID)
                v = int64_t(uint64_t(ws_load<uint32_t>(ws, r + OR_SERIAL_HIGH)) << 32 | ws_load<uint32_t>(ws, r + OR_SERIAL_LOW));
            push_integer_scalar(v, ws);
            return true;
        }
        case CODE_QUAD_DS: push_instance_text(n, ws); return true;
        case CODE_QUAD_MEMBERS:
            if (n == 0 && !member) domain_error(ws);
            push_object_member_table(n, true, ws);
            return true;
        case CODE_QUAD_MIXINS:
            if (n == 0 && !member) domain_error(ws);
            if (r == 0) nonce_error(ws);
            if (is_class_record(ws, r)) domain_error(ws);
            push_reference_list(mixed_in_objects(n, ws), ws);
            return true;
        case CODE_QUAD_CHILDREN: {
            if (r == 0) nonce_error(ws);
            // Instances have to be turned away, as their link word would be compared with the
            // wrong meaning.
            if (!is_class_record(ws, r)) domain_error(ws);
            std::vector<uint64_t> children;
            for_each_object(ws, [&](uint64_t m) {
                uint64_t c = lookup_object(m, ws);
                // Compares the direct parent, so grandchildren are not listed.
                if (is_class_record(ws, c) && ws_load<uint64_t>(ws, c + OR_LINK) == n) children.push_back(m);
            });
            push_reference_list(children, ws);
            return true;
        }
        default: return false;
    }
}

int quad_object_value(Workspace* ws) {
    // One handler for many niladic functions: the running function's value divided by 4 indexes
    // the dispatch table, whose niladic code chooses the case in push_object_value.
    push_object_value(uint16_t(system_function_codes[current_system_function(ws) / 4].niladic), ws->current_class, false, ws);
    return niladic_result(ws);
}

// Sets the format and pushes the one it replaces, or an empty vector if there was none. An empty
// argument removes the format, so the display goes back to the class name.
void set_display_format(uint64_t n, uint64_t argument, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint64_t r = lookup_object(n, ws);
    if (r == 0) nonce_error(ws);
    if (is_class_record(ws, r)) domain_error(ws);
    uint64_t b = item_value_block(argument, ws);
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) > 1) domain_error(ws);
    CollectionHold hold(ws);
    uint64_t old = ws_load<uint64_t>(ws, r + OR_DISPLAY_FORMAT);
    std::vector<uint8_t> previous;
    // Copied to process memory because the old block is freed before the result is pushed.
    if (old != 0) previous.assign(array_data(ws, old), array_data(ws, old) + array_element_count(ws, old));
    uint64_t bytes = block_size(ws, b) - BLOCK_HEADER_BYTES;
    uint64_t copy = 0;
    if (array_element_count(ws, b) != 0) {
        copy = alloc_block(bytes, ws);
        // The argument's position is taken anew, since alloc_block may have moved its block.
        std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, item_value_block(argument, ws) + BLOCK_DATA), bytes);
        block_kind(ws, copy) = OWNER_FIXED;
    }
    // Record and old format are looked up again after the allocation for the same reason. Should
    // the allocation raise an error, the old format is still in place.
    r = lookup_object(n, ws);
    old = ws_load<uint64_t>(ws, r + OR_DISPLAY_FORMAT);
    ws_store<uint64_t>(ws, r + OR_DISPLAY_FORMAT, copy);
    // Block and owner point at each other: the record's word holds the block, and the back
    // reference holds the position of that word.
    if (copy != 0) block_backref(ws, copy) = r + OR_DISPLAY_FORMAT;
    // Freed once the record points to the new format, so the record does not refer to a freed
    // block.
    if (old != 0) free_block(old, ws);
    push_character_vector(previous.data(), previous.size(), ws);
}

int quad_df_monadic(Workspace* ws) {
    set_display_format(ws->current_class, ws->stack_top + CALL_ARGUMENT, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_class_monadic(Workspace* ws) {
    int64_t n = single_reference(item_value_block(ws->stack_top + CALL_ARGUMENT, ws), false, ws);
    if (n < 0) domain_error(ws);
    uint64_t r = lookup_object(uint64_t(n), ws);
    // An outside object's classes are known to its own side, which gives the chain. System objects
    // are left to the walk below.
    if (is_external_record(r, ws) && ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_SYSTEM) {
        push_external_class_chain(uint64_t(n), ws);
        return STATE_FUNCTION_RESULT;
    }
    std::vector<uint64_t> chain;
    for (uint64_t c = class_of_object(lookup_object(uint64_t(n), ws), ws); c != 0; c = parent_class(c, ws))
        chain.push_back(number_of(c, ws));
    // Without a class the result is still a one-item vector, holding the null reference.
    if (chain.empty()) chain.push_back(0);
    push_reference_list(chain, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_getclass_monadic(Workspace* ws) {
    uint64_t b = item_value_block(ws->stack_top + CALL_ARGUMENT, ws);
    // Text alone is accepted: a reference, which class_from_value would also take, is refused
    // here.
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    uint64_t c = class_from_value(b, false, ws);
    if (c == 0) domain_error(ws);
    push_object_reference(number_of(c, ws), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_reparent_dyadic(Workspace* ws) {
    // The left argument is the class that changes and the right one its new parent. A right
    // argument that names no class reaches set_class_parent as 0, and a refusal there becomes a
    // DOMAIN ERROR.
    uint64_t c = class_argument(item_value_block(ws->stack_top, ws), NO_REPARENT, ws);
    uint64_t parent = class_from_value(item_value_block(ws->stack_top + 32, ws), false, ws);
    if (!set_class_parent(c, parent, ws)) domain_error(ws);
    push_integer_matrix(0, 0, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_reclass_dyadic(Workspace* ws) {
    uint64_t c = class_argument(item_value_block(ws->stack_top, ws), NO_RECLASS, ws);
    uint64_t cn = number_of(c, ws);
    uint32_t name = ws_load<uint32_t>(ws, c + OR_NAME);
    uint64_t b = item_value_block(ws->stack_top + 32, ws);
    if (array_type(ws, b) != TYPE_REF) domain_error(ws);
    uint64_t count = array_element_count(ws, b);
    std::vector<uint64_t> instances;
    // The whole list is checked before an instance is changed, so a class or outside object
    // anywhere in it leaves the others as they were. Null and missing references are skipped.
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t r = lookup_object(ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i), ws);
        if (r == 0) continue;
        if (is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) domain_error(ws);
        instances.push_back(r);
    }
    // Nothing is allocated between the two loops, so the record positions gathered above still
    // hold. The class number and the copied name change; the instance's members are left as they
    // are.
    for (uint64_t r : instances) {
        ws_store<uint64_t>(ws, r + OR_CLASS, cn);
        ws_store<uint32_t>(ws, r + OR_NAME, name);
    }
    push_integer_matrix(0, 0, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}

void clone_object(uint64_t n, bool member, uint64_t argument, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint64_t b = item_value_block(argument, ws);
    if (array_element_count(ws, b) != 1) length_error(ws);
    uint8_t type = array_type(ws, b);
    // The start value is replaced by a Boolean or integer count. Zero is allowed and gives an
    // empty vector, while a negative count is refused.
    int64_t count = -1;
    if (type == TYPE_BOOL) count = first_bit(b, ws);
    else if (type == TYPE_INT) std::memcpy(&count, array_data(ws, b), 8);
    else domain_error(ws);
    if (count < 0) domain_error(ws);
    uint64_t r = lookup_object(n, ws);
    if (r == 0 && !member) domain_error(ws);
    // Asked before the test for an APL instance, as that test refuses outside objects; if the
    // outside side makes the clones, its result stands.
    if (is_external_record(r, ws) && push_external_call(CODE_QUAD_CLONE_MONADIC, n, argument, ws)) return;
    if (r != 0 && (is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL))
        domain_error(ws);
    // The result is made first as a vector of nulls, and clone_instance receives its stack
    // position. For a null object after a dot no cloning follows, so a count of 3 gives three null
    // references.
    std::vector<uint64_t> nulls(uint64_t(count), 0);
    push_reference_list(nulls, ws);
    if (r != 0) clone_instance(n, uint64_t(count), ws->stack_top, ws);
}

int quad_clone_monadic(Workspace* ws) {
    clone_object(ws->current_class, false, ws->stack_top + CALL_ARGUMENT, ws);
    return STATE_FUNCTION_RESULT;
}
