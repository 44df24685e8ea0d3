// The interpreter's error codes, shared with the front end, whose services
// (the calls into outside libraries among them) answer the engine in them.
#pragma once

#include <cstdint>

// Four times the index of the error's message in the message table.
enum ErrorCode : uint32_t {
    ERR_NONE = 0,
    ERR_WS_FULL = 4,
    ERR_SYNTAX = 8,
    ERR_DOMAIN = 12,
    ERR_RANK = 16,
    ERR_LENGTH = 20,
    ERR_NONCE = 24,
    ERR_VALUE = 28,
    ERR_INDEX = 32,
    ERR_UNAUTHORIZED_FILE_ACCESS = 36,
    ERR_FILE_NOT_IN_SYSTEM = 40,
    ERR_COMPONENT_NOT_IN_FILE = 44,
    ERR_FILE_ALLOCATION_EXCEEDED = 48,
    ERR_FILE_OR_COMPONENT_HELD = 52,
    ERR_FILE_MAINTENANCE = 56,
    ERR_USER_ALLOCATION_EXCEEDED = 60,
    ERR_FILE_IN_EXISTENCE = 64,
    ERR_FILE_IO = 68,
    ERR_DISK_FULL = 72,
    ERR_USER_NOT_IN_SYSTEM = 76,
    ERR_DATA_DAMAGED = 80,
    ERR_FILE_LOCKED = 84,
    ERR_LOGICAL_UNIT_NOT_FOUND = 88,
    ERR_VALENCE = 92,
    ERR_AXIS = 96,
    ERR_SYSTEM = 100,
    ERR_SYSTEM_LIMIT = 104,
    ERR_SYMBOL_TABLE_FULL = 108,
    ERR_DEFN = 112,
    ERR_UNKNOWN = 116,
    ERR_INTERRUPT = 120,
    ERR_INCORRECT_COMMAND = 124,
    ERR_STRUCTURED_CONTROL = 128,
};
