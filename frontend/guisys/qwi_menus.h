// The "Menu" class (class 21): one class for every level of a menu.  What
// an object becomes is fixed by its parent when it is made: under a window
// a title of the window's menu bar, under a Menu an item of that menu (a
// submenu once it has items of its own), under the System object a pop-up
// menu that its "popup" method shows, and under a Frame or Page an inert
// object without an item.
//
// Choosing an item raises "onClick" on its object, then "onMenu" on the
// object that holds the whole menu (the window, or the System object for a
// pop-up menu) with the item's place as (top, index): top is the title's
// place in the menu bar from 1 (0 for a pop-up menu), index the places of
// the item and of the items above it, base 100 per level.
//
// Items show the image of their "imageindex" from the image list of their
// menu: a pop-up menu's "imagelist", or the window's "menuimagelist" for
// the items under its menu bar (the bar's titles show their captions only).
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <string>

#include "frontend/guisys/qwi.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class QwiImageList;

inline constexpr int CLASS_MENU = 21;

class QwiMenu : public QwiObj {
public:
    QwiMenu(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiMenu() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Open() override;

    // The user chose the item (also run by a shortcut).
    void ControlClick(bool checked);
    // The pop-up menu is about to show.
    void ControlPopup();
    // A pop-up menu's image list is going.
    void ForgetImageList(QwiImageList* list) override;
    // Shows the images of the item and of the items below it anew.
    void RefreshImages();

    QAction* item = nullptr;
    QMenu* popup = nullptr;
    int style = 0;
    // The images of a pop-up menu's items.
    QwiImageList* imageList = nullptr;

private:
    // The menu the item's children go into, made when the first is added.
    QMenu* SubMenu();
    // The widget holding the item: the menu bar, the parent's menu or the
    // pop-up menu.
    QWidget* Holder() const;
    int Position() const;
    void MoveTo(int position);
    void SetChecked(bool on);
    int SetShortcut(const uint8_t* value);
    void ShowPopup(const QPoint& at);
    // The image list the item's menu shows.
    QwiImageList* Images() const;
    void ShowImage();
    int SetImageList(const uint8_t* value);

    QMenu* subMenu_ = nullptr;
    int shortcutKey_ = 0;
    int shortcutShift_ = 0;
    int group_ = 0;
    // The image's place in the list, from 0; below 0 no image.
    int64_t imageIndex_ = -1;
};

// A menu bar across the top of a form, shown or hidden.  A form may hold
// several (an MDI window keeps those of its windows); the one shown is
// placed at the top and keeps the form's children below it.
QMenuBar* MakeMenuBar(QWidget* form, bool shown);
// Places the form's shown menu bar anew (after one was shown or hidden).
void PlaceMenuBar(QWidget* form);
