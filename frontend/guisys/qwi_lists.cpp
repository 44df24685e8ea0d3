// The list classes (see qwi_lists.h).
#include "frontend/guisys/qwi_lists.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// List style bits.
constexpr int LIST_MULTIPLE = 1;
constexpr int LIST_FREE_HEIGHT = 2;
// Reported in every "style" that is read, and ignored when "style" is set: the setter tests the
// other two bits alone.
constexpr int LIST_ALWAYS = 16;
// Combo styles: drop-down with an edit field, list always shown, drop-down
// list without an edit field; 3 leaves the style as it is.
constexpr int COMBO_DROP_DOWN = 0;
constexpr int COMBO_SIMPLE = 1;
constexpr int COMBO_DROP_DOWN_LIST = 2;
// Masks the incoming number, so 6 is taken as 2, while 7 gives 3 and changes nothing.
constexpr int COMBO_STYLE_BITS = 3;
constexpr uint32_t COMBO_TEXT_LIMIT = 1023;
// The edit field's own longest text, which stands for no limit.
constexpr int COMBO_NO_LIMIT = 32767;
// The drop-down arrow hidden, for the combo whose list is always shown.
constexpr char NO_ARROW[] = "QComboBox::drop-down { width: 0px; border: 0px; }";

// Counts the elements of an array value by multiplying its dimensions. The rank field holds four
// times the rank, so 8 means two dimensions, and a shape of 2 by 3 gives 6. A scalar has no
// dimensions and counts as 1; a zero dimension makes the count 0.
uint32_t element_count(const uint8_t* value) {
    unsigned rank = load_le16(value + RECORD_RANK_FIELD) / 4;
    uint32_t count = 1;
    for (unsigned a = 0; a < rank; ++a) count *= load_le32(value + RECORD_SHAPE + 4 * a);
    return count;
}

// True for a value of one dimension whose length is zero, whatever its type. The "value" setters
// take it to mean that nothing is chosen.
bool is_empty_vector(const uint8_t* value) {
    return load_le16(value + RECORD_RANK_FIELD) / 4 == 1 && load_le32(value + RECORD_SHAPE) == 0;
}

// Turns a character value into list items. Whatever code ReadCharView fails with becomes DOMAIN
// here, and a scalar is refused as well. On failure the output list is untouched.
int read_items(const uint8_t* value, QStringList& out) {
    CharView view;
    if (ReadCharView(value, view) != OK || (!view.matrix && load_le16(value + RECORD_RANK_FIELD) == 0))
        return DOMAIN;
    out = ItemsOfCharView(view, LIST_ITEM_LIMIT);
    return OK;
}

// Text and background colours of an item view or edit field; a default
// text is the system's button text.
void colour_view(QWidget* widget, int32_t fore, int32_t back) {
    ColourTextControl(*widget, fore, back, QApplication::palette().color(QPalette::ButtonText));
}

// Sets a flag for the rest of a block.
struct FlagWhile {
    // The flag is cleared at the end, not put back to its earlier value, so two of these on the
    // same flag must not be nested: the inner one would end the quiet time of the outer. Copying
    // is barred for the same reason, since a copy would clear the flag when it goes.
    explicit FlagWhile(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagWhile() { flag_ = false; }
    FlagWhile(const FlagWhile&) = delete;
    FlagWhile& operator=(const FlagWhile&) = delete;

private:
    bool& flag_;
};

}  // namespace

// The items.

int ListItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant ListItems::data(const QModelIndex& index, int role) const {
    // An index taken before the items were replaced by a shorter list may point past the end; it
    // yields no data rather than a read out of bounds.
    if (!index.isValid() || index.row() >= items_.size()) return QVariant();
    // An editable combo box reads an item's text under the edit role and a plain view under the
    // display role, so both give the same string.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return items_.at(index.row());
    return QVariant();
}

void ListItems::Replace(QStringList items) {
    // The reset pair tells every attached view and selection model that the old rows are gone.
    // Without it they would keep row counts and selections that belong to the former items.
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

// "List".

QwiListBox::QwiListBox(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_LIST;
    view = new ItemListView(parent_object->control);
    // The model is a child of the view and is freed with it.
    items = new ListItems(view);
    // Setting a model gives the view a new selection model, so this must come before the
    // connection to selectionModel() below.
    view->setModel(items);
    // Items of one height are laid out without measuring each of them.
    view->setUniformItemSizes(true);
    // Scrolling by item makes the scroll bar's value a row number, which "firstvisible" relies on.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::StyledPanel);
    AttachControl(view);
    // A click or a key that selects; a view taking the focus moves its
    // current item without selecting it, which is no click.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
        // SetValue raises the flag around its own changes of the selection, so those do not count
        // as a click by the user.
        if (!settingFromApl_) ClickAndChange();
    });
    // Mouse events of a scrolling view arrive at its viewport, not at the view, so the viewport
    // has to be watched separately.
    mouse_ = new ViewportMouse(this, view->viewport());
    view->show();
}

bool QwiListBox::WidgetEvent(QObject* watched, QEvent* event) {
    // Once Destroy has cleared mouse_, late events from the viewport fall through to the base
    // class.
    if (mouse_ && watched == view->viewport()) return mouse_->Forward(*this, watched, event);
    return QwiVisctrl::WidgetEvent(watched, event);
}

void QwiListBox::Destroy() {
    // The viewport is released before its watcher is deleted, and both happen before the base
    // class takes the control down.
    mouse_->Release();
    delete mouse_;
    mouse_ = nullptr;
    QwiVisctrl::Destroy();
}

void QwiListBox::ClickAndChange() {
    ControlClick();
    FireEvent(EVENT_CHANGE);
}

void QwiListBox::ApplyColours(int32_t fore, int32_t back) { colour_view(view, fore, back); }

// Selects items by their numbers, counted from 1. A box of single selection takes one integer or
// an empty vector; one of multiple selection takes a whole array. The quiet flag keeps the
// selectionChanged handler from raising its own click and change, so what is raised here is the
// "onChange" alone.
int QwiListBox::SetValue(const uint8_t* value) {
    QItemSelectionModel* selection = view->selectionModel();
    int count = items->rowCount();
    bool single = view->selectionMode() == QAbstractItemView::SingleSelection;
    FlagWhile quiet(settingFromApl_);
    if (single) {
        if (is_empty_vector(value)) {
            selection->clear();
        } else {
            int32_t n = 0;
            // Read before the selection is touched, so a refused value leaves the chosen item as
            // it was.
            if (int rc = ReadOneInteger(value, n)) return rc;
            // A number outside the list leaves the selection alone: with 5 items, 3 selects row 2,
            // while 0 or 9 changes nothing.
            if (n >= 1 && n <= count)
                selection->setCurrentIndex(items->index(n - 1), QItemSelectionModel::ClearAndSelect);
        }
        FireEvent(EVENT_CHANGE);
        return OK;
    }
    // With multiple selection the array replaces the former selection instead of adding to it.
    selection->clearSelection();
    // The rows are gathered first and handed over in one step, so the view does not have to handle
    // a change for each number.
    QItemSelection chosen;
    uint32_t elements = element_count(value);
    int rc = OK;
    for (uint32_t i = 0; i < elements && rc == OK; ++i) {
        int32_t n = 0;
        if ((rc = GetArrayInteger(value, &n, i)) != OK) break;
        // -1 stands for the whole list. The numbers after it are not read, and those before it
        // need no selecting of their own.
        if (n == -1) {
            if (count > 0)
                selection->select(QItemSelection(items->index(0), items->index(count - 1)),
                                  QItemSelectionModel::Select);
            return OK;
        }
        // Numbers outside the list are skipped: 2 4 9 in a list of 5 selects rows 1 and 3.
        if (n >= 1 && n <= count) chosen.select(items->index(n - 1), items->index(n - 1));
    }
    // Runs after a failed read as well: the items read before the bad element are selected, and
    // then the error is returned.
    selection->select(chosen, QItemSelectionModel::Select);
    if (rc != OK) return rc;
    FireEvent(EVENT_CHANGE);
    return OK;
}

const QwiMemberTable& QwiListBox::Members() {
    using M = QwiListBox;
    // Built on the first call and shared by all list boxes, which is why the routines take their
    // object as an argument and capture nothing.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_LIST, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return RowsResult(o, o.items->Items(), area, size); },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 QStringList list;
                 // The items are read in full before the model changes, so a refused value keeps
                 // the old list.
                 if (int rc = read_items(value, list)) return rc;
                 FlagWhile quiet(o.settingFromApl_);
                 o.items->Replace(std::move(list));
                 return OK;
             }},
            {MEMBER_VALUE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 std::vector<int32_t> rows;
                 // The ranges come in the order in which they were made, not by row. Ranges of
                 // rows 4 to 5 and then row 1 give 5 6 2, which the sort turns into 2 5 6.
                 for (const QItemSelectionRange& range : o.view->selectionModel()->selection())
                     for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r + 1);
                 std::sort(rows.begin(), rows.end());
                 rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
                 return IntegerVectorResult(o, rows.data(), uint32_t(rows.size()), area, size);
             },
             [](M& o, int, const uint8_t* value) { return value ? o.SetValue(value) : DOMAIN; }},
            {MEMBER_STYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 bool multiple = o.view->selectionMode() != QAbstractItemView::SingleSelection;
                 // A new box reads as 16; with multiple selection and free height it reads as 19.
                 return MakeIntegerScalar(
                     area, (multiple ? LIST_MULTIPLE : 0) | (o.wholeItemHeight_ ? 0 : LIST_FREE_HEIGHT) | LIST_ALWAYS);
             },
             IntegerSetter<M>([](M& o, int32_t style) {
                 o.view->setSelectionMode((style & LIST_MULTIPLE) ? QAbstractItemView::ExtendedSelection
                                                                  : QAbstractItemView::SingleSelection);
                 o.wholeItemHeight_ = !(style & LIST_FREE_HEIGHT);
             })},
            BorderMember<M>([](M& o) { return o.view; }),
            {MEMBER_FIRSTVISIBLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // The view puts off its layout, and until that is done the scroll bar still has
                 // the range of the former items.
                 o.view->LayOutNow();
                 return MakeIntegerScalar(area, o.view->verticalScrollBar()->value() + 1);
             },
             IntegerSetter<M>([](M& o, int32_t n) {
                 // Without the layout first, a position set just after a long list was filled
                 // would be cut to the old range.
                 o.view->LayOutNow();
                 // Item 3 is scroll value 2. The scroll bar clamps what lies outside its range, so
                 // 0 shows the list from its first item.
                 o.view->verticalScrollBar()->setValue(n - 1);
             })},
            {MEMBER_FONT},
        },
        {EVENT_CHANGE});
    return table;
}

// "Combo".

QwiCombo::QwiCombo(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_COMBO;
    // The field has no initial value in the class, and SetStyle compares against it; it must agree
    // with the editable box and the hidden list set up here.
    style_ = COMBO_DROP_DOWN;
    // The control of the object is this holder, not the box. Box and list sit inside it, so their
    // events have to be brought to the object by a watcher of their own.
    auto* holder = new QWidget(parent_object->control);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    box = new QComboBox(holder);
    // One model serves both the box and the list below it, so replacing the items once updates the
    // two.
    items = new ListItems(holder);
    box->setModel(items);
    box->setEditable(true);
    // By default an editable box adds the typed text to its items on Return, which would alter
    // "list".
    box->setInsertPolicy(QComboBox::NoInsert);
    // The width hint comes from a minimum length and not from measuring the items, which a long
    // list would make slow.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    shownList = new QListView(holder);
    shownList->setModel(items);
    shownList->setUniformItemSizes(true);
    shownList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shownList->hide();
    layout->addWidget(box);
    // When shown, the list takes the height left below the box. When it is hidden the spacer after
    // it takes that height, so the box stays at the top.
    layout->addWidget(shownList, 1);
    layout->addStretch(0);
    AttachControl(holder);
    boxWatcher_ = new QwiWatcher(this, box);
    // Needs boxWatcher_, and the edit field that setEditable has made.
    WatchParts();
    // The user's edits and choices; those of APL code raise nothing.
    QObject::connect(box, &QComboBox::editTextChanged, [this] {
        // In the editable styles a choice from the list alters the text and so is reported here;
        // the two handlers below raise the event only without an edit field. One choice thus gives
        // no second event.
        if (!settingFromApl_ && box->isEditable()) Change();
    });
    QObject::connect(box, &QComboBox::activated, [this](int row) {
        // Keeps the current row of the shown list in step with the box.
        if (!settingFromApl_) shownList->setCurrentIndex(items->index(row));
        if (!settingFromApl_ && !box->isEditable()) Change();
    });
    QObject::connect(shownList, &QListView::clicked, [this](const QModelIndex& index) {
        // Setting the index does not make the box emit activated, so the handler above does not
        // run as well. With an edit field, a new text raises the change through editTextChanged.
        box->setCurrentIndex(index.row());
        if (!box->isEditable()) Change();
    });
    holder->show();
}

void QwiCombo::Destroy() {
    // The box outlives the object until its deletion comes round.
    for (QWidget* part : Parts()) part->removeEventFilter(boxWatcher_);
    QwiVisctrl::Destroy();
}

// Gathered afresh at each call, because the edit field comes and goes with the style; the
// drop-down list style has none. The list is represented by its viewport, where its mouse events
// arrive.
std::vector<QWidget*> QwiCombo::Parts() const {
    std::vector<QWidget*> parts{box, shownList->viewport()};
    if (QLineEdit* edit = box->lineEdit()) parts.push_back(edit);
    return parts;
}

void QwiCombo::WatchParts() {
    for (QWidget* part : Parts()) {
        // Installing again moves the filter to the front: it is not doubled.
        part->installEventFilter(boxWatcher_);
        // Without tracking, a widget gets mouse moves only while a button is held down.
        part->setMouseTracking(true);
    }
}

void QwiCombo::Change() { FireEvent(EVENT_CHANGE); }

bool QwiCombo::WidgetEvent(QObject* watched, QEvent* event) {
    // The keys typed into the box are the control's.
    if (watched == box && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return QwiVisctrl::WidgetEvent(control, event);
    // So is the mouse on any of its parts.
    if (watched != control) {
        // The part itself is passed on along with the event, since the mouse position is relative
        // to that part and not to the holder.
        for (QWidget* part : Parts())
            if (watched == part) return ViewportMouse::ForwardMouse(*this, part, event);
    }
    return QwiVisctrl::WidgetEvent(watched, event);
}

void QwiCombo::ApplyColours(int32_t fore, int32_t back) {
    colour_view(box, fore, back);
    colour_view(shownList, fore, back);
}

// Switches the widgets to another style and keeps the text. The flag stays up throughout, so that
// the text put back is not reported as an edit, and style_ is changed last.
void QwiCombo::SetStyle(int style) {
    if (style == style_) return;
    // Taken first, since leaving or entering the drop-down list style destroys or creates the edit
    // field along with its text.
    QString text = box->currentText();
    settingFromApl_ = true;
    // An edit field that the box lets go of goes later: it no longer
    // reaches the object.
    if (QLineEdit* edit = box->lineEdit()) edit->removeEventFilter(boxWatcher_);
    // Between styles 0 and 1 the box stays editable and keeps its field; WatchParts below then
    // puts back the filter just removed.
    box->setEditable(style != COMBO_DROP_DOWN_LIST);
    if (box->isEditable()) {
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setEditText(text);
        // A newly made field knows nothing of the limit, so it is applied again. A text that is
        // longer is cut to it.
        if (limit_ > 0) box->lineEdit()->setMaxLength(limit_);
    }
    box->setStyleSheet(style == COMBO_SIMPLE ? QString::fromLatin1(NO_ARROW) : QString());
    shownList->setVisible(style == COMBO_SIMPLE);
    WatchParts();
    settingFromApl_ = false;
    style_ = style;
}

const QwiMemberTable& QwiCombo::Members() {
    using M = QwiCombo;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_TEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return ControlTextResult(o, o.box->currentText(), area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 QString text;
                 if (int rc = ReadControlText(value, text, COMBO_TEXT_LIMIT)) return rc;
                 FlagWhile quiet(o.settingFromApl_);
                 // Without an edit field the text must match an item. One that matches none gives
                 // index -1, and the box then shows no choice.
                 if (o.box->isEditable()) o.box->setEditText(text);
                 else o.box->setCurrentIndex(o.box->findText(text, Qt::MatchExactly));
                 return OK;
             }},
            {MEMBER_LIST, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // Rows end at any line end inside an item as well.
                 QStringList rows;
                 for (const QString& item : o.items->Items()) {
                     QString text = item;
                     // Pairs go first: were the single carriage returns replaced before them,
                     // "a\r\nb" would become three rows with an empty one between, instead of a
                     // and b.
                     text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                     text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                     rows.append(text.split(QLatin1Char('\n')));
                 }
                 return RowsResult(o, rows, area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 QStringList list;
                 if (int rc = read_items(value, list)) return rc;
                 FlagWhile quiet(o.settingFromApl_);
                 o.items->Replace(std::move(list));
                 o.box->setCurrentIndex(-1);
                 return OK;
             }},
            {MEMBER_VALUE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // The index is -1 when nothing is chosen, so row becomes 0 and the result is an
                 // empty vector.
                 int32_t row = o.box->currentIndex() + 1;
                 return IntegerVectorResult(o, &row, row > 0 ? 1 : 0, area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 int32_t n = 0;
                 if (!is_empty_vector(value))
                     if (int rc = ReadOneInteger(value, n)) return rc;
                 FlagWhile quiet(o.settingFromApl_);
                 // With 5 items, 3 chooses row 2, while 0, 9 or an empty vector gives -1 and
                 // clears the choice in both box and list. The list box differs: there a number
                 // out of range keeps the selection.
                 int row = n >= 1 && n <= o.items->rowCount() ? n - 1 : -1;
                 o.box->setCurrentIndex(row);
                 o.shownList->setCurrentIndex(o.items->index(row));
                 return OK;
             }},
            {MEMBER_SELECTION, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QLineEdit* edit = o.box->lineEdit();
                 // Without selected text selectionStart() is -1, so the cursor position is given
                 // with length 0. A combo without an edit field reads as 0 0.
                 int start = edit && edit->hasSelectedText() ? edit->selectionStart()
                             : edit                          ? edit->cursorPosition()
                                                             : 0;
                 int length = edit ? int(edit->selectedText().size()) : 0;
                 return MakeIntegerPair(area, start, length);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 int start = 0, length = 0;
                 if (int rc = ReadSelection(value, start, length)) return rc;
                 // Without an edit field the value is checked and then has no effect.
                 if (QLineEdit* edit = o.box->lineEdit()) edit->setSelection(start, length);
                 return OK;
             }},
            {MEMBER_SELTEXT, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 QLineEdit* edit = o.box->lineEdit();
                 return ControlTextResult(o, edit ? edit->selectedText() : QString(), area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 QString text;
                 if (int rc = ReadControlText(value, text, COMBO_TEXT_LIMIT)) return rc;
                 FlagWhile quiet(o.settingFromApl_);
                 // Replaces the selected text, or inserts at the cursor when nothing is selected.
                 // The flag keeps this from raising "onChange".
                 if (QLineEdit* edit = o.box->lineEdit()) edit->insert(text);
                 return OK;
             }},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style_; }),
             IntegerSetter<M>([](M& o, int32_t style) {
                 // The test comes after masking, so higher bits neither matter nor cause an error.
                 if ((style & COMBO_STYLE_BITS) != COMBO_STYLE_BITS) o.SetStyle(style & COMBO_STYLE_BITS);
             })},
            {MEMBER_LIMIT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.limit_; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 // A negative number counts as 0, no limit. The value is kept even while there is
                 // no edit field, and SetStyle applies it once one is made.
                 o.limit_ = std::max(n, 0);
                 if (QLineEdit* edit = o.box->lineEdit()) edit->setMaxLength(o.limit_ > 0 ? o.limit_ : COMBO_NO_LIMIT);
             })},
            {MEMBER_FONT},
        },
        {EVENT_CHANGE});
    return table;
}
