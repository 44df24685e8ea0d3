// The decorative classes: the shapes "Line" (11), "Rectangle" (12),
// "RoundRect" (13) and "Arc" (14), drawn by a widget of their own; "Icon"
// (5), a standard system icon; "Bevel" (37), a sunken or raised box or
// line; and "Frame" (22), a titled box that holds other controls.
//
// A shape is drawn in its pen: an unfilled shape is an outline, a filled
// one is filled in the pen colour; its brush (background) colour is kept
// but never painted.  Angles run clockwise from twelve o'clock.
#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>

#include "frontend/guisys/qwi_visbase.h"

class QGroupBox;
class QLabel;

inline constexpr int CLASS_ICON = 5;
inline constexpr int CLASS_LINE = 11;
inline constexpr int CLASS_RECTANGLE = 12;
inline constexpr int CLASS_ROUND_RECT = 13;
inline constexpr int CLASS_ARC = 14;
inline constexpr int CLASS_FRAME = 22;
inline constexpr int CLASS_BEVEL = 37;

// The drawing widget of the shapes.
class TShapeChild : public QWidget {
public:
    TShapeChild(int kind, QWidget* parent);

    int kind;
    QColor penColour{Qt::black};
    int penWidth = 1;
    QColor brushColour;
    bool filled = false;
    int roundingY = 8;
    int roundingX = 8;
    int startAngle = 0;
    int extentAngle = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QwiShape : public QwiVisbase {
public:
    QwiShape(kovawin::APLTask* task, const std::string& name, QwiObj* parent, int kind);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void ApplyColours(int32_t fore, int32_t back) override;
    QWidget* FontWidget() const override { return nullptr; }

    TShapeChild* shape = nullptr;
};

class QwiLine : public QwiShape {
public:
    QwiLine(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

    // The start point and the signed extent to the end point, in pixels of
    // the parent's client area.
    int top = 0, left = 0, dy = 0, dx = 0;

private:
    // Places the control around the line and its end points inside it.
    void LayOut();
    // "where", "size" and "extent".
    static int GetPlace(QwiLine& line, int member, uint8_t* area, uint32_t size);
    static int SetPlace(QwiLine& line, int member, const uint8_t* value);
};

class QwiRectangle : public QwiShape {
public:
    QwiRectangle(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
};

class QwiRoundRect : public QwiShape {
public:
    QwiRoundRect(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
};

class QwiArc : public QwiShape {
public:
    QwiArc(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
};

class QwiIcon : public QwiVisbase {
public:
    QwiIcon(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QWidget* FontWidget() const override { return nullptr; }

    int iconNumber = -1;
};

// A bevel's drawing: a box, a frame or one line, sunken or raised.
class BevelWidget : public QWidget {
public:
    using QWidget::QWidget;
    int shape = 0;
    bool raised = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QwiBevel : public QwiVisbase {
public:
    QwiBevel(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QWidget* FontWidget() const override { return nullptr; }

    BevelWidget* bevel = nullptr;
};

class QwiFrame : public QwiVisctrl {
public:
    QwiFrame(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QString Caption() const override;

    QGroupBox* box = nullptr;

private:
    int SetFrameColours(const uint8_t* value);
};
