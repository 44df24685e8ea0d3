// Rich text (RTF) for the text controls: the one writer and reader of the
// part of RTF that formatted text needs, shared by every control that keeps
// its text in rich text (saved sessions, the GUI system's rich-edit
// control).
//
// Text is a list of runs, each in one character format (colour, bold,
// italic, underline, strike-out, protected, font, size) and belonging to a
// paragraph of one format (alignment, bullet, indents, tab stops); lines
// end with "\n", and the paragraph format of the run holding a "\n" is the
// format of the paragraph it ends.
//
// The writer gives a font table, a colour table and the text as runs, with
// \pard and the paragraph's format at the start of each paragraph and \par
// between paragraphs; characters of code page 1252 are written as \'hh
// escapes and every other character as \uN with a "?" for readers that do
// not know it.  The reader takes what the writer writes and what other
// writers commonly add: groups it does not know are skipped, the quote and
// dash words (\lquote, \rquote, \ldblquote, \rdblquote, \endash, \emdash,
// \bullet) become their characters, and \line and \tab their characters.
// Damaged rich text is refused, never read past its end.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace kovawin {

enum class RtfAlignment { Left, Centre, Right, Justify };

// The most tab stops a paragraph keeps.
inline constexpr size_t RTF_TAB_LIMIT = 32;

// A paragraph's format; lengths in twips (1/20 point).
struct RtfParagraph {
    RtfAlignment alignment = RtfAlignment::Left;
    bool bullet = false;
    int left = 0;
    int first = 0;  // the first line's indent from `left`
    int right = 0;
    std::vector<int> tabs;
    bool operator==(const RtfParagraph&) const = default;
};

struct RtfRun {
    RtfRun() = default;
    RtfRun(QString run_text, QColor run_colour) : text(std::move(run_text)), colour(run_colour) {}
    // Whether two runs have one format (all but the text).
    bool SameFormat(const RtfRun& other) const;

    QString text;
    QColor colour{Qt::black};
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool protect = false;
    QString font;         // empty: the text's own font
    int half_points = 0;  // 0: the text's own size
    RtfParagraph paragraph;
};

// The rich text of the runs; the text's own font and size head it.
QByteArray WriteRtf(const std::vector<RtfRun>& runs, const QString& font_family, int point_size);

// Whether the bytes are rich text (they begin "{\rtf").
bool IsRtf(const QByteArray& data);

// The runs of a rich text, neighbours of one format joined; none when the
// bytes are not rich text or its groups do not close.
std::optional<std::vector<RtfRun>> ReadRtf(const QByteArray& data);

// The character of a byte of code page 1252 ("?" where it has none).
QChar FromCp1252(uint8_t byte);

}  // namespace kovawin
