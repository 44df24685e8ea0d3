#include "frontend/session/rtf_text.h"

#include <array>
#include <cstring>

namespace kovawin {

namespace {

// Code page 1252 at 0x80-0x9F (0 where the code page has no character);
// the other bytes above 0x7F are Latin-1.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QChar FromCp1252(uint8_t b) {
    if (b >= 0x80 && b < 0xA0) return CP1252_HIGH[b - 0x80] ? QChar(CP1252_HIGH[b - 0x80]) : QChar(u'?');
    return QChar(b);
}

// The byte of a character in code page 1252; -1 when it has none.
int ToCp1252(QChar c) {
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (size_t i = 0; i < CP1252_HIGH.size(); ++i)
        if (CP1252_HIGH[i] == u) return int(0x80 + i);
    return -1;
}

struct NamedCharacter {
    const char* word;
    char16_t character;
};
constexpr std::array<NamedCharacter, 9> NAMED_CHARACTERS = {{{"lquote", 0x2018},
                                                            {"rquote", 0x2019},
                                                            {"ldblquote", 0x201C},
                                                            {"rdblquote", 0x201D},
                                                            {"endash", 0x2013},
                                                            {"emdash", 0x2014},
                                                            {"bullet", 0x2022},
                                                            {"line", u'\n'},
                                                            {"tab", u'\t'}}};

// Groups whose text is not part of the document.
constexpr std::array<const char*, 8> SKIPPED_GROUPS = {"fonttbl", "stylesheet", "info",   "pict",
                                                       "header",  "footer",     "object", "listtable"};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct GroupState {
    bool skip = false;
    bool colour_table = false;
    int colour = 0;
    int unicode_skip = 1;
};

}  // namespace

QByteArray WriteRtf(const std::vector<RtfRun>& runs, const QString& font_family, int point_size) {
    std::vector<QColor> colours;
    auto colour_index = [&](const QColor& c) {
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i].rgb() == c.rgb()) return int(i) + 1;
        colours.push_back(c);
        return int(colours.size());
    };
    QByteArray body;
    for (const RtfRun& run : runs) {
        if (run.text.isEmpty()) continue;
        body += "\\cf" + QByteArray::number(colour_index(run.colour)) + ' ';
        for (QChar c : run.text) {
            char16_t u = c.unicode();
            if (u == u'\n') {
                body += "\\par\r\n";
            } else if (u == u'\\' || u == u'{' || u == u'}') {
                body += '\\';
                body += char(u);
            } else if (u == u'\t') {
                body += "\\tab ";
            } else if (u >= 0x20 && u < 0x80) {
                body += char(u);
            } else if (int b = ToCp1252(c); b >= 0x80) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", b);
                body += hex;
            } else if (u >= 0x20) {
                body += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
            }
        }
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern ";
    for (QChar c : font_family)
        if (c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u';' && c != u'\\' && c != u'{' && c != u'}')
            rtf += char(c.unicode());
    rtf += ";}}\r\n{\\colortbl ;";
    for (const QColor& c : colours)
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    rtf += "}\r\n\\f0\\fs" + QByteArray::number(2 * point_size) + ' ';
    rtf += body;
    rtf += "}\r\n";
    return rtf;
}

bool IsRtf(const QByteArray& data) { return data.startsWith("{\\rtf"); }

std::optional<std::vector<RtfRun>> ReadRtf(const QByteArray& data) {
    if (!IsRtf(data)) return std::nullopt;
    // The colour table's first entry is the automatic colour (black).
    std::vector<QColor> colours;
    int red = 0, green = 0, blue = 0;
    std::vector<GroupState> groups;
    GroupState state;
    std::vector<RtfRun> runs;
    int pending_skip = 0;  // characters after \uN still to be left out
    auto emit_char = [&](QChar c) {
        if (state.skip || state.colour_table) return;
        QColor colour = state.colour > 0 && size_t(state.colour) < colours.size() ? colours[state.colour]
                                                                                : QColor(Qt::black);
        if (runs.empty() || runs.back().colour != colour) runs.push_back({{}, colour});
        runs.back().text += c;
    };
    const int n = int(data.size());
    int i = 0;
    bool group_start = false;
    while (i < n) {
        char c = data[i];
        if (c == '{') {
            groups.push_back(state);
            group_start = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.empty()) return std::nullopt;
            state = groups.back();
            groups.pop_back();
            group_start = false;
            pending_skip = 0;
            ++i;
            if (groups.empty()) return runs;
            continue;
        }
        bool at_group_start = group_start;
        group_start = false;
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (state.colour_table && c == ';') {
                colours.push_back(QColor(red, green, blue));
                red = green = blue = 0;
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
            i += 3;
            if (high < 0 || low < 0) continue;
            if (pending_skip > 0)
                --pending_skip;
            else
                emit_char(FromCp1252(uint8_t(high * 16 + low)));
            continue;
        }
        if (c == '*') {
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
        int start = i;
        while (i < n && std::isalpha(uint8_t(data[i]))) ++i;
        QByteArray word = data.mid(start, i - start);
        bool has_number = false;
        long number = 0;
        bool negative = i < n && data[i] == '-';
        if (negative) ++i;
        while (i < n && std::isdigit(uint8_t(data[i]))) {
            has_number = true;
            number = number * 10 + (data[i] - '0');
            if (number > 1000000) number = 1000000;
            ++i;
        }
        if (negative) number = -number;
        if (i < n && data[i] == ' ') ++i;  // the delimiter belongs to the word
        if (at_group_start) {
            for (const char* skipped : SKIPPED_GROUPS)
                if (word == skipped) state.skip = true;
            if (word == "colortbl") state.colour_table = true;
        }
        if (word == "par") {
            emit_char(QChar(u'\n'));
        } else if (word == "cf") {
            state.colour = has_number ? int(number) : 0;
        } else if (word == "uc") {
            state.unicode_skip = has_number && number >= 0 ? int(number) : 1;
        } else if (word == "u" && has_number) {
            emit_char(QChar(char16_t(uint16_t(int16_t(number)))));
            pending_skip = state.unicode_skip;
        } else if (word == "red") {
            red = int(number);
        } else if (word == "green") {
            green = int(number);
        } else if (word == "blue") {
            blue = int(number);
        } else {
            for (const NamedCharacter& named : NAMED_CHARACTERS)
                if (word == named.word) emit_char(QChar(named.character));
        }
    }
    return std::nullopt;
}

}  // namespace kovawin
