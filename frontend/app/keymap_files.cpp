// Keyboard map files: reading and writing the records.
#include "frontend/app/keymap_files.h"

#include <filesystem>

#include "frontend/app/file_services.h"

namespace kovawin {

namespace {

constexpr uint16_t FIRST_WRITTEN_KEY = 0x21;
constexpr uint16_t FIRST_LETTER_KEY = 0x41, LAST_LETTER_KEY = 0x5A;
// Shift, Ctrl and Alt, which carry no symbols.
constexpr uint16_t FIRST_MODIFIER_KEY = 0xA0, LAST_MODIFIER_KEY = 0xA5;
constexpr uint16_t GRAVE_KEY = 0xC0, QUOTE_KEY = 0xDE;
constexpr uint8_t BLANK_CODE = 32;

uint16_t load_u16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// A code as the editor stores it: sign-extended, a blank as none.
uint16_t stored_code(uint8_t code) { return code == BLANK_CODE ? 0 : uint16_t(int16_t(int8_t(code))); }

}  // namespace

std::vector<KeyCodes> ReadKeymapCodes(const std::vector<uint8_t>& file, const PhysicalLayout& layout) {
    std::vector<KeyCodes> codes;
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            KeyCodes found{};
            for (size_t at = 0; at + KEYMAP_RECORD_BYTES <= file.size(); at += KEYMAP_RECORD_BYTES) {
                uint16_t record_key = load_u16(&file[at]);
                if (record_key == 0) break;
                if (record_key != key.key) continue;
                for (size_t i = 0; i < 4; ++i) found[i] = file[at + 2 + 2 * i];
                break;
            }
            codes.push_back(found);
        }
    return codes;
}

std::vector<uint8_t> KeymapRecords(const std::vector<KeyCodes>& codes, const PhysicalLayout& layout) {
    std::vector<uint8_t> out;
    size_t index = 0;
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            bool modifier = key.key >= FIRST_MODIFIER_KEY && key.key <= LAST_MODIFIER_KEY;
            KeyCodes c = index < codes.size() && !modifier ? codes[index] : KeyCodes{};
            ++index;
            if (key.key < FIRST_WRITTEN_KEY) continue;
            bool letter = key.key >= FIRST_LETTER_KEY && key.key <= LAST_LETTER_KEY;
            put_u16(out, key.key);
            for (uint8_t code : c) put_u16(out, stored_code(code));
            put_u16(out, stored_code(letter ? c[1] : c[0]));
        }
    out.resize(out.size() + KEYMAP_RECORD_BYTES, 0);
    return out;
}

std::vector<uint8_t> KeymapCopy(const KeyboardTableRow* table, bool swap_grave_quote) {
    std::vector<uint8_t> out;
    for (const KeyboardTableRow* row = table;; ++row) {
        uint16_t key = row->key;
        if (swap_grave_quote && (key == GRAVE_KEY || key == QUOTE_KEY)) key = key == GRAVE_KEY ? QUOTE_KEY : GRAVE_KEY;
        for (uint16_t field : {key, row->plain, row->shift, row->alt, row->shift_alt, row->caps}) put_u16(out, field);
        if (row->key == 0) return out;
    }
}

bool WriteKeymapFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    return !name.empty() && WriteWholeFile(name, bytes.data(), bytes.size()) == bytes.size();
}

bool IsShippedKeymap(const std::string& name, const std::string& keymap_folder) {
    std::error_code error;
    for (const char* shipped : SHIPPED_KEYMAPS) {
        std::filesystem::path path = std::filesystem::path(keymap_folder) / shipped;
        if (std::filesystem::weakly_canonical(name, error) == std::filesystem::weakly_canonical(path, error))
            return true;
    }
    return false;
}

std::string FreeKeymapName(const std::string& folder, const std::string& stem, const std::string& suffix) {
    std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string name = base + stem + suffix + "." + KEYMAP_EXTENSION;
    for (unsigned n = 1; IsFileReadable(name); ++n) name = base + stem + suffix + std::to_string(n) + "." + KEYMAP_EXTENSION;
    return name;
}

}  // namespace kovawin
