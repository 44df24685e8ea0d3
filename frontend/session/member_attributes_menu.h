// The Attributes menu of an editor that holds a member of a class: its
// scope (public or private), access (read/write or constant) and storage
// (instance or class-wide), kept as the member's attribute bits until the
// next fix sends them.  The function editor and the array editor each
// carry one.
#pragma once

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace kovawin {

struct MemberAttributesMenu {
    // Adds the menu to the window's menu bar, disabled; `refresh` runs as
    // it opens and after an item changed the bits.
    void BuildAttributesMenu(QMainWindow* window, std::function<void()> refresh);
    // Enables the groups (scope for any member, access and storage for a
    // member variable) and checks the items from the bits.
    void ShowAttributes(bool scope, bool variable);
    // An item already checked changes nothing; another sets or clears its
    // bit and leaves the change for the next fix.
    void ChooseAttribute(QAction* item, int bit, bool set);

    QMenu* AttributesMenu = nullptr;
    QMenu* ScopeItem = nullptr;
    QMenu* AccessItem = nullptr;
    QMenu* StorageItem = nullptr;
    QAction* PublicItem = nullptr;
    QAction* PrivateItem = nullptr;
    QAction* ReadWriteItem = nullptr;
    QAction* ReadOnlyItem = nullptr;
    QAction* InstanceItem = nullptr;
    QAction* ClassWideItem = nullptr;
    // The member's attribute bits (MEMBER_PRIVATE, MEMBER_SHARED,
    // MEMBER_READONLY), sent at the next fix when changed.
    int memberAttributes = 0;
    bool attributesChanged = false;

private:
    std::function<void()> refresh_;
};

}  // namespace kovawin
