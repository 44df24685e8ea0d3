// Object system functions, reference display and the routines' registration.
#include "engine/objects/object_functions.h"

#include <cstring>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/arrays.h"
#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/executor.h"
#include "engine/core/heap.h"
#include "engine/core/line_record.h"
#include "engine/core/names.h"
#include "engine/core/object_hooks.h"
#include "engine/core/stack.h"
#include "engine/core/symbols.h"
#include "engine/objects/classes.h"
#include "engine/objects/members.h"
#include "engine/objects/object_model.h"
#include "engine/sysfns/argument_routines.h"

namespace {

constexpr const char* CLASS_DELETED = "Cannot create instance - class has been deleted";
constexpr const char* NILADIC_CONSTRUCTOR = "Unexpected argument supplied to niladic constructor";

// The items of a monadic system-function call: the placeholder on top, the
// function, the argument.
constexpr uint64_t CALL_ARGUMENT = 32;

std::vector<uint8_t> symbol_text(uint64_t rel, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH + 1];
    unsigned n = symbol_name(rel, name, MAX_NAME_LENGTH, ws);
    return std::vector<uint8_t>(name, name + n);
}

// The class named by a class argument (characters or a reference), or 0.
uint64_t class_from_value(uint64_t b, bool any_length, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    if (type == TYPE_CHAR) {
        if (array_rank(ws, b) > 1) return 0;
        uint64_t n = array_element_count(ws, b);
        std::vector<uint8_t> name(array_data(ws, b), array_data(ws, b) + n);
        while (!name.empty() && name.back() == APL_BLANK) name.pop_back();
        while (!name.empty() && name.front() == APL_BLANK) name.erase(name.begin());
        return find_class_by_name(name.data(), unsigned(name.size()), ws);
    }
    int64_t n = single_reference(b, any_length, ws);
    if (n <= 0) return 0;
    uint64_t r = lookup_object(uint64_t(n), ws);
    return r != 0 && is_class_record(ws, r) ? r : 0;
}

// The constructor of a class chain: the member named like its class.
uint64_t find_constructor(uint64_t class_record, uint16_t& token, Workspace* ws) {
    for (uint64_t c = class_record; c != 0; c = parent_class(c, ws)) {
        uint32_t name = ws_load<uint32_t>(ws, c + OR_NAME);
        if (name == 0) return 0;
        token = symbol_token(name);
        uint64_t owner;
        uint64_t e = find_class_member(token, c, owner, ws);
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
    if (count == 2) {
        uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8);
        uint64_t bytes = block_size(ws, item) - BLOCK_HEADER_BYTES;
        push_new_block_item(bytes, ws);
        b = item_value_block(argument_item, ws);
        item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8);
        std::memcpy(ws_ptr(ws, top_item(ws).value + BLOCK_DATA), ws_ptr(ws, item + BLOCK_DATA), bytes);
        top_item(ws).subtag = 0;
        return;
    }
    // Several items: a vector of them, simple when every item is a simple
    // scalar of one kind.
    uint64_t rest = count - 1;
    bool simple = true;
    uint8_t common = 0;
    uint64_t extra = 0;
    for (uint64_t i = 1; i < count; ++i) {
        uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
        uint8_t t = array_type(ws, item);
        extra += block_size(ws, item);
        bool numeric = t == TYPE_BOOL || t == TYPE_INT || t == TYPE_FLOAT;
        if (array_rank(ws, item) != 0 || !(numeric || t == TYPE_CHAR)) simple = false;
        else if (common == 0) common = t;
        else if (numeric && (common == TYPE_BOOL || common == TYPE_INT || common == TYPE_FLOAT)) common = t > common ? t : common;
        else if (t != common) simple = false;
    }
    if (simple) {
        alloc_array(int64_t(rest), 4, common, 0, ws)[0] = rest;
        uint64_t result = new_array_block(ws);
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
        uint64_t at = ws->new_extra_offset;
        b = item_value_block(argument_item, ws);
        for (uint64_t i = 0; i < rest; ++i) {
            uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * (i + 1));
            uint64_t size = block_size(ws, item);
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
    collect_unreachable_objects(ws);
    std::vector<uint64_t> found;
    for_each_object(ws, [&](uint64_t n) {
        if (keep(lookup_object(n, ws))) found.push_back(n);
    });
    alloc_array(int64_t(found.size()), 4, TYPE_REF, 0, ws)[0] = found.size();
    uint64_t b = new_array_block(ws);
    for (size_t i = 0; i < found.size(); ++i) ws_store<uint64_t>(ws, b + ARRAY_SHAPE + 8 + 8 * i, found[i]);
}

int instances(uint64_t b, bool direct_only, Workspace* ws) {
    uint64_t c = class_from_value(b, false, ws);
    if (c == 0) domain_error(ws);
    uint64_t cn = ws_load<uint64_t>(ws, c + OR_NUMBER);
    push_object_list(
        [ws, cn, direct_only](uint64_t r) {
            if (is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return false;
            uint64_t k = lookup_object(ws_load<uint64_t>(ws, r + OR_CLASS), ws);
            if (direct_only) return k != 0 && ws_load<uint64_t>(ws, k + OR_NUMBER) == cn;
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

// A copy of the simple reference array at b as characters: a vector of
// the display forms separated by blanks, or a matrix of them by rows.
bool push_display_copy(uint64_t value, Workspace* ws) {
    if (array_type(ws, value) != TYPE_REF) {
        if (array_type(ws, value) == TYPE_NESTED && array_holds_object_references(value, ws)) nonce_error(ws);
        return false;
    }
    unsigned rank = array_rank(ws, value);
    uint64_t count = array_element_count(ws, value);
    uint64_t columns = rank == 0 ? 1 : array_shape(ws, value)[rank - 1];
    uint64_t rows = columns == 0 ? 0 : count / columns;
    std::vector<std::vector<uint8_t>> lines(rows);
    uint64_t width = 0;
    for (uint64_t i = 0; i < count; ++i) {
        std::vector<uint8_t>& line = lines[i / columns];
        if (!line.empty()) line.push_back(APL_BLANK);
        object_display_text(ws_load<uint64_t>(ws, value + array_data_offset(ws, value) + 8 * i), line, ws);
        width = std::max<uint64_t>(width, line.size());
    }
    if (rank <= 1) {
        std::vector<uint8_t> line = lines.empty() ? std::vector<uint8_t>() : lines[0];
        push_character_vector(line.data(), line.size(), ws);
        return true;
    }
    std::vector<uint8_t> text(rows * width, APL_BLANK);
    for (uint64_t r = 0; r < rows; ++r) std::memcpy(text.data() + r * width, lines[r].data(), lines[r].size());
    push_character_matrix(rows, width, text.data(), ws);
    return true;
}

// ------------------------------------------------------------ registration

int resume_object_continuation(uint64_t, Workspace* ws) {
    // The constructor's result, the continuation pointer and its kind item
    // lie over the reference ⎕NEW made.
    StackItem& result = top_item(ws);
    if (item_owns(result) && result.value != 0) free_block(result.value, ws);
    result.tag = 0;
    ws->stack_top += 48;
    return STATE_FUNCTION_RESULT;
}

void line_ended(Workspace* ws) {
    end_class_field_line(ws);
    collect_unreachable_objects(ws);
}

bool register_object_routines() {
    set_class_record_release(unlink_deleted_class);
    object_routines.collect_unreachable_objects = [](Workspace* w) {
        // While long names are gathered into the heap, the heap reaches past
        // the operand stack and nothing may be freed.
        if (w->heap_top <= w->stack_top) collect_objects(false, w);
    };
    object_routines.member_step = object_member_step;
    object_routines.member_token_class = member_token_class;
    object_routines.member_value_slot = member_value_slot;
    object_routines.assign_member = assign_member;
    object_routines.take_member_value = take_member_value;
    object_routines.prepare_method_call = prepare_method_call;
    object_routines.resume_object_continuation = resume_object_continuation;
    object_routines.push_display_copy = push_display_copy;
    object_routines.class_definition_line = class_definition_line;
    object_routines.take_method_into_class = take_method_into_class;
    object_routines.set_name_aside = set_name_aside;
    object_routines.line_ended = line_ended;
    add_error_cleanup(restore_pending_method);
    return true;
}

[[maybe_unused]] const bool routines_registered = register_object_routines();

}  // namespace

void object_display_text(uint64_t n, std::vector<uint8_t>& out, Workspace* ws) {
    if (n == 0) {
        push_text(out, "[NULL OBJECT]");
        return;
    }
    uint64_t r = lookup_object(n, ws);
    if (r == 0) {
        push_text(out, ("[OBJ " + std::to_string(n) + " NO INST???]").c_str());
        return;
    }
    bool is_class = is_class_record(ws, r);
    if (!is_class) {
        if (uint64_t format = ws_load<uint64_t>(ws, r + OR_DISPLAY_FORMAT)) {
            uint64_t length = std::min<uint64_t>(array_element_count(ws, format), 40);
            out.insert(out.end(), array_data(ws, format), array_data(ws, format) + length);
            return;
        }
    }
    uint64_t c = class_of_object(r, ws);
    uint32_t name = c != 0 ? ws_load<uint32_t>(ws, c + OR_NAME) : 0;
    out.push_back(is_class ? token_character(TOKEN_LEFT_BRACE) : APL_LEFT_BRACKET);
    if (name == 0) push_text(out, "DELETED CLASS");
    else {
        std::vector<uint8_t> t = symbol_text(name, ws);
        out.insert(out.end(), t.begin(), t.end());
    }
    out.push_back(is_class ? token_character(TOKEN_RIGHT_BRACE) : APL_RIGHT_BRACKET);
}

int quad_new_monadic(Workspace* ws) {
    uint64_t argument = ws->stack_top + CALL_ARGUMENT;
    uint64_t b = item_value_block(argument, ws);
    bool nested = array_type(ws, b) == TYPE_NESTED;
    uint64_t class_value = b;
    if (nested) {
        if (array_rank(ws, b) != 1 || array_element_count(ws, b) == 0) domain_error(ws);
        class_value = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b));
    }
    uint64_t c = class_from_value(class_value, !nested, ws);
    if (c == 0) domain_error(ws);
    if (ws_load<uint32_t>(ws, c + OR_NAME) == 0) raise_error_with_detail(ERR_DOMAIN, CLASS_DELETED, ws);
    bool by_reference = array_type(ws, class_value) == TYPE_REF;
    uint64_t cn = ws_load<uint64_t>(ws, c + OR_NUMBER);

    push_object_reference(0, ws);
    uint64_t n;
    {
        CollectionHold hold(ws);
        n = new_object_record(OR_MEMBERS, ws);
        c = lookup_object(cn, ws);
        uint64_t r = lookup_object(n, ws);
        ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) = ARCHITECTURE_APL;
        ws_store<uint64_t>(ws, r + OR_CLASS, cn);
        ws_store<uint32_t>(ws, r + OR_NAME, ws_load<uint32_t>(ws, c + OR_NAME));
        ws_store<uint64_t>(ws, top_item(ws).value + ARRAY_SHAPE, n);
    }
    uint16_t token = 0;
    uint64_t e = find_constructor(lookup_object(cn, ws), token, ws);
    if (e == 0) return STATE_FUNCTION_RESULT;
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    if (kind == NC_NILADIC_FUNCTION && nested)
        raise_error_with_detail(ERR_VALENCE, NILADIC_CONSTRUCTOR, ws);
    // The continuation that gives ⎕NEW's reference back when the
    // constructor returns: its kind item, then its pointer.
    uint64_t k = push_new_item(TAG_CONTINUATION, 0, CK_CONSTRUCTOR_END, ws);
    push_new_item(TAG_CONTINUATION, 0, k, ws);
    if (kind == NC_NILADIC_FUNCTION) {
        push_new_item(0, 0, 0, ws);
    } else if (nested) {
        push_constructor_argument(argument, ws);
    } else {
        alloc_array(0, 4, by_reference ? TYPE_NESTED : TYPE_INT, 0, ws)[0] = 0;
        top_item(ws).subtag = 0;
    }
    push_new_item(kind == NC_NILADIC_FUNCTION ? CLASS_NILADIC : CLASS_NAMED_FUNCTION, SUBTAG_CLASS_MEMBER,
                  uint64_t(token) | n << 16, ws);
    push_new_item(0, 0, 0, ws);
    prepare_function_call(ws->stack_top + 16, ws);
    call_valence(ws) = kind == NC_NILADIC_FUNCTION ? 0 : 1;
    return call_defined_function(ws->tokens_read, ws);
}

int quad_this(Workspace* ws) {
    uint64_t n = ws->current_class;
    uint64_t r = lookup_object(n, ws);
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

int quad_oid(Workspace* ws) {
    uint64_t r = lookup_object(ws->current_class, ws);
    if (r != 0 && is_class_record(ws, r)) domain_error(ws);
    int64_t serial = 0;
    if (r != 0)
        serial = int64_t(uint64_t(ws_load<uint32_t>(ws, r + OR_SERIAL_HIGH)) << 32 | ws_load<uint32_t>(ws, r + OR_SERIAL_LOW));
    push_integer_scalar(serial, ws);
    return niladic_result(ws);
}

int quad_classes(Workspace* ws) {
    push_object_list([ws](uint64_t r) { return is_class_record(ws, r); }, ws);
    return niladic_result(ws);
}

int quad_classname(Workspace* ws) {
    uint64_t r = lookup_object(ws->current_class, ws);
    if (r == 0) domain_error(ws);
    uint32_t name = ws_load<uint32_t>(ws, r + OR_NAME);
    std::vector<uint8_t> text = name != 0 ? symbol_text(name, ws) : utf8_to_apl("NULL");
    push_character_vector(text.data(), text.size(), ws);
    return niladic_result(ws);
}

int quad_instances_monadic(Workspace* ws) {
    return instances(item_value_block(ws->stack_top + CALL_ARGUMENT, ws), false, ws);
}

int quad_instances_dyadic(Workspace* ws) {
    uint64_t left = item_value_block(ws->stack_top, ws);
    if (array_rank(ws, left) != 0) rank_error(ws);
    uint8_t t = array_type(ws, left);
    int64_t v = -1;
    if (t == TYPE_BOOL) v = first_bit(left, ws);
    else if (t == TYPE_INT) std::memcpy(&v, array_data(ws, left), 8);
    if (v != 0 && v != 1) domain_error(ws);
    return instances(item_value_block(ws->stack_top + 32, ws), v == 1, ws);
}
