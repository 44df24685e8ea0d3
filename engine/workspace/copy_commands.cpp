// Copying objects from a saved workspace.
#include "engine/workspace/copy_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/definition.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/core/session_output.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/sysfns/function_text.h"
#include "engine/sysfns/name_functions.h"
#include "engine/workspace/class_routines.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/name_commands.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_load.h"

namespace {

constexpr const char* SAVED_TEXT = "SAVED  ";

constexpr uint8_t CLASS_BITS = 0x7F;

// One object taken from the saved workspace.
struct CopyRecord {
    NameText name;
    uint8_t symbol_class = NC_UNDEFINED;  // a function's, NC_VARIABLE or NC_GROUP
    std::vector<FixLine> lines;           // a function's lines, the header first
    bool locked = false;
    std::vector<uint8_t> block;           // a value's whole heap block
    PackedClass packed;                   // a class's definition
};

struct ImageDeleter {
    void operator()(Workspace* image) const { free_workspace_image(image); }
};
using ImageHolder = std::unique_ptr<Workspace, ImageDeleter>;

// Classes copied: functions, operators, variables, groups and classes.
bool is_copied_class(uint8_t cls) {
    return is_defined_function_class(cls) || cls == NC_VARIABLE || cls == NC_GROUP || cls == NC_OBJECT_REFERENCE;
}

NameText entry_name(uint64_t rel, Workspace* ws) {
    NameText name(MAX_NAME_LENGTH);
    name.resize(symbol_name(rel, name.data(), MAX_NAME_LENGTH, ws));
    return name;
}

// A group's value must be a character vector within its block (the image
// check reads only the values of variables).
bool is_sound_group_value(uint64_t b, Workspace* image) {
    uint64_t size = block_size(image, b);
    if (size < ARRAY_SHAPE + 8 || array_type(image, b) != TYPE_CHAR || array_rank_field(image, b) != 4) return false;
    return array_shape(image, b)[0] <= size - ARRAY_SHAPE - 8;
}

// Takes the object of the image's entry `rel`; false when it cannot travel.
bool take_object(uint64_t rel, Workspace* image, CopyRecord& record) {
    const SymbolEntry& e = symbol_at(image, rel);
    uint8_t cls = e.name_class & CLASS_BITS;
    record.name = entry_name(rel, image);
    record.symbol_class = cls;
    if (is_defined_function_class(cls)) {
        std::string text;
        if (!listed_function_text(e.value, image, text)) return false;
        record.locked = function_is_locked(image, e.value);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(char(APL_CARRIAGE_RETURN), start);
            if (end == std::string::npos) end = text.size();
            record.lines.emplace_back(std::vector<uint8_t>(text.begin() + ptrdiff_t(start), text.begin() + ptrdiff_t(end)));
            start = end + 1;
        }
        return !record.lines.empty();
    }
    if (cls == NC_OBJECT_REFERENCE) return class_routines.pack_class(rel, image, record.packed);
    if (e.value == 0 || (cls == NC_GROUP && !is_sound_group_value(e.value, image))) return false;
    const uint8_t* b = ws_ptr(image, e.value);
    record.block.assign(b, b + block_size(image, e.value));
    return true;
}

// What the saved workspace gives for the command: the records, and the
// names asked for that it does not hold.
struct Taken {
    std::vector<CopyRecord> records;
    std::vector<NameText> missing;
    std::vector<NameText> refused;   // reported as not copied
};

// Whether the array at b holds a reference that is not null, at any depth
// (a prototype's references are null); nesting past `depth` counts as one.
bool names_objects(uint64_t b, int depth, Workspace* image) {
    uint8_t type = array_type(image, b);
    uint64_t n = array_element_count(image, b);
    uint64_t data = b + array_data_offset(image, b);
    if (type != TYPE_REF && type != TYPE_NESTED) return false;
    if (depth == 0) return true;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t word = ws_load<uint64_t>(image, data + 8 * i);
        if (type == TYPE_REF ? word != 0 : word != 0 && names_objects(b + word, depth - 1, image)) return true;
    }
    return false;
}

// Object numbers name objects of the saved workspace only: a value that
// refers to objects does not travel, and the command says so.
bool refers_to_objects(uint64_t rel, Workspace* image) {
    const SymbolEntry& e = symbol_at(image, rel);
    return (e.name_class & CLASS_BITS) == NC_VARIABLE && e.value != 0 &&
           names_objects(e.value, NESTING_DEPTH_BUDGET, image);
}

class Collector {
public:
    Collector(Workspace* image, Taken& taken) : image_(image), taken_(taken) {}

    void add_entry(uint64_t rel) {
        if (std::find(done_.begin(), done_.end(), rel) != done_.end()) return;
        done_.push_back(rel);
        if (refers_to_objects(rel, image_)) {
            taken_.refused.push_back(entry_name(rel, image_));
            return;
        }
        CopyRecord record;
        if (take_object(rel, image_, record)) taken_.records.push_back(std::move(record));
    }

    // A name asked for: the object, and a group's members too.
    void add_name(const NameText& name) {
        uint64_t rel;
        if (!find_symbol(name, rel, image_) || !is_copied_class(symbol_at(image_, rel).name_class & CLASS_BITS) ||
            symbol_at(image_, rel).value == 0) {
            taken_.missing.push_back(name);
            return;
        }
        add_entry(rel);
        const SymbolEntry& e = symbol_at(image_, rel);
        if ((e.name_class & CLASS_BITS) != NC_GROUP || !is_sound_group_value(e.value, image_)) return;
        for (const NameText& member : group_members(e.value, image_)) {
            uint64_t m;
            if (find_symbol(member, m, image_) && is_copied_class(symbol_at(image_, m).name_class & CLASS_BITS) &&
                symbol_at(image_, m).value != 0)
                add_entry(m);
        }
    }

    void add_everything() {
        for (uint64_t k = 0; k < image_->symbol_count; ++k) {
            uint64_t rel = USER_SYMBOL_POS - SYSVAR_TABLE_POS + sizeof(SymbolEntry) * k;
            const SymbolEntry& e = symbol_at(image_, rel);
            if (e.length == 0 || (e.name_class & NC_SHADOWED)) continue;
            if (is_copied_class(e.name_class & CLASS_BITS) && e.value != 0) add_entry(rel);
        }
    }

private:
    Workspace* image_;
    Taken& taken_;
    std::vector<uint64_t> done_;
};

// Empties the active entry `rel` for a new object; false when it holds a
// function that a level of the state indicator runs without being
// suspended.  A suspended function that a value replaces goes, its levels
// marked as damaged (`damaged` set); one that a function replaces is fixed
// over in place, as the definition's rules for the state indicator say.
bool make_room(uint64_t rel, bool for_function, bool& damaged, Workspace* ws) {
    uint8_t cls = symbol_at(ws, rel).name_class & CLASS_BITS;
    if (is_defined_function_class(cls)) {
        if (function_pendent_on_si(rel, ws)) return false;
        if (for_function) return true;
        if (!(symbol_at(ws, rel).name_class & NC_SHADOWED) && function_on_state_indicator(rel, ws))
            damaged |= mark_si_damage(symbol_token(rel), ws);
        return expunge_name_in_use(rel, ws);
    }
    if (cls == NC_GROUP) drop_value(rel, ws);
    else if (cls == NC_VARIABLE || cls == NC_SHARED_VARIABLE) expunge_name(rel, ws);
    return true;
}

bool define_function(const CopyRecord& record, Workspace* ws) {
    uint64_t failed = 0;
    uint64_t rel = fix_definition_from_lines(record.lines, failed, ws);
    if (rel == 0) return false;
    if (record.locked) {
        uint64_t h = symbol_at(ws, rel).value;
        block_flags(ws, h) |= BF_LOCKED_HEADER;
        for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r))
            block_flags(ws, r) &= uint8_t(~(LINE_STOP | LINE_TRACE));
    }
    return true;
}

void define_value(const CopyRecord& record, uint64_t rel, Workspace* ws) {
    uint64_t size = record.block.size();
    uint64_t b = alloc_block(size - BLOCK_HEADER_BYTES, ws);
    uint64_t kept = block_size(ws, b);
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA), record.block.data() + BLOCK_DATA, size - BLOCK_DATA);
    block_flags(ws, b) = 0;
    set_block_size(ws, b, kept);
    give_block_to_symbol(b, rel, ws);
    SymbolEntry& e = symbol_at(ws, rel);
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | record.symbol_class);
}

// Classes after everything else, a parent copied with its subclasses
// before them.
std::vector<const CopyRecord*> definition_order(const std::vector<CopyRecord>& records) {
    std::vector<const CopyRecord*> order, classes;
    for (const CopyRecord& r : records) (r.symbol_class == NC_OBJECT_REFERENCE ? classes : order).push_back(&r);
    while (!classes.empty()) {
        auto waits = [&](const CopyRecord* r) {
            return std::any_of(classes.begin(), classes.end(), [&](const CopyRecord* p) { return p != r && p->name == r->packed.parent; });
        };
        auto ready = std::stable_partition(classes.begin(), classes.end(), [&](const CopyRecord* r) { return !waits(r); });
        // Classes that wait for each other go as they are.
        if (ready == classes.begin()) ready = classes.end();
        order.insert(order.end(), classes.begin(), ready);
        classes.erase(classes.begin(), ready);
    }
    return order;
}

// Defines the records in the active workspace; the names left alone.
// `damaged` is set when a suspended function was erased for a value.
std::vector<NameText> define_records(const std::vector<CopyRecord>& records, bool protect, bool& damaged,
                                     Workspace* ws) {
    std::vector<NameText> not_copied;
    for (const CopyRecord* each : definition_order(records)) {
        const CopyRecord& record = *each;
        uint64_t rel = find_or_add_symbol(record.name.data(), unsigned(record.name.size()), ws);
        uint8_t cls = symbol_at(ws, rel).name_class & CLASS_BITS;
        bool in_use = cls != NC_UNDEFINED && (is_copied_class(cls) || cls == NC_SHARED_VARIABLE);
        bool function = is_defined_function_class(record.symbol_class);
        if (record.symbol_class == NC_OBJECT_REFERENCE) {
            if (protect && in_use) not_copied.push_back(record.name);
            else class_routines.copy_class_from_packed(record.packed, ws);
            continue;
        }
        if ((protect && in_use) || !make_room(rel, function, damaged, ws)) {
            not_copied.push_back(record.name);
            continue;
        }
        // Erasing the name's old value may have given its entry back.
        rel = find_or_add_symbol(record.name.data(), unsigned(record.name.size()), ws);
        if (function) {
            if (!define_function(record, ws)) not_copied.push_back(record.name);
        } else {
            define_value(record, rel, ws);
        }
    }
    return not_copied;
}

int copy_objects(const CommandCall& call, bool everything, bool protect, Workspace* ws) {
    FilePlace place = command_file_place(ws);
    int probe = 0;
    if (!probe_with_marker(place, command_lock(ws), probe, ws)) return COMMAND_REJECTED;
    if (probe != PROBE_MATCHES) {
        print_message_line(probe == PROBE_MISSING ? WS_NOT_FOUND_TEXT : WS_LOCKED_TEXT, ws);
        return COMMAND_DONE;
    }
    // The list is read before anything else uses the workspace.
    std::vector<ListItem> items;
    if (!everything) items = command_list_items(call.rest);

    Taken taken;
    std::string stamp;
    {
        ImageHolder image(read_workspace_image(place, ws));
        if (!image) return COMMAND_REJECTED;
        Workspace* source = image.get();
        stamp = time_stamp_text(source);
        Collector collector(source, taken);
        if (everything) collector.add_everything();
        for (const ListItem& item : items) {
            if (!item.parenthesised) {
                collector.add_name(item.word);
                continue;
            }
            std::vector<NameText> held;
            if (names_held_by(item.word, held, source) != 0) {
                taken.missing.push_back(item.word);
                continue;
            }
            for (const NameText& name : held)
                if (!name.empty()) collector.add_name(name);
        }
    }
    if (!(call.flags & CMDF_SILENT)) {
        end_line_if_started(ws);
        print_utf8(SAVED_TEXT, ws);
        print_utf8(stamp, ws);
        print_newline(ws);
    }
    report_names(NOT_FOUND_TEXT, taken.missing, ws);
    bool damaged = false;
    std::vector<NameText> not_copied = define_records(taken.records, protect, damaged, ws);
    not_copied.insert(not_copied.begin(), taken.refused.begin(), taken.refused.end());
    report_names(NOT_COPIED_TEXT, not_copied, ws);
    if (damaged) print_si_damage(ws);
    return COMMAND_DONE;
}

}  // namespace

int cmd_copy(const CommandCall& call, Workspace* ws) { return copy_objects(call, true, false, ws); }
int cmd_pcopy(const CommandCall& call, Workspace* ws) { return copy_objects(call, true, true, ws); }
int cmd_copy_names(const CommandCall& call, Workspace* ws) {
    return copy_objects(call, false, call.copy_mode != 0, ws);
}
