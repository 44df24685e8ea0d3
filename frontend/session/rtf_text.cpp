/*
 * Converts runs of formatted text to RTF bytes and back. The writer goes through the runs once,
 * emitting control words where the format differs from the one in effect and collecting fonts and
 * colours on the way; the header tables are put in front of the body at the end. The reader scans
 * the bytes once with a stack of group states, so that a format set inside braces ends with them,
 * and joins neighbouring characters of equal format into one run. Both directions share the code
 * page 1252 table. Damaged input gives no result, not a partial one.
 */
#include "frontend/session/rtf_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace kovawin {

namespace {

// Code page 1252 at 0x80-0x9F (0 where the code page has no character);
// the other bytes above 0x7F are Latin-1.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character in code page 1252; -1 when it has none.
int ToCp1252(QChar c) {
    char16_t u = c.unicode();
    // These characters have the same number in Unicode and in the code page.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    // The gaps in the table hold 0 and cannot match, as u is at least 0x80 here. U+2019 is found
    // at position 18 and gives 0x80 + 18 = 0x92.
    for (size_t i = 0; i < CP1252_HIGH.size(); ++i)
        if (CP1252_HIGH[i] == u) return int(0x80 + i);
    return -1;
}

// A control word, without its backslash, that stands for one character.
struct NamedCharacter {
    const char* word;
    char16_t character;
};
// ReadRtf looks here last, after the words it handles itself. Both \line and \par are read as a
// newline, so WriteRtf turns either into \par.
constexpr std::array<NamedCharacter, 9> NAMED_CHARACTERS = {{{"lquote", 0x2018},
                                                            {"rquote", 0x2019},
                                                            {"ldblquote", 0x201C},
                                                            {"rdblquote", 0x201D},
                                                            {"endash", 0x2013},
                                                            {"emdash", 0x2014},
                                                            {"bullet", 0x2022},
                                                            {"line", u'\n'},
                                                            {"tab", u'\t'}}};

// Groups whose text is not part of the document (the bullet and list texts
// repeat, for readers without lists, what the paragraph's bullet shows).
constexpr std::array<const char*, 12> SKIPPED_GROUPS = {
    "stylesheet", "info",     "pict",     "header",  "footer",           "object",
    "listtable",  "pntext",   "listtext", "filetbl", "listoverridetable", "revtbl"};

// Deeper nesting than any writer makes: the text is taken as damaged.
constexpr size_t GROUP_DEPTH_LIMIT = 4096;
// Limits of numbers read: lengths in twips (22 inches) and sizes in half
// points.
constexpr int TWIPS_LIMIT = 31680;
// That is 1638 points.
constexpr int HALF_POINTS_LIMIT = 3276;
// The size of text that \plain gives (12 points).
constexpr int PLAIN_HALF_POINTS = 24;

// Returns -1 for anything else, which is how ReadRtf notices a broken \'hh.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a group inherits and gives back: ReadRtf pushes a copy at an opening brace and restores it
// at the closing one.
struct GroupState {
    bool skip = false;
    bool colour_table = false;
    bool font_table = false;
    // A paragraph-numbering group that asked for bullets.
    bool bullet_numbering = false;
    // Index into the colour table, resolved when a character is emitted; 0 is the automatic
    // colour.
    int colour = 0;
    int font = -1;  // -1: the default font
    int unicode_skip = 1;
    RtfRun format;
};

// Zero is left out because the \pard written before it has already reset the length.
void AppendLength(QByteArray& rtf, const char* word, int twips) {
    if (twips != 0) rtf += '\\' + QByteArray(word) + QByteArray::number(twips);
}

// \pard and the paragraph's format, ending with a word, so that the
// delimiting space is not text.
QByteArray ParagraphWords(const RtfParagraph& p) {
    // \pard comes first since it clears the previous paragraph's settings; what follows adds to a
    // blank format.
    QByteArray words = "\\pard";
    // Two groups make a bullet: the first describes it, the second is its text for readers without
    // lists. ReadRtf takes the bullet from \pnlvlblt in the first and skips the second.
    if (p.bullet) words += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}{\\pntext\\'b7\\tab}";
    switch (p.alignment) {
        case RtfAlignment::Left: words += "\\ql"; break;
        case RtfAlignment::Centre: words += "\\qc"; break;
        case RtfAlignment::Right: words += "\\qr"; break;
        case RtfAlignment::Justify: words += "\\qj"; break;
    }
    AppendLength(words, "li", p.left);
    AppendLength(words, "fi", p.first);
    AppendLength(words, "ri", p.right);
    for (int tab : p.tabs) words += "\\tx" + QByteArray::number(tab);
    return words + ' ';
}

// Writes for instance \b to turn bold on and \b0 to turn it off, and nothing when unchanged. The
// caller must update its record of the format afterwards.
void AppendSwitch(QByteArray& rtf, const char* word, bool on, bool was) {
    if (on == was) return;
    rtf += '\\' + QByteArray(word);
    if (!on) rtf += '0';
}

}  // namespace

// Compares everything but the text. ReadRtf merges characters by this test, so a new format field
// left out here would be lost between runs.
bool RtfRun::SameFormat(const RtfRun& o) const {
    return colour == o.colour && bold == o.bold && italic == o.italic && underline == o.underline &&
           strike == o.strike && protect == o.protect && font == o.font && half_points == o.half_points &&
           paragraph == o.paragraph;
}

QChar FromCp1252(uint8_t b) {
    // The five bytes without a character become a question mark.
    if (b >= 0x80 && b < 0xA0) return CP1252_HIGH[b - 0x80] ? QChar(CP1252_HIGH[b - 0x80]) : QChar(u'?');
    return QChar(b);
}

// The body is built first, because the font and colour tables that precede it are complete only
// after the last run.
QByteArray WriteRtf(const std::vector<RtfRun>& runs, const QString& font_family, int point_size) {
    std::vector<QColor> colours;
    // Numbers start at 1, as entry 0 of the written table is the automatic colour. Colours are
    // compared by rgb(), so transparency makes no difference.
    auto colour_index = [&](const QColor& c) {
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i].rgb() == c.rgb()) return int(i) + 1;
        colours.push_back(c);
        return int(colours.size());
    };
    // Font 0 is the document's own font; a run with an empty font name uses it.
    QStringList fonts{font_family};
    auto font_index = [&](const QString& family) {
        if (family.isEmpty()) return 0;
        qsizetype at = fonts.indexOf(family);
        if (at < 0) {
            fonts.append(family);
            at = fonts.size() - 1;
        }
        return int(at);
    };
    const int own_half_points = 2 * point_size;
    // Must begin equal to what the header sets with \f0 and \fs, since only differences from it
    // are written.
    RtfRun written;  // the format in effect
    written.half_points = own_half_points;
    int written_font = 0;
    bool paragraph_start = true;
    QByteArray body;
    for (const RtfRun& run : runs) {
        if (run.text.isEmpty()) continue;
        // A run may also change the paragraph format in the middle of a line, so this is not
        // limited to paragraph starts. \pard leaves the character format alone, so the other
        // fields of `written` stay valid.
        if (paragraph_start || run.paragraph != written.paragraph) body += ParagraphWords(run.paragraph);
        paragraph_start = false;
        written.paragraph = run.paragraph;
        if (int f = font_index(run.font); f != written_font) body += "\\f" + QByteArray::number(written_font = f);
        int half_points = run.half_points > 0 ? run.half_points : own_half_points;
        if (half_points != written.half_points)
            body += "\\fs" + QByteArray::number(written.half_points = half_points);
        AppendSwitch(body, "b", run.bold, written.bold);
        AppendSwitch(body, "i", run.italic, written.italic);
        // Underline is turned off by a word of its own, so AppendSwitch does not fit.
        if (run.underline != written.underline) body += run.underline ? "\\ul" : "\\ulnone";
        AppendSwitch(body, "strike", run.strike, written.strike);
        AppendSwitch(body, "protect", run.protect, written.protect);
        written.bold = run.bold;
        written.italic = run.italic;
        written.underline = run.underline;
        written.strike = run.strike;
        written.protect = run.protect;
        // Written for each run that has text, even with an unchanged colour. Its closing space
        // also ends the control words before the text; without it a run beginning with a digit
        // would change the number.
        body += "\\cf" + QByteArray::number(run.colour.isValid() ? colour_index(run.colour) : 0) + ' ';
        for (qsizetype k = 0; k < run.text.size(); ++k) {
            QChar c = run.text[k];
            char16_t u = c.unicode();
            // True here when a newline came earlier in this same run. After a newline at the very
            // end of a run, the next run writes the paragraph words.
            if (paragraph_start) {
                body += ParagraphWords(run.paragraph);
                paragraph_start = false;
            }
            if (u == u'\n') {
                body += "\\par\r\n";
                paragraph_start = true;
            } else if (u == u'\\' || u == u'{' || u == u'}') {
                // These three have a meaning in RTF and need a backslash to count as text.
                body += '\\';
                body += char(u);
            } else if (u == u'\t') {
                body += "\\tab ";
            } else if (u >= 0x20 && u < 0x80) {
                body += char(u);
            } else if (int b = ToCp1252(c); b >= 0x80) {
                // U+2019 becomes \'92: four characters and the terminator, which fit the buffer.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", b);
                body += hex;
            } else {
                body += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
            }
        }
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (qsizetype f = 0; f < fonts.size(); ++f) {
        rtf += "{\\f" + QByteArray::number(f) + (f == 0 ? "\\fmodern " : "\\fnil ");
        // Only printable ASCII is kept, without the characters that would end the entry or open a
        // group.
        for (QChar c : fonts[f])
            if (c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u';' && c != u'\\' && c != u'{' && c != u'}')
                rtf += char(c.unicode());
        rtf += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, which is why colour_index counts from
    // 1.
    rtf += "}\r\n{\\colortbl ;";
    for (const QColor& c : colours)
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    rtf += "}\r\n\\f0\\fs" + QByteArray::number(own_half_points) + ' ';
    rtf += body;
    rtf += "}\r\n";
    return rtf;
}

bool IsRtf(const QByteArray& data) { return data.startsWith("{\\rtf"); }

// Returns the runs as soon as the outermost group closes and ignores what follows it. Words inside
// skipped groups are still interpreted; only their characters are dropped.
std::optional<std::vector<RtfRun>> ReadRtf(const QByteArray& data) {
    if (!IsRtf(data)) return std::nullopt;
    // The colour table's first entry is the automatic colour (black).
    std::vector<QColor> colours;
    int red = 0, green = 0, blue = 0;
    std::map<int, QString> fonts;
    int default_font = 0;
    int font_entry = 0;
    QString font_name;
    std::vector<GroupState> groups;
    GroupState state;
    std::vector<RtfRun> runs;
    int pending_skip = 0;  // characters after \uN still to be left out
    // Resolved at use, so \deff and the font table may come in either order. An unknown number
    // gives an empty name, which WriteRtf takes as the document's own font.
    auto font_of = [&](int index) {
        auto found = fonts.find(index < 0 ? default_font : index);
        return found == fonts.end() ? QString() : found->second;
    };
    // Sends a character to where it belongs: nowhere in skipped groups and the colour table, to
    // the name being collected in the font table, otherwise to the runs.
    auto emit_char = [&](QChar c) {
        if (state.skip || state.colour_table) return;
        if (state.font_table) {
            font_name += c;
            return;
        }
        RtfRun& f = state.format;
        f.colour = state.colour > 0 && size_t(state.colour) < colours.size() ? colours[size_t(state.colour)]
                                                                              : QColor(Qt::black);
        f.font = font_of(state.font);
        // A new run starts only when the format differs from the last one.
        if (runs.empty() || !runs.back().SameFormat(f)) {
            runs.push_back(f);
            runs.back().text.clear();
        }
        runs.back().text += c;
    };
    const qsizetype n = data.size();
    qsizetype i = 0;
    bool group_start = false;
    while (i < n) {
        char c = data[i];
        if (c == '{') {
            // Bounds the memory that a long row of opening braces can claim.
            if (groups.size() >= GROUP_DEPTH_LIMIT) return std::nullopt;
            groups.push_back(state);
            group_start = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.empty()) return std::nullopt;
            // Noted before the restore, which would discard it, and then applied to the
            // surrounding group, whose paragraph the bullet belongs to.
            bool bullet = state.bullet_numbering;
            state = groups.back();
            groups.pop_back();
            if (bullet) state.format.paragraph.bullet = true;
            group_start = false;
            // Fallback characters are not looked for beyond the end of the group.
            pending_skip = 0;
            ++i;
            if (groups.empty()) return runs;
            continue;
        }
        // True only for the first item after an opening brace, the place where a word can name the
        // kind of group.
        bool at_group_start = group_start;
        group_start = false;
        // Raw line breaks are layout of the file, not text; \par makes a newline.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            // A semicolon ends a table entry. The components return to 0, so an empty first entry
            // becomes black.
            if (state.colour_table && c == ';') {
                colours.push_back(QColor(red, green, blue));
                red = green = blue = 0;
            } else if (state.font_table && !state.skip && c == ';') {
                fonts[font_entry] = font_name.trimmed();
                font_name.clear();
            } else if (pending_skip > 0) {
                --pending_skip;
            } else {
                emit_char(FromCp1252(uint8_t(c)));
            }
            ++i;
            continue;
        }
        // A control symbol or word.
        if (++i >= n) break;
        c = data[i];
        if (c == '\\' || c == '{' || c == '}') {
            if (pending_skip > 0)
                --pending_skip;
            else
                emit_char(QChar(c));
            ++i;
            continue;
        }
        if (c == '\'') {
            int high = i + 1 < n ? HexDigit(data[i + 1]) : -1;
            int low = i + 2 < n ? HexDigit(data[i + 2]) : -1;
            // Passes the quote and both digits even when they are bad, and then nothing is
            // emitted. \'e9 gives 14 * 16 + 9 = 233.
            i += 3;
            if (high < 0 || low < 0) continue;
            if (pending_skip > 0)
                --pending_skip;
            else
                emit_char(FromCp1252(uint8_t(high * 16 + low)));
            continue;
        }
        if (c == '*') {
            // Marks a group that readers may ignore. Its words still take effect, which is how
            // \pnlvlblt inside the skipped numbering group is noticed.
            if (at_group_start) state.skip = true;
            ++i;
            continue;
        }
        if (c == '~') {
            emit_char(QChar(0xA0));
            ++i;
            continue;
        }
        if (!std::isalpha(uint8_t(c))) {  // \- \_ \| and the like
            ++i;
            continue;
        }
        qsizetype start = i;
        while (i < n && std::isalpha(uint8_t(data[i]))) ++i;
        QByteArray word = data.mid(start, i - start);
        bool has_number = false;
        long number = 0;
        bool negative = i < n && data[i] == '-';
        if (negative) ++i;
        while (i < n && std::isdigit(uint8_t(data[i]))) {
            has_number = true;
            number = number * 10 + (data[i] - '0');
            // Capped after each digit, so the next multiplication by ten cannot overflow however
            // many digits follow.
            if (number > 1000000) number = 1000000;
            ++i;
        }
        if (negative) number = -number;
        if (i < n && data[i] == ' ') ++i;  // the delimiter belongs to the word
        if (at_group_start) {
            for (const char* skipped : SKIPPED_GROUPS)
                if (word == skipped) state.skip = true;
            if (word == "colortbl") state.colour_table = true;
            if (word == "fonttbl") state.font_table = true;
        }
        RtfRun& f = state.format;
        RtfParagraph& p = f.paragraph;
        // \b and \b1 turn bold on, \b0 turns it off.
        bool on = !has_number || number != 0;
        int twips = int(std::clamp<long>(number, -TWIPS_LIMIT, TWIPS_LIMIT));
        if (word == "par") {
            // Goes through emit_char so that the newline carries the paragraph's format and is
            // dropped in skipped groups.
            emit_char(QChar(u'\n'));
        } else if (word == "bin") {
            // Binary data: its bytes are not words or text.
            i += std::min<qsizetype>(has_number && number > 0 ? number : 0, n - i);
        } else if (word == "cf") {
            state.colour = has_number ? int(number) : 0;
        } else if (word == "f") {
            // Inside the font table \f opens an entry; elsewhere it selects a font.
            if (state.font_table) {
                font_entry = int(number);
                font_name.clear();
            } else {
                state.font = int(number);
            }
        } else if (word == "deff") {
            default_font = int(number);
        } else if (word == "fs") {
            if (number > 0) f.half_points = int(std::min<long>(number, HALF_POINTS_LIMIT));
        } else if (word == "plain") {
            f.bold = f.italic = f.underline = f.strike = f.protect = false;
            state.font = -1;
            state.colour = 0;
            f.half_points = PLAIN_HALF_POINTS;
        } else if (word == "b") {
            f.bold = on;
        } else if (word == "i") {
            f.italic = on;
        } else if (word == "ulnone") {
            // Must be tested before the general "ul" prefix below, which would turn underlining
            // on.
            f.underline = false;
        } else if (word.startsWith("ul") && word != "ulc") {
            f.underline = on;
        } else if (word == "strike") {
            f.strike = on;
        } else if (word == "protect") {
            f.protect = on;
        } else if (word == "pard") {
            p = RtfParagraph();
        } else if (word == "ql") {
            p.alignment = RtfAlignment::Left;
        } else if (word == "qc") {
            p.alignment = RtfAlignment::Centre;
        } else if (word == "qr") {
            p.alignment = RtfAlignment::Right;
        } else if (word == "qj") {
            p.alignment = RtfAlignment::Justify;
        } else if (word == "li") {
            p.left = twips;
        } else if (word == "fi") {
            p.first = twips;
        } else if (word == "ri") {
            p.right = twips;
        } else if (word == "tx" || word == "tb") {
            // Tab stops beyond the limit are dropped.
            if (p.tabs.size() < RTF_TAB_LIMIT) p.tabs.push_back(twips);
        } else if (word == "pnlvlblt") {
            state.bullet_numbering = true;
        } else if (word == "ls") {
            p.bullet = number > 0;
        } else if (word == "uc") {
            state.unicode_skip = has_number && number >= 0 ? int(number) : 1;
        } else if (word == "u" && has_number) {
            emit_char(QChar(char16_t(uint16_t(int16_t(number)))));
            pending_skip = state.unicode_skip;
        } else if (word == "red") {
            red = int(std::clamp<long>(number, 0, 255));
        } else if (word == "green") {
            green = int(std::clamp<long>(number, 0, 255));
        } else if (word == "blue") {
            blue = int(std::clamp<long>(number, 0, 255));
        } else {
            // Words found neither above nor in this table have no effect.
            for (const NamedCharacter& named : NAMED_CHARACTERS)
                if (word == named.word) emit_char(QChar(named.character));
        }
    }
    // The data ended before the outermost group closed, so the runs gathered so far are discarded.
    return std::nullopt;
}

}  // namespace kovawin
