// Rich text (RTF) for the text controls: the writer and reader of the small
// part of RTF that coloured text needs, shared by every control that keeps
// its text in rich-text files (saved sessions, the GUI system's rich-edit
// control).
//
// The writer gives one font, a colour table and the text as runs of one
// colour, with \par between lines; characters of code page 1252 are written
// as \'hh escapes and every other character as \uN with a "?" for readers
// that do not know it.  The reader takes what the writer writes and what
// other writers commonly add: groups it does not know are skipped, the
// quote and dash words (\lquote, \rquote, \ldblquote, \rdblquote, \endash,
// \emdash, \bullet) become their characters, and \line and \tab their
// characters.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace kovawin {

// Text in one colour; lines end with "\n".
struct RtfRun {
    QString text;
    QColor colour;
};

QByteArray WriteRtf(const std::vector<RtfRun>& runs, const QString& font_family, int point_size);

// Whether the bytes are rich text (they begin "{\rtf").
bool IsRtf(const QByteArray& data);

// The runs of a rich text, neighbours of one colour joined; none when the
// bytes are not rich text or its groups do not close.
std::optional<std::vector<RtfRun>> ReadRtf(const QByteArray& data);

}  // namespace kovawin
