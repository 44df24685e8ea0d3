// The log-on secret: a random text that a listener reachable from other
// machines asks every client to present, kept in the file "logon_secret"
// of the preference folder.  Only the user may read it: a file that is not
// the user's own, not a plain file, or whose mode lets anyone else read or
// write it is refused, and so is one that does not hold a secret.  The
// listener makes the file when it first needs one (mode 0600, its value
// from the kernel's random source).  The secret itself never travels: a
// front end whose user has the file (or, on another machine, a copy of it)
// and the listener each prove that they hold it by a keyed hash of the
// other side's random challenge (common/log_on.h).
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
// Compares two secrets (or proofs) in a time that does not depend on where
// they differ.
bool same_logon_secret(std::string_view given, std::string_view kept);

// A challenge: LOGON_SECRET_LENGTH hexadecimal characters from the
// kernel's random source; empty when none could be had.
std::string make_logon_challenge();
// Whether `text` has a challenge's form.
bool is_logon_challenge(std::string_view text);
// The proofs of holding the secret, LOGON_SECRET_LENGTH hexadecimal
// characters each: HMAC-SHA256 keyed with the secret over a label of the
// side that proves and both challenges, the other side's first.  Neither
// side's proof can stand for the other's.
std::string listener_logon_proof(std::string_view secret, std::string_view client_challenge,
                                 std::string_view listener_challenge);
std::string client_logon_proof(std::string_view secret, std::string_view listener_challenge,
                               std::string_view client_challenge);
