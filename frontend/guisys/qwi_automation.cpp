// Automation objects on the D-Bus session and system buses (see qwi_automation.h).
#include "frontend/guisys/qwi_automation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <QWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/core/task.h"
#include "frontend/guisys/automation_values.h"
#include "frontend/guisys/control_plugin.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_system.h"
#include "platform/config_store.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;
// CallMethod returns this when a method declares more than ARGUMENT_LIMIT arguments, before
// anything is sent or called.
constexpr int SYSTEM_LIMIT = 104;
// How long creation waits for a server's description of its members; the
// windows keep working meanwhile.
constexpr int CONNECT_LIMIT_MS = 5000;

using namespace kovawin::gui_ids;
// A method takes at most this many arguments.
constexpr size_t ARGUMENT_LIMIT = 29;
// The end of a dotted name's component that takes arguments from the value.
constexpr const char* ARGUMENT_MARKER = ":\"";
// Bit 7 of each character of a member name is cleared by the interpreter,
// which sends it in its own character code.
constexpr uint8_t NAME_CHARACTER_BITS = 0x7F;

// The configuration value that, when set, replaces both default folders instead of adding to them;
// see automation_folders().
constexpr const char* FOLDERS_VALUE = "AUTOMATIONPATH";
constexpr const char* FOLDER_NAME = "automation";
constexpr const char* FILE_PATTERN = "*.automation";
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
constexpr const char* INTROSPECTABLE_INTERFACE = "org.freedesktop.DBus.Introspectable";
// The interfaces every object has, whose members are not the object's own.
constexpr const char* STANDARD_INTERFACES = "org.freedesktop.DBus.";
constexpr const char* PROPERTIES_CHANGED = "PropertiesChanged";
constexpr const char* SESSION_BUS = "session";
constexpr const char* SYSTEM_BUS = "system";
// The name under which Qt keeps the program's system bus connection. system_bus() finds, drops and
// remakes the connection by this name, so nothing else may register a connection under it.
constexpr const char* SYSTEM_CONNECTION = "kova-automation-system";
constexpr const char* SYSTEM_ADDRESS_VARIABLE = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr const char* SYSTEM_ADDRESS = "unix:path=/run/dbus/system_bus_socket";
// The area a list asked for by a set is built in.
constexpr uint32_t LIST_AREA = 30000;

// ProgIDs, member names and event names are matched through this, so the case in which APL code
// writes them does not matter. Signals arriving from the bus are matched exactly instead, in
// FireOleEvent.
bool same_name(const QString& a, const std::string& b) {
    return a.compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The order matters: FindAutomationClass takes the first description that matches, so a ProgID in
// the user's folder hides the same one in the program's folder. In a configured list empty parts
// are skipped: "/a::/b" gives /a and /b.
std::vector<QString> automation_folders() {
    std::vector<QString> folders;
    if (std::optional<std::string> list = config_value(FOLDERS_VALUE)) {
        for (const QString& f : QString::fromStdString(*list).split(':', Qt::SkipEmptyParts)) folders.push_back(f);
        return folders;
    }
    folders.push_back(QString::fromStdString(user_config_folder()) + "/" + FOLDER_NAME);
    folders.push_back(QString::fromStdString(program_path(FOLDER_NAME, "")));
    return folders;
}

// Reads lines of the form key=value, with blank lines and lines starting with # left out and
// unknown keys ignored. A repeated key replaces the earlier value, except that file types add up.
// A plugin's path is taken relative to the folder of the description itself. False means the file
// cannot be opened or lacks what its kind needs.
bool read_entry(const QString& file, AutomationEntry& entry) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        // The line is split at its first equals sign, so a value may hold more of them:
        // "description=a=b" gives the value "a=b".
        qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        QString key = line.left(eq).trimmed().toLower(), value = line.mid(eq + 1).trimmed();
        if (key == "progid") entry.progid = value.toStdString();
        else if (key == "service") entry.service = value;
        else if (key == "path") entry.path = value;
        else if (key == "interface") entry.interface = value;
        else if (key == "bus") entry.systemBus = value.toLower() == SYSTEM_BUS;
        else if (key == "description")
            entry.description = value;
        else if (key == "plugin") entry.plugin = QFileInfo(file).dir().filePath(value);
        else if (key == "filetype")
            for (const QString& type : value.split(',', Qt::SkipEmptyParts))
                entry.fileTypes.push_back(type.trimmed().toLower());
    }
    // A ProgID is required of both kinds. A control needs nothing more here, while a bus object
    // cannot be addressed without a service and a path. The interface may stay empty, and then all
    // the object's own interfaces are taken.
    if (entry.progid.empty()) return false;
    if (entry.IsControl()) return true;
    return !entry.service.isEmpty() && !entry.path.isEmpty();
}

// A ProgID that names an object on a bus: "session:SERVICE/PATH" or
// "system:SERVICE/PATH", the path by default the service's name with its
// dots as slashes.
bool direct_entry(const std::string& progid, AutomationEntry& entry) {
    QString text = QString::fromStdString(progid);
    qsizetype colon = text.indexOf(':');
    QString bus = text.left(colon).toLower();
    // Without a colon, left(-1) gives the whole text, so the plain word "session" would pass the
    // bus test; the test of colon keeps it out.
    if (colon < 0 || (bus != SESSION_BUS && bus != SYSTEM_BUS)) return false;
    QString rest = text.mid(colon + 1);
    qsizetype slash = rest.indexOf('/');
    entry = AutomationEntry{};
    entry.progid = progid;
    entry.systemBus = bus == SYSTEM_BUS;
    entry.service = slash < 0 ? rest : rest.left(slash);
    // "session:org.demo.Player" gives the path /org/demo/Player, and
    // "system:org.demo.Player/obj/1" gives the service org.demo.Player with the path /obj/1,
    // because mid(slash) keeps the slash. The copy of the service is there because replace()
    // changes the string it works on.
    entry.path = slash < 0 ? "/" + QString(entry.service).replace('.', '/') : rest.mid(slash);
    return !entry.service.isEmpty();
}

// The program's own connection to the system bus at the address the
// environment gives now, made again when it is down (the bus may have
// started, or restarted, since the last try).
QDBusConnection system_bus() {
    QString address = qEnvironmentVariable(SYSTEM_ADDRESS_VARIABLE, SYSTEM_ADDRESS);
    QDBusConnection bus = QDBusConnection::connectToBus(address, SYSTEM_CONNECTION);
    if (bus.isConnected()) return bus;
    // connectToBus hands back a connection already registered under the name, even one that is
    // down. The name has to be dropped first, or the second try would return the same dead
    // connection.
    QDBusConnection::disconnectFromBus(SYSTEM_CONNECTION);
    return QDBusConnection::connectToBus(address, SYSTEM_CONNECTION);
}

// Callers ask for the connection at each use and do not keep it, so a system bus connection that
// was made again is picked up by the next call.
QDBusConnection bus_of(const AutomationEntry& entry) {
    return entry.systemBus ? system_bus() : QDBusConnection::sessionBus();
}

// Connect uses this to choose between waiting in an event loop and blocking. Without an
// application object the answer is false, which leads to the blocking call.
bool on_application_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The APL names of a list, with their prefix.
void add_names(QVariantList& names, const std::vector<AutomationMember>& members, const char* prefix) {
    for (const AutomationMember& m : members) names.push_back(QString(prefix) + m.name);
}

}  // namespace

namespace {

// Every readable description, in the order of the folders and file names.
std::vector<AutomationEntry> all_entries() {
    // The folders are read again on each call, so an added or edited description counts at once.
    // Duplicate ProgIDs are kept here, and the callers settle them by taking the first.
    std::vector<AutomationEntry> entries;
    for (const QString& folder : automation_folders()) {
        QDir dir(folder);
        for (const QString& file : dir.entryList({FILE_PATTERN}, QDir::Files, QDir::Name)) {
            AutomationEntry entry;
            if (read_entry(dir.filePath(file), entry)) entries.push_back(entry);
        }
    }
    return entries;
}

}  // namespace

// Descriptions come before the direct bus form, so a file may give its own meaning to a ProgID
// such as "session:org.demo.Player". On false the entry may already have been overwritten by
// direct_entry, so callers must use it on true alone.
bool FindAutomationClass(const std::string& progid, AutomationEntry& entry) {
    for (const AutomationEntry& candidate : all_entries())
        if (same_name(QString::fromStdString(candidate.progid), progid)) {
            entry = candidate;
            return true;
        }
    return direct_entry(progid, entry);
}

namespace {

// The kind, and with documents also the presence of file types, is tested before duplicates are
// dropped. Of the entries that pass, the first of each ProgID stays, with case ignored.
std::vector<AutomationEntry> list_classes(bool controls, bool documents) {
    std::vector<AutomationEntry> classes;
    for (const AutomationEntry& e : all_entries()) {
        if (e.IsControl() != controls || (documents && e.fileTypes.isEmpty())) continue;
        bool seen = false;
        for (const AutomationEntry& c : classes) seen = seen || same_name(QString::fromStdString(c.progid), e.progid);
        if (!seen) classes.push_back(e);
    }
    return classes;
}

std::vector<std::string> progids_of(const std::vector<AutomationEntry>& classes) {
    std::vector<std::string> progids;
    for (const AutomationEntry& e : classes) progids.push_back(e.progid);
    return progids;
}

// The namespace of the class identifiers made from ProgIDs.
const QUuid CLASS_ID_NAMESPACE(QStringLiteral("{6b0d3c52-7a1e-5f4c-9e2b-4b6f76615f31}"));

}  // namespace

// A version 5 UUID is computed from the namespace and the name alone, so a ProgID has the same
// identifier on every machine and in every run. Lower case makes "Demo.App" and "demo.app" one
// class. Changing the namespace constant or this conversion would change all the identifiers.
QString AutomationEntry::ClassId() const {
    return QUuid::createUuidV5(CLASS_ID_NAMESPACE, QString::fromStdString(progid).toLower())
        .toString(QUuid::WithBraces)
        .toUpper();
}

std::vector<AutomationEntry> AutomationClassEntries() { return list_classes(false, false); }

std::vector<AutomationEntry> ControlClassEntries(bool documents) { return list_classes(true, documents); }

std::vector<std::string> ListAutomationClasses() { return progids_of(AutomationClassEntries()); }

std::vector<std::string> ListControlClasses(bool documents) { return progids_of(ControlClassEntries(documents)); }

bool FindDocumentClass(const QString& file, AutomationEntry& entry) {
    // suffix() is the part after the last dot, so "a.tar.gz" is looked up as "gz". read_entry
    // stores the types in lower case, which is why the suffix is lowered before the exact
    // comparison.
    QString type = QFileInfo(file).suffix().toLower();
    if (type.isEmpty()) return false;
    for (const AutomationEntry& candidate : all_entries())
        if (candidate.IsControl() && candidate.fileTypes.contains(type)) {
            entry = candidate;
            return true;
        }
    return false;
}

// Returns the factory of the entry's plugin, or null with the reason in error when the caller
// passed a place for it. The factory is the plugin's root object, which belongs to the loader, so
// callers must not delete it.
ControlFactory* LoadControlFactory(const AutomationEntry& entry, QString* error) {
    // A library stays loaded for the program's life: its controls may live
    // as long.
    static std::mutex guard;
    static std::map<QString, std::unique_ptr<QPluginLoader>> loaders;
    std::lock_guard hold(guard);
    // The key is the absolute path, so two descriptions that name one library share a loader. A
    // new key makes an empty pointer, which the next line fills. The mutex covers the map and the
    // loading as well.
    std::unique_ptr<QPluginLoader>& loader = loaders[QFileInfo(entry.plugin).absoluteFilePath()];
    if (!loader) loader = std::make_unique<QPluginLoader>(entry.plugin);
    QObject* root = loader->instance();
    auto* factory = root ? qobject_cast<ControlFactory*>(root) : nullptr;
    if (!factory && error) *error = root ? QString("no control factory in %1").arg(entry.plugin) : loader->errorString();
    return factory;
}

namespace {

// Adds the members whose names the list does not have yet.
void add_new_members(std::vector<AutomationMember>& to, const std::vector<AutomationMember>& from) {
    // Names are compared without case because Find looks them up that way: a second member
    // differing only in case could not be reached. As the list grows during the loop, repeats
    // inside the added list are dropped too.
    for (const AutomationMember& m : from)
        if (std::none_of(to.begin(), to.end(), [&](const AutomationMember& t) {
                return t.name.compare(m.name, Qt::CaseInsensitive) == 0;
            }))
            to.push_back(m);
}

}  // namespace

// Collects the object's own interfaces with their members, moves the wanted one to the front and
// merges all into info, where the first member of a name wins. Returns false on malformed XML,
// when there is no interface of the object's own, or when a named interface is absent. Members are
// added to info, so it should come in empty.
bool ParseIntrospection(const QString& xml, const QString& interface, AutomationTypeInfo& info) {
    QXmlStreamReader reader(xml);
    // Each interface of the object (not those of its child nodes) with its
    // members, in the order they come.
    std::vector<std::pair<QString, AutomationTypeInfo>> interfaces;
    bool has_properties_interface = false;
    // The described object is the root node at depth 1, and nodes inside it are its children at
    // depth 2 and more. Interfaces are opened at depth 1 at most, so for a child's members inside
    // stays null and they are passed over.
    int depth = 0;
    // Both pointers lead into vectors that still grow. They hold because inside is set again at
    // each accepted interface and member at each new member, before the older address could be
    // used after a move.
    AutomationTypeInfo* inside = nullptr;
    AutomationMember* member = nullptr;
    std::vector<std::pair<QString, QString>> outs;  // a method's out arguments: name, type
    // Pairs a method's out arguments with its in arguments of the same name, which then count as
    // passed by reference. With in arguments a and b and out arguments b and r, outputs becomes
    // {1, -1}: the first reply value belongs to argument 1, the second is a result of its own.
    // This waits for the method's end tag because an out argument may be listed before its
    // partner.
    auto finish_method = [&] {
        AutomationMember& m = *member;
        for (const auto& [name, type] : outs) {
            int param = -1;
            for (size_t k = 0; k < m.arguments.size(); ++k)
                if (!name.isEmpty() && m.arguments[k].name == name && !m.arguments[k].byReference) {
                    m.arguments[k].byReference = true;
                    param = int(k);
                    break;
                }
            // The first out argument without a partner gives the method its result type; later
            // ones still get -1 in outputs.
            if (param < 0 && m.signature.isEmpty()) m.signature = type;
            m.outputs.push_back(param);
        }
        outs.clear();
    };
    while (!reader.atEnd()) {
        reader.readNext();
        QStringView tag = reader.name();
        QXmlStreamAttributes a = reader.attributes();
        if (tag == u"node") {
            depth += reader.isStartElement() ? 1 : reader.isEndElement() ? -1 : 0;
        } else if (reader.isStartElement() && tag == u"interface" && depth <= 1) {
            QString name = a.value("name").toString();
            has_properties_interface = has_properties_interface || name == PROPERTIES_INTERFACE;
            inside = nullptr;
            if (!name.startsWith(STANDARD_INTERFACES)) {
                interfaces.emplace_back(name, AutomationTypeInfo{});
                inside = &interfaces.back().second;
            }
        } else if (reader.isEndElement() && tag == u"interface") {
            inside = nullptr;
        } else if (!inside) {
            continue;
        } else if (reader.isStartElement() && (tag == u"method" || tag == u"signal" || tag == u"property")) {
            std::vector<AutomationMember>& list = tag == u"method" ? inside->methods
                                                  : tag == u"signal" ? inside->events : inside->properties;
            list.push_back(AutomationMember{});
            member = &list.back();
            member->name = a.value("name").toString();
            member->interface = interfaces.back().first;
            if (tag == u"property") {
                member->signature = a.value("type").toString();
                // Both "write" and "readwrite" contain the word, while "read" does not.
                member->writable = a.value("access").contains(u"write");
            }
        } else if (reader.isEndElement() && tag == u"method" && member) {
            finish_method();
            member = nullptr;
        } else if (reader.isEndElement() && (tag == u"signal" || tag == u"property")) {
            member = nullptr;
        } else if (reader.isStartElement() && tag == u"arg" && member) {
            QString name = a.value("name").toString(), type = a.value("type").toString();
            // An argument without a direction attribute is taken as an in argument.
            if (a.value("direction") == u"out") outs.emplace_back(name, type);
            else member->arguments.push_back({name, type, false});
        }
    }
    if (reader.hasError()) return false;
    // The named interface first, then the others in their order.
    std::stable_partition(interfaces.begin(), interfaces.end(),
                          [&](const auto& i) { return !interface.isEmpty() && i.first == interface; });
    // When the wanted interface is absent, the partition leaves some other one in front, so
    // comparing the front name is enough to notice it.
    if (!interface.isEmpty() && (interfaces.empty() || interfaces.front().first != interface)) return false;
    if (interfaces.empty()) return false;
    for (const auto& [name, members] : interfaces) {
        add_new_members(info.properties, members.properties);
        add_new_members(info.methods, members.methods);
        add_new_members(info.events, members.events);
    }
    // The standard interfaces were skipped above, so this one signal is added by hand for objects
    // that have the properties interface. It comes last, which leaves the places of the object's
    // own events unchanged, and event ids are made from those places. An own signal of the same
    // name keeps precedence.
    if (has_properties_interface) {
        AutomationMember changed;
        changed.name = PROPERTIES_CHANGED;
        changed.interface = PROPERTIES_INTERFACE;
        changed.arguments = {{"interface", "s", false}, {"changed", "a{sv}", false}, {"invalidated", "as", false}};
        add_new_members(info.events, {changed});
    }
    return true;
}

namespace {

// The D-Bus signature of a value of a meta-type; empty when there is none.
QString signature_of(int type) {
    switch (type) {
        case QMetaType::Bool: return "b";
        case QMetaType::Int: return "i";
        case QMetaType::UInt: return "u";
        case QMetaType::LongLong: return "x";
        case QMetaType::ULongLong: return "t";
        case QMetaType::Double: case QMetaType::Float: return "d";
        case QMetaType::Short: return "n";
        case QMetaType::UShort: return "q";
        case QMetaType::UChar: return "y";
        case QMetaType::QString: return "s";
        case QMetaType::QStringList: return "as";
        case QMetaType::QByteArray: return "ay";
        case QMetaType::QVariantList: return "av";
        case QMetaType::QVariant: return "v";
        default:
            // These list types receive their numbers at run time, so they cannot be case labels.
            if (type == qMetaTypeId<QList<int>>()) return "ai";
            if (type == qMetaTypeId<QList<double>>()) return "ad";
            return "";
    }
}

// A value given to a control as the meta-type `type` needs it: 0 or an
// error number (the rules of the bus's argument types).
int to_meta_type(const QVariant& v, int type, QVariant& out) {
    if (type == QMetaType::QVariant) {
        out = v;
        return OK;
    }
    // The value goes through the D-Bus signature first, so a control's arguments follow the same
    // conversion rules as a bus object's. A type without a signature is refused.
    QString signature = signature_of(type);
    if (signature.isEmpty()) return NOT_SUPPORTED;
    if (int rc = VariantToDBus(v, signature, out)) return rc;
    // The result must have exactly the wanted type, because CallControlMethod passes on the
    // address of its data and the control reads it as the declared type. Float, for instance,
    // shares the signature "d" with Double and needs this last step.
    if (out.typeId() != type && !out.convert(QMetaType(type))) return DOMAIN;
    return OK;
}

// A control's value as the bus would give it.
QVariant from_control(const QVariant& v) {
    // A byte array becomes text with one character for each byte, so bytes above 127 keep their
    // values.
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
    // A value of any type, as a signal of QVariant carries it.
    if (v.typeId() == QMetaType::QVariant) return from_control(*static_cast<const QVariant*>(v.constData()));
    return VariantFromDBus(v);
}

// Meta-methods the control's own classes declare, public and not cloned
// for default arguments.
bool own_method(const QMetaMethod& m) {
    // For f(int a, int b = 0) Qt records f(int, int) and a clone f(int). Leaving the clones out
    // keeps the form with all its arguments.
    return m.access() == QMetaMethod::Public && !(m.attributes() & QMetaMethod::Cloned);
}

}  // namespace

// Counting starts after QWidget's own members, so what a control inherits from QWidget and QObject
// is not listed; the meta-object must therefore be that of a QWidget subclass. The stored index
// counts from the start of the whole meta-object, as property() and method() expect. A member's
// description comes from the class information entry that bears its name.
void ReadMetaObject(const QMetaObject& meta, AutomationTypeInfo& info) {
    info = AutomationTypeInfo{};
    auto doc_of = [&meta](const QString& name) {
        int entry = meta.indexOfClassInfo(name.toLatin1().constData());
        return entry < 0 ? QString() : QString::fromUtf8(meta.classInfo(entry).value());
    };
    for (int p = QWidget::staticMetaObject.propertyCount(); p < meta.propertyCount(); ++p) {
        QMetaProperty property = meta.property(p);
        AutomationMember m;
        m.name = QString::fromLatin1(property.name());
        m.signature = signature_of(property.typeId());
        m.writable = property.isWritable();
        m.index = p;
        m.doc = doc_of(m.name);
        info.properties.push_back(m);
    }
    for (int i = QWidget::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        QMetaMethod method = meta.method(i);
        if (!own_method(method) || method.methodType() == QMetaMethod::Constructor) continue;
        AutomationMember m;
        m.name = QString::fromLatin1(method.name());
        m.index = i;
        m.doc = doc_of(m.name);
        if (method.returnType() != QMetaType::Void) m.signature = signature_of(method.returnType());
        QList<QByteArray> names = method.parameterNames();
        for (int a = 0; a < method.parameterCount(); ++a)
            m.arguments.push_back({QString::fromLatin1(names.value(a)), signature_of(method.parameterType(a)), false});
        // A signal's place in this list fixes its event id: the first is -1, the second -2. The
        // order must stay that of the meta-object for the ids to remain the same.
        if (method.methodType() == QMetaMethod::Signal) {
            info.events.push_back(m);
            continue;
        }
        info.methods.push_back(m);
        // Verbs are the invokable methods without arguments that are neither signals nor slots.
        // They are also in the list of methods, and DoVerb picks them by their place here.
        if (method.methodType() == QMetaMethod::Method && m.arguments.empty()) info.verbs.push_back(m);
    }
}

// Receives a control's signals: each connected to a method number of its
// own, the signal's place in the events from 0.
class MControlSink : public QObject {
public:
    explicit MControlSink(QwiOLESupport* target) : target_(target) {}
    // The class declares no meta-object of its own, so the numbers after QObject's methods are
    // free for its use. The base call subtracts QObject's own count, and what is left is the
    // signal's place in signals_. A negative id means that the base has dealt with the call.
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override {
        id = QObject::qt_metacall(call, id, arguments);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
        if (size_t(id) < signals_.size()) {
            QMetaMethod signal = signals_[size_t(id)];
            QVariantList values;
            // Qt puts the address for a return value in arguments[0], so the signal's first
            // parameter is at index 1.
            for (int a = 0; a < signal.parameterCount(); ++a)
                values.push_back(from_control(QVariant(signal.parameterMetaType(a), arguments[a + 1])));
            target_->FireWithArguments(-(id + 1), values);
        }
        return -1;
    }
    // Parallel to the bridge's info_.events: the same index means the same signal in both.
    // ConnectControl fills it.
    std::vector<QMetaMethod> signals_;

private:
    QwiOLESupport* target_;
};

// --- The event sink.

void MEventSink::Signal(const QDBusMessage& message) {
    if (target_) target_->FireOleEvent(message);
}

// --- The bridge.

QwiOLESupport::QwiOLESupport(QwiObj* owner) : owner_(owner) {}

QwiOLESupport::~QwiOLESupport() { Disconnect(); }

void QwiOLESupport::Disconnect() {
    // The subscriptions must be cancelled with the same service, path, interface and name they
    // were made with, so info_ and entry_ are cleared last. A control has no bus sink, and the
    // loop is skipped for it.
    if (sink_)
        for (const AutomationMember& e : info_.events)
            bus_of(entry_).disconnect(entry_.service, entry_.path, e.interface, e.name, sink_.get(),
                                      SLOT(Signal(QDBusMessage)));
    sink_.reset();
    // Deleting the sink breaks its connections to the control.
    controlSink_.reset();
    control_ = nullptr;
    info_ = AutomationTypeInfo{};
    entry_ = AutomationEntry{};
}

// Disconnect comes first because it clears entry_ and info_, which are filled here. The bridge
// keeps a plain pointer to the control and does not own it.
void QwiOLESupport::ConnectControl(QObject* control, const std::string& progid) {
    Disconnect();
    control_ = control;
    entry_.progid = progid;
    ReadMetaObject(*control->metaObject(), info_);
    controlSink_ = std::make_unique<MControlSink>(this);
    // Event number e is connected to method first + e. For e = 2 the sink's base class subtracts
    // first again, the sink sees 2 and fires event -3.
    int first = QObject::staticMetaObject.methodCount();
    for (size_t e = 0; e < info_.events.size(); ++e) {
        controlSink_->signals_.push_back(control->metaObject()->method(info_.events[e].index));
        QMetaObject::connect(control, info_.events[e].index, controlSink_.get(), first + int(e));
    }
}

// Verbs are counted from 0. A bus object has no control, so it gets DOMAIN for any n. The verb's
// result is dropped and only the return code passed on.
int QwiOLESupport::DoVerb(int n) {
    if (!control_ || n < 0 || size_t(n) >= info_.verbs.size()) return DOMAIN;
    std::vector<uint8_t> result;
    uint8_t none[16] = {};
    MakeEmptyVector(none);
    return CallMethod(info_.verbs[size_t(n)], none, result);
}

// Tells whether the control or object has such a method, not whether the call succeeded: the code
// from CallMethod is ignored. The name is given without the x prefix.
bool QwiOLESupport::InvokeIfPresent(const char* name) {
    for (const AutomationMember& m : info_.methods)
        if (m.arguments.empty() && same_name(m.name, name)) {
            std::vector<uint8_t> result;
            uint8_t none[16] = {};
            MakeEmptyVector(none);
            CallMethod(m, none, result);
            return true;
        }
    return false;
}

// Reads the object's introspection data, then subscribes to its events. It is meant for a fresh
// bridge: unlike ConnectControl it does not disconnect first, and the parser adds to what info_
// holds. After a failure entry_ is set but there is no sink, so the caller should drop the bridge.
int QwiOLESupport::Connect(const AutomationEntry& entry) {
    entry_ = entry;
    QDBusConnection bus = bus_of(entry_);
    if (!bus.isConnected()) return DOMAIN;
    QDBusMessage call = QDBusMessage::createMethodCall(entry.service, entry.path, INTROSPECTABLE_INTERFACE, "Introspect");
    QDBusMessage reply;
    if (on_application_thread()) {
        // Asked without blocking the GUI thread: a server that owns its name
        // but never answers ends in the bus's timeout error after the limit.
        QDBusPendingCallWatcher watcher(bus.asyncCall(call, CONNECT_LIMIT_MS));
        if (!watcher.isFinished()) {
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            // Other GUI events are handled while this loop runs, so the program's state may have
            // changed when it returns. Callers should not hold a lock across Connect; ObjectAt
            // releases the system lock before it.
            loop.exec();
        }
        reply = watcher.reply();
    } else {
        reply = bus.call(call, QDBus::Block, CONNECT_LIMIT_MS);
    }
    // A timeout or a refusal arrives as an error message, so the test of the type covers both.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return DOMAIN;
    if (!ParseIntrospection(reply.arguments().first().toString(), entry.interface, info_)) return DOMAIN;
    sink_ = std::make_unique<MEventSink>(this);
    // The signals arrive on the GUI thread whichever thread connects.
    if (QCoreApplication* app = QCoreApplication::instance()) sink_->moveToThread(app->thread());
    for (const AutomationMember& e : info_.events)
        bus.connect(entry.service, entry.path, e.interface, e.name, sink_.get(), SLOT(Signal(QDBusMessage)));
    return OK;
}

const AutomationMember* QwiOLESupport::Find(const std::vector<AutomationMember>& members,
                                            const std::string& name) const {
    // "xCount" finds Count. A name that itself starts with x still works: "xray" is tried as "ray"
    // first and then whole, and if the object has both, "xxray" reaches the longer one.
    if (!name.empty() && (name[0] == 'x' || name[0] == 'X'))
        for (const AutomationMember& m : members)
            if (same_name(m.name, name.substr(1))) return &m;
    for (const AutomationMember& m : members)
        if (same_name(m.name, name)) return &m;
    return nullptr;
}

// Names the bridge's members with their prefixes and, unless own is set, those that the owner's
// class describes. The prefixes onX, X and x keep the two groups apart, and Find and EventNameToId
// take them off again.
int QwiOLESupport::List(int id, uint8_t* out, uint32_t size, bool own) const {
    QVariantList names;
    PropertyFlags flags;
    if (owner_ && !own) owner_->Describe(flags);
    if (id == MEMBER_EVENTS) {
        add_names(names, info_.events, "onX");
        // The table may give one id several names in consecutive rows. Comparing with the row
        // before lists just the first of them, here and for the members below.
        std::span<const GuiName> table = GuiEventTable();
        for (size_t r = 0; owner_ && r < table.size(); ++r)
            if (table[r].id >= 0 && table[r].id < EVENT_COUNT && flags.events[size_t(table[r].id)] &&
                (r == 0 || table[r].id != table[r - 1].id))
                names.push_back(QString::fromLatin1(table[r].name));
    } else {
        bool methods = id == MEMBER_METHODS;
        add_names(names, methods ? info_.methods : info_.properties, methods ? "X" : "x");
        std::span<const GuiName> table = GuiMemberTable();
        for (size_t r = 0; owner_ && r < table.size(); ++r) {
            int m = table[r].id;
            if (m < 0 || m >= MEMBER_COUNT || (m >= FIRST_METHOD_ID) != methods || !flags.members[size_t(m)] ||
                (r > 0 && m == table[r - 1].id))
                continue;
            QString name = QString::fromLatin1(table[r].name);
            if (methods && !name.isEmpty()) name[0] = name[0].toUpper();
            names.push_back(name);
        }
    }
    if (names.isEmpty()) return MakeCharVector(out, "", size);
    // Sorted as the session sorts names: by character code, the high bit
    // left out (the items stay in the order of their offsets).
    std::sort(names.begin(), names.end(), [](const QVariant& a, const QVariant& b) {
        std::string x = AplOfUnicode(a.toString()), y = AplOfUnicode(b.toString());
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
            return (uint8_t(c) & 0x7F) < (uint8_t(d) & 0x7F);
        });
    });
    std::vector<uint8_t> record;
    if (int rc = VariantToRecord(names, record)) return rc;
    // The owner is told the size that would have been needed; a bridge without an owner returns a
    // bare code.
    if (record.size() > size) return owner_ ? owner_->TooLarge(record.size()) : 4;
    std::memcpy(out, record.data(), record.size());
    return OK;
}

// Nothing is cached: a bus property costs a round trip on each read, and the calling thread is
// blocked until the reply or the bus's default timeout.
int QwiOLESupport::ReadProperty(const AutomationMember& property, QVariant& value) const {
    if (control_) {
        value = from_control(control_->metaObject()->property(property.index).read(control_));
        return OK;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(entry_.service, entry_.path, PROPERTIES_INTERFACE, "Get");
    call.setArguments({property.interface, property.name});
    QDBusMessage reply = bus_of(entry_).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return DOMAIN;
    value = VariantFromDBus(reply.arguments().first());
    return OK;
}

// A zero of the type, for an argument that the value does not supply.
QVariant missing_argument(const QString& signature) {
    QVariant out;
    if (signature == "s") return QString();
    // Dictionaries such as "a{sv}" also start with an a, so they take this way too. Containers and
    // variants are made from an invalid value, the remaining types from 0.
    if (signature.startsWith('a') || signature == "v") {
        VariantToDBus(QVariant(), signature, out);
        return out;
    }
    VariantToDBus(0, signature, out);
    return out;
}

// The items of value from skip on are the arguments in order; the earlier ones were used up by the
// components of a dotted name. The result is left empty when the method has no output, a single
// output stands alone, and several become a vector.
int QwiOLESupport::CallMethod(const AutomationMember& method, const uint8_t* value, std::vector<uint8_t>& result,
                              uint32_t skip) {
    if (method.arguments.size() > ARGUMENT_LIMIT) return SYSTEM_LIMIT;
    if (control_) return CallControlMethod(method, value, result, skip);
    // Arguments the value does not supply stay missing.
    std::vector<std::optional<QVariant>> given(method.arguments.size());
    for (size_t k = 0; k < given.size(); ++k) {
        QVariant v;
        int rc = ArrayToVariant(value, skip + uint32_t(k), v);
        if (rc == OK) given[k] = v;
        else if (rc != LENGTH) return rc;
    }
    QVariantList outputs;
    if (int rc = Invoke(method, given, outputs)) return rc;
    result.clear();
    if (outputs.isEmpty()) return OK;
    int rc = VariantToRecord(Objects(outputs.size() == 1 ? outputs.first() : QVariant(outputs)), result);
    // The method has already run by now. An error here says that its result cannot be shown as an
    // array, not that the call failed.
    return rc == OK ? OK : NOT_SUPPORTED;
}

// Turns a handle given for an object path into that object's path, and 0 into "/". An unknown
// handle is a DOMAIN error. Values other than integers pass unchanged, so a path may also be given
// as text.
int QwiOLESupport::PathOfHandle(QVariant& v) const {
    QwiOLEClient* client = owner_ ? AsAutomationObject(owner_) : nullptr;
    if (!client || v.typeId() != QMetaType::Int) return OK;
    QwiOLEClient* object = v.toInt() == 0 ? nullptr : client->ObjectOfHandle(v.toInt());
    if (v.toInt() != 0 && !object) return DOMAIN;
    v = object ? object->bridge.Entry().path : QStringLiteral("/");
    return OK;
}

// Sends the call and sorts the reply: results without a partner come first, then the by-reference
// arguments in the order of the arguments. With outputs {1, -1} and a reply (B, R), the caller
// gets R and then B. Missing arguments are filled in by type.
int QwiOLESupport::Invoke(const AutomationMember& method, const std::vector<std::optional<QVariant>>& given,
                          QVariantList& outputs) {
    QList<QVariant> arguments;
    for (size_t k = 0; k < method.arguments.size(); ++k) {
        const AutomationArgument& a = method.arguments[k];
        if (k >= given.size() || !given[k]) {
            arguments.push_back(missing_argument(a.signature));
            continue;
        }
        QVariant v = *given[k], converted;
        int rc = a.signature == "o" ? PathOfHandle(v) : OK;
        if (rc == OK) rc = VariantToDBus(v, a.signature, converted);
        if (rc != OK) return rc;
        arguments.push_back(converted);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(entry_.service, entry_.path, method.interface, method.name);
    call.setArguments(arguments);
    QDBusMessage reply = bus_of(entry_).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) return DOMAIN;
    QList<QVariant> values = reply.arguments();
    outputs.clear();
    // The loop is bounded by both counts, since a server may reply with fewer values than it
    // described.
    for (size_t o = 0; o < method.outputs.size() && o < size_t(values.size()); ++o)
        if (method.outputs[o] < 0) outputs.push_back(VariantFromDBus(values[qsizetype(o)]));
    for (size_t k = 0; k < method.arguments.size(); ++k)
        for (size_t o = 0; o < method.outputs.size() && o < size_t(values.size()); ++o)
            if (method.outputs[o] == int(k)) outputs.push_back(VariantFromDBus(values[qsizetype(o)]));
    return OK;
}

// Replaces object paths, also those inside lists, by handles. ObjectAt makes a child object for a
// path not met before, so converting a value can talk to the bus and add to the object tree. A
// path whose object cannot be reached becomes 0.
QVariant QwiOLESupport::Objects(const QVariant& v) const {
    int type = v.userType();
    if (type == qMetaTypeId<QDBusObjectPath>()) {
        QString path = v.value<QDBusObjectPath>().path();
        QwiOLEClient* client = owner_ ? AsAutomationObject(owner_) : nullptr;
        if (!client) return path;
        QwiOLEClient* object = client->ObjectAt(path);
        return object ? object->handle : 0;
    }
    if (type == QMetaType::QVariantList) {
        // A list of paths is a vector of handles.
        QVariantList items = v.toList();
        bool paths = !items.isEmpty();
        for (QVariant& item : items) {
            // The type is tested before the item is replaced, as afterwards it would no longer be
            // a path. One item of another type is enough to keep the list a general one.
            paths = paths && item.userType() == qMetaTypeId<QDBusObjectPath>();
            item = Objects(item);
        }
        if (paths) return QVariant::fromValue(AutomationArray{QMetaType::Int, {uint32_t(items.size())}, items});
        return items;
    }
    if (type == qMetaTypeId<AutomationArray>()) {
        AutomationArray a = v.value<AutomationArray>();
        if (a.elementType != QMetaType::QVariant) return v;
        for (QVariant& item : a.values) item = Objects(item);
        return QVariant::fromValue(a);
    }
    return v;
}

// Serves the inner components of a dotted name, which must lead to another bus object; a control
// therefore answers NO_VALUE. With arguments the properties are passed over and a method is looked
// for. Too few arguments are allowed, too many are a LENGTH error, and the first output alone is
// returned.
int QwiOLESupport::Read(const std::string& name, const QVariantList& arguments, QVariant& value) {
    if (control_) return NO_VALUE;
    if (const AutomationMember* p = Find(info_.properties, name); p && arguments.isEmpty())
        return ReadProperty(*p, value);
    if (const AutomationMember* m = Find(info_.methods, name)) {
        if (size_t(arguments.size()) > m->arguments.size()) return LENGTH;
        QVariantList outputs;
        if (int rc = Invoke(*m, {arguments.begin(), arguments.end()}, outputs)) return rc;
        value = outputs.value(0);
        return OK;
    }
    return NO_VALUE;
}

// Calls the method through Qt's meta-call, which takes an array of addresses. The values vector
// owns what the addresses point to, so it gets its full size at the start and must not be resized
// later.
int QwiOLESupport::CallControlMethod(const AutomationMember& method, const uint8_t* value,
                                     std::vector<uint8_t>& result, uint32_t skip) {
    QMetaMethod m = control_->metaObject()->method(method.index);
    // Slot 0 the result, then the arguments in order.
    std::vector<QVariant> values(size_t(m.parameterCount()) + 1);
    std::vector<void*> pointers(values.size(), nullptr);
    for (int k = 0; k < m.parameterCount(); ++k) {
        QVariant v;
        int rc = ArrayToVariant(value, skip + uint32_t(k), v);
        QVariant& slot = values[size_t(k) + 1];
        // On this code the parameter gets a default value of its own type. Any other failure
        // returns before the method is called.
        if (rc == 20) slot = QVariant(m.parameterMetaType(k));
        else if (rc != OK || (rc = to_meta_type(v, m.parameterType(k), slot)) != OK) return rc;
        pointers[size_t(k) + 1] = slot.data();
    }
    if (m.returnType() != QMetaType::Void) {
        // The called method assigns its result into this slot, so a value of the right type has to
        // exist beforehand. For a void method the address stays null.
        values[0] = QVariant(m.returnMetaType());
        pointers[0] = values[0].data();
    }
    QMetaObject::metacall(control_, QMetaObject::InvokeMetaMethod, method.index, pointers.data());
    result.clear();
    if (m.returnType() == QMetaType::Void) return OK;
    int rc = VariantToRecord(from_control(values[0]), result);
    return rc == OK ? OK : NOT_SUPPORTED;
}

// Looks among the properties first and then the methods, so reading a method's name calls it
// without arguments, with whatever effect it has. A method without a result reads as an empty
// matrix.
int QwiOLESupport::GetProperty(uint8_t* out, uint32_t size, const std::string& name) {
    if (const AutomationMember* p = Find(info_.properties, name)) {
        QVariant v;
        if (int rc = ReadProperty(*p, v)) return rc;
        v = Objects(v);
        uint32_t needed = VariantResultSize(v);
        if (needed == 0) return NOT_SUPPORTED;
        if (needed > size) return owner_ ? owner_->TooLarge(needed) : 4;
        return VariantToArray(v, out, size);
    }
    if (const AutomationMember* m = Find(info_.methods, name)) {
        std::vector<uint8_t> result;
        uint8_t none[16] = {};
        MakeEmptyVector(none);
        if (int rc = CallMethod(*m, none, result)) return rc;
        if (result.empty()) return MakeEmptyMatrix(out);
        if (result.size() > size) return owner_ ? owner_->TooLarge(result.size()) : 4;
        std::memcpy(out, result.data(), result.size());
        return OK;
    }
    return NO_VALUE;
}

// The order is the reverse of GetProperty: a method wins over a property of the same name, because
// setting a method's name is how it is called with arguments. A result cannot be returned from a
// set directly, so it is left with the owner as pending.
int QwiOLESupport::SetProperty(const uint8_t* value, const std::string& name, uint32_t skip) {
    if (!value) return DOMAIN;
    if (const AutomationMember* m = Find(info_.methods, name)) {
        std::vector<uint8_t> result;
        if (int rc = CallMethod(*m, value, result, skip)) return rc;
        if (!result.empty() && owner_) owner_->SetPendingResult(std::move(result));
        return OK;
    }
    if (const AutomationMember* p = Find(info_.properties, name)) {
        QVariant v, converted;
        int rc = ArrayToVariant(value, skip, v);
        // The whole value went to a dotted name's marked components: the
        // property is read instead, its value the result.
        if (rc == LENGTH && skip > 0) {
            std::vector<uint8_t> result;
            if ((rc = ReadProperty(*p, v)) != OK) return rc;
            if (VariantToRecord(Objects(v), result) != OK) return NOT_SUPPORTED;
            if (owner_) owner_->SetPendingResult(std::move(result));
            return OK;
        }
        if (rc != OK) return rc;
        if (control_) {
            QMetaProperty property = control_->metaObject()->property(p->index);
            if (!p->writable) return DOMAIN;
            if (int rc = to_meta_type(v, property.typeId(), converted)) return rc;
            return property.write(control_, converted) ? OK : DOMAIN;
        }
        // An object path property accepts the handle of a reached object as well as a path.
        if (p->signature == "o")
            if (int rc = PathOfHandle(v)) return rc;
        if (int rc = VariantToDBus(v, p->signature, converted)) return rc;
        QDBusMessage call = QDBusMessage::createMethodCall(entry_.service, entry_.path, PROPERTIES_INTERFACE, "Set");
        // The Set call of the properties interface takes the new value as a variant, whatever the
        // property's type, hence the wrapper around the converted value.
        call.setArguments({p->interface, p->name, QVariant::fromValue(QDBusVariant(converted))});
        QDBusMessage reply = bus_of(entry_).call(call);
        return reply.type() == QDBusMessage::ReplyMessage ? OK : DOMAIN;
    }
    return NO_VALUE;
}

// Skips the two letters of "on" without checking them. "onXChanged" is tried as "Changed" and then
// as "XChanged"; "onChanged" is tried once. The third event gives -3, and negative ids cannot
// collide with the class's own, which start at 0.
int QwiOLESupport::EventNameToId(const std::string& name) const {
    if (name.size() < 2) return NO_EVENT;
    std::string rest = name.substr(2);
    bool had_x = !rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
    for (int pass = had_x ? 0 : 1; pass < 2; ++pass) {
        std::string wanted = pass == 0 ? rest.substr(1) : rest;
        for (size_t e = 0; e < info_.events.size(); ++e)
            if (same_name(info_.events[e].name, wanted)) return -int(e + 1);
    }
    return NO_EVENT;
}

std::string QwiOLESupport::EventIdToName(int id) const {
    // The id is widened before it is negated, since the smallest int has no positive counterpart.
    // Id -2 leads to index 1.
    if (id >= 0 || size_t(-int64_t(id)) > info_.events.size()) return "";
    return "onX" + info_.events[size_t(-int64_t(id)) - 1].name.toStdString();
}

void QwiOLESupport::FireOleEvent(const QDBusMessage& message) {
    if (!owner_) return;
    int id = 0;
    for (size_t e = 0; e < info_.events.size() && id == 0; ++e)
        if (info_.events[e].name == message.member() && info_.events[e].interface == message.interface())
            id = -int(e + 1);
    if (id == 0) return;
    // The values are converted before FireWithArguments takes the system lock, because Objects may
    // have to call the bus and make new objects.
    QVariantList values;
    for (const QVariant& v : message.arguments()) values.push_back(Objects(VariantFromDBus(v)));
    FireWithArguments(id, values);
}

void QwiOLESupport::FireWithArguments(int id, const QVariantList& values) {
    if (!owner_) return;
    QwiSystem* system = owner_->System();
    // Held over both steps, so that code taking the same lock cannot come between the firing of
    // the event and the attaching of its data.
    std::lock_guard guard(system->lock);
    if (owner_->FireEvent(id) != 3 || values.isEmpty()) return;
    std::vector<uint8_t> record;
    // Arguments that cannot be converted leave the event without data.
    if (VariantToRecord(values.size() == 1 ? values.first() : QVariant(values), record) == OK)
        system->AttachEventData(std::move(record));
}

// --- The class.

namespace {

// The live objects reached from others, by handle.
std::mutex handle_guard;
// The pointers are not owned. ObjectAt adds an object once it is connected and the destructor
// takes it out, both under handle_guard.
std::map<int, QwiOLEClient*> handle_objects;
// Starts at 1 because 0 stands for no object throughout. Numbers are not given out again, so an
// old handle cannot come to mean another object.
std::atomic<int> next_handle{1};

// The GUI id of a list asked for at the end of a dotted name, or NO_MEMBER.
int list_id(const std::string& name) {
    if (name == "properties") return MEMBER_PROPERTIES;
    if (name == "methods") return MEMBER_METHODS;
    if (name == "events") return MEMBER_EVENTS;
    return NO_MEMBER;
}

// The argument marker as it stands in a member name the interpreter sent.
const std::string& argument_marker() {
    static const std::string marker = [] {
        std::string m = AplOfUnicode(QString::fromLatin1(ARGUMENT_MARKER));
        for (char& c : m) c = char(uint8_t(c) & NAME_CHARACTER_BITS);
        return m;
    }();
    return marker;
}

// A handle written as a dotted name's component, or 0.
int handle_of(const std::string& part) {
    // Nine digits are at most 999999999, which fits an int, so stoi cannot overflow. Longer
    // numbers, and 0 itself, are treated as member names.
    if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(part);
}

}  // namespace

QwiOLEClient::QwiOLEClient(APLTask* task, const std::string& object_name, QwiObj* parent) : QwiObj(task, parent) {
    classId = CLASS_AUTOMATION;
    name = object_name;
}

QwiOLEClient::~QwiOLEClient() {
    // An object created by name keeps handle 0 and was not entered in the map.
    if (handle == 0) return;
    std::lock_guard hold(handle_guard);
    handle_objects.erase(handle);
}

// Gives the child that stands for a path on the same service, making it when needed, or null when
// it cannot be connected. The children are searched first, so while an object lives its path keeps
// one handle. The local found is captured by reference, so this relies on RunOnGuiThread returning
// after the work is done.
QwiOLEClient* QwiOLEClient::ObjectAt(const QString& path) {
    QwiOLEClient* found = nullptr;
    // Made on the GUI thread, where the tree changes and signals arrive.
    RunOnGuiThread([&] {
        {
            std::lock_guard guard(System()->lock);
            for (QwiObj* c = firstChild; c && !found; c = c->nextSibling)
                if (QwiOLEClient* o = AsAutomationObject(c); o && o->handle != 0 && o->bridge.Entry().path == path)
                    found = o;
        }
        if (found) return;
        AutomationEntry entry = bridge.Entry();
        entry.path = path;
        // The new object may not have the interface this one was described with, and asking for it
        // would make the introspection fail.
        entry.interface.clear();
        int number = next_handle++;
        auto object = std::make_unique<QwiOLEClient>(task, std::to_string(number), this);
        // On failure the object is deleted as it goes out of scope, before it has a handle or an
        // entry in the map. Its number is simply skipped.
        if (object->bridge.Connect(entry) != OK) return;
        object->progid = progid;
        object->handle = number;
        object->className = className;
        {
            std::lock_guard hold(handle_guard);
            handle_objects[number] = object.get();
        }
        found = object.release();
        AdoptGuiObject(this, found);
        found->Open();
    });
    return found;
}

QwiOLEClient* QwiOLEClient::ObjectOfHandle(int number) const {
    std::lock_guard hold(handle_guard);
    auto at = handle_objects.find(number);
    // The map serves the whole process, so a handle belonging to another System is refused here.
    return at != handle_objects.end() && at->second->System() == System() ? at->second : nullptr;
}

// Follows all components of a dotted name but the last, and returns the object reached and the
// last name. For "Player.Track.Title" the members Player and Track must each yield an object path,
// and last is "Title". A number jumps straight to the object with that handle. The count in
// consumed tells the caller how many items of value were used.
int QwiOLEClient::Walk(const std::string& dotted, const uint8_t* value, uint32_t& consumed, QwiOLEClient*& target,
                       std::string& last) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t dot = dotted.find('.', start);
        // At the last part dot is npos, and the difference is still at least as long as what
        // remains, so substr takes the rest.
        parts.push_back(dotted.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    target = this;
    for (size_t k = 0; k + 1 < parts.size(); ++k) {
        if (int number = handle_of(parts[k])) {
            target = ObjectOfHandle(number);
        } else {
            std::string member = parts[k];
            QVariantList arguments;
            if (member.ends_with(argument_marker())) {
                // Only a value set has arguments to give.
                member.resize(member.size() - argument_marker().size());
                // Each marked component takes one item of the value: with two of them, the first
                // gets item 0, the second item 1, and the last name's own arguments start at item
                // 2.
                if (!value || MarkedArguments(value, consumed++, ARGUMENT_LIMIT, arguments) != OK) return NO_VALUE;
            }
            QVariant v;
            if (target->bridge.Read(member, arguments, v) != OK || v.userType() != qMetaTypeId<QDBusObjectPath>())
                return NO_VALUE;
            target = target->ObjectAt(v.value<QDBusObjectPath>().path());
        }
        if (!target) return NO_VALUE;
    }
    last = parts.back();
    return OK;
}

// On failure object is left untouched and the half-made client is deleted. On success the caller
// receives the pointer and with it the ownership.
int QwiOLEClient::Make(APLTask* task, const std::string& name, QwiObj* parent, const AutomationEntry& entry,
                       QwiObj*& object) {
    auto client = std::make_unique<QwiOLEClient>(task, name, parent);
    if (int rc = client->bridge.Connect(entry)) return rc;
    client->progid = QString::fromStdString(entry.progid).toLower().toStdString();
    object = client.release();
    return OK;
}

const QwiMemberTable& QwiOLEClient::Members() {
    using M = QwiOLEClient;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_PROGID, MemberType::Text,
             [](M& o, int, uint8_t* out, uint32_t size) {
                 return MakeCharVectorFromAnsi(out, o.progid.c_str(), size);
             }},
            // There are no named constants in a bus object's description.
            {MEMBER_VALUEOF, MemberType::Any, nullptr, [](M&, int, const uint8_t*) { return NO_VALUE; }},
        });
    return table;
}

// The lists name the object's members with the class's; a name the class
// does not answer is the object's member.
int QwiOLEClient::GetAutomationProperty(int id, uint8_t* out, uint32_t size, const std::string& member) {
    if (id == MEMBER_PROPERTIES || id == MEMBER_METHODS || id == MEMBER_EVENTS) return bridge.List(id, out, size);
    if (id != NO_MEMBER) {
        // DOMAIN is read as the class not answering this id, and the name is then tried on the bus
        // object. Other codes, errors included, are final.
        int rc = GetProperty(id, out, size);
        if (rc != DOMAIN) return rc;
    }
    if (id != NO_MEMBER || member.find('.') == std::string::npos) return bridge.GetProperty(out, size, member);
    QwiOLEClient* target = nullptr;
    std::string last;
    uint32_t consumed = 0;
    if (int rc = Walk(member, nullptr, consumed, target, last)) return rc;
    int list = list_id(last);
    if (list != NO_MEMBER) return target->bridge.List(list, out, size, true);
    return target->bridge.GetProperty(out, size, last);
}

// Mirrors GetAutomationProperty, but here marked components can draw arguments from the value, and
// what they used is passed on as skip. Asking for a list by a set is allowed, so that a path with
// arguments can end in one.
int QwiOLEClient::SetAutomationProperty(int id, const uint8_t* value, const std::string& member) {
    if (id != NO_MEMBER) {
        int rc = SetProperty(id, value);
        if (rc != DOMAIN) return rc;
    }
    if (id != NO_MEMBER || member.find('.') == std::string::npos) return bridge.SetProperty(value, member);
    QwiOLEClient* target = nullptr;
    std::string last;
    uint32_t consumed = 0;
    if (int rc = Walk(member, value, consumed, target, last)) return rc;
    int list = list_id(last);
    if (list == NO_MEMBER) return target->bridge.SetProperty(value, last, consumed);
    std::vector<uint8_t> area(LIST_AREA);
    if (int rc = target->bridge.List(list, area.data(), LIST_AREA, true)) return rc;
    uint32_t bytes = 0;
    // The record carries its length in bytes at offset 4, and the area is cut to it so that the
    // pending result holds no unused bytes.
    std::memcpy(&bytes, area.data() + 4, sizeof bytes);
    area.resize(bytes);
    SetPendingResult(std::move(area));
    return OK;
}

int QwiOLEClient::EventNameToId(const std::string& event) const {
    if (event.size() < 2 || event[0] != 'o' || event[1] != 'n') return NO_EVENT;
    // The class's events come first. A signal with the same name as one of them is reached by the
    // form with X, as List shows it.
    int id = QwiObj::EventNameToId(event);
    return id != NO_EVENT ? id : bridge.EventNameToId(event);
}

std::string QwiOLEClient::EventIdToName(int id) const {
    return id < 0 ? bridge.EventIdToName(id) : QwiObj::EventIdToName(id);
}

QwiOLEClient* AsAutomationObject(QwiObj* object) { return dynamic_cast<QwiOLEClient*>(object); }

}  // namespace kovawin
