// Case tables derived from the code points of the APL character code.
#include "common/textforms/apl_case.h"

#include "common/char_tables.h"

namespace textforms {

namespace {

constexpr uint32_t DELTA = 0x2206;           // ∆, the upper-case partner of ⍙
constexpr uint32_t DELTA_UNDERBAR = 0x2359;  // ⍙

// The lower-case code point of an upper-case one, or 0.
uint32_t lower_code_point(uint32_t u) {
    if (u >= 'A' && u <= 'Z') return u + 32;
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
    if (u == 0x152) return 0x153;  // Œ
    if (u == DELTA) return DELTA_UNDERBAR;
    return 0;
}

// The APL code of a code point the character set holds, or -1.
int code_of(uint32_t u) {
    for (int c = 0; c < 256; ++c)
        if (AplToUnicodeTable[c] == u) return c;
    return -1;
}

AplCaseTables build() {
    AplCaseTables t{};
    for (int c = 0; c < 256; ++c) t.lower[c] = t.upper[c] = uint8_t(c);
    for (int c = 0; c < 256; ++c) {
        uint32_t lower = lower_code_point(AplToUnicodeTable[c]);
        if (lower == 0) continue;
        int partner = code_of(lower);
        if (partner < 0) continue;
        t.lower[c] = uint8_t(partner);
        t.upper[partner] = uint8_t(c);
        t.letter[c] = t.letter[partner] = true;
    }
    return t;
}

}  // namespace

const AplCaseTables& apl_case_tables() {
    static const AplCaseTables tables = build();
    return tables;
}

}  // namespace textforms
