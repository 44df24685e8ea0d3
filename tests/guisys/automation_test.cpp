// Automation objects: the value conversions as tables, and a test
// automation server on a private session bus driven from APL lines typed
// into kovawin's session window bound to a real engine (transcripts in
// automation/).  The whole program runs under dbus-run-session; without a
// session bus the server's cases are skipped.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusArgument>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <cstring>

#include "frontend/app/preferences.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/automation_values.h"
#include "frontend/guisys/class_info.h"
#include "frontend/guisys/control_browser.h"
#include "frontend/guisys/control_preview.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi_automation.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/session/class_member_model.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/guisys/gui_test_records.h"
#include "tests/guisys/session_transcript.h"
#include "tests/transcript_format.h"

using namespace kovawin;
using namespace kova_gui_test;

namespace {

// A record of a type, a shape and its data words.
Bytes record(uint8_t type, std::vector<uint32_t> shape, std::vector<uint32_t> data) {
    Bytes r(12 + 4 * shape.size() + 4 * data.size(), 0);
    uint32_t header[3] = {0, uint32_t(r.size()), uint32_t(type) | uint32_t(4 * shape.size()) << 16};
    std::memcpy(r.data(), header, sizeof header);
    if (!shape.empty()) std::memcpy(r.data() + 12, shape.data(), 4 * shape.size());
    if (!data.empty()) std::memcpy(r.data() + 12 + 4 * shape.size(), data.data(), 4 * data.size());
    return r;
}

Bytes floats(std::vector<double> values, std::vector<uint32_t> shape) {
    std::vector<uint32_t> words(2 * values.size());
    if (!values.empty()) std::memcpy(words.data(), values.data(), 8 * values.size());
    return record(9, shape, words);
}

Bytes chars(const std::string& ansi, std::vector<uint32_t> shape) {
    std::string codes = apl(ansi);
    std::vector<uint32_t> words((codes.size() + 3) / 4);
    if (!codes.empty()) std::memcpy(words.data(), codes.data(), codes.size());
    return record(11, shape, words);
}

Bytes nested(std::vector<uint32_t> shape, const std::vector<Bytes>& items) {
    std::vector<uint32_t> offsets;
    Bytes r = record(15, shape, std::vector<uint32_t>(items.size()));
    for (const Bytes& item : items) {
        offsets.push_back(uint32_t(r.size()));
        r.insert(r.end(), item.begin(), item.end());
    }
    uint32_t size = uint32_t(r.size());
    std::memcpy(r.data() + 4, &size, 4);
    std::memcpy(r.data() + 12 + 4 * shape.size(), offsets.data(), 4 * offsets.size());
    return r;
}

QVariant array(QMetaType::Type type, std::vector<uint32_t> shape, QVariantList values) {
    return QVariant::fromValue(AutomationArray{type, shape, values});
}

bool same_variant(const QVariant& a, const QVariant& b) {
    if (a.typeId() == qMetaTypeId<AutomationArray>() && b.typeId() == qMetaTypeId<AutomationArray>()) {
        AutomationArray x = a.value<AutomationArray>(), y = b.value<AutomationArray>();
        if (x.elementType != y.elementType || x.shape != y.shape || x.values.size() != y.values.size()) return false;
        for (qsizetype i = 0; i < x.values.size(); ++i)
            if (!same_variant(x.values[i], y.values[i])) return false;
        return true;
    }
    return a.typeId() == b.typeId() && a == b;
}

// A rank-9 integer array of one element.
Bytes rank_nine() { return record(7, std::vector<uint32_t>(9, 1), {5}); }

}  // namespace

// Argument i of an APL value: a simple vector gives its elements one by
// one, an enclosed array one array, a text one string; and the refusals.
TEST(AutomationValues, ArgumentsOfAplValues) {
    struct Case {
        const char* what;
        Bytes value;
        uint32_t i;
        int rc;
        QVariant expected;
    };
    const Case cases[] = {
        {"second element of 10 20 30", ints({10, 20, 30}), 1, 0, QVariant(20)},
        {"past the end", ints({10, 20, 30}), 3, 20, QVariant()},
        {"Boolean element", record(5, {3}, {0xA0000000u}), 2, 0, QVariant(1)},
        {"float", floats({1.5, -2}, {2}), 1, 0, QVariant(-2.0)},
        {"text whole", chars("abc", {3}), 0, 0, QVariant(QString("abc"))},
        {"text has one argument", chars("abc", {3}), 1, 20, QVariant()},
        {"one-row character matrix", chars("ab", {1, 2}), 0, 0, QVariant(QString("ab"))},
        {"two-row character matrix", chars("abcd", {2, 2}), 0, 16, QVariant()},
        {"empty text", chars("", {0}), 0, 0, QVariant(QString(""))},
        {"empty vector whole", ints({}), 0, 20, QVariant()},
        {"empty vector item", nested({1}, {ints({})}), 0, 0, QVariant()},
        {"enclosed vector", nested({}, {ints({1, 2, 3})}), 0, 0,
         array(QMetaType::Int, {3}, {1, 2, 3})},
        {"enclosed vector has one argument", nested({}, {ints({1, 2, 3})}), 1, 20, QVariant()},
        {"item of a nested vector", nested({2}, {chars("ab", {2}), floats({1, 2}, {2})}), 1, 0,
         array(QMetaType::Double, {2}, {1.0, 2.0})},
        {"nested matrix whole, a vector item gives its first element",
         nested({2, 1}, {ints({7, 8}), chars("x", {1})}), 0, 0,
         array(QMetaType::QVariant, {2, 1}, {7, QString("x")})},
        {"rank-2 numbers enclosed", nested({}, {record(7, {2, 3}, {1, 2, 3, 4, 5, 6})}), 0, 0,
         array(QMetaType::Int, {2, 3}, {1, 2, 3, 4, 5, 6})},
        {"character matrix inside a nested value", nested({1}, {chars("abcd", {2, 2})}), 0, 24, QVariant()},
        {"rank 9 refused", nested({}, {rank_nine()}), 0, 104, QVariant()},
    };
    for (const Case& c : cases) {
        QVariant out;
        EXPECT_EQ(ArrayToVariant(c.value.data(), c.i, out), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_TRUE(same_variant(out, c.expected)) << c.what << ": " << out.typeName();
        }
    }
}

// Values back to APL: the record built, and its size told in advance.
TEST(AutomationValues, RecordsOfValues) {
    struct Case {
        const char* what;
        QVariant value;
        int rc;
        Bytes expected;
    };
    double five_billion = 5e9;
    uint32_t fb[2];
    std::memcpy(fb, &five_billion, 8);
    const Case cases[] = {
        {"nothing", QVariant(), 0, ints({})},
        {"integer", QVariant(-7), 0, record(7, {}, {uint32_t(-7)})},
        {"unsigned 32 bits keep their bits", QVariant(4294967295u), 0, record(7, {}, {0xFFFFFFFFu})},
        {"unsigned 16 bits zero-extended", QVariant::fromValue(ushort(65535)), 0, record(7, {}, {65535})},
        {"signed 16 bits sign-extended", QVariant::fromValue(short(-2)), 0, record(7, {}, {uint32_t(-2)})},
        {"64-bit integer as a float", QVariant(qlonglong(5000000000)), 0, record(9, {}, {fb[0], fb[1]})},
        {"Boolean", QVariant(true), 0, record(5, {}, {0x80000000u})},
        {"text", QVariant(QString("abc")), 0, chars("abc", {3})},
        {"list", QVariant(QVariantList{QString("ab"), 3}), 0,
         nested({2}, {chars("ab", {2}), record(7, {}, {3})})},
        {"list of numbers as a simple vector", QVariant(QVariantList{3, true, -1}), 0,
         record(7, {3}, {3, 1, uint32_t(-1)})},
        {"list with a float as floats", QVariant(QVariantList{1, 0.5}), 0, floats({1, 0.5}, {2})},
        {"nested matrix of numbers as a simple one", array(QMetaType::QVariant, {1, 2}, {4, 5}), 0,
         record(7, {1, 2}, {4, 5})},
        {"matrix", array(QMetaType::Int, {2, 2}, {1, 2, 3, 4}), 0, record(7, {2, 2}, {1, 2, 3, 4})},
        {"rank 9 refused", array(QMetaType::Int, std::vector<uint32_t>(9, 1), {1}), 104, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(VariantToRecord(c.value, out), c.rc) << c.what;
        if (c.rc != 0) {
            EXPECT_EQ(VariantResultSize(c.value), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_EQ(VariantResultSize(c.value), out.size()) << c.what;
        Bytes small(out.size() - 4);
        EXPECT_EQ(VariantToArray(c.value, small.data(), uint32_t(small.size())), 4) << c.what;
    }
}

// An array goes out and comes back as it was.
TEST(AutomationValues, ArraysComeBackAsTheyWent) {
    const Bytes values[] = {record(7, {2, 3}, {1, 2, 3, 4, 5, 6}), floats({0.5, 1, 2, 3}, {2, 1, 2}),
                            nested({2}, {chars("ab", {2}), record(7, {}, {3})})};
    for (const Bytes& v : values) {
        QVariant out;
        Bytes enclosed = nested({}, {v});
        ASSERT_EQ(ArrayToVariant(enclosed.data(), 0, out), 0);
        std::vector<uint8_t> back;
        ASSERT_EQ(VariantToRecord(out, back), 0);
        EXPECT_EQ(back, v);
    }
}

// D-Bus argument types from values: the declared type decides.
TEST(AutomationValues, DBusArgumentsByDeclaredType) {
    QVariant out;
    EXPECT_EQ(VariantToDBus(QVariant(-1), "u", out), 0);
    EXPECT_EQ(out, QVariant(4294967295u));
    EXPECT_EQ(VariantToDBus(QVariant(3.0), "i", out), 0);
    EXPECT_EQ(out, QVariant(3));
    EXPECT_EQ(VariantToDBus(QVariant(3.5), "i", out), 12);
    EXPECT_EQ(VariantToDBus(QVariant(QString("a")), "i", out), 12);
    EXPECT_EQ(VariantToDBus(QVariant(2), "s", out), 12);
    EXPECT_EQ(VariantToDBus(array(QMetaType::Int, {2}, {1, 2}), "ad", out), 0);
    EXPECT_EQ(out.value<QList<double>>(), (QList<double>{1.0, 2.0}));
}

// Structures, dictionaries, arrays of arrays and arrays of structures by
// their signatures: the value's items member by member, a two-column
// matrix for a dictionary; the wrong shapes refused.
TEST(AutomationValues, CompoundDBusArguments) {
    QVariant pair = array(QMetaType::Int, {2}, {3, 4});
    QVariant table = array(QMetaType::QVariant, {2, 2}, {QString("a"), QString("x"), QString("b"), 5});
    QVariant groups = array(QMetaType::QVariant, {2}, {array(QMetaType::QVariant, {1}, {QString("a")}), QString("b")});
    struct Case {
        const char* what;
        QVariant value;
        const char* signature;
        int rc;
    };
    const Case cases[] = {
        {"structure of two integers", pair, "(ii)", 0},
        {"structure of a text and a variant", array(QMetaType::QVariant, {2}, {QString("a"), 1.5}), "(sv)", 0},
        {"structure given too few members", QVariant(1), "(ii)", 20},
        {"structure member of the wrong type", pair, "(si)", 12},
        {"dictionary of variants", table, "a{sv}", 0},
        {"dictionary of texts with a number", table, "a{ss}", 12},
        {"empty dictionary", QVariant(), "a{sv}", 0},
        {"dictionary not a two-column matrix", pair, "a{sv}", 12},
        {"array of arrays of texts", groups, "aas", 0},
        {"array of structures", array(QMetaType::QVariant, {2}, {pair, pair}), "a(ii)", 0},
        {"array of structures given a flat vector", pair, "a(ii)", 20},
        {"array of text and variant structures",
         array(QMetaType::QVariant, {1}, {array(QMetaType::QVariant, {2}, {QString("a"), 1.5})}), "a(sv)", 0},
        {"array of structures holding arrays of structures",
         array(QMetaType::QVariant, {1}, {array(QMetaType::QVariant, {2}, {QString("a"),
                                                                           array(QMetaType::QVariant, {1}, {pair})})}),
         "a(sa(ii))", 0},
        {"dictionary of structures", array(QMetaType::QVariant, {1, 2}, {QString("a"), pair}), "a{s(ii)}", 0},
        {"array of a type not served", pair, "ah", 24},
        {"malformed signature", pair, "(ii", 24},
    };
    for (const Case& c : cases) {
        QVariant out;
        EXPECT_EQ(VariantToDBus(c.value, c.signature, out), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(out.userType(), qMetaTypeId<QDBusArgument>()) << c.what;
        }
    }
}

// The arguments a dotted name's marked component takes from one element
// of the value set: an item that is a scalar or a character vector is one
// argument, another vector one per element; a simple value gives one
// element.
TEST(AutomationValues, MarkedComponentsTakeOneElementEach) {
    Bytes three = record(7, {}, {3});
    Bytes pair = record(7, {2}, {5, 6});
    Bytes value = nested({3}, {three, chars("new", {3}), pair});
    struct Case {
        const char* what;
        Bytes value;
        uint32_t at;
        int rc;
        QVariantList arguments;
    };
    const Case cases[] = {
        {"a scalar item", value, 0, 0, {3}},
        {"a character vector item", value, 1, 0, {QString("new")}},
        {"a vector item", value, 2, 0, {5, 6}},
        {"past the items", value, 3, 20, {}},
        {"an enclosed vector", nested({}, {pair}), 0, 0, {5, 6}},
        {"an enclosed vector's second", nested({}, {pair}), 1, 20, {}},
        {"a simple vector's element", record(7, {3}, {7, 8, 9}), 1, 0, {8}},
        {"an item of rank 2", nested({1}, {record(7, {1, 2}, {1, 2})}), 0, 12, {}},
        {"a nested matrix", nested({1, 1}, {three}), 0, 12, {}},
        {"more than 29 arguments", nested({}, {record(7, {30}, std::vector<uint32_t>(30, 1))}), 0, 104, {}},
    };
    for (const Case& c : cases) {
        QVariantList arguments;
        EXPECT_EQ(MarkedArguments(c.value.data(), c.at, 29, arguments), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(arguments, c.arguments) << c.what;
        }
    }
}

// Introspection: members by kind, a by-reference argument found by its
// out argument's name, and the result the first other out argument.
TEST(AutomationValues, IntrospectionGivesTheMembers) {
    const char* xml = R"(<node><interface name="org.freedesktop.DBus.Properties"><method name="Get"/></interface>
      <interface name="other"><method name="Not"/><property name="p" type="i" access="read"/></interface>
      <interface name="i"><property name="P" type="s" access="readwrite"/>
      <method name="M"><arg name="a" type="i" direction="in"/><arg name="r" type="d" direction="out"/>
      <arg name="a" type="i" direction="out"/></method><signal name="S"><arg type="s"/></signal>
      </interface><node name="child"><interface name="c"><method name="Child"/></interface></node></node>)";
    AutomationTypeInfo info;
    ASSERT_TRUE(ParseIntrospection(xml, "i", info));
    // Every interface's members, the named one's first; a name met again
    // is the first one's; the standard interfaces and the child's left out.
    ASSERT_EQ(info.properties.size(), 1u);
    EXPECT_TRUE(info.properties[0].writable);
    EXPECT_EQ(info.properties[0].interface, "i");
    ASSERT_EQ(info.methods.size(), 2u);
    EXPECT_EQ(info.methods[1].name, "Not");
    EXPECT_EQ(info.methods[1].interface, "other");
    ASSERT_EQ(info.events.size(), 2u);
    EXPECT_EQ(info.events[1].name, "PropertiesChanged");
    EXPECT_EQ(info.events[1].interface, "org.freedesktop.DBus.Properties");
    AutomationTypeInfo any;
    ASSERT_TRUE(ParseIntrospection(xml, "", any));
    EXPECT_EQ(any.properties[0].interface, "other");
    const AutomationMember& m = info.methods[0];
    EXPECT_EQ(m.signature, "d");
    ASSERT_EQ(m.arguments.size(), 1u);
    EXPECT_TRUE(m.arguments[0].byReference);
    EXPECT_EQ(m.outputs, (std::vector<int>{-1, 0}));
    AutomationTypeInfo none;
    EXPECT_FALSE(ParseIntrospection(xml, "missing", none));
    EXPECT_FALSE(ParseIntrospection("<node><node name=\"a\"/></node>", "", none));
}

namespace {

constexpr int WAIT_MS = 60000;

// The application, made once: offscreen unless the environment chooses a
// platform (a picture is taken on a real X server).
QApplication& application() {
    if (auto* own = qobject_cast<QApplication*>(QCoreApplication::instance())) return *own;
    static int argc = 1;
    static char name[] = "kova_automation_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The test server on the session bus, and its description file.
class AutomationServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
        application();
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath("test.automation"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# the tests' server\nprogid=Kova.TestServer\nservice=org.kova.TestServer\npath=/Server\n"
                   "interface=org.kova.TestServer\n");
        file.close();
        // A ProgID whose service nothing on the bus offers.
        QFile gone(folder.filePath("gone.automation"));
        ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
        gone.write("progid=Kova.Gone\nservice=org.kova.Nobody\npath=/Nobody\ninterface=org.kova.Nobody\n");
        gone.close();
        qputenv("KOVA_AUTOMATIONPATH", folder.path().toUtf8());
        server.start(AUTOMATION_SERVER_PROGRAM, arguments);
        ASSERT_TRUE(server.waitForStarted(WAIT_MS));
        ASSERT_TRUE(server.waitForReadyRead(WAIT_MS));
        ASSERT_EQ(server.readLine().trimmed(), "ready");
    }
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(WAIT_MS);
        }
    }

    // Registers one more ProgID by its description file.
    void Register(const char* file, const char* description) {
        QFile f(folder.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(description);
    }

    QTemporaryDir folder;
    QProcess server;
    QStringList arguments;
};

// The server and a session window bound to a real engine.
class AutomationSession : public AutomationServer {
protected:
    void SetUp() override {
        AutomationServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        session = std::make_unique<engine_window::EngineWindow>();
        ASSERT_NE(session->window, nullptr) << "no engine";
        InstallGuiSystem();
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override {
        session.reset();
        AutomationServer::TearDown();
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session->AtPrompt(); }, WAIT_MS);
    }
    void Run(const std::string& name) {
        kova_gui_test::RunTranscript(*session, std::string(TRANSCRIPT_FOLDER) + "/" + name);
    }

    std::unique_ptr<engine_window::EngineWindow> session;
};

}  // namespace

// The server made by its ProgID: members listed, properties read and set,
// methods called with their arguments in order, a by-reference argument,
// an unknown name, and a signal whose handler runs from ⎕WE with its
// arguments.
TEST_F(AutomationSession, ServerFromAplLines) { Run("server.apl"); }

// Object paths given by methods and properties are objects, reached by
// handle, by name and through dotted names; an object of two interfaces
// and its PropertiesChanged; structures and dictionaries both ways.
TEST_F(AutomationSession, ObjectsAndCompoundValuesFromAplLines) {
    Register("objects.automation",
             "progid=Kova.TestObjects\nservice=org.kova.TestServer\npath=/Objects\ninterface=org.kova.Objects\n");
    Run("objects.apl");
}

namespace {

// A private bus of the system kind (a second daemon with the tests'
// configuration) given to the program as its system bus, with the test
// server on it and none on the session bus.
class SystemBusSession : public AutomationSession {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
        daemon.start("dbus-daemon", {"--nofork", "--print-address=1",
                                     "--config-file=" + QString(TRANSCRIPT_FOLDER) + "/system_bus.conf"});
        ASSERT_TRUE(daemon.waitForStarted(WAIT_MS));
        ASSERT_TRUE(daemon.waitForReadyRead(WAIT_MS));
        QByteArray address = daemon.readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        // Where the automation objects look for the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        arguments = {"--system"};
        AutomationSession::SetUp();
    }
    void TearDown() override {
        AutomationSession::TearDown();
        // Asked to end, the daemon removes its socket from the temporary
        // folder; killed, it would leave it there.
        daemon.terminate();
        if (!daemon.waitForFinished(WAIT_MS)) {
            daemon.kill();
            daemon.waitForFinished(WAIT_MS);
        }
    }

    QProcess daemon;
};

}  // namespace

// A ProgID that names the system bus, directly or by its description file.
TEST_F(SystemBusSession, SystemBusFromAplLines) {
    Register("system.automation", "progid=Kova.SystemServer\nservice=org.kova.TestServer\npath=/Server\nbus=system\n");
    Run("system.apl");
}

// The ProgID's description file is found regardless of case, and the
// bridge reads the server's members from the bus.
TEST_F(AutomationServer, ProgIdReachesTheServer) {
    AutomationEntry entry;
    ASSERT_TRUE(FindAutomationClass("kova.testserver", entry));
    EXPECT_EQ(entry.path, "/Server");
    EXPECT_FALSE(FindAutomationClass("kova.other", entry));
    QwiOLESupport bridge(nullptr);
    ASSERT_EQ(bridge.Connect(entry), 0);
    EXPECT_EQ(bridge.TypeInfo().properties.size(), 5u);
    EXPECT_EQ(bridge.TypeInfo().events.size(), 2u);
}

// A server that owns its name but never answers: creation gives up with
// DOMAIN ERROR after its limit, and the windows' timers go on meanwhile.
TEST_F(AutomationServer, ASilentServerIsRefusedWhileTimersTick) {
    QFile file(folder.filePath("silent.automation"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("progid=Kova.Silent\nservice=org.kova.Silent\npath=/Silent\ninterface=org.kova.Silent\n");
    file.close();
    QProcess silent;
    silent.start(AUTOMATION_SERVER_PROGRAM, {"--silent"});
    ASSERT_TRUE(silent.waitForStarted(WAIT_MS));
    ASSERT_TRUE(silent.waitForReadyRead(WAIT_MS));
    ASSERT_EQ(silent.readLine().trimmed(), "ready");
    AutomationEntry entry;
    ASSERT_TRUE(FindAutomationClass("kova.silent", entry));
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QwiOLESupport bridge(nullptr);
    EXPECT_EQ(bridge.Connect(entry), result_codes::DOMAIN);
    EXPECT_GT(ticks, 0) << "the GUI thread stood still";
    silent.kill();
    silent.waitForFinished(WAIT_MS);
}

// The class information of a ProgID comes from the same introspection:
// types as automation value types, the by-reference argument in and out,
// an event's id its event id negated; the control browser lists the
// ProgID and its members under their APL names.
TEST_F(AutomationServer, ClassInformationAndBrowser) {
    MDescribeControlOCX info("Kova.TestServer");
    ASSERT_EQ(info.kind, DESCRIBE_AUTOMATION);
    DescribeItem* item = nullptr;
    ASSERT_EQ(info.GetPropertyInfo(2, &item), DESCRIBE_OK);
    EXPECT_STREQ(item->memberName, "Big");
    EXPECT_EQ(item->varType, 19);
    EXPECT_EQ(info.GetPropertyInfo(5, &item), DESCRIBE_END);
    DescribeFunction* f = nullptr;
    ASSERT_EQ(info.GetMethodInfo(2, &f), DESCRIBE_OK);
    EXPECT_STREQ(f->memberName, "Twice");
    EXPECT_EQ(f->result->varType, 3);
    ASSERT_NE(f->params, nullptr);
    EXPECT_STREQ(f->params->memberName, "value");
    EXPECT_EQ(f->params->direction, 3);
    EXPECT_EQ(f->params->indirection, 1);
    EXPECT_EQ(f->params->next, nullptr);
    ASSERT_EQ(info.GetEventInfo(0, &f), DESCRIBE_OK);
    EXPECT_STREQ(f->memberName, "Changed");
    EXPECT_EQ(f->memberId, 1);
    ASSERT_NE(f->params, nullptr);
    EXPECT_EQ(f->params->varType, 8);
    EXPECT_EQ(f->result->varType, 24);
    MDescribeControlOCX none("Kova.Missing");
    EXPECT_EQ(none.GetMethodInfo(0, &f), DESCRIBE_NO_TYPE_INFO);

    TAPLControlBrowser browser(nullptr, nullptr);
    const QModelIndexList found =
        browser.ControlClasses->match(browser.ControlClasses->index(0, 0), Qt::DisplayRole, "Kova.TestServer", -1,
                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].parent(), browser.serverNode);
    browser.TreeViewControls->setCurrentIndex(found[0]);
    EXPECT_EQ(browser.EditProgID->text(), "Kova.TestServer");
    EXPECT_EQ(browser.ControlClasses->rowCount(browser.serverNode), 2);
    const QStringList methods = browser.Methods->stringList();
    ASSERT_EQ(methods.size(), 6);
    EXPECT_EQ(methods[5], "XTwice");
    EXPECT_EQ(browser.Properties->stringList().value(0), "xBig");
    EXPECT_EQ(browser.Events->rowCount(), 2);
    EXPECT_EQ(browser.Events->stringList().value(0), "onXChanged");

    if (const char* picture = std::getenv("KOVA_AUTOMATION_PICTURE")) {
        browser.move(20, 20);
        browser.show();
        browser.PageControl1->setCurrentIndex(2);
        browser.ListBoxMethods->setFocus();
        QTest::qWait(500);
        QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture));
    }
}

namespace {

// The tests' control plug-in registered as Kova.TestControl, also for the
// document type "ktd", and a session window bound to a real engine.  The
// folder is the current one, so that documents are named by file name.
class ControlSession : public AutomationSession {
protected:
    void SetUp() override {
        application();
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath("control.automation"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "# the tests' control\nprogid=Kova.TestControl\ndescription=The tests' control\nplugin=" TEST_CONTROL_PLUGIN
            "\nfiletype=ktd\n");
        file.close();
        // A control whose library is not there.
        QFile gone(folder.filePath("gone.automation"));
        ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
        gone.write("progid=Kova.GoneControl\nplugin=no-such-library.so\n");
        gone.close();
        QFile note(folder.filePath("note.ktd"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("hello from a file");
        note.close();
        qputenv("KOVA_AUTOMATIONPATH", folder.path().toUtf8());
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        session = std::make_unique<engine_window::EngineWindow>();
        ASSERT_NE(session->window, nullptr) << "no engine";
        // The engine was not started by the front end: its containers read
        // and write documents here only because the user allows it.
        Prefs.values.allow_remote_host_access = 1;
        InstallGuiSystem();
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override {
        session.reset();
        QDir::setCurrent(previous);
        Prefs.values.allow_remote_host_access = 0;
    }
    QString Read(const char* name) {
        QFile f(folder.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString previous;
};

}  // namespace

// A control made by its ProgID in a form: its members listed, properties
// read and set by the conversion rules, methods with missing arguments,
// verbs, an unknown name, and a signal whose handler runs from ⎕WE with
// its arguments.
TEST_F(ControlSession, HostedControlFromAplLines) { Run("control.apl"); }

// A container holding documents through the control of their type: from a
// file, embedded and linked (written back when closed), from the contents
// of another container, activation and deactivation with the focus.
TEST_F(ControlSession, ContainerFromAplLines) {
    Run("container.apl");
    EXPECT_EQ(Read("note.ktd"), "saved back");
}

// The object-properties dialog shows the document's type, size, link
// source and its control's properties: cancelled it answers 0 and changes
// nothing; confirmed with "display as icon" it answers 1 and the document
// is shown as an icon.  With KOVA_PROPERTIES_PICTURE set, a picture of the
// dialog is saved there.
TEST_F(ControlSession, ObjectPropertiesDialog) {
    kova_gui_test::KeptDialogRunner restore;
    int shown = 0;
    QStringList rows;
    RunGuiDialog = [&](QDialog& d) {
        ++shown;
        if (auto* table = d.findChild<QTableView*>())
            for (int r = 0; r < table->model()->rowCount(); ++r)
                rows << table->model()->index(r, 0).data().toString() + "=" +
                            table->model()->index(r, 1).data().toString();
        if (shown == 1) {
            if (const char* picture = std::getenv("KOVA_PROPERTIES_PICTURE")) {
                d.show();
                QTest::qWait(300);
                d.grab().save(QString::fromLocal8Bit(picture));
            }
            d.reject();
            return;
        }
        auto* icon = d.findChild<QCheckBox*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->text(), "&Display as icon");
        icon->setChecked(true);
        d.accept();
    };
    Run("properties.apl");
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(rows.contains("Text=hello from a file")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("Document=17 bytes")) << rows.join(", ").toStdString();
}

// An empty ProgID or file offers the registered document controls in the
// insert-object dialog: cancelled, the container stays empty; chosen, it
// shows a new document of that control.  With KOVA_CHOOSER_PICTURE set, a
// picture of the dialog is saved there.
TEST_F(ControlSession, ContainerChooserOffersDocumentControls) {
    kova_gui_test::KeptDialogRunner restore;
    QStringList offered;
    int shown = 0;
    RunGuiDialog = [&](QDialog& d) {
        auto& chooser = static_cast<QInputDialog&>(d);
        offered = chooser.comboBoxItems();
        if (shown++ == 0) return chooser.reject();
        chooser.setTextValue("Kova.TestControl");
        if (const char* picture = std::getenv("KOVA_CHOOSER_PICTURE")) {
            chooser.show();
            QTest::qWait(200);
            chooser.grab().save(QString::fromLocal8Bit(picture));
        }
        chooser.accept();
    };
    Run("chooser.apl");
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(offered, QStringList{"Kova.TestControl"});
}

// The class information of a control comes from its meta-object; the
// control browser lists it among the controls and the document servers.
TEST_F(ControlSession, ControlClassInformation) {
    MDescribeControlOCX info("Kova.TestControl");
    ASSERT_EQ(info.kind, DESCRIBE_AUTOMATION);
    DescribeItem* item = nullptr;
    ASSERT_EQ(info.GetPropertyInfo(1, &item), DESCRIBE_OK);
    EXPECT_STREQ(item->memberName, "Count");
    EXPECT_EQ(item->varType, 3);
    DescribeFunction* f = nullptr;
    ASSERT_EQ(info.GetMethodInfo(1, &f), DESCRIBE_OK);
    EXPECT_STREQ(f->memberName, "Repeat");
    EXPECT_EQ(f->result->varType, 8);
    ASSERT_NE(f->params, nullptr);
    EXPECT_STREQ(f->params->memberName, "text");
    ASSERT_NE(f->params->next, nullptr);
    EXPECT_EQ(f->params->next->varType, 3);
    ASSERT_EQ(info.GetEventInfo(0, &f), DESCRIBE_OK);
    EXPECT_STREQ(f->memberName, "Changed");
    EXPECT_EQ(info.GetEventInfo(2, &f), DESCRIBE_END);
    MDescribeControlOCX gone("Kova.GoneControl");
    EXPECT_EQ(gone.GetMethodInfo(0, &f), DESCRIBE_NO_TYPE_INFO);

    TAPLControlBrowser browser(nullptr, nullptr);
    const QModelIndexList found =
        browser.ControlClasses->match(browser.ControlClasses->index(0, 0), Qt::DisplayRole, "Kova.TestControl", -1,
                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].parent(), browser.activeXNode);
    EXPECT_EQ(found[1].parent(), browser.insertableNode);
    browser.TreeViewControls->setCurrentIndex(found[0]);
    EXPECT_EQ(browser.EditProgID->text(), "Kova.TestControl");
    ASSERT_EQ(browser.Methods->rowCount(), 4);
    EXPECT_EQ(browser.Methods->stringList().value(0), "XAdd");
    EXPECT_EQ(browser.Events->stringList().value(1), "onXPinged");
    EXPECT_EQ(browser.EditControlDesc->text(), "The tests' control");
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(browser.EditCLSID->text()).hasMatch())
        << browser.EditCLSID->text().toStdString();

    // Each entry's syntax line, and its documentation where the control
    // gives one.
    const struct {
        QListView* list;
        int page;
        const char* entry;
        const char* name;
        const char* syntax;
        const char* doc;
    } entries[] = {
        {browser.ListBoxProperties, 0, "xText", "xText property", "string", "The text shown in the middle"},
        {browser.ListBoxProperties, 0, "xRatio", "xRatio property", "double", ""},
        {browser.ListBoxMethods, 2, "XRepeat", "XRepeat method", "string Repeat (string text[In], long times[In])",
         "The text so many times over"},
        {browser.ListBoxMethods, 2, "XPing", "XPing method", "void Ping ()", ""},
        {browser.ListBoxEvents, 3, "onXChanged", "onXChanged event", "void Changed (string text, long count)", ""},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        browser.PageControl1->setCurrentIndex(e.page);
        auto* model = static_cast<QStringListModel*>(e.list->model());
        e.list->setCurrentIndex(model->index(int(model->stringList().indexOf(e.entry)), 0));
        EXPECT_EQ(browser.LabelItemName->text(), e.name);
        EXPECT_EQ(browser.LabelItemSyntax->text(), e.syntax);
        EXPECT_EQ(browser.LabelItemDesc->text(), e.doc);
    }
    // A control whose library is not there has no details.
    const QModelIndexList missing =
        browser.ControlClasses->match(browser.ControlClasses->index(0, 0), Qt::DisplayRole, "Kova.GoneControl", -1,
                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(missing.size(), 1);
    browser.TreeViewControls->setCurrentIndex(missing[0]);
    EXPECT_EQ(browser.EditControlDesc->text(), NO_DETAILS_TEXT);
    EXPECT_EQ(browser.LabelItemSyntax->text(), NO_SYNTAX_TEXT);
    EXPECT_EQ(browser.Methods->rowCount(), 0);
    browser.TreeViewControls->setCurrentIndex(found[0]);
    browser.PageControl1->setCurrentIndex(0);

    // The preview shows one of the controls in a window of its own; the
    // control has no about box, so the About item is off.
    ASSERT_TRUE(browser.ButtonPreview->isEnabled());
    browser.ButtonPreview->click();
    TAPLPreviewControl* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<TAPLPreviewControl*>(w)) preview = p;
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->oleControl, nullptr);
    EXPECT_STREQ(preview->oleControl->metaObject()->className(), "TestControl");
    EXPECT_EQ(preview->centralWidget(), preview->oleControl);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->GetTitle(), "Kova.TestControl");
    EXPECT_FALSE(preview->HelpAboutItem->isEnabled());
    if (const char* picture = std::getenv("KOVA_PREVIEW_PICTURE")) {
        EXPECT_TRUE(preview->grab().save(picture));
    }
    delete preview;
    // Only a control is previewed.
    browser.TreeViewControls->setCurrentIndex(found[1]);
    EXPECT_FALSE(browser.ButtonPreview->isEnabled());
}

// A form with a hosted control and a container showing a document; with
// KOVA_CONTROL_PICTURE set, a picture of the screen is saved there.
TEST_F(ControlSession, PictureOfControls) {
    Run("control_picture.apl");
    if (const char* picture = std::getenv("KOVA_CONTROL_PICTURE")) {
        QTest::qWait(500);
        QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture));
    }
}
