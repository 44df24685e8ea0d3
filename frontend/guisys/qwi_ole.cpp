// Hosted controls and the OLE container (see qwi_ole.h).
#include "frontend/guisys/qwi_ole.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "frontend/app/file_services.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/automation_values.h"
#include "frontend/guisys/control_plugin.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/member_routines.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// The standard verbs: show the control, open it in a window of its own,
// close that window, and its property pages.
constexpr int VERB_SHOW = -1;
// The container carries out -1, -2 and -3 itself, while QwiOCX carries out -1 and -7 and hands
// other numbers to the bridge. In the container, verbs from 0 are places in the control's own list
// of verbs.
constexpr int VERB_OPEN = -2;
constexpr int VERB_HIDE = -3;
constexpr int VERB_PROPERTIES = -7;

// The bits add up in the container's style member: a linked document shown as an icon and allowed
// in place reads as 1 + 2 + 4 = 7.
constexpr int STYLE_LINK = 1;
constexpr int STYLE_IN_PLACE = 2;
constexpr int STYLE_ICONIC = 4;

// The set of the size mode checks its range from SIZE_CLIP to SIZE_AUTOSIZE, so these two must
// stay the lowest and the highest.
constexpr int SIZE_CLIP = 0;
constexpr int SIZE_CENTER = 1;
constexpr int SIZE_SCALE = 2;
constexpr int SIZE_STRETCH = 3;
constexpr int SIZE_AUTOSIZE = 4;

constexpr int DOC_EMPTY = 0;
constexpr int DOC_LOADED = 1;
constexpr int DOC_RUNNING = 2;
constexpr int DOC_OPEN = 3;
constexpr int DOC_ACTIVE = 4;
constexpr int DOC_UI_ACTIVE = 5;

// The longest file name or ProgID taken.
constexpr uint32_t NAME_LIMIT = 259;
// What "contents" begins with: this line, then the control's ProgID on a
// line of its own, then the document's bytes.
constexpr char CONTENTS_HEADER[] = "kova-document\n";
// The room a result keeps free beyond the contents.
constexpr uint32_t CONTENTS_ROOM = 32;

constexpr const char* INSERT_OBJECT_CAPTION = "Insert Object";
constexpr const char* INSERT_OBJECT_LABEL = "Object type:";
constexpr const char* PROPERTIES_CAPTION = "Object Properties";
constexpr const char* PROPERTIES_TYPE = "Object type:";
constexpr const char* PROPERTIES_SIZE = "Size:";
constexpr const char* PROPERTIES_SIZE_TEXT = "%1 x %2 pixels";
constexpr const char* PROPERTIES_LINK = "Link source:";
constexpr const char* PROPERTIES_EMBEDDED = "(embedded)";
constexpr const char* PROPERTIES_ICON = "&Display as icon";
constexpr const char* PROPERTIES_ICON_NAME = "displayAsIcon";
constexpr const char* PROPERTIES_HEADERS[] = {"Property", "Value"};
constexpr const char* PLACEHOLDER_TEXT = "The object is open in another window";
constexpr const char* DOCUMENT_BYTES = "%1 bytes";
// How far from the container's corner its document's own window opens.
constexpr int OPEN_WINDOW_OFFSET = 24;

// The names of a list of members, as a nested vector of character vectors
// (an empty character vector when there are none).
int name_list(QwiObj* owner, const std::vector<AutomationMember>& members, uint8_t* out, uint32_t size) {
    if (members.empty()) return MakeCharVector(out, "", size);
    QVariantList names;
    for (const AutomationMember& m : members) names.push_back(m.name);
    // The record is built apart from the result area, so its size is known before anything is
    // written; one that does not fit is reported with the bytes it needs and leaves the area
    // untouched.
    std::vector<uint8_t> record;
    if (int rc = VariantToRecord(names, record)) return rc;
    if (record.size() > size) return owner->TooLarge(record.size());
    std::memcpy(out, record.data(), record.size());
    return OK;
}

// A character vector whose codes are the bytes, unchanged.
int byte_vector(QwiObj* owner, const QByteArray& bytes, uint8_t* out, uint32_t size) {
    uint32_t n = uint32_t(bytes.size());
    // A header of 16 bytes, then the bytes rounded up to a multiple of 4: 5 bytes take 8, a total
    // of 24. With the free room of 32, the result area must hold at least 56.
    uint32_t total = 16 + ((n + 3) & ~3u);
    if (total + CONTENTS_ROOM > size) return owner->TooLarge(total + CONTENTS_ROOM);
    uint32_t header[4] = {0, total, CHAR_VECTOR_WORD, n};
    std::memcpy(out, header, sizeof header);
    // Clears the padding after the last byte too, so that no leftovers of the result area become
    // part of the array.
    std::memset(out + 16, 0, total - 16);
    if (n) std::memcpy(out + 16, bytes.constData(), n);
    return OK;
}

// The bytes of a character vector; false for any other value.
bool bytes_of(const uint8_t* value, QByteArray& bytes) {
    // The value must not be null; the setters see to that before they call NewObject. The count at
    // offset 12 is read only once the type word has shown a character vector, as other values need
    // not have a count there. The bytes are copied, so the result does not depend on the array
    // afterwards.
    uint32_t header[4];
    std::memcpy(header, value, 12);
    if (header[2] != CHAR_VECTOR_WORD) return false;
    std::memcpy(&header[3], value + 12, 4);
    bytes = QByteArray(reinterpret_cast<const char*>(value + 16), qsizetype(header[3]));
    return true;
}

// The document property of a control: its USER property of bytes.
QMetaProperty document_property(const QObject* control) {
    // Gives an invalid property when the control has no USER property or one of another type.
    // ShowDocument turns such a control away, so a control it accepts can be read and written as
    // plain bytes.
    QMetaProperty p = control->metaObject()->userProperty();
    return p.isValid() && p.typeId() == QMetaType::QByteArray ? p : QMetaProperty();
}

// Looks only at the upper half of the type word, so the lower half makes no difference. NewObject
// takes such a value as the request for its dialog, whichever member was set.
bool is_empty_vector(const uint8_t* value) {
    uint32_t word;
    std::memcpy(&word, value + 8, 4);
    if ((word >> 16) != 4) return false;
    uint32_t n;
    std::memcpy(&n, value + 12, 4);
    return n == 0;
}

}  // namespace

// Watches the container's frame and its control.
class MContainerWatcher : public QObject {
public:
    // One watcher serves the frame, the hosted control, the icon button and the control's own
    // window. It belongs to the container and calls back into it, so the container takes the
    // filter off these widgets before it lets them go.
    explicit MContainerWatcher(QwiOLEContainer* owner) : owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The control is placed before the event is raised, so a handler finds the new layout.
            // Placing may resize the control, whose own Resize comes back here; that ends by
            // itself, since setting an unchanged geometry sends no further one.
            owner_->Place();
            owner_->FireResize();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            owner_->DoubleClicked();
        } else if (event->type() == QEvent::Close) {
            // Only the control's window of its own is a window watched.
            owner_->CloseOpenWindow();
        }
        // The watcher only looks on: each event still reaches its widget, so the window really
        // closes and the control gets its double click.
        return false;
    }

private:
    QwiOLEContainer* owner_;
};

// --- QwiOLE.

QwiOLE::QwiOLE(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {}

const QwiMemberTable& QwiOLE::Members() {
    using M = QwiOLE;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_PROGID, MemberType::Text,
             [](M& o, int, uint8_t* out, uint32_t size) {
                 // The ProgID comes from the bridge, so it is that of the control the bridge is
                 // connected to: for QwiOCX its own control from the constructor on, for the
                 // container that of the active document.
                 return MakeCharVectorFromAnsi(out, o.bridge.Entry().progid.c_str(), size);
             }},
            // There are no named constants in a control's description.
            {MEMBER_VALUEOF, MemberType::Any, nullptr, [](M&, int, const uint8_t*) { return NO_VALUE; }},
        });
    return table;
}

// Tells the two meanings of DOMAIN apart in the methods below: a member the class lists has
// refused, or the class has no such member.
bool QwiOLE::Describes(int id) const { return ClassMembers().Listed(id); }

// A member of the class answers, even with an error; the lists name the
// control's members with the class's; the other names go on to the
// control's members.
int QwiOLE::GetPropertyByName(int id, uint8_t* out, uint32_t size, const std::string& member) {
    // These three lists must not come from the class's table alone, so they are sent to the bridge
    // before the lookup below could answer them.
    if (id == MEMBER_PROPERTIES || id == MEMBER_METHODS || id == MEMBER_EVENTS) return bridge.List(id, out, size);
    if (id != NO_MEMBER) {
        int rc = GetProperty(id, out, size);
        if (rc != DOMAIN || Describes(id)) return rc;
    }
    return bridge.GetProperty(out, size, member);
}

int QwiOLE::SetPropertyByName(int id, const uint8_t* value, const std::string& member) {
    if (id != NO_MEMBER) {
        int rc = SetProperty(id, value);
        // A refusal by a listed member is final. Setting the container's autoactivate member to 9,
        // for example, gives DOMAIN and is not tried on the control, even if that has a property
        // of the same name.
        if (rc != DOMAIN || Describes(id)) return rc;
    }
    return bridge.SetProperty(value, member);
}

int QwiOLE::EventNameToId(const std::string& event) const {
    // The length is tested first, so the two characters can be read even from an empty name. A
    // name the class knows wins over the same name among the control's events.
    if (event.size() < 2 || event[0] != 'o' || event[1] != 'n') return NO_EVENT;
    int id = QwiVisctrl::EventNameToId(event);
    return id != NO_EVENT ? id : bridge.EventNameToId(event);
}

std::string QwiOLE::EventIdToName(int id) const {
    // The sign tells whose event it is: numbers below 0 belong to the control and are named by the
    // bridge, the others belong to the class.
    return id < 0 ? bridge.EventIdToName(id) : QwiVisctrl::EventIdToName(id);
}

// Gives null for an object of another class and for a null object, so the result must be tested.
QwiOLE* AsHostedObject(QwiObj* object) { return dynamic_cast<QwiOLE*>(object); }

// --- QwiOCX.

QwiOCX::QwiOCX(APLTask* owner, const std::string& object_name, QwiObj* parent_object, QWidget* hosted,
               const std::string& progid)
    : QwiOLE(owner, object_name, parent_object) {
    // Here the hosted widget is itself the object's control, without a frame, and the bridge is
    // connected from the start. The container differs: it connects its bridge only while its
    // document is active.
    classId = CLASS_OCX;
    AttachControl(hosted);
    bridge.ConnectControl(hosted, QString::fromStdString(progid).toLower().toStdString());
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    hosted->show();
}

// The widget is made before the object, so a failure leaves nothing to undo. Without a factory,
// without a parent widget or when the factory makes nothing, the result is DOMAIN and `object`
// keeps the value it had.
int QwiOCX::Make(APLTask* owner, const std::string& object_name, QwiObj* parent_object, const AutomationEntry& entry,
                 QwiObj*& object) {
    ControlFactory* factory = LoadControlFactory(entry);
    QWidget* hosted = factory && parent_object->control ? factory->CreateControl(parent_object->control) : nullptr;
    if (!hosted) return DOMAIN;
    object = new QwiOCX(owner, object_name, parent_object, hosted, entry.progid);
    return OK;
}

const QwiMemberTable& QwiOCX::Members() {
    using M = QwiOCX;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiOLE::Members(),
        {
            {MEMBER_VERBS, MemberType::Nested,
             [](M& o, int, uint8_t* out, uint32_t size) {
                 return name_list(&o, o.bridge.TypeInfo().verbs, out, size);
             }},
            {MEMBER_SHOWABOUTBOX, MemberType::Any,
             [](M& o, int, uint8_t* out, uint32_t) {
                 // The about box is optional for a control; the member answers with an empty
                 // matrix whether or not the control has one.
                 o.bridge.InvokeIfPresent("aboutBox");
                 return MakeEmptyMatrix(out);
             }},
            {MEMBER_SHOWPROPERTIES, MemberType::Boolean,
             [](M& o, int, uint8_t* out, uint32_t) {
                 o.bridge.InvokeIfPresent("showProperties");
                 return MakeBooleanScalar(out, true);
             }},
            {MEMBER_DOVERB, MemberType::Any, nullptr,
             IntegerSetter<M>([](M& o, int32_t verb) {
                 if (verb == VERB_SHOW) {
                     // Shown first, because a hidden widget does not take the keyboard's focus.
                     o.control->show();
                     o.control->setFocus(Qt::OtherFocusReason);
                     return OK;
                 }
                 if (verb == VERB_PROPERTIES) {
                     o.bridge.InvokeIfPresent("showProperties");
                     return OK;
                 }
                 return o.bridge.DoVerb(verb);
             })},
        });
    return table;
}

// --- QwiOLEContainer.

QwiOLEContainer::QwiOLEContainer(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiOLE(owner, object_name, parent_object) {
    // The frame is the object's control and lasts as long as the object, while documents come and
    // go inside it. No control is hosted yet, so DocState begins at DOC_EMPTY.
    classId = CLASS_OLE_CONTAINER;
    frame_ = new QFrame(parent_object->control);
    frame_->setFrameShape(QFrame::Box);
    AttachControl(frame_);
    watcher_ = std::make_unique<MContainerWatcher>(this);
    frame_->installEventFilter(watcher_.get());
    focusConnection_ = QObject::connect(qApp, &QApplication::focusChanged, frame_, [this](QWidget*, QWidget* now) {
        // The signal covers the whole application, so the control counts as focused when the focus
        // is on it or on a widget within it. `now` is null when no widget has the focus. Gaining
        // the focus activates the document only under autoActivate_ 1, but losing it deactivates
        // the document whatever the setting.
        bool inside = hosted_ && now && (now == hosted_ || hosted_->isAncestorOf(now));
        if (inside && !active_ && autoActivate_ == 1) ControlEnter();
        else if (!inside && active_) ControlExit();
    });
    frame_->show();
}

QwiOLEContainer::~QwiOLEContainer() {
    // Cut first: the deletions below can move the focus, and the handler would then run
    // ControlExit, with its event, on an object that is being destroyed.
    QObject::disconnect(focusConnection_);
    if (frame_) frame_->removeEventFilter(watcher_.get());
    delete toolBar_;
    // The control's own window has no parent: it goes with the control.
    if (openWindow_) {
        openWindow_->removeEventFilter(watcher_.get());
        delete openWindow_;
        // The control is a child of its window and was deleted with it, so the pointer is cleared
        // before the test below would use it.
        hosted_ = nullptr;
    }
    if (hosted_) hosted_->removeEventFilter(watcher_.get());
}

int QwiOLEContainer::DocState() const {
    // Tested from the strongest state down. A control in its own window is active as well, yet
    // must read as open, so the window comes first. In place, a merged tool bar makes the
    // difference between 5 and 4; a closed document whose bytes are kept reads as 1.
    if (openWindow_) return DOC_OPEN;
    if (active_) return toolBar_ ? DOC_UI_ACTIVE : DOC_ACTIVE;
    if (hosted_) return DOC_RUNNING;
    return loaded_ ? DOC_LOADED : DOC_EMPTY;
}

QByteArray QwiOLEContainer::Document() const {
    // While a control is there its property holds the current bytes; after CloseDocument the copy
    // kept in stored_ takes over.
    if (!hosted_) return stored_;
    QMetaProperty p = document_property(hosted_);
    return p.isValid() ? p.read(hosted_).toByteArray() : QByteArray();
}

// The new control is made and given its bytes while the old document is still in place, so a false
// result leaves the container as it was. Callers set linked_, linkedFile_ and documentName_ only
// after a true result, because closing the old document still needs the old link to write its file
// back.
bool QwiOLEContainer::ShowDocument(const AutomationEntry& entry, const QByteArray& document) {
    ControlFactory* factory = LoadControlFactory(entry);
    QWidget* made = factory ? factory->CreateControl(frame_) : nullptr;
    if (!made) return false;
    QMetaProperty p = document_property(made);
    if (!p.isValid() || !p.write(made, document)) {
        // A control that cannot take the bytes is deleted here; it was already a child of the
        // frame and would otherwise stay there.
        delete made;
        return false;
    }
    CloseDocument();
    // CloseDocument has just kept the old document's bytes and marked them as loaded; both are
    // dropped, since the new control now holds the document.
    loaded_ = false;
    stored_.clear();
    hosted_ = made;
    entry_ = entry;
    ReadMetaObject(*made->metaObject(), classInfo_);
    // Modified compares the control's bytes with these, so the document counts as unchanged until
    // its property differs.
    baseline_ = document;
    modified_ = false;
    hosted_->installEventFilter(watcher_.get());
    // Each new document begins as a visible control, which this call also places in the frame.
    // NewObject turns a document from a file into an icon afterwards if the style asks for it.
    ShowIconic(false);
    return true;
}

// A document is modified when its bytes differ from the baseline or when the program has said so.
// The program's word holds even if the bytes are the same, until the member is set to 0 or the
// document closes.
bool QwiOLEContainer::Modified() const { return HasObject() && (modified_ || Document() != baseline_); }

void QwiOLEContainer::CloseDocument() {
    // The control's own window is closed first, which brings the control back under the frame and
    // deactivates it. ControlExit then covers a control active in place, so the bridge is
    // disconnected before the control is deleted below.
    CloseOpenWindow();
    if (active_) ControlExit();
    if (!hosted_) return;
    // The bytes are read while the control still exists; from here on Document answers with this
    // copy.
    stored_ = Document();
    // This must run before the baseline is reset below, as Modified would then see no difference.
    // An embedded or unchanged document writes no file. QSaveFile writes beside the file and
    // replaces it on commit, so an unfinished write does not leave it half written.
    if (linked_ && Modified() && IsReplaceableFile(QFile::encodeName(linkedFile_).toStdString())) {
        QSaveFile file(linkedFile_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(stored_);
            file.commit();
        }
    }
    baseline_ = stored_;
    modified_ = false;
    hosted_->removeEventFilter(watcher_.get());
    delete hosted_;
    hosted_ = nullptr;
    // With the control gone and this set, DocState reads as loaded rather than empty.
    loaded_ = true;
    if (icon_) icon_->hide();
}

// The document shown as an icon: the standard file picture over its name.
void QwiOLEContainer::ShowIconic(bool on) {
    iconic_ = on;
    // An icon is not active in place.
    if (on && active_ && !openWindow_) ControlExit();
    // The button is made at the first use and kept, so later calls only change its text and
    // visibility.
    if (on && !icon_) {
        auto* icon = new QToolButton(frame_);
        icon->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        icon->setAutoRaise(true);
        icon->setFocusPolicy(Qt::NoFocus);
        icon->setIcon(frame_->style()->standardIcon(QStyle::SP_FileIcon));
        icon->setIconSize(QSize(32, 32));
        // Lets a double click on the picture reach DoubleClicked; the control itself is hidden
        // then and receives none.
        icon->installEventFilter(watcher_.get());
        icon_ = icon;
    }
    if (icon_) {
        QString name = linkedFile_.isEmpty() ? documentName_ : QFileInfo(linkedFile_).fileName();
        static_cast<QToolButton*>(icon_)->setText(name);
        // In the frame either the icon or the control is visible, not both. While the control is
        // in its own window the icon stays hidden and the control's visibility is left alone;
        // CloseOpenWindow calls this method again to settle both.
        icon_->setVisible(on && hosted_ && !openWindow_);
    }
    if (hosted_ && !openWindow_) hosted_->setVisible(!on);
    Place();
}

void QwiOLEContainer::Place() {
    if (placeholder_ && openWindow_) placeholder_->setGeometry(frame_->contentsRect());
    // Asks whether the icon would be visible if the frame were. A plain visibility test would fail
    // while the window is still hidden, and the icon would be left unplaced.
    if (icon_ && icon_->isVisibleTo(frame_)) {
        QSize hint = icon_->sizeHint();
        QRect area = frame_->contentsRect();
        icon_->setGeometry(QRect(
            area.topLeft() + QPoint((area.width() - hint.width()) / 2, (area.height() - hint.height()) / 2), hint));
    }
    // The control is placed only while it is shown in the frame: in its own window the window's
    // layout sizes it, and as an icon it is hidden.
    if (!hosted_ || openWindow_ || iconic_) return;
    QSize area = frame_->contentsRect().size(), hint = hosted_->sizeHint();
    if (!hint.isValid()) hint = area;
    QPoint origin = frame_->contentsRect().topLeft();
    // The control's size hint is its natural size; without a valid one the area stands in for it,
    // so that it fills the frame. The modes differ in whether that size is kept, fitted or forced
    // on the frame.
    switch (sizeMode_) {
        case SIZE_CENTER:
            hosted_->setGeometry(QRect(origin + QPoint((area.width() - hint.width()) / 2,
                                                       (area.height() - hint.height()) / 2), hint));
            break;
        case SIZE_SCALE: {
            // The proportions are kept, and a small control is enlarged as well. In an area of 200
            // x 100 a hint of 400 x 100 becomes 200 x 50, placed 25 below the top.
            QSize scaled = hint.scaled(area, Qt::KeepAspectRatio);
            hosted_->setGeometry(QRect(origin + QPoint((area.width() - scaled.width()) / 2,
                                                       (area.height() - scaled.height()) / 2), scaled));
            break;
        }
        case SIZE_STRETCH: hosted_->setGeometry(QRect(origin, area)); break;
        case SIZE_AUTOSIZE: {
            QMargins m = frame_->contentsMargins();
            // Here the frame follows the control: a hint of 300 x 120 with margins of 1 makes the
            // frame 302 x 122. That resize comes back into this method through the watcher, where
            // the size already agrees and nothing more is changed.
            QSize whole = hint + QSize(m.left() + m.right(), m.top() + m.bottom());
            hosted_->setGeometry(QRect(origin, hint));
            if (frame_->size() != whole) frame_->resize(whole);
            break;
        }
        // Clipping, the default: the control keeps its natural size at the top left corner, and
        // what goes beyond the frame is cut off.
        default: hosted_->setGeometry(QRect(origin, hint)); break;
    }
}

// The event carries the outer size of the frame, its border included, not the size of the control
// inside.
void QwiOLEContainer::FireResize() { FireEvent(EVENT_RESIZE, frame_->width(), frame_->height()); }

void QwiOLEContainer::DoubleClicked() {
    // An icon opens on a double click whatever the activation.
    if ((autoActivate_ == 2 || iconic_) && !active_) Activate();
}

void QwiOLEContainer::ControlEnter() {
    // Both conditions make the call harmless when repeated: Activate calls it after setting the
    // focus, which may already have led here through the focus handler.
    if (!hosted_ || active_) return;
    active_ = true;
    // The bridge is connected only between here and ControlExit, so the control's own members and
    // events can be reached through the object only while its document is active.
    bridge.ConnectControl(hosted_, QString::fromStdString(entry_.progid).toLower().toStdString());
    // In a window of its own the control gets no merged bar. OpenWindow sets openWindow_ before it
    // comes here for this reason.
    if (!openWindow_) MergeToolBar();
    FireEvent(EVENT_FOCUS);
}

void QwiOLEContainer::ControlExit() {
    if (!active_) return;
    // Cleared first, so a focus change caused by the steps below returns at once. The event comes
    // last, when the bar is gone and the bridge is disconnected, so its handler finds the document
    // inactive.
    active_ = false;
    RemoveToolBar();
    bridge.Disconnect();
    FireEvent(EVENT_UNFOCUS);
}

// The bar lies over the top of the container's window while the control
// is active there.
void QwiOLEContainer::MergeToolBar() {
    if (toolBar_ || !hosted_) return;
    // Tool bars are an optional interface of a factory. A factory that is no QObject, lacks the
    // interface or makes no bar for this control leaves toolBar_ null, and the active document
    // then reads as state 4 instead of 5.
    auto* root = dynamic_cast<QObject*>(LoadControlFactory(entry_));
    auto* bars = root ? qobject_cast<ControlToolBars*>(root) : nullptr;
    QWidget* top = frame_->window();
    QWidget* bar = bars && top ? bars->CreateToolBar(hosted_, top) : nullptr;
    if (!bar) return;
    bar->setGeometry(0, 0, top->width(), bar->sizeHint().height());
    bar->raise();
    bar->show();
    toolBar_ = bar;
}

void QwiOLEContainer::RemoveToolBar() {
    // Deleted later, as the call may come from a button of the bar itself; the pointer is cleared
    // at once, so that DocState and the next MergeToolBar no longer count the bar.
    if (toolBar_) toolBar_->deleteLater();
    toolBar_ = nullptr;
}

// The control moves into a window of its own; a hatched placeholder stands
// in the container until that window closes.
void QwiOLEContainer::OpenWindow() {
    if (!hosted_) return;
    if (openWindow_) {
        openWindow_->raise();
        openWindow_->activateWindow();
        return;
    }
    // Ends the activity in place, which also takes away the merged bar. Without this the
    // ControlEnter at the end would return at once; with it the program sees the unfocus event,
    // then a new focus event.
    if (active_) ControlExit();
    if (!placeholder_) {
        placeholder_ = new QLabel(QString::fromLatin1(PLACEHOLDER_TEXT), frame_);
        placeholder_->setAlignment(Qt::AlignCenter);
        placeholder_->setWordWrap(true);
        placeholder_->setAutoFillBackground(true);
        QPalette hatched = placeholder_->palette();
        hatched.setBrush(QPalette::Window, QBrush(Qt::darkGray, Qt::BDiagPattern));
        placeholder_->setPalette(hatched);
    }
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QString::fromStdString(entry_.progid) + " - " + documentName_);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Taken before the move, while the control still has its size from the frame; a control
    // clipped or scaled below its natural size gets at least that in the window.
    QSize size = hosted_->size().expandedTo(hosted_->sizeHint());
    layout->addWidget(hosted_);
    // Adding the control to the layout gave it a new parent, and Qt hides a widget when its parent
    // changes. A control shown as an icon was hidden before as well.
    hosted_->show();
    if (icon_) icon_->hide();
    window->resize(size);
    // Beside the container, so that the placeholder stays in sight.
    window->move(frame_->mapToGlobal(QPoint(frame_->width(), frame_->height())) +
                 QPoint(OPEN_WINDOW_OFFSET, OPEN_WINDOW_OFFSET));
    window->installEventFilter(watcher_.get());
    // Set before the calls below, which depend on it: Place then fits the placeholder and leaves
    // the control alone, and ControlEnter adds no tool bar.
    openWindow_ = window;
    placeholder_->show();
    placeholder_->raise();
    Place();
    window->show();
    hosted_->setFocus(Qt::OtherFocusReason);
    ControlEnter();
}

void QwiOLEContainer::CloseOpenWindow() {
    if (!openWindow_) return;
    QWidget* window = openWindow_;
    // Cleared before anything else, so that a second call returns at once and the methods called
    // below already see the control as back in the container.
    openWindow_ = nullptr;
    window->removeEventFilter(watcher_.get());
    if (active_) ControlExit();
    // The control must leave the window before the window is deleted, or it would be deleted along
    // with it.
    if (hosted_) hosted_->setParent(frame_);
    if (placeholder_) placeholder_->hide();
    // The call may come from the window's own Close event, so the window has to last until that
    // event has been handled.
    window->deleteLater();
    // Taking a new parent hid the control; this shows it again, or its icon if the document is
    // iconic, and places it.
    ShowIconic(iconic_);
}

// The object's type, size, link source and properties; "display as icon"
// is taken when the dialog is confirmed.
int QwiOLEContainer::ShowProperties() {
    auto* dialog = new QDialog;
    dialog->setWindowTitle(QString::fromLatin1(PROPERTIES_CAPTION));
    auto* form = new QFormLayout;
    form->addRow(QString::fromLatin1(PROPERTIES_TYPE), new QLabel(QString::fromStdString(entry_.progid)));
    // Without a control, as after the document was closed, the room inside the frame is given
    // instead.
    QSize size = hosted_ ? hosted_->size() : frame_->contentsRect().size();
    form->addRow(QString::fromLatin1(PROPERTIES_SIZE),
                 new QLabel(QString::fromLatin1(PROPERTIES_SIZE_TEXT).arg(size.width()).arg(size.height())));
    form->addRow(QString::fromLatin1(PROPERTIES_LINK),
                 new QLabel(linked_ ? linkedFile_ : QString::fromLatin1(PROPERTIES_EMBEDDED)));
    auto* asIcon = new QCheckBox(QString::fromLatin1(PROPERTIES_ICON));
    asIcon->setObjectName(QString::fromLatin1(PROPERTIES_ICON_NAME));
    asIcon->setChecked(iconic_);
    form->addRow(asIcon);
    // The dialog owns the model, because a table view does not take over the model it is given.
    auto* values = new QStandardItemModel(0, 2, dialog);
    values->setHorizontalHeaderLabels(
        {QString::fromLatin1(PROPERTIES_HEADERS[0]), QString::fromLatin1(PROPERTIES_HEADERS[1])});
    for (const AutomationMember& p : classInfo_.properties) {
        // Values are read from the control as the dialog is built. A closed document still lists
        // its property names, with empty values; a property of bytes shows its length, such as
        // "120 bytes", in place of its content.
        QVariant value = hosted_ && p.index >= 0 ? hosted_->metaObject()->property(p.index).read(hosted_) : QVariant();
        QString text = value.typeId() == QMetaType::QByteArray
                           ? QString::fromLatin1(DOCUMENT_BYTES).arg(value.toByteArray().size())
                           : value.toString();
        values->appendRow({new QStandardItem(p.name), new QStandardItem(text)});
    }
    auto* table = new QTableView;
    table->setModel(values);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addWidget(table, 1);
    column->addWidget(buttons);
    return properties_.Show(System(), dialog, [this](QDialog& finished, int result) {
        if (result != QDialog::Accepted) return 0;
        // The box is looked up by its object name because the dialog is finished in a later call,
        // which has only the finished dialog and this object to work with.
        auto* icon = finished.findChild<QCheckBox*>(QString::fromLatin1(PROPERTIES_ICON_NAME));
        if (icon && icon->isChecked() != iconic_) {
            // The flag of the style is changed along with the document, so the next file opened
            // begins with the same choice.
            iconicFlag_ = icon->isChecked();
            ShowIconic(iconicFlag_);
        }
        return 1;
    });
}

namespace {

// Deactivates the active containers below `object` other than `keep`.
void deactivate_others(QwiObj* object, QwiOLEContainer* keep) {
    // Walks the whole tree, as a container may lie at any depth and may itself have children.
    // ControlExit does nothing on a container that is not active, so no event is raised for those.
    for (QwiObj* child = object->firstChild; child; child = child->nextSibling) {
        if (auto* other = dynamic_cast<QwiOLEContainer*>(child); other && other != keep) other->ControlExit();
        deactivate_others(child, keep);
    }
}

}  // namespace

// The show verb: the window shown, the control given the focus and active.
// One document in a window is active at a time, even when the window does
// not have the keyboard's focus.
void QwiOLEContainer::Activate() {
    if (!hosted_) return;
    // An icon, or a control not allowed in place, opens in its own window.
    if (iconic_ || !allowInPlace_ || openWindow_) {
        OpenWindow();
        return;
    }
    // The others are deactivated before this one takes the focus, so their unfocus events come
    // before its focus event.
    if (window) deactivate_others(window, this);
    if (QWidget* top = frame_->window(); top && !top->isVisible()) top->show();
    hosted_->setFocus(Qt::OtherFocusReason);
    // The focus handler may already have activated the control, and this call then does nothing.
    // It is needed when the focus was not granted or when the setting does not activate on focus.
    ControlEnter();
}

// The insert-object dialog: the user chooses one of the registered
// document controls, which then shows a new empty document.  The worker
// waits for the dialog (only a set of the member alone may show it; see
// QwiSystem::dialogSetAllowed); cancelling leaves the container as it was.
int QwiOLEContainer::ChooseObject() {
    QwiSystem* system = System();
    if (!system->dialogSetAllowed) return DIALOG_NOT_ALLOWED;
    QStringList classes;
    for (const std::string& progid : ListControlClasses(true)) classes << QString::fromStdString(progid);
    auto* dialog = new QInputDialog;
    dialog->setWindowTitle(QString::fromLatin1(INSERT_OBJECT_CAPTION));
    dialog->setLabelText(QString::fromLatin1(INSERT_OBJECT_LABEL));
    dialog->setComboBoxItems(classes);
    dialog->setComboBoxEditable(false);
    return chooser_.Show(system, dialog, [this](QDialog& finished, int result) {
        QString chosen = static_cast<QInputDialog&>(finished).textValue();
        AutomationEntry entry;
        // ShowDocument comes last in the chain because it alone replaces the present document; a
        // cancelled dialog or a class that is not a control stops before it. These cases too
        // answer OK.
        if (result != QDialog::Accepted || !FindAutomationClass(chosen.toStdString(), entry) || !entry.IsControl() ||
            !ShowDocument(entry, QByteArray()))
            return OK;
        // Cleared only now: ShowDocument has written the old linked file back, and the new
        // document has no file.
        linked_ = false;
        linkedFile_.clear();
        documentName_ = chosen;
        if (activateOnCreation_) Activate();
        return OK;
    });
}

int QwiOLEContainer::NewObject(int id, const uint8_t* value) {
    // Tested before the member is looked at, so an empty contents, file or ProgID opens the same
    // dialog.
    if (is_empty_vector(value)) return ChooseObject();
    bool made = false;
    if (id == MEMBER_CONTENTS) {
        QByteArray bytes;
        if (!bytes_of(value, bytes)) return DOMAIN;
        // The search starts after the header's 14 characters. In "kova-document", newline,
        // "demo.text", newline, "XY", the second newline is at 23, so the ProgID is the 9
        // characters from 14 and the document begins at 24. Later newlines belong to the document,
        // since only the first one is looked for.
        qsizetype line = bytes.indexOf('\n', qsizetype(sizeof CONTENTS_HEADER - 1));
        AutomationEntry entry;
        if (!bytes.startsWith(CONTENTS_HEADER) || line < 0 ||
            !FindAutomationClass(bytes.mid(qsizetype(sizeof CONTENTS_HEADER - 1),
                                           line - qsizetype(sizeof CONTENTS_HEADER - 1)).toStdString(),
                                 entry) ||
            !entry.IsControl() || !ShowDocument(entry, bytes.mid(line + 1)))
            return NO_MEMORY;
        linked_ = false;
        linkedFile_.clear();
        documentName_ = QString::fromStdString(entry.progid);
        made = true;
    } else {
        // One character more than the longest name, for the zero at its end.
        char text[NAME_LIMIT + 1];
        if (int rc = ArrayToAnsiString(value, text, NAME_LIMIT)) return rc;
        AutomationEntry entry;
        if (id == MEMBER_FILE) {
            // The linked file is written back when the document closes.
            if (!ServesFileMember()) return NO_MEMORY;
            // Failures to read or show the file leave the container as it was.
            QString path = QString::fromLocal8Bit(text);
            QFile file(path);
            if (FindDocumentClass(path, entry) && OpenFileToRead(file) && ShowDocument(entry, file.readAll())) {
                // The style's link flag is taken when the file is opened; changing the style later
                // does not link or unlink the present document. An unlinked document keeps the
                // file's name for its caption but not its path.
                linked_ = linkFlag_;
                linkedFile_ = linked_ ? path : QString();
                documentName_ = QFileInfo(path).fileName();
                // Comes after the names are set, because the icon's caption is made from them.
                ShowIconic(iconicFlag_);
                made = true;
            }
        } else if (FindAutomationClass(text, entry) && entry.IsControl() && ShowDocument(entry, QByteArray())) {
            linked_ = false;
            linkedFile_.clear();
            documentName_ = QString::fromStdString(entry.progid);
            made = true;
        }
    }
    // An iconic document is left alone here, as activating it would open it in a window of its
    // own.
    if (made && activateOnCreation_ && !iconic_) Activate();
    // A ProgID that is not found and a file that cannot be shown end here too: the set answers OK
    // and the container keeps what it had.
    return OK;
}

const QwiMemberTable& QwiOLEContainer::Members() {
    using M = QwiOLEContainer;
    // NewObject reads the array's header without a test of its own, so a missing value has to be
    // turned away here.
    auto new_object = [](M& o, int id, const uint8_t* value) { return value ? o.NewObject(id, value) : DOMAIN; };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(&QwiOLE::Members(),
                                                              {
                                                                  {MEMBER_BORDER, MemberType::Boolean,
                                                                   BooleanGetter<M>([](M& o) {
                                                                       return o.frame_->frameShape() != QFrame::NoFrame;
                                                                   }),
                                                                   BooleanSetter<M>([](M& o, bool on) {
                                                                       o.frame_->setFrameShape(on ? QFrame::Box
                                                                                                  : QFrame::NoFrame);
                                                                       // The border's width changes the room inside the
                                                                       // frame, and the control has to be fitted to it
                                                                       // anew.
                                                                       o.Place();
                                                                   })},
                                                                  {MEMBER_STYLE, MemberType::Integer,
                                                                   [](M& o, int, uint8_t* out, uint32_t) {
                                                                       // With a document, the link and icon bits describe
                                                                       // that document; without one, they are the settings
                                                                       // for the next file. If an embedded document is
                                                                       // there and the style is set to 5, the icon takes
                                                                       // effect at once but the link waits, so the style
                                                                       // reads back as 4.
                                                                       return MakeIntegerScalar(
                                                                           out,
                                                                           ((o.HasObject() ? o.linked_ : o.linkFlag_)
                                                                                ? STYLE_LINK
                                                                                : 0) |
                                                                               (o.allowInPlace_ ? STYLE_IN_PLACE : 0) |
                                                                               ((o.HasObject() ? o.iconic_
                                                                                               : o.iconicFlag_)
                                                                                    ? STYLE_ICONIC
                                                                                    : 0));
                                                                   },
                                                                   IntegerSetter<M>([](M& o, int32_t n) {
                                                                       o.linkFlag_ = n & STYLE_LINK;
                                                                       o.allowInPlace_ = n & STYLE_IN_PLACE;
                                                                       o.iconicFlag_ = n & STYLE_ICONIC;
                                                                       if (o.HasObject()) o.ShowIconic(o.iconicFlag_);
                                                                   })},
                                                                  {MEMBER_FILE, MemberType::Text,
                                                                   [](M& o, int, uint8_t* out, uint32_t size) {
                                                                       // An embedded document reads as an empty name, even
                                                                       // if its bytes came from a file.
                                                                       std::string file =
                                                                           o.HasObject() && o.linked_
                                                                               ? o.linkedFile_.toLocal8Bit()
                                                                                     .toStdString()
                                                                               : std::string();
                                                                       return MakeCharVectorFromAnsi(out, file.c_str(),
                                                                                                     size);
                                                                   },
                                                                   new_object},
                                                                  {.id = MEMBER_CANPASTE,
                                                                   .type = MemberType::Boolean,
                                                                   .get =
                                                                       [](M& o, int, uint8_t* out, uint32_t) {
                                                                           const QMimeData* data =
                                                                               o.HasObject() ? QApplication::clipboard()
                                                                                                   ->mimeData()
                                                                                             : nullptr;
                                                                           return MakeBooleanScalar(
                                                                               out, data && !data->formats().isEmpty());
                                                                       },
                                                                   .show = MemberShow::Hidden},
                                                                  {MEMBER_VERBS, MemberType::Nested,
                                                                   [](M& o, int, uint8_t* out, uint32_t size) {
                                                                       // Taken from the description read when the document
                                                                       // was shown, so the verbs can be listed without the
                                                                       // document being active.
                                                                       return o.HasObject()
                                                                                  ? name_list(&o, o.classInfo_.verbs,
                                                                                              out, size)
                                                                                  : MakeCharVector(out, "", size);
                                                                   }},
                                                                  {MEMBER_AUTOACTIVATE, MemberType::Integer,
                                                                   [](M& o, int, uint8_t* out, uint32_t) {
                                                                       // The member's value is split into two fields: 0 is
                                                                       // (no, 0), 1 is (yes, 0), 2 is (no, 1) and 3 is (no,
                                                                       // 2). So 2 activates on focus and 3 on a double
                                                                       // click, and this expression puts the number
                                                                       // together again.
                                                                       return MakeIntegerScalar(
                                                                           out, o.activateOnCreation_ ? 1
                                                                                : o.autoActivate_ == 0
                                                                                    ? 0
                                                                                    : o.autoActivate_ + 1);
                                                                   },
                                                                   IntegerSetter<M>([](M& o, int32_t n) {
                                                                       if (n < 0 || n > 3) return DOMAIN;
                                                                       o.activateOnCreation_ = n == 1;
                                                                       o.autoActivate_ = n <= 1 ? 0 : n - 1;
                                                                       return OK;
                                                                   })},
                                                                  {MEMBER_CONTENTS, MemberType::Text,
                                                                   [](M& o, int, uint8_t* out, uint32_t size) {
                                                                       // A closed document reads as empty here, although
                                                                       // its bytes are still kept.
                                                                       if (!o.hosted_)
                                                                           return MakeCharVector(out, "", size);
                                                                       // The same layout that NewObject takes apart, so a
                                                                       // value read here can be set again to restore the
                                                                       // document, with its class, as an embedded one.
                                                                       QByteArray bytes =
                                                                           QByteArray(CONTENTS_HEADER) +
                                                                           QByteArray::fromStdString(o.entry_.progid) +
                                                                           '\n' + o.Document();
                                                                       return byte_vector(&o, bytes, out, size);
                                                                   },
                                                                   new_object},
                                                                  {MEMBER_DOCSTATE, MemberType::Integer,
                                                                   IntegerGetter<M>([](M& o) { return o.DocState(); })},
                                                                  {MEMBER_SIZEMODE, MemberType::Integer,
                                                                   IntegerGetter<M>([](M& o) { return o.sizeMode_; }),
                                                                   IntegerSetter<M>([](M& o, int32_t n) {
                                                                       if (n < SIZE_CLIP || n > SIZE_AUTOSIZE)
                                                                           return DOMAIN;
                                                                       o.sizeMode_ = n;
                                                                       o.Place();
                                                                       return OK;
                                                                   })},
                                                                  {MEMBER_MODIFIED, MemberType::Boolean,
                                                                   BooleanGetter<M>([](M& o) { return o.Modified(); }),
                                                                   BooleanSetter<M>([](M& o, bool n) {
                                                                       if (o.HasObject()) {
                                                                           o.modified_ = n;
                                                                           // Setting 0 takes the current bytes as the new
                                                                           // baseline. Clearing the flag alone would not be
                                                                           // enough, since Modified would still find the older
                                                                           // difference.
                                                                           if (!n) o.baseline_ = o.Document();
                                                                       }
                                                                   })},
                                                                  // Read through the bridge: the active document's
                                                                  // control, or empty while no document is active.
                                                                  {MEMBER_PROGID, MemberType::Text, nullptr,
                                                                   new_object},
                                                                  {MEMBER_SHOWPROPERTIES, MemberType::Boolean,
                                                                   [](M& o, int, uint8_t* out, uint32_t) {
                                                                       return o.HasObject()
                                                                                  ? o.ShowProperties()
                                                                                  : MakeBooleanScalar(out, false);
                                                                   }},
                                                                  {MEMBER_CLOSEDOCUMENT, MemberType::Any,
                                                                   [](M& o, int, uint8_t* out, uint32_t) {
                                                                       o.CloseDocument();
                                                                       return MakeEmptyMatrix(out);
                                                                   }},
                                                                  {MEMBER_DOVERB, MemberType::Any, nullptr,
                                                                   IntegerSetter<M>([](M& o, int32_t n) {
                                                                       // Without a control a verb of whatever number is
                                                                       // accepted and does nothing, so the range check
                                                                       // below applies only to a document that is running.
                                                                       if (!o.hosted_) return OK;
                                                                       if (n == VERB_SHOW) {
                                                                           o.Activate();
                                                                           return OK;
                                                                       }
                                                                       if (n == VERB_OPEN) {
                                                                           o.OpenWindow();
                                                                           return OK;
                                                                       }
                                                                       if (n == VERB_HIDE) {
                                                                           o.CloseOpenWindow();
                                                                           return OK;
                                                                       }
                                                                       if (n < 0 ||
                                                                           size_t(n) >= o.classInfo_.verbs.size())
                                                                           return DOMAIN;
                                                                       // The verb's number is its place in the verbs list,
                                                                       // from 0, and the entry there holds the method's
                                                                       // index in the control. The method is called
                                                                       // directly, not through the bridge, so it also works
                                                                       // while the document is not active.
                                                                       o.hosted_->metaObject()
                                                                           ->method(o.classInfo_.verbs[size_t(n)].index)
                                                                           .invoke(o.hosted_);
                                                                       return OK;
                                                                   })},
                                                                  {MEMBER_REFRESH, MemberType::Any,
                                                                   [](M& o, int, uint8_t* out, uint32_t) {
                                                                       if (o.hosted_) o.hosted_->update();
                                                                       return MakeEmptyMatrix(out);
                                                                   }},
                                                                  // Answered, though a document has no named constants
                                                                  // to list.
                                                                  {.id = MEMBER_VALUEOF, .show = MemberShow::Hidden},
                                                              },
                                                              {EVENT_FOCUS, EVENT_UNFOCUS, EVENT_RESIZE});
    return table;
}

}  // namespace kovawin
