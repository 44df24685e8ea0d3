// The visible-object and windowed-control bases (see qwi_visbase.h).
#include "frontend/guisys/qwi_visbase.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <cmath>
#include <cstring>

#include "common/char_tables.h"
#include "frontend/core/array_values.h"
#include "frontend/app/key_translation.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/result_codes.h"
#include "frontend/graphics/draw_widget.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;
constexpr int NOT_AVAILABLE = 24;

using namespace kovawin::gui_ids;

// The limit applies when the caption is read; the setter of MEMBER_CAPTION stores the whole text.
constexpr uint32_t CAPTION_LIMIT = 2999;
constexpr uint32_t FORMAT_LIMIT = 255;
constexpr uint32_t FULL_NAME_LIMIT = 360;
// The class ids whose drag starts only from a selected text.
constexpr int CLASS_EDIT = 7;
constexpr int CLASS_RICH_EDIT = 29;
// The widget property that leads from a control to its object.
constexpr char OBJECT_PROPERTY[] = "kovaGuiObject";
// The MIME type of a drag between GUI objects; its data is unused, the
// source is the drag's own source widget.
constexpr char DRAG_MIME_TYPE[] = "application/x-kova-gui-drag";

// Pointer codes and Qt's cursor shapes.
struct PointerRow {
    int code;
    Qt::CursorShape shape;
};
// The order of the rows matters where two codes share a shape: PointerCodeOfShape takes the first
// row with the shape, so the code meant to be reported for it must stand first.
constexpr PointerRow POINTERS[] = {
    {0, Qt::ArrowCursor},          {1, Qt::ArrowCursor},        {2, Qt::CrossCursor},
    {3, Qt::IBeamCursor},          {5, Qt::SizeAllCursor},      {6, Qt::SizeBDiagCursor},
    {7, Qt::SizeVerCursor},        {8, Qt::SizeFDiagCursor},    {9, Qt::SizeHorCursor},
    {10, Qt::UpArrowCursor},       {11, Qt::WaitCursor},        {12, Qt::ForbiddenCursor},
    {13, Qt::BusyCursor},          {14, Qt::WhatsThisCursor},   {30, Qt::DragMoveCursor},
    {31, Qt::ForbiddenCursor},     {32, Qt::SplitHCursor},      {33, Qt::SplitVCursor},
    {34, Qt::BusyCursor},          {35, Qt::PointingHandCursor},
};

// The virtual-key code of a key event: the modifier keys, which the
// keyboard translation leaves unnamed, then the translation's code.  A key
// whose character the APL keyboard delivered as typed text is the key
// being translated.
constexpr int VK_SHIFT = 16, VK_CONTROL = 17, VK_ALT = 18;

// Gives the key's code and, through `modifiers`, the modifiers that belong to it. These are the
// event's own unless the key being translated stands in for a press that has no code of its own. A
// release never takes the translated key, so a release without a code of its own gives 0.
uint16_t virtual_key(const QKeyEvent& event, Qt::KeyboardModifiers& modifiers) {
    modifiers = event.modifiers();
    switch (event.key()) {
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_ALT;
        default: break;
    }
    if (uint16_t key = VirtualKeyOf(event)) return key;
    TranslatedKey translated = KeyBeingTranslated();
    if (event.type() == QEvent::KeyPress && translated.key) modifiers = translated.modifiers;
    return event.type() == QEvent::KeyPress ? translated.key : 0;
}

// Shift 1, Alt 2, Ctrl 4.
int shift_flags(Qt::KeyboardModifiers modifiers) {
    // The flags add up, so Shift with Ctrl gives 1 + 4 = 5.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::AltModifier ? 2 : 0) |
           (modifiers & Qt::ControlModifier ? 4 : 0);
}

// Left 0, right 1, middle 2.
int mouse_button(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton: return 1;
        case Qt::MiddleButton: return 2;
        default: return 0;
    }
}

// Cuts towards zero on both sides: 2.7 gives 2 and -2.7 gives -2.
int truncated(double v) { return int(std::trunc(v)); }

// Climbs from a widget to the nearest ancestor that carries the object property, so an inner part
// of a control, such as a viewport, leads to the control's object. A null widget gives null. A
// control whose object was destroyed has lost the property, so the climb goes on to the object
// around it.
QwiObj* object_of(const QObject* widget) {
    for (const QObject* o = widget; o; o = o->parent()) {
        QVariant v = o->property(OBJECT_PROPERTY);
        // The number was made from a QwiObj pointer in AttachControl and must be read back as that
        // same type.
        if (v.isValid()) return reinterpret_cast<QwiObj*>(v.value<quintptr>());
    }
    return nullptr;
}

// A format as the interpreter's characters; false when the item is not a
// character vector of at most 255 characters.
bool format_text(const uint8_t* item, std::string& text) {
    // One byte more than the limit, for the terminating zero on which the assignment to `text`
    // depends.
    char buffer[FORMAT_LIMIT + 1];
    if (ArrayToRawString(item, buffer, FORMAT_LIMIT) != OK) return false;
    text = buffer;
    return true;
}

std::string limited_name(const QwiObj* object) { return object->GetFullName().substr(0, FULL_NAME_LIMIT); }

}  // namespace

namespace kovawin {

// The first matching row wins: the arrow shape gives 0 and not 1, the busy shape 13 and not 34,
// the forbidden shape 12 and not 31. A shape without a row gives POINTER_DEFAULT.
int PointerCodeOfShape(int shape) {
    for (const PointerRow& row : POINTERS)
        if (row.shape == shape) return row.code;
    return POINTER_DEFAULT;
}

// Failure is -1 because 0 is itself a shape, Qt::ArrowCursor.
int ShapeOfPointerCode(int code) {
    for (const PointerRow& row : POINTERS)
        if (row.code == code) return row.shape;
    return -1;
}

namespace {

// The custom pointers, by code less FIRST_APPLICATION_POINTER.
std::array<std::optional<QCursor>, LAST_APPLICATION_POINTER - FIRST_APPLICATION_POINTER + 1> application_pointers;

}  // namespace

// The caller must pass a code from FIRST_APPLICATION_POINTER to LAST_APPLICATION_POINTER, since
// the code less the first one is used directly as the index. A cursor already in the slot is
// replaced, but controls that show the old one keep it, because they were given a copy.
void SetApplicationPointer(int code, const QCursor& cursor) {
    application_pointers[size_t(code - FIRST_APPLICATION_POINTER)] = cursor;
}

// Null means either a code outside the range or a slot that was never filled. The pointer leads
// into the table itself, so what it points at changes when the same code is set again.
const QCursor* ApplicationPointer(int code) {
    if (code < FIRST_APPLICATION_POINTER || code > LAST_APPLICATION_POINTER) return nullptr;
    const std::optional<QCursor>& slot = application_pointers[size_t(code - FIRST_APPLICATION_POINTER)];
    return slot ? &*slot : nullptr;
}

// Reads a pointer value in either of two forms: a pair of POINTER_FROM_HANDLE and the code of a
// filled application pointer, or one integer. `handle` is written only for the pair, so the caller
// must initialise it. A caller that passes a null `handle` does not take pairs and gets DOMAIN for
// them.
int ReadPointerValue(const uint8_t* value, int32_t* code, int32_t* handle) {
    if (!value) return DOMAIN;
    uint32_t word = 0;
    std::memcpy(&word, value + 8, sizeof word);
    // The type word of the array header decides the form, so an integer vector is always read as a
    // pair and never as a single code.
    if (word == INT_VECTOR_WORD) {
        int32_t pair[2] = {};
        uint32_t count = 0;
        // Every failure to read exactly two integers is reported as LENGTH, whatever code the
        // reading itself gave.
        if (GetArrayIntegers(value, pair, 2, &count) != OK || count != 2) return LENGTH;
        // The pair is checked in full before either result is written, so a refused pair leaves
        // the caller's variables alone.
        if (!handle || pair[0] != POINTER_FROM_HANDLE || !ApplicationPointer(pair[1])) return DOMAIN;
        *code = POINTER_FROM_HANDLE;
        *handle = pair[1];
        return OK;
    }
    if (int rc = GetArraySingleInteger(value, code)) return rc;
    // The code has been stored by now even when -1 is refused, so callers must look at the result
    // before they use it.
    return *code == -1 ? LENGTH : OK;
}

// Turns what ReadPointerValue gave into a cursor. No cursor means that the control should have
// none of its own; this covers unknown codes as well as the default pointer.
std::optional<QCursor> CursorOfPointer(int32_t code, int32_t handle) {
    // Application pointers are tried before the table of shapes. For a pair the handle is looked
    // up, because the code then only says that a handle follows.
    if (const QCursor* cursor = ApplicationPointer(code == POINTER_FROM_HANDLE ? handle : code)) return *cursor;
    int shape = ShapeOfPointerCode(code);
    // POINTER_DEFAULT is caught here even if the table has a shape for it: with no cursor of its
    // own a widget shows its parent's, which a fixed arrow would hide.
    if (shape < 0 || code == POINTER_DEFAULT) return std::nullopt;
    return QCursor(Qt::CursorShape(shape));
}

// True when the two lists share at least one format, compared character for character. An object
// without source formats or without target formats matches nothing.
bool DragFormatsMatch(const Record& source, const Record& target) {
    if (source.empty() || target.empty()) return false;
    for (const uint8_t* s : ItemsOf(source.data())) {
        std::string from;
        // A source item that is not a short enough character vector is passed over, and the
        // remaining items are still tried.
        if (!format_text(s, from)) continue;
        for (const uint8_t* t : ItemsOf(target.data())) {
            std::string to;
            if (!format_text(t, to)) break;
            if (from == to) return true;
        }
    }
    return false;
}

}  // namespace kovawin

// The watcher is a child of the widget it watches and is deleted with it. `owner_` is a plain
// pointer, which is why QwiVisbase::Destroy takes the filter off before the object goes.
QwiWatcher::QwiWatcher(QwiVisbase* owner, QObject* parent) : QObject(parent), owner_(owner) {}

// A true result keeps the event from the watched widget; false lets Qt deliver it as usual.
bool QwiWatcher::eventFilter(QObject* watched, QEvent* event) { return owner_->WidgetEvent(watched, event); }

QwiVisbase::QwiVisbase(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    name = object_name;
    visible = true;
    showable = true;
}

void QwiVisbase::AttachControl(QWidget* widget) {
    control = widget;
    // The cast to QwiObj* comes before the cast to a number because object_of reads the number
    // back as a QwiObj*; the address of a derived class need not be the same.
    widget->setProperty(OBJECT_PROPERTY, QVariant::fromValue(reinterpret_cast<quintptr>(static_cast<QwiObj*>(this))));
    watcher_ = new QwiWatcher(this, widget);
    widget->installEventFilter(watcher_);
    // Without tracking, Qt sends moves only while a button is held, and EVENT_MOUSE_MOVE would not
    // fire for a pointer that merely passes over.
    widget->setMouseTracking(true);
}

void QwiVisbase::Open() {
    // Read before the base call so that opening an object that is already open does not lay out
    // its children again.
    bool was_open = opened;
    QwiObj::Open();
    // No growth is passed, so only aligned children are placed and anchored ones stay where they
    // were created.
    if (!was_open && control && visible) LayoutChildren(0, 0);
}

void QwiVisbase::Destroy() {
    // The control outlives the object until its deletion comes round: its
    // events must no longer reach the object.
    if (control && watcher_) control->removeEventFilter(watcher_);
    // Setting an invalid value removes the property, so object_of no longer finds this object.
    // StartDrag relies on that to notice that the object went away during the drag.
    if (control) control->setProperty(OBJECT_PROPERTY, QVariant());
    watcher_ = nullptr;
    // The base comes last because the steps above still need `control`.
    QwiObj::Destroy();
}

QPoint QwiVisbase::ControlPosition() const { return control->pos(); }

void QwiVisbase::MoveControl(QPoint place) { control->move(place); }

void QwiVisbase::ResizeControl(QSize size) { control->resize(size); }

// The caption is kept as the widget's window title, which Qt stores for child widgets too although
// they have no title bar.
QString QwiVisbase::Caption() const { return control ? control->windowTitle() : QString(); }

void QwiVisbase::SetCaption(const QString& text) {
    if (control) control->setWindowTitle(text);
}

// A colour given as COLOUR_DEFAULT goes back to the inherited one, because each call starts afresh
// from the parent's palette and not from the control's present one. Earlier colours are therefore
// not kept: both must be passed on every call.
void QwiVisbase::ApplyColours(int32_t fore, int32_t back) {
    if (!control) return;
    QPalette palette = control->parentWidget() ? control->parentWidget()->palette() : QApplication::palette();
    if (fore != COLOUR_DEFAULT) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, ColourOfNumber(fore));
    }
    if (back != COLOUR_DEFAULT) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            palette.setColor(role, ColourOfNumber(back));
    }
    control->setPalette(palette);
    // Qt does not fill the background of a child widget by itself; without a colour of its own the
    // control leaves its parent's background showing.
    control->setAutoFillBackground(back != COLOUR_DEFAULT);
}

// An object that waits to be opened is opened first, so that it does not come after the one shown
// here. Before this object itself is open, only the wish to be visible is recorded, with no event
// and no change to the control.
void QwiVisbase::ShowObject() {
    if (System()->pendingOpen) {
        QwiObj* waiting = System()->pendingOpen;
        waiting->Open();
    }
    visible = true;
    if (!opened) return;
    // The event fires while the control is still hidden, so a handler can prepare it before it
    // appears.
    FireEvent(EVENT_SHOW);
    if (control) {
        control->setVisible(true);
        // Only windows, dialogs and documents take the focus when shown; showing another kind of
        // control leaves the focus where the user has it.
        if ((classId == CLASS_WINDOW || classId == CLASS_DIALOG || classId == CLASS_DOCUMENT) && control->isEnabled())
            control->setFocus();
    }
}

void QwiVisbase::HideObject() {
    // Ends the modal state while the control is still shown, ahead of the event and the hiding.
    EndModal();
    visible = false;
    if (opened) {
        FireEvent(EVENT_HIDE);
        if (control) control->setVisible(false);
    }
    setFlags[MEMBER_VISIBLE] = 1;
}

// The setter behind "visible". Unlike ShowObject it neither opens a waiting object nor moves the
// focus when it shows the control.
void QwiVisbase::SetVisibleFlag(bool on) {
    if (on) {
        visible = true;
        if (opened) {
            FireEvent(EVENT_SHOW);
            if (control) control->setVisible(true);
        }
        return;
    }
    EndModal();
    visible = false;
    FireEvent(EVENT_HIDE);
    if (control) control->setVisible(false);
}

// Places the child controls after this control grew by `dw` and `dh` pixels, negative when it
// shrank. The first pass moves or stretches unaligned children by that growth; the second docks
// aligned children from the present size alone. Callers pass 0, 0 when only the docking has to be
// done again, and calling it repeatedly that way changes nothing.
void QwiVisbase::LayoutChildren(int dw, int dh) {
    if (!control) return;
    // The area not yet taken: each docked child cuts its strip off, and the next one is fitted
    // into what remains.
    QRect free = control->contentsRect();
    // Anchored children keep their distances to the anchored sides.
    for (QwiObj* c = firstChild; c; c = c->nextSibling) {
        auto* child = dynamic_cast<QwiVisbase*>(c);
        if (!child || !child->control || child->align != ALIGN_NONE || (dw == 0 && dh == 0)) continue;
        QRect r = child->control->geometry();
        // Works on one axis at a time. With a growth of 20, a child at 10 with an extent of 50
        // gets an extent of 70 when both sides are anchored, moves to 30 with the far side only,
        // to 20 with neither, and stays put with the near side only.
        auto follow = [](bool near_side, bool far_side, int grow, int& position, int& extent) {
            if (near_side && far_side) extent = std::max(0, extent + grow);
            else if (far_side) position += grow;
            else if (!near_side) position += grow / 2;
        };
        int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // The anchors are ordered top, left, bottom, right, so the horizontal axis uses 1 and 3
        // and the vertical axis 0 and 2.
        follow(child->anchors[1], child->anchors[3], dw, x, w);
        follow(child->anchors[0], child->anchors[2], dh, y, h);
        child->control->setGeometry(x, y, w, h);
    }
    // Aligned children take the edges in turn: top, bottom, left, right,
    // then the rest of the area.
    for (int edge : {ALIGN_TOP, ALIGN_BOTTOM, ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CLIENT}) {
        // Edges form the outer loop, so a top child spans the full width even if a left child was
        // created before it. In an area of 200 by 100, a top child 20 high leaves a left child the
        // rows from 20 down, 80 high. Children on the same edge stack in child order.
        for (QwiObj* c = firstChild; c; c = c->nextSibling) {
            auto* child = dynamic_cast<QwiVisbase*>(c);
            // A hidden child takes no strip, so its neighbours move into its place.
            if (!child || !child->control || child->align != edge || !child->visible) continue;
            QWidget* w = child->control;
            switch (edge) {
                case ALIGN_TOP:
                    w->setGeometry(free.left(), free.top(), free.width(), w->height());
                    free.setTop(free.top() + w->height());
                    break;
                case ALIGN_BOTTOM:
                    // QRect::bottom() is the last row inside the area, hence the 1 added. With
                    // rows 0 to 99 and a child 20 high, the child starts at 99 + 1 - 20 = 80, and
                    // the free area then ends at row 79.
                    w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
                    free.setBottom(free.bottom() - w->height());
                    break;
                case ALIGN_LEFT:
                    w->setGeometry(free.left(), free.top(), w->width(), free.height());
                    free.setLeft(free.left() + w->width());
                    break;
                case ALIGN_RIGHT:
                    // As at the bottom edge, right() is the last column inside the area, so 1 is
                    // added to reach the edge.
                    w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), free.height());
                    free.setRight(free.right() - w->width());
                    break;
                // ALIGN_CLIENT does not reduce the free area, so several such children all get the
                // same rectangle and lie on top of each other.
                default: w->setGeometry(free); break;
            }
        }
    }
}

// Reports a mouse event first to the object's window and then to the object. `point` is relative
// to `widget`; both receive it relative to the window's control, row before column. An object
// without a window reports the point unchanged.
void QwiVisbase::MouseEvent(int eventId, QWidget* widget, QPoint point, int button, int shift) {
    QPoint at = point;
    if (window && window->control && widget != window->control) at = widget->mapTo(window->control, point);
    // When the object is itself the window, this call is left out so that the event fires once.
    if (window && window != this) window->FireEvent(eventId, at.y(), at.x(), button, shift);
    FireEvent(eventId, at.y(), at.x(), button, shift);
}

// Runs a whole drag, from the start event to the end event, and returns only when the drag is
// over. Whether a target takes it is decided in WidgetEvent by comparing the objects' format
// lists, not by the data carried here.
void QwiVisbase::StartDrag() {
    // Qt deletes the drag object itself once the drag has ended, and the mime data belongs to the
    // drag.
    auto* drag = new QDrag(control);
    auto* mime = new QMimeData;
    mime->setData(DRAG_MIME_TYPE, QByteArray());
    drag->setMimeData(mime);
    FireEvent(EVENT_DRAG_START);
    // The drag runs its own event loop, in which APL code may destroy the
    // object: its control then no longer leads to it.
    QPointer<QWidget> source = control;
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    // Two cases end here: the control was deleted, or it still exists but Destroy took its
    // property away. `this` is only compared as an address, and no member may be touched before
    // the test has passed.
    if (!source || object_of(source) != this) return;
    // The target widget is null when the drop landed on no widget of this application; the name is
    // then empty and the event carries 0.
    QwiObj* target = object_of(drag->target());
    // Set before the event so that a handler can read the name through "droptarget".
    dropTargetName = target ? limited_name(target) : std::string();
    FireEvent(EVENT_DRAG_END, target ? target->tie : 0);
}

// Turns the control's Qt events into object events. False lets the control handle the event as
// well; true means it was dealt with here. Events of other widgets are declined, which is why
// ViewportMouse::ForwardMouse passes the control itself as the watched widget.
bool QwiVisbase::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched != control) return false;
    switch (event->type()) {
        case QEvent::Resize: {
            auto* e = static_cast<QResizeEvent*>(event);
            // The first resize has no valid old size, so there is no growth to pass on and
            // anchored children must not be shifted.
            if (e->oldSize().isValid())
                LayoutChildren(e->size().width() - e->oldSize().width(), e->size().height() - e->oldSize().height());
            else
                LayoutChildren(0, 0);
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            QPoint point = e->position().toPoint();
            // A press that a child left unused reaches its parent too: it
            // was reported by the child's object already.
            if (QWidget* under = control->childAt(point); under && object_of(under) != this) return false;
            int shift = shift_flags(e->modifiers());
            if (event->type() == QEvent::MouseButtonDblClick) {
                // Qt sends the second press of a double click as this event only, so no
                // EVENT_MOUSE_DOWN fires for it and it does not prepare a drag.
                FireEvent(EVENT_DBLCLICK);
            } else if (event->type() == QEvent::MouseButtonPress) {
                // Only the left button prepares a drag; pressing another button cancels one that
                // was prepared.
                pressed_ = e->button() == Qt::LeftButton;
                pressPoint_ = point;
                MouseEvent(EVENT_MOUSE_DOWN, control, point, mouse_button(e->button()), shift);
            } else if (event->type() == QEvent::MouseButtonRelease) {
                pressed_ = false;
                MouseEvent(EVENT_MOUSE_UP, control, point, mouse_button(e->button()), shift);
            } else {
                MouseEvent(EVENT_MOUSE_MOVE, control, point, 0, shift);
                // A drag starts once the pointer has gone far enough from the press, counted as
                // columns plus rows. With a distance of 10, a press at (5, 5) and a move to (11,
                // 9) give 6 + 4 = 10 and start it.
                if (pressed_ && !sourceFormats.empty() &&
                    (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
                    // Cleared before the drag runs, because the release that ends a drag does not
                    // come here as a mouse release; left set, the next plain move would start
                    // another drag.
                    pressed_ = false;
                    bool needs_selection = classId == CLASS_EDIT || classId == CLASS_RICH_EDIT;
                    if (!needs_selection || control->property("selectedText").toString().size() > 0) StartDrag();
                    return true;
                }
            }
            return false;
        }
        // The filter runs ahead of the control, so the event fires before the control has painted
        // itself.
        case QEvent::Paint: FireEvent(EVENT_PAINT); return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag-enter event is derived from the drag-move event in Qt, so this cast holds for
            // both cases.
            auto* e = static_cast<QDragMoveEvent*>(event);
            // A drag from another application has no source widget, gives null here and is refused
            // below.
            auto* source = dynamic_cast<QwiVisbase*>(object_of(e->source()));
            if (!source || !DragFormatsMatch(source->sourceFormats, targetFormats)) {
                // Refused and also kept from the control, whose own handling might otherwise
                // accept the drag.
                e->ignore();
                return true;
            }
            // Stored ahead of the event so that its handler can read "dragsource".
            dragSourceName = limited_name(source);
            FireEvent(event->type() == QEvent::DragEnter ? EVENT_DRAG_ENTER : EVENT_DRAG_OVER, source->tie);
            e->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave: FireEvent(EVENT_DRAG_LEAVE); return false;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            QwiObj* source = object_of(e->source());
            // The formats are not compared again: Qt delivers a drop only after the drag was
            // accepted over the control, and that took a match.
            dragSourceName = source ? limited_name(source) : std::string();
            FireEvent(EVENT_DRAG_DROP, source ? source->tie : 0);
            e->acceptProposedAction();
            return true;
        }
        default: return false;
    }
}

// Sets position and size from numbers given row before column: "where" takes y x or y x h w, the
// other members take h w. The numbers are multiplied by the same scale factors by which
// geometry_result divides.
int QwiVisbase::SetGeometryMember(int member, const uint8_t* value) {
    double x = 1, y = 1;
    GetScaleFactors(x, y, member != MEMBER_SIZE);
    double numbers[4] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    int rc = GetArrayFloats(value, numbers, 4, &count);
    if (rc != OK) return rc;
    bool where = member == MEMBER_WHERE;
    if (where ? (count != 2 && count != 4) : count != 2) return LENGTH;
    const double* extent = numbers;
    if (where) {
        MoveControl(QPoint(truncated(numbers[1] * x), truncated(numbers[0] * y)));
        // Two numbers for "where" move the control and leave its size alone.
        if (count == 2) return OK;
        extent = numbers + 2;
    }
    int height = truncated(extent[0] * y), width = truncated(extent[1] * x);
    // The test comes after truncation, so with a factor of 1 a height of -0.4 becomes 0 and is
    // accepted, while -1 is refused.
    if (height < 0 || width < 0) return DOMAIN;
    ResizeControl(QSize(width, height));
    return OK;
}

// Takes height and width, both in the object's own units and neither negative.
int QwiVisbase::SetLimit(int member, const uint8_t* value) {
    double numbers[2] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    if (int rc = GetArrayFloats(value, numbers, 2, &count)) return rc;
    if (count != 2) return LENGTH;
    if (numbers[0] < 0 || numbers[1] < 0) return DOMAIN;
    double x = 1, y = 1;
    GetScaleFactors(x, y, false);
    int height = truncated(numbers[0] * y), width = truncated(numbers[1] * x);
    if (member == MEMBER_MAXSIZE) {
        // A maximum of 0 stands for no limit, which Qt expresses as QWIDGETSIZE_MAX; limit_result
        // turns it back into 0. Each dimension is decided separately, so a height can be limited
        // while the width is not.
        control->setMaximumHeight(height == 0 ? QWIDGETSIZE_MAX : height);
        control->setMaximumWidth(width == 0 ? QWIDGETSIZE_MAX : width);
    } else {
        control->setMinimumHeight(height);
        control->setMinimumWidth(width);
    }
    return OK;
}

// Stores a character vector or a nested vector as the list of formats. Formats that are refused
// leave the old ones in place.
int QwiVisbase::SetFormats(Record& formats, const uint8_t* value) {
    if (!value) return DOMAIN;
    uint32_t word = 0, count = 0;
    std::memcpy(&word, value + 8, sizeof word);
    std::memcpy(&count, value + 12, sizeof count);
    // A vector without elements clears the list, whatever the low half of its type word. The
    // cleared record is what DragFormatsMatch takes as matching nothing and formats_result shows
    // as empty text.
    bool empty_vector = (word >> 16) == 4 && count == 0;
    if (word != CHAR_VECTOR_WORD && word != NESTED_VECTOR_WORD && !empty_vector) return DOMAIN;
    if (empty_vector) formats.clear();
    else formats = CopyRecord(value);
    return OK;
}

namespace {

// Given to both member tables below, whose routines use `control` without testing it.
bool has_control(const QwiObj& object) { return object.control != nullptr; }

// "where", "size" and "extent": in the parent's units but "size", in the
// object's own.
int geometry_result(QwiVisbase& o, int member, uint8_t* area, uint32_t size) {
    double x = 1, y = 1;
    o.GetScaleFactors(x, y, member != MEMBER_SIZE);
    std::vector<double> values;
    QPoint place = o.ControlPosition();
    // Only "where" puts the position in front, giving y x h w; "size" and "extent" give h w.
    if (member == MEMBER_WHERE) values = {place.y() / y, place.x() / x};
    values.push_back(o.control->height() / y);
    values.push_back(o.control->width() / x);
    return WriteRecord(FloatVectorRecord(values), area, size);
}

// "maxsize" and "minsize"; 0 for no limit.
int limit_result(QwiVisbase& o, int member, uint8_t* area, uint32_t size) {
    double x = 1, y = 1;
    o.GetScaleFactors(x, y, false);
    QSize limit = member == MEMBER_MAXSIZE ? o.control->maximumSize() : o.control->minimumSize();
    // With a factor of 2, a limit of 300 pixels reads as 150, while Qt's largest size reads as 0.
    auto unit = [](int pixels, double factor) { return pixels >= QWIDGETSIZE_MAX ? 0.0 : pixels / factor; };
    return WriteRecord(FloatVectorRecord({unit(limit.height(), y), unit(limit.width(), x)}), area, size);
}

int formats_result(QwiVisbase& o, int member, uint8_t* area, uint32_t size) {
    const Record& formats = member == MEMBER_SOURCEFORMATS ? o.sourceFormats : o.targetFormats;
    if (formats.empty()) return MakeCharVector(area, "", size);
    // Checked before anything is written; the caller is told the number of bytes the formats need.
    if (formats.size() > size) return o.TooLarge(formats.size());
    return WriteRecord(formats, area, size);
}

int anchors_result(QwiVisbase& o, uint8_t* area, uint32_t size) {
    // A header of 16 bytes followed by 4 bytes for each flag: four flags make a record of 32
    // bytes.
    Record record(16 + 4 * o.anchors.size());
    // The flags are widened to 32-bit integers first, because the record is filled by copying raw
    // integers.
    std::vector<int32_t> flags(o.anchors.begin(), o.anchors.end());
    uint32_t header[4] = {0, uint32_t(record.size()), INT_VECTOR_WORD, uint32_t(flags.size())};
    std::memcpy(record.data(), header, sizeof header);
    std::memcpy(record.data() + 16, flags.data(), 4 * flags.size());
    return WriteRecord(record, area, size);
}

int set_anchors(QwiVisbase& o, const uint8_t* value) {
    int32_t flags[4] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    if (int rc = GetArrayIntegers(value, flags, 4, &count)) return rc;
    if (count != 4) return LENGTH;
    // All four flags are checked before the first is stored, so a refused value leaves the anchors
    // as they were. New anchors move nothing by themselves; they count from the next resize.
    for (int32_t f : flags)
        if (f != 0 && f != 1) return DOMAIN;
    for (size_t i = 0; i < o.anchors.size(); ++i) o.anchors[i] = flags[i] != 0;
    return OK;
}

int set_pointer(QwiVisbase& o, const uint8_t* value) {
    int32_t code = 0, handle = 0;
    if (int rc = ReadPointerValue(value, &code, &handle)) return rc;
    // An application code is kept as the pointer code by its range alone, whether or not its slot
    // has been filled. A code that is neither in that range nor in the table is no error: it reads
    // back as the default pointer.
    bool application = code >= FIRST_APPLICATION_POINTER && code <= LAST_APPLICATION_POINTER;
    // A cursor installed from a handle shows as the default pointer.
    o.pointerCode =
        code != POINTER_FROM_HANDLE && (ShapeOfPointerCode(code) >= 0 || application) ? code : POINTER_DEFAULT;
    if (std::optional<QCursor> cursor = CursorOfPointer(code, handle)) o.control->setCursor(*cursor);
    else o.control->unsetCursor();
    return OK;
}

// "screentoclient" and "clienttoscreen": the point mapped, as the pending
// result.
int map_point(QwiVisbase& o, int member, const uint8_t* value) {
    int32_t point[2] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    if (int rc = GetArrayIntegers(value, point, 2, &count)) return rc;
    if (count != 2) return LENGTH;
    // APL code gives the row first, QPoint takes the column first; the result below is swapped
    // back.
    QPoint given(point[1], point[0]);
    QPoint p = member == MEMBER_SCREENTOCLIENT ? o.control->mapFromGlobal(given) : o.control->mapToGlobal(given);
    Record record(16 + 8);
    MakeIntegerPair(record.data(), p.y(), p.x());
    // These members are reached as setters, which return only a code, so the mapped point is left
    // behind as the pending result.
    o.SetPendingResult(std::move(record));
    return OK;
}

}  // namespace

const QwiMemberTable& QwiVisbase::Members() {
    using M = QwiVisbase;
    // Built on the first call and shared by all objects, with the base class's table as the one
    // behind it. A row that holds only an id has neither getter nor setter here.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_WHERE, MemberType::Number, &geometry_result,
             [](M& o, int member, const uint8_t* value) { return o.SetGeometryMember(member, value); }},
            {MEMBER_SIZE, MemberType::Number, &geometry_result,
             [](M& o, int member, const uint8_t* value) { return o.SetGeometryMember(member, value); }},
            {MEMBER_EXTENT, MemberType::Number, &geometry_result,
             [](M& o, int member, const uint8_t* value) { return o.SetGeometryMember(member, value); }},
            {MEMBER_MAXSIZE, MemberType::Number, &limit_result,
             [](M& o, int member, const uint8_t* value) { return o.SetLimit(member, value); }},
            {MEMBER_MINSIZE, MemberType::Number, &limit_result,
             [](M& o, int member, const uint8_t* value) { return o.SetLimit(member, value); }},
            {MEMBER_ENABLED, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.control->isEnabled(); }),
             BooleanSetter<M>([](M& o, bool on) { o.control->setEnabled(on); })},
            {MEMBER_VISIBLE, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.visible; }),
             IntegerSetter<M>([](M& o, int32_t on) {
                 // Not a Boolean setter because -1 is allowed too; both -1 and 0 hide the object.
                 if (on < -1 || on > 1) return DOMAIN;
                 o.SetVisibleFlag(on == 1);
                 return OK;
             })},
            {MEMBER_CAPTION, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // Cut before the conversion, so the limit counts Unicode units and not APL
                 // characters.
                 return MakeCharVector(area, AplOfUnicode(o.Caption().left(CAPTION_LIMIT)).c_str(), size);
             },
             [](M& o, int, const uint8_t* value) {
                 QString text;
                 if (int rc = WholeText(value, text)) return rc;
                 o.SetCaption(text);
                 return OK;
             }},
            {MEMBER_TOOLTIP, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return MakeCharVector(area, AplOfUnicode(o.control->toolTip()).c_str(), size);
             },
             [](M& o, int, const uint8_t* value) {
                 QString text;
                 if (int rc = WholeText(value, text)) return rc;
                 o.control->setToolTip(text);
                 return OK;
             }},
            {MEMBER_COLOUR, MemberType::Integer, nullptr,
             [](M& o, int, const uint8_t* value) {
                 int32_t fore = 0, back = 0;
                 if (int rc = o.SetColours(value, fore, back)) return rc;
                 o.ApplyColours(fore, back);
                 return OK;
             }},
            {MEMBER_SCALE},
            {MEMBER_UNITS},
            {MEMBER_AQUAADJUST},
            {MEMBER_CLICK},
            {MEMBER_RESIZE},
            {MEMBER_DRAGSOURCE, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return MakeCharVector(area, o.dragSourceName.c_str(), size); }},
            {MEMBER_DROPTARGET, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return MakeCharVector(area, o.dropTargetName.c_str(), size); }},
            {MEMBER_SOURCEFORMATS, MemberType::Any, &formats_result,
             [](M& o, int, const uint8_t* value) { return o.SetFormats(o.sourceFormats, value); }},
            {MEMBER_TARGETFORMATS, MemberType::Any, &formats_result,
             [](M& o, int, const uint8_t* value) {
                 int rc = o.SetFormats(o.targetFormats, value);
                 // Qt sends no drag events to a widget that does not accept drops. Acceptance is
                 // not taken back when the formats are cleared, but every drag is then refused
                 // because an empty list matches nothing.
                 if (rc == OK && !o.targetFormats.empty()) o.control->setAcceptDrops(true);
                 return rc;
             }},
            {MEMBER_ANCHORS, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) { return anchors_result(o, area, size); },
             [](M& o, int, const uint8_t* value) { return set_anchors(o, value); }},
            {MEMBER_ALIGN, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.align; }),
             IntegerSetter<M>([](M& o, int32_t code) {
                 if (code < ALIGN_CLIENT || code > ALIGN_RIGHT) return DOMAIN;
                 o.align = code;
                 // The parent docks its children again at once. The cast gives null when there is
                 // no parent or it is not a visible object, and then nothing has to be laid out.
                 if (auto* holder = dynamic_cast<QwiVisbase*>(o.parent)) holder->LayoutChildren(0, 0);
                 return OK;
             })},
            {MEMBER_POINTER, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.pointerCode; }),
             [](M& o, int, const uint8_t* value) { return set_pointer(o, value); }},
            {MEMBER_AUTODRAW, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.autoDraw; }),
             BooleanSetter<M>([](M& o, bool on) {
                 o.autoDraw = on;
                 if (DrawWidget* surface = o.DrawSurface()) surface->SetAutoDraw(o.autoDraw);
                 // Turning drawing on asks for a repaint; turning it off leaves the screen as it
                 // is.
                 if (o.autoDraw) o.control->update();
             })},
            {MEMBER_SHOW, MemberType::Any,
             ActionGetter<M>([](M& o) { o.ShowObject(); })},
            {MEMBER_HIDE, MemberType::Any,
             ActionGetter<M>([](M& o) { o.HideObject(); })},
            {MEMBER_PAINT, MemberType::Any,
             ActionGetter<M>([](M& o) { o.control->repaint(); })},
            {MEMBER_SCREENTOCLIENT, MemberType::Any, nullptr, &map_point},
            {MEMBER_CLIENTTOSCREEN, MemberType::Any, nullptr, &map_point},
        },
        {EVENT_MOUSE_DOWN, EVENT_MOUSE_UP, EVENT_MOUSE_MOVE, EVENT_CLICK, EVENT_DBLCLICK, EVENT_SHOW, EVENT_HIDE,
         EVENT_DRAG_START, EVENT_DRAG_END, EVENT_DRAG_OVER, EVENT_DRAG_DROP, EVENT_DRAG_ENTER, EVENT_DRAG_LEAVE},
        {}, &has_control);
    return table;
}

// The windowed-control base.

QwiVisctrl::QwiVisctrl(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    // A new control goes behind those already there: with three siblings it gets index 3. It does
    // not count itself, so it makes no difference whether the parent already lists it.
    tabIndex = int(TabSiblings().size());
}

// The parent's other windowed controls in tab order, without this one. Objects of other kinds are
// left out, and an object without a parent has no siblings.
std::vector<QwiVisctrl*> QwiVisctrl::TabSiblings() const {
    std::vector<QwiVisctrl*> siblings;
    if (!parent) return siblings;
    for (QwiObj* c = parent->firstChild; c; c = c->nextSibling)
        if (auto* v = dynamic_cast<QwiVisctrl*>(c); v && v != this) siblings.push_back(v);
    // The sort is stable so that controls with equal indexes keep their child order.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const QwiVisctrl* a, const QwiVisctrl* b) { return a->tabIndex < b->tabIndex; });
    return siblings;
}

// The drawing surface is made on first use, so controls that are never drawn on have no overlay.
// Null when there is no control.
QwiDraw* QwiVisctrl::DrawList() {
    if (!control) return nullptr;
    if (!drawSurface_) {
        drawSurface_ = DrawWidget::Overlay(control);
        // The flag may have been set before there was a surface to receive it.
        drawSurface_->SetAutoDraw(autoDraw);
        // A new overlay lies above all earlier widgets in the control, so child controls are
        // raised over it again. Only direct Qt children are raised, since raising works among
        // widgets with the same parent.
        for (QwiObj* c = firstChild; c; c = c->nextSibling)
            if (c->control && c->control->parentWidget() == control) c->control->raise();
    }
    return &drawSurface_->List();
}

// Adds key and focus events and keeps the overlay the size of the control. Every event then goes
// on to the base, whose result decides whether the control sees it; for keys and focus that result
// is false.
bool QwiVisctrl::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == control && drawSurface_ && event->type() == QEvent::Resize)
        drawSurface_->setGeometry(control->rect());
    if (watched == control) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* e = static_cast<QKeyEvent*>(event);
                Qt::KeyboardModifiers modifiers;
                uint16_t key = virtual_key(*e, modifiers);
                bool shift = modifiers & Qt::ShiftModifier, alt = modifiers & Qt::AltModifier,
                     ctrl = modifiers & Qt::ControlModifier;
                bool down = event->type() == QEvent::KeyPress;
                FireEvent(down ? EVENT_KEY_DOWN : EVENT_KEY_UP, VirtualKeyToAplChar(key, true, shift, alt, ctrl),
                          VirtualKeyToAplChar(key, false, shift, alt, ctrl), key, shift_flags(modifiers));
                // The character typed, as the APL font's ANSI code.
                std::string typed = AplOfUnicode(e->text());
                // A typed character is reported only for a press that yields exactly one APL
                // character. Keys without text, such as the arrows, therefore fire EVENT_KEY_DOWN
                // alone. The cast to an unsigned byte keeps codes above 127 from turning negative.
                int ansi = down && typed.size() == 1 ? AplToAnsi(uint8_t(typed[0])) : 0;
                if (ansi) FireEvent(EVENT_KEY_PRESS, ansi, AnsiToApl(uint8_t(ansi)));
                break;
            }
            case QEvent::FocusIn: FireEvent(EVENT_FOCUS); break;
            case QEvent::FocusOut: FireEvent(EVENT_UNFOCUS); break;
            default: break;
        }
    }
    return QwiVisbase::WidgetEvent(watched, event);
}

const QwiMemberTable& QwiVisctrl::Members() {
    using M = QwiVisctrl;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_HANDLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return int32_t(o.control->winId() & 0x7FFFFFFF); })},
            // Qt has no drawing context to give; nothing is taken, so
            // nothing can leak.
            {MEMBER_WINPTR, MemberType::Any, [](M&, int, uint8_t*, uint32_t) { return NOT_AVAILABLE; }},
            {MEMBER_ORDER, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // Counts the siblings with a smaller index, so gaps do not matter: with siblings
                 // at 0, 3 and 7 and this control at 5, the position is 3.
                 int position = 1;
                 for (QwiVisctrl* s : o.TabSiblings())
                     if (s->tabIndex < o.tabIndex) ++position;
                 return MakeIntegerScalar(area, position);
             },
             [](M& o, int, const uint8_t* value) { return o.SetTabOrder(value); }},
            {MEMBER_TABSTOP, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.control->focusPolicy() & Qt::TabFocus; }),
             BooleanSetter<M>([](M& o, bool on) { o.control->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); })},
            {MEMBER_DOUBLEBUFFERED, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.doubleBuffered; }),
             BooleanSetter<M>([](M& o, bool on) { o.doubleBuffered = on; })},
            {MEMBER_FOCUS, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 // Qt remembers a focus request for a hidden widget and grants it when the widget
                 // is shown; the test keeps such a late change of focus from happening.
                 if (o.control->isEnabled() && o.control->isVisible()) o.control->setFocus(Qt::OtherFocusReason);
             })},
            {MEMBER_DRAW},
        },
        {EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_KEY_PRESS, EVENT_FOCUS, EVENT_UNFOCUS}, {}, &has_control);
    return table;
}

// Moves the control to a 1-based place among its siblings, then renumbers them all and passes the
// new order to Qt.
int QwiVisctrl::SetTabOrder(const uint8_t* value) {
    double numbers[1] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    if (int rc = GetArrayFloats(value, numbers, 1, &count)) return rc;
    // An empty value is accepted and leaves the order as it is.
    if (count == 0) return OK;
    std::vector<QwiVisctrl*> order = TabSiblings();
    // A fraction falls between two places: 2.5 rounds up to 3 and becomes index 2, behind the
    // second sibling. Values out of range go to the nearest end, so 0 puts the control first and
    // 99 puts it last.
    int position = std::clamp(int(std::ceil(numbers[0])) - 1, 0, int(order.size()));
    order.insert(order.begin() + position, this);
    // Numbering everyone from 0 closes gaps and removes equal indexes left from before.
    for (size_t i = 0; i < order.size(); ++i) order[i]->tabIndex = int(i);
    // Qt's tab order is a chain built pair by pair, so the pairs must be linked from front to
    // back. Pairs in which either object has no control are skipped.
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i - 1]->control && order[i]->control) QWidget::setTabOrder(order[i - 1]->control, order[i]->control);
    return OK;
}
