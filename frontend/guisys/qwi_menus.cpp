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
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_window.h"
#include "common/message_format.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

constexpr uint32_t MENU_CAPTION_LIMIT = 255;
// The longest image-list name a pop-up menu takes.
constexpr uint32_t IMAGE_LIST_NAME_LIMIT = 359;
constexpr int GROUP_LIMIT = 255;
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
    explicit MenuBarPlacer(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) Place();
        return false;
    }
    void Place() {
        QMenuBar* shown = nullptr;
        for (QMenuBar* bar : form_->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (!bar->isHidden()) shown = bar;
        int height = shown ? shown->sizeHint().height() : 0;
        if (shown) {
            shown->setGeometry(0, 0, form_->width(), height);
            shown->raise();
        }
        // Children aligned in the form keep below the bar.
        form_->setContentsMargins(0, height, 0, 0);
    }

private:
    QWidget* form_;
};

uint32_t type_of(const uint8_t* value) {
    uint32_t word = 0;
    std::memcpy(&word, value + 8, sizeof word);
    return word & 0xFF;
}

// A single character (a scalar or one-element vector) as its ANSI capital.
int single_key(const uint8_t* value, int& key) {
    char buffer[2] = {};
    if (int rc = ArrayToAnsiString(value, buffer, 1)) return rc;
    if (buffer[0] == 0) return LENGTH;
    uint8_t c = uint8_t(buffer[0]);
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    key = c;
    return OK;
}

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
    for (QObject* child : form->children())
        if (auto* found = dynamic_cast<MenuBarPlacer*>(child)) placer = found;
    if (!placer) placer = new MenuBarPlacer(form);
    placer->Place();
}

QMenuBar* MakeMenuBar(QWidget* form, bool shown) {
    auto* bar = new QMenuBar(form);
    bar->setVisible(shown);
    PlaceMenuBar(form);
    return bar;
}

void QwiMenu::DescribeClass(PropertyFlags& flags) {
    QwiObj::Members().Describe(flags);
    flags.MarkNamed({"caption", "value", "enabled", "visible", "order", "shortcut", "separator", "style", "group",
                     "imageindex", "imagelist", "menuimagelist", "popup", "click"},
                    {"onPopup", "onClick"});
}

QwiMenu::QwiMenu(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    name = object_name;
    classId = CLASS_MENU;
    auto* parent_menu = dynamic_cast<QwiMenu*>(parent_object);
    QWidget* holder = nullptr;
    if (auto* window = dynamic_cast<QwiWindow*>(parent_object); window && window->control) {
        holder = window->MenuBar(true);
    } else if (parent_menu && parent_menu->item) {
        holder = parent_menu->SubMenu();
    } else if (parent_menu && parent_menu->popup) {
        holder = parent_menu->popup;
    } else if (parent_object->classId == CLASS_SYSTEM) {
        popup = new QMenu();
        QObject::connect(popup, &QMenu::aboutToShow, [this] {
            RefreshImages();
            ControlPopup();
        });
    }
    if (!holder) return;
    item = new QAction(UnicodeOfApl(object_name.substr(0, MENU_CAPTION_LIMIT)), holder);
    holder->addAction(item);
    visible = showable = true;
    QObject::connect(item, &QAction::triggered, [this](bool checked) { ControlClick(checked); });
}

QwiMenu::~QwiMenu() {
    if (imageList) imageList->RemoveUser(this);
    delete item;
    // The menus go later: their signals no longer reach the object.
    for (QMenu* menu : {subMenu_, popup}) {
        if (!menu) continue;
        QObject::disconnect(menu, nullptr, nullptr, nullptr);
        menu->deleteLater();
    }
}

QMenu* QwiMenu::SubMenu() {
    if (!subMenu_) {
        subMenu_ = new QMenu();
        item->setMenu(subMenu_);
        // The list's images may have changed since the items were made.
        QObject::connect(subMenu_, &QMenu::aboutToShow, [this] {
            for (QwiObj* c = firstChild; c; c = c->nextSibling)
                if (auto* child = dynamic_cast<QwiMenu*>(c)) child->ShowImage();
        });
    }
    return subMenu_;
}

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
    bool shown = list && imageIndex_ >= 0 && uint64_t(imageIndex_) < list->images.size();
    item->setIcon(shown ? QIcon(list->images[size_t(imageIndex_)]) : QIcon());
}

void QwiMenu::RefreshImages() {
    ShowImage();
    for (QwiObj* c = firstChild; c; c = c->nextSibling)
        if (auto* child = dynamic_cast<QwiMenu*>(c)) child->RefreshImages();
}

void QwiMenu::ForgetImageList(QwiImageList* list) {
    if (imageList != list) return;
    imageList = nullptr;
    RefreshImages();
}

int QwiMenu::SetImageList(const uint8_t* value) {
    char buffer[IMAGE_LIST_NAME_LIMIT + 1];
    if (!value) return DOMAIN;
    if (int rc = ArrayToRawString(value, buffer, IMAGE_LIST_NAME_LIMIT)) return rc;
    QwiImageList* list = nullptr;
    if (buffer[0] != 0)
        if (int rc = FindImageList(this, buffer, list)) return rc;
    if (imageList) imageList->RemoveUser(this);
    imageList = list;
    if (list) list->AddUser(this);
    RefreshImages();
    return OK;
}

QWidget* QwiMenu::Holder() const {
    return item ? qobject_cast<QWidget*>(item->parent()) : nullptr;
}

int QwiMenu::Position() const {
    QWidget* holder = Holder();
    return holder ? int(holder->actions().indexOf(item)) : 0;
}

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
    if (on) item->setCheckable(true);
    item->setChecked(on);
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
    if (item->isCheckable()) item->setChecked(was_checked);
    if (style & STYLE_TOGGLES) SetChecked(!was_checked);
    FireEvent(EVENT_CLICK);
    int index = 0, weight = 1;
    QwiObj* current = this;
    while (current->parent && current->parent->classId == CLASS_MENU) {
        index += (static_cast<QwiMenu*>(current)->Position() + 1) * weight;
        weight *= LEVEL_WEIGHT;
        current = current->parent;
    }
    auto* top = static_cast<QwiMenu*>(current);
    int top_number = top->popup ? 0 : top->Position() + 1;
    if (current->parent) current->parent->FireEvent(EVENT_MENU, top_number, index);
}

void QwiMenu::ControlPopup() { FireEvent(EVENT_POPUP); }

void QwiMenu::Open() {
    QwiObj::Open();
    if (item) item->setVisible(visible);
}

void QwiMenu::ShowPopup(const QPoint& at) { popup->popup(at); }

int QwiMenu::SetShortcut(const uint8_t* value) {
    if (!value) return DOMAIN;
    int key = 0, shift = CTRL_BIT;
    std::vector<const uint8_t*> items;
    if (type_of(value) == RECORD_CHAR) {
        if (int rc = single_key(value, key)) return rc;
    } else if ((items = ItemsOf(value)).size() == 2 && type_of(items[0]) == RECORD_CHAR) {
        if (int rc = single_key(items[0], key)) return rc;
        int32_t bits = 0;
        if (int rc = GetArraySingleInteger(items[1], &bits)) return rc;
        shift = bits;
    } else {
        int32_t numbers[2] = {};
        uint32_t count = 0;
        if (int rc = GetArrayIntegers(value, numbers, 2, &count)) return rc;
        if (count == 0) return OK;
        key = numbers[0];
        if (count == 2) shift = numbers[1];
    }
    if (key == 0) return OK;
    shortcutKey_ = key;
    shortcutShift_ = shift & (SHIFT_BIT | CTRL_BIT | ALT_BIT);
    int qt_key = key > 0 && key <= 0xFFFF ? QtKeyOfVirtualKey(uint16_t(key)) : 0;
    item->setShortcut(qt_key ? QKeySequence(QKeyCombination(modifiers_of(shortcutShift_), Qt::Key(qt_key)))
                             : QKeySequence());
    return OK;
}

int QwiMenu::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_VISIBLE: return MakeBooleanScalar(area, visible);
        case MEMBER_STYLE: return MakeBooleanScalar(area, style != 0);
        case MEMBER_POPUP:
            if (!popup) return DOMAIN;
            ShowPopup(QCursor::pos());
            return MakeEmptyMatrix(area);
        case MEMBER_IMAGELIST:
        case MEMBER_MENUIMAGELIST:
            if (!popup) return DOMAIN;
            return MakeCharVector(area, imageList ? imageList->GetFullName().c_str() : "", size);
        case MEMBER_IMAGEINDEX:
        case MEMBER_VALUE:
        case MEMBER_ENABLED:
        case MEMBER_CAPTION:
        case MEMBER_GROUP:
        case MEMBER_ORDER:
        case MEMBER_SHORTCUT:
        case MEMBER_SEPARATOR: break;
        default: return QwiObj::GetProperty(member, area, size);
    }
    if (!item) return DOMAIN;
    switch (member) {
        case MEMBER_VALUE: return MakeBooleanScalar(area, item->isChecked());
        case MEMBER_ENABLED: return MakeBooleanScalar(area, item->isEnabled());
        case MEMBER_CAPTION: return MakeCharVector(area, AplOfUnicode(item->text()).c_str(), size);
        case MEMBER_GROUP: return MakeIntegerScalar(area, group_);
        case MEMBER_ORDER: return MakeIntegerScalar(area, Position() + 1);
        case MEMBER_SHORTCUT: return MakeIntegerPair(area, shortcutKey_, shortcutShift_);
        case MEMBER_IMAGEINDEX: return MakeIntegerScalar(area, int32_t(imageIndex_ + 1));
        default: return MakeBooleanScalar(area, item->text().startsWith(QLatin1String(SEPARATOR_CAPTION)));
    }
}

int QwiMenu::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_STYLE: {
            int32_t code = 0;
            if (int rc = GetArraySingleInteger(value, &code)) return rc;
            if (code != 0 && code != STYLE_TOGGLES) return DOMAIN;
            style = code;
            return OK;
        }
        case MEMBER_POPUP: {
            if (!popup) return DOMAIN;
            double numbers[2] = {};
            uint32_t count = 0;
            if (!value) return DOMAIN;
            if (int rc = GetArrayFloats(value, numbers, 2, &count)) return rc;
            if (count != 2) return LENGTH;
            double x = 1, y = 1;
            GetScaleFactors(x, y, false);
            ShowPopup(QPoint(int(std::trunc(numbers[1] * x)), int(std::trunc(numbers[0] * y))));
            return OK;
        }
        case MEMBER_IMAGELIST:
        case MEMBER_MENUIMAGELIST:
            if (!popup) return DOMAIN;
            return SetImageList(value);
        case MEMBER_IMAGEINDEX:
        case MEMBER_VALUE:
        case MEMBER_ENABLED:
        case MEMBER_VISIBLE:
        case MEMBER_CAPTION:
        case MEMBER_GROUP:
        case MEMBER_ORDER:
        case MEMBER_SHORTCUT:
        case MEMBER_SEPARATOR: break;
        default: return QwiObj::SetProperty(member, value);
    }
    if (!item) return DOMAIN;
    switch (member) {
        case MEMBER_IMAGEINDEX: {
            int32_t index = 0;
            if (int rc = GetArraySingleInteger(value, &index)) return rc;
            // Zero and below give no image.
            imageIndex_ = int64_t(index) - 1;
            ShowImage();
            return OK;
        }
        case MEMBER_VALUE:
        case MEMBER_ENABLED:
        case MEMBER_SEPARATOR: {
            int32_t on = 0;
            if (int rc = GetArrayBoolean(value, &on)) return rc;
            if (member == MEMBER_VALUE) SetChecked(on != 0);
            else if (member == MEMBER_ENABLED) item->setEnabled(on != 0);
            else if (on) {
                item->setText(QLatin1String(SEPARATOR_CAPTION));
                item->setSeparator(true);
            }
            return OK;
        }
        case MEMBER_VISIBLE: {
            int32_t code = 0;
            if (int rc = GetArraySingleInteger(value, &code)) return rc;
            if (code < -1 || code > 1) return DOMAIN;
            visible = code == 1;
            if (!visible || opened) item->setVisible(visible);
            return OK;
        }
        case MEMBER_CAPTION: {
            QString text;
            if (int rc = BoundedText(value, MENU_CAPTION_LIMIT, text)) return rc;
            item->setText(text);
            item->setSeparator(text == QLatin1String(SEPARATOR_CAPTION));
            return OK;
        }
        case MEMBER_GROUP: {
            int32_t number = 0;
            if (int rc = GetArraySingleInteger(value, &number)) return rc;
            if (number < 0 || number > GROUP_LIMIT) return DOMAIN;
            group_ = number;
            return OK;
        }
        case MEMBER_ORDER: {
            double number = 0;
            uint32_t count = 0;
            if (!value) return DOMAIN;
            double numbers[2] = {};
            int rc = GetArrayFloats(value, numbers, 2, &count);
            if (rc == LENGTH) return OK;
            if (rc != OK) return rc;
            if (count != 1) return OK;
            number = numbers[0];
            MoveTo(int(std::ceil(number)) - 1);
            return OK;
        }
        default: return SetShortcut(value);
    }
}
