// Controls from control plug-ins placed in a window: QwiOLE, the base of
// the classes that host a control and reach its members through the
// automation bridge (see qwi_automation.h); QwiOCX (class 47), a control
// named by its ProgID; QwiOLEContainer ("OLEContainer", class 48), a
// document shown by the control registered for its file type.
//
// The members a class does not know by id go to the bridge by name, on
// the GUI thread: the control's properties ("x" and the name), methods
// ("X" and the name) and events ("onX" and the name).
//
// The container holds one document at a time: from "file" (embedded: the
// file's bytes are taken; linked, "style" bit 1: the file is written back
// when the document is closed), from "progid" (a new empty document of
// that control) or from "contents" (a value read from "contents" before,
// which names its control); an empty name, ProgID or contents offers the
// registered document controls to choose from.  "docstate" is 0 empty, 1 loaded (closed by
// "closedocument": the bytes kept, no control), 2 running (the control
// shows it), 3 open (the control in a window of its own, the container
// showing a hatched placeholder), 4 active (the control has the focus: its
// own members are reached through the bridge only then), 5 active with
// its own interface (the control's tool bar shown at the top of the
// container's window, for a control that offers one: ControlToolBars).
// Activation follows "autoactivate": on creation (1), manual (0: verbs
// only), on focus (2), on double click (3); a document shown as an icon
// ("style" bit 4, for "file"), or one not allowed in place ("style" bit 2
// clear), opens in its own window instead.  "showproperties" shows the
// object-properties dialog.
#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "frontend/guisys/qwi_automation.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_visbase.h"

class QFrame;
class QLabel;

namespace kovawin {

inline constexpr int CLASS_OCX = 47;
inline constexpr int CLASS_OLE_CONTAINER = 48;

class QwiOLE : public QwiVisctrl {
public:
    QwiOLE(APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    // The class's members by id, then the control's by name; `id` is the
    // GUI id of `name`, or -1.
    int GetPropertyByName(int id, uint8_t* out, uint32_t size, const std::string& name);
    int SetPropertyByName(int id, const uint8_t* value, const std::string& name);
    // Built-in events first, then the control's; 999 for none.
    int EventNameToId(const std::string& name) const override;
    // A negative id is the control's event: "onX" and its name.
    std::string EventIdToName(int id) const override;

    QwiOLESupport bridge{this};

protected:
    // Whether the class has the member of a GUI id.
    bool Describes(int id) const;
};

class QwiOCX : public QwiOLE {
public:
    QwiOCX(APLTask* task, const std::string& name, QwiObj* parent, QWidget* hosted, const std::string& progid);
    // Loads the plug-in of a control's entry and makes the control inside
    // the parent: 0 or an error number (12 when it cannot be made).
    static int Make(APLTask* task, const std::string& name, QwiObj* parent, const AutomationEntry& entry,
                    QwiObj*& object);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
};

class MContainerWatcher;

class QwiOLEContainer : public QwiOLE {
public:
    QwiOLEContainer(APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiOLEContainer() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

    int DocState() const;
    // The focus came to the control, or left it.
    void ControlEnter();
    void ControlExit();
    // Places the control in the frame as "sizemode" says.
    void Place();
    // The control's window of its own was closed: the control comes back.
    void CloseOpenWindow();
    void FireResize();
    void DoubleClicked();

private:
    bool HasObject() const { return hosted_ || loaded_; }
    bool Modified() const;
    // Shows a document in a new control of `entry`; false when it cannot.
    bool ShowDocument(const AutomationEntry& entry, const QByteArray& document);
    // The document's bytes as the control holds them now.
    QByteArray Document() const;
    // Saves the document (a linked one to its file) and lets go of the control.
    void CloseDocument();
    // "file", "contents" and "progid": a new document.
    int NewObject(int id, const uint8_t* value);
    // Offers the registered document controls to choose a new object from.
    int ChooseObject();
    void Activate();
    // Shows the document as an icon, or as the control.
    void ShowIconic(bool on);
    // Moves the control into a window of its own (document state 3).
    void OpenWindow();
    // The control's tool bar in the window while it is active, if it has one.
    void MergeToolBar();
    void RemoveToolBar();
    // The object-properties dialog: DIALOG_SHOWN; its answer is whether it
    // was confirmed.
    int ShowProperties();

    QFrame* frame_ = nullptr;
    QWidget* hosted_ = nullptr;
    std::unique_ptr<MContainerWatcher> watcher_;
    QMetaObject::Connection focusConnection_;
    AutomationEntry entry_;
    AutomationTypeInfo classInfo_;
    // The document while loaded but not running.
    QByteArray stored_;
    // The document as last loaded or saved; "modified" compares with it.
    QByteArray baseline_;
    bool loaded_ = false;
    bool active_ = false;
    bool modified_ = false;
    bool linked_ = false;
    QString linkedFile_;
    // What the icon and the own window are captioned with: the file's
    // name, or the control's ProgID.
    QString documentName_;
    bool activateOnCreation_ = true;
    bool linkFlag_ = false;
    // "style" bit 4, and whether the document is shown as an icon now.
    bool iconicFlag_ = false;
    bool iconic_ = false;
    QWidget* icon_ = nullptr;
    // Stands in the frame while the control is in its own window.
    QLabel* placeholder_ = nullptr;
    QPointer<QWidget> openWindow_;
    QPointer<QWidget> toolBar_;
    bool allowInPlace_ = true;
    // 0 manual, 1 on focus, 2 on double click.
    int autoActivate_ = 2;
    int sizeMode_ = 0;
    OpenedDialog chooser_;
    OpenedDialog properties_;
};

// The object as a hosted control or container, or null.
QwiOLE* AsHostedObject(QwiObj* object);

}  // namespace kovawin
