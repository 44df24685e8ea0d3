// Automation objects: programs that offer an object on the D-Bus session
// bus, driven from APL as GUI objects of class 49 (`QwiOLEClient`).
//
// A ProgID names an object in a description file (NAME.automation) in the
// configured folders: the value "AUTOMATIONPATH" (folders separated by
// ':'), else the folder "automation" of the user's configuration folder
// and of the installation.  A file holds lines "progid=Kova.TestServer",
// "service=org.example.Server", "path=/Server" and
// "interface=org.example.Server" ('#' starts a comment).  A control
// plug-in is described instead by "progid=..." and "plugin=LIBRARY" (a
// path relative to the file's folder, or absolute; see control_plugin.h),
// and, for a control that holds documents, "filetype=EXT" lines naming the
// file extensions whose documents it shows (several separated by commas).
//
// A control is reached through the same bridge, its members read from its
// QMetaObject: the properties, methods and signals its classes add to
// QWidget's, served on the GUI thread.  Its signals' ids count from 1 in
// the order the meta-object gives them, negated.
//
// The bridge (`QwiOLESupport`) reads the object's members from D-Bus
// introspection and answers the GUI system's gets and sets by name: its
// properties as "x" and the name, its methods as "X" and the name, its
// signals as events "onX" and the name (ids negative: the signal's place
// in the introspection, from 1).  A name is looked up without a leading x
// first, then whole, letters compared regardless of case.  A method's
// arguments are the value's items (a simple vector gives one argument per
// element); an out argument named like an in argument makes that argument
// by reference.  The object's own members are reached on the task's
// worker; its signals arrive on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

#include "frontend/guisys/qwi.h"

class QDBusMessage;

namespace kovawin {

inline constexpr int CLASS_AUTOMATION = 49;

// Where a ProgID's object lives.
struct AutomationEntry {
    std::string progid;
    QString service;
    QString path;
    QString interface;
    // A control plug-in's library; empty for an object on the bus.
    QString plugin;
    // The document types (file extensions, lower case) a control shows.
    QStringList fileTypes;
    bool IsControl() const { return !plugin.isEmpty(); }
};

// The entry of a ProgID (compared regardless of case); false when no
// description file names it.
bool FindAutomationClass(const std::string& progid, AutomationEntry& entry);
// The registered ProgIDs of objects on the bus (controls: of control
// plug-ins; documents: of the controls that show a document type), each
// once, in the order of the folders.
std::vector<std::string> ListAutomationClasses();
std::vector<std::string> ListControlClasses(bool documents);
// The control registered for the type (extension) of a document file.
bool FindDocumentClass(const QString& file, AutomationEntry& entry);

class ControlFactory;
// The factory of a control plug-in, loaded once; null when the library
// cannot be loaded or offers no control factory (`error` says why).
ControlFactory* LoadControlFactory(const AutomationEntry& entry, QString* error = nullptr);

// One argument of a member: its name and D-Bus type.
struct AutomationArgument {
    QString name;
    QString signature;
    bool byReference = false;
};

struct AutomationMember {
    QString name;
    // A property's type, a method's result type (empty when none).
    QString signature;
    bool writable = false;
    std::vector<AutomationArgument> arguments;
    // Each out argument of a method in order: the in argument it returns by
    // reference, or -1 for the result and any other out argument.
    std::vector<int> outputs;
    // A control's member: the index of its property or method in the
    // control's meta-object.
    int index = -1;
};

// The members of an object, from its introspection data.
struct AutomationTypeInfo {
    std::vector<AutomationMember> properties;
    std::vector<AutomationMember> methods;
    std::vector<AutomationMember> events;
    std::vector<AutomationMember> verbs;
};

// Reads the introspection XML of one interface; false when the interface
// is not in it.
bool ParseIntrospection(const QString& xml, const QString& interface, AutomationTypeInfo& info);
// The members a control's classes add to QWidget's, types given as D-Bus
// signatures ("" for a type that has no value here); the methods that are
// Q_INVOKABLE and take no arguments are also listed as verbs.
void ReadMetaObject(const QMetaObject& meta, AutomationTypeInfo& info);

class QwiOLESupport;
class MControlSink;

// Receives the object's signals (on the GUI thread).
class MEventSink : public QObject {
    Q_OBJECT
public:
    explicit MEventSink(QwiOLESupport* target) : target_(target) {}
public slots:
    void Signal(const QDBusMessage& message);

private:
    QwiOLESupport* target_;
};

class QwiOLESupport {
public:
    explicit QwiOLESupport(QwiObj* owner);
    ~QwiOLESupport();
    QwiOLESupport(const QwiOLESupport&) = delete;
    QwiOLESupport& operator=(const QwiOLESupport&) = delete;

    // Reaches the object and reads its members: 0 or an error number.
    int Connect(const AutomationEntry& entry);
    // Takes a control (a widget made by a control plug-in) as the object.
    void ConnectControl(QObject* control, const std::string& progid);
    // Lets go of the object: no members until the next connection.
    void Disconnect();
    QObject* Control() const { return control_; }
    bool Connected() const { return control_ || sink_; }
    // Runs verb `n` (from 0) of a control: 0, or 12 when there is none.
    int DoVerb(int n);
    // Calls a control's method by name when it has one that takes no
    // arguments; false when it has none.
    bool InvokeIfPresent(const char* name);
    // `id` is the GUI id of `name`, or -1.
    int GetProperty(int id, uint8_t* out, uint32_t size, const std::string& name);
    int SetProperty(int id, const uint8_t* value, const std::string& name);
    int EventNameToId(const std::string& name) const;
    // "onX" and the name of the event of a (negative) id; empty for none.
    std::string EventIdToName(int id) const;
    void FireOleEvent(const QDBusMessage& message);
    // Raises event `id` with the signal's arguments attached.
    void FireWithArguments(int id, const QVariantList& arguments);

    const AutomationTypeInfo& TypeInfo() const { return info_; }

private:
    int List(int id, uint8_t* out, uint32_t size) const;
    const AutomationMember* Find(const std::vector<AutomationMember>& members, const std::string& name) const;
    int ReadProperty(const AutomationMember& property, QVariant& value) const;
    int CallMethod(const AutomationMember& method, const uint8_t* value, std::vector<uint8_t>& result);
    int CallControlMethod(const AutomationMember& method, const uint8_t* value, std::vector<uint8_t>& result);

    QwiObj* owner_;
    AutomationEntry entry_;
    AutomationTypeInfo info_;
    std::unique_ptr<MEventSink> sink_;
    QObject* control_ = nullptr;
    std::unique_ptr<MControlSink> controlSink_;
};

class QwiOLEClient : public QwiObj {
public:
    QwiOLEClient(APLTask* task, const std::string& name, QwiObj* parent);
    // Makes the object for a ProgID's entry: 0 or an error number.
    static int Make(APLTask* task, const std::string& name, QwiObj* parent, const AutomationEntry& entry,
                    QwiObj*& object);
    void Describe(PropertyFlags& flags) const override { DescribeClass(flags); }
    static void DescribeClass(PropertyFlags& flags);

    int GetAutomationProperty(int id, uint8_t* out, uint32_t size, const std::string& name);
    int SetAutomationProperty(int id, const uint8_t* value, const std::string& name);
    // The built-in events first, then the object's own; 999 for none.
    int EventNameToId(const std::string& name) const override;
    std::string EventIdToName(int id) const override;

    QwiOLESupport bridge{this};
    std::string progid;
};

// The object as an automation object, or null.
QwiOLEClient* AsAutomationObject(QwiObj* object);

}  // namespace kovawin
