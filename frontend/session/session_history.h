// Session history files: the session's text saved to a file (rich text,
// colours kept, when the file's extension begins "se" in any case, as in
// ".sess"; plain text otherwise) and read back into the session, and the
// time stamp of the marker line that saving appends.
#pragma once

#include <QDateTime>
#include <QString>

#include <string>

namespace kovawin {

class MRichEdit;

inline constexpr const char* SESSION_CLEAR_WARNING = "Clear the whole of your current session window?";
inline constexpr const char* SESSION_SAVE_TITLE = "Save APL session";
inline constexpr const char* SESSION_SAVE_FILTER = "APL Session Files (*.sess);;Text files (*.txt)";
inline constexpr const char* SESSION_OPEN_TITLE = "Load APL session";
inline constexpr const char* SESSION_OPEN_FILTER = "APL Session Files (*.sess)";
inline constexpr const char* SESSION_EXTENSION = "sess";
inline constexpr const char* SESSION_SAVED_FORMAT = "\r\n ========= Session saved: %1  %2 =========\r\n      ";
inline constexpr const char* SESSION_SAVE_FAILED = "File I/O error saving session";
inline constexpr const char* SESSION_READ_FAILED = "File I/O error reading session";
// The time format the front end uses when the task cannot be asked.
inline constexpr const char* DEFAULT_TIME_FORMAT = "401";

// The date and time as the task's three-character time format code says:
// the first character the date's form, the second the time's, the third
// which comes first.
QString FormatTimeStamp(const std::string& format, const QDateTime& when);

// Whether a file of this name holds rich text.
bool IsSessionRichTextName(const QString& path);

// Writes the control's whole text to the file; false when it cannot.
bool SaveSessionText(const MRichEdit& text, const QString& path);

// Replaces the control's text by the file's; the error text, or empty.
// A file that cannot be read or parsed leaves the text unchanged.
QString LoadSessionText(MRichEdit& text, const QString& path);

}  // namespace kovawin
