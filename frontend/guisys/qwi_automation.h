// Automation objects: programs that offer objects on the D-Bus session or
// system bus, driven from APL as GUI objects of class 49 (`QwiOLEClient`).
//
// A ProgID names an object in a description file (NAME.automation) in the
// configured folders: the value "AUTOMATIONPATH" (folders separated by
// ':'), else the folder "automation" of the user's configuration folder
// and of the installation.  A file holds lines "progid=Kova.TestServer",
// "service=org.example.Server", "path=/Server", "interface=org.example.Server"
// (the interface whose members come first), "bus=system" for an object
// on the system bus and "description=TEXT" ('#' starts a comment).  A ProgID "session:SERVICE/PATH"
// or "system:SERVICE/PATH" names an object on that bus directly (without
// "/PATH" the path is the service's name with its dots as slashes).  A
// control plug-in is described instead by "progid=..." and "plugin=LIBRARY"
// (a path relative to the file's folder, or absolute; see control_plugin.h),
// and, for a control that holds documents, "filetype=EXT" lines naming the
// file extensions whose documents it shows (several separated by commas).
//
// A control is reached through the same bridge, its members read from its
// QMetaObject: the properties, methods and signals its classes add to
// QWidget's, served on the GUI thread.  Its signals' ids count from 1 in
// the order the meta-object gives them, negated.
//
// The bridge (`QwiOLESupport`) reads the object's members from D-Bus
// introspection, those of every interface the object has (the standard
// ones left out; a name met again in a later interface is the first one's),
// and answers the GUI system's gets and sets by name: its properties as "x"
// and the name, its methods as "X" and the name, its signals as events
// "onX" and the name (ids negative: the signal's place in the members,
// from 1), and "PropertiesChanged" of the standard properties interface
// among them when the object has that interface.  A name is looked up
// without a leading x first, then whole, letters compared regardless of
// case.  A method's arguments are the value's items (a simple vector gives
// one argument per element); an out argument named like an in argument
// makes that argument by reference.  The object's own members are reached
// on the task's worker; its signals arrive on the GUI thread.
//
// An object path that a member gives (a result, a property, an argument of
// a signal) is an object: a new automation object for that path under the
// object that gave it, named by its handle, a number unique in the program,
// which is what APL receives (0 for a path that names no object).  The same
// path under the same object is the same object again.  A dotted name walks
// such objects: each component but the last is a member giving an object,
// or a handle; the last is the member of the object reached
// ('A' ⎕WI 'xFeatures.Count', 'A' ⎕WI '7.xCount').  A component ending in
// the marker ':"' is a method called with arguments that the value set
// takes from its next element ('A' ⎕WS 'Item:".xValue' (3 'new') calls Item
// with 3 and sets Value of the object it gives to 'new'); the last
// component takes the elements left.  An argument declared as an object
// path takes a handle.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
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
    bool systemBus = false;
    // A control plug-in's library; empty for an object on the bus.
    QString plugin;
    // The document types (file extensions, lower case) a control shows.
    QStringList fileTypes;
    // What the class is, in words ("description=" line); may be empty.
    QString description;
    bool IsControl() const { return !plugin.isEmpty(); }
    // The class identifier, in braces: a name-based UUID of the ProgID (in
    // lower case, as ProgIDs are compared), the same on every machine.
    QString ClassId() const;
};

// The entry of a ProgID (compared regardless of case); false when no
// description file names it.
bool FindAutomationClass(const std::string& progid, AutomationEntry& entry);
// The registered ProgIDs of objects on the bus (controls: of control
// plug-ins; documents: of the controls that show a document type), each
// once, in the order of the folders.
std::vector<std::string> ListAutomationClasses();
std::vector<std::string> ListControlClasses(bool documents);
// The same classes with their entries.
std::vector<AutomationEntry> AutomationClassEntries();
std::vector<AutomationEntry> ControlClassEntries(bool documents);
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
    // The D-Bus interface that declares it.
    QString interface;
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
    // What the member does, in words; a control gives it with a class
    // information entry of the member's name (Q_CLASSINFO).
    QString doc;
};

// The members of an object, from its introspection data.
struct AutomationTypeInfo {
    std::vector<AutomationMember> properties;
    std::vector<AutomationMember> methods;
    std::vector<AutomationMember> events;
    std::vector<AutomationMember> verbs;
};

// Reads the members of every interface in the introspection XML, those of
// `interface` first; false when `interface` is given and not in it, or no
// interface has members.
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
    // The object's own member `name`: a property read, or a method called
    // without arguments; 28 when it has no such member.
    int GetProperty(uint8_t* out, uint32_t size, const std::string& name);
    // A property set, or a method called with the value's arguments from
    // `skip` on (those before went to a dotted name's marked components).
    int SetProperty(const uint8_t* value, const std::string& name, uint32_t skip = 0);
    int EventNameToId(const std::string& name) const;
    // "onX" and the name of the event of a (negative) id; empty for none.
    std::string EventIdToName(int id) const;
    void FireOleEvent(const QDBusMessage& message);
    // Raises event `id` with the signal's arguments attached.
    void FireWithArguments(int id, const QVariantList& arguments);

    const AutomationTypeInfo& TypeInfo() const { return info_; }
    const AutomationEntry& Entry() const { return entry_; }
    // The list `id` (properties, methods, events); with `own` only the
    // object's own names, without the owner's built-in ones.
    int List(int id, uint8_t* out, uint32_t size, bool own = false) const;
    // The value of a property, or the first result of a method called
    // with the arguments (none: without), as the bus gives it (object paths
    // kept): 0 or an error number.
    int Read(const std::string& name, const QVariantList& arguments, QVariant& value);

private:
    const AutomationMember* Find(const std::vector<AutomationMember>& members, const std::string& name) const;
    int ReadProperty(const AutomationMember& property, QVariant& value) const;
    int CallMethod(const AutomationMember& method, const uint8_t* value, std::vector<uint8_t>& result,
                   uint32_t skip = 0);
    // The D-Bus call with the arguments given (a missing one, or one past
    // the end, goes as its type's zero): the outputs, the result first,
    // then the by-reference arguments in their order.
    int Invoke(const AutomationMember& method, const std::vector<std::optional<QVariant>>& given,
               QVariantList& outputs);
    // A value with every object path made an object's handle.
    QVariant Objects(const QVariant& v) const;
    // An object's handle given for an object path made its path (0 the
    // path "/"): 0, or 12 for a number that names no object.
    int PathOfHandle(QVariant& v) const;
    int CallControlMethod(const AutomationMember& method, const uint8_t* value, std::vector<uint8_t>& result,
                          uint32_t skip);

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
    ~QwiOLEClient() override;
    // Makes the object for a ProgID's entry: 0 or an error number.
    static int Make(APLTask* task, const std::string& name, QwiObj* parent, const AutomationEntry& entry,
                    QwiObj*& object);
    static const QwiMemberTable& Members();
    const QwiMemberTable& ClassMembers() const override { return Members(); }

    // The class's members by id first, then the object's by name; `id` is
    // the GUI id of `name`, or -1.
    int GetAutomationProperty(int id, uint8_t* out, uint32_t size, const std::string& name);
    int SetAutomationProperty(int id, const uint8_t* value, const std::string& name);
    // The built-in events first, then the object's own; 999 for none.
    int EventNameToId(const std::string& name) const override;
    std::string EventIdToName(int id) const override;

    // The object of a path on this object's bus and service, under this
    // object (made on the GUI thread when it is new); null when the path
    // names no object there.
    QwiOLEClient* ObjectAt(const QString& path);
    // The object a live handle names in the same System, or null.
    QwiOLEClient* ObjectOfHandle(int handle) const;

    QwiOLESupport bridge{this};
    std::string progid;
    // The number that names an object reached from another; 0 for one made
    // by its ProgID.
    int handle = 0;

private:
    // Walks a dotted name to the object that owns its last component,
    // marked components taking their arguments from the value (none in a
    // get) and counting the elements they consumed: 0 or an error number.
    int Walk(const std::string& name, const uint8_t* value, uint32_t& consumed, QwiOLEClient*& target,
             std::string& last);
};

// The object as an automation object, or null.
QwiOLEClient* AsAutomationObject(QwiObj* object);

}  // namespace kovawin
