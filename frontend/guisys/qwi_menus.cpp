// The Menu class (see qwi_menus.h).
#include "frontend/guisys/qwi_menus.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <cmath>
#include <cstring>

#include "frontend/core/array_values.h"
#include "frontend/app/key_translation.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/guisys/qwi_window.h"
#include "common/message_format.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// Applies both to the caption given at creation, which is cut, and to one set later through
// "caption".
constexpr uint32_t MENU_CAPTION_LIMIT = 255;
// The longest image-list name a pop-up menu takes.
constexpr uint32_t IMAGE_LIST_NAME_LIMIT = 359;
// Radio groups run from 0 to 255, and 0 means that the item belongs to no group.
constexpr int GROUP_LIMIT = 255;
// The place of a clicked item is written in base 100, two decimal digits for each menu level; see
// ControlClick.
constexpr int LEVEL_WEIGHT = 100;
constexpr int STYLE_TOGGLES = 1;
// Modifier bits of "shortcut".
constexpr int SHIFT_BIT = 1;
constexpr int CTRL_BIT = 2;
constexpr int ALT_BIT = 4;
constexpr char SEPARATOR_CAPTION[] = "-";

// Keeps the shown menu bar of a form across its top.
class MenuBarPlacer : public QObject {
public:
    // Being a child of the form, the placer is freed with it and can be found again by
    // PlaceMenuBar.
    explicit MenuBarPlacer(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // A resize changes the width the bar must span. A layout request reaches the form when a
        // child's size hint changes, as when titles are added to the bar.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) Place();
        // The event is only observed; the form still has to handle it.
        return false;
    }
    void Place() {
        QMenuBar* shown = nullptr;
        // Asks isHidden() and not isVisible(), because a bar in a form not yet shown is not
        // visible and would be left out. If several bars qualify, the last one found is used.
        for (QMenuBar* bar : form_->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (!bar->isHidden()) shown = bar;
        // Without a shown bar the height is 0, which gives the top margin back to the form's
        // children.
        int height = shown ? shown->sizeHint().height() : 0;
        if (shown) {
            shown->setGeometry(0, 0, form_->width(), height);
            // Keeps siblings created later from covering the bar.
            shown->raise();
        }
        // Children aligned in the form keep below the bar.
        form_->setContentsMargins(0, height, 0, 0);
    }

private:
    QWidget* form_;
};

// Gives the type of an array value, the low byte of the 32-bit word at offset 8. The copy by
// memcpy works at any alignment of the value.
uint32_t type_of(const uint8_t* value) {
    uint32_t word = 0;
    std::memcpy(&word, value + 8, sizeof word);
    return word & 0xFF;
}

// A single character (a scalar or one-element vector) as its ANSI capital.
int single_key(const uint8_t* value, int& key) {
    // Room for one character and its terminator.
    char buffer[2] = {};
    if (int rc = ArrayToAnsiString(value, buffer, 1)) return rc;
    // An empty value leaves the buffer empty and is refused, so a key returned with OK is never 0.
    if (buffer[0] == 0) return LENGTH;
    uint8_t c = uint8_t(buffer[0]);
    // Only the letters a to z are raised, so "s" and "S" name the same key, 83.
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    key = c;
    return OK;
}

// Translates the bits of "shortcut": 3 gives Shift with Ctrl, 0 no modifier.
Qt::KeyboardModifiers modifiers_of(int bits) {
    Qt::KeyboardModifiers m;
    if (bits & SHIFT_BIT) m |= Qt::ShiftModifier;
    if (bits & CTRL_BIT) m |= Qt::ControlModifier;
    if (bits & ALT_BIT) m |= Qt::AltModifier;
    return m;
}

}  // namespace

void PlaceMenuBar(QWidget* form) {
    MenuBarPlacer* placer = nullptr;
    // The placer class has no Q_OBJECT macro, so Qt's own lookup by class cannot tell it apart;
    // the dynamic_cast can. Finding the old one keeps a form from getting a second filter.
    for (QObject* child : form->children())
        if (auto* found = dynamic_cast<MenuBarPlacer*>(child)) placer = found;
    if (!placer) placer = new MenuBarPlacer(form);
    // Done at once as well, since no resize need follow the change that led here.
    placer->Place();
}

QMenuBar* MakeMenuBar(QWidget* form, bool shown) {
    auto* bar = new QMenuBar(form);
    // The visibility is set before placing, because Place skips hidden bars. A bar made hidden
    // thus takes no room.
    bar->setVisible(shown);
    PlaceMenuBar(form);
    return bar;
}

QwiMenu::QwiMenu(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    name = object_name;
    classId = CLASS_MENU;
    // The parent decides what the object is. Under a window it is a title in the menu bar, under
    // another menu an item of that menu, and under the system object a pop-up menu without an
    // item. Under other parents it has neither. At most one of item and popup is set, and the
    // member table relies on this.
    auto* parent_menu = dynamic_cast<QwiMenu*>(parent_object);
    QWidget* holder = nullptr;
    if (auto* window = dynamic_cast<QwiWindow*>(parent_object); window && window->control) {
        holder = window->MenuBar(true);
    } else if (parent_menu && parent_menu->item) {
        // The parent's submenu is made when its first child arrives, so an item without children
        // stays a plain one.
        holder = parent_menu->SubMenu();
    } else if (parent_menu && parent_menu->popup) {
        holder = parent_menu->popup;
    } else if (parent_object->classId == CLASS_SYSTEM) {
        popup = new QMenu();
        QObject::connect(popup, &QMenu::aboutToShow, [this] {
            // The icons are brought up to date first, and then the event is raised while the menu
            // is still unseen, so a handler can change its items in time.
            RefreshImages();
            ControlPopup();
        });
    }
    // From here on there is an item; pop-up menus and objects under other parents end here.
    if (!holder) return;
    // The object's name serves as the caption until one is set. The holder becomes the action's
    // parent, which Holder() later relies on.
    item = new QAction(UnicodeOfApl(object_name.substr(0, MENU_CAPTION_LIMIT)), holder);
    holder->addAction(item);
    visible = showable = true;
    QObject::connect(item, &QAction::triggered, [this](bool checked) { ControlClick(checked); });
}

QwiMenu::~QwiMenu() {
    // The image list keeps a record of its users, which must not go on naming a deleted object.
    if (imageList) imageList->RemoveUser(this);
    // Deleting the action also takes it out of the menu or bar that shows it.
    delete item;
    // The menus go later: their signals no longer reach the object.
    for (QMenu* menu : {subMenu_, popup}) {
        if (!menu) continue;
        QObject::disconnect(menu, nullptr, nullptr, nullptr);
        // The deletion waits for the event loop, so a menu that is in the middle of emitting a
        // signal can finish.
        menu->deleteLater();
    }
}

// Makes the submenu on first use. It must be called on an object that has an item. The menu has no
// parent and setMenu does not take ownership, so the destructor disposes of it.
QMenu* QwiMenu::SubMenu() {
    if (!subMenu_) {
        subMenu_ = new QMenu();
        item->setMenu(subMenu_);
        // The list's images may have changed since the items were made.
        QObject::connect(subMenu_, &QMenu::aboutToShow, [this] {
            // The direct children are enough, because a deeper submenu does the same for its own
            // when it opens.
            for (QwiObj* c = firstChild; c; c = c->nextSibling)
                if (auto* child = dynamic_cast<QwiMenu*>(c)) child->ShowImage();
        });
    }
    return subMenu_;
}

// Finds the image list that applies to this item by climbing to the outermost menu. A pop-up menu
// has its own list; the menus of a window share the window's. The result is null where neither
// exists.
QwiImageList* QwiMenu::Images() const {
    const QwiObj* top = this;
    while (top->parent && top->parent->classId == CLASS_MENU) top = top->parent;
    auto* top_menu = static_cast<const QwiMenu*>(top);
    if (top_menu->popup) return top_menu->imageList;
    auto* window = dynamic_cast<QwiWindow*>(top->parent);
    return window ? window->menuImageList : nullptr;
}

void QwiMenu::ShowImage() {
    if (!item) return;
    // A title of a menu bar would show its image in place of its caption.
    if (dynamic_cast<QwiWindow*>(parent)) return;
    QwiImageList* list = Images();
    // The index is counted from 0, and -1 means no image. With 3 images, 0 to 2 are shown, and a
    // larger index gives an empty icon until the list has grown.
    bool shown = list && imageIndex_ >= 0 && uint64_t(imageIndex_) < list->images.size();
    item->setIcon(shown ? QIcon(list->images[size_t(imageIndex_)]) : QIcon());
}

// Goes down the whole tree, unlike the refresh of a submenu that opens, since a new or lost list
// affects the items at every depth.
void QwiMenu::RefreshImages() {
    ShowImage();
    for (QwiObj* c = firstChild; c; c = c->nextSibling)
        if (auto* child = dynamic_cast<QwiMenu*>(c)) child->RefreshImages();
}

void QwiMenu::ForgetImageList(QwiImageList* list) {
    // A request about a list that is no longer in use here is ignored. The list's record of users
    // is not touched, unlike in SetImageList.
    if (imageList != list) return;
    imageList = nullptr;
    RefreshImages();
}

int QwiMenu::SetImageList(const uint8_t* value) {
    char buffer[IMAGE_LIST_NAME_LIMIT + 1];
    if (!value) return DOMAIN;
    if (int rc = ArrayToRawString(value, buffer, IMAGE_LIST_NAME_LIMIT)) return rc;
    QwiImageList* list = nullptr;
    // An empty name leaves the pointer null, which takes the present list away.
    if (buffer[0] != 0)
        if (int rc = FindImageList(this, buffer, list)) return rc;
    // The old list is given up only once the new name has been found, so a failed call changes
    // nothing. Removing comes before adding: when the same list is set again, the opposite order
    // could strike out the new entry.
    if (imageList) imageList->RemoveUser(this);
    imageList = list;
    if (list) list->AddUser(this);
    RefreshImages();
    return OK;
}

// The menu or menu bar that holds the item, known as the parent given to the action when it was
// made; null for an object without an item.
QWidget* QwiMenu::Holder() const {
    return item ? qobject_cast<QWidget*>(item->parent()) : nullptr;
}

// The place among the holder's actions, counted from 0. An object without an item gives 0 too, so
// callers that care must check first.
int QwiMenu::Position() const {
    QWidget* holder = Holder();
    return holder ? int(holder->actions().indexOf(item)) : 0;
}

// Moves the item within its own menu or bar; it requires an item. The position is counted after
// the item has been taken out: with A B C, moving A to 1 leaves B C and inserts before C, giving B
// A C. A negative position means the first place, one past the end the last.
void QwiMenu::MoveTo(int position) {
    QWidget* holder = Holder();
    holder->removeAction(item);
    QList<QAction*> actions = holder->actions();
    if (position < 0) position = 0;
    if (position >= actions.size()) holder->addAction(item);
    else holder->insertAction(actions[position], item);
}

// A check mark needs a checkable action; the group rule unchecks the items
// of the same level that share the item's radio group.
void QwiMenu::SetChecked(bool on) {
    // The action stays checkable after it has been unchecked, so Qt toggles it at the next click;
    // ControlClick allows for that.
    if (on) item->setCheckable(true);
    item->setChecked(on);
    // Unchecking leaves the group alone, so a group may have no checked item at all.
    if (!on || group_ == 0) return;
    for (QwiObj* o = parent ? parent->firstChild : nullptr; o; o = o->nextSibling) {
        auto* other = dynamic_cast<QwiMenu*>(o);
        if (other && other != this && other->item && other->group_ == group_ && other->Holder() == Holder())
            other->item->setChecked(false);
    }
}

void QwiMenu::ControlClick(bool checked) {
    // Qt has toggled a checkable action already: the object decides.
    bool was_checked = item->isCheckable() ? !checked : false;
    // Puts back the state from before the click. A checked item arrives with checked false, so
    // was_checked is true; with the toggling style SetChecked(false) then unchecks it, and
    // otherwise it stays checked. Setting the state does not emit triggered, so this does not run
    // again.
    if (item->isCheckable()) item->setChecked(was_checked);
    if (style & STYLE_TOGGLES) SetChecked(!was_checked);
    FireEvent(EVENT_CLICK);
    // Builds the path from the clicked item upwards, the lowest level having weight 1. The second
    // item in the submenu of the third item of the first title gives 2 + 3 * 100 = 302, with 1 as
    // the title's number.
    int index = 0, weight = 1;
    QwiObj* current = this;
    while (current->parent && current->parent->classId == CLASS_MENU) {
        index += (static_cast<QwiMenu*>(current)->Position() + 1) * weight;
        weight *= LEVEL_WEIGHT;
        current = current->parent;
    }
    auto* top = static_cast<QwiMenu*>(current);
    // A pop-up menu has no title in a bar and reports 0. A title clicked directly gives its own
    // number and a path of 0.
    int top_number = top->popup ? 0 : top->Position() + 1;
    // Raised on the parent of the outermost menu, after "onClick" on the item itself, so one
    // handler there can serve the whole tree.
    if (current->parent) current->parent->FireEvent(EVENT_MENU, top_number, index);
}

void QwiMenu::ControlPopup() { FireEvent(EVENT_POPUP); }

void QwiMenu::Open() {
    QwiObj::Open();
    // Applies a "visible" that was set before opening, which the setter had only stored.
    if (item) item->setVisible(visible);
}

// Returns at once, without waiting for a choice; the choice comes later through ControlClick.
void QwiMenu::ShowPopup(const QPoint& at) { popup->popup(at); }

// Accepts a character, a nested pair of character and modifier bits, or one or two integers of key
// code and modifier bits. The fields change only after the value has been read without error.
int QwiMenu::SetShortcut(const uint8_t* value) {
    if (!value) return DOMAIN;
    // Ctrl is the modifier when none is given, so "s" alone means Ctrl+S.
    int key = 0, shift = CTRL_BIT;
    std::vector<const uint8_t*> items;
    if (type_of(value) == RECORD_CHAR) {
        if (int rc = single_key(value, key)) return rc;
    } else if ((items = ItemsOf(value)).size() == 2 && type_of(items[0]) == RECORD_CHAR) {
        // The pair of "s" and 3 gives Shift+Ctrl+S.
        if (int rc = single_key(items[0], key)) return rc;
        int32_t bits = 0;
        if (int rc = GetArraySingleInteger(items[1], &bits)) return rc;
        shift = bits;
    } else {
        int32_t numbers[2] = {};
        uint32_t count = 0;
        if (int rc = GetArrayIntegers(value, numbers, 2, &count)) return rc;
        // An empty value is accepted and keeps the present shortcut, as does key 0 below.
        if (count == 0) return OK;
        key = numbers[0];
        if (count == 2) shift = numbers[1];
    }
    if (key == 0) return OK;
    shortcutKey_ = key;
    // Bits beyond the three modifiers are dropped, so 9 is kept as 1.
    shortcutShift_ = shift & (SHIFT_BIT | CTRL_BIT | ALT_BIT);
    // A key without a Qt counterpart clears the action's shortcut, yet the numbers stay stored and
    // "shortcut" reads them back.
    int qt_key = key > 0 && key <= 0xFFFF ? QtKeyOfVirtualKey(uint16_t(key)) : 0;
    item->setShortcut(qt_key ? QKeySequence(QKeyCombination(modifiers_of(shortcutShift_), Qt::Key(qt_key)))
                             : QKeySequence());
    return OK;
}

namespace {

// The members of an item refuse an object without one (under a Frame or
// Page, or a pop-up menu), those of a pop-up menu any other.
bool has_no_item(const QwiObj& o) { return !static_cast<const QwiMenu&>(o).item; }
bool is_no_popup(const QwiObj& o) { return !static_cast<const QwiMenu&>(o).popup; }
// These refusals guard both reading and setting, which is why the routines that carry them use the
// item or the pop-up menu without a null check.
constexpr MemberRefusal WITHOUT_ITEM{&has_no_item, DOMAIN, REFUSE_BOTH};
constexpr MemberRefusal WITHOUT_POPUP{&is_no_popup, DOMAIN, REFUSE_BOTH};

}  // namespace

const QwiMemberTable& QwiMenu::Members() {
    using M = QwiMenu;
    // "value", "enabled" and "separator".
    auto set_item_flag = BooleanSetter<M>([](M& m, int member, bool on) {
        // One routine serves three members and tells them apart by the member number it is handed.
        if (member == MEMBER_VALUE)
            m.SetChecked(on);
        else if (member == MEMBER_ENABLED)
            m.item->setEnabled(on);
        else if (on) {
            // The text has to change too, since reading "separator" looks at the caption.
            m.item->setText(QLatin1String(SEPARATOR_CAPTION));
            m.item->setSeparator(true);
        }
    });
    auto image_list_result = [](M& m, int, uint8_t* area, uint32_t size) {
        // Without an image list the result is an empty text.
        return MakeCharVector(area, m.imageList ? m.imageList->GetFullName().c_str() : "", size);
    };
    auto set_image_list = [](M& m, int, const uint8_t* value) { return m.SetImageList(value); };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {.id = MEMBER_CAPTION,
             .type = MemberType::Text,
             .get = [](M& m, int, uint8_t* area,
                       uint32_t size) { return MakeCharVector(area, AplOfUnicode(m.item->text()).c_str(), size); },
             .set =
                 [](M& m, int, const uint8_t* value) {
                     QString text;
                     if (int rc = BoundedText(value, MENU_CAPTION_LIMIT, text)) return rc;
                     m.item->setText(text);
                     // Any other caption turns a separator back into an ordinary item.
                     m.item->setSeparator(text == QLatin1String(SEPARATOR_CAPTION));
                     return OK;
                 },
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_VALUE,
             .type = MemberType::Boolean,
             .get = BooleanGetter<M>([](M& m) { return m.item->isChecked(); }),
             .set = set_item_flag,
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_ENABLED,
             .type = MemberType::Boolean,
             .get = BooleanGetter<M>([](M& m) { return m.item->isEnabled(); }),
             .set = set_item_flag,
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_VISIBLE,
             .type = MemberType::Boolean,
             .get = BooleanGetter<M>([](M& m) { return m.visible; }),
             .set =
                 IntegerSetter<M>([](M& m, int32_t code) {
                     if (code < -1 || code > 1) return DOMAIN;
                     m.visible = code == 1;
                     // Hiding takes effect at once. Showing waits until the object is open, and
                     // Open then applies the stored flag.
                     if (!m.visible || m.opened) m.item->setVisible(m.visible);
                     return OK;
                 }),
             .refusal = {&has_no_item, DOMAIN, REFUSE_SET}},
            {.id = MEMBER_ORDER,
             .type = MemberType::Integer,
             .get = IntegerGetter<M>([](M& m) { return m.Position() + 1; }),
             .set =
                 [](M& m, int, const uint8_t* value) {
                     uint32_t count = 0;
                     if (!value) return DOMAIN;
                     double numbers[2] = {};
                     int rc = GetArrayFloats(value, numbers, 2, &count);
                     // A value refused for its length, like one whose count is not 1, is accepted
                     // without moving anything.
                     if (rc == LENGTH) return OK;
                     if (rc != OK) return rc;
                     if (count != 1) return OK;
                     // Fractions are rounded up, and the number counts from 1: 2.3 becomes 3 and
                     // so position 2, while 0 becomes -1, which MoveTo takes as the first place.
                     m.MoveTo(int(std::ceil(numbers[0])) - 1);
                     return OK;
                 },
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_SHORTCUT,
             .type = MemberType::Integer,
             .get = [](M& m, int, uint8_t* area,
                       uint32_t) { return MakeIntegerPair(area, m.shortcutKey_, m.shortcutShift_); },
             .set = [](M& m, int, const uint8_t* value) { return m.SetShortcut(value); },
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_SEPARATOR,
             .type = MemberType::Boolean,
             .get =
                 BooleanGetter<M>([](M& m) { return m.item->text().startsWith(QLatin1String(SEPARATOR_CAPTION)); }),
             .set = set_item_flag,
             .refusal = WITHOUT_ITEM},
            {MEMBER_STYLE, MemberType::Boolean,
             BooleanGetter<M>([](M& m) { return m.style != 0; }),
             IntegerSetter<M>([](M& m, int32_t code) {
                 // Holds no refusal, so the style can be set on a menu without an item too.
                 if (code != 0 && code != STYLE_TOGGLES) return DOMAIN;
                 m.style = code;
                 return OK;
             })},
            {.id = MEMBER_GROUP,
             .type = MemberType::Integer,
             .get = IntegerGetter<M>([](M& m) { return m.group_; }),
             .set =
                 IntegerSetter<M>([](M& m, int32_t number) {
                     // Joining a group does not uncheck anything by itself; the rule is applied at
                     // the next SetChecked(true).
                     if (number < 0 || number > GROUP_LIMIT) return DOMAIN;
                     m.group_ = number;
                     return OK;
                 }),
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_IMAGEINDEX,
             .type = MemberType::Integer,
             .get = [](M& m, int, uint8_t* area,
                       uint32_t) { return MakeIntegerScalar(area, int32_t(m.imageIndex_ + 1)); },
             .set =
                 IntegerSetter<M>([](M& m, int32_t index) {
                     // Zero and below give no image.
                     m.imageIndex_ = int64_t(index) - 1;
                     m.ShowImage();
                 }),
             .refusal = WITHOUT_ITEM},
            {.id = MEMBER_IMAGELIST,
             .type = MemberType::Text,
             .get = image_list_result,
             .set = set_image_list,
             .refusal = WITHOUT_POPUP},
            {.id = MEMBER_MENUIMAGELIST,
             .type = MemberType::Text,
             .get = image_list_result,
             .set = set_image_list,
             .refusal = WITHOUT_POPUP},
            {.id = MEMBER_POPUP,
             .get =
                 ActionGetter<M>([](M& m) { m.ShowPopup(QCursor::pos()); }),
             .set =
                 [](M& m, int, const uint8_t* value) {
                     double numbers[2] = {};
                     uint32_t count = 0;
                     if (!value) return DOMAIN;
                     if (int rc = GetArrayFloats(value, numbers, 2, &count)) return rc;
                     // A position needs exactly two numbers, so a single one is refused rather
                     // than completed.
                     if (count != 2) return LENGTH;
                     double x = 1, y = 1;
                     m.GetScaleFactors(x, y, false);
                     // The vertical position comes first in the value. With both factors 2, the
                     // pair 10.7 20.5 gives x 41 and y 21, the fractions being cut after scaling.
                     m.ShowPopup(QPoint(int(std::trunc(numbers[1] * x)), int(std::trunc(numbers[0] * y))));
                     return OK;
                 },
             .refusal = WITHOUT_POPUP},
            {MEMBER_CLICK},
        },
        {EVENT_POPUP, EVENT_CLICK});
    return table;
}
