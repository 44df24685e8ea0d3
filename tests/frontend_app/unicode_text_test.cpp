// Session text at the link: host text and the APL character code as the
// Unicode the windows hold, and back, under each character set.
#include "frontend/app/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/apl_chars.h"
#include "common/char_tables.h"

using namespace kovawin;

namespace {

// Selects a character set for one test and the default again after it.
struct CharacterSetFor {
    explicit CharacterSetFor(CharacterSet set) { select_character_set(set); }
    ~CharacterSetFor() { select_character_set(CharacterSet::W); }
};

}  // namespace

// What the session shows of a host byte is what goes back to the engine:
// every glyph of host text that the interpreter can take becomes the APL
// character it shows, in each set (the translation is rebuilt when the set
// changes, and back to the first).
TEST(LinkText, EveryGlyphOfHostTextGoesBackAsTheCharacterItShows) {
    for (CharacterSet set : {CharacterSet::W, CharacterSet::M, CharacterSet::L, CharacterSet::W}) {
        CharacterSetFor selected(set);
        int taken = 0;
        for (int b = 0; b < 256; ++b) {
            if (b == 10 || b == 13) continue;
            QString shown = UnicodeOfHost(std::string(1, static_cast<char>(b)));
            ASSERT_EQ(shown.size(), 1) << b;
            // A control code of some sets is a line end, and is read as one.
            uint32_t refused = 0;
            if (shown[0] == u'\n' || shown[0] == u'\r' || FirstCharWithoutApl(shown, refused)) continue;
            ++taken;
            EXPECT_EQ(UnicodeOfAplCode(AplOfChar(shown[0])), shown[0]) << "set " << int(set) << " byte " << b;
        }
        EXPECT_GT(taken, 200) << int(set);
    }
}

TEST(LinkText, LineEndsLookAlikesAndRefusedCharacters) {
    EXPECT_EQ(UnicodeOfHost("1\r\n2\n"), QString("1\r\n2\n"));
    for (QChar end : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        EXPECT_EQ(AplOfChar(end), AnsiToApl(13));
    EXPECT_EQ(AplOfChar(QChar(0x03C1)), unicode_to_apl(0x2374));  // a Greek rho is the APL rho
    EXPECT_EQ(AplOfUnicode(QString::fromUtf8("⍳5")),
              std::string({char(unicode_to_apl(0x2373)), char(unicode_to_apl('5'))}));
    EXPECT_EQ(UnicodeOfApl(AplOfUnicode(QString::fromUtf8("→⎕CL"))), QString::fromUtf8("→⎕CL"));
    const struct {
        const char* text;
        uint32_t refused;  // 0: none
    } cases[] = {{"2 ⍴⍨ 3", 0x2368}, {"'a😀'", 0x1F600}, {"'αβ' ρ\n⎕IO", 0}, {"'αβγ'", 0x03B3}};
    for (const auto& c : cases) {
        uint32_t refused = 0;
        EXPECT_EQ(FirstCharWithoutApl(QString::fromUtf8(c.text), refused), c.refused != 0) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
    }
}

TEST(LinkText, NamesInMenusWriteDeltasPlainlyAndStopAtTheLimit) {
    const QString delta = UnicodeOfAplCode(APL_DELTA), delta_underbar = UnicodeOfAplCode(APL_DELTA_UNDERBAR);
    EXPECT_EQ(NameToMenuText(delta + "ABC" + delta_underbar), "^ABC#");
    EXPECT_EQ(NameToMenuText(QString(120, u'A')).size(), MENU_TEXT_LIMIT);
    EXPECT_EQ(NameToMenuText(QString()), QString());
}
