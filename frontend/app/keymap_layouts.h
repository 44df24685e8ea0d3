// The physical keyboard layouts that the keyboard map window draws: five
// rows of keys, each a virtual-key code and a width, chosen by the
// keyboard layout's language; the four legends of each key from an APL
// keyboard table; and the key rectangles for a font's character size.
#pragma once

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/app/keyboard_tables.h"

namespace kovawin {

struct PhysicalKey {
    uint16_t key;  // virtual-key code
    int width;     // 0 a normal key, n >= 1 n half keys, -1 the two-row ISO Enter
};
using PhysicalLayout = std::vector<std::vector<PhysicalKey>>;  // rows, top first

inline constexpr int ISO_ENTER_WIDTH = -1;

// A layout table by its letter, 'A' to 'M'.
const PhysicalLayout& LayoutTable(char letter);

// The table for a keyboard layout identifier (variant and language): the
// same language and variant, else the same language, else the same primary
// language; 'A' with `known` false when nothing matches.
char SelectLayoutTable(uint16_t variant, uint16_t language, bool* known);
// A keyboard layout identifier: its variant and its language.
struct KeyboardLayoutId {
    uint16_t variant = 0, language = 0;
    bool operator==(const KeyboardLayoutId&) const = default;
};
// The identifier of an X keyboard layout and variant ("us" "dvorak",
// "fr" ""...); language 0 when the tables know no such layout.
KeyboardLayoutId LayoutIdOfXkb(const QString& layout, const QString& variant);
// The identifier of the keyboard layout the system is set up with (the
// first layout and variant of the keyboard settings file `settings`); when
// that names none, the language of the input locale, variant 0.
KeyboardLayoutId PlatformKeyboardLayout(const QString& settings = "/etc/default/keyboard");

// The four legends of a key (plain, shift, alt, alt shift), empty where the
// key gives nothing.  With `swap_grave_quote` (table A with a built-in
// keyboard table) the keys 0xC0 and 0xDE are exchanged before the search.
std::array<QString, 4> KeyLegends(const KeyboardTableRow* table, uint16_t key, bool swap_grave_quote);

// Key geometry from the width and height of "M" in the picture's font.
struct KeyGeometry {
    int key_width, key_height;
    QPoint legend_offset[4];  // plain, shift, alt, alt shift
    std::vector<QRect> keys;  // one per key, in layout order
    QSize picture;
};
KeyGeometry LayoutKeys(const PhysicalLayout& layout, int cx, int cy, int font_size);

}  // namespace kovawin
