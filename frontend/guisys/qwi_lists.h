// The list classes: "List" (class 6, QwiListBox), a box of text items of
// which one or several may be selected, and "Combo" or "PopUp" (class 17,
// QwiCombo), an edit field with a list of items to choose from.  Both keep
// their items in an item model, so that a long list is filled and read in
// one pass; "list" always replaces every item and selects none.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

#include <vector>

#include "frontend/guisys/qwi_viewport.h"
#include "frontend/guisys/qwi_visbase.h"

class QComboBox;
class QLineEdit;

inline constexpr int CLASS_LIST = 6;
inline constexpr int CLASS_COMBO = 17;
// The longest item a list keeps; longer items are cut.
inline constexpr qsizetype LIST_ITEM_LIMIT = 1023;

// The items of a list or combo, replaced whole.
class ListItems : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Replace(QStringList items);
    const QStringList& Items() const { return items_; }

private:
    QStringList items_;
};

// The list box's view, which lays its items out at once when asked.
class ItemListView : public QListView {
public:
    using QListView::QListView;
    void LayOutNow() { executeDelayedItemsLayout(); }
};

class QwiListBox : public QwiVisctrl {
public:
    QwiListBox(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void ApplyColours(int32_t fore, int32_t back) override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void Destroy() override;

    ItemListView* view = nullptr;
    ListItems* items = nullptr;

private:
    int SetValue(const uint8_t* value);
    // The user's selection: "onClick", then "onChange".
    void ClickAndChange();

    bool wholeItemHeight_ = true;
    bool settingFromApl_ = false;
    ViewportMouse* mouse_ = nullptr;
};

// A combo: the drop-down box, and under it, for the style whose list is
// always shown, a list view of the same items.
class QwiCombo : public QwiVisctrl {
public:
    QwiCombo(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void ApplyColours(int32_t fore, int32_t back) override;
    void Destroy() override;

    QComboBox* box = nullptr;
    QListView* shownList = nullptr;
    ListItems* items = nullptr;

private:
    void SetStyle(int style);
    void Change();
    // The parts of the combo whose mouse events are the control's: the box,
    // its edit field (made anew when the style changes) and the list.
    void WatchParts();
    std::vector<QWidget*> Parts() const;

    int style_;
    int limit_ = 0;
    // Passes the box's keys to the object while it lives.
    QwiWatcher* boxWatcher_ = nullptr;
    bool settingFromApl_ = false;
};
