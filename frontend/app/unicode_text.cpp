// Session text between the link and the windows: host text and the APL
// character code as Unicode, and back.
#include "frontend/app/unicode_text.h"

#include <QList>

#include <array>

#include "common/apl_chars.h"
#include "common/char_tables.h"

namespace kovawin {

namespace {

constexpr uint8_t CR = 13;
constexpr char16_t LF = 10;

// The host byte of every character that has one, for the host-text tables
// in force when it was built (the table moves once, when the Unicode-font
// patch runs at start-up).
struct HostBytes {
    const uint8_t* built_for = nullptr;
    std::array<uint8_t, 65536> of_char{};
};

const HostBytes& host_bytes() {
    static HostBytes h;
    if (h.built_for != AplToAnsiTable) {
        h.of_char.fill(0);
        for (int code = 255; code >= 0; --code) {
            uint16_t u = apl_to_unicode(static_cast<uint8_t>(code));
            if (u != 0) h.of_char[u] = AplToAnsi(static_cast<uint8_t>(code));
        }
        for (int b = 0; b < 128; ++b)
            if (apl_to_unicode(AnsiToApl(static_cast<uint8_t>(b))) == b) h.of_char[b] = static_cast<uint8_t>(b);
        h.built_for = AplToAnsiTable;
    }
    return h;
}

// The host byte that stands for a character: its glyph's, else that of its
// APL character (the missing character for one without).
uint8_t host_byte_of(QChar c) {
    if (c == LF || c == QChar(CR) || c == QChar::ParagraphSeparator) return CR;
    uint8_t b = host_bytes().of_char[c.unicode()];
    return b != 0 ? b : AplToAnsi(unicode_to_apl(c.unicode()));
}

}  // namespace

QChar UnicodeOfAplCode(uint8_t code) { return QChar(apl_to_unicode(code)); }

QString NameToMenuText(const QString& name) {
    QString text = name.left(MENU_TEXT_LIMIT);
    text.replace(UnicodeOfAplCode(APL_DELTA), QChar(MENU_DELTA));
    text.replace(UnicodeOfAplCode(APL_DELTA_UNDERBAR), QChar(MENU_DELTA_UNDERBAR));
    return text;
}

QString UnicodeOfHost(std::string_view host) {
    QString text;
    text.reserve(static_cast<qsizetype>(host.size()));
    for (char byte : host) {
        auto b = static_cast<uint8_t>(byte);
        text += b == CR || b == LF ? QChar(b) : UnicodeOfAplCode(AnsiToApl(b));
    }
    return text;
}

QString UnicodeOfApl(std::string_view apl) {
    QString text;
    text.reserve(static_cast<qsizetype>(apl.size()));
    for (char code : apl) text += UnicodeOfAplCode(static_cast<uint8_t>(code));
    return text;
}

uint8_t AplOfChar(QChar c) { return AnsiToApl(host_byte_of(c)); }

std::string AplOfUnicode(const QString& text) {
    std::string apl;
    apl.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) apl.push_back(static_cast<char>(AplOfChar(c)));
    return apl;
}

bool FirstCharWithoutApl(const QString& text, uint32_t& code_point) {
    for (char32_t c : text.toUcs4()) {
        if (c == LF || c == QChar::ParagraphSeparator || c == CR) continue;
        uint8_t code = 0;
        if (!unicode_apl_code(c, code) || AnsiToApl(AplToAnsi(code)) != code) {
            code_point = c;
            return true;
        }
    }
    return false;
}

std::string HostOfUnicode(const QString& text) {
    std::string apl = AplOfUnicode(text);
    return apl_to_host(reinterpret_cast<const uint8_t*>(apl.data()), apl.size());
}

}  // namespace kovawin
