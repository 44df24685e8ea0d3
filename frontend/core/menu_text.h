// Names in menus.  Menus are not drawn in the APL font, so the font forms of
// delta and delta-underbar are written "^" and "#" there.
//
// Both results lie in static buffers of their own, valid until the next
// call of the same routine; they belong to the GUI thread.
#pragma once

namespace kovawin {

inline constexpr unsigned MENU_TEXT_LIMIT = 100;
// How delta and delta-underbar are written in menus and captions.
inline constexpr char MENU_DELTA = '^';
inline constexpr char MENU_DELTA_UNDERBAR = '#';

// A NUL-terminated name in font code, at most 100 characters of it.
const char* NameToMenuText(const char* name);
// The inverse: "^" and "#" back to the font forms, "&" marks dropped (they
// do not count towards the 100).
const char* MenuTextToName(const char* text);

}  // namespace kovawin
