// The Splitter (see qwi_splitter.h).
#include "frontend/guisys/qwi_splitter.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// The values of "style": the setter in Members() refuses any other number with DOMAIN, so
// apply_style only has to tell flat from raised.
constexpr int STYLE_BEVELED = 0;
constexpr int STYLE_FLAT = 1;

void apply_style(QFrame* bar, int style) {
    bar->setFrameStyle(style == STYLE_FLAT ? QFrame::NoFrame : (QFrame::Panel | QFrame::Raised));
    bar->setLineWidth(1);
}

}  // namespace

SplitterBar::SplitterBar(QWidget* parent) : QFrame(parent) {}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    // The press point is kept in screen coordinates because the bar itself moves as the parent is
    // laid out during the drag; a point relative to the bar would shift with it.
    start_ = event->globalPosition().toPoint();
    dragging_ = true;
    if (pressed) pressed();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QFrame::mouseMoveEvent(event);
    if (dragged) dragged(event->globalPosition().toPoint() - start_);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
    dragging_ = false;
    // The release position is applied as a last move before released() runs, since EndDrag drops
    // the control that Drag resizes.
    if (dragged) dragged(event->globalPosition().toPoint() - start_);
    if (released) released();
}

QwiSplitter::QwiSplitter(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    classId = CLASS_SPLITTER;
    auto* bar = new SplitterBar(parent_object->control);
    apply_style(bar, style);
    bar->resize(SPLITTER_WIDTH, bar->height());
    bar->setCursor(Qt::SplitHCursor);
    AttachControl(bar);
    align = ALIGN_LEFT;
    bar->pressed = [this] { StartDrag(); };
    bar->dragged = [this](QPoint moved) { Drag(moved); };
    bar->released = [this] { EndDrag(); };
    bar->show();
}

bool QwiSplitter::Horizontal() const { return align == ALIGN_LEFT || align == ALIGN_RIGHT; }

void QwiSplitter::LayOutParent() {
    if (auto* holder = dynamic_cast<QwiVisbase*>(parent)) holder->LayoutChildren(0, 0);
}

// The state is read before the base class opens the object, so the parent is laid out only when
// the splitter was closed before.
void QwiSplitter::Open() {
    bool was_open = opened;
    QwiVisbase::Open();
    if (!was_open) LayOutParent();
}

// QRect's right() and bottom() are the last pixel inside, hence the + 1. A left-aligned control at
// x 0 and 100 wide has right() 99 and touches a bar whose left is 100. The first match in child
// order wins.
QwiVisbase* QwiSplitter::Neighbour() const {
    QRect bar = control->geometry();
    for (QwiObj* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling) {
        auto* other = dynamic_cast<QwiVisbase*>(c);
        if (!other || other == this || !other->control || !other->visible || other->align != align) continue;
        QRect r = other->control->geometry();
        bool touches = false;
        switch (align) {
            case ALIGN_LEFT: touches = r.right() + 1 == bar.left(); break;
            case ALIGN_RIGHT: touches = r.left() == bar.right() + 1; break;
            case ALIGN_TOP: touches = r.bottom() + 1 == bar.top(); break;
            case ALIGN_BOTTOM: touches = r.top() == bar.bottom() + 1; break;
            default: break;
        }
        if (touches) return other;
    }
    return nullptr;
}

// Without a neighbour resized_ stays null, and Drag and EndDrag then do nothing until the next
// press.
void QwiSplitter::StartDrag() {
    moved_ = false;
    resized_ = Neighbour();
    if (!resized_) return;
    bool horizontal = Horizontal();
    QWidget* w = resized_->control;
    startSize_ = horizontal ? w->width() : w->height();
    // The room the aligned controls of this axis leave over.
    int spare = horizontal ? control->parentWidget()->contentsRect().width()
                           : control->parentWidget()->contentsRect().height();
    // The sum takes in the neighbour and the splitter too, as they share the alignment.
    for (QwiObj* c = parent->firstChild; c; c = c->nextSibling) {
        auto* other = dynamic_cast<QwiVisbase*>(c);
        if (!other || !other->control || !other->visible) continue;
        if (horizontal && (other->align == ALIGN_LEFT || other->align == ALIGN_RIGHT))
            spare -= other->control->width();
        if (!horizontal && (other->align == ALIGN_TOP || other->align == ALIGN_BOTTOM))
            spare -= other->control->height();
    }
    // In a parent 400 wide with a neighbour of 100 and a bar of 3, spare is 297 and the limit 100
    // + 297 - 30 = 367, which leaves 30. The max keeps the upper bound from falling below the
    // lower one, as std::clamp requires.
    maximumSize_ = std::max(minimumSize, startSize_ + spare - minimumSize);
}

void QwiSplitter::Drag(QPoint moved) {
    if (!resized_) return;
    int delta = 0;
    switch (align) {
        case ALIGN_LEFT: delta = moved.x(); break;
        case ALIGN_RIGHT: delta = -moved.x(); break;
        case ALIGN_TOP: delta = moved.y(); break;
        case ALIGN_BOTTOM: delta = -moved.y(); break;
        default: return;
    }
    // The size is worked out from the size at the press, because `moved` is the whole distance
    // since then. With a start of 100 and a minimum of 30, a move of -90 asks for 10 and gives 30.
    int wanted = std::clamp(startSize_ + delta, minimumSize, maximumSize_);
    QWidget* w = resized_->control;
    int now = Horizontal() ? w->width() : w->height();
    if (wanted == now) return;
    if (Horizontal()) w->resize(wanted, w->height());
    else w->resize(w->width(), wanted);
    moved_ = true;
    LayOutParent();
}

void QwiSplitter::EndDrag() {
    bool changed = resized_ && moved_;
    // The drag state is cleared before the event fires, so a handler finds no drag in progress.
    resized_ = nullptr;
    moved_ = false;
    if (changed) FireEvent(EVENT_CHANGE);
}

const QwiMemberTable& QwiSplitter::Members() {
    using M = QwiSplitter;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 if (n != STYLE_BEVELED && n != STYLE_FLAT) return DOMAIN;
                 o.style = n;
                 apply_style(static_cast<QFrame*>(o.control), o.style);
                 return OK;
             })},
            {MEMBER_LIMIT, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t) {
                 double x = 1, y = 1;
                 o.GetScaleFactors(x, y, false);
                 // The limit is kept in pixels and reported in the object's units, by the
                 // horizontal or vertical scale according to the alignment; SetLimit does the
                 // reverse.
                 return MakeFloatScalar(area, o.minimumSize / (o.Horizontal() ? x : y));
             },
             [](M& o, int, const uint8_t* value) { return o.SetLimit(value); }},
            {MEMBER_COLOUR, MemberType::Integer, nullptr,
             [](M& o, int, const uint8_t* value) { return o.SetBarColour(value); }},
            {MEMBER_ALIGN, MemberType::Integer, nullptr,
             [](M& o, int member, const uint8_t* value) {
                 // The base class stores the new alignment first; the cursor is then chosen from
                 // it, and stays as it was on an error.
                 int rc = QwiVisbase::Members().Set(o, member, value);
                 if (rc == OK) o.control->setCursor(o.Horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
                 return rc;
             }},
        },
        {EVENT_CHANGE});
    return table;
}

int QwiSplitter::SetLimit(const uint8_t* value) {
    double n[2] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    // Room for two numbers lets a pair be counted and refused with LENGTH.
    int rc = GetArrayFloats(value, n, 2, &count);
    if (rc == LENGTH || (rc == OK && count != 1)) return LENGTH;
    if (rc != OK) return rc;
    double x = 1, y = 1;
    GetScaleFactors(x, y, false);
    double pixels = std::trunc(n[0] * (Horizontal() ? x : y));
    // Written as a negated comparison so that NaN is refused too; the bound keeps the conversion
    // to int in range.
    if (!(std::abs(pixels) < 1e9)) return DOMAIN;
    minimumSize = int(pixels);
    return OK;
}

int QwiSplitter::SetBarColour(const uint8_t* value) {
    int32_t first = COLOUR_NOT_GIVEN, second = COLOUR_NOT_GIVEN;
    if (!value) return DOMAIN;
    if (int rc = StoreColours(value, first, second)) return rc;
    // A value that gives only the first colour is accepted and changes nothing.
    if (second == COLOUR_NOT_GIVEN) return OK;
    QColor brush = second == COLOUR_PARENT || second == COLOUR_DEFAULT ? QApplication::palette().color(QPalette::Base)
                                                                       : ColourOfNumber(second);
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, brush);
    control->setPalette(palette);
    // A child widget paints its palette's Window colour by itself only with auto-fill on.
    control->setAutoFillBackground(true);
    control->update();
    return OK;
}
