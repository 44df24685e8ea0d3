// Session text between the link and the windows.  Every window holds its
// text as Unicode; the engine sends session output as host text (the font
// code of the selected character set) and takes typed lines and keys in the
// APL character code.  These routines make that translation, once, where an
// engine message with session text is read or built, through the character
// tables (common/char_tables.h).
//
// A character on its way to the interpreter has an APL character when the
// tables give it one (its own or a look-alike's) and the host text can carry
// that character back; any other character would reach the interpreter as
// some other character, so a line holding one is refused by name
// (`FirstCharWithoutApl`) rather than sent.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace kovawin {

// Host text as Unicode: each byte as the glyph of its APL character (a
// blank for a code without one); carriage returns and line feeds are kept.
QString UnicodeOfHost(std::string_view host);

// APL text as Unicode, each code as its character (a blank for a code
// without one).
QString UnicodeOfApl(std::string_view apl);
QChar UnicodeOfAplCode(uint8_t code);

// Names in menus and captions, which are not drawn in the APL font: delta
// and delta-underbar are written "^" and "#" there, and a name is cut to
// its first MENU_TEXT_LIMIT characters.
inline constexpr qsizetype MENU_TEXT_LIMIT = 100;
inline constexpr char16_t MENU_DELTA = u'^';
inline constexpr char16_t MENU_DELTA_UNDERBAR = u'#';
QString NameToMenuText(const QString& name);

// The APL character code of a character (a line end or a carriage return:
// that of the host's carriage return), and of each character of a text.
// A character without an APL character gives what the host text would
// make of it; check a line with `FirstCharWithoutApl` before sending it.
uint8_t AplOfChar(QChar c);
std::string AplOfUnicode(const QString& text);

// Text as host text, as names and texts of requests travel.
std::string HostOfUnicode(const QString& text);

// The first character of the text that the interpreter cannot take (no
// APL character, or one the host text cannot carry): its code point; false
// when every character has one.  Line ends pass.
bool FirstCharWithoutApl(const QString& text, uint32_t& code_point);

}  // namespace kovawin
