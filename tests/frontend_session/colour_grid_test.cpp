// The colour grid and the colour button as real widgets: the keyboard
// selection's wrapping in each shape, colours taken into the grid, the
// markers moved by the mouse and the keys, and the button's bevel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "frontend/session/mcolourgrid.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;

namespace {

void press(MColourGrid& grid, Qt::Key key) { QTest::keyClick(&grid, key); }

}  // namespace

TEST(ColourGrid, KeysWrapInEveryShape) {
    engine_window::offscreen_application();
    struct Case {
        int ordering;
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {2, 15, Qt::Key_Right, 0}, {2, 0, Qt::Key_Left, 15}, {2, 13, Qt::Key_Down, 2}, {2, 0, Qt::Key_Up, 15},
        {2, 2, Qt::Key_Up, 13},    {2, 15, Qt::Key_Down, 0}, {2, 5, Qt::Key_Down, 9},  {2, 5, Qt::Key_Up, 1},
        {2, 7, Qt::Key_Home, 0},   {2, 7, Qt::Key_End, 15},  {0, 3, Qt::Key_Down, 4},  {0, 3, Qt::Key_Up, 2},
        {4, 3, Qt::Key_Down, 4},   {4, 3, Qt::Key_Right, 4}, {1, 9, Qt::Key_Up, 1},    {1, 9, Qt::Key_Down, 2},
    };
    for (const Case& c : cases) {
        MColourGrid grid;
        grid.SetGridOrdering(c.ordering);
        grid.SetSelection(c.from);
        press(grid, c.key);
        EXPECT_EQ(grid.Selection, c.to) << "ordering " << c.ordering << " from " << c.from << " key " << c.key;
    }
    MColourGrid grid;
    grid.SetGridOrdering(3);
    EXPECT_EQ(grid.Columns(), 2);
    EXPECT_EQ(grid.Rows(), 8);
}

// A colour in the grid gives its square and changes nothing; a new colour
// takes the first free square; with every square used there is none.  The
// squares skip the palette's four middle entries.
TEST(ColourGrid, ColoursAreTakenIntoFreeSquares) {
    engine_window::offscreen_application();
    MColourGrid grid;
    EXPECT_EQ(grid.SquareColour(7), QColor(192, 192, 192));
    EXPECT_EQ(grid.SquareColour(8), QColor(128, 128, 128));
    EXPECT_EQ(grid.UseColor(QColor(255, 0, 0)), 9);
    EXPECT_EQ(grid.SquareColour(9), QColor(255, 0, 0));
    EXPECT_EQ(grid.UseColor(QColor(1, 2, 3)), 0);
    EXPECT_EQ(grid.SquareColour(0), QColor(1, 2, 3));
    EXPECT_EQ(grid.UseColor(QColor(1, 2, 3)), 0);
    for (int i = 0; i < 14; ++i) EXPECT_GE(grid.UseColor(QColor(10 + i, 0, 0)), 0);
    EXPECT_EQ(grid.UseColor(QColor(200, 100, 50)), -1);
    grid.Clear();
    EXPECT_EQ(grid.UseColor(QColor(200, 100, 50)), 0);

    grid.Clear();
    grid.SetForegroundColor(QColor(250, 5, 5));
    EXPECT_EQ(grid.ForegroundIndex, 9);
    EXPECT_EQ(grid.GetForegroundColor(), QColor(255, 0, 0));
}

// The left button moves the foreground marker and drags it, the right the
// background one; a disabled marker stays unless a click enables it; F and
// B choose the keyboard selection; a double click recolours the square.
TEST(ColourGrid, MouseAndKeysMoveTheMarkers) {
    engine_window::offscreen_application();
    MColourGrid grid;
    grid.resize(100, 100);
    int changes = 0, moves = 0;
    QObject::connect(&grid, &MColourGrid::SelectionChange, [&] { ++moves; });
    QObject::connect(&grid, &MColourGrid::Change, [&] { ++changes; });
    QPoint square5 = grid.SquareRect(5).center(), square6 = grid.SquareRect(6).center();
    QTest::mousePress(&grid, Qt::LeftButton, {}, square5);
    QTest::mouseMove(&grid, square6);
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, square6);
    EXPECT_EQ(grid.ForegroundIndex, 6);
    EXPECT_EQ(grid.Selection, 6);
    EXPECT_EQ(moves, 2);
    QTest::mouseClick(&grid, Qt::RightButton, {}, grid.SquareRect(10).center());
    EXPECT_EQ(grid.BackgroundIndex, 10);

    grid.EnableBackground(false);
    QTest::mouseClick(&grid, Qt::RightButton, {}, grid.SquareRect(3).center());
    EXPECT_EQ(grid.BackgroundIndex, 10);
    grid.ClickEnablesColor = true;
    QTest::mouseClick(&grid, Qt::RightButton, {}, grid.SquareRect(10).center());
    EXPECT_TRUE(grid.BackgroundEnabled);
    EXPECT_EQ(grid.BackgroundIndex, 10);

    grid.SetSelection(12);
    QTest::keyClick(&grid, Qt::Key_F);
    EXPECT_EQ(grid.ForegroundIndex, 12);
    QTest::keyClick(&grid, Qt::Key_B);
    EXPECT_EQ(grid.BackgroundIndex, 12);

    grid.ChooseColour = [](const QColor&) { return QColor(9, 8, 7); };
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.SquareRect(12).center());
    EXPECT_EQ(grid.SquareColour(12), QColor(9, 8, 7));
    EXPECT_EQ(changes, 1);
    grid.ChooseColour = [](const QColor&) { return QColor(); };
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.SquareRect(12).center());
    EXPECT_EQ(changes, 1) << "a cancelled dialog changes nothing";
}

TEST(ColourButton, LeftButtonLowersTheBevel) {
    engine_window::offscreen_application();
    MColourButton button;
    EXPECT_EQ(button.size(), QSize(50, 20));
    EXPECT_EQ(button.Colour(), QColor(Qt::black));
    int clicks = 0;
    QObject::connect(&button, &MColourButton::clicked, [&] { ++clicks; });
    QTest::mousePress(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(button.frameShadow(), QFrame::Sunken);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(button.frameShadow(), QFrame::Raised);
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&button, Qt::RightButton, {}, {5, 5});
    EXPECT_EQ(button.frameShadow(), QFrame::Raised);
    QTest::mouseRelease(&button, Qt::RightButton, {}, {5, 5});
    EXPECT_EQ(clicks, 1);
}
