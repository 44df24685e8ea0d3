// The APL character code and its conversions to and from Unicode.
//
// Owns `AplToUnicodeTable`, the reverse table for code points below 256
// (built once, on first use, by whichever thread asks first), the look-alike
// code points accepted from other keyboards and fonts, and the missing
// character.  The reverse table is complete before any look-up reads it.
#include "common/char_tables.h"

#include <array>
#include <atomic>

const uint16_t AplToUnicodeTable[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x2350,  // 0-7
    0x0008, 0x2357, 0x000A, 0x2347, 0x2348, 0x000D, 0x2371, 0x2372,  // 8-15
    0x2352, 0x234B, 0x233D, 0x2349, 0x2296, 0x235F, 0x2336, 0x236B,  // 16-23
    0x234E, 0x2355, 0x2340, 0x233F, 0x235D, 0x235E, 0x0021, 0x2339,  // 24-31
    0x0020, 0x00A8, 0x0029, 0x003C, 0x2264, 0x003D, 0x003E, 0x005D,  // 32-39
    0x2228, 0x005E, 0x2260, 0x00F7, 0x002C, 0x002B, 0x002E, 0x002F,  // 40-47
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48-55
    0x0038, 0x0039, 0x0028, 0x005B, 0x003B, 0x00D7, 0x003A, 0x005C,  // 56-63
    0x00AF, 0x237A, 0x22A5, 0x2229, 0x230A, 0x220A, 0x005F, 0x2207,  // 64-71
    0x007B, 0x2373, 0x2218, 0x0027, 0x2395, 0x007C, 0x22A4, 0x25CB,  // 72-79
    0x002A, 0x003F, 0x2374, 0x2308, 0x007E, 0x2193, 0x222A, 0x2375,  // 80-87
    0x2283, 0x2191, 0x2282, 0x2190, 0x22A2, 0x2192, 0x2265, 0x002D,  // 88-95
    0x22C4, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 96-103
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 104-111
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 112-119
    0x0058, 0x0059, 0x005A, 0x2206, 0x22A3, 0x236A, 0x0024, 0x007D,  // 120-127
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 128-135
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,  // 136-143
    0x250C, 0x2510, 0x2514, 0x2518, 0x2500, 0x2502, 0x253C, 0x251C,  // 144-151
    0x2524, 0x2534, 0x252C, 0x001B, 0x001C, 0x00CD, 0x001E, 0x001F,  // 152-159
    0x0022, 0x0023, 0x0025, 0x0026, 0x0040, 0x00A3, 0x0060, 0x2261,  // 160-167
    0x2262, 0x2377, 0x2378, 0x233B, 0x2342, 0x2364, 0x2365, 0x2337,  // 168-175
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 176-183
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 184-191
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 192-199
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 200-207
    0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x00C6, 0x00E6, 0x236C,  // 208-215
    0x00D8, 0x00F8, 0x00BF, 0x00A1, 0x00DF, 0x00FF, 0x0000, 0x0000,  // 216-223
    0x0000, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 224-231
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 232-239
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 240-247
    0x0078, 0x0079, 0x007A, 0x2359, 0x00C8, 0x20AC, 0x0000, 0x007F,  // 248-255
};

namespace {

constexpr uint8_t BLANK = 32;
constexpr uint32_t NO_BREAK_SPACE = 0x00A0;

// Code points that are not in the table but are typed or pasted in place of
// an APL character: Greek letters for the APL letters, typographic dashes,
// quotes and slashes, and similar-looking mathematical symbols.
struct LookAlike {
    uint16_t code_point;
    uint8_t code;
};

constexpr LookAlike LOOK_ALIKES[] = {
    {0x2028, 13},  {0x2029, 13},   // line and paragraph separators: carriage return
    {0x03C1, 82},                  // rho
    {0x03C9, 87},                  // omega
    {0x03B1, 65},                  // alpha
    {0x03B2, 220},                 // beta: sharp s
    {0x03B5, 69},                  // epsilon
    {0x03B9, 73},                  // iota
    {0x2013, 95},  {0x2212, 95},   // en dash, minus sign
    {0x2019, 75},                  // right single quote
    {0x201C, 160}, {0x201D, 160},  // double quotes
    {0x2227, 41},                  // logical and: caret
    {0x203E, 64},                  // overline: high minus
    {0x2044, 47},  {0x2215, 47},   // fraction slash, division slash
    {0x2223, 77},                  // divides: stile
    {0x223C, 84},                  // tilde operator
    {0x22C6, 80},                  // star operator
    {0x25AF, 76},                  // white rectangle: quad
    {0x25CA, 96},                  // lozenge: diamond
};

// Code of each code point below 256, 0 where there is none.  Entries of 0 in
// the forward table are skipped: they mark codes without a character, so the
// NUL code point has no APL character either.  Codes are visited in
// ascending order and never overwrite, so the lowest code of a shared code
// point wins.
using ReverseTable = std::array<uint8_t, 256>;

ReverseTable build_reverse_table() {
    ReverseTable reverse{};
    for (unsigned code = 0; code < 256; ++code) {
        uint16_t code_point = AplToUnicodeTable[code];
        if (code_point != 0 && code_point < 256 && reverse[code_point] == 0)
            reverse[code_point] = static_cast<uint8_t>(code);
    }
    reverse[NO_BREAK_SPACE] = BLANK;
    return reverse;
}

const ReverseTable& reverse_table() {
    static const ReverseTable table = build_reverse_table();
    return table;
}

std::atomic<uint8_t> current_missing_character{DEFAULT_MISSING_CHARACTER};

void append_utf8(std::string& out, uint16_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// A code point no character can have; stands for a malformed sequence.
constexpr uint32_t MALFORMED = 0xFFFFFFFF;

// Length of the sequence a lead byte opens, and the range its second byte
// must lie in; the narrowed ranges after E0, ED, F0 and F4 exclude overlong
// forms, surrogates and code points above U+10FFFF.  Length 0: not a lead.
struct Utf8Lead {
    uint8_t length;
    uint8_t second_low;
    uint8_t second_high;
};

Utf8Lead utf8_lead(uint8_t byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte < 0xC2) return {0, 0, 0};
    if (byte < 0xE0) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte < 0xF0) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte < 0xF4) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Decodes the character at `pos`, advancing `pos` past it.  A malformed
// sequence gives MALFORMED and is consumed only up to the first byte that
// breaks it, so that byte is read afresh as the start of what follows.
uint32_t decode_utf8(std::string_view text, size_t& pos) {
    uint8_t lead = static_cast<uint8_t>(text[pos++]);
    Utf8Lead form = utf8_lead(lead);
    if (form.length == 0) return MALFORMED;
    if (form.length == 1) return lead;
    uint32_t code_point = lead & (0xFF >> (form.length + 1));
    for (unsigned i = 1; i < form.length; ++i) {
        if (pos == text.size()) return MALFORMED;
        uint8_t byte = static_cast<uint8_t>(text[pos]);
        uint8_t low = i == 1 ? form.second_low : 0x80;
        uint8_t high = i == 1 ? form.second_high : 0xBF;
        if (byte < low || byte > high) return MALFORMED;
        code_point = (code_point << 6) | (byte & 0x3F);
        ++pos;
    }
    return code_point;
}

}  // namespace

uint16_t apl_to_unicode(uint8_t code) {
    uint16_t code_point = AplToUnicodeTable[code];
    return code_point == 0 ? BLANK : code_point;
}

uint8_t unicode_to_apl(uint32_t code_point) {
    if (code_point < 256) {
        uint8_t code = reverse_table()[code_point];
        return code != 0 ? code : missing_character();
    }
    for (unsigned code = 0; code < 256; ++code)
        if (AplToUnicodeTable[code] == code_point) return static_cast<uint8_t>(code);
    for (const LookAlike& look_alike : LOOK_ALIKES)
        if (look_alike.code_point == code_point) return look_alike.code;
    return missing_character();
}

void set_missing_character(uint8_t code) {
    current_missing_character.store(code, std::memory_order_relaxed);
}

uint8_t missing_character() {
    return current_missing_character.load(std::memory_order_relaxed);
}

std::string apl_to_utf8(const uint8_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) append_utf8(out, apl_to_unicode(text[i]));
    return out;
}

std::vector<uint8_t> utf8_to_apl(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t code_point = decode_utf8(text, pos);
        out.push_back(code_point == MALFORMED ? missing_character() : unicode_to_apl(code_point));
    }
    return out;
}
