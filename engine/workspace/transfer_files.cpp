// Transfer files: their records, translation tables, OUT and IN.
#include "engine/workspace/transfer_files.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/interrupts.h"
#include "engine/core/session_output.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/sysfns/transfer_form.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/name_commands.h"
#include "engine/workspace/workspace_files.h"

namespace {

constexpr size_t RECORD_COLUMNS = 80;
constexpr size_t RECORD_TEXT = 71;       // columns 2 to 72
constexpr size_t RECORD_LINE_BYTES = 82;
constexpr uint8_t LAST_MARK = 248;       // column 80
constexpr uint8_t FILE_BLANK = 0x20;
constexpr uint8_t FILE_LAST = 0x58;      // "X"
constexpr uint8_t FILE_COMMENT = 0x2A;   // "*"
constexpr uint8_t EBCDIC_BLANK = 64;
constexpr uint8_t EBCDIC_LAST = 231;
constexpr uint8_t EBCDIC_COMMENT = 92;
constexpr uint8_t FILE_CR = 0x0D;
constexpr uint8_t FILE_LF = 0x0A;
constexpr uint8_t END_OF_OBJECTS = 0;

// The transfer-file tag of workspace-family names.
constexpr uint32_t EXTENSION_TRANSFER = 0x667461;   // "atf"

// Kinds of transfer form, by their first character (APL code).
constexpr uint8_t KIND_CHARACTERS = 99;   // C
constexpr uint8_t KIND_NUMBERS = 110;     // N
constexpr uint8_t KIND_EXTENDED = 97;     // A
constexpr uint8_t KIND_FUNCTION = 102;    // F
constexpr uint8_t APL_DIGIT_TWO = APL_DIGIT_ZERO + 2;
constexpr uint8_t APL_LEFT_ARROW = 91;

// The system variables a full OUT writes first: ⎕PP ⎕IO ⎕CT ⎕FC ⎕RL ⎕PR ⎕LX.
constexpr const char* SYSTEM_VARIABLES[] = {"pp", "io", "ct", "fc", "rl", "pr", "lx"};

constexpr const char* WS_INVALID_TEXT = "WS INVALID";

// APL character code to the byte written, row by row of 16.
constexpr std::array<uint8_t, 256> APL_TO_FILE = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x1E, 0x08, 0x1F, 0x0A, 0x11, 0x10, 0x0D, 0xE7, 0xE5,
    0xFC, 0xFB, 0xE8, 0xED, 0xE9, 0xB5, 0x9F, 0xFA, 0xAF, 0xAE, 0xF1, 0xF0, 0xE4, 0x91, 0x21, 0x92,
    0x20, 0xFE, 0x29, 0x3C, 0xF3, 0x3D, 0x3E, 0x5D, 0xEB, 0x5E, 0xF4, 0xF6, 0x2C, 0x2B, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x28, 0x5B, 0x3B, 0xF5, 0x3A, 0x5C,
    0xFD, 0xE0, 0x9D, 0xEF, 0xBE, 0xEE, 0x5F, 0xB7, 0x7B, 0xEC, 0xF8, 0x27, 0x90, 0x7C, 0x98, 0xEA,
    0x2A, 0x3F, 0xE6, 0xA9, 0x7E, 0xC7, 0xAC, 0xF9, 0xE3, 0xC6, 0xE2, 0xBD, 0xD6, 0xB8, 0xF2, 0x2D,
    0xD8, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB6, 0xD7, 0xAB, 0x24, 0x7D,
    0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x22, 0x23, 0x25, 0x26, 0x40, 0x9C, 0x60, 0xCF, 0xCE, 0xD1, 0xD0, 0xD5, 0xD4, 0xD2, 0x94, 0xD3,
    0x8E, 0x8F, 0x80, 0x45, 0xA5, 0x99, 0x9A, 0xA0, 0x85, 0x83, 0x84, 0x61, 0x86, 0x87, 0x82, 0x8A,
    0x88, 0x89, 0xA1, 0x8D, 0x8C, 0x8B, 0xA4, 0xA2, 0x95, 0x93, 0x94, 0x6F, 0xA3, 0x97, 0x96, 0x81,
    0x41, 0x41, 0x4F, 0x4F, 0x6F, 0x41, 0x61, 0x16, 0x4F, 0x6F, 0xA8, 0xAD, 0xE1, 0x79, 0x00, 0x00,
    0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xF7, 0x00, 0x00, 0x00, 0xFF,
};

// A byte of an ASCII record to the APL character code.
constexpr std::array<uint8_t, 256> ASCII_TO_APL = {
    0x00, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x08, 0x89, 0x0A, 0x8B, 0x8C, 0x0D, 0x8E, 0x8F,
    0x0C, 0x0B, 0x92, 0x93, 0x94, 0x95, 0xD7, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x07, 0x09,
    0x20, 0x1E, 0xA0, 0xA1, 0x7E, 0xA2, 0xA3, 0x4B, 0x3A, 0x22, 0x50, 0x2D, 0x2C, 0x5F, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3E, 0x3C, 0x23, 0x25, 0x26, 0x51,
    0xA4, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x3B, 0x3F, 0x27, 0x29, 0x46,
    0xA6, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0x48, 0x4D, 0x7F, 0x54, 0xFF,
    0xB2, 0xCF, 0xBE, 0xB9, 0xBA, 0xB8, 0xBC, 0xBD, 0xC0, 0xC1, 0xBF, 0xC5, 0xC4, 0xC3, 0xB0, 0xB1,
    0x4C, 0x1D, 0x1F, 0xC9, 0xCA, 0xC8, 0xCE, 0xCD, 0x4E, 0xB5, 0xB6, 0x9B, 0xA5, 0x42, 0x7D, 0x16,
    0xB7, 0xC2, 0xC7, 0xCC, 0xC6, 0xB4, 0x20, 0x20, 0xDA, 0x53, 0x5F, 0x7D, 0x56, 0xDB, 0x19, 0x18,
    0x1D, 0x1D, 0x1D, 0x4D, 0x4D, 0x15, 0x7B, 0x47, 0x5D, 0x4D, 0x4D, 0x4D, 0x4D, 0x5B, 0x44, 0x4D,
    0x44, 0x42, 0x4E, 0x4D, 0x5F, 0x4D, 0x59, 0x55, 0x4D, 0x4D, 0x5F, 0x5F, 0x4D, 0x25, 0xA8, 0xA7,
    0xAA, 0xA9, 0xAD, 0xAF, 0xAC, 0xAB, 0x5C, 0x7C, 0x60, 0x4D, 0x4D, 0x1A, 0x1D, 0x4D, 0x4D, 0x1D,
    0x41, 0xDC, 0x5A, 0x58, 0x1C, 0x0F, 0x52, 0x0E, 0x12, 0x14, 0x4F, 0x28, 0x49, 0x13, 0x45, 0x43,
    0x1B, 0x1A, 0x5E, 0x24, 0x2A, 0x3D, 0x2B, 0xFB, 0x4A, 0x57, 0x17, 0x11, 0x10, 0x40, 0x21, 0x20,
};

// A byte of an EBCDIC record to the APL character code.
constexpr std::array<uint8_t, 256> EBCDIC_TO_APL = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x20, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x20, 0x2E, 0x23, 0x3A, 0x2D, 0x4D,
    0xA3, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0x1E, 0x7E, 0x50, 0x22, 0x3C, 0x20,
    0x5F, 0x2F, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0x4D, 0x2C, 0xA2, 0x46, 0x26, 0x51,
    0x20, 0x29, 0x21, 0xAB, 0xAA, 0xA9, 0x20, 0x20, 0x28, 0xA6, 0x3E, 0xA1, 0xA4, 0x4B, 0x25, 0xA0,
    0x54, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x59, 0x55, 0x24, 0x53, 0x44, 0x5D,
    0x4C, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0x58, 0x5A, 0x20, 0x4F, 0x20, 0x5B,
    0x40, 0x54, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0x43, 0x56, 0x42, 0x3B, 0x5E, 0x4A,
    0x41, 0x45, 0x49, 0x52, 0x57, 0x20, 0x3D, 0x3F, 0x2B, 0x20, 0x47, 0x7B, 0x4E, 0x27, 0x2A, 0x4D,
    0x48, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x0F, 0x0E, 0xAF, 0x12, 0xAC, 0x13,
    0x7F, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x16, 0x1E, 0x10, 0x11, 0x1D, 0x1C,
    0x3F, 0xA7, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x1B, 0x1A, 0xAD, 0x14, 0x1F, 0x19,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x20, 0x17, 0xFB, 0x15, 0x18, 0x20,
};

// Classes OUT writes: functions, variables, operators and classes.
bool is_transferred_class(uint8_t cls) { return cls <= NC_VARIABLE || (cls >= 11 && cls <= 14) || cls == 16; }

// The place of the command's file with the transfer-file tag.
FilePlace transfer_file_place(Workspace* ws) {
    TaskArea& task = task_area(ws);
    uint32_t tag = task.extension_tag;
    task.extension_tag = EXTENSION_TRANSFER;
    FilePlace place = command_file_place(ws);
    task.extension_tag = tag;
    return place;
}

NameText system_variable_name(const char* letters) {
    NameText name{APL_QUAD};
    for (const char* p = letters; *p; ++p) name.push_back(uint8_t(*p));
    return name;
}

// The name a transfer form defines: from its second character to the
// first blank or ←, at most 30 characters.
NameText name_of_form(const std::vector<uint8_t>& text) {
    NameText name;
    for (size_t i = 1; i < text.size() && text[i] != APL_BLANK && text[i] != APL_LEFT_ARROW; ++i) name.push_back(text[i]);
    if (name.size() > MAX_NAME_LENGTH) name.resize(MAX_NAME_LENGTH);
    return name;
}

// Defines the object of one transfer form; false when it cannot be.
bool define_object(std::vector<uint8_t> text, Workspace* ws) {
    if (text.empty()) return false;
    switch (text[0]) {
    case KIND_CHARACTERS:
    case KIND_NUMBERS: return define_from_transfer_form(text, 1, ws);
    case KIND_EXTENDED:
        text[0] = APL_BLANK;
        return define_from_transfer_form(text, 2, ws);
    case KIND_FUNCTION: {
        size_t blank = std::find(text.begin(), text.end(), APL_BLANK) - text.begin();
        if (blank + 1 < text.size() && text[blank + 1] == APL_DIGIT_TWO)
            return define_from_transfer_form(text, 1, ws);
        std::fill(text.begin(), text.begin() + ptrdiff_t(std::min(blank, text.size())), APL_BLANK);
        return define_from_transfer_form(text, 2, ws);
    }
    default: return false;
    }
}

// The names to write: the list's, or every named object of the workspace
// after the system variables.
std::vector<NameText> names_to_write(const CommandCall& call, bool everything, Workspace* ws) {
    std::vector<NameText> names;
    if (!everything) {
        for (const ListItem& item : command_list_items(call.rest)) names.push_back(item.word);
        return names;
    }
    for (const char* v : SYSTEM_VARIABLES) names.push_back(system_variable_name(v));
    for (uint64_t k = 0; k < ws->symbol_count; ++k) {
        uint64_t rel = USER_SYMBOL_POS - SYSVAR_TABLE_POS + sizeof(SymbolEntry) * k;
        const SymbolEntry& e = symbol_at(ws, rel);
        if (e.length == 0 || (e.name_class & NC_SHADOWED) || !is_transferred_class(e.name_class & 0x7F)) continue;
        NameText name(MAX_NAME_LENGTH);
        name.resize(symbol_name(rel, name.data(), MAX_NAME_LENGTH, ws));
        names.push_back(name);
    }
    return names;
}

// Interrupts are off while a transfer file is written or read; the enable
// word in force before comes back on every path.
class InterruptsOff {
public:
    explicit InterruptsOff(Workspace* ws) : ws_(ws), saved_(task_area(ws).interrupt_enable) {
        set_interrupt_enable(INTERRUPTS_OFF, ws);
    }
    ~InterruptsOff() { set_interrupt_enable(saved_, ws_); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    Workspace* ws_;
    uint16_t saved_;
};

int transfer_out(const CommandCall& call, bool everything, Workspace* ws) {
    InterruptsOff quiet(ws);
    FilePlace place = transfer_file_place(ws);
    std::vector<NameText> names = names_to_write(call, everything, ws);
    std::vector<uint8_t> file;
    std::vector<NameText> not_copied;
    for (const NameText& name : names) {
        std::vector<uint8_t> text = transfer_form_of(name, 2, true, ws);
        if (text.empty()) {
            not_copied.push_back(name);
            continue;
        }
        std::vector<uint8_t> records = transfer_records(text);
        file.insert(file.end(), records.begin(), records.end());
    }
    report_names(NOT_COPIED_TEXT, not_copied, ws);
    if (write_whole_file(place, {{file.data(), file.size()}}) != FILE_OK) {
        report_file_error(ws);
        return COMMAND_REJECTED;
    }
    return COMMAND_DONE;
}

int transfer_in(const CommandCall& call, bool everything, Workspace* ws) {
    InterruptsOff quiet(ws);
    FilePlace place = transfer_file_place(ws);
    std::vector<ListItem> items;
    if (!everything) items = command_list_items(call.rest);
    uint64_t size = 0;
    int status = file_size_of(place, size);
    std::vector<uint8_t> file;
    if (status == FILE_OK) {
        file.resize(size);
        status = read_file_start(place, file.data(), size);
    }
    if (status == FILE_NOT_FOUND) {
        print_message_line(WS_NOT_FOUND_TEXT, ws);
        return COMMAND_DONE;
    }
    if (status != FILE_OK) {
        report_file_error(ws);
        return COMMAND_REJECTED;
    }
    std::vector<std::vector<uint8_t>> objects;
    bool sound = transfer_objects(file, objects);
    std::vector<bool> found(items.size(), false);
    std::vector<NameText> not_copied;
    for (const std::vector<uint8_t>& text : objects) {
        NameText name = name_of_form(text);
        if (!everything) {
            auto listed = std::find_if(items.begin(), items.end(), [&](const ListItem& i) { return i.word == name; });
            if (listed == items.end()) continue;
            found[size_t(listed - items.begin())] = true;
        }
        if (!define_object(text, ws)) not_copied.push_back(name);
    }
    report_names(NOT_COPIED_TEXT, not_copied, ws);
    std::vector<NameText> missing;
    for (size_t i = 0; i < items.size(); ++i)
        if (!found[i]) missing.push_back(items[i].word);
    report_names(NOT_FOUND_TEXT, missing, ws);
    if (!sound) print_message_line(WS_INVALID_TEXT, ws);
    return COMMAND_DONE;
}

}  // namespace

std::vector<uint8_t> transfer_records(const std::vector<uint8_t>& text) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < text.size(); at += RECORD_TEXT) {
        size_t n = std::min(RECORD_TEXT, text.size() - at);
        out.push_back(at + n == text.size() ? FILE_LAST : FILE_BLANK);
        for (size_t i = 0; i < RECORD_TEXT; ++i) out.push_back(i < n ? APL_TO_FILE[text[at + i]] : FILE_BLANK);
        out.insert(out.end(), RECORD_COLUMNS - 1 - RECORD_TEXT - 1, FILE_BLANK);
        out.push_back(LAST_MARK);
        out.push_back(FILE_CR);
        out.push_back(FILE_LF);
    }
    return out;
}

bool transfer_objects(const std::vector<uint8_t>& file, std::vector<std::vector<uint8_t>>& objects) {
    std::vector<uint8_t> object;
    size_t at = 0;
    while (at < file.size()) {
        uint8_t type = file[at];
        if (type == END_OF_OBJECTS) break;
        bool ascii = type == FILE_BLANK || type == FILE_LAST || type == FILE_COMMENT;
        bool ebcdic = type == EBCDIC_BLANK || type == EBCDIC_LAST || type == EBCDIC_COMMENT;
        if (!ascii && !ebcdic) return false;
        // An ASCII record ends at its line end, whichever it is; an EBCDIC
        // record is 80 bytes.
        size_t end = std::min(file.size(), at + (ascii ? RECORD_LINE_BYTES : RECORD_COLUMNS));
        size_t next = end;
        if (ascii) {
            size_t lf = std::find(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(end), FILE_LF) - file.begin();
            next = lf < end ? lf + 1 : end;
            end = lf < end ? lf : end;
            if (end > at && file[end - 1] == FILE_CR) --end;
        }
        if (type != FILE_COMMENT && type != EBCDIC_COMMENT) {
            const std::array<uint8_t, 256>& table = ascii ? ASCII_TO_APL : EBCDIC_TO_APL;
            for (size_t i = at + 1; i < std::min(end, at + 1 + RECORD_TEXT); ++i) object.push_back(table[file[i]]);
            // The last record's padding stays: a character form takes only
            // as many characters as its shape counts, so blanks that end
            // the value itself are kept.
            if (type == FILE_LAST || type == EBCDIC_LAST) {
                objects.push_back(std::move(object));
                object.clear();
            }
        }
        at = next;
    }
    if (!object.empty()) objects.push_back(std::move(object));
    return true;
}

int cmd_out(const CommandCall& call, Workspace* ws) { return transfer_out(call, true, ws); }
int cmd_out_names(const CommandCall& call, Workspace* ws) { return transfer_out(call, false, ws); }
int cmd_in(const CommandCall& call, Workspace* ws) { return transfer_in(call, true, ws); }
int cmd_in_names(const CommandCall& call, Workspace* ws) { return transfer_in(call, false, ws); }
