// The keyboard map window: layout tables and their choice, key geometry,
// the legends from the keyboard tables and keymap files, ringing, and the
// Tools menu's keyboard switch.
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "frontend/app/keyboard_tables.h"
#include "frontend/app/keymap_layouts.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/keymapwin.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;

// The structural checks run for all thirteen letters, A to M; the spot checks and the choice by
// variant and language follow. Tables are indexed as row, then key within the row.
TEST(KeymapLayouts, TablesAndTheirChoice) {
    for (char letter = 'A'; letter <= 'M'; ++letter) {
        const PhysicalLayout& layout = LayoutTable(letter);
        SCOPED_TRACE(std::string(1, letter));
        // Fatal on purpose: the lines below index row 4 and would read out of bounds in a shorter
        // table.
        ASSERT_EQ(layout.size(), 5u);
        EXPECT_EQ(layout[4].size(), 5u);  // Ctrl, Alt, Space, AltGr, Ctrl
        EXPECT_EQ(layout[4][2].key, 0x20);
        EXPECT_EQ(layout[4][2].width, 14);
    }
    EXPECT_EQ(LayoutTable('A')[1].back().width, ISO_ENTER_WIDTH);
    EXPECT_EQ(LayoutTable('B')[2].back().key, 0x0D);
    EXPECT_EQ(LayoutTable('C')[1][1].key, 0xDE);  // the Dvorak row starts with the quote

    // Two fallbacks are covered. Variant 9 of 0x0409 has no table of its own and gets 'B', like
    // variant 0, and still counts as known. Languages 0x0415 and 0 get 'A' with known false.
    // 0x0807 is matched by its low ten bits, 0x007, which it shares with 0x0407.
    struct Case {
        uint16_t variant, language;
        char table;
        bool known;
    } cases[] = {
        {0, 0x0809, 'A', true}, {0, 0x0409, 'B', true},  {1, 0x0409, 'C', true}, {4, 0x0409, 'F', true},
        {9, 0x0409, 'B', true}, {0, 0x0807, 'H', true},  // Swiss German: the primary language German
        {0, 0x040c, 'G', true}, {0, 0x041d, 'M', true},  {1, 0x040a, 'J', true}, {0, 0x0415, 'A', false},
        {0, 0x0000, 'A', false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if SelectLayoutTable
        // leaves the flag unset.
        bool known = !c.known;
        EXPECT_EQ(SelectLayoutTable(c.variant, c.language, &known), c.table) << std::hex << c.language;
        EXPECT_EQ(known, c.known) << std::hex << c.language;
    }
}

// The layout in use comes from the X keyboard layout and its variant, so
// that a Dvorak or an international US keyboard gets its own table.
TEST(KeymapLayouts, TheSystemsLayoutAndVariant) {
    // Each row goes through both steps: XKB names to an id, then the id to a table. The gb variant
    // "extd" gives the same id as plain gb, and "pl" gives {0, 0}, which ends at the fallback
    // table 'A'.
    struct Case {
        const char* layout;
        const char* variant;
        KeyboardLayoutId id;
        char table;
    } cases[] = {
        {"us", "", {0, 0x0409}, 'B'},        {"us", "dvorak", {1, 0x0409}, 'C'}, {"us", "intl", {2, 0x0409}, 'D'},
        {"us", "dvorak-r", {4, 0x0409}, 'F'}, {"gb", "extd", {0, 0x0809}, 'A'},  {"fr", "", {0, 0x040c}, 'G'},
        {"it", "ibm", {1, 0x0410}, 'K'},     {"se", "", {0, 0x041d}, 'M'},       {"pl", "", {0, 0}, 'A'},
    };
    for (const Case& c : cases) {
        KeyboardLayoutId id = LayoutIdOfXkb(c.layout, c.variant);
        EXPECT_EQ(id, c.id) << c.layout << " " << c.variant;
        bool known = false;
        EXPECT_EQ(SelectLayoutTable(id.variant, id.language, &known), c.table) << c.layout << " " << c.variant;
    }
    QTemporaryDir folder;
    QFile settings(folder.filePath("keyboard"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"us,de\"\nXKBVARIANT=\"dvorak,\"\nXKBOPTIONS=\"\"\n");
    // Closing flushes the buffered text to disk; PlatformKeyboardLayout opens the file by name and
    // could otherwise find it empty. The two lists pair up by position, so "us" goes with "dvorak"
    // and "de" with the empty variant; the first pair decides, giving variant 1 of 0x0409.
    settings.close();
    EXPECT_EQ(PlatformKeyboardLayout(settings.fileName()), (KeyboardLayoutId{1, 0x0409}));
}

TEST(KeymapLayouts, KeyGeometry) {
    // cx 10, cy 20 at 14 points: no enlarging.
    KeyGeometry g = LayoutKeys(LayoutTable('A'), 10, 20, 14);
    // Both sizes come from the character cell: height 2 * 20 + 6 = 46 and width 2 * 10 + 15 = 35.
    EXPECT_EQ(g.key_height, 46);
    EXPECT_EQ(g.key_width, 35);
    EXPECT_EQ(g.legend_offset[0], QPoint(5, 24));
    EXPECT_EQ(g.legend_offset[3], QPoint(20, 2));
    // QRect built from two points includes both corners, so this is 45 - 11 + 1 = 35 wide and 56 -
    // 11 + 1 = 46 high.
    EXPECT_EQ(g.keys[0], QRect(QPoint(11, 11), QPoint(45, 56)));
    // Backspace, 4 half keys: 4 * 35 / 2 + (3 / 2) * 3.
    EXPECT_EQ(g.keys[13].width(), 73);
    // The ISO Enter: round(35 * 1.5 + 3).
    EXPECT_EQ(g.keys[27].width(), 56);
    // Keys are numbered straight through the rows. The first row holds 0 to 13, so key 14 opens
    // the second row, one key height and a gap of 3 further down.
    EXPECT_EQ(g.keys[14].top(), 11 + 46 + 3);
    // Below 13 points the letter's size grows by a fifth.
    KeyGeometry small = LayoutKeys(LayoutTable('A'), 10, 20, 12);
    // 10 and 20 grow to 12 and 24 before the same formulas apply, so the keys come out larger at
    // 12 points than at 14: 39 by 54 against 35 by 46.
    EXPECT_EQ(small.key_width, 2 * 12 + 15);
    EXPECT_EQ(small.key_height, 2 * 24 + 6);
    EXPECT_EQ(g.picture.height(), 11 + 5 * (46 + 3) + 8);
}

// Preferences, the keymaps in use and the ShowError handler are shared by the whole process, so
// SetUp puts them in a known state before each test. Messages are collected in errors instead of
// opening a box that would block the run.
class KeymapWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        SetPreferenceDefaults();
        Prefs.values.apl_keyboard = true;
        Prefs.values.unified_keyboard = false;
        UseBuiltInKeymap(false);
        UseBuiltInKeymap(true);
        kept_ = TAPLKeymapWin::ShowError;
        TAPLKeymapWin::ShowError = [this](const QString& m) { errors << m; };
    }
    void TearDown() override {
        // The tests load a keymap file for the non-unified map alone, so that is the one to put
        // back. The handler must be restored too, since the lambda holds a pointer to this
        // fixture.
        UseBuiltInKeymap(false);
        TAPLKeymapWin::ShowError = kept_;
    }
    std::function<void(const QString&)> kept_;
    // Returns the key's position counted through the rows, the same numbering that Legends and
    // RingedKey use. It depends on the layout the window has now, so look it up again after
    // SelectPhysicalLayout. A code that is absent gives SIZE_MAX, which must not be passed on to
    // Legends.
    size_t index_of(const TAPLKeymapWin& w, uint16_t key) {
        size_t i = 0;
        for (const auto& row : LayoutTable(w.LayoutLetter()))
            for (const PhysicalKey& k : row) {
                if (k.key == key) return i;
                ++i;
            }
        return SIZE_MAX;
    }
    QStringList errors;
};

TEST_F(KeymapWindow, LegendsFollowTheKeyboardModeAndTheMapFile) {
    TAPLKeymapWin window;
    window.SelectPhysicalLayout(0, 0x0409);
    window.BuildLegends();
    window.LayoutKeys();
    EXPECT_EQ(window.windowTitle().contains("Keyboard Layout - Standard (classic) APL"), true);
    size_t i_key = index_of(window, 'I');
    ASSERT_NE(i_key, SIZE_MAX);
    // Legends are ordered plain, shift, alt, alt shift.
    auto standard = window.Legends(i_key);
    EXPECT_EQ(standard[1], QString::fromUtf8("⍳"));  // Shift+I on the standard map

    Prefs.values.unified_keyboard = true;
    // Changing the preference is followed by this message, on which the window rebuilds its title
    // and legends.
    window.ShellMessage(SM_KEYBOARD_MODE, 0, 0);
    EXPECT_TRUE(window.windowTitle().contains("Unified APL"));
    EXPECT_EQ(window.Legends(i_key)[0], "i");
    EXPECT_EQ(window.Legends(i_key)[2], QString::fromUtf8("⍳"));  // Alt+I on the unified map

    // The unified preference is still on here: with the APL keyboard off, it has no effect on the
    // title or legends.
    Prefs.values.apl_keyboard = false;
    window.ShellMessage(SM_KEYBOARD_MODE, 0, 0);
    EXPECT_TRUE(window.windowTitle().contains("Default non-APL"));
    EXPECT_EQ(window.Legends(i_key)[0], "i");
    EXPECT_EQ(window.Legends(i_key)[2], "");

    // A keymap file of one record: the key I gives ⍴ unshifted and nothing
    // else; every other key is empty.
    Prefs.values.apl_keyboard = true;
    Prefs.values.unified_keyboard = false;
    // Room for two records of six 16-bit values, 12 bytes each. The first is filled in with the
    // key code and then its symbols, plain first; the second stays zero.
    std::vector<uint8_t> file(24, 0);
    uint16_t record[6] = {'I', uint16_t(AplOfChar(QChar(u'⍴'))), 0, 0, 0, 0};
    std::memcpy(file.data(), record, sizeof record);
    UseKeymapFile(false, file);
    window.ShellMessage(SM_KEYBOARD_MODE, 0, 0);
    EXPECT_EQ(window.Legends(i_key)[0], QString::fromUtf8("⍴"));
    EXPECT_EQ(window.Legends(index_of(window, 'A'))[0], "");
    // A truncated file leaves the built-in map.
    UseKeymapFile(false, std::vector<uint8_t>(file.begin(), file.begin() + 18));
    window.ShellMessage(SM_KEYBOARD_MODE, 0, 0);
    EXPECT_EQ(window.Legends(i_key)[1], QString::fromUtf8("⍳"));
}

TEST_F(KeymapWindow, UnknownLayoutFallsBackWithAMessageAndRingingPicksTheFirstKey) {
    TAPLKeymapWin window;
    // Drops anything reported while the window was constructed, so the count below covers this
    // call alone.
    errors.clear();
    window.SelectPhysicalLayout(0, 0x0415);
    EXPECT_EQ(window.LayoutLetter(), 'A');
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Unknown Windows keyboard layout.\nKey positions on the APL keyboard map may not be correct.");
    window.BuildLegends();
    window.LayoutKeys();
    window.ShellMessage(SM_RING_SYMBOL, u'⍳', 0);
    ASSERT_GE(window.RingedKey(), 0);
    EXPECT_EQ(window.Legends(size_t(window.RingedKey()))[1], QString::fromUtf8("⍳"));
    // Symbol 0 takes the ring off.
    window.ShellMessage(SM_RING_SYMBOL, 0, 0);
    EXPECT_EQ(window.RingedKey(), -1);
}

TEST_F(KeymapWindow, ToolsMenuSwitchesTheKeyboard) {
    TAPLKeymapWin window;
    // Item texts, check marks and enabled states are brought up to date by this call, so it comes
    // before they are read, and again after the keyboard is switched.
    window.OptionsMenuClick();
    EXPECT_EQ(window.SwitchKeyboardItem->text(), "Switch to Non-APL &Keyboard");
    EXPECT_TRUE(window.StandardItem->isChecked());
    EXPECT_EQ(window.FontSizeMenu->actions().size(), 7);
    window.UnifiedItem->trigger();
    EXPECT_TRUE(Prefs.values.unified_keyboard);
    EXPECT_TRUE(window.windowTitle().contains("Unified APL"));
    window.SwitchKeyboardItem->trigger();
    EXPECT_FALSE(Prefs.values.apl_keyboard);
    window.OptionsMenuClick();
    EXPECT_EQ(window.SwitchKeyboardItem->text(), "Switch to APL &Keyboard");
    EXPECT_FALSE(window.LayoutMenu->isEnabled());
}

// Keys held down while the window is active are filled grey and Shift or
// the right Alt key dims the positions they do not give; a ringed symbol
// goes at the next key press and when the window loses the keyboard.
TEST_F(KeymapWindow, HeldKeysDimmingAndTheRingsEnd) {
    // With a modifier held, one position stays bright, at index shift + 2 * right alt: both held
    // gives 1 + 2 = 3, alt shift. With none held nothing is dimmed.
    struct Case {
        bool shift, right_alt;
        std::array<bool, 4> dimmed;  // plain, shift, alt, alt shift
    } cases[] = {
        {false, false, {false, false, false, false}},
        {true, false, {true, false, true, true}},
        {false, true, {true, true, false, true}},
        {true, true, {true, true, true, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(DimmedPositions(c.shift, c.right_alt), c.dimmed) << c.shift << c.right_alt;

    TAPLKeymapWin window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // sendEvent delivers straight to the window and returns when it has been handled, so the state
    // can be checked on the next line.
    auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, code, modifiers);
        QApplication::sendEvent(&window, &event);
    };
    key(QEvent::KeyPress, Qt::Key_Shift);
    key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    // Held keys are kept as key codes of the kind the layout tables use, not as Qt codes:
    // Key_Shift is stored as 0xA0 and Key_AltGr as 0xA5.
    EXPECT_EQ(window.Held().keys, (std::set<uint16_t>{0xA0, 'A'}));
    EXPECT_EQ(window.Held().dimmed, (std::array<bool, 4>{true, false, true, true}));
    key(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
    key(QEvent::KeyRelease, Qt::Key_Shift);
    key(QEvent::KeyPress, Qt::Key_AltGr);
    EXPECT_EQ(window.Held().keys, (std::set<uint16_t>{0xA5}));
    EXPECT_EQ(window.Held().dimmed, (std::array<bool, 4>{true, true, false, true}));
    key(QEvent::KeyRelease, Qt::Key_AltGr);
    EXPECT_TRUE(window.Held().keys.empty());

    window.ShellMessage(SM_RING_SYMBOL, u'⍳', 0);
    ASSERT_GE(window.RingedKey(), 0);
    // A modifier alone is enough to end the ring. This Shift is not released, so it is still held
    // when the other window takes over.
    key(QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_EQ(window.RingedKey(), -1);
    window.ShellMessage(SM_RING_SYMBOL, u'⍳', 0);
    ASSERT_GE(window.RingedKey(), 0);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(window.RingedKey(), -1);
    // No release for Shift reached the window; losing activation emptied the set. Otherwise a key
    // let go in another window would stay grey.
    EXPECT_TRUE(window.Held().keys.empty());
}

// Run by keymap_window_screenshot.sh under a real X server.
TEST_F(KeymapWindow, Picture) {
    QString file = qEnvironmentVariable("KOVA_SCREENSHOT_FILE");
    if (file.isEmpty()) GTEST_SKIP() << "only under keymap_window_screenshot.sh";
    Prefs.values.unified_keyboard = true;
    TAPLKeymapWin window;
    window.SelectPhysicalLayout(0, 0x0809);
    window.BuildLegends();
    window.LayoutKeys();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Shift held: its key grey and every position but shift dimmed.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&window, &shift);
    // Gives the window time to repaint with Shift held before the picture is taken. grabWindow(0)
    // captures the whole screen, not just this window.
    QTest::qWait(300);
    ASSERT_TRUE(window.screen()->grabWindow(0).save(file));
}

}  // namespace
