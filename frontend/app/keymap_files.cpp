// Keyboard map files: reading and writing the records.
#include "frontend/app/keymap_files.h"

#include <algorithm>
#include <filesystem>

#include "frontend/app/file_services.h"

namespace kovawin {

namespace {

// One above Space (0x20), so a single comparison leaves out Space, Tab (0x09) and Enter (0x0D).
constexpr uint16_t FIRST_WRITTEN_KEY = 0x21;
constexpr uint16_t FIRST_LETTER_KEY = 0x41, LAST_LETTER_KEY = 0x5A;
// Shift, Ctrl and Alt, which carry no symbols.
constexpr uint16_t FIRST_MODIFIER_KEY = 0xA0, LAST_MODIFIER_KEY = 0xA5;
constexpr uint16_t GRAVE_KEY = 0xC0, QUOTE_KEY = 0xDE;
constexpr uint8_t BLANK_CODE = 32;

// Low byte first, whatever the byte order of the machine. The caller must make sure that two bytes
// are there.
uint16_t load_u16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// A code as the editor stores it: sign-extended, a blank as none.
uint16_t stored_code(uint8_t code) { return code == BLANK_CODE ? 0 : uint16_t(int16_t(int8_t(code))); }

}  // namespace

// The result has one entry per key, in layout order, found or not. KeymapRecords can therefore
// match the codes to the keys by position alone, provided it is given the same layout.
std::vector<KeyCodes> ReadKeymapCodes(const std::vector<uint8_t>& file, const PhysicalLayout& layout) {
    std::vector<KeyCodes> codes;
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            KeyCodes found{};
            // The bound admits only complete records: in a file of 30 bytes those at 0 and 12 are
            // read, and the six bytes left over are ignored.
            for (size_t at = 0; at + KEYMAP_RECORD_BYTES <= file.size(); at += KEYMAP_RECORD_BYTES) {
                uint16_t record_key = load_u16(&file[at]);
                if (record_key == 0) break;
                if (record_key != key.key) continue;
                // Takes the low bytes at offsets 2, 4, 6 and 8 of the record. The caps field at
                // offset 10 is not read, as KeymapRecords derives it afresh.
                for (size_t i = 0; i < 4; ++i) found[i] = file[at + 2 + 2 * i];
                // The first record of a key wins, as it does in KeyToAplChar.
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
            // Modifier keys get zero codes whatever the caller passed, and so do keys beyond the
            // end of a list that is too short.
            KeyCodes c = index < codes.size() && !modifier ? codes[index] : KeyCodes{};
            // Counted before the skip below, because unwritten keys also have an entry in the
            // list. Skipping first would shift the codes of all later keys.
            ++index;
            if (key.key < FIRST_WRITTEN_KEY) continue;
            bool letter = key.key >= FIRST_LETTER_KEY && key.key <= LAST_LETTER_KEY;
            put_u16(out, key.key);
            for (uint8_t code : c) put_u16(out, stored_code(code));
            // A letter with the codes a and A gets A for Caps Lock; a digit with 1 and ! keeps 1.
            put_u16(out, stored_code(letter ? c[1] : c[0]));
        }
    // Appends twelve zero bytes as the terminator, without which UseKeymapFile would refuse the
    // file.
    out.resize(out.size() + KEYMAP_RECORD_BYTES, 0);
    return out;
}

// The table must end with a key-0 row, as nothing else stops the loop.
std::vector<uint8_t> KeymapCopy(const KeyboardTableRow* table, bool swap_grave_quote) {
    std::vector<uint8_t> out;
    for (const KeyboardTableRow* row = table;; ++row) {
        uint16_t key = row->key;
        // KeyToAplChar exchanges these two keys for a built-in table only, not for a loaded file.
        // Exchanging them in the copy makes it behave, once loaded, like the table it came from.
        if (swap_grave_quote && (key == GRAVE_KEY || key == QUOTE_KEY)) key = key == GRAVE_KEY ? QUOTE_KEY : GRAVE_KEY;
        for (uint16_t field : {key, row->plain, row->shift, row->alt, row->shift_alt, row->caps}) put_u16(out, field);
        // Tested after the row has been written, so the terminator is copied as well.
        if (row->key == 0) return out;
    }
}

namespace {

// Keys named by the character they carry on every layout: + , - .
constexpr uint16_t FIRST_NAMED_PUNCTUATION_KEY = 0xBB, LAST_NAMED_PUNCTUATION_KEY = 0xBE;
constexpr uint16_t FIRST_DIGIT_KEY = 0x30, LAST_DIGIT_KEY = 0x39;

// Whether a key's place differs from layout to layout while its code stays.
bool keeps_its_record(uint16_t key) {
    return (key >= FIRST_LETTER_KEY && key <= LAST_LETTER_KEY) || (key >= FIRST_DIGIT_KEY && key <= LAST_DIGIT_KEY) ||
           (key >= FIRST_NAMED_PUNCTUATION_KEY && key <= LAST_NAMED_PUNCTUATION_KEY);
}

// Two keys count as being at the same place when both row and x are equal.
struct PlacedKey {
    uint16_t key;
    size_t row;
    int x;  // in half keys from the row's start
};

std::vector<PlacedKey> placed_keys(const PhysicalLayout& layout) {
    std::vector<PlacedKey> keys;
    for (size_t r = 0; r < layout.size(); ++r) {
        int x = 0;
        for (const PhysicalKey& key : layout[r]) {
            keys.push_back({key.key, r, x});
            // An ordinary key is two half keys wide and the ISO Enter three. In table B, Tab has
            // width 3, so Q starts at 3 and W at 5.
            x += key.width == 0 ? 2 : key.width == ISO_ENTER_WIDTH ? 3 : key.width;
        }
    }
    return keys;
}

// Gives null when the table has no record for the key; callers then leave that key without one.
const KeyboardTableRow* row_of(const KeyboardTableRow* table, uint16_t key) {
    for (const KeyboardTableRow* row = table; row->key; ++row)
        if (row->key == key) return row;
    return nullptr;
}

}  // namespace

// Works in two passes over the national keys, first kept records and matching places, then
// leftovers. With home B and national M, key 0xDC takes the record of 0xC0, which is first in the
// top row on B, while 0xDB finds no movable record at its place and gets that of 0xDC in the
// second pass.
std::vector<uint8_t> NationalKeymap(const KeyboardTableRow* table, const PhysicalLayout& home,
                                    const PhysicalLayout& national) {
    std::vector<PlacedKey> from = placed_keys(home), to = placed_keys(national);
    // The records that move: those of the home keys that do not keep theirs.
    std::vector<const KeyboardTableRow*> source(to.size(), nullptr);
    // Marks home records already handed out, so that none goes to two national keys.
    std::vector<bool> used(from.size(), false);
    // A key that would keep its record but is missing from the national
    // layout has its record moved too.
    auto on_national = [&](uint16_t key) {
        // Table G has no key 0xBD, for example, so that record is free to move and goes to 0xDB,
        // which stands at its place there.
        return std::any_of(to.begin(), to.end(), [key](const PlacedKey& k) { return k.key == key; });
    };
    auto moves = [&](uint16_t key) {
        return key >= FIRST_WRITTEN_KEY && row_of(table, key) && !(keeps_its_record(key) && on_national(key));
    };
    // Space, Tab, Enter and the like, and the modifiers, carry no symbols.
    auto carries_symbols = [](uint16_t key) {
        return key >= FIRST_WRITTEN_KEY && !(key >= FIRST_MODIFIER_KEY && key <= LAST_MODIFIER_KEY);
    };
    for (size_t i = 0; i < to.size(); ++i) {
        if (!carries_symbols(to[i].key)) continue;
        if (keeps_its_record(to[i].key)) {
            // May be null when the table lacks the key. The second pass skips such a key, so it
            // ends up without a record.
            source[i] = row_of(table, to[i].key);
            continue;
        }
        for (size_t k = 0; k < from.size(); ++k)
            if (!used[k] && from[k].row == to[i].row && from[k].x == to[i].x && moves(from[k].key)) {
                source[i] = row_of(table, from[k].key);
                used[k] = true;
                break;
            }
    }
    // Only ever moves forward: an entry passed over is used or cannot move, and neither changes
    // back.
    size_t k = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        if (source[i] || keeps_its_record(to[i].key) || !carries_symbols(to[i].key)) continue;
        while (k < from.size() && (used[k] || !moves(from[k].key))) ++k;
        // No records are left, so the remaining national keys get none. On table M this happens to
        // 0xE2.
        if (k == from.size()) break;
        source[i] = row_of(table, from[k].key);
        used[k] = true;
    }
    std::vector<uint8_t> out;
    for (size_t i = 0; i < to.size(); ++i) {
        const KeyboardTableRow* row = source[i];
        if (!row) continue;
        // The key code is the national one, while the characters come from the record assigned to
        // it.
        for (uint16_t field : {to[i].key, row->plain, row->shift, row->alt, row->shift_alt, row->caps})
            put_u16(out, field);
    }
    out.resize(out.size() + KEYMAP_RECORD_BYTES, 0);
    return out;
}

bool WriteShippedKeymaps(const std::string& folder) {
    std::error_code error;
    // The error is not examined here; if the folder could not be made, writing the first file
    // fails and reports it.
    std::filesystem::create_directories(folder, error);
    const PhysicalLayout& home = LayoutTable(BUILT_IN_KEYMAP_LAYOUT);
    // The file names and the layout letters are paired by index, so both lists must keep the same
    // order and length.
    for (size_t i = 0; i < std::size(SHIPPED_KEYMAPS); ++i) {
        std::vector<uint8_t> bytes =
            NationalKeymap(StandardKeyboardTable(), home, LayoutTable(SHIPPED_KEYMAP_LAYOUTS[i]));
        // Stops at the first failure; maps written before it stay in the folder.
        if (!WriteKeymapFile(folder + "/" + SHIPPED_KEYMAPS[i], bytes)) return false;
    }
    return true;
}

bool WriteKeymapFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A partial write counts as a failure, since the returned count must equal the full size.
    return !name.empty() && WriteWholeFile(name, bytes.data(), bytes.size()) == bytes.size();
}

bool IsShippedKeymap(const std::string& name, const std::string& keymap_folder) {
    std::error_code error;
    for (const char* shipped : SHIPPED_KEYMAPS) {
        std::filesystem::path path = std::filesystem::path(keymap_folder) / shipped;
        // Both paths are resolved before they are compared, so a relative path or one with ".."
        // still matches. Neither file has to exist for this.
        if (std::filesystem::weakly_canonical(name, error) == std::filesystem::weakly_canonical(path, error))
            return true;
    }
    return false;
}

std::string FreeKeymapName(const std::string& folder, const std::string& stem, const std::string& suffix) {
    // Adds a slash only where one is needed; an empty folder leaves the name relative to the
    // current directory.
    std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string name = base + stem + suffix + "." + KEYMAP_EXTENSION;
    // The number directly follows the suffix: after "x_std.wkm" comes "x_std1.wkm". Nothing is
    // created here, so the name is not reserved.
    for (unsigned n = 1; IsFileReadable(name); ++n) name = base + stem + suffix + std::to_string(n) + "." + KEYMAP_EXTENSION;
    return name;
}

}  // namespace kovawin
