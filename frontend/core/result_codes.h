// The results the front end's routines answer the engine with: the
// interpreter's error numbers (four times the message's index) under the
// names of what went wrong on this side.
#pragma once

#include "common/error_codes.h"

namespace kovawin::result_codes {

inline constexpr int OK = ERR_NONE;
// The result area the caller gave is too small; it asks again with the
// size the answer gave.
inline constexpr int TOO_SMALL = ERR_WS_FULL;
inline constexpr int DOMAIN = ERR_DOMAIN;
inline constexpr int RANK = ERR_RANK;
inline constexpr int LENGTH = ERR_LENGTH;
inline constexpr int NOT_SUPPORTED = ERR_NONCE;
inline constexpr int NO_VALUE = ERR_VALUE;
inline constexpr int INDEX = ERR_INDEX;
inline constexpr int NO_MEMORY = ERR_FILE_IO;
inline constexpr int NO_OBJECT = ERR_LOGICAL_UNIT_NOT_FOUND;
inline constexpr int INTERRUPT = ERR_INTERRUPT;

}  // namespace kovawin::result_codes
