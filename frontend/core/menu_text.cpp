// Names in menus and back.
#include "frontend/core/menu_text.h"

#include "common/apl_chars.h"
#include "common/char_tables.h"

namespace kovawin {

namespace {

constexpr char ACCELERATOR_MARK = '&';

// One element more than the limit, so that the closing NUL still fits after 100 characters.
char menu_text[MENU_TEXT_LIMIT + 1];
char menu_name[MENU_TEXT_LIMIT + 1];

}  // namespace

const char* NameToMenuText(const char* name) {
    // The cast gives both sides of the comparison below the same type: where plain char is signed,
    // an unsigned 200 would never equal the char of the same bits, -56.
    const char delta = char(AplToAnsi(APL_DELTA));
    const char delta_underbar = char(AplToAnsi(APL_DELTA_UNDERBAR));
    unsigned n = 0;
    for (; name[n] && n < MENU_TEXT_LIMIT; ++n) {
        char c = name[n];
        menu_text[n] = c == delta ? MENU_DELTA : c == delta_underbar ? MENU_DELTA_UNDERBAR : c;
    }
    menu_text[n] = 0;
    return menu_text;
}

const char* MenuTextToName(const char* text) {
    unsigned n = 0;
    for (; *text && n < MENU_TEXT_LIMIT; ++text) {
        char c = *text;
        // Only `text` advances here, so "&A^" stores A and the font delta, and `n` ends at 2.
        if (c == ACCELERATOR_MARK) continue;
        menu_name[n++] = c == MENU_DELTA            ? char(AplToAnsi(APL_DELTA))
                         : c == MENU_DELTA_UNDERBAR ? char(AplToAnsi(APL_DELTA_UNDERBAR))
                                                    : c;
    }
    menu_name[n] = 0;
    return menu_name;
}

}  // namespace kovawin
