// A small automation object for the tests: the object /Server with the
// interface org.kova.TestServer on the session bus, described by hand so
// that the tests see exactly the members below, and the object /Objects,
// whose members give objects (/Objects/Features, with two interfaces) and
// take and give structures, dictionaries and arrays of structures.  It prints "ready" once its
// name is taken and runs until it is killed.  With "--system" it offers
// the same on the system bus; with "--silent" it takes another name and
// never answers, as a server that hangs.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* SERVICE = "org.kova.TestServer";
constexpr const char* PATH = "/Server";
constexpr const char* INTERFACE = "org.kova.TestServer";
// A name of its own lets a silent process run beside the normal server on the same bus.
constexpr const char* SILENT_SERVICE = "org.kova.Silent";

// The text has no enclosing node element; the Introspect branch adds it. Nothing ties it to
// handleMessage, so a member added here needs a branch there too, and the tests that count members
// change with it.
constexpr const char* DESCRIPTION = R"(
  <interface name="org.kova.TestServer">
    <property name="Colour" type="s" access="readwrite"/>
    <property name="Count" type="i" access="readwrite"/>
    <property name="Big" type="u" access="read"/>
    <property name="Ratio" type="d" access="read"/>
    <property name="Data" type="s" access="read"/>
    <method name="Add"><arg name="a" type="i" direction="in"/><arg name="b" type="i" direction="in"/>
      <arg name="sum" type="i" direction="out"/></method>
    <method name="Join"><arg name="first" type="s" direction="in"/><arg name="second" type="s" direction="in"/>
      <arg name="third" type="s" direction="in"/><arg name="joined" type="s" direction="out"/></method>
    <method name="Twice"><arg name="value" type="i" direction="in"/><arg name="result" type="i" direction="out"/>
      <arg name="value" type="i" direction="out"/></method>
    <method name="Sum"><arg name="values" type="ad" direction="in"/><arg name="total" type="d" direction="out"/></method>
    <method name="Echo"><arg name="value" type="v" direction="in"/><arg name="copy" type="v" direction="out"/></method>
    <method name="Fire"><arg name="text" type="s" direction="in"/></method>
    <signal name="Changed"><arg name="text" type="s"/><arg name="count" type="i"/></signal>
    <signal name="Ping"/>
  </interface>)";

// Calls on /Server arrive in handleMessage as raw messages, with no slots behind them. The colour
// and the count last as long as the process, so a value set by one call is seen by later ones.
class Server : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return DESCRIPTION; }

    // Each branch checks the argument count before indexing, and fills out in the order the
    // description declares. A refusal also returns true: the error reply has been sent, and false
    // would tell QtDBus that the message was not handled.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        QList<QVariant> a = m.arguments();
        QList<QVariant> out;
        QString member = m.member();
        if (m.interface() == "org.freedesktop.DBus.Introspectable" && member == "Introspect") {
            out << QString("<node>") + DESCRIPTION + "</node>";
        } else if (m.interface() == "org.freedesktop.DBus.Properties" && member == "Get" && a.size() == 2) {
            // a[0], the interface asked for, is not looked at. An invalid value marks an unknown
            // property.
            QVariant v = property(a[1].toString());
            if (!v.isValid()) return reply_error(m, bus);
            // The wrapper makes the reply a D-Bus variant, as the properties interface requires; a
            // bare QVariant would go out as the type it holds.
            out << QVariant::fromValue(QDBusVariant(v));
        } else if (m.interface() == "org.freedesktop.DBus.Properties" && member == "Set" && a.size() == 3) {
            // The new value comes wrapped in a variant. Its type must match exactly: an integer
            // for Colour is refused, and so is any write to Big, Ratio or Data. Success gives an
            // empty reply.
            QVariant v = a[2].value<QDBusVariant>().variant();
            if (a[1] == "Colour" && v.typeId() == QMetaType::QString) colour_ = v.toString();
            else if (a[1] == "Count" && v.typeId() == QMetaType::Int) count_ = v.toInt();
            else return reply_error(m, bus);
        } else if (member == "Add" && a.size() == 2) {
            out << a[0].toInt() + a[1].toInt();
        } else if (member == "Join" && a.size() == 3) {
            out << a[0].toString() + "|" + a[1].toString() + "|" + a[2].toString();
        } else if (member == "Twice" && a.size() == 1) {
            // The result comes first, then the new value of the by-reference argument: 5 gives 10
            // and 6.
            out << 2 * a[0].toInt() << a[0].toInt() + 1;
        } else if (member == "Sum" && a.size() == 1) {
            // An array of doubles arrives still marshalled, so it has to be cast before it can be
            // read. An empty one sums to 0.
            QList<double> values = qdbus_cast<QList<double>>(a[0]);
            double total = 0;
            for (double d : values) total += d;
            out << total;
        } else if (member == "Echo" && a.size() == 1) {
            // The argument is still wrapped as a variant, so it goes back with its inner type
            // unchanged.
            out << a[0];
        } else if (member == "Fire" && a.size() == 1) {
            // The counter is the same one the Count property reads and sets. It goes up before the
            // signal is built, so a fresh server's first Changed carries 1, and the signal is sent
            // ahead of the reply.
            ++count_;
            QDBusMessage signal = QDBusMessage::createSignal(PATH, INTERFACE, "Changed");
            signal << a[0].toString() << count_;
            bus.send(signal);
        } else {
            return reply_error(m, bus);
        }
        bus.send(m.createReply(out));
        return true;
    }

private:
    QVariant property(const QString& name) const {
        if (name == "Colour") return colour_;
        if (name == "Count") return count_;
        // The largest unsigned 32-bit number, which a signed int cannot hold.
        if (name == "Big") return 4294967295u;
        if (name == "Ratio") return 0.25;
        if (name == "Data") return QStringLiteral("server data");
        return {};
    }
    static bool reply_error(const QDBusMessage& m, const QDBusConnection& bus) {
        bus.send(m.createErrorReply(QDBusError::InvalidArgs, "refused"));
        return true;
    }

    QString colour_ = "red";
    int count_ = 0;
};

constexpr const char* OBJECTS_PATH = "/Objects";
// This path has to stay below /Objects, because one registration with SubPath serves both.
constexpr const char* FEATURES_PATH = "/Objects/Features";

// The raw string needs the xml delimiter: a type such as "(ii)" contains a parenthesis followed by
// a quote, which would end a plain raw string early.
constexpr const char* OBJECTS_DESCRIPTION = R"xml(
  <interface name="org.kova.Objects">
    <property name="Main" type="o" access="read"/>
    <method name="Features"><arg name="features" type="o" direction="out"/></method>
    <method name="All"><arg name="all" type="ao" direction="out"/></method>
    <method name="Nothing"><arg name="none" type="o" direction="out"/></method>
    <method name="Swap"><arg name="pair" type="(ii)" direction="in"/><arg name="swapped" type="(ii)" direction="out"/></method>
    <method name="Settings"><arg name="settings" type="a{sv}" direction="in"/>
      <arg name="counted" type="a{sv}" direction="out"/></method>
    <method name="Table"><arg name="table" type="a{ss}" direction="in"/><arg name="upper" type="a{ss}" direction="out"/></method>
    <method name="Groups"><arg name="groups" type="aas" direction="in"/><arg name="reversed" type="aas" direction="out"/></method>
    <method name="PathOf"><arg name="object" type="o" direction="in"/><arg name="path" type="s" direction="out"/></method>
    <method name="Item"><arg name="n" type="i" direction="in"/><arg name="item" type="o" direction="out"/></method>
    <method name="Pairs"><arg name="pairs" type="a(ii)" direction="in"/><arg name="swapped" type="a(ii)" direction="out"/></method>
    <method name="Named"><arg name="named" type="a(sv)" direction="in"/><arg name="upper" type="a(sv)" direction="out"/></method>
  </interface>)xml";

// The elements of the arrays of structures.
struct Pair {
    int x = 0, y = 0;
};
// The value is a QDBusVariant and not a QVariant, so that the structure has the signature (sv).
struct Named {
    QString name;
    QDBusVariant value;
};

// The begin and end calls make the two integers one structure, (ii); without them they would be
// two separate values. The reading operator must take the members in the same order.
QDBusArgument& operator<<(QDBusArgument& arg, const Pair& p) {
    arg.beginStructure();
    arg << p.x << p.y;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Pair& p) {
    arg.beginStructure();
    arg >> p.x >> p.y;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const Named& n) {
    arg.beginStructure();
    arg << n.name << n.value;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Named& n) {
    arg.beginStructure();
    arg >> n.name >> n.value;
    arg.endStructure();
    return arg;
}

// Two interfaces of their own (both with a Count, the first one's
// answering) and the standard properties interface.
constexpr const char* FEATURES_DESCRIPTION = R"(
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="PropertiesChanged"><arg type="s"/><arg type="a{sv}"/><arg type="as"/></signal>
  </interface>
  <interface name="org.kova.Features">
    <property name="Count" type="i" access="read"/>
    <method name="Bump"/>
  </interface>
  <interface name="org.kova.Extra">
    <property name="Count" type="i" access="read"/>
    <property name="Label" type="s" access="read"/>
    <method name="Double"><arg name="n" type="i" direction="in"/><arg name="twice" type="i" direction="out"/></method>
  </interface>)";

// One instance answers for both paths, and the message's path tells which object was meant. Its
// counter is separate from the one in Server.
class Objects : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override {
        return path == FEATURES_PATH ? FEATURES_DESCRIPTION : path == OBJECTS_PATH ? OBJECTS_DESCRIPTION : "";
    }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        QList<QVariant> a = m.arguments();
        QList<QVariant> out;
        QString member = m.member();
        bool features = m.path() == FEATURES_PATH;
        // The SubPath registration also brings in calls for other paths below /Objects; those are
        // left unhandled.
        if (m.path() != OBJECTS_PATH && !features) return false;
        if (m.interface() == "org.freedesktop.DBus.Introspectable" && member == "Introspect") {
            out << QString("<node>") + introspect(m.path()) + "</node>";
        } else if (m.interface() == "org.freedesktop.DBus.Properties" && member == "Get" && a.size() == 2) {
            // The features object looks at the interface as well as the name, since both of its
            // interfaces have a Count. On /Objects the only property is Main.
            QVariant v = features ? feature(a[0].toString(), a[1].toString())
                         : a[1] == "Main" ? QVariant::fromValue(QDBusObjectPath(FEATURES_PATH)) : QVariant();
            if (!v.isValid()) return refuse(m, bus);
            out << QVariant::fromValue(QDBusVariant(v));
        } else if (features && member == "Bump") {
            ++count_;
            QDBusMessage signal =
                QDBusMessage::createSignal(FEATURES_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged");
            // The three arguments are the interface, the changed properties with their values, and
            // the names of those changed without a value. A listener gets the new Count directly
            // but has to read Label again.
            signal << QString("org.kova.Features") << QVariantMap{{"Count", count_}} << QStringList{"Label"};
            bus.send(signal);
        } else if (features && member == "Double" && a.size() == 1) {
            out << 2 * a[0].toInt();
        } else if (member == "Features") {
            // From here on the path is no longer checked, so these members answer on either
            // object.
            out << QVariant::fromValue(QDBusObjectPath(FEATURES_PATH));
        } else if (member == "All") {
            out << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(FEATURES_PATH), QDBusObjectPath(OBJECTS_PATH)});
        } else if (member == "Nothing") {
            // D-Bus does not allow an empty object path, so the root path is given for no object.
            out << QVariant::fromValue(QDBusObjectPath("/"));
        } else if (member == "Item" && a.size() == 1) {
            // Item 1 is the features, item 2 this object again.
            int n = a[0].toInt();
            if (n != 1 && n != 2) return refuse(m, bus);
            out << QVariant::fromValue(QDBusObjectPath(n == 1 ? FEATURES_PATH : OBJECTS_PATH));
        } else if (member == "Pairs" && a.size() == 1) {
            // The cast uses the reading operator registered for Pair: (1,2) and (3,4) go back as
            // (2,1) and (4,3).
            QList<Pair> pairs = qdbus_cast<QList<Pair>>(a[0]);
            for (Pair& p : pairs) std::swap(p.x, p.y);
            out << QVariant::fromValue(pairs);
        } else if (member == "Named" && a.size() == 1) {
            QList<Named> named = qdbus_cast<QList<Named>>(a[0]);
            for (Named& n : named) n.name = n.name.toUpper();
            out << QVariant::fromValue(named);
        } else if (member == "PathOf" && a.size() == 1) {
            out << a[0].value<QDBusObjectPath>().path();
        } else if (member == "Swap" && a.size() == 1) {
            int x = 0, y = 0;
            // The reference must be const: it selects the overloads of beginStructure and
            // endStructure that read, where a non-const argument would use the writing ones. Here
            // the structure is taken apart by hand, without Pair.
            const QDBusArgument& pair = a[0].value<QDBusArgument>();
            pair.beginStructure();
            pair >> x >> y;
            pair.endStructure();
            QDBusArgument swapped;
            swapped.beginStructure();
            swapped << y << x;
            swapped.endStructure();
            out << QVariant::fromValue(swapped);
        } else if (member == "Settings" && a.size() == 1) {
            QVariantMap settings = qdbus_cast<QVariantMap>(a[0]);
            // The right side is evaluated first, so the count leaves out the new entry: two
            // settings come back as three, with count 2. A "count" already sent is included in the
            // number and then overwritten.
            settings["count"] = int(settings.size());
            out << settings;
        } else if (member == "Table" && a.size() == 1) {
            QMap<QString, QString> table = qdbus_cast<QMap<QString, QString>>(a[0]);
            for (QString& value : table) value = value.toUpper();
            out << QVariant::fromValue(table);
        } else if (member == "Groups" && a.size() == 1) {
            QList<QStringList> groups = qdbus_cast<QList<QStringList>>(a[0]);
            // Only the texts inside each group are turned round; the groups keep their order.
            for (QStringList& group : groups) std::reverse(group.begin(), group.end());
            out << QVariant::fromValue(groups);
        } else {
            return refuse(m, bus);
        }
        bus.send(m.createReply(out));
        return true;
    }

private:
    QVariant feature(const QString& interface, const QString& name) const {
        // The fixed 100 shows that Extra was asked; any other interface name gets the live
        // counter.
        if (name == "Count") return interface == "org.kova.Extra" ? 100 : count_;
        if (name == "Label") return QStringLiteral("extra");
        return {};
    }
    static bool refuse(const QDBusMessage& m, const QDBusConnection& bus) {
        bus.send(m.createErrorReply(QDBusError::InvalidArgs, "refused"));
        return true;
    }

    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // QtDBus can marshal these types only once they are registered, so this comes before the first
    // message. The lists need registering as well as their elements.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<QStringList>>();
    qDBusRegisterMetaType<Pair>();
    qDBusRegisterMetaType<QList<Pair>>();
    qDBusRegisterMetaType<Named>();
    qDBusRegisterMetaType<QList<Named>>();
    bool system = argc > 1 && std::strcmp(argv[1], "--system") == 0;
    QDBusConnection bus = system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    // "--silent": owns a name of its own and never answers a call on it.
    if (argc > 1 && std::strcmp(argv[1], "--silent") == 0) {
        if (!bus.isConnected() || !bus.registerService(SILENT_SERVICE)) return 1;
        std::printf("ready\n");
        // When stdout is a pipe it is buffered, and this process does not end by itself, so
        // without the flush the parent would wait for the line in vain.
        std::fflush(stdout);
        // pause returns after a handled signal, hence the loop. The event loop is not started, but
        // the name stays owned until the process is killed.
        for (;;) ::pause();
    }
    Server server;
    Objects objects;
    // The service name is taken last, so a client that sees it finds both objects in place. They
    // are registered by address and must outlive the event loop.
    if (!bus.isConnected() || !bus.registerVirtualObject(PATH, &server) ||
        !bus.registerVirtualObject(OBJECTS_PATH, &objects, QDBusConnection::SubPath) || !bus.registerService(SERVICE)) {
        std::fprintf(stderr, "automation_server: no bus or name taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
