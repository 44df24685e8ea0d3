// The layout tables, written as the keys' hexadecimal codes row by row
// (":n" a width code, ":E" the ISO Enter, "/" a row end).
#include "frontend/app/keymap_layouts.h"

#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <map>

#include "frontend/app/unicode_text.h"

namespace kovawin {

namespace {

// The texts must stay in the order of their letters, because LayoutTable finds one by its distance
// from A. Each is made of adjacent literals that the compiler joins, so the space ending the first
// piece is needed: without it "46" and "47" would become one word. Widths count half keys, so 08:4
// is two keys wide.
constexpr const char* LAYOUT_TEXTS[] = {
    // A
    "DF 31 32 33 34 35 36 37 38 39 30 BD BB 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 DB DD 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C BA C0 DE / A0:3 DC 5A 58 43 56 42 4E 4D BC BE BF A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // B
    "C0 31 32 33 34 35 36 37 38 39 30 BD BB 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 DB DD DC:3 / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C BA DE 0D:4 / A0:5 5A 58 43 56 42 4E 4D BC BE BF A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // C
    "C0 31 32 33 34 35 36 37 38 39 30 DB DD 08:4 / 09:3 DE BC BE 50 59 46 47 43 52 4C BF BB DC:3 / 14:4 41 4F 45 55 "
    "49 44 48 54 4E 53 BD 0D:4 / A0:5 BA 51 4A 4B 58 42 4D 57 56 5A A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // D
    "C0 31 32 33 34 35 36 37 38 39 30 BD BB 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 DB DD 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C BA DE DC / A0:5 5A 58 43 56 42 4E 4D BC BE BF A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // E
    "C0 DB DD BF 50 46 4D 4C 4A 34 33 32 31 08:4 / 09:3 BA 51 42 59 55 52 53 4F BE 36 35 BB DC:3 / 14:4 BD 4B 43 44 "
    "54 48 45 41 5A 38 37 0D:4 / A0:5 DE 58 47 56 57 4E 49 BC 30 39 A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // F
    "C0 31 32 33 34 4A 4C 4D 46 50 BF DB DD 08:4 / 09:3 35 36 51 BE 4F 52 53 55 59 42 BA BB DC:3 / 14:4 37 38 5A 41 "
    "45 48 54 44 43 4B BD 0D:4 / A0:5 39 30 58 BC 49 4E 57 56 47 DE A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // G
    "DE 31 32 33 34 35 36 37 38 39 30 DB BB 08:4 / 09:3 41 5A 45 52 54 59 55 49 4F 50 DD BA 0D:E / 14:4 51 53 44 46 "
    "47 48 4A 4B 4C 4D C0 DC / A0:3 E2 57 58 43 56 42 4E BC BE BF DF A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // H
    "DC 31 32 33 34 35 36 37 38 39 30 DB DD 08:4 / 09:3 51 57 45 52 54 5A 55 49 4F 50 BA BB 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C C0 DE BF / A0:3 E2 59 58 43 56 42 4E 4D BC BE BD A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // I
    "DC 31 32 33 34 35 36 37 38 39 30 DB DD 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 BA BB 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C C0 DE BF / A0:3 E2 5A 58 43 56 42 4E 4D BC BE BD A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // J
    "DC 31 32 33 34 35 36 37 38 39 30 BD DB 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 DD BA 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C C0 DE BF / A0:3 E2 5A 58 43 56 42 4E 4D BC BE DF A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // K (as I)
    "DC 31 32 33 34 35 36 37 38 39 30 DB DD 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 BA BB 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C C0 DE BF / A0:3 E2 5A 58 43 56 42 4E 4D BC BE BD A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // L
    "DE 31 32 33 34 35 36 37 38 39 30 DB BF 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 DD BA 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C BB C0 DC / A0:3 E2 5A 58 43 56 42 4E 4D BC BE BD A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
    // M
    "DC 31 32 33 34 35 36 37 38 39 30 BB DB 08:4 / 09:3 51 57 45 52 54 59 55 49 4F 50 DD BA 0D:E / 14:4 41 53 44 46 "
    "47 48 4A 4B 4C C0 DE BF / A0:3 E2 5A 58 43 56 42 4E 4D BC BE BD A1:5 / A2:4 A4:4 20:14 A5:4 A3:4",
};

// The identifiers in search order, each with its table.
struct LayoutId {
    // The language is a Windows language identifier, whose low ten bits name the primary language.
    uint16_t variant, language;
    char table;
};
// The order decides the looser matches in SelectLayoutTable, which take the first entry that fits.
// As 0x0809 stands before 0x0409, an English variety that is not listed, such as 0x0C09, gets
// table A.
constexpr LayoutId LAYOUT_IDS[] = {
    {0x0000, 0x0809, 'A'}, {0x0000, 0x0409, 'B'}, {0x0001, 0x0409, 'C'}, {0x0002, 0x0409, 'D'},
    {0x0003, 0x0409, 'E'}, {0x0004, 0x0409, 'F'}, {0x0000, 0x040c, 'G'}, {0x0000, 0x0407, 'H'},
    {0x0001, 0x0407, 'H'}, {0x0000, 0x040a, 'I'}, {0x0001, 0x040a, 'J'}, {0x0000, 0x0410, 'K'},
    {0x0001, 0x0410, 'K'}, {0x0000, 0x0413, 'L'}, {0x0000, 0x0406, 'M'}, {0x0000, 0x040b, 'M'},
    {0x0000, 0x041d, 'M'},
};
// Keeps the low ten bits, so 0x0809 and 0x0409 both become 0x009.
constexpr uint16_t PRIMARY_LANGUAGE_MASK = 0x3FF;
constexpr uint16_t VK_GRAVE = 0xC0, VK_QUOTE = 0xDE;

PhysicalLayout parse_layout(const char* text) {
    // Starts with one empty row because "/" only separates rows: the text neither begins nor ends
    // with it.
    PhysicalLayout layout(1);
    for (const QString& word : QString(text).split(' ', Qt::SkipEmptyParts)) {
        if (word == "/") {
            layout.emplace_back();
            continue;
        }
        QStringList parts = word.split(':');
        // The code is hexadecimal and a width of 0 marks an ordinary key.
        PhysicalKey key{uint16_t(parts[0].toUInt(nullptr, 16)), 0};
        // The width is decimal, so 20:14 is key 0x20 with a width of fourteen half keys. An E is
        // turned into the special ISO Enter value.
        if (parts.size() > 1) key.width = parts[1] == "E" ? ISO_ENTER_WIDTH : parts[1].toInt();
        layout.back().push_back(key);
    }
    return layout;
}

}  // namespace

const PhysicalLayout& LayoutTable(char letter) {
    // All texts are parsed once, on the first call, and kept, so the returned reference stays good
    // for later use.
    static const std::vector<PhysicalLayout> tables = [] {
        std::vector<PhysicalLayout> all;
        for (const char* text : LAYOUT_TEXTS) all.push_back(parse_layout(text));
        return all;
    }();
    int index = letter - 'A';
    // A letter without a table gets table A instead of an index out of range.
    return tables[index >= 0 && index < int(tables.size()) ? size_t(index) : 0];
}

char SelectLayoutTable(uint16_t variant, uint16_t language, bool* known) {
    *known = true;
    // The steps need separate loops: in a single one, variant 1 of 0x0409 would stop at the entry
    // for variant 0 and give B instead of C.
    for (const LayoutId& id : LAYOUT_IDS)
        if (id.language == language && id.variant == variant) return id.table;
    for (const LayoutId& id : LAYOUT_IDS)
        if (id.language == language) return id.table;
    for (const LayoutId& id : LAYOUT_IDS)
        if ((id.language & PRIMARY_LANGUAGE_MASK) == (language & PRIMARY_LANGUAGE_MASK)) return id.table;
    *known = false;
    return 'A';
}

namespace {

uint16_t locale_language() {
    // Without an input method object, the default locale stands in for that of the keyboard.
    QLocale locale = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale() : QLocale();
    static const std::map<QLocale::Language, uint16_t> languages = {
        {QLocale::French, 0x040c}, {QLocale::German, 0x0407}, {QLocale::Spanish, 0x040a},
        {QLocale::Italian, 0x0410}, {QLocale::Dutch, 0x0413}, {QLocale::Danish, 0x0406},
        {QLocale::Finnish, 0x040b}, {QLocale::Swedish, 0x041d},
    };
    // English outside the United Kingdom, and the C locale, count as US English.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return locale.territory() == QLocale::UnitedKingdom ? 0x0809 : 0x0409;
    auto found = languages.find(locale.language());
    // A language that is not listed gives 0, which matches no entry in SelectLayoutTable and so
    // ends as table A with `known` false.
    return found == languages.end() ? 0 : found->second;
}

// The value of `NAME="value"` (quotes optional) in a settings file's text.
QString setting(const QString& text, const QString& name) {
    for (const QString& line : text.split(u'\n')) {
        QString t = line.trimmed();
        // The name must start the trimmed line and be followed at once by the equals sign, which
        // passes over longer names and lines commented out with #.
        if (!t.startsWith(name + u'=')) continue;
        QString value = t.mid(name.size() + 1).trimmed();
        // Quotes are removed only as a matching pair. The length test keeps a value that is a
        // single quote mark from being taken for both ends.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // The first line with the name decides, even when its value is empty.
        return value;
    }
    return {};
}

}  // namespace

KeyboardLayoutId LayoutIdOfXkb(const QString& layout, const QString& variant) {
    struct Xkb {
        const char* layout;
        const char* variant;  // null: any variant
        KeyboardLayoutId id;
    } static const known[] = {
        {"us", "dvorak", {1, 0x0409}},   {"us", "intl", {2, 0x0409}},     {"us", "alt-intl", {2, 0x0409}},
        {"us", "dvorak-l", {3, 0x0409}}, {"us", "dvorak-r", {4, 0x0409}}, {"us", nullptr, {0, 0x0409}},
        {"gb", nullptr, {0, 0x0809}},    {"fr", nullptr, {0, 0x040c}},    {"de", nullptr, {0, 0x0407}},
        {"es", nullptr, {0, 0x040a}},    {"it", "ibm", {1, 0x0410}},      {"it", nullptr, {0, 0x0410}},
        {"nl", nullptr, {0, 0x0413}},    {"dk", nullptr, {0, 0x0406}},    {"fi", nullptr, {0, 0x040b}},
        {"se", nullptr, {0, 0x041d}},
    };
    // The first match wins, so rows naming a variant must stand before the row of the same layout
    // that takes any: "us" with "dvorak" gives variant 1, while "us" with an unlisted variant
    // falls through to 0.
    for (const Xkb& k : known)
        if (layout == k.layout && (!k.variant || variant == k.variant)) return k.id;
    return {};
}

// The settings file comes first; the locale is used only when the file cannot be opened or names
// no layout.
KeyboardLayoutId PlatformKeyboardLayout(const QString& settings) {
    QFile file(settings);
    if (file.open(QIODevice::ReadOnly)) {
        QString text = QString::fromUtf8(file.readAll());
        // Several layouts are separated by commas: the first is in use.
        QString layout = setting(text, "XKBLAYOUT").section(u',', 0, 0).trimmed();
        // Variants pair with layouts by position. For the layouts "us,de" a value of ",nodeadkeys"
        // has an empty first part, so "us" is taken without a variant.
        QString variant = setting(text, "XKBVARIANT").section(u',', 0, 0).trimmed();
        // A layout that is named but not in the list gives the default id; the locale is not
        // consulted for it.
        if (!layout.isEmpty()) return LayoutIdOfXkb(layout, variant);
    }
    return {0, locale_language()};
}

std::array<QString, 4> KeyLegends(const KeyboardTableRow* table, uint16_t key, bool swap_grave_quote) {
    // The same exchange KeyToAplChar makes, so the legends agree with what the keys type. The
    // caller decides when it applies.
    if (swap_grave_quote && (key == VK_GRAVE || key == VK_QUOTE)) key = key == VK_GRAVE ? VK_QUOTE : VK_GRAVE;
    // A null table is accepted and gives four empty legends.
    for (const KeyboardTableRow* row = table; row && row->key != 0; ++row) {
        if (row->key != key) continue;
        std::array<QString, 4> legends;
        // Plain, shift, alt, shift with alt: the order of the legend offsets in LayoutKeys. The
        // caps character is not shown.
        uint16_t fields[4] = {row->plain, row->shift, row->alt, row->shift_alt};
        // Only the low byte counts, and a code of 0 leaves its legend empty.
        for (int i = 0; i < 4; ++i)
            if (uint8_t code = uint8_t(fields[i] & 0xFF)) legends[size_t(i)] = UnicodeOfAplCode(code);
        return legends;
    }
    return {};
}

// Places the keys from left to right and row by row, deriving all sizes from the character cell cx
// by cy. The rectangles come out in layout order, so they share their index with the codes from
// ReadKeymapCodes.
KeyGeometry LayoutKeys(const PhysicalLayout& layout, int cx, int cy, int font_size) {
    constexpr int MARGIN = 11, GAP = 3, BORDER = 8;
    if (font_size < 13) {
        // Small fonts get a cell about a fifth larger, rounded down: 6 becomes 7, but 4 stays 4.
        cx += cx / 5;
        cy += cy / 5;
    }
    KeyGeometry g;
    // Leaves room for two lines and two columns of legends. A cell of 8 by 16 at font size 14
    // makes a key 31 wide and 38 high.
    g.key_height = 2 * cy + 6;
    g.key_width = 2 * cx + 15;
    // Plain stands at the lower left with shift above it; alt stands at the lower right with its
    // shifted character above.
    g.legend_offset[0] = {5, cy + 4};
    g.legend_offset[1] = {5, 2};
    g.legend_offset[2] = {cx + 10, cy + 4};
    g.legend_offset[3] = {cx + 10, 2};
    // Every row ends with a row end, which moves down a key and a gap.
    int x = MARGIN, y = MARGIN, widest = 0;
    for (const auto& row : layout) {
        for (const PhysicalKey& key : row) {
            // A wide key also covers the gaps between the keys it replaces, so that rows stay
            // aligned. With a key width of 31, a width of 4 gives 62 + 3 = 65, the same as two
            // keys and their gap, and 14 gives 217 + 18 = 235. The ISO Enter gives 46.5 + 3,
            // rounded to 50.
            int width = key.width == 0                 ? g.key_width
                        : key.width == ISO_ENTER_WIDTH ? int(std::lround(g.key_width * 1.5 + 3))
                                                       : key.width * g.key_width / 2 + ((key.width - 1) / 2) * GAP;
            // Both corner points belong to the rectangle, hence the 1 taken off each far edge.
            g.keys.emplace_back(QPoint(x, y), QPoint(x + width - 1, y + g.key_height - 1));
            x += width + GAP;
        }
        y += g.key_height + GAP;
        // By now x is past the last key and its gap.
        widest = std::max(widest, x);
        x = MARGIN;
    }
    // The trailing gap of 3 and the border of 8 add up to 11, so the right and bottom edges match
    // the margin at the left and top.
    g.picture = QSize(widest + BORDER, y + BORDER);
    return g;
}

}  // namespace kovawin
