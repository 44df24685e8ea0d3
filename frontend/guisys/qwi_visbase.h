// The bases of the GUI objects drawn on the screen: QwiVisbase (position and
// size in scale units, visibility, enabled state, caption, colours,
// alignment and anchors in the parent, size limits, pointer, tooltip, drag
// and drop between objects, mouse and paint events) and QwiVisctrl (the
// controls that take the keyboard focus: tab order, tab stop, focus and key
// events).  The concrete classes make the control and hand it to
// AttachControl; every member they do not answer comes here, and from here
// to QwiObj.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QCursor>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi.h"

class QEvent;
class QWidget;

namespace kovawin {
class DrawWidget;

// Pointer codes and the Qt cursor shapes they stand for; codes 100-119
// name application cursors.
inline constexpr int POINTER_DEFAULT = 0;
inline constexpr int FIRST_APPLICATION_POINTER = 100;
inline constexpr int LAST_APPLICATION_POINTER = 119;
// The code of a Qt cursor shape; POINTER_DEFAULT for shapes without one.
int PointerCodeOfShape(int shape);
// The Qt cursor shape of a pointer code; -1 for codes without one.
int ShapeOfPointerCode(int code);
// Reads the value given to "pointer" into `code`.  ¯1 alone is LENGTH.
// The pair ¯1 h installs cursor h: only a cursor this front end made can
// be installed, so h must be the handle of one (the number of a custom
// pointer that "loadpointer" defined), else DOMAIN; the pair is read only
// when `handle` is given (`code` is then POINTER_FROM_HANDLE), else it is
// DOMAIN.
int ReadPointerValue(const uint8_t* value, int32_t* code, int32_t* handle = nullptr);
inline constexpr int POINTER_FROM_HANDLE = -1;
// The cursor of a pointer code (POINTER_FROM_HANDLE: of the handle); null
// for the default pointer.
std::optional<QCursor> CursorOfPointer(int32_t code, int32_t handle);
// Custom pointers 100-119 ("loadpointer"), kept for the whole program.
void SetApplicationPointer(int code, const QCursor& cursor);
const QCursor* ApplicationPointer(int code);

// Alignment codes of "align".
inline constexpr int ALIGN_CLIENT = -1;
inline constexpr int ALIGN_NONE = 0;
inline constexpr int ALIGN_TOP = 1;
inline constexpr int ALIGN_LEFT = 2;
inline constexpr int ALIGN_BOTTOM = 3;
inline constexpr int ALIGN_RIGHT = 4;

// Whether a drag from an object offering `source` formats may drop on one
// accepting `target` formats: some format in both, compared as the
// interpreter's characters, case and all.
bool DragFormatsMatch(const Record& source, const Record& target);

}  // namespace kovawin

class QwiVisbase;

// Passes the events of an object's widget to the object.
class QwiWatcher : public QObject {
public:
    QwiWatcher(QwiVisbase* owner, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QwiVisbase* owner_;
};

class QwiVisbase : public QwiObj {
public:
    QwiVisbase(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Open() override;
    void Destroy() override;

    // Handles an event of the control; true when it is used up.
    virtual bool WidgetEvent(QObject* watched, QEvent* event);
    // The "show" and "hide" methods and the "visible" member.
    void ShowObject();
    void HideObject();
    virtual void SetVisibleFlag(bool on);
    // Ends the object's modal state (windows).
    virtual void EndModal() {}
    // The control's place in its parent (a window's: its frame's) and the
    // size of its client area.
    virtual QPoint ControlPosition() const;
    virtual void MoveControl(QPoint place);
    virtual void ResizeControl(QSize size);
    // The control's caption.
    virtual QString Caption() const;
    virtual void SetCaption(const QString& text);
    // Gives the control the colours (COLOUR_DEFAULT for its own).
    virtual void ApplyColours(int32_t fore, int32_t back);
    // The widget that shows the object's drawing list; null while it has
    // none.
    virtual kovawin::DrawWidget* DrawSurface() const { return nullptr; }
    // Places the children that are aligned in this object's client area,
    // and moves those anchored by `dw` `dh` pixels of growth.
    void LayoutChildren(int dw, int dh);

    int align = kovawin::ALIGN_NONE;
    // Top, left, bottom, right.
    std::array<bool, 4> anchors{true, true, false, false};
    int pointerCode = kovawin::POINTER_DEFAULT;
    bool autoDraw = true;
    kovawin::Record sourceFormats;
    kovawin::Record targetFormats;
    std::string dragSourceName;
    std::string dropTargetName;

protected:
    // Makes `widget` the object's control and watches its events.
    void AttachControl(QWidget* widget);
    // Fires a mouse event on the window first, then on the object.
    void MouseEvent(int eventId, QWidget* widget, QPoint point, int button, int shift);

private:
    int SetGeometryMember(int member, const uint8_t* value);
    int SetLimit(int member, const uint8_t* value);
    int SetFormats(kovawin::Record& formats, const uint8_t* value);
    void StartDrag();

    QwiWatcher* watcher_ = nullptr;
    QPoint pressPoint_;
    bool pressed_ = false;
};

class QwiVisctrl : public QwiVisbase {
public:
    QwiVisctrl(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    // Made on the first drawing: a surface over the control, beneath the
    // controls of the object's children.
    kovawin::QwiDraw* DrawList() override;
    kovawin::DrawWidget* DrawSurface() const override { return drawSurface_; }

    // Position in the tab order among the parent's controls, from 0.
    int tabIndex = 0;
    bool doubleBuffered = false;

private:
    // The parent's controls in tab order.
    std::vector<QwiVisctrl*> TabSiblings() const;
    // "order": moves the control to a place in the tab order.
    int SetTabOrder(const uint8_t* value);

    kovawin::DrawWidget* drawSurface_ = nullptr;
};
