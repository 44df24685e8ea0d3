// The window classes (see qwi_window.h).
#include "frontend/guisys/qwi_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/core/task.h"
#include "frontend/graphics/draw_widget.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_menus.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshellwin.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// "visible" of a window: hidden, normal, minimised, maximised.
constexpr int SHOWN_MINIMISED = 2;
constexpr int SHOWN_MAXIMISED = 3;
// "border" bits beside the style.
constexpr int BORDER_STYLE_BITS = 7;
constexpr int BORDER_SYSTEM_MENU = 16;
constexpr int BORDER_MINIMISE_BOX = 64;
constexpr int BORDER_OTHER = 7;
constexpr int BORDER_DIALOG_ALSO = 3;
constexpr uint32_t WINDOW_CAPTION_LIMIT = 1023;
// Qt gives no notice when the user lets go of a window he drags: a move or
// resize counts as ended when the window has kept still this long.
constexpr int SETTLE_MILLISECONDS = 250;
// "arrange": one below the other, side by side, cascaded.
constexpr int ARRANGE_NONE = 0;
constexpr int ARRANGE_ROWS = 1;
constexpr int ARRANGE_COLUMNS = 2;
constexpr int ARRANGE_CASCADE = 3;
// A new window's size in pixels until APL code gives it one.
constexpr int NEW_WINDOW_WIDTH = 400;
constexpr int NEW_WINDOW_HEIGHT = 300;

// The test is a case-sensitive match on the prefix alone, so whatever follows the prefix in the
// name plays no part.
bool is_interpreter_name(const std::string& name) {
    return UnicodeOfApl(name).startsWith(QLatin1String(INTERPRETER_WINDOW_PREFIX));
}

// "Window n" with the smallest n that no top-level window shows.
QString free_window_caption(QwiObj* system) {
    // Only the system's direct children are compared, by the title they show now. With "Window 1"
    // and "Window 3" on show, n = 1 is taken and n = 2 is free, so the result is "Window 2".
    for (int n = 1; n <= INTERPRETER_WINDOW_CAPTIONS; ++n) {
        QString caption = QStringLiteral("Window %1").arg(n);
        bool used = false;
        for (QwiObj* o = system->firstChild; o && !used; o = o->nextSibling)
            if (auto* w = dynamic_cast<QwiWindow*>(o); w && w->control && w->control->windowTitle() == caption)
                used = true;
        if (!used) return caption;
    }
    // With every number up to INTERPRETER_WINDOW_CAPTIONS taken, the caption has no number and may
    // then appear more than once.
    return QStringLiteral("Window");
}

// Both sources of text end up with carriage returns as line ends. QTextCursor::selectedText marks
// paragraph breaks with U+2029 and toPlainText with a newline, so the first replacement brings
// them to one form and the second turns that into what APL code gets.
int text_result(QString text, uint8_t* area, uint32_t size) {
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return MakeCharVector(area, AplOfUnicode(text).c_str(), size);
}

}  // namespace

QwiDraw* QwiWindow::DrawList() { return &DrawSurface()->List(); }

// The cast is unchecked and holds because the constructor attaches a DrawWidget as the control. A
// class derived from this one must keep that widget as its control.
DrawWidget* QwiWindow::DrawSurface() const { return static_cast<DrawWidget*>(control); }

// Builds the widget hidden. Under an MDI window it is wrapped in a frame inside the area;
// otherwise it is a top-level widget, owned by the parent's widget unless the parent is the system
// object.
QwiWindow::QwiWindow(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    classId = CLASS_WINDOW;
    QWidget* owner_widget = parent_object && parent_object->classId != CLASS_SYSTEM ? parent_object->control : nullptr;
    auto* frame_window = dynamic_cast<QwiMDIWindow*>(parent_object);
    isMdiChild = frame_window != nullptr;
    // The client area shows the window's drawing list.
    auto* form = new DrawWidget(isMdiChild ? nullptr : owner_widget);
    if (isMdiChild) {
        mdiFrame_ = frame_window->Area()->addSubWindow(form);
        // A frame that addSubWindow makes itself deletes itself on close by default. Here its life
        // is tied to the object, and Destroy schedules the deletion.
        mdiFrame_->setAttribute(Qt::WA_DeleteOnClose, false);
        mdiFrame_->hide();
    } else {
        // A widget with a parent would otherwise be embedded in the parent's client area; the flag
        // makes it a separate window that the parent still owns.
        form->setWindowFlag(Qt::Window);
    }
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(NEW_WINDOW_WIDTH, NEW_WINDOW_HEIGHT);
    form->setWindowTitle(is_interpreter_name(object_name) ? free_window_caption(System())
                                                          : UnicodeOfApl(object_name));
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, Qt::white);
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    foreColour = backColour = COLOUR_DEFAULT;
    AttachControl(form);
    // The timer is a child of the form, so it is deleted with it. Its callback uses this object,
    // which is why Destroy stops it first.
    settle_ = new QTimer(form);
    settle_->setSingleShot(true);
    settle_->setInterval(SETTLE_MILLISECONDS);
    QObject::connect(settle_, &QTimer::timeout, [this] { Settled(); });
}

void QwiWindow::Open() {
    // Read before the base call, so that opening a window that is open already does not bring it
    // to the front again.
    bool was_open = opened;
    QwiVisbase::Open();
    if (!was_open && visible && control) {
        // The keyboard stays where the user types; a click, "focus" or
        // "wait" gives it to the window.
        control->raise();
    }
}

void QwiWindow::Close(bool now) {
    // Modal state is handed back only for an immediate close, and before the base class closes the
    // window. For a window that is not modal the call does nothing.
    if (now) EndModal();
    QwiVisbase::Close(now);
}

void QwiWindow::ForgetImageList(QwiImageList* list) {
    if (menuImageList != list) return;
    // The field is cleared before the menus refresh, so that they cannot reach the outgoing list
    // through it. RemoveUser is not called here, since it is the list itself that is letting go.
    menuImageList = nullptr;
    RefreshMenuImages();
}

void QwiWindow::RefreshMenuImages() {
    for (QwiObj* c = firstChild; c; c = c->nextSibling)
        if (auto* menu = dynamic_cast<QwiMenu*>(c)) menu->RefreshImages();
}

QMenuBar* QwiWindow::MenuBar(bool make) {
    if (menuBar || !make) return menuBar;
    // There are three cases: a window inside an MDI window uses its parent, an MDI window uses
    // itself, and any other window gets null and holds the bar in its own control.
    auto* frame_window = dynamic_cast<QwiMDIWindow*>(isMdiChild ? parent : this);
    menuBar = MakeMenuBar(isMdiChild && frame_window ? frame_window->control : control, !frame_window);
    // Several bars can share the MDI window's control, so it decides which one shows. The field
    // must be set by now, because that choice reads it.
    if (frame_window) frame_window->ShowActiveMenuBar();
    return menuBar;
}

// Inside an MDI window it is the frame that moves within the area; the control only has a fixed
// place inside the frame. MoveControl makes the same distinction.
QPoint QwiWindow::ControlPosition() const { return mdiFrame_ ? mdiFrame_->pos() : control->pos(); }

void QwiWindow::MoveControl(QPoint place) {
    if (mdiFrame_) mdiFrame_->move(place);
    else control->move(place);
}

// The size given is that of the client area, without borders or title.
void QwiWindow::ResizeControl(QSize size) {
    if (!mdiFrame_) {
        control->resize(size);
        return;
    }
    // The frame keeps its borders and title around the client area.
    if (mdiFrame_->layout()) mdiFrame_->layout()->activate();
    // The difference between frame and control is the room the borders take, which is why the
    // layout is activated first: a stale control size would give a wrong difference. With a frame
    // of 410 x 330 around a control of 400 x 300, asking for 500 x 200 makes the frame 510 x 230.
    mdiFrame_->resize(size + (mdiFrame_->size() - control->size()));
    control->resize(size);
}

// Everything that refers to this window from outside (timer, image list, modal chain) is undone
// before the base class takes the object down.
void QwiWindow::Destroy() {
    settle_->stop();
    if (menuImageList) menuImageList->RemoveUser(this);
    menuImageList = nullptr;
    EndModal();
    // What is needed after the base call is copied into locals first, so that no member of this
    // object is read once QwiVisbase::Destroy has run.
    QMdiSubWindow* frame = mdiFrame_;
    // A window inside an MDI window keeps its menu bar there: it goes once
    // the menus in it have gone with the window's children.
    QMenuBar* kept_bar = isMdiChild ? menuBar : nullptr;
    auto* frame_window = isMdiChild ? dynamic_cast<QwiMDIWindow*>(parent) : nullptr;
    QwiVisbase::Destroy();
    // Deletion is deferred because Destroy can be called from within an event of this very window,
    // as WidgetEvent does on a close.
    if (frame) frame->deleteLater();
    if (kept_bar) {
        // The bar belongs to the MDI window's control and would outlive this window. It is deleted
        // at once, so that the search for bars in ShowActiveMenuBar no longer finds it.
        delete kept_bar;
        if (frame_window) frame_window->ShowActiveMenuBar();
    }
}

void QwiWindow::ApplyColours(int32_t fore, int32_t back) {
    QwiVisbase::ApplyColours(fore, back);
    control->setAutoFillBackground(true);
    // Children that take their colours from the window take them anew.
    for (QwiObj* c = firstChild; c; c = c->nextSibling) c->SetProperty(MEMBER_COLOUR, nullptr);
}

void QwiWindow::ApplyBorder() {
    // CustomizeWindowHint switches off the default title bar hints, so the title, system menu and
    // boxes appear only where the lines below ask for them.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (borderStyle == BORDER_TOOL || borderStyle == BORDER_SIZEABLE_TOOL) flags = Qt::Tool | Qt::CustomizeWindowHint;
    if (borderStyle == BORDER_NONE) flags |= Qt::FramelessWindowHint;
    else flags |= Qt::WindowTitleHint;
    if (systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // A dialog border never shows the boxes, even while minMaxBoxes is set; the "border" getter
    // leaves the bit out in the same case.
    if (minMaxBoxes && borderStyle != BORDER_DIALOG) flags |= Qt::WindowMinMaxButtonsHint;
    QWidget* frame = mdiFrame_ ? static_cast<QWidget*>(mdiFrame_) : control;
    // Only the window type bits are replaced and the hints stay. With the type Window or Tool the
    // frame would leave the MDI area and become a top-level window.
    if (mdiFrame_) flags = (flags & ~Qt::WindowType_Mask) | Qt::SubWindow;
    // setWindowFlags hides a visible widget, so the state is noted beforehand and the frame shown
    // again afterwards.
    bool shown = frame->isVisible();
    frame->setWindowFlags(flags);
    if (shown) frame->show();
}

namespace {

// The task's own windows follow the modal state: disabled while a window
// of the GUI system is modal, enabled again when none is.
void tell_shell(QwiSystem* system, int code) {
    // A task may have no shell; the message is then dropped silently.
    if (system && system->task && system->task->shell) system->task->shell->SendShellMessage(KIND_NONE, code, 0, 0);
}

}  // namespace

// Sets up the modal state and returns; no event loop runs here. The state lasts until EndModal,
// which Close and Destroy call.
void QwiWindow::Wait() {
    QwiSystem* system = System();
    // This is the root class's Open, not the override in this class: showing, raising and
    // activating are done by the lines below.
    if (!opened) QwiObj::Open();
    visible = true;
    control->show();
    if (system->pendingOpen == this) system->pendingOpen = nullptr;
    // A second "wait" on the same window must not link it to itself, or EndModal would hand the
    // modal state back to the window that is ending. If A waits and then B, B remembers A; ending
    // B makes A modal again, and ending A leaves none.
    if (system->modalWindow != this) {
        previousModal = system->modalWindow;
        system->modalWindow = this;
    }
    tell_shell(system, SM_DISABLE);
    for (QwiObj* o = system->firstChild; o; o = o->nextSibling)
        if (o != this && o->classId == CLASS_WINDOW && o->control) o->control->setEnabled(false);
    // An earlier modal window may have disabled this one, and the loop above skips it, so it is
    // enabled explicitly.
    control->setEnabled(true);
    control->raise();
    control->activateWindow();
}

void QwiWindow::EndModal() {
    QwiSystem* system = System();
    // Callers need not know whether the window is modal: for any but the current modal window
    // nothing changes.
    if (system->modalWindow != this) return;
    system->modalWindow = previousModal;
    previousModal = nullptr;
    if (!system->modalWindow) {
        tell_shell(system, SM_ENABLE);
        for (QwiObj* o = system->firstChild; o; o = o->nextSibling)
            if (o->classId == CLASS_WINDOW && o->control) o->control->setEnabled(true);
        return;
    }
    // An earlier modal window takes over again. Only that one is enabled; the other windows and
    // the shell stay disabled on its behalf.
    QWidget* previous = system->modalWindow->control;
    if (previous) {
        previous->setEnabled(true);
        previous->raise();
    }
}

// Runs when the settle timer expires and compares the window with its last resting state. A window
// dragged away and back before it rests raises nothing. The move event passes the vertical
// position first: coming to rest at x = 120, y = 80 sends 80, 120.
void QwiWindow::Settled() {
    QSize size = control->size();
    QPoint position = control->pos();
    if (size != settledSize_) FireEvent(EVENT_RESIZE, size.width(), size.height());
    else if (position != settledPosition_) FireEvent(EVENT_MOVE, position.y(), position.x());
    settledSize_ = size;
    settledPosition_ = position;
}

bool QwiWindow::WidgetEvent(QObject* watched, QEvent* event) {
    // False lets an event go on to its widget, true ends it here. Events of other widgets are not
    // handled at this level.
    if (watched != control) return false;
    switch (event->type()) {
        case QEvent::Close: {
            if (!opened) return false;
            // Without this Qt would go on to close the widget itself, although the decision lies
            // with APL code or with Destroy.
            event->ignore();
            // With a handler the close waits for APL code; without one the
            // object goes (and with it this window).
            if (FireEvent(EVENT_CLOSE) == 1) Destroy();
            // Returning here also keeps the base class from handling an event for an object that
            // may just have been destroyed.
            return true;
        }
        case QEvent::Move:
        case QEvent::Resize:
            // Each event restarts the single-shot timer, so a whole drag yields one report: with
            // moves at 0, 100 and 200 ms, Settled runs at about 450 ms. Maximised and minimised
            // windows do not start it.
            if (opened && !(control->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) settle_->start();
            break;
        case QEvent::WindowStateChange:
            if (control->windowState() & Qt::WindowMaximized) {
                // Maximising is reported at once rather than after the wait. Stopping the timer
                // and recording the new size keeps Settled from reporting the same change a second
                // time.
                settle_->stop();
                settledSize_ = control->size();
                FireEvent(EVENT_RESIZE, control->width(), control->height());
            }
            break;
        case QEvent::Show:
            // Spontaneous events come from the window system, for example when the user minimises
            // or restores the window. Only showing and hiding done by the program reach APL code.
            if (!event->spontaneous()) {
                // The size and place at showing become the resting state, so that the events of
                // the first display do not count as a move or resize.
                settledSize_ = control->size();
                settledPosition_ = control->pos();
                FireEvent(EVENT_SHOW);
                for (QwiObj* c = firstChild; c; c = c->nextSibling) c->FireEvent(EVENT_SHOW);
            }
            break;
        case QEvent::Hide:
            // The frame of a window inside an MDI window shows itself with
            // the window, but does not hide with it.
            if (mdiFrame_ && !control->isVisibleTo(mdiFrame_)) mdiFrame_->hide();
            if (!event->spontaneous()) {
                FireEvent(EVENT_HIDE);
                for (QwiObj* c = firstChild; c; c = c->nextSibling) c->FireEvent(EVENT_HIDE);
            }
            break;
        case QEvent::WindowActivate: FireEvent(EVENT_FOCUS); break;
        case QEvent::WindowDeactivate: FireEvent(EVENT_UNFOCUS); break;
        default: break;
    }
    return QwiVisbase::WidgetEvent(watched, event);
}

const QwiMemberTable& QwiWindow::Members() {
    using M = QwiWindow;
    // Built on the first call and shared by all objects of the class; each accessor gets its
    // object as an argument. Members not listed here are looked for through the base class's
    // table, and the last list names the events.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_VISIBLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 int state = 0;
                 if (o.visible) {
                     state = 1;
                     if (o.control->windowState() & Qt::WindowMinimized) state = SHOWN_MINIMISED;
                     // Tested last, so a window with both state bits set reports 3.
                     if (o.control->windowState() & Qt::WindowMaximized) state = SHOWN_MAXIMISED;
                 }
                 return MakeIntegerScalar(area, state);
             },
             IntegerSetter<M>([](M& o, int32_t code) {
                 // The sign says whether the window shows and the magnitude in which state. The
                 // range check comes first, so the negation below cannot overflow.
                 if (code < -SHOWN_MAXIMISED || code > SHOWN_MAXIMISED) return DOMAIN;
                 int magnitude = code < 0 ? -code : code;
                 Qt::WindowStates state = o.control->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
                 if (magnitude == SHOWN_MAXIMISED) state |= Qt::WindowMaximized;
                 if (magnitude == SHOWN_MINIMISED) state |= Qt::WindowMinimized;
                 // The state is set before the visibility, so a window appears directly in its
                 // state. Code -3 prepares a maximised window but keeps it hidden; 0 gives a
                 // hidden one in the normal state.
                 o.control->setWindowState(state);
                 o.SetVisibleFlag(code > 0);
                 return OK;
             })},
            {MEMBER_CAPTION, MemberType::Text, nullptr,
             [](M& o, int, const uint8_t* value) {
                 char buffer[WINDOW_CAPTION_LIMIT + 1];
                 if (!value) return DOMAIN;
                 if (int rc = ArrayToRawString(value, buffer, WINDOW_CAPTION_LIMIT)) return rc;
                 o.control->setWindowTitle(UnicodeOfApl(buffer));
                 return OK;
             }},
            {MEMBER_BORDER, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // The inverse of the setter below: a sizeable border with system menu and boxes
                 // reads 2 + 16 + 64 = 82.
                 int code = o.borderStyle + (o.systemMenu ? BORDER_SYSTEM_MENU : 0);
                 if (o.minMaxBoxes && o.borderStyle != BORDER_DIALOG) code += BORDER_MINIMISE_BOX;
                 return MakeIntegerScalar(area, code);
             },
             IntegerSetter<M>([](M& o, int32_t code) {
                 // The low three bits are the style; 7 is refused and 3 is stored as the dialog
                 // style. For 83 = 64 + 16 + 3 the window gets a dialog border and reads back 20,
                 // because a dialog leaves out the 64.
                 int style = code & BORDER_STYLE_BITS;
                 if (style == BORDER_OTHER) return DOMAIN;
                 o.borderStyle = style == BORDER_DIALOG_ALSO ? BORDER_DIALOG : style;
                 o.systemMenu = code & BORDER_SYSTEM_MENU;
                 o.minMaxBoxes = code & BORDER_MINIMISE_BOX;
                 o.ApplyBorder();
                 return OK;
             })},
            {MEMBER_HANDLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return int32_t(o.control->winId() & 0x7FFFFFFF); })},
            {MEMBER_WINPTR, MemberType::Any, [](M&, int, uint8_t*, uint32_t) { return NOT_SUPPORTED; }},
            // A window always paints through a buffer: the set is checked
            // and changes nothing.
            {MEMBER_DOUBLEBUFFERED, MemberType::Boolean,
             BooleanGetter<M>([](M&) { return true; }),
             BooleanSetter<M>([](M&, bool) {})},
            {MEMBER_FOCUS, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 // A hidden window, or one disabled by a modal window, ignores the request without
                 // an error.
                 if (o.control->isVisible() && o.control->isEnabled()) {
                     o.control->activateWindow();
                     o.control->setFocus();
                 }
             })},
            {MEMBER_WAIT, MemberType::Any,
             ActionGetter<M>([](M& o) { o.Wait(); })},
            {MEMBER_BITMAP, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 QImage image = o.control->grab().toImage();
                 // An empty window yields a null image as a matter of course; only for a window
                 // with some area does it count as lack of memory.
                 if (image.isNull() && !o.control->size().isEmpty()) return NO_MEMORY;
                 Record record = MatrixOfImage(image);
                 // The record must be at least one byte smaller than the area, so the size
                 // reported as needed is one more than the record's.
                 if (record.size() >= size) return o.TooLarge(record.size() + 1);
                 return WriteRecord(record, area, size);
             }},
            {MEMBER_MENUIMAGELIST, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return MakeCharVector(area, o.menuImageList ? o.menuImageList->GetFullName().c_str() : "", size);
             },
             [](M& o, int, const uint8_t* value) { return o.SetMenuImageList(value); }},
            {MEMBER_DRAW},
        },
        {EVENT_FOCUS, EVENT_UNFOCUS, EVENT_SHOW, EVENT_PAINT, EVENT_RESIZE, EVENT_MENU, EVENT_MOVE});
    return table;
}

int QwiWindow::SetMenuImageList(const uint8_t* value) {
    char buffer[WINDOW_CAPTION_LIMIT + 1];
    if (!value) return DOMAIN;
    if (int rc = ArrayToRawString(value, buffer, WINDOW_CAPTION_LIMIT)) return rc;
    // The new list is looked up before the old one is released, so an unknown name leaves the
    // present list in use. An empty name leaves this null and takes the images away.
    QwiImageList* list = nullptr;
    if (buffer[0] != 0)
        if (int rc = FindImageList(this, buffer, list)) return rc;
    // Removing comes before adding, so setting the same list again still leaves the window
    // registered with it.
    if (menuImageList) menuImageList->RemoveUser(this);
    menuImageList = list;
    if (list) list->AddUser(this);
    RefreshMenuImages();
    return OK;
}

// "Dialog": a window with the dialog border and the button face as its
// colour.

QwiDialog::QwiDialog(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiWindow(owner, object_name, parent_object) {
    borderStyle = BORDER_DIALOG;
    // The base constructor does not apply a border, so the changed style takes effect only through
    // this call.
    ApplyBorder();
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    control->setPalette(palette);
}

// The MDI window: an area for the windows made inside it.

QwiMDIWindow::QwiMDIWindow(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiWindow(owner, object_name, parent_object) {
    isMdiFrame = true;
    auto* layout = new QVBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    area_ = new QMdiArea(control);
    area_->setBackground(QApplication::palette().color(QPalette::Dark));
    layout->addWidget(area_);
    // Each change of the active inner window may call for another menu bar.
    QObject::connect(area_, &QMdiArea::subWindowActivated, [this] { ShowActiveMenuBar(); });
}

void QwiMDIWindow::Destroy() {
    // The area outlives the object until its deletion comes round.
    QObject::disconnect(area_, nullptr, nullptr, nullptr);
    QwiWindow::Destroy();
}

void QwiMDIWindow::ShowActiveMenuBar() {
    // Windows inside call this while they are destroyed, when the MDI window's own widget may be
    // gone already.
    if (!control) return;
    QMdiSubWindow* active = area_->activeSubWindow();
    // The MDI window's own bar is the fallback, used when no inner window is active or the active
    // one has no bar. It may be null, and then every bar is hidden.
    QMenuBar* shown = menuBar;
    for (QwiObj* c = firstChild; c; c = c->nextSibling)
        if (auto* w = dynamic_cast<QwiWindow*>(c); w && active && w->MdiFrame() == active && w->menuBar)
            shown = w->menuBar;
    // MenuBar creates the bars of inner windows directly under this control, so a search one level
    // deep finds them.
    for (QMenuBar* bar : control->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setVisible(bar == shown);
    PlaceMenuBar(control);
}

const QwiMemberTable& QwiMDIWindow::Members() {
    using M = QwiMDIWindow;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiWindow::Members(), {
                                   {MEMBER_ARRANGE, MemberType::Any, nullptr,
                                    IntegerSetter<M>([](M& o, int32_t mode) {
                                        return o.Arrange(mode);
                                    })},
                               });
    return table;
}

int QwiMDIWindow::Arrange(int mode) {
    if (mode < ARRANGE_NONE || mode > ARRANGE_CASCADE) return DOMAIN;
    std::vector<QwiWindow*> children;
    for (QwiObj* c = firstChild; c; c = c->nextSibling)
        if (auto* w = dynamic_cast<QwiWindow*>(c); w && w->MdiFrame() && !w->MdiFrame()->isMinimized())
            children.push_back(w);
    // This return also guards the divisions by count below.
    if (children.empty() || mode == ARRANGE_NONE) return OK;
    QSize client = area_->viewport()->size();
    int count = int(children.size());
    // Rounding down leaves a few pixels free at the end: with a height of 600, tileTop 16 and
    // three windows, each row is 584 / 3 = 194 high, and the rows start at 16, 210 and 404 and end
    // at 598.
    int row_height = (client.height() - tileTop) / count;
    int column_width = (client.width() - tileLeft) / count;
    int top = tileTop, left = tileLeft;
    if (mode == ARRANGE_CASCADE) {
        top += CASCADE_STEP;
        left = CASCADE_STEP;
    }
    for (QwiWindow* w : children) {
        QMdiSubWindow* frame = w->MdiFrame();
        switch (mode) {
            case ARRANGE_ROWS:
                frame->setGeometry(tileLeft, top, client.width() - tileLeft, row_height);
                top += row_height;
                break;
            case ARRANGE_COLUMNS:
                frame->setGeometry(left, tileTop, column_width, client.height() - tileTop);
                left += column_width;
                break;
            default:
                // A cascade moves the frames but keeps their sizes. Top and left each return to 0
                // on their own when they come within one step of the area's edge.
                frame->move(left, top);
                top += CASCADE_STEP;
                left += CASCADE_STEP;
                if (top > client.height() - CASCADE_STEP) top = 0;
                if (left > client.width() - CASCADE_STEP) left = 0;
                break;
        }
        // Windows that were hidden take part too and become visible, so the flag must follow; only
        // minimised ones were left out above.
        w->visible = true;
        frame->show();
        w->control->show();
        // Activating each frame in turn stacks them in order and leaves the last one active.
        if (mode == ARRANGE_CASCADE) area_->setActiveSubWindow(frame);
    }
    return OK;
}

// "Document": a window filled by a multi-line text.

QwiDocument::QwiDocument(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiWindow(owner, object_name, parent_object) {
    auto* layout = new QVBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    memo_ = new QPlainTextEdit(control);
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setTabChangesFocus(false);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memo_);
    memoWatcher_ = new QwiWatcher(this, memo_);
    // Mouse events of a text widget arrive at its viewport, so watching memo_ alone would miss the
    // double click.
    memo_->viewport()->installEventFilter(memoWatcher_);
    // Only the user's edits mark the text modified: a text set from APL
    // raises no "onChange".
    QObject::connect(memo_, &QPlainTextEdit::textChanged, [this] {
        if (!memo_->document()->isModified()) return;
        // Cleared after each edit, so that the flag tells for the next change again whether it
        // came from the user.
        memo_->document()->setModified(false);
        FireEvent(EVENT_CHANGE);
    });
}

QWidget* QwiDocument::FontWidget() const { return memo_; }

bool QwiDocument::WidgetEvent(QObject* watched, QEvent* event) {
    // memo_ is still null while the constructor builds the text widget, hence the test. Returning
    // false lets the editor handle the click as usual.
    if (memo_ && watched == memo_->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) FireEvent(EVENT_DBLCLICK);
        return false;
    }
    return QwiWindow::WidgetEvent(watched, event);
}

void QwiDocument::Destroy() {
    // Signals and events that come while the widgets are taken down must no longer reach this
    // object.
    QObject::disconnect(memo_, nullptr, nullptr, nullptr);
    memo_->viewport()->removeEventFilter(memoWatcher_);
    QwiWindow::Destroy();
}

// A default text is black, whatever the system's text colour.
void QwiDocument::ApplyColours(int32_t fore, int32_t back) { ColourTextControl(*memo_, fore, back, QColor(Qt::black)); }

const QwiMemberTable& QwiDocument::Members() {
    using M = QwiDocument;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiWindow::Members(),
        {
            {MEMBER_TEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_result(o.memo_->toPlainText(), area, size); },
             [](M& o, int member, const uint8_t* value) { return o.SetText(member, value); }},
            {MEMBER_SELTEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return text_result(o.memo_->textCursor().selectedText(), area, size);
             },
             [](M& o, int member, const uint8_t* value) { return o.SetText(member, value); }},
            {MEMBER_SELECTION, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QTextCursor cursor = o.memo_->textCursor();
                 // Start and length, whichever way the user dragged: a selection made from
                 // position 8 back to 3 reads 3 5.
                 return MakeIntegerPair(area, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
             },
             [](M& o, int, const uint8_t* value) { return o.SetSelection(value); }},
            {MEMBER_CANUNDO, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.memo_->document()->isUndoAvailable(); })},
            {MEMBER_FONT},
            {MEMBER_CLEAR, MemberType::Any,
             ActionGetter<M>([](M& o) { o.memo_->textCursor().removeSelectedText(); })},
            {MEMBER_COPY, MemberType::Any,
             ActionGetter<M>([](M& o) { o.memo_->copy(); })},
            {MEMBER_CUT, MemberType::Any,
             ActionGetter<M>([](M& o) { o.memo_->cut(); })},
            {MEMBER_PASTE, MemberType::Any,
             ActionGetter<M>([](M& o) { o.memo_->paste(); })},
            {MEMBER_UNDO, MemberType::Any,
             ActionGetter<M>([](M& o) { o.memo_->undo(); })},
        },
        {EVENT_CHANGE, EVENT_CLICK});
    return table;
}

int QwiDocument::SetText(int member, const uint8_t* value) {
    QString text;
    // The text is converted before anything changes, so a bad value leaves the document as it was.
    // Carriage returns become line ends, the reverse of text_result.
    if (int rc = WholeText(value, text, CarriageReturns::AsLineEnds)) return rc;
    // A change from APL is no edit of the user's: no "onChange".
    const QSignalBlocker quiet(memo_);
    // setPlainText replaces everything and clears the undo history. insertText replaces the
    // selection, or inserts at the cursor when nothing is selected, and can be undone.
    if (member == MEMBER_TEXT) memo_->setPlainText(text);
    else memo_->textCursor().insertText(text);
    memo_->document()->setModified(false);
    return OK;
}

int QwiDocument::SetSelection(const uint8_t* value) {
    int32_t pair[2] = {};
    uint32_t count = 0;
    if (!value) return DOMAIN;
    if (int rc = GetArrayIntegers(value, pair, 2, &count)) return rc;
    if (count != 2) return LENGTH;
    // characterCount includes the final paragraph separator, so an empty document gives 0. For
    // "hello" it gives 5: the pair 3 10 has its end, 13, clamped to 5 and selects "lo".
    int end = int(memo_->document()->characterCount()) - 1;
    QTextCursor cursor = memo_->textCursor();
    cursor.setPosition(std::clamp(pair[0], 0, end));
    cursor.setPosition(std::clamp(pair[0] + pair[1], 0, end), QTextCursor::KeepAnchor);
    // textCursor returned a copy, so the selection shows only once the cursor is set back.
    memo_->setTextCursor(cursor);
    return OK;
}
