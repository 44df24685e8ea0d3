// The range controls: "Scroll" (class 16), a scroll bar; "Spinner" (class
// 30), a pair of arrow buttons stepping a 16-bit position; "Trackbar"
// (class 33), a slider with tick marks, a selection and a thumb whose
// length APL code sets; and "Progress" (class 28), a progress bar.
//
// The Scroll, Spinner and Trackbar raise "onChange" with no event data
// when their position changes (the Spinner when an arrow is clicked).
// Ranges whose minimum lies above their maximum are refused with 12.
#pragma once

#include <QSlider>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "frontend/guisys/qwi_visbase.h"

class QProgressBar;
class QScrollBar;
class QToolButton;

inline constexpr int CLASS_SCROLL = 16;
inline constexpr int CLASS_PROGRESS = 28;
inline constexpr int CLASS_SPINNER = 30;
inline constexpr int CLASS_TRACKBAR = 33;
// A Trackbar keeps at most this many manual tick marks.
inline constexpr int TRACKBAR_TICK_LIMIT = 50;

namespace kovawin {

// The Spinner's control: two arrow buttons stepping a position through a
// range, wrapping at its ends when asked to.
class UpDownControl : public QWidget {
public:
    explicit UpDownControl(QWidget* parent);
    void SetHorizontal(bool on);
    bool Horizontal() const { return horizontal_; }
    // One click: +1 the up (right) arrow, -1 the down (left) one.
    void Step(int direction);

    int16_t position = 0;
    int16_t minimum = 0;
    int16_t maximum = 100;
    int32_t increment = 1;
    bool wrap = false;
    // Called after each click.
    std::function<void()> clicked;

private:
    QToolButton* up_;
    QToolButton* down_;
    bool horizontal_ = false;
};

// Where a Trackbar draws its tick marks, and which ones.
enum class TickSide { BottomRight, TopLeft, Both };
enum class TickMode { Manual, Automatic, None };

// The Trackbar's control: a slider that also draws manual tick marks and
// a selection, and whose thumb length is its own.
class TrackSlider : public QSlider {
public:
    explicit TrackSlider(QWidget* parent);
    // The style option of the slider as painted.
    QStyleOptionSlider Option() const;
    // Pixel rectangles of the thumb and the channel.
    QRect ThumbRect() const;
    QRect ChannelRect() const;
    // The first and last pixel positions of ticks along the bar.
    void TickEnds(int& first, int& last) const;
    // The pixel position along the bar of a value.
    double PositionOf(int value) const;
    // Gives Qt's own tick marks the mode, the side and the frequency.
    void ShowTicks();

    TickMode mode = TickMode::Manual;
    TickSide side = TickSide::BottomRight;
    int frequency = 1;
    std::vector<int32_t> manualTicks;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    // Pixels; the Trackbar gives its own at creation.
    int thumbLength = 0;
    bool thumbShown = true;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kovawin

class QwiScrollBar : public QwiVisctrl {
public:
    QwiScrollBar(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

    // The last style set; -1 until one is, and the bar follows its shape.
    int32_t style = -1;

private:
    QScrollBar* Bar() const;
    int SetValue(const uint8_t* value);

    int32_t largeChange_ = 1;
};

class QwiSpinner : public QwiVisctrl {
public:
    QwiSpinner(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    // An arrow was clicked: "onChange".
    void ControlSpin();

private:
    kovawin::UpDownControl* Control() const;
};

class QwiTrackBar : public QwiVisctrl {
public:
    QwiTrackBar(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

    std::array<int32_t, TRACKBAR_TICK_LIMIT> ticks{};
    int tickCount = 0;

private:
    kovawin::TrackSlider* Slider() const;
    // Pixels per unit along the bar.
    double AxisFactor() const;
    int GetTickPositions(uint8_t* area, uint32_t size);
};

class QwiProgressBar : public QwiVisctrl {
public:
    QwiProgressBar(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

private:
    QProgressBar* Bar() const;
    void SetRange(int32_t minimum, int32_t maximum);
    // Sets the position, limited to the range.
    void MoveTo(int64_t position);

    int32_t step_;
    bool smooth_ = false;
};
