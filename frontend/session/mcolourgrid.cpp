// The colour grid and the colour button.
#include "frontend/session/mcolourgrid.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <cstdlib>

namespace kovawin {

namespace {

// The system's default 20-colour palette: the eight dark colours, four
// middle entries the squares skip, and the eight bright colours.
constexpr int DEFAULT_PALETTE[COLOUR_GRID_PALETTE][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
constexpr int SKIPPED_ENTRIES = 4;
constexpr int FIRST_SKIPPED = 8;
constexpr int GRID_SIZE = 100;
constexpr int CELL_BORDER = 2;
constexpr int MARKER_WIDTH = 2;
constexpr int HALF_INTENSITY = 128;
constexpr int BUTTON_WIDTH = 50, BUTTON_HEIGHT = 20;

// Squares and palette entries are numbered apart: squares 0 to 7 are entries 0 to 7, and squares 8
// to 15 are entries 12 to 19. Index palette_ and used_ through this, not by the bare square;
// square 8 would otherwise land on a skipped middle entry.
int entry_of(int square) { return square < FIRST_SKIPPED ? square : square + SKIPPED_ENTRIES; }

// Compares the three components only, since QColor's own comparison also looks at the alpha and
// the colour model and could call equal RGB values different.
bool same_rgb(const QColor& a, const QColor& b) {
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue();
}

// Black on a light square, white on a dark one, per component.
QColor contrast(const QColor& c) {
    auto flip = [](int v) { return v >= HALF_INTENSITY ? 0 : 255; };
    return QColor(flip(c.red()), flip(c.green()), flip(c.blue()));
}

}  // namespace

MColourGrid::MColourGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    resize(GRID_SIZE, GRID_SIZE);
    ChooseColour = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    Clear();
    // resize() on a widget not yet shown delivers no resize event at once, so the cell sizes are
    // worked out here; SquareFromPos divides by them and they start at 0.
    UpdateCellSizes();
}

void MColourGrid::Clear() {
    for (int i = 0; i < COLOUR_GRID_PALETTE; ++i)
        palette_[size_t(i)] = QColor(DEFAULT_PALETTE[i][0], DEFAULT_PALETTE[i][1], DEFAULT_PALETTE[i][2]);
    used_.fill(false);
    update();
}

QColor MColourGrid::SquareColour(int square) const {
    if (square < 0 || square >= COLOUR_GRID_SQUARES) return {};
    return palette_[size_t(entry_of(square))];
}

int MColourGrid::UseColor(const QColor& colour) {
    // An exact match is sought over the whole grid first, so a colour already shown takes no
    // second square. After Clear, (1, 2, 3) matches nothing and replaces the black of square 0;
    // asking for black then finds no match and takes square 1.
    for (int i = 0; i < COLOUR_GRID_SQUARES; ++i)
        if (same_rgb(palette_[size_t(entry_of(i))], colour)) {
            used_[size_t(entry_of(i))] = true;
            return i;
        }
    for (int i = 0; i < COLOUR_GRID_SQUARES; ++i)
        if (!used_[size_t(entry_of(i))]) {
            palette_[size_t(entry_of(i))] = QColor(colour.red(), colour.green(), colour.blue());
            used_[size_t(entry_of(i))] = true;
            update();
            return i;
        }
    return -1;
}

void MColourGrid::SetForegroundColor(const QColor& colour) {
    // -1 stands for no distance yet. Only a strictly smaller distance wins, so a tie keeps the
    // lower square: (64, 0, 0) is 64 from both black and (128, 0, 0) and goes to square 0.
    int best = 0, bestDistance = -1;
    for (int i = 0; i < COLOUR_GRID_SQUARES; ++i) {
        QColor c = SquareColour(i);
        int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                       std::abs(c.blue() - colour.blue());
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    SetForegroundIndex(best);
}

void MColourGrid::SetForegroundIndex(int square) {
    // A disabled marker can't be moved, and setting the same square emits nothing. The range isn't
    // checked here; paintEvent and SquareColour cope with a square outside the grid.
    if (square == ForegroundIndex || !ForegroundEnabled) return;
    ForegroundIndex = square;
    update();
    emit SelectionChange();
}

void MColourGrid::SetBackgroundIndex(int square) {
    if (square == BackgroundIndex || !BackgroundEnabled) return;
    BackgroundIndex = square;
    update();
    emit SelectionChange();
}

void MColourGrid::EnableForeground(bool on) {
    if (on == ForegroundEnabled) return;
    ForegroundEnabled = on;
    update();
}

void MColourGrid::EnableBackground(bool on) {
    if (on == BackgroundEnabled) return;
    BackgroundEnabled = on;
    update();
}

void MColourGrid::SetSelection(int square) {
    if (square == Selection) return;
    Selection = square;
    update();
}

void MColourGrid::SetGridOrdering(int ordering) {
    if (ordering == GridOrdering || ordering < 0 || ordering > 4) return;
    GridOrdering = ordering;
    // Columns times rows stays 16 for each ordering: 1 gives 16 >> 1 = 8 columns and 1 << 1 = 2
    // rows.
    columns_ = COLOUR_GRID_SQUARES >> ordering;
    rows_ = 1 << ordering;
    UpdateCellSizes();
    update();
}

void MColourGrid::UpdateCellSizes() {
    // The floor of 1 keeps SquareFromPos from dividing by zero in a tiny widget. Division drops
    // the remainder: 100 pixels over 16 columns give cells of 6 and leave 4 pixels at the right
    // unused.
    cellWidth_ = std::max(1, width() / columns_);
    cellHeight_ = std::max(1, height() / rows_);
}

void MColourGrid::resizeEvent(QResizeEvent*) { UpdateCellSizes(); }

int MColourGrid::SquareFromPos(QPoint at) const {
    // A drag can report points outside the widget, and the leftover strip lies beyond the last
    // cell, so both are pulled to the nearest square. With 25-pixel cells in 4 by 4, (60, 30) is
    // row 1, column 2, square 6.
    int x = std::clamp(at.x(), 0, cellWidth_ * columns_ - 1);
    int y = std::clamp(at.y(), 0, cellHeight_ * rows_ - 1);
    return (y / cellHeight_) * columns_ + x / cellWidth_;
}

QRect MColourGrid::SquareRect(int square) const {
    return QRect((square % columns_) * cellWidth_, (square / columns_) * cellHeight_, cellWidth_, cellHeight_);
}

void MColourGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QPalette& system = palette();
    for (int i = 0; i < COLOUR_GRID_SQUARES; ++i) {
        QRect cell = SquareRect(i);
        painter.fillRect(cell, system.color(QPalette::Button));
        QRect inner = cell.adjusted(CELL_BORDER, CELL_BORDER, -CELL_BORDER, -CELL_BORDER);
        painter.setPen(system.color(QPalette::Dark));
        painter.drawLine(inner.topLeft(), inner.topRight());
        painter.drawLine(inner.topLeft(), inner.bottomLeft());
        painter.setPen(system.color(QPalette::Light));
        painter.drawLine(inner.bottomLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomRight());
        QRect swatch = inner.adjusted(1, 1, -1, -1);
        painter.fillRect(swatch, SquareColour(i));
        if (i == Selection && hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = swatch.adjusted(1, 1, -1, -1);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
    // The markers are drawn after all the squares so that no later cell fill covers them; an index
    // of -1 draws none.
    if (ForegroundEnabled && ForegroundIndex >= 0 && ForegroundIndex < COLOUR_GRID_SQUARES) {
        QRect cell = SquareRect(ForegroundIndex).adjusted(CELL_BORDER + 2, CELL_BORDER + 2, -CELL_BORDER - 2,
                                                          -CELL_BORDER - 2);
        QPen frame(contrast(SquareColour(ForegroundIndex)));
        frame.setWidth(MARKER_WIDTH);
        frame.setJoinStyle(Qt::MiterJoin);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(1, 1, -1, -1));
    }
    if (BackgroundEnabled && BackgroundIndex >= 0 && BackgroundIndex < COLOUR_GRID_SQUARES) {
        bool shared = ForegroundEnabled && ForegroundIndex == BackgroundIndex;
        painter.setPen(contrast(SquareColour(BackgroundIndex)));
        painter.drawText(SquareRect(BackgroundIndex), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         shared ? SHARED_MARK : BACKGROUND_MARK);
    }
}

void MColourGrid::mousePressEvent(QMouseEvent* event) {
    bool right = event->button() == Qt::RightButton;
    if (!right && event->button() != Qt::LeftButton) return;
    dragRight_ = right;
    dragging_ = true;
    int square = SquareFromPos(event->position().toPoint());
    if (right) {
        // Enabling comes first because SetBackgroundIndex refuses a disabled marker. The index is
        // put to -1 so that a click on the marker's old square still counts as a move and emits
        // SelectionChange.
        if (!BackgroundEnabled && ClickEnablesColor) {
            EnableBackground(true);
            BackgroundIndex = -1;
        }
        SetBackgroundIndex(square);
    } else {
        if (!ForegroundEnabled && ClickEnablesColor) {
            EnableForeground(true);
            ForegroundIndex = -1;
        }
        SetForegroundIndex(square);
    }
    SetSelection(square);
    setFocus(Qt::MouseFocusReason);
}

void MColourGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    int square = SquareFromPos(event->position().toPoint());
    // The setters return early on an unchanged square, so SelectionChange comes at most once per
    // square entered, however many moves arrive.
    if (dragRight_) SetBackgroundIndex(square);
    else SetForegroundIndex(square);
    SetSelection(square);
}

void MColourGrid::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void MColourGrid::mouseDoubleClickEvent(QMouseEvent*) {
    // The drag ends before the dialog opens, so later moves don't shift a marker. The press that
    // began the double click has already put Selection on a square.
    dragging_ = false;
    QColor chosen = ChooseColour ? ChooseColour(SquareColour(Selection)) : QColor();
    if (!chosen.isValid() || Selection < 0 || Selection >= COLOUR_GRID_SQUARES) return;
    palette_[size_t(entry_of(Selection))] = QColor(chosen.red(), chosen.green(), chosen.blue());
    update();
    emit Change();
}

// Does for the keyboard what a press does for the mouse, with the same reset to -1. Clicked
// follows any SelectionChange and is emitted even when the marker didn't move.
void MColourGrid::ChooseForSelection(bool background) {
    if (background) {
        if (!BackgroundEnabled && ClickEnablesColor) {
            EnableBackground(true);
            BackgroundIndex = -1;
        }
        SetBackgroundIndex(Selection);
    } else {
        if (!ForegroundEnabled && ClickEnablesColor) {
            EnableForeground(true);
            ForegroundIndex = -1;
        }
        SetForegroundIndex(Selection);
    }
    emit Clicked();
}

void MColourGrid::keyPressEvent(QKeyEvent* event) {
    int n = columns_ * rows_, s = Selection, next = -1;
    switch (event->key()) {
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = n - 1; break;
    case Qt::Key_Left: next = s == 0 ? n - 1 : s - 1; break;
    case Qt::Key_Right: next = s == n - 1 ? 0 : s + 1; break;
    case Qt::Key_Up:
        // From the top row it goes to the bottom of the column before, and square 0 wraps to the
        // last: in 4 by 4, square 2 goes to 12 + 2 - 1 = 13. Down is the exact reverse, 13 % 4 + 1
        // = 2.
        next = s == 0 ? n - 1 : s < columns_ ? (n - columns_) + s - 1 : s - columns_;
        break;
    case Qt::Key_Down:
        next = s == n - 1 ? 0 : s >= n - columns_ ? s % columns_ + 1 : s + columns_;
        break;
    case Qt::Key_Space:
    case Qt::Key_F: ChooseForSelection(false); return;
    case Qt::Key_B: ChooseForSelection(true); return;
    default: QWidget::keyPressEvent(event); return;
    }
    SetSelection(next);
}

void MColourGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The focus rectangle is painted only while the grid has the focus, so gaining or losing it
    // needs a repaint.
    update();
}

void MColourGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

MColourButton::MColourButton(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    setFixedSize(BUTTON_WIDTH, BUTTON_HEIGHT);
    SetColour(Qt::black);
}

void MColourButton::SetColour(const QColor& colour) {
    colour_ = colour;
    // The button has no painting of its own: autoFillBackground fills it with the Window colour,
    // so changing that palette entry recolours it.
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void MColourButton::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) setFrameShadow(QFrame::Sunken);
}

void MColourButton::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    setFrameShadow(QFrame::Raised);
    // Letting go outside the button cancels the click, though the frame is raised again either
    // way.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace kovawin
