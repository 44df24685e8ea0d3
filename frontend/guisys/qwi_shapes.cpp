// The decorative classes (see qwi_shapes.h).
#include "frontend/guisys/qwi_shapes.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// The thickest box a line's pen gives it.
constexpr int LINE_BOX_LIMIT = 5;
// Full turn, used to bring any extent into the range 0 to 359.
constexpr int DEGREES = 360;
// Qt's angles: sixteenths of a degree, from three o'clock counter-clockwise.
constexpr int QT_ANGLE_UNITS = 16;
// Where the control's angle 0 lies in Qt's degrees, which count from three o'clock.
constexpr int TWELVE_O_CLOCK = 90;

// Bevel shapes, and the bit of a raised bevel.
constexpr int BEVEL_BOX = 0;
constexpr int BEVEL_FRAME = 1;
constexpr int BEVEL_TOP_LINE = 2;
constexpr int BEVEL_BOTTOM_LINE = 3;
constexpr int BEVEL_LEFT_LINE = 4;
constexpr int BEVEL_RIGHT_LINE = 5;
constexpr int BEVEL_SPACER = 6;
// The low three bits hold the shape. Shapes 0 to 6 are defined, so 7 is the one value of the mask
// that names no shape.
constexpr int BEVEL_SHAPE_BITS = 7;
// Sits above the shape bits and combines with them: style 9 is a raised frame (8 + 1).
constexpr int BEVEL_RAISED = 8;

constexpr uint32_t FRAME_CAPTION_LIMIT = 255;
constexpr int ICON_PIXELS = 32;

// The standard icons by code: stop sign, exclamation, information,
// question mark.
constexpr QStyle::StandardPixmap ICONS[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                            QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};

int truncated(double v) { return int(std::trunc(v)); }

// A rectangle whose outline in a pen of width `pen` lies inside (0, 0,
// width, height).
QRectF inside(const QWidget& widget, int pen) {
    // A pen is centred on the outline, so half its width must stay free on each side. In a 100 by
    // 50 widget a pen of 3 gives the rectangle (1.5, 1.5, 97, 47). A width of 0 counts as 1, as it
    // does when painting.
    double half = std::max(pen, 1) / 2.0;
    return QRectF(half, half, widget.width() - 2 * half, widget.height() - 2 * half);
}

}  // namespace

// The drawing widget.

TShapeChild::TShapeChild(int shape_kind, QWidget* parent)
    : QWidget(parent), kind(shape_kind), brushColour(QApplication::palette().color(QPalette::Base)) {}

// Draws from the widget's fields alone. The owning objects change those fields and then call
// update(), which makes Qt paint again later.
void TShapeChild::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(penColour, std::max(penWidth, 1));
    // Qt's default join cuts corners off; the miter join keeps the corners of a thick rectangle
    // square.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(filled ? QBrush(penColour) : QBrush(Qt::NoBrush));
    switch (kind) {
        // The ends are in the widget's own coordinates, as QwiLine::LayOut works them out.
        case CLASS_LINE: painter.drawLine(x1, y1, x2, y2); break;
        case CLASS_RECTANGLE:
            // A filled rectangle covers the whole widget whatever the pen width; an unfilled one
            // is drawn inset so that its outline is not clipped.
            if (filled) painter.fillRect(rect(), penColour);
            else painter.drawRect(inside(*this, penWidth));
            break;
        case CLASS_ROUND_RECT:
            // The rounding values are the full width and height of the corner ellipse, while Qt
            // wants radii: a rounding of 20 gives a radius of 10.
            painter.drawRoundedRect(inside(*this, penWidth), roundingX / 2.0, roundingY / 2.0);
            break;
        case CLASS_ARC: {
            QRectF box = inside(*this, penWidth);
            if (startAngle == 0 && extentAngle == 0) {
                painter.drawEllipse(box);
                break;
            }
            // The wedge runs counter-clockwise from the angle start + extent
            // to the angle start: clockwise from start through extent.
            int span = ((extentAngle % DEGREES) + DEGREES) % DEGREES;
            // An extent that is a whole number of turns, such as 0, 360 or -360, would give an
            // empty wedge, so the full ellipse is drawn instead.
            if (span == 0) {
                painter.drawEllipse(box);
                break;
            }
            // Start 0 with extent 90 gives from 0 and span 90: Qt draws from three o'clock back to
            // twelve, the quarter clockwise from the top. Start 0 with extent -90 gives from 180
            // and span 270, the three quarters clockwise from twelve to nine o'clock.
            int from = TWELVE_O_CLOCK - startAngle - extentAngle;
            painter.drawPie(box, from * QT_ANGLE_UNITS, span * QT_ANGLE_UNITS);
            break;
        }
        default: break;
    }
}

// The shapes.

QwiShape::QwiShape(APLTask* owner, const std::string& object_name, QwiObj* parent_object, int kind)
    : QwiVisbase(owner, object_name, parent_object) {
    // The same number serves as the object's class and as the kind that paintEvent switches on.
    classId = kind;
    shape = new TShapeChild(kind, parent_object->control);
    AttachControl(shape);
    // A child widget made under a parent that is already visible stays hidden until it is shown.
    shape->show();
}

// The default pen is black rather than the palette's text colour. The colours are only stored
// here; the drawing follows with the repaint.
void QwiShape::ApplyColours(int32_t fore, int32_t back) {
    shape->penColour = fore == COLOUR_DEFAULT ? QColor(Qt::black) : ColourOfNumber(fore);
    shape->brushColour = back == COLOUR_DEFAULT ? QApplication::palette().color(QPalette::Base) : ColourOfNumber(back);
    shape->update();
}

// Shapes have no caption (nor font): a caption set is kept but not listed.
const QwiMemberTable& QwiShape::Members() {
    using M = QwiShape;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_PENSIZE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // There is one pen width, reported for both directions.
                 return MakeIntegerPair(area, o.shape->penWidth, o.shape->penWidth);
             },
             [](M& o, int, const uint8_t* value) {
                 // One or two numbers are accepted, but only the first sets the pen. An empty
                 // value or a negative width is refused before anything changes; 0 is kept as 0
                 // and painted one pixel wide.
                 int32_t widths[2] = {};
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayIntegers(value, widths, 2, &count)) return rc;
                 if (count == 0) return LENGTH;
                 if (widths[0] < 0) return DOMAIN;
                 o.shape->penWidth = widths[0];
                 o.shape->update();
                 return OK;
             }},
            {MEMBER_FILLED, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.shape->filled ? 1 : 0; }),
             BooleanSetter<M>([](M& o, bool on) {
                 o.shape->filled = on;
                 o.shape->update();
             })},
            {.id = MEMBER_CAPTION, .show = MemberShow::Hidden},
        });
    return table;
}

// "Line".

QwiLine::QwiLine(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiShape(owner, object_name, parent_object, CLASS_LINE) {
    // The line takes over the box the control was created with: its start is the top left corner
    // and its extent the box's height and width, so it runs toward the bottom right corner.
    QRect box = shape->geometry();
    top = box.y();
    left = box.x();
    dy = box.height();
    dx = box.width();
    shape->x2 = box.width();
    shape->y2 = box.height();
}

// Turns the start point and signed extent into what Qt needs: a box of positive size, and the
// line's ends inside that box. It must run after each change of top, left, dy or dx.
void QwiLine::LayOut() {
    // The box grows by the pen width so that a level or upright line, whose extent is 0 on one
    // axis, still has a visible thickness. The growth stops at the limit: a pen of 8 adds 5
    // pixels.
    int w = std::min(shape->penWidth, LINE_BOX_LIMIT);
    // One axis: the control's start and length, and the line's two ends.
    auto axis = [w](int start, int extent, int& position, int& length, int& from, int& to) {
        // With start 100, extent -30 and w 1, the control begins at 70, is 31 long, and the line
        // runs from 30 back to 0. With extent 30 it begins at 100, has the same length, and the
        // line runs from 0 to 30.
        if (extent < 0) {
            position = start + extent;
            length = w - extent;
            from = -extent;
            to = 0;
        } else {
            position = start;
            length = extent + w;
            from = 0;
            to = extent;
        }
    };
    int y = 0, height = 0, x = 0, width = 0;
    axis(top, dy, y, height, shape->y1, shape->y2);
    axis(left, dx, x, width, shape->x1, shape->x2);
    shape->setGeometry(x, y, width, height);
    shape->update();
}

// A line's place and size are its start point and its signed extent.
const QwiMemberTable& QwiLine::Members() {
    using M = QwiLine;
    // All three members share one getter and one setter, which tell them apart by the member
    // number.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiShape::Members(), {
                                  {MEMBER_WHERE, MemberType::Number, &QwiLine::GetPlace, &QwiLine::SetPlace},
                                  {MEMBER_SIZE, MemberType::Number, &QwiLine::GetPlace, &QwiLine::SetPlace},
                                  {MEMBER_EXTENT, MemberType::Number, &QwiLine::GetPlace, &QwiLine::SetPlace},
                              });
    return table;
}

// Values go vertical first, as everywhere in these members. "where" gives four numbers, start and
// then extent; the other two members give the extent alone. The size is scaled with a different
// flag from the positions, and SetPlace must use the same one for values to read back in the same
// units.
int QwiLine::GetPlace(QwiLine& o, int member, uint8_t* area, uint32_t size) {
    double fx = 1, fy = 1;
    o.GetScaleFactors(fx, fy, member != MEMBER_SIZE);
    std::vector<double> values;
    if (member == MEMBER_WHERE) values = {o.top / fy, o.left / fx};
    values.push_back(o.dy / fy);
    values.push_back(o.dx / fx);
    return WriteRecord(FloatVectorRecord(values), area, size);
}

int QwiLine::SetPlace(QwiLine& o, int member, const uint8_t* value) {
    // The null case goes to the parent class's table by name. This class's own table would lead
    // straight back here without end.
    if (!value) return QwiShape::Members().Set(o, member, value);
    double numbers[4] = {};
    uint32_t count = 0;
    if (int rc = GetArrayFloats(value, numbers, 4, &count)) return rc;
    bool where = member == MEMBER_WHERE;
    // "where" takes a start alone or a start with an extent; the others take exactly an extent.
    // The check comes before any field is written, so a refused value leaves the line as it was.
    if (where ? (count != 2 && count != 4) : count != 2) return LENGTH;
    double fx = 1, fy = 1;
    o.GetScaleFactors(fx, fy, member != MEMBER_SIZE);
    // Points at the two extent numbers, or is null when "where" gave only a start. In that case
    // the line moves and keeps its direction and length.
    const double* extent = numbers;
    if (where) {
        // At a scale of 1, the numbers 10 20 -5 40 put the start at top 10, left 20 and make the
        // line rise 5 pixels while it runs 40 to the right.
        o.top = truncated(numbers[0] * fy);
        o.left = truncated(numbers[1] * fx);
        extent = count == 4 ? numbers + 2 : nullptr;
    }
    if (extent) {
        o.dy = truncated(extent[0] * fy);
        o.dx = truncated(extent[1] * fx);
    }
    o.LayOut();
    return OK;
}

QwiRectangle::QwiRectangle(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiShape(owner, object_name, parent_object, CLASS_RECTANGLE) {}

// "RoundRect".

QwiRoundRect::QwiRoundRect(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiShape(owner, object_name, parent_object, CLASS_ROUND_RECT) {}

const QwiMemberTable& QwiRoundRect::Members() {
    using M = QwiRoundRect;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiShape::Members(),
        {
            {MEMBER_ROUNDING, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 double fx = 1, fy = 1;
                 // The rounding is scaled like a size, not like a position, both here and in the
                 // setter.
                 o.GetScaleFactors(fx, fy, false);
                 return WriteRecord(FloatVectorRecord({o.shape->roundingY / fy, o.shape->roundingX / fx}), area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 double numbers[2] = {};
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayFloats(value, numbers, 2, &count)) return rc;
                 if (count == 0) return LENGTH;
                 // A single number rounds both directions alike.
                 if (count == 1) numbers[1] = numbers[0];
                 double fx = 1, fy = 1;
                 o.GetScaleFactors(fx, fy, false);
                 // Stored in whole pixels, so a value may read back smaller: at 10 pixels per
                 // unit, 1.55 becomes 15 pixels and reads back as 1.5.
                 o.shape->roundingY = truncated(numbers[0] * fy);
                 o.shape->roundingX = truncated(numbers[1] * fx);
                 o.shape->update();
                 return OK;
             }},
        });
    return table;
}

// "Arc".

QwiArc::QwiArc(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiShape(owner, object_name, parent_object, CLASS_ARC) {}

const QwiMemberTable& QwiArc::Members() {
    using M = QwiArc;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiShape::Members(),
        {
            {MEMBER_ANGLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return MakeIntegerPair(area, o.shape->startAngle, o.shape->extentAngle);
             },
             [](M& o, int, const uint8_t* value) {
                 // Read as floating-point numbers so that fractions are accepted; they are then
                 // cut toward zero, 45.9 to 45. Exactly two numbers are needed, and too many or
                 // too few give the same LENGTH result.
                 double numbers[2] = {};
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 int rc = GetArrayFloats(value, numbers, 2, &count);
                 if (rc == LENGTH || (rc == OK && count != 2)) return LENGTH;
                 if (rc != OK) return rc;
                 // Written as a negated comparison so that NaN is refused too, since each
                 // comparison with NaN is false. The bound also keeps the conversion to a 32-bit
                 // int within range.
                 for (double n : numbers)
                     if (!(std::fabs(n) < 1e9)) return DOMAIN;
                 // The angles are kept as given and read back unchanged, 450 as 450; the extent is
                 // reduced to one turn only when it is painted.
                 o.shape->startAngle = truncated(numbers[0]);
                 o.shape->extentAngle = truncated(numbers[1]);
                 o.shape->update();
                 return OK;
             }},
        });
    return table;
}

// "Icon".

QwiIcon::QwiIcon(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    classId = CLASS_ICON;
    auto* image = new QLabel(parent_object->control);
    // Keeps the picture at its own place in the top left corner when the control is larger than
    // the icon. The label has no picture until the icon member is set.
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachControl(image);
    image->show();
}

// Icons have no caption (nor font).
const QwiMemberTable& QwiIcon::Members() {
    using M = QwiIcon;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_ICON, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.iconNumber; }),
             IntegerSetter<M>([](M& o, int32_t code) {
                 // The code indexes the table directly, so only 0 to 3 may pass.
                 if (code < 0 || code >= int32_t(std::size(ICONS))) return DOMAIN;
                 o.iconNumber = code;
                 // The picture comes from the widget's current style, so its look follows the
                 // platform.
                 QIcon icon = o.control->style()->standardIcon(ICONS[code], nullptr, o.control);
                 static_cast<QLabel*>(o.control)->setPixmap(icon.pixmap(ICON_PIXELS, ICON_PIXELS));
                 return OK;
             })},
            {.id = MEMBER_CAPTION, .show = MemberShow::Hidden},
        });
    return table;
}

// "Bevel".

void BevelWidget::paintEvent(QPaintEvent*) {
    // A spacer takes up room but paints nothing.
    if (shape == BEVEL_SPACER) return;
    QPainter painter(this);
    QColor dark = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
    // Sunken: shadow above and to the left; raised: light there.
    QColor near_side = raised ? light : dark, far_side = raised ? dark : light;
    int w = width(), h = height();
    // Draws a one-pixel outline in two colours. The last column is x + bw - 1 because line ends
    // are inclusive: a width of 10 from 0 covers 0 to 9. The bottom and right lines come last, so
    // the two corners that both colours share take the second colour.
    auto box = [&](int x, int y, int bw, int bh, QColor top_left, QColor bottom_right) {
        painter.setPen(top_left);
        painter.drawLine(x, y, x + bw - 1, y);
        painter.drawLine(x, y, x, y + bh - 1);
        painter.setPen(bottom_right);
        painter.drawLine(x + bw - 1, y, x + bw - 1, y + bh - 1);
        painter.drawLine(x, y + bh - 1, x + bw - 1, y + bh - 1);
    };
    switch (shape) {
        case BEVEL_BOX: box(0, 0, w, h, near_side, far_side); break;
        case BEVEL_FRAME:
            // Two outlines, shifted by one pixel and with their colours swapped, make a groove, or
            // a ridge when raised. In a 10 by 10 widget the first covers 0 to 8 and the second 1
            // to 9. The second must be drawn later, as it overlaps the first.
            box(0, 0, w - 1, h - 1, near_side, far_side);
            box(1, 1, w - 1, h - 1, far_side, near_side);
            break;
        case BEVEL_TOP_LINE:
            // The four line shapes each lay two one-pixel lines side by side, with the near colour
            // on the upper or left one. Sunken, that is a dark line followed by a light one;
            // raised swaps them.
            painter.setPen(near_side);
            painter.drawLine(0, 0, w - 1, 0);
            painter.setPen(far_side);
            painter.drawLine(0, 1, w - 1, 1);
            break;
        case BEVEL_BOTTOM_LINE:
            painter.setPen(near_side);
            // Uses the last two rows, h - 2 and h - 1, so the line stays at the bottom edge when
            // the control is resized.
            painter.drawLine(0, h - 2, w - 1, h - 2);
            painter.setPen(far_side);
            painter.drawLine(0, h - 1, w - 1, h - 1);
            break;
        case BEVEL_LEFT_LINE:
            painter.setPen(near_side);
            painter.drawLine(0, 0, 0, h - 1);
            painter.setPen(far_side);
            painter.drawLine(1, 0, 1, h - 1);
            break;
        case BEVEL_RIGHT_LINE:
            painter.setPen(near_side);
            // The last two columns, so the line follows the right edge.
            painter.drawLine(w - 2, 0, w - 2, h - 1);
            painter.setPen(far_side);
            painter.drawLine(w - 1, 0, w - 1, h - 1);
            break;
        default: break;
    }
}

QwiBevel::QwiBevel(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    classId = CLASS_BEVEL;
    bevel = new BevelWidget(parent_object->control);
    AttachControl(bevel);
    bevel->show();
}

const QwiMemberTable& QwiBevel::Members() {
    using M = QwiBevel;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.bevel->shape | (o.bevel->raised ? BEVEL_RAISED : 0); }),
             IntegerSetter<M>([](M& o, int32_t style) {
                 // Refuses shape 7 before anything changes, which also refuses 15 and -1. Higher
                 // bits are dropped: 17 is taken as shape 1 and reads back as 1.
                 if ((style & BEVEL_SHAPE_BITS) == BEVEL_SHAPE_BITS) return DOMAIN;
                 o.bevel->shape = style & BEVEL_SHAPE_BITS;
                 o.bevel->raised = style & BEVEL_RAISED;
                 o.bevel->update();
                 return OK;
             })},
        });
    return table;
}

// "Frame".

QwiFrame::QwiFrame(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_FRAME;
    // The frame starts with its object name as its title, cut to the caption limit.
    box = new QGroupBox(UnicodeOfApl(object_name.substr(0, FRAME_CAPTION_LIMIT)), parent_object->control);
    AttachControl(box);
    box->show();
}

// The group box holds the only copy of the caption; the style member is worked out from the same
// title.
QString QwiFrame::Caption() const { return box->title(); }

const QwiMemberTable& QwiFrame::Members() {
    using M = QwiFrame;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.box->title().isEmpty() ? 1 : 0; }),
             IntegerSetter<M>([](M& o, int32_t style) {
                 // Any style but 0 removes the title, after which the style reads 1. Setting 0
                 // changes nothing and does not bring a title back; giving a caption does, and the
                 // style then reads 0.
                 if (style != 0) o.box->setTitle(QString());
             })},
            {MEMBER_CAPTION, MemberType::Text, nullptr,
             [](M& o, int member, const uint8_t* value) {
                 // The null case is left to the parent class's table. Otherwise the text is read
                 // in full first, so a value that fails leaves the old title standing.
                 if (!value) return QwiVisctrl::Members().Set(o, member, value);
                 QString text;
                 if (int rc = ReadControlText(value, text, FRAME_CAPTION_LIMIT)) return rc;
                 o.box->setTitle(text);
                 return OK;
             }},
            {MEMBER_COLOUR, MemberType::Integer, nullptr,
             [](M& o, int member, const uint8_t* value) {
                 return value ? o.SetFrameColours(value) : QwiVisctrl::Members().Set(o, member, value);
             }},
            {MEMBER_FONT},
        });
    return table;
}

// Sets the text colour, the background or both. A value that does not parse returns before
// anything changes, and a colour that is not given keeps its present setting.
int QwiFrame::SetFrameColours(const uint8_t* value) {
    int32_t text = 0, back = 0;
    if (int rc = ParseColourPair(value, text, back)) return rc;
    // Works on a copy of the box's own palette, so the part that is not given survives when the
    // copy is set back at the end.
    QPalette palette = box->palette();
    QPalette system = QApplication::palette();
    if (text != COLOUR_NOT_GIVEN) {
        foreColour = text;
        // For the text, the parent and default colours mean the same: the system's button text.
        bool system_text = text == COLOUR_PARENT || text == COLOUR_DEFAULT;
        palette.setColor(QPalette::WindowText, system_text ? system.color(QPalette::ButtonText) : ColourOfNumber(text));
    }
    if (back != COLOUR_NOT_GIVEN) {
        backColour = back;
        // The parent's background is read now and copied, so nothing here follows a later change
        // of the parent's colour. Without a parent widget the system's window colour stands in.
        QColor parent_colour = box->parentWidget() ? box->parentWidget()->palette().color(QPalette::Window)
                                                   : system.color(QPalette::Window);
        // Default and parent differ for the background: default is the system's base colour, the
        // one used behind entry fields, while parent blends in with the surroundings.
        palette.setColor(QPalette::Window, back == COLOUR_DEFAULT  ? system.color(QPalette::Base)
                                           : back == COLOUR_PARENT ? parent_colour
                                                                   : ColourOfNumber(back));
        // A child widget does not paint its own background unless this is on, so the colour would
        // otherwise not show.
        box->setAutoFillBackground(true);
    }
    box->setPalette(palette);
    return OK;
}
