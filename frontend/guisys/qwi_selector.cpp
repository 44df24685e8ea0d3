// The Selector and its Pages (see qwi_selector.h).
#include "frontend/guisys/qwi_selector.h"

#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// Style bits of the selector.
constexpr int STYLE_BUTTONS = 1;
constexpr int STYLE_MULTI_LINE = 8;
constexpr int STYLE_RAGGED_RIGHT = 16;

// The rank word of a record.
uint32_t rank_of(const uint8_t* value) {
    // The rank sits in the bits from 18 up of the word at byte 8, so a word of 524288 (2 << 18)
    // means rank 2. The copy by memcpy works whatever the record's alignment.
    uint32_t type = 0;
    std::memcpy(&type, value + 8, sizeof type);
    return type >> 18;
}

}  // namespace

// Selector.

QwiSelector::QwiSelector(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_SELECTOR;
    auto* tabs = new QTabWidget(parent_object->control);
    tabs->setUsesScrollButtons(true);
    AttachControl(tabs);
    // Qt sends this signal for changes made by code as well as by the user. CurrentChanged tells
    // the two apart through programChanges, so code that may move the current tab has to raise
    // that counter first.
    QObject::connect(tabs, &QTabWidget::currentChanged, [this](int index) { CurrentChanged(index); });
    tabs->show();
}

QTabWidget* QwiSelector::Tabs() const { return static_cast<QTabWidget*>(control); }

// Walks the selector's children and compares both class and control, so children that are not
// pages never match. A null widget gives null, which covers an empty selector and a former page
// whose widget is already gone.
QwiPage* QwiSelector::PageOf(QWidget* page) const {
    if (!page) return nullptr;
    for (QwiObj* c = firstChild; c; c = c->nextSibling)
        if (c->classId == CLASS_PAGE && c->control == page) return static_cast<QwiPage*>(c);
    return nullptr;
}

// The index is -1 once no tab is left. The old page is looked up before currentPage is
// overwritten, and currentPage is up to date before any event is raised. If the same page is
// reported again at a new index, it gets "onShow" but no "onHide".
void QwiSelector::CurrentChanged(int index) {
    QWidget* now = index < 0 ? nullptr : Tabs()->widget(index);
    QwiPage* shown = PageOf(now);
    QwiPage* hidden = PageOf(currentPage.data());
    currentPage = now;
    if (shown) shown->ControlShow();
    if (hidden && hidden != shown) hidden->ControlHide();
    if (programChanges == 0) FireEvent(EVENT_CHANGE);
}

// Image numbers start at 1: with three images, 3 picks images[2], while 4 or 0 clears the icon.
// The icon size belongs to the whole tab widget, so it is set from the list and not per tab.
void QwiSelector::SetTabImage(int index, int32_t image_index) {
    bool has = imageList && image_index >= 1 && size_t(image_index) <= imageList->images.size();
    Tabs()->setTabIcon(index, has ? QIcon(imageList->images[size_t(image_index - 1)]) : QIcon());
    if (imageList) Tabs()->setIconSize(imageList->imageSize);
}

void QwiSelector::RefreshImages() {
    QTabWidget* tabs = Tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (QwiPage* page = PageOf(tabs->widget(i))) SetTabImage(i, page->imageIndex);
}

// The pointer is cleared before the refresh, so SetTabImage sees no list and empties each icon
// without reading the list that is being forgotten.
void QwiSelector::ForgetImageList(QwiImageList* list) {
    if (imageList != list) return;
    imageList = nullptr;
    RefreshImages();
}

// The selector takes itself off the list's users before the base class tears it down, so the list
// keeps no pointer to it.
void QwiSelector::Destroy() {
    if (imageList) imageList->RemoveUser(this);
    imageList = nullptr;
    QwiVisctrl::Destroy();
}

int QwiSelector::SetImageList(const uint8_t* value) {
    char buffer[SELECTOR_IMAGELIST_NAME_LIMIT + 1];
    if (!value) return DOMAIN;
    // The buffer is one character longer than the limit, which leaves room for the closing zero.
    if (int rc = ArrayToRawString(value, buffer, SELECTOR_IMAGELIST_NAME_LIMIT)) return rc;
    std::string given = buffer;
    if (given.empty()) {
        if (imageList) imageList->RemoveUser(this);
        imageList = nullptr;
        RefreshImages();
        return OK;
    }
    // A name that starts with a dot is relative to the selector: ".pics" under "main.tabs" becomes
    // "main.tabs.pics". The joined name is cut at the limit.
    if (given[0] == '.') {
        given = GetFullName() + given;
        if (given.size() > size_t(SELECTOR_IMAGELIST_NAME_LIMIT)) given.resize(SELECTOR_IMAGELIST_NAME_LIMIT);
    }
    QwiImageList* list = nullptr;
    // The new list is looked up before the old one is released, so a name that fails leaves the
    // present images in place. Giving the same list again removes and then re-adds the selector,
    // which leaves it registered.
    if (int rc = FindImageList(this, given, list)) return rc;
    if (imageList) imageList->RemoveUser(this);
    imageList = list;
    list->AddUser(this);
    RefreshImages();
    return OK;
}

const QwiMemberTable& QwiSelector::Members() {
    using M = QwiSelector;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Tabs()->currentIndex() + 1; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 QTabWidget* tabs = o.Tabs();
                 // Positions run from 1 to the number of tabs, so an empty selector refuses every
                 // value. The signal arrives during setCurrentIndex, while the counter is raised:
                 // the pages still get "onShow" and "onHide", but the selector raises no
                 // "onChange".
                 if (n < 1 || n > tabs->count()) return DOMAIN;
                 ++o.programChanges;
                 tabs->setCurrentIndex(n - 1);
                 --o.programChanges;
                 return OK;
             })},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style_; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 // Only the three known bits are kept, so 31 is stored and read back as 25 (1 + 8
                 // + 16).
                 o.style_ = n & (STYLE_BUTTONS | STYLE_MULTI_LINE | STYLE_RAGGED_RIGHT);
                 QTabWidget* tabs = o.Tabs();
                 tabs->setDocumentMode((o.style_ & STYLE_BUTTONS) != 0);
                 tabs->tabBar()->setDrawBase((o.style_ & STYLE_BUTTONS) == 0);
                 tabs->tabBar()->setExpanding((o.style_ & STYLE_RAGGED_RIGHT) == 0);
                 tabs->setUsesScrollButtons((o.style_ & STYLE_MULTI_LINE) == 0);
             })},
            // Read only.
            {MEMBER_TABROWS, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QTabWidget* tabs = o.Tabs();
                 int visible_tabs = 0;
                 // Only visible tabs count here: a selector whose tabs are all hidden reads 0
                 // rows.
                 for (int i = 0; i < tabs->count(); ++i) visible_tabs += tabs->isTabVisible(i);
                 return MakeIntegerScalar(area, visible_tabs > 0 ? 1 : 0);
             }},
            {MEMBER_IMAGELIST, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // Reads the list's full name, even when it was set by a name relative to the
                 // selector.
                 return MakeCharVector(area, o.imageList ? o.imageList->GetFullName().c_str() : "", size);
             },
             [](M& o, int, const uint8_t* value) { return o.SetImageList(value); }},
            {MEMBER_FONT},
        },
        {EVENT_CHANGE});
    return table;
}

// Page.

QwiPage::QwiPage(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_PAGE;
    // The tab widget shows the current page alone: opening a page must not
    // show its widget over the current one.
    showable = false;
    auto* selector = static_cast<QwiSelector*>(parent_object);
    auto* page = new QWidget;
    AttachControl(page);
    // The first page added becomes current at once and sends the change signal from within addTab.
    // The counter keeps that from raising "onChange".
    ++selector->programChanges;
    int index = selector->Tabs()->addTab(page, UnicodeOfApl(object_name.substr(0, PAGE_CAPTION_LIMIT)));
    --selector->programChanges;
    // With the default index of 1, a new page shows the first image of a list that is already set.
    selector->SetTabImage(index, imageIndex);
}

// The unchecked cast holds only because a page's parent is a selector.
QwiSelector* QwiPage::Selector() const { return static_cast<QwiSelector*>(parent); }

// Looked up each time, because moving or removing a tab shifts the others. It is -1 when the
// control is not in the tab widget.
int QwiPage::Index() const { return Selector()->Tabs()->indexOf(control); }

QString QwiPage::Caption() const { return Selector()->Tabs()->tabText(Index()); }

void QwiPage::SetCaption(const QString& text) { Selector()->Tabs()->setTabText(Index(), text); }

// Hiding the current tab makes Qt choose another one. The counter marks that as the program's
// change, so only the page events follow.
void QwiPage::SetTabVisible(bool on) {
    QwiSelector* selector = Selector();
    ++selector->programChanges;
    selector->Tabs()->setTabVisible(Index(), on);
    --selector->programChanges;
}

// The visible state set before opening takes effect here, and only on the first opening.
void QwiPage::Open() {
    bool was_open = opened;
    QwiVisctrl::Open();
    if (!was_open) SetTabVisible(visible);
}

void QwiPage::Destroy() {
    QwiSelector* selector = Selector();
    int index = Index();
    // The page is going: it raises no "onHide" as its tab is removed.
    if (selector->currentPage == control) selector->currentPage = nullptr;
    // Removing the current tab makes a neighbour current, which still gets its "onShow". removeTab
    // only detaches the widget, so the base class's Destroy follows.
    if (index >= 0) {
        ++selector->programChanges;
        selector->Tabs()->removeTab(index);
        --selector->programChanges;
    }
    QwiVisctrl::Destroy();
}

void QwiPage::ControlShow() { FireEvent(EVENT_SHOW); }

void QwiPage::ControlHide() { FireEvent(EVENT_HIDE); }

int QwiPage::SetOrder(const uint8_t* value) {
    if (!value) return DOMAIN;
    uint32_t rank = rank_of(value);
    if (rank > 2) return RANK;
    // A matrix is taken only with one row; its row count is the word at byte 12.
    if (rank == 2) {
        uint32_t rows = 0;
        std::memcpy(&rows, value + 12, sizeof rows);
        if (rows != 1) return RANK;
    }
    // There is room for two numbers although one is wanted, so a second number shows up in the
    // count and is refused. An empty value changes nothing.
    double x[2] = {};
    uint32_t count = 0;
    int rc = GetArrayFloats(value, x, 2, &count);
    if (rc == LENGTH || count > 1) return LENGTH;
    if (rc != OK) return rc;
    if (count == 0) return OK;
    QTabWidget* tabs = Selector()->Tabs();
    // Fractions round up: 1.2 means place 2, which is Qt's index 1, and 0.3 means place 1.
    double place = std::ceil(x[0]);
    if (place < 1 || place > tabs->count()) return DOMAIN;
    QwiSelector* selector = Selector();
    ++selector->programChanges;
    tabs->tabBar()->moveTab(Index(), int(place) - 1);
    --selector->programChanges;
    return OK;
}

// The page's tab stands for the page: "visible", "show" and "hide" show
// and hide the tab, "caption" is its text and "order" its place.
const QwiMemberTable& QwiPage::Members() {
    using M = QwiPage;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VISIBLE, MemberType::Any, nullptr,
             IntegerSetter<M>([](M& o, int32_t n) {
                 // Hiding acts on the tab at once, even before the page is open; showing waits for
                 // Open.
                 if (n == 0 || n == -1) {
                     o.visible = false;
                     o.SetTabVisible(false);
                     return OK;
                 }
                 if (n != 1) return DOMAIN;
                 o.visible = true;
                 if (o.opened) o.SetTabVisible(true);
                 return OK;
             })},
            {MEMBER_CAPTION, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) {
                 char buffer[PAGE_CAPTION_LIMIT + 1];
                 if (!value) return DOMAIN;
                 if (int rc = ArrayToRawString(value, buffer, PAGE_CAPTION_LIMIT)) return rc;
                 o.SetCaption(UnicodeOfApl(buffer));
                 return OK;
             }},
            {MEMBER_ORDER, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Index() + 1; }),
             [](M& o, int, const uint8_t* value) { return o.SetOrder(value); }},
            {MEMBER_IMAGEINDEX, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.imageIndex; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 // Any number is kept. One beyond the list shows no image now, but takes effect
                 // when a longer list is attached.
                 o.imageIndex = n;
                 o.Selector()->SetTabImage(o.Index(), n);
             })},
            {MEMBER_SHOW, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 o.visible = true;
                 if (o.opened) o.SetTabVisible(true);
             })},
            {MEMBER_HIDE, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 o.visible = false;
                 if (o.opened) o.SetTabVisible(false);
                 o.setFlags[MEMBER_VISIBLE] = 1;
             })},
            {MEMBER_FONT},
        });
    return table;
}
