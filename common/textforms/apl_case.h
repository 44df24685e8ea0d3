// The interpreter's case tables over the APL character code: the upper and
// lower case of every letter that has both (the Latin letters, the accented
// letters of the character set, and ∆ with ⍙), and the letters themselves.
#pragma once

#include <cstdint>

namespace textforms {

struct AplCaseTables {
    uint8_t lower[256];  // the lower case of an upper-case letter, else the code itself
    uint8_t upper[256];  // the upper case of a lower-case letter, else the code itself
    bool letter[256];    // A to Z, ∆, a to z, ⍙ and the accented letters
};

// Built once from the character table; safe to call from any thread.
const AplCaseTables& apl_case_tables();

inline uint8_t apl_lower(uint8_t c) { return apl_case_tables().lower[c]; }
inline uint8_t apl_other_case(uint8_t c) {
    const AplCaseTables& t = apl_case_tables();
    return t.lower[c] != c ? t.lower[c] : t.upper[c];
}

}  // namespace textforms
