// Keyboard map files (".wkm"): the keyboard table stored byte for byte, a
// run of 12-byte little-endian records {key, plain, shift, alt, alt shift,
// caps} ended by a record of 12 zero bytes; each character field holds an
// APL character code in its low byte (readers use the low byte only).
//
// The keymap editor holds, for every key of a physical layout in layout
// order, the four codes it gives (plain, shift, alt, alt shift; 0 none)
// and writes them back as records; a new map file starts as a copy of a
// table in use.  No reader goes past the bytes it was given: a damaged or
// truncated file reads its whole records up to the terminator or its end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/app/keyboard_tables.h"
#include "frontend/app/keymap_layouts.h"

namespace kovawin {

inline constexpr size_t KEYMAP_RECORD_BYTES = 12;

// The four codes of a key: plain, shift, alt, alt shift.
using KeyCodes = std::array<uint8_t, 4>;

// The editor's reader: for every key of the layout in layout order, the
// codes of the first record of its key in the file (none for a key without
// a record).
std::vector<KeyCodes> ReadKeymapCodes(const std::vector<uint8_t>& file, const PhysicalLayout& layout);

// The editor's writer: one record for every key of the layout whose code is
// above 32 (Space, Tab, Enter, Backspace and Caps Lock are never written),
// in layout order (Shift, Ctrl and Alt with empty fields), each code
// sign-extended to 16 bits, caps the shift code
// for the letter keys and the plain code for the others, a blank stored as
// 0; then the terminator.
std::vector<uint8_t> KeymapRecords(const std::vector<KeyCodes>& codes, const PhysicalLayout& layout);

// The copy writer's bytes: the table from its first record through its
// terminator, with the keys 0xC0 and 0xDE exchanged when `swap_grave_quote`
// (a built-in table under a United Kingdom keyboard layout).
std::vector<uint8_t> KeymapCopy(const KeyboardTableRow* table, bool swap_grave_quote);

// Writes the bytes as the whole file; false when it cannot be opened or
// written completely.
bool WriteKeymapFile(const std::string& name, const std::vector<uint8_t>& bytes);

// The shipped national maps' file names, in the installation's "keymaps"
// folder; the editor never writes them.
inline constexpr const char* SHIPPED_KEYMAPS[] = {"Da_DK_std.wkm", "Du_NL_std.wkm", "Fi_SU_std.wkm",
                                                  "Fr_FR_std.wkm", "Gr_GR_std.wkm", "Sv_SV_std.wkm"};
inline constexpr const char* KEYMAP_FOLDER = "keymaps";
inline constexpr const char* KEYMAP_EXTENSION = "wkm";
inline constexpr const char* STANDARD_KEYMAP_SUFFIX = "_std";
inline constexpr const char* UNIFIED_KEYMAP_SUFFIX = "_uni";

// The layout table each shipped map is placed on, in the order of
// `SHIPPED_KEYMAPS`.
inline constexpr char SHIPPED_KEYMAP_LAYOUTS[] = {'M', 'L', 'M', 'G', 'H', 'M'};
// The layout table of the keys the built-in tables are written for.
inline constexpr char BUILT_IN_KEYMAP_LAYOUT = 'B';

// A national map's bytes: the records of `table` (written for the keys of
// the layout `home`) moved onto the keys of the layout `national`.  The
// letter and digit keys, and the keys that carry + , - . on every layout,
// keep their records: the key marked A still gives what A gives.  Every
// other key takes the record of the key at the same place on `home` when
// that record moves too (a key of those others, or one missing from
// `national`); the records left over go to the keys left over, in layout
// order.  Then the terminator.
std::vector<uint8_t> NationalKeymap(const KeyboardTableRow* table, const PhysicalLayout& home,
                                    const PhysicalLayout& national);

// Writes the shipped maps into `folder`; false when one cannot be written.
bool WriteShippedKeymaps(const std::string& folder);

// Whether the file is one of the shipped maps in `keymap_folder`.
bool IsShippedKeymap(const std::string& name, const std::string& keymap_folder);

// The names a new map is tried under in a folder: "<stem><suffix>.wkm",
// then, while that names a readable file, "<stem><suffix>1.wkm", 2, ...:
// the first name that is not yet readable.
std::string FreeKeymapName(const std::string& folder, const std::string& stem, const std::string& suffix);

}  // namespace kovawin
