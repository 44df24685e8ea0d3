// A small automation object for the tests: the object /Server with the
// interface org.kova.TestServer on the session bus, described by hand so
// that the tests see exactly the members below.  It prints "ready" once
// its name is taken and runs until it is killed.  With "--silent" it takes
// another name and never answers, as a server that hangs.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* SERVICE = "org.kova.TestServer";
constexpr const char* PATH = "/Server";
constexpr const char* INTERFACE = "org.kova.TestServer";
constexpr const char* SILENT_SERVICE = "org.kova.Silent";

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

class Server : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return DESCRIPTION; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        QList<QVariant> a = m.arguments();
        QList<QVariant> out;
        QString member = m.member();
        if (m.interface() == "org.freedesktop.DBus.Introspectable" && member == "Introspect") {
            out << QString("<node>") + DESCRIPTION + "</node>";
        } else if (m.interface() == "org.freedesktop.DBus.Properties" && member == "Get" && a.size() == 2) {
            QVariant v = property(a[1].toString());
            if (!v.isValid()) return reply_error(m, bus);
            out << QVariant::fromValue(QDBusVariant(v));
        } else if (m.interface() == "org.freedesktop.DBus.Properties" && member == "Set" && a.size() == 3) {
            QVariant v = a[2].value<QDBusVariant>().variant();
            if (a[1] == "Colour" && v.typeId() == QMetaType::QString) colour_ = v.toString();
            else if (a[1] == "Count" && v.typeId() == QMetaType::Int) count_ = v.toInt();
            else return reply_error(m, bus);
        } else if (member == "Add" && a.size() == 2) {
            out << a[0].toInt() + a[1].toInt();
        } else if (member == "Join" && a.size() == 3) {
            out << a[0].toString() + "|" + a[1].toString() + "|" + a[2].toString();
        } else if (member == "Twice" && a.size() == 1) {
            out << 2 * a[0].toInt() << a[0].toInt() + 1;
        } else if (member == "Sum" && a.size() == 1) {
            QList<double> values = qdbus_cast<QList<double>>(a[0]);
            double total = 0;
            for (double d : values) total += d;
            out << total;
        } else if (member == "Echo" && a.size() == 1) {
            out << a[0];
        } else if (member == "Fire" && a.size() == 1) {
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // "--silent": owns a name of its own and never answers a call on it.
    if (argc > 1 && std::strcmp(argv[1], "--silent") == 0) {
        if (!bus.isConnected() || !bus.registerService(SILENT_SERVICE)) return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) ::pause();
    }
    Server server;
    if (!bus.isConnected() || !bus.registerVirtualObject(PATH, &server) || !bus.registerService(SERVICE)) {
        std::fprintf(stderr, "automation_server: no session bus or name taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
