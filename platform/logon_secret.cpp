// Reading, checking and making the log-on secret file.
#include "platform/logon_secret.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/keyed_hash.h"
#include "platform/user_files.h"

namespace {

// Keeps the log-on secret in a file and derives challenges and proofs for showing that one holds
// it. Reading opens the file, checks owner, kind and mode on the open descriptor, and accepts a
// first line of the exact secret form. Making starts with a read, creates the file when it is
// missing, and ends with another read, so a new file passes the same checks. Failures leave their
// errno in a shared variable from which logon_secret_problem words its message.
constexpr mode_t SECRET_MODE = 0600;
constexpr mode_t OTHERS_BITS = S_IRWXG | S_IRWXO;
// 256 bytes are enough for the 64-character first line; anything further in the file is left
// unread.
constexpr size_t READ_LIMIT = 4 * LOGON_SECRET_LENGTH;
constexpr const char* HEX_DIGITS = "0123456789abcdef";
constexpr const char* LISTENER_PROOF_LABEL = "kova listener";
constexpr const char* CLIENT_PROOF_LABEL = "kova client";

constexpr const char* OPEN_TO_OTHERS_TEXT = "The log-on secret file %s may be read or written by other users";
constexpr const char* NOT_OWN_TEXT = "The log-on secret file %s is not a plain file of this user";
constexpr const char* DAMAGED_TEXT = "The log-on secret file %s does not hold a secret";
constexpr const char* MISSING_TEXT = "There is no log-on secret file %s";
constexpr const char* FAILED_TEXT = "Cannot make the log-on secret file %s: %s";

// `length` hexadecimal characters from the kernel's random source; empty
// when it fails.
std::string random_hex(size_t length) {
    uint8_t random[LOGON_SECRET_LENGTH / 2];
    // Two characters come from each byte, so the buffer of 32 bytes allows 64 characters. A short
    // count from the kernel is treated as failure and never gives a shorter text.
    if (length / 2 > sizeof random || ::getrandom(random, length / 2, 0) != ssize_t(length / 2)) return {};
    std::string text;
    for (size_t i = 0; i < length / 2; ++i) {
        text += HEX_DIGITS[random[i] >> 4];
        text += HEX_DIGITS[random[i] & 15];
    }
    return text;
}

// The parts are joined without separators, so the border between the two challenges is fixed by
// their lengths alone.
std::string proof(const char* label, std::string_view secret, std::string_view first, std::string_view second) {
    std::string message = label;
    message.append(first).append(second);
    return hex_of(hmac_sha256(secret, message));
}

// Upper-case digits are refused. The zero character needs its own test because strchr also finds
// the terminator of HEX_DIGITS.
bool is_secret(std::string_view text) {
    if (text.size() != LOGON_SECRET_LENGTH) return false;
    for (char c : text)
        if (!std::strchr(HEX_DIGITS, c) || c == 0) return false;
    return true;
}

std::string formatted(const char* format, const std::string& path, const char* detail = "") {
    std::string text = format;
    size_t at = text.find("%s");
    text.replace(at, 2, path);
    // The search goes on behind the inserted path, so a "%s" within the path is not taken for the
    // second placeholder. Each format must hold at least one placeholder.
    at = text.find("%s", at + path.size());
    if (at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

// Holds the errno of the latest failed step recorded below. Ask logon_secret_problem for its text
// before another read or make, which may overwrite it.
int last_failure = 0;

}  // namespace

SecretStatus read_logon_secret(const std::string& path, std::string& secret) {
    secret.clear();
    // O_NOFOLLOW makes a symbolic link at the end of the path fail with ELOOP, reported as NotOwn.
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        last_failure = errno;
        return errno == ENOENT ? SecretStatus::Missing : errno == ELOOP ? SecretStatus::NotOwn : SecretStatus::Failed;
    }
    struct stat st {};
    SecretStatus status = SecretStatus::Ready;
    // The checks use the descriptor and not the path, so the file examined is the very one read,
    // even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0) status = SecretStatus::Failed;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) status = SecretStatus::NotOwn;
    else if (st.st_mode & OTHERS_BITS) status = SecretStatus::OpenToOthers;
    char text[READ_LIMIT];
    ssize_t got = status == SecretStatus::Ready ? ::read(fd, text, sizeof text) : 0;
    ::close(fd);
    if (status != SecretStatus::Ready) return status;
    // A failed read counts as zero bytes, which ends as Damaged through the form check.
    std::string_view line(text, size_t(std::max<ssize_t>(got, 0)));
    // Without a newline, find gives npos and the whole text is taken as the line.
    line = line.substr(0, line.find('\n'));
    if (!is_secret(line)) return SecretStatus::Damaged;
    secret.assign(line);
    return SecretStatus::Ready;
}

SecretStatus make_logon_secret(const std::string& path, std::string& secret) {
    SecretStatus status = read_logon_secret(path, secret);
    // Only a missing file is made; a damaged, foreign or too open one is reported and left as it
    // is.
    if (status != SecretStatus::Missing) return status;
    size_t slash = path.find_last_of('/');
    // A bare file name has no folder to make, and neither has one directly under the root, where
    // slash is 0.
    if (slash != std::string::npos && slash > 0 && !make_private_folders(path.substr(0, slash))) {
        last_failure = errno;
        return SecretStatus::Failed;
    }
    // O_EXCL lets a single process create the file; the others get EEXIST. The mode applies from
    // creation, so there is no moment with wider access.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, SECRET_MODE);
    if (fd < 0) {
        last_failure = errno;
        // Made meanwhile by another process: its secret is the one.
        return errno == EEXIST ? read_logon_secret(path, secret) : SecretStatus::Failed;
    }
    std::string line = random_hex(LOGON_SECRET_LENGTH);
    // Must be asked before the newline is added, after which the line is no longer empty.
    bool made = !line.empty();
    line += '\n';
    made = made && ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    if (!made) last_failure = errno;
    // close stands first in the condition so that it runs even when the write failed.
    made = ::close(fd) == 0 && made;
    // The incomplete file is removed; left behind, it would read as Damaged and block every later
    // attempt to make it.
    if (!made) {
        ::unlink(path.c_str());
        return SecretStatus::Failed;
    }
    return read_logon_secret(path, secret);
}

std::string logon_secret_problem(SecretStatus status, const std::string& path) {
    switch (status) {
        case SecretStatus::Ready: return "";
        case SecretStatus::Missing: return formatted(MISSING_TEXT, path);
        case SecretStatus::OpenToOthers: return formatted(OPEN_TO_OTHERS_TEXT, path);
        case SecretStatus::NotOwn: return formatted(NOT_OWN_TEXT, path);
        case SecretStatus::Damaged: return formatted(DAMAGED_TEXT, path);
        case SecretStatus::Failed: break;
    }
    return formatted(FAILED_TEXT, path, std::strerror(last_failure));
}

bool same_logon_secret(std::string_view given, std::string_view kept) {
    if (given.size() != kept.size()) return false;
    unsigned char difference = 0;
    // Differences are gathered over the full length without an early exit; only unequal lengths
    // return at once.
    for (size_t i = 0; i < given.size(); ++i) difference |= uint8_t(given[i] ^ kept[i]);
    return difference == 0;
}

std::string make_logon_challenge() { return random_hex(LOGON_SECRET_LENGTH); }

bool is_logon_challenge(std::string_view text) { return is_secret(text); }

std::string listener_logon_proof(std::string_view secret, std::string_view client_challenge,
                                 std::string_view listener_challenge) {
    return proof(LISTENER_PROOF_LABEL, secret, client_challenge, listener_challenge);
}

// Both sides must pass the challenges in the same order to get equal texts: here the listener's
// comes first, in listener_logon_proof the client's.
std::string client_logon_proof(std::string_view secret, std::string_view listener_challenge,
                               std::string_view client_challenge) {
    return proof(CLIENT_PROOF_LABEL, secret, listener_challenge, client_challenge);
}
