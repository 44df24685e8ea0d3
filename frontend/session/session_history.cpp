/*
 * Saves the coloured text of a session to a file, loads it back and formats time stamps. Both
 * directions work on runs, pieces of text in one colour: saving gathers them from the document,
 * loading gets them from the RTF reader or makes a single black run of plain text. The name of the
 * file picks the format when saving, its content when loading.
 */
#include "frontend/session/session_history.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlock>

#include <vector>

#include "frontend/session/mrichedit.h"
#include "frontend/session/rtf_text.h"

namespace kovawin {

// The first three characters of the format pick the date form, the clock form and the order.
// Missing ones count as '4', '0' and time first, so an empty format gives 09.05.00 2024-03-07,
// while "111" gives 03/07/2024 09:05:00.
QString FormatTimeStamp(const std::string& format, const QDateTime& when) {
    QDate d = when.date();
    QTime t = when.time();
    char date_form = format.size() > 0 ? format[0] : '4';
    char time_form = format.size() > 1 ? format[1] : '0';
    bool date_first = format.size() > 2 && format[2] == '1';
    char date[32], clock[32];
    unsigned day = unsigned(d.day()), month = unsigned(d.month()), year = unsigned(d.year());
    switch (date_form) {
    case '0': std::snprintf(date, sizeof date, "%02u/%02u/%02u", month, day, year % 100); break;
    case '1': std::snprintf(date, sizeof date, "%02u/%02u/%04u", month, day, year); break;
    case '2': std::snprintf(date, sizeof date, "%02u/%02u/%02u", day, month, year % 100); break;
    case '3': std::snprintf(date, sizeof date, "%02u/%02u/%04u", day, month, year); break;
    default: std::snprintf(date, sizeof date, "%04u-%02u-%02u", year, month, day);
    }
    unsigned h = unsigned(t.hour()), m = unsigned(t.minute()), s = unsigned(t.second());
    // Hours 0 and 12 both show as 12: 00:30 is 12:30 AM, and 13:05 is 1:05 PM.
    unsigned h12 = h % 12 == 0 ? 12 : h % 12;
    const char* half = h < 12 ? "AM" : "PM";
    switch (time_form) {
    case '0': std::snprintf(clock, sizeof clock, "%02u.%02u.%02u", h, m, s); break;
    case '1': std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", h, m, s); break;
    case '2': std::snprintf(clock, sizeof clock, "%2u.%02u.%02u %s", h12, m, s, half); break;
    default: std::snprintf(clock, sizeof clock, "%2u:%02u:%02u %s", h12, m, s, half);
    }
    return date_first ? QString("%1 %2").arg(date, clock) : QString("%1 %2").arg(clock, date);
}

// Only the last extension counts, in either case: log.SESSION matches, log.se.txt does not. The
// folder is cut off first, so a dot in its name has no effect.
bool IsSessionRichTextName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    int dot = name.lastIndexOf('.');
    return dot >= 0 && name.mid(dot + 1).startsWith("se", Qt::CaseInsensitive);
}

namespace {

std::vector<RtfRun> TextRuns(const MRichEdit& text) {
    std::vector<RtfRun> runs;
    auto add = [&](const QString& piece, const QColor& colour) {
        if (!runs.empty() && runs.back().colour == colour)
            runs.back().text += piece;
        else
            runs.push_back({piece, colour});
    };
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
        // An empty line has no fragment, so its line end is black; otherwise the line end takes
        // the colour of the last fragment and joins its run.
        QColor last(Qt::black);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            last = fragment.charFormat().foreground().color();
            add(fragment.text(), last);
        }
        // No line end follows the last block, so the text does not grow by a line when saved and
        // loaded.
        if (block.next().isValid()) add("\n", last);
    }
    return runs;
}

}  // namespace

bool SaveSessionText(const MRichEdit& text, const QString& path) {
    QByteArray bytes;
    if (IsSessionRichTextName(path))
        bytes = WriteRtf(TextRuns(text), text.font().family(), text.font().pointSize());
    else
        bytes = text.GetTextCopy().toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    // The target is replaced only here, so a failed save keeps the earlier file. An error in
    // write() makes commit() fail too, which is why it is not tested above.
    return file.commit();
}

QString LoadSessionText(MRichEdit& text, const QString& path) {
    // Read in full first: a file that fails leaves the text as it was.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return SESSION_READ_FAILED;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return SESSION_READ_FAILED;
    std::vector<RtfRun> runs;
    if (IsRtf(bytes)) {
        std::optional<std::vector<RtfRun>> read = ReadRtf(bytes);
        if (!read) return SESSION_READ_FAILED;
        runs = std::move(*read);
    } else {
        runs.push_back({QString::fromUtf8(bytes), QColor(Qt::black)});
    }
    text.SetText({});
    for (const RtfRun& run : runs) {
        // The caret and the colour are set before each insertion, so that a run goes after the one
        // before it in its own colour.
        text.CaretToEnd();
        text.SetNewColour(run.colour);
        text.ReplaceSel(run.text);
    }
    // An empty string means success.
    return {};
}

}  // namespace kovawin
