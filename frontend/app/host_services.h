// Host commands run on the front end's machine for the engine (request
// 2024), and the text of a file error number (request 2038).
#pragma once

#include <functional>
#include <string>

namespace kovawin {

// Runs the command (after one leading "U" or "Y"), collecting its standard
// output and standard error without line feeds, through AnsiToApl, into
// `buffer` of `size` bytes.  The count of characters (a last carriage
// return dropped); -68 when it cannot be run or read, -4 when the output
// does not fit, -120 when `interrupted` said so.  A command silent for
// longer than `timeout_seconds` is ended and its output so far kept.
int RunHostCommand(std::string command, char* buffer, size_t size, int timeout_seconds,
                   const std::function<bool()>& interrupted);

// The text of a C error number ("No error message available" for 0), at
// most 255 bytes, without trailing line ends, in UTF-8.
std::string GetFileErrorText(int error_number);

}  // namespace kovawin
