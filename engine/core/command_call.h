// What a system command's handler receives, and the cursor over a line of
// text with its character scanners, which the tokeniser shares with the
// system commands' parser (workspace/commands.h).  Handlers are defined in
// several layers; the parser that calls them lies in the workspace layer.
#pragma once

#include <cstdint>

#include "common/apl_chars.h"
#include "engine/runtime/workspace.h"

// Parser results.
inline constexpr int COMMAND_DONE = 0;        // a handler ran or a message was printed
inline constexpr int COMMAND_NO_PROMPT = 8;   // the line held only ")"
inline constexpr int COMMAND_REJECTED = 12;   // the command was incorrect

// A position on the command line: the next character and how many are left.
struct CommandCursor {
    const uint8_t* text;
    uint64_t left;
};

// What a handler receives besides the workspace.
struct CommandCall {
    uint16_t flags;        // the command-flags word (entry flags and run-time bits)
    uint64_t number;       // the number, the size in bytes, the first number of
                           // a list, or the length of the token
    CommandCursor rest;    // the first list item or number; HOST: after the word
    bool more_numbers;     // a number list held more than one number
    uint8_t copy_mode;     // 0 copy, 1 protected copy
};

using CommandHandler = int (*)(const CommandCall& call, Workspace* ws);

// The parser's results in the workspace record, which handlers read.
inline constexpr unsigned COMMAND_WORD_LIMIT = 60;
inline constexpr unsigned COMMAND_LOCK_BYTES = 8;
inline constexpr unsigned LISTING_NAME_LIMIT = 31;
inline constexpr unsigned COMMAND_NAME_LIMIT = 166;
inline constexpr unsigned EDIT_COMMAND_NAME_LIMIT = 60;
static_assert(2 + COMMAND_NAME_LIMIT <= workspace_field_bytes(COMMAND_NAME_POS));

inline uint16_t& command_flags(Workspace* ws) { return ws_ref<uint16_t>(ws, COMMAND_FLAGS_POS); }
inline int64_t& command_library(Workspace* ws) { return ws_ref<int64_t>(ws, COMMAND_LIBRARY_POS); }
inline uint8_t* command_lock(Workspace* ws) { return ws_ptr(ws, COMMAND_LOCK_POS); }
inline uint8_t& command_name_length(Workspace* ws) { return ws_ref<uint8_t>(ws, COMMAND_NAME_POS); }
inline uint8_t* command_name(Workspace* ws) { return ws_ptr(ws, COMMAND_NAME_POS + 1); }
inline uint8_t& editor_name_length(Workspace* ws) { return ws_ref<uint8_t>(ws, EDIT_NAME_POS); }
inline uint8_t* editor_name(Workspace* ws) { return ws_ptr(ws, EDIT_NAME_POS + 1); }
inline uint16_t& editor_kind(Workspace* ws) { return ws_ref<uint16_t>(ws, EDIT_FORM_POS); }
inline uint8_t* command_word(Workspace* ws) { return ws_ptr(ws, COMMAND_WORD_POS); }

// Character classes of the APL code.
inline bool is_blank_char(uint8_t c) { return c == APL_BLANK || c == APL_TAB; }
inline bool is_digit_char(uint8_t c) { return c >= 48 && c <= 57; }
// A to Z and delta, capital or underbarred.
inline bool is_name_letter(uint8_t c) { return (c & 0x7F) >= 97 && (c & 0x7F) <= 123; }

// Skips blanks; true at the end of the line.
inline bool skip_blanks(CommandCursor& c) {
    while (c.left > 0 && is_blank_char(*c.text)) {
        ++c.text;
        --c.left;
    }
    return c.left == 0;
}

// Takes the next character; false at the end of the line.
inline bool next_text_char(CommandCursor& c, uint8_t& ch) {
    if (c.left == 0) return false;
    ch = *c.text++;
    --c.left;
    return true;
}
