// "Selector" (class 27), a tabbed container on a QTabWidget, and "Page"
// (class 26), one tab of it and the container of that tab's controls.
//
// A Page lives only under a Selector (the factory's placement rules say
// so) and its control is a page of the selector's tab widget.  The
// selector's value is the 1-based position of the current page among all
// pages, hidden tabs counted.  When the current page changes the new page
// raises "onShow", then the old one "onHide"; a change the user made by
// choosing a tab then raises "onChange" on the selector.
//
// Qt's tab bar lays its tabs on one row: style 8 (tabs on several rows) is
// kept and read back, but the tabs scroll instead, and "tabrows" reads 1.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "frontend/guisys/qwi_visbase.h"

class QTabWidget;

inline constexpr int CLASS_PAGE = 26;
inline constexpr int CLASS_SELECTOR = 27;
// A page's caption is at most this many characters.
inline constexpr int PAGE_CAPTION_LIMIT = 255;
// An image list's dotted name is at most this many characters.
inline constexpr int SELECTOR_IMAGELIST_NAME_LIMIT = 359;

class QwiPage;

class QwiSelector : public QwiVisctrl {
public:
    QwiSelector(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void ForgetImageList(QwiImageList* list) override;
    void Destroy() override;

    QTabWidget* Tabs() const;
    // The Page object whose control is `page`; null for none.
    QwiPage* PageOf(QWidget* page) const;
    // Gives a tab the image that a page's imageindex picks, or none.
    void SetTabImage(int index, int32_t image_index);
    // Gives each tab the image its page's imageindex picks.
    void RefreshImages();
    // The current page changed to `index`: "onShow" on the new page,
    // "onHide" on the old, "onChange" when the user chose the tab.
    void CurrentChanged(int index);

    QwiImageList* imageList = nullptr;
    // Above zero while the program itself changes the current page.
    int programChanges = 0;
    // The page that was current last.
    QPointer<QWidget> currentPage;

private:
    int SetImageList(const uint8_t* value);

    int style_ = 0;
};

class QwiPage : public QwiVisctrl {
public:
    QwiPage(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Open() override;
    void Destroy() override;
    QString Caption() const override;
    void SetCaption(const QString& text) override;

    // The page became the current one, or stopped being it.
    void ControlShow();
    void ControlHide();

    // 1-based into the selector's image list; 0 and below show none.
    int32_t imageIndex = 1;

private:
    QwiSelector* Selector() const;
    int Index() const;
    void SetTabVisible(bool on);
    int SetOrder(const uint8_t* value);
};
