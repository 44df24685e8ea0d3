// The window classes: "Form" and "Window" (QwiWindow), "Dialog" and
// "Document" (a window filled by a multi-line text).  A window is made
// hidden and closed and shown when it is opened; the user's close destroys
// it unless it has an "onClose" handler; "wait" makes it the task's modal
// window, and the windows made modal before it come back in turn.
#pragma once

#include <QPoint>
#include <QSize>

#include "frontend/guisys/qwi_visbase.h"

class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QPlainTextEdit;
class QTimer;
class QwiImageList;

// Captions of windows that the interpreter names itself.
inline constexpr int INTERPRETER_WINDOW_CAPTIONS = 99;

// Border styles of the "border" member.
inline constexpr int BORDER_NONE = 0;
inline constexpr int BORDER_SINGLE = 1;
inline constexpr int BORDER_SIZEABLE = 2;
inline constexpr int BORDER_DIALOG = 4;
inline constexpr int BORDER_TOOL = 5;
inline constexpr int BORDER_SIZEABLE_TOOL = 6;

class QwiWindow : public QwiVisbase {
public:
    QwiWindow(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    kovawin::QwiDraw* DrawList() override;
    kovawin::DrawWidget* DrawSurface() const override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void Open() override;
    void Close(bool now) override;
    void Destroy() override;
    void EndModal() override;
    void ApplyColours(int32_t fore, int32_t back) override;
    // An image list that is going lets go of the window.
    void ForgetImageList(QwiImageList* list) override;
    QPoint ControlPosition() const override;
    void MoveControl(QPoint place) override;
    void ResizeControl(QSize size) override;
    // The frame of a window inside an MDI window; null for the others.
    QMdiSubWindow* MdiFrame() const { return mdiFrame_; }
    // The window's menu bar, made on first use (null when there is none and
    // `make` is false).  A window inside an MDI window keeps its bar in the
    // MDI window, which shows it while the window is the active one.
    QMenuBar* MenuBar(bool make);

    int borderStyle = BORDER_SIZEABLE;
    // The images of the window's menu bar.
    QwiImageList* menuImageList = nullptr;
    bool systemMenu = true;
    bool minMaxBoxes = true;
    QwiObj* previousModal = nullptr;
    QMenuBar* menuBar = nullptr;
    bool isMdiFrame = false;
    bool isMdiChild = false;

protected:
    void ApplyBorder();

private:
    // The window's menus show the images of its menu bar's list anew.
    void RefreshMenuImages();
    // Makes the window the task's modal window ("wait").
    void Wait();
    // "menuimagelist": the image list the menu bar shows images of.
    int SetMenuImageList(const uint8_t* value);
    // A move or resize has come to rest: one "onResize" when the size
    // changed, else one "onMove" when the place did.
    void Settled();

    QTimer* settle_ = nullptr;
    QMdiSubWindow* mdiFrame_ = nullptr;
    // Where the window was when it last came to rest.
    QSize settledSize_;
    QPoint settledPosition_;
};

class QwiDialog : public QwiWindow {
public:
    QwiDialog(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
};

// The MDI window (class 25): a window whose client area holds the windows
// made inside it, which "arrange" lays out.
class QwiMDIWindow : public QwiWindow {
public:
    QwiMDIWindow(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Destroy() override;
    QMdiArea* Area() const { return area_; }
    // Shows the menu bar of the active window inside, when it has one, else
    // the MDI window's own.
    void ShowActiveMenuBar();

    // Margins kept free by "arrange", in pixels.
    int tileTop = 16;
    int tileLeft = 0;

private:
    int Arrange(int mode);

    QMdiArea* area_ = nullptr;
};

class QwiDocument : public QwiWindow {
public:
    QwiDocument(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    QWidget* FontWidget() const override;
    void Destroy() override;
    void ApplyColours(int32_t fore, int32_t back) override;

private:
    // "text" and "seltext": replaces all the text or the selection.
    int SetText(int member, const uint8_t* value);
    int SetSelection(const uint8_t* value);

    QPlainTextEdit* memo_ = nullptr;
    QwiWatcher* memoWatcher_ = nullptr;
};
