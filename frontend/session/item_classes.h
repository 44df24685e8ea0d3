// Item classes and flags of the workspace iteration, as the interpreter
// gives them for a name.
#pragma once

namespace kovawin {

inline constexpr int ITEM_CLASS_MASK = 0x7F;
inline constexpr int ITEM_FLAG_EXTERNAL = 0x20;
inline constexpr int ITEM_FLAG_LOCKED = 0x80;
inline constexpr int ITEM_CLASS_VARIABLE = 3;
inline constexpr int ITEM_CLASS_SHARED_VARIABLE = 7;
inline constexpr int ITEM_CLASS_GROUP = 8;
inline constexpr int ITEM_CLASS_UNUSED = 15;
inline constexpr int ITEM_CLASS_CLASS = 16;

}  // namespace kovawin
