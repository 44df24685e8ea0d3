// The APL symbol palette and the size grip under the offscreen platform:
// the palette's keys and wrapping, symbols typed into a text control by
// click and by Ctrl+Enter, keys passed on or closing it, its menu and its
// placement; the grip keeping to its window's corner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "frontend/app/preferences.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/msizegrip.h"
#include "frontend/session/quicksym.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;

namespace {

constexpr int COMMENT_SYMBOL = 63;  // ⍝, which has no help topic

class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        engine_window::offscreen_application();
        target = new QMainWindow;
        text = new MRichEdit(target);
        target->setCentralWidget(text);
        target->resize(400, 300);
        target->show();
        text->setFocus();
        palette = QuickSym();
        palette->SetSelection(0);
        palette->ShowAt(target, text, QPoint(50, 50), 16);
    }
    void TearDown() override {
        palette->ClosePalette(false);
        delete target;
    }
    // A key as the user presses it in the target text.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(text, key, modifiers);
    }

    QMainWindow* target = nullptr;
    MRichEdit* text = nullptr;
    TAPLQuickSym* palette = nullptr;
};

}  // namespace

TEST_F(Palette, HasNineByNineSymbolsWithHints) {
    EXPECT_EQ(palette->SymbolLabel(0)->text(), "+");
    EXPECT_EQ(palette->SymbolLabel(80)->text(), "⊢");
    EXPECT_EQ(palette->SymbolLabel(COMMENT_SYMBOL)->text(), "⍝");
    EXPECT_EQ(palette->SymbolLabel(0)->toolTip(), "Conjugate\nAdd");
    EXPECT_EQ(palette->SymbolLabel(COMMENT_SYMBOL)->toolTip(), "Comment symbol");
    EXPECT_EQ(palette->size(), QSize(186, 187));
    EXPECT_EQ(palette->SymbolLabel(10)->geometry(), QRect(23, 23, 20, 20));
}

// Keys move the selection and wrap within the row or the column; the keys
// the palette uses never reach the text.
TEST_F(Palette, KeysMoveTheSelectionAndWrap) {
    struct Case {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {0, Qt::Key_Left, 8},   {8, Qt::Key_Right, 0},    {0, Qt::Key_Up, 72},   {76, Qt::Key_Down, 4},
        {40, Qt::Key_Home, 36}, {40, Qt::Key_End, 44},    {40, Qt::Key_PageUp, 4}, {40, Qt::Key_PageDown, 76},
        {40, Qt::Key_Right, 41},
    };
    for (const Case& c : cases) {
        palette->SetSelection(c.from);
        Press(c.key);
        EXPECT_EQ(palette->Selection(), c.to) << c.from << " key " << c.key;
    }
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(text->toPlainText(), "");
}

// A click on a symbol, and Ctrl+Enter, type the symbol into the target
// and keep the palette; a typed letter goes on to the target; Enter closes
// the palette and types a line break; Escape only closes it.
TEST_F(Palette, SymbolsAndKeysReachTheTarget) {
    QTest::mouseClick(palette->SymbolLabel(37), Qt::LeftButton);  // ⍴
    EXPECT_EQ(text->toPlainText(), "⍴");
    EXPECT_EQ(palette->Selection(), 37);
    Press(Qt::Key_Return, Qt::ControlModifier);
    Press(Qt::Key_A);
    EXPECT_EQ(text->toPlainText(), "⍴⍴a");
    EXPECT_TRUE(palette->isVisible());
    Press(Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), "⍴⍴");
    Press(Qt::Key_Return);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(text->toPlainText(), "⍴⍴\n");
    palette->ShowAt(target, text, QPoint(50, 50), 16);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(text->toPlainText(), "⍴⍴\n");
    Press(Qt::Key_B);
    EXPECT_EQ(text->toPlainText(), "⍴⍴\nb") << "a closed palette takes no keys";
}

// Closing the target while the palette is open: the next key hides it.
TEST_F(Palette, AClosedTargetHidesThePaletteAtTheNextKey) {
    QWidget other;
    other.show();
    delete target;
    target = nullptr;
    QTest::keyClick(&other, Qt::Key_Left);
    EXPECT_FALSE(palette->isVisible());
}

// The menu offers help only for a symbol that has a topic, and the key
// display only with the APL keyboard on.
TEST_F(Palette, TheMenuFollowsTheSymbolAndTheKeyboard) {
    bool apl = Prefs.values.apl_keyboard;
    palette->SetSelection(COMMENT_SYMBOL);
    Prefs.values.apl_keyboard = 0;
    palette->PopupMenuPopup();
    EXPECT_FALSE(palette->PopHelpItem->isEnabled());
    EXPECT_FALSE(palette->PopShowKeyItem->isEnabled());
    EXPECT_EQ(palette->PopShowKeyItem->text(), QUICKSYM_NO_KEY);
    palette->SetSelection(0);
    Prefs.values.apl_keyboard = 1;
    palette->PopupMenuPopup();
    EXPECT_TRUE(palette->PopHelpItem->isEnabled());
    EXPECT_EQ(palette->PopShowKeyItem->text(), QUICKSYM_SHOW_KEY);
    Prefs.values.apl_keyboard = apl;
}

// Below the caret's line where there is room, above it near the bottom;
// near the right edge it ends 20 pixels before the edge.
TEST_F(Palette, OpensBesideTheCaretInsideTheScreen) {
    QRect screen = text->screen()->geometry();
    palette->ShowAt(target, text, QPoint(100, 100), 16);
    EXPECT_EQ(palette->pos(), QPoint(100, 126));
    palette->ShowAt(target, text, QPoint(screen.right() - 50, screen.bottom() - 50), 16);
    EXPECT_EQ(palette->pos(), QPoint(screen.right() + 1 - (186 + 20), screen.bottom() - 50 - (187 + 10)));
}

// The grip is 16 by 16 and stays in its window's bottom right corner.
TEST(SizeGrip, KeepsToTheCornerOfItsWindow) {
    engine_window::offscreen_application();
    QWidget window;
    auto* grip = new MSizeGrip(&window);
    for (QSize size : {QSize(300, 200), QSize(520, 410), QSize(120, 90)}) {
        window.resize(size);
        QApplication::sendPostedEvents();
        window.show();
        EXPECT_EQ(grip->geometry(), QRect(size.width() - 16, size.height() - 16, 16, 16)) << size.width();
    }
    EXPECT_EQ(grip->cursor().shape(), Qt::SizeFDiagCursor);
}
