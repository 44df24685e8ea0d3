// What the edit field and the rich edit share: the bits of their "style"
// and the longest text APL code may give them.
#pragma once

#include <cstdint>

namespace kovawin::edit_styles {

inline constexpr int STYLE_ALIGNMENT = 3;
inline constexpr int EDIT_ALIGN_LEFT = 0;
inline constexpr int EDIT_ALIGN_CENTRE = 1;
inline constexpr int EDIT_ALIGN_RIGHT = 2;
inline constexpr int STYLE_MULTI_LINE = 4;
inline constexpr int STYLE_VERTICAL_BAR = 16;
inline constexpr int STYLE_WORD_WRAP = 32;
inline constexpr int STYLE_HORIZONTAL_BAR = 64;
inline constexpr int STYLE_KEEP_SELECTION = 1024;
inline constexpr int STYLE_READ_ONLY = 4096;
inline constexpr int STYLE_ENTER = 8192;
inline constexpr int STYLE_TAB = 131072;

inline constexpr uint32_t TEXT_LIMIT = 0x7FFFFFF0;

}  // namespace kovawin::edit_styles
