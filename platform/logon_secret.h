// The log-on secret: a random text that a listener reachable from other
// machines asks every client to present, kept in the file "logon_secret"
// of the preference folder.  Only the user may read it: a file that is not
// the user's own, not a plain file, or whose mode lets anyone else read or
// write it is refused, and so is one that does not hold a secret.  The
// listener makes the file when it first needs one (mode 0600, its value
// from the kernel's random source), and the front end presents it when the
// file is there; another machine's front end presents a copy of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr const char* LOGON_SECRET_FILE = "logon_secret";
// The secret: this many hexadecimal characters (from half as many random
// bytes), the file's first line.
inline constexpr size_t LOGON_SECRET_LENGTH = 64;

enum class SecretStatus { Ready, Missing, OpenToOthers, NotOwn, Damaged, Failed };

// The secret of the file at `path`.
SecretStatus read_logon_secret(const std::string& path, std::string& secret);
// The same, the file (and its folder, mode 0700) made first when missing.
SecretStatus make_logon_secret(const std::string& path, std::string& secret);
// What is wrong with the file, for the console log ("" when Ready).
std::string logon_secret_problem(SecretStatus status, const std::string& path);
// Compares two secrets in a time that does not depend on where they differ.
bool same_logon_secret(std::string_view given, std::string_view kept);
