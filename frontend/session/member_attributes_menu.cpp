// The Attributes menu of a class member's editor.
#include "frontend/session/member_attributes_menu.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "common/apl_task.h"

namespace kovawin {

// Builds an Attributes menu of three pairs of opposite items, each pair showing one bit of
// memberAttributes, and turns a chosen item into a change of that bit. The refresh callback runs
// as the menu opens and after a change; ShowAttributes sets the check marks from the bits.
// BuildAttributesMenu must run first with a callable refresh, and the object must stay in place
// while the menu lives, since the connections hold its address.
void MemberAttributesMenu::BuildAttributesMenu(QMainWindow* window, std::function<void()> refresh) {
    refresh_ = std::move(refresh);
    AttributesMenu = window->menuBar()->addMenu("&Attributes");
    ScopeItem = AttributesMenu->addMenu("&Scope");
    AccessItem = AttributesMenu->addMenu("&Access");
    StorageItem = AttributesMenu->addMenu("S&torage");
    struct AttributeItem {
        QMenu* group;
        QAction*& item;
        const char* caption;
        int bit;
        bool set;
    } items[] = {
        {ScopeItem, PublicItem, "&Public", MEMBER_PRIVATE, false},
        {ScopeItem, PrivateItem, "P&rivate", MEMBER_PRIVATE, true},
        {AccessItem, ReadWriteItem, "Read/&Write", MEMBER_READONLY, false},
        {AccessItem, ReadOnlyItem, "&Constant (read-only)", MEMBER_READONLY, true},
        {StorageItem, InstanceItem, "&Instance (separate copies per instance)", MEMBER_SHARED, false},
        {StorageItem, ClassWideItem, "&Class-wide (one copy for whole class)", MEMBER_SHARED, true},
    };
    for (AttributeItem& a : items) {
        a.item = a.group->addAction(a.caption);
        a.item->setCheckable(true);
        // The handler copies these values, because the items array is gone once this method
        // returns.
        QAction* item = a.item;
        int bit = a.bit;
        bool set = a.set;
        QObject::connect(item, &QAction::triggered, AttributesMenu,
                         [this, item, bit, set] { ChooseAttribute(item, bit, set); });
    }
    AttributesMenu->setEnabled(false);
    QObject::connect(AttributesMenu, &QMenu::aboutToShow, AttributesMenu, [this] { refresh_(); });
}

void MemberAttributesMenu::ShowAttributes(bool scope, bool variable) {
    ScopeItem->setEnabled(scope);
    AccessItem->setEnabled(scope && variable);
    StorageItem->setEnabled(scope && variable);
    // setChecked doesn't fire triggered, so setting the marks here can't call ChooseAttribute.
    PrivateItem->setChecked(memberAttributes & MEMBER_PRIVATE);
    PublicItem->setChecked(!(memberAttributes & MEMBER_PRIVATE));
    ReadOnlyItem->setChecked(memberAttributes & MEMBER_READONLY);
    ReadWriteItem->setChecked(!(memberAttributes & MEMBER_READONLY));
    ClassWideItem->setChecked(memberAttributes & MEMBER_SHARED);
    InstanceItem->setChecked(!(memberAttributes & MEMBER_SHARED));
}

void MemberAttributesMenu::ChooseAttribute(QAction* item, int bit, bool set) {
    // For an item that stands for a clear bit, already chosen means the bit is 0. Qt has toggled
    // the mark by the time triggered arrives, so choosing the checked item again unchecks it and
    // the mark is put back.
    bool was = set ? (memberAttributes & bit) != 0 : (memberAttributes & bit) == 0;
    if (was) {
        item->setChecked(true);
        return;
    }
    memberAttributes = set ? memberAttributes | bit : memberAttributes & ~bit;
    attributesChanged = true;
    refresh_();
}

}  // namespace kovawin
