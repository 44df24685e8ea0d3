// Automation objects: programs that offer an object on the D-Bus session
// bus, driven from APL as GUI objects of class 49 (`QwiOLEClient`).
//
// A ProgID names an object in a description file (NAME.automation) in the
// configured folders: the value "AUTOMATIONPATH" (folders separated by
// ':'), else the folder "automation" of the user's configuration folder
// and of the installation.  A file holds lines "progid=Kova.TestServer",
// "service=org.example.Server", "path=/Server" and
// "interface=org.example.Server" ('#' starts a comment).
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
};

// The entry of a ProgID (compared regardless of case); false when no
// description file names it.
bool FindAutomationClass(const std::string& progid, AutomationEntry& entry);
// The registered ProgIDs, each once, in the order of the folders.
std::vector<std::string> ListAutomationClasses();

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
};

// The members of an object, from its introspection data.
struct AutomationTypeInfo {
    std::vector<AutomationMember> properties;
    std::vector<AutomationMember> methods;
    std::vector<AutomationMember> events;
};

// Reads the introspection XML of one interface; false when the interface
// is not in it.
bool ParseIntrospection(const QString& xml, const QString& interface, AutomationTypeInfo& info);

class QwiOLESupport;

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
    explicit QwiOLESupport(QwiObj* owner) : owner_(owner) {}
    ~QwiOLESupport();
    QwiOLESupport(const QwiOLESupport&) = delete;
    QwiOLESupport& operator=(const QwiOLESupport&) = delete;

    // Reaches the object and reads its members: 0 or an error number.
    int Connect(const AutomationEntry& entry);
    // `id` is the GUI id of `name`, or -1.
    int GetProperty(int id, uint8_t* out, uint32_t size, const std::string& name);
    int SetProperty(int id, const uint8_t* value, const std::string& name);
    int EventNameToId(const std::string& name) const;
    void FireOleEvent(const QDBusMessage& message);

    const AutomationTypeInfo& TypeInfo() const { return info_; }

private:
    int List(int id, uint8_t* out, uint32_t size) const;
    const AutomationMember* Find(const std::vector<AutomationMember>& members, const std::string& name) const;
    int ReadProperty(const AutomationMember& property, QVariant& value) const;
    int CallMethod(const AutomationMember& method, const uint8_t* value, std::vector<uint8_t>& result);

    QwiObj* owner_;
    AutomationEntry entry_;
    AutomationTypeInfo info_;
    std::unique_ptr<MEventSink> sink_;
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
    int EventNameToId(const std::string& name) const;

    QwiOLESupport bridge{this};
    std::string progid;
};

// The object as an automation object, or null.
QwiOLEClient* AsAutomationObject(QwiObj* object);

}  // namespace kovawin
