// The GUI system against a scripted engine on loopback: the test sends the
// engine's requests 2016-2020 with array records, a real task's worker
// serves them, and the objects are real widgets on this (the GUI) thread
// under the offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cctype>
#include <cstring>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/app/engine_dispatch.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task_remote.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "protocol_client.h"
#include "tests/frontend_app/engine_fixture.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::apl;

using namespace kovawin;
using namespace kovawin::gui_ids;
using protocol::Bytes;
using protocol::Item;
using protocol::Message;
using protocol::ProtocolClient;

constexpr int DOMAIN = 12;
constexpr int NOT_SUPPORTED = 24;
constexpr int INTERRUPT = 120;
constexpr int NO_OBJECT = 88;

void put32(Bytes& r, size_t at, uint32_t v) { std::memcpy(r.data() + at, &v, 4); }

Bytes text_record(const std::string& ansi) {
    std::string code = apl(ansi);
    Bytes r(16 + ((code.size() + 3) & ~size_t(3)), 0);
    put32(r, 4, uint32_t(r.size()));
    put32(r, 8, CHAR_VECTOR_WORD);
    put32(r, 12, uint32_t(code.size()));
    std::memcpy(r.data() + 16, code.data(), code.size());
    return r;
}

Bytes ints_record(std::vector<int32_t> values) {
    Bytes r(16 + 4 * values.size(), 0);
    put32(r, 4, uint32_t(r.size()));
    put32(r, 8, INT_VECTOR_WORD);
    put32(r, 12, uint32_t(values.size()));
    std::memcpy(r.data() + 16, values.data(), 4 * values.size());
    return r;
}

Bytes nested_record(const std::vector<Bytes>& items) {
    size_t total = 16 + 4 * items.size();
    for (const Bytes& item : items) total += item.size();
    Bytes r(total, 0);
    put32(r, 4, uint32_t(total));
    put32(r, 8, NESTED_VECTOR_WORD);
    put32(r, 12, uint32_t(items.size()));
    size_t at = 16 + 4 * items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        put32(r, 16 + 4 * i, uint32_t(at));
        std::memcpy(r.data() + at, items[i].data(), items[i].size());
        at += items[i].size();
    }
    return r;
}

Bytes int_matrix(uint32_t rows, uint32_t columns, const std::vector<int32_t>& values) {
    Bytes r(20 + 4 * values.size(), 0);
    uint32_t header[5] = {0, uint32_t(r.size()), INT_MATRIX_WORD, rows, columns};
    std::memcpy(r.data(), header, sizeof header);
    std::memcpy(r.data() + 20, values.data(), 4 * values.size());
    return r;
}

// The integers of an answered integer scalar, vector or matrix.
std::vector<int32_t> ints_of(const Bytes& r) {
    uint32_t word = 0, count = 1;
    std::memcpy(&word, r.data() + 8, 4);
    unsigned rank = (word >> 16) / 4;
    for (unsigned a = 0; a < rank; ++a) {
        uint32_t n = 0;
        std::memcpy(&n, r.data() + 12 + 4 * a, 4);
        count *= n;
    }
    std::vector<int32_t> values(count);
    if (count) std::memcpy(values.data(), r.data() + 12 + 4 * rank, 4 * size_t(count));
    return values;
}

std::string text_of(const Bytes& r) {
    uint32_t n = 0;
    std::memcpy(&n, r.data() + 12, 4);
    std::string text(reinterpret_cast<const char*>(r.data() + 16), n);
    for (char& c : text) c = char(AplToAnsi(uint8_t(c)));
    return text;
}

class GuiRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        front_end_services = FrontEndServices{};
        front_end_services.dispatch_engine_request = DispatchEngineRequest;
        front_end_services.run_on_gui_thread = [](const std::function<void()>& work) { RunOnGuiThreadBlocking(work); };
        InstallGuiSystem();
        std::future<ProtocolClient> accepted = std::async(std::launch::async, [this] { return engine_.accept_front_end(); });
        // The scripted engine was not started here: its objects read and
        // write files only because the user allows it (one test takes that
        // back).
        Prefs.values.allow_remote_host_access = 1;
        task_ = new APLTaskRemote("127.0.0.1", engine_.port());
        task_->Connect();
        engine_link_.emplace(accepted.get());
        task_->Resume();
        EXPECT_EQ(engine_link_->receive().code, REQ_START_SESSION);
        engine_link_->send(REPLY_DONE, {});
    }
    void TearDown() override {
        Message reply = ask(ENG_SESSION_ENDED);
        EXPECT_EQ(reply.code, REPLY_DONE);
        engine_link_->close();
        gui_request_services = GuiRequestServices{};
    }

    // One request, answered while this thread runs the GUI work it hands
    // over: the event loop runs until the answer has come.
    Message ask(uint16_t code, const std::vector<Item>& items = {}) {
        QEventLoop loop;
        Message answer;
        std::thread engine([&] {
            answer = engine_link_->request(code, items);
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        engine.join();
        return answer;
    }
    int set(const std::string& first, const std::string& rest, const std::string& member, const Bytes& value) {
        return ask(ENG_GUI_SET_PROPERTY, {protocol::string_item(apl(first)), protocol::string_item(apl(rest)),
                                          protocol::string_item(member), protocol::array_item(value)})
            .items.at(0)
            .as_int();
    }
    // A get: its code, and its record in `value` when it is 0.
    int get(const std::string& first, const std::string& rest, const std::string& member, Bytes* value = nullptr) {
        Message m = ask(ENG_GUI_GET_PROPERTY, {protocol::string_item(apl(first)), protocol::string_item(apl(rest)),
                                               protocol::string_item(member)});
        int code = m.items.at(0).as_int();
        if (code == 0 && value) *value = m.items.at(1).data;
        return code;
    }
    int queue(int sub_code, int a, Bytes* value = nullptr) {
        Message m = ask(ENG_GUI_EVENT_QUEUE, {protocol::int_item(sub_code), protocol::int_item(a), protocol::int_item(0)});
        int code = m.items.at(0).as_int();
        if (code == 0 && value) *value = m.items.at(1).data;
        return code;
    }
    int make(const std::string& first, const std::string& rest, const std::vector<Bytes>& value) {
        return set(first, rest, "new", nested_record(value));
    }
    int tie(const std::string& first, const std::string& rest = "") {
        Bytes value;
        EXPECT_EQ(get(first, rest, "tie", &value), 0);
        return ints_of(value).at(0);
    }
    QPushButton* button(const std::string& first, const std::string& rest) {
        QwiObj* object = FindGuiObject(GuiSystemOf(*task_), apl(first), apl(rest));
        return object ? static_cast<QPushButton*>(object->control) : nullptr;
    }

    kovawin_test::ScriptedEngine engine_;
    std::optional<ProtocolClient> engine_link_;
    APLTaskRemote* task_ = nullptr;
};

TEST(GuiNames, TablesAndLookups) {
    EXPECT_EQ(GuiClassTable().size(), 57u);
    EXPECT_EQ(GuiMemberTable().size(), 374u);
    EXPECT_EQ(GuiEventTable().size(), 58u);
    EXPECT_EQ(PropertyNameToId("\x7B"), USER_PROPERTY_ID);
    EXPECT_EQ(PropertyNameToId("\x7B" "abc"), USER_PROPERTY_ID);
    EXPECT_EQ(PropertyNameToId("colour"), MEMBER_COLOUR);
    EXPECT_EQ(PropertyNameToId("color"), MEMBER_COLOUR);
    EXPECT_EQ(PropertyNameToId("Text"), NO_MEMBER);
    EXPECT_EQ(PropertyNameToId("loadpointer"), MEMBER_LOADPOINTER);
    EXPECT_EQ(EventNameToId("onclick"), EVENT_CLICK);
    EXPECT_EQ(EventNameToId("onselection"), EVENT_CLICK);
    EXPECT_EQ(EventNameToId("click"), NO_EVENT);
    EXPECT_EQ(EventNameToId("Onclick"), NO_EVENT);
    EXPECT_EQ(EventNameToId("onnothing"), NO_EVENT);
    EXPECT_STREQ(EventIdToName(EVENT_FOCUS), "onFocus");
    EXPECT_EQ(EventIdToName(0), nullptr);
    EXPECT_EQ(EventIdToName(53), nullptr);
    const char* name = nullptr;
    EXPECT_EQ(LookupGuiClass("window", &name), 0);
    EXPECT_STREQ(name, "Window");
    EXPECT_EQ(LookupGuiClass("choosecolour", &name), 46);
    EXPECT_STREQ(name, "ChooseColour");
    EXPECT_EQ(LookupGuiClass("{00000000-0000-0000-0000-000000000000}", &name), NO_CLASS);
    // Every member id below 359 but the user property's has a row.
    std::vector<bool> seen(MEMBER_COUNT);
    for (const GuiName& row : GuiMemberTable()) seen[size_t(row.id)] = true;
    for (int id = 0; id < MEMBER_COUNT; ++id) EXPECT_EQ(seen[size_t(id)], id != USER_PROPERTY_ID) << id;
}

// The tables come from one list each: every name is listed once and finds
// its own row (a second row of a name would be unreachable), each id's
// first row is the name reported, and the constants code acts on name the
// members and events APL code names.
TEST(GuiNames, EveryNameFindsItsRowAndTheConstantsAgree) {
    std::set<std::string> names;
    for (const GuiName& row : GuiMemberTable()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(PropertyNameToId(row.name), row.id) << row.name;
        EXPECT_GE(row.id, 0) << row.name;
        EXPECT_LT(row.id, MEMBER_COUNT) << row.name;
    }
    names.clear();
    auto table = GuiEventTable();
    for (size_t r = 0; r < table.size(); ++r) {
        std::string lowered = table[r].name;
        for (char& c : lowered) c = char(std::tolower(uint8_t(c)));
        EXPECT_TRUE(names.insert(lowered).second) << lowered;
        EXPECT_EQ(EventNameToId(lowered), table[r].id) << lowered;
        EXPECT_LT(table[r].id, EVENT_COUNT) << lowered;
        size_t first = 0;
        while (table[first].id != table[r].id) ++first;
        EXPECT_STREQ(EventIdToName(table[r].id), table[first].name) << lowered;
    }
    const std::pair<int, const char*> members[] = {
        {MEMBER_TEXT, "text"},     {MEMBER_COUNT_PROPERTY, "count"},    {MEMBER_HDC, "hdc"},
        {MEMBER_COLOUR, "colour"}, {MEMBER_XMAJORTICKS, "xmajorticks"}, {MEMBER_FROM, "from"},
        {FIRST_METHOD_ID, "new"},  {MEMBER_LOADPOINTER, "loadpointer"}};
    for (const auto& [id, name] : members) EXPECT_EQ(PropertyNameToId(name), id) << name;
    const std::pair<int, const char*> events[] = {{EVENT_KEY_DOWN, "onkeydown"},
                                                  {EVENT_UNFOCUS, "ondeactivate"},
                                                  {EVENT_CONNECT_REQUEST, "onconnectrequest"},
                                                  {EVENT_DISCONNECT, "ondisconnect"}};
    for (const auto& [id, name] : events) EXPECT_EQ(EventNameToId(name), id) << name;
}

TEST_F(GuiRequestsTest, WindowsTakeTheSmallestFreeTieOthersNeverReuse) {
    EXPECT_EQ(make("F", "", {text_record("Form")}), 0);
    EXPECT_EQ(make("G", "", {text_record("Window")}), 0);
    EXPECT_EQ(tie("F"), 10);
    EXPECT_EQ(tie("G"), 11);
    EXPECT_EQ(make("F", "B", {text_record("Button")}), 0);
    EXPECT_EQ(tie("F", "B"), 10000);
    Bytes answer;
    EXPECT_EQ(get("F", "", "delete", &answer), 0);
    EXPECT_EQ(make("H", "", {text_record("Form")}), 0);
    EXPECT_EQ(tie("H"), 10);
    EXPECT_EQ(make("H", "B", {text_record("Button")}), 0);
    EXPECT_EQ(tie("H", "B"), 10001);
    EXPECT_EQ(get("G", "", "class", &answer), 0);
    EXPECT_EQ(text_of(answer), "Window");
}

TEST_F(GuiRequestsTest, PlacementNamesAndPaths) {
    EXPECT_EQ(make("F", "", {text_record("Form")}), 0);
    struct Case {
        const char* first;
        const char* rest;
        const char* class_name;
        int code;
    };
    const Case cases[] = {
        {"B", "", "Button", DOMAIN},       // a control at the top level
        {"F", "P", "Page", DOMAIN},        // a page directly in a window
        {"F", "", "Form", DOMAIN},         // a name in use
        {"F", "Q.B", "Button", NO_OBJECT}, // the middle of the path missing
        {"X", "B", "Button", NO_OBJECT},   // the top of the path missing
        {"F", "N", "Nothing", DOMAIN},     // no such class
    };
    for (const Case& c : cases) EXPECT_EQ(make(c.first, c.rest, {text_record(c.class_name)}), c.code) << c.class_name;
    EXPECT_EQ(make("F", "B", {text_record("Button")}), 0);
    EXPECT_EQ(make("F", "B", {text_record("Button")}), DOMAIN);
    // "create" replaces an object of the name.
    EXPECT_EQ(set("F", "B", "create", text_record("Button")), 0);
    EXPECT_EQ(tie("F", "B"), 10001);
    // A Label may live in a Button, not in an Edit.
    EXPECT_TRUE(ClassAllowedIn(4, 3, true));
    EXPECT_FALSE(ClassAllowedIn(4, 7, true));
    EXPECT_FALSE(ClassAllowedIn(26, 0, true));
    EXPECT_TRUE(ClassAllowedIn(26, 27, true));
    EXPECT_TRUE(ClassAllowedIn(52, 22, true));
    EXPECT_FALSE(ClassAllowedIn(52, 0, true));
}

TEST_F(GuiRequestsTest, MembersOfObjectsAndOfNone) {
    EXPECT_EQ(make("F", "", {text_record("Form"), text_record("caption"), text_record("Hello")}), 0);
    Bytes answer;
    EXPECT_EQ(get("F", "", "caption", &answer), 0);
    EXPECT_EQ(text_of(answer), "Hello");
    EXPECT_EQ(set("F", "", "title", text_record("Again")), 0);
    EXPECT_EQ(get("F", "", "caption", &answer), 0);
    EXPECT_EQ(text_of(answer), "Again");
    EXPECT_EQ(get("F", "", "nosuch"), DOMAIN);
    EXPECT_EQ(set("F", "", "nosuch", text_record("x")), DOMAIN);
    EXPECT_EQ(set("F", "", "size", ints_record({10, 20})), 0);
    EXPECT_EQ(get("F", "", "size", &answer), 0);
    EXPECT_EQ(answer, FloatVectorRecord({10, 20})) << "in character cells, as floats";
    EXPECT_EQ(set("F", "", "set", nested_record({text_record("caption"), text_record("Set"), text_record("size")})),
              DOMAIN) << "a name without its value";
    EXPECT_EQ(get("F", "", "caption", &answer), 0);
    EXPECT_EQ(text_of(answer), "Set") << "the pairs before it stay set";
    EXPECT_EQ(get("Nobody", "", "caption"), NO_OBJECT);
    EXPECT_EQ(get("Nobody", "", "self", &answer), 0);
    EXPECT_EQ(text_of(answer), "");
    EXPECT_EQ(get("Nobody", "", "delete", &answer), 0);
    EXPECT_EQ(ints_of(answer).size(), 0u);
    // A creation list that fails destroys the object.
    EXPECT_EQ(make("G", "", {text_record("Form"), text_record("caption")}), DOMAIN);
    EXPECT_EQ(get("G", "", "caption"), NO_OBJECT);
}

// A click queues the window's event first, then the button's; ⎕WE's road
// (sub-code 7) takes each as the current event with its handler text.
TEST_F(GuiRequestsTest, EventsRunInOrderAndDescribeTheCurrentEvent) {
    EXPECT_EQ(make("F", "", {text_record("Form"), text_record("onClick"), text_record("W")}), 0);
    EXPECT_EQ(make("F", "B", {text_record("Button"), text_record("onClick"), text_record("CLICKED")}), 0);
    Bytes answer;
    Message open = ask(ENG_GUI_OBJECT_IS_OPEN, {protocol::string_item(apl("F"))});
    EXPECT_EQ(ints_of(open.items.at(1).data), std::vector<int32_t>{1}) << "2019 opens the waiting window";
    open = ask(ENG_GUI_OBJECT_IS_OPEN, {protocol::string_item(apl("Nobody"))});
    EXPECT_EQ(ints_of(open.items.at(1).data), std::vector<int32_t>{0});
    EXPECT_EQ(get("F", "B", "onclick", &answer), 0);
    EXPECT_EQ(text_of(answer), "CLICKED");
    button("F", "B")->click();
    EXPECT_EQ(queue(QUEUE_RUN_NEXT, 0, &answer), 0);
    EXPECT_EQ(text_of(answer), "W");
    EXPECT_EQ(queue(QUEUE_CURRENT_EVENT, 0, &answer), 0);
    EXPECT_EQ(ints_of(answer).at(0), 10);
    EXPECT_EQ(ints_of(answer).at(1), EVENT_CLICK);
    EXPECT_EQ(queue(QUEUE_RUN_NEXT, 0, &answer), 0);
    EXPECT_EQ(text_of(answer), "CLICKED");
    EXPECT_EQ(queue(QUEUE_CURRENT_EVENT, 0, &answer), 0);
    EXPECT_EQ(ints_of(answer).at(0), 10000);
    EXPECT_EQ(queue(QUEUE_CURRENT_NAME, 0, &answer), 0);
    EXPECT_EQ(text_of(answer), "onClick");
    EXPECT_EQ(queue(QUEUE_CURRENT_DATA, 0, &answer), 0);
    EXPECT_EQ(text_of(answer), "");
    Message name = ask(ENG_GUI_CURRENT_EVENT_OBJECT);
    EXPECT_EQ(text_of(name.items.at(1).data), "F.B");
    EXPECT_EQ(queue(QUEUE_RUN_NEXT, 0, &answer), 0);
    EXPECT_EQ(ints_of(answer).size(), 0u) << "nothing more queued";
    EXPECT_EQ(queue(11, 0), NOT_SUPPORTED);
    EXPECT_EQ(queue(0, 0), NOT_SUPPORTED);
}

// Handler references are numbers of the task's table, checked when they
// come back, and released once their text has been given.
TEST_F(GuiRequestsTest, HandlerReferencesAreCheckedNumbers) {
    EXPECT_EQ(make("F", "", {text_record("Form")}), 0);
    EXPECT_EQ(make("F", "B", {text_record("Button"), text_record("onClick"), text_record("GO")}), 0);
    button("F", "B")->click();
    Bytes answer;
    EXPECT_EQ(queue(QUEUE_TAKE, 0, &answer), 0);
    std::vector<int32_t> taken = ints_of(answer);
    ASSERT_EQ(taken.size(), 10u);
    EXPECT_EQ(taken[0], 10000);
    int32_t reference = taken[9];
    EXPECT_EQ(queue(QUEUE_HANDLER_TEXT, 0), DOMAIN);
    EXPECT_EQ(queue(QUEUE_HANDLER_TEXT, reference + 1), DOMAIN);
    // The object goes; the record lives on for the reference.
    EXPECT_EQ(get("F", "", "delete"), 0);
    EXPECT_EQ(queue(QUEUE_HANDLER_TEXT, reference, &answer), 0);
    EXPECT_EQ(text_of(answer), "GO");
    EXPECT_EQ(queue(QUEUE_HANDLER_TEXT, reference), DOMAIN) << "released once given";
    EXPECT_EQ(queue(QUEUE_TAKE, 0, &answer), 0);
    EXPECT_EQ(ints_of(answer).size(), 0u);
}

// On the GUI thread directly: the ring of 200, and answers too large for
// their area that leave the queue and the references as they were.
TEST_F(GuiRequestsTest, TheRingDropsTheOldestAndNothingIsLostToASmallArea) {
    EXPECT_EQ(make("F", "", {text_record("Form")}), 0);
    EXPECT_EQ(make("F", "B", {text_record("Button"), text_record("onClick"), text_record("A←1")}), 0);
    QwiSystem* system = GuiSystemOf(*task_);
    QwiObj* object = FindGuiObject(system, apl("F"), apl("B"));
    for (int i = 1; i <= 201; ++i) object->FireEvent(EVENT_CLICK, i);
    EventHandler* handler = object->FindEventHandler(EVENT_CLICK);
    EXPECT_EQ(handler->useCount, 201);
    std::vector<uint8_t> area(16);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_RUN_NEXT, 0, 0, area.data(), uint32_t(area.size())), 4);
    EXPECT_EQ(system->eventCount, 200) << "the event stays queued";
    area.resize(56);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_TAKE, 0, 0, area.data(), uint32_t(area.size())), 0);
    int32_t words[10];
    std::memcpy(words, area.data() + 16, sizeof words);
    EXPECT_EQ(words[5], 2) << "event 1 was dropped";
    area.assign(16, 0);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_HANDLER_TEXT, words[9], 0, area.data(), uint32_t(area.size())), 4);
    EXPECT_EQ(system->FindReference(words[9]), handler) << "the reference stays for the retry";
    area.assign(4096, 0);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_LIST, 0, 0, area.data(), uint32_t(area.size())), 4);
    area.assign(20 + 36 * 199, 0);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_LIST, 0, 0, area.data(), uint32_t(area.size())), 0);
    int32_t last[9];
    std::memcpy(last, area.data() + 20 + 36 * 198, sizeof last);
    EXPECT_EQ(last[5], 201);
    EXPECT_EQ(system->eventCount, 0);
    EXPECT_EQ(handler->useCount, 2) << "the object's share and the reference's";
    area.assign(64, 0);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_HANDLER_TEXT, words[9], 0, area.data(), uint32_t(area.size())), 0);
    EXPECT_EQ(handler->useCount, 1);
}

// The user's interrupt ends a wait for events; an armed one is taken, so
// that the next wait waits again, and one that is not armed is left for
// the interpreter.
TEST_F(GuiRequestsTest, AnInterruptEndsTheWaitForEvents) {
    std::vector<uint8_t> area(64);
    task_->attention_pending = 1;
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_WAIT_AND_TAKE, 0, 0, area.data(), uint32_t(area.size())), 120);
    EXPECT_FALSE(task_->attention_pending) << "taken";
    task_->attention_armed = false;
    task_->attention_pending = 1;
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_WAIT_AND_TAKE, 0, 0, area.data(), uint32_t(area.size())), 120);
    EXPECT_TRUE(task_->attention_pending) << "left";
    task_->attention_pending = 0;
    task_->attention_armed = true;
    // With an event queued the wait takes it at once.
    EXPECT_EQ(make("F", "", {text_record("Form"), text_record("onClick"), text_record("X")}), 0);
    FindGuiObject(GuiSystemOf(*task_), apl("F"), "")->FireEvent(EVENT_CLICK);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_WAIT_AND_TAKE, 0, 0, area.data(), uint32_t(area.size())), 0);
}

TEST_F(GuiRequestsTest, EventDataStaysWithItsEvent) {
    EXPECT_EQ(make("F", "", {text_record("Form"), text_record("onClick"), text_record("X")}), 0);
    QwiSystem* system = GuiSystemOf(*task_);
    std::vector<uint8_t> area(64);
    EXPECT_EQ(system->AttachEventData(ints_record({7})), 68) << "no event to attach it to";
    FindGuiObject(system, apl("F"), "")->FireEvent(EVENT_CLICK);
    EXPECT_EQ(system->AttachEventData(ints_record({7})), 0);
    EXPECT_EQ(system->AttachEventData(ints_record({8})), 68);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_RUN_NEXT, 0, 0, area.data(), uint32_t(area.size())), 0);
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_CURRENT_DATA, 0, 0, area.data(), uint32_t(area.size())), 0);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + 20), ints_record({7}));
    system->ClearEventQueue();
    EXPECT_EQ(ServeGuiEventRequest(*task_, QUEUE_CURRENT_EVENT, 0, 0, area.data(), uint32_t(area.size())), 0);
    int32_t words[9];
    std::memcpy(words, area.data() + 16, sizeof words);
    EXPECT_EQ(std::vector<int32_t>(words, words + 9), (std::vector<int32_t>{0, 999, 0, 0, 0, 0, 0, 0, 0}));
}

// An engine that may not reach this machine's files (not started here,
// and the user does not allow it) has no object read or write one: each
// file member answers the file failure (68), writes nothing and leaves the
// object as it was, whether set alone, in a 'set' list or at creation; the
// engine asks for the error's text and gets "Permission denied".  Once the
// user allows it, the same members work.
TEST_F(GuiRequestsTest, AnEngineNotStartedHereHasNoFileReadOrWritten) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string outside = folder.filePath(QStringLiteral("outside.txt")).toStdString();
    const std::string picture = folder.filePath(QStringLiteral("picture.bmp")).toStdString();
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString(picture)));
    ASSERT_EQ(make("F", "", {text_record("Form")}), 0);
    ASSERT_EQ(make("F", "R", {text_record("RichEdit")}), 0);
    ASSERT_EQ(set("F", "R", "text", text_record("precious")), 0);
    ASSERT_EQ(make("I", "", {text_record("Image"), text_record("bitmap"), int_matrix(1, 1, {255})}), 0);
    ASSERT_EQ(make("F", "P", {text_record("Picture")}), 0);
    constexpr int FILE_FAILURE = 68;

    Prefs.values.allow_remote_host_access = 0;
    const struct {
        const char* object;
        const char* rest;
        const char* member;
        std::string file;
    } members[] = {
        {"F", "R", "save", outside}, {"F", "R", "load", picture}, {"I", "", "save", outside},
        {"I", "", "load", picture},  {"I", "", "overlay", picture}, {"F", "P", "file", picture},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.member);
        EXPECT_EQ(set(m.object, m.rest, m.member, text_record(m.file)), FILE_FAILURE);
        EXPECT_EQ(set(m.object, m.rest, "set", nested_record({text_record(m.member), text_record(m.file)})),
                  FILE_FAILURE);
    }
    EXPECT_EQ(make("F", "Q", {text_record("Picture"), text_record("file"), text_record(picture)}), FILE_FAILURE);
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Permission denied");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(outside))) << "no file was written";
    Bytes text;
    ASSERT_EQ(get("F", "R", "text", &text), 0);
    EXPECT_EQ(text_of(text), "precious");
    Bytes file;
    ASSERT_EQ(get("F", "P", "file", &file), 0);
    EXPECT_EQ(text_of(file), "");

    Prefs.values.allow_remote_host_access = 1;
    EXPECT_EQ(set("F", "R", "save", text_record(outside)), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(outside)));
    EXPECT_EQ(set("F", "P", "file", text_record(picture)), 0);
}

// The members that reach this machine's files by a way of their own: an
// HTTPClient asked for a file: address (which it never serves, to any
// engine), a Printer printing to PDF (a file in the current folder, here
// over one that is there already).  For an engine not started here each
// is refused or fails, nothing is read back and no file is written; the
// user's allowing it lets the printer write its file.
TEST_F(GuiRequestsTest, FileReachingMembersAreRefusedToAnEngineNotStartedHere) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString kept = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString secret = folder.filePath(QStringLiteral("secret.txt"));
    const QString printed = folder.filePath(QStringLiteral("x.pdf"));
    for (const QString& file : {secret, printed}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private");
    }
    auto unchanged = [&] {
        QFile f(printed);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "private";
    };
    ASSERT_EQ(make("H", "", {text_record("HTTPClient")}), 0);
    ASSERT_EQ(make("P", "", {text_record("Printer"), text_record("caption"), text_record("x")}), 0);
    constexpr int FILE_FAILURE = 68;

    Prefs.values.allow_remote_host_access = 0;
    const std::string address = "file://" + secret.toStdString();
    for (const char* method : {"get", "post", "head"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(set("H", "", method, text_record(address)), 0);
        Bytes answer;
        ASSERT_EQ(get("H", "", "", &answer), 0);
        EXPECT_EQ(std::string(answer.begin(), answer.end()).find(apl("private")), std::string::npos);
        ASSERT_EQ(get("H", "", "status", &answer), 0);
        EXPECT_EQ(ints_of(answer), (std::vector<int32_t>{0, -1}));
    }
    EXPECT_EQ(set("P", "", "print", text_record("hello")), FILE_FAILURE);
    for (const char* job : {"open", "eject"}) EXPECT_EQ(get("P", "", job), FILE_FAILURE) << job;
    EXPECT_EQ(get("P", "", "close"), 0);
    EXPECT_TRUE(unchanged());

    Prefs.values.allow_remote_host_access = 1;
    EXPECT_EQ(set("P", "", "print", text_record("hello")), 0);
    EXPECT_EQ(get("P", "", "close"), 0);
    EXPECT_FALSE(unchanged()) << "printed once allowed";
    QDir::setCurrent(kept);
}

// An Image's "load", "file", "overlay" and "save" with an empty name ask for the name
// in a file dialog that the worker waits for: a chosen file is loaded or
// written, a cancel changes nothing, an attention closes the dialog, and
// inside a 'set' list no dialog is offered.
TEST_F(GuiRequestsTest, AnImageAsksForAnEmptyFileName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string drawn = folder.filePath(QStringLiteral("drawn.png")).toStdString();
    const std::string saved = folder.filePath(QStringLiteral("saved.png")).toStdString();
    const Bytes pixels = int_matrix(2, 3, {255, 65280, 16711680, 0, 16777215, 8421504});
    ASSERT_EQ(make("I", "", {text_record("Image"), text_record("bitmap"), pixels}), 0);
    ASSERT_EQ(set("I", "", "save", text_record(drawn)), 0);
    ASSERT_EQ(make("J", "", {text_record("Image")}), 0);
    auto bitmap = [this](const std::string& name) {
        Bytes value;
        EXPECT_EQ(get(name, "", "bitmap", &value), 0);
        return ints_of(value);
    };
    int shown = 0;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList filters;
    std::function<void(QFileDialog&)> answer;
    kova_gui_test::KeptDialogRunner restore;
    RunGuiDialog = [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        ++shown;
        mode = f.acceptMode();
        filters = f.nameFilters();
        answer(f);
    };
    auto choose = [&](const std::string& file) {
        answer = [file](QFileDialog& f) {
            f.selectFile(QString::fromStdString(file));
            static_cast<QDialog&>(f).accept();
        };
    };

    // The open members read the chosen file; "overlay" lays it over the
    // image of the same size.
    for (const char* member : {"load", "file", "overlay"}) {
        ASSERT_EQ(set("J", "", "bitmap", int_matrix(2, 3, std::vector<int32_t>(6, 0))), 0);
        choose(drawn);
        EXPECT_EQ(set("J", "", member, text_record("")), 0) << member;
        EXPECT_EQ(mode, QFileDialog::AcceptOpen);
        EXPECT_EQ(bitmap("J"), bitmap("I")) << member;
    }
    ASSERT_EQ(filters.size(), 9);
    EXPECT_EQ(filters.first(), QStringLiteral("JPEG (*.jpeg,*.jpg) (*.jpeg *.jpg)"));
    EXPECT_EQ(filters.last(), QStringLiteral("All files (*.*)"));

    // A cancelled dialog leaves the image as it was.
    answer = [](QFileDialog& f) { static_cast<QDialog&>(f).reject(); };
    ASSERT_EQ(set("J", "", "bitmap", int_matrix(1, 2, {255, 255})), 0);
    EXPECT_EQ(set("J", "", "load", text_record("")), 0);
    EXPECT_EQ(bitmap("J"), (std::vector<int32_t>{255, 255}));

    // "save" writes the chosen file through the save dialog.
    choose(saved);
    EXPECT_EQ(set("I", "", "save", text_record("")), 0);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(filters.size(), 12);
    ASSERT_EQ(set("J", "", "load", text_record(saved)), 0);
    EXPECT_EQ(bitmap("J"), bitmap("I"));

    // An attention closes a dialog left open: the set is interrupted and
    // the image unchanged.
    answer = [this](QFileDialog&) { task_->attention_pending = 1; };
    ASSERT_EQ(set("J", "", "bitmap", int_matrix(1, 1, {0})), 0);
    EXPECT_EQ(set("J", "", "load", text_record("")), INTERRUPT);
    EXPECT_EQ(bitmap("J"), std::vector<int32_t>{0});
    task_->attention_pending = 0;

    // The object going while its dialog is open closes the dialog as
    // cancelled, and the waiting set finds nothing to finish.
    answer = [this](QFileDialog&) {
        QTimer::singleShot(0, [this] { FindGuiObject(GuiSystemOf(*task_), apl("J"), "")->Destroy(); });
    };
    EXPECT_EQ(set("J", "", "load", text_record("")), 0);
    EXPECT_EQ(get("J", "", "bitmap"), NO_OBJECT);

    // Inside a 'set' list, or at creation, no dialog is shown.
    int before = shown;
    EXPECT_EQ(set("I", "", "set", nested_record({text_record("load"), text_record("")})), NOT_SUPPORTED);
    EXPECT_EQ(make("K", "", {text_record("Image"), text_record("load"), text_record("")}), NOT_SUPPORTED);
    EXPECT_EQ(shown, before);
}

// A Picture's "file" or "bitmap" with an empty name asks for the file in
// the open-file dialog that the worker waits for: the chosen picture shows,
// a cancel or an attention leaves the graphic as it was, the picture going
// while its dialog is open leaves nothing to finish, and inside a 'set'
// list no dialog is offered.
TEST_F(GuiRequestsTest, APictureAsksForAnEmptyFileName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString photo = folder.filePath(QStringLiteral("p.jpg"));
    QImage jpeg(16, 12, QImage::Format_RGB32);
    jpeg.fill(Qt::white);
    ASSERT_TRUE(jpeg.save(photo, "JPEG"));
    ASSERT_EQ(make("F", "", {text_record("Form")}), 0);
    ASSERT_EQ(make("F", "P", {text_record("Picture")}), 0);
    ASSERT_EQ(set("F", "P", "scale", ints_record({5})), 0) << "pixels";
    auto size = [this] {
        Bytes value;
        EXPECT_EQ(get("F", "P", "bitmapsize", &value), 0);
        std::vector<double> rows_columns(2);
        for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(GetArrayFloat(value.data(), &rows_columns[i], i), 0);
        return rows_columns;
    };
    int shown = 0;
    std::function<void(QFileDialog&)> answer;
    kova_gui_test::KeptDialogRunner restore;
    RunGuiDialog = [&](QDialog& d) {
        ++shown;
        EXPECT_EQ(static_cast<QFileDialog&>(d).acceptMode(), QFileDialog::AcceptOpen);
        answer(static_cast<QFileDialog&>(d));
    };
    const Bytes small = int_matrix(2, 2, std::vector<int32_t>(4, 255));

    for (const char* member : {"file", "bitmap"}) {
        ASSERT_EQ(set("F", "P", "bitmap", small), 0);
        answer = [&photo](QFileDialog& f) {
            f.selectFile(photo);
            static_cast<QDialog&>(f).accept();
        };
        EXPECT_EQ(set("F", "P", member, text_record("")), 0) << member;
        EXPECT_EQ(size(), (std::vector<double>{12, 16})) << member;
    }

    struct Case {
        const char* what;
        std::function<void(QFileDialog&)> answer;
        int code;
    };
    const Case unchanged[] = {
        {"cancelled", [](QFileDialog& f) { static_cast<QDialog&>(f).reject(); }, 0},
        {"interrupted", [this](QFileDialog&) { task_->attention_pending = 1; }, INTERRUPT},
    };
    for (const Case& c : unchanged) {
        ASSERT_EQ(set("F", "P", "bitmap", small), 0);
        answer = c.answer;
        EXPECT_EQ(set("F", "P", "file", text_record("")), c.code) << c.what;
        EXPECT_EQ(size(), (std::vector<double>{2, 2})) << c.what;
        task_->attention_pending = 0;
    }

    answer = [this](QFileDialog&) {
        QTimer::singleShot(0, [this] { FindGuiObject(GuiSystemOf(*task_), apl("F"), apl("P"))->Destroy(); });
    };
    EXPECT_EQ(set("F", "P", "file", text_record("")), 0);
    EXPECT_EQ(get("F", "P", "bitmapsize"), NO_OBJECT);

    int before = shown;
    ASSERT_EQ(make("F", "Q", {text_record("Picture")}), 0);
    EXPECT_EQ(set("F", "Q", "set", nested_record({text_record("file"), text_record("")})), DIALOG_NOT_ALLOWED);
    EXPECT_EQ(shown, before);
}

// The RichEdit's save with an empty name and the Printer's job and setup
// dialogs return at once; the worker waits for them, so that an attention
// closes one as cancelled.
TEST_F(GuiRequestsTest, RichEditAndPrinterDialogsWaitOnTheWorker) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("r.txt"));
    ASSERT_EQ(make("F", "", {text_record("Form")}), 0);
    ASSERT_EQ(make("F", "R", {text_record("RichEdit")}), 0);
    ASSERT_EQ(set("F", "R", "text", text_record("hello")), 0);
    std::function<void(QDialog&)> answer;
    kova_gui_test::KeptDialogRunner restore;
    RunGuiDialog = [&](QDialog& d) { answer(d); };
    const auto interrupt = [this](QDialog&) { task_->attention_pending = 1; };

    answer = interrupt;
    EXPECT_EQ(set("F", "R", "save", text_record("")), INTERRUPT);
    task_->attention_pending = 0;
    EXPECT_FALSE(QFile::exists(saved));
    answer = [&saved](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(saved);
        d.accept();
    };
    EXPECT_EQ(set("F", "R", "save", text_record("")), 0);
    EXPECT_TRUE(QFile::exists(saved));

    ASSERT_EQ(make("P", "", {text_record("Printer")}), 0);
    struct Case {
        const char* member;
        bool accept;
        int code;
        std::vector<int32_t> answer;
    } cases[] = {{"job", true, 0, {1}}, {"setup", false, 0, {0}}, {"job", false, INTERRUPT, {}}};
    for (const Case& c : cases) {
        answer = [&c, &interrupt](QDialog& d) {
            EXPECT_NE(qobject_cast<QPrintDialog*>(&d), nullptr) << c.member;
            if (c.code == INTERRUPT) interrupt(d);
            else if (c.accept) d.accept();
            else d.reject();
        };
        Bytes value;
        EXPECT_EQ(get("P", "", c.member, &value), c.code) << c.member;
        if (c.code == 0) {
            EXPECT_EQ(ints_of(value), c.answer) << c.member;
        }
        task_->attention_pending = 0;
    }
    // The method form with 1 shows the page setup.
    bool pageSetup = false;
    answer = [&pageSetup](QDialog& d) {
        pageSetup = qobject_cast<QPageSetupDialog*>(&d) != nullptr;
        d.reject();
    };
    EXPECT_EQ(set("P", "", "setup", ints_record({1})), 0);
    EXPECT_TRUE(pageSetup);
}

}  // namespace
