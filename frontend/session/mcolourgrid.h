// MColourGrid: 16 colour squares from which a foreground and a background
// colour are picked, the left mouse button (or F, f, Space) choosing the
// foreground and the right button (or B, b) the background; the arrows,
// Home and End move a keyboard selection, and a double click gives the
// selected square a new colour.  The squares show 16 of a palette of 20
// entries (the middle four are skipped), laid out in one of five shapes
// from 16 by 1 to 1 by 16.
//
// MColourButton: a colour swatch that looks pressed while the left button
// is held on it.
#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <array>
#include <functional>

namespace kovawin {

inline constexpr int COLOUR_GRID_SQUARES = 16;
inline constexpr int COLOUR_GRID_PALETTE = 20;
inline constexpr const char* BACKGROUND_MARK = "BG";
inline constexpr const char* SHARED_MARK = "FB";

class MColourGrid : public QWidget {
    Q_OBJECT
public:
    explicit MColourGrid(QWidget* parent = nullptr);

    // Reloads the default palette and marks every entry free.
    void Clear();
    // The square of an exact colour already in the grid (marked used), or
    // the first free square given that colour; -1 when all are used.
    int UseColor(const QColor& colour);
    // Moves the foreground marker to the square of the colour, or of the
    // nearest colour (least sum of component differences).
    void SetForegroundColor(const QColor& colour);
    QColor GetForegroundColor() const { return SquareColour(ForegroundIndex); }
    QColor GetBackgroundColor() const { return SquareColour(BackgroundIndex); }
    QColor SquareColour(int square) const;
    void SetForegroundIndex(int square);
    void SetBackgroundIndex(int square);
    void EnableForeground(bool on);
    void EnableBackground(bool on);
    void SetSelection(int square);
    // 0 to 4: 16 x 1, 8 x 2, 4 x 4, 2 x 8, 1 x 16.
    void SetGridOrdering(int ordering);
    int SquareFromPos(QPoint at) const;
    QRect SquareRect(int square) const;
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

    bool ClickEnablesColor = false;
    int ForegroundIndex = 0;
    int BackgroundIndex = 0;
    bool ForegroundEnabled = true;
    bool BackgroundEnabled = true;
    int Selection = 0;
    int GridOrdering = 2;
    // Asks for a square's new colour; the colour dialog unless a test
    // replaces it (an invalid colour: cancelled).
    std::function<QColor(const QColor& current)> ChooseColour;

signals:
    // The user gave a square a new colour.
    void Change();
    // A marker moved.
    void SelectionChange();
    // Space, F or B chose the selection.
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateCellSizes();
    void ChooseForSelection(bool background);

    std::array<QColor, COLOUR_GRID_PALETTE> palette_;
    std::array<bool, COLOUR_GRID_PALETTE> used_{};
    int cellWidth_ = 0, cellHeight_ = 0;
    int columns_ = 4, rows_ = 4;
    bool dragging_ = false;
    bool dragRight_ = false;
};

class MColourButton : public QFrame {
    Q_OBJECT
public:
    explicit MColourButton(QWidget* parent = nullptr);
    void SetColour(const QColor& colour);
    QColor Colour() const { return colour_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor colour_ = Qt::black;
};

}  // namespace kovawin
