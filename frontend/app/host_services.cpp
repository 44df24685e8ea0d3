// Host commands through the platform's host processes; file error texts.
#include "frontend/app/host_services.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "common/char_tables.h"
#include "platform/host_process.h"

namespace kovawin {

namespace {

// Failure codes are negative, so they share the return value with the character count.
constexpr int CANNOT_RUN = -68;
constexpr int NO_ROOM = -4;
constexpr int INTERRUPTED = -120;
constexpr int WAIT_SLICE_MS = 200;
constexpr size_t READ_PIECE = 1023;
constexpr size_t ERROR_TEXT_LIMIT = 255;
constexpr const char* NO_ERROR_TEXT = "No error message available";
constexpr const char* FILE_ACCESS_ERROR_TEXT = "File access error";

// Appends what the command wrote; false when the reading failed.
bool take_output(HostProcess& process, char* buffer, size_t size, int& count,
                 std::chrono::steady_clock::time_point& last_output) {
    char piece[READ_PIECE];
    for (;;) {
        long got = read_host_output(process, piece, sizeof piece);
        if (got < 0) return false;
        if (got == 0) return true;
        last_output = std::chrono::steady_clock::now();
        // Once count holds a failure code, output is still read but thrown away, and the code
        // stays.
        if (count < 0) continue;
        // Line feeds count here although they are not stored, and one byte must stay free: with
        // size 100 and count 90, a piece of 10 is already refused.
        if (size_t(count) + size_t(got) >= size) {
            terminate_host_process(process);
            count = NO_ROOM;
            continue;
        }
        for (long i = 0; i < got; ++i)
            if (piece[i] != '\n') buffer[count++] = char(AnsiToApl(uint8_t(piece[i])));
    }
}

}  // namespace

int RunHostCommand(std::string command, char* buffer, size_t size, int timeout_seconds,
                   const std::function<bool()>& interrupted) {
    // Only one letter goes: "UUx" runs "Ux".
    if (!command.empty() && (command[0] == 'U' || command[0] == 'Y')) command.erase(0, 1);
    for (char& c : command) c = char(AplToAnsi(uint8_t(c)));
    HostProcess process;
    if (!start_host_process(command, process)) return CANNOT_RUN;
    int count = 0;
    auto last_output = std::chrono::steady_clock::now();
    auto timeout = std::chrono::seconds(timeout_seconds);
    bool ended = false;
    while (!ended) {
        // Each pass waits at most one slice, so output, interruption and silence are looked at
        // about every 200 ms while the command runs.
        ended = wait_host_process(process, WAIT_SLICE_MS);
        if (!take_output(process, buffer, size, count, last_output)) {
            close_host_process(process);
            return CANNOT_RUN;
        }
        if (ended || process.ended) break;
        if (interrupted()) {
            terminate_host_process(process);
            // The negative count also makes the final reading below discard whatever is left.
            count = INTERRUPTED;
        } else if (std::chrono::steady_clock::now() - last_output > timeout) {
            // Measured from the last output, not from the start: with a limit of 10 seconds, a
            // command that prints every 5 runs on. Count is untouched, so the output so far is
            // returned.
            terminate_host_process(process);
        }
        ended = process.ended;
    }
    // Collects what was written between the last reading and the end of the process. The process
    // is closed before the result is looked at, so a failed reading releases it too.
    bool drained = take_output(process, buffer, size, count, last_output);
    close_host_process(process);
    if (!drained) return CANNOT_RUN;
    // The buffer holds translated characters, so the carriage return is translated for the
    // comparison. Output "ab\r\n" gives 2; failure codes and empty output skip the test.
    if (count > 0 && buffer[count - 1] == char(AnsiToApl('\r'))) --count;
    return count;
}

std::string GetFileErrorText(int error_number) {
    std::string text = error_number == 0 ? NO_ERROR_TEXT : std::strerror(error_number);
    if (text.empty()) text = FILE_ACCESS_ERROR_TEXT;
    // The engine takes the text as Unicode, as every other text of the
    // link: the host's own text (in its locale) goes as UTF-8, cut at a
    // character.
    QString unicode = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    if (unicode.size() > qsizetype(ERROR_TEXT_LIMIT)) unicode.truncate(qsizetype(ERROR_TEXT_LIMIT));
    // Two passes remove a "\r\n" pair in either order; a third line end would stay.
    for (int i = 0; i < 2 && (unicode.endsWith(QChar('\n')) || unicode.endsWith(QChar('\r'))); ++i) unicode.chop(1);
    QByteArray utf8 = unicode.toUtf8();
    // The limit counts bytes, and a character may take several in UTF-8. For 200 two-byte
    // characters the loop stops at 127, which is 254 bytes. Shortening the Unicode text and
    // encoding it again avoids cutting inside a byte sequence.
    while (qsizetype(utf8.size()) > qsizetype(ERROR_TEXT_LIMIT) && !unicode.isEmpty()) {
        unicode.chop(1);
        utf8 = unicode.toUtf8();
    }
    return utf8.toStdString();
}

}  // namespace kovawin
