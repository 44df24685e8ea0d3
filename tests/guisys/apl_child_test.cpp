// The "APL" object over a real engine: a child task opened from an object
// of a System object of the test's own, reaching the engine that a
// session window of kovawin's classes is bound to.  The child's events are
// read from that System object's queue.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_apl_task.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/guisys/gui_test_records.h"

using namespace kovawin;
using namespace kovawin::gui_ids;
using namespace kovawin::engine_window;
using kova_gui_test::Bytes;
using kova_gui_test::apl;
using kova_gui_test::text;
using kova_gui_test::word;

namespace {

constexpr int WAIT_MS = 60000;
constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;

struct Seen {
    int event;
    int taskid;
    Bytes data;
};

class AplChild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        InstallGuiSystem();
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS));
        workers_ = APLTask::running_threads.load();
        child = new QwiAPLTask(nullptr, apl("C"), &system_);
        system_.firstChild = child;
        child->tie = 10;
        for (int event : {EVENT_READY, EVENT_EXECUTE, EVENT_CLOSE})
            ASSERT_EQ(child->SetEventHandler(event, text("X").data()), 0);
    }
    void TearDown() override {
        system_.Destroy();
        // The child's worker ends once it has seen the end asked for.
        EXPECT_TRUE(QTest::qWaitFor([this] { return APLTask::running_threads.load() <= workers_; }, WAIT_MS));
    }
    int get(int member, Bytes* out = nullptr) {
        Bytes area(1 << 16);
        int rc = child->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    int number(int member) {
        Bytes r;
        EXPECT_EQ(get(member, &r), 0) << member;
        int32_t n = -99;
        EXPECT_EQ(GetArrayInteger(r.data(), &n, 0), 0);
        return n;
    }
    int set(int member, const Bytes& value) { return child->SetProperty(member, value.data()); }
    std::vector<Seen> events() {
        std::vector<Seen> seen;
        std::lock_guard guard(system_.lock);
        for (int i = 0; i < system_.eventCount; ++i) {
            const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
            seen.push_back({e.eventId, e.eventArgs[0], e.data});
        }
        system_.ClearEventQueue();
        return seen;
    }
    bool wait_for(int event) {
        std::vector<Seen> kept;
        bool found = QTest::qWaitFor(
            [&] {
                for (Seen& s : events()) kept.push_back(s);
                for (const Seen& s : kept)
                    if (s.event == event) return true;
                return false;
            },
            WAIT_MS);
        seen_ = kept;
        return found;
    }

    EngineWindow session;
    QwiSystem system_{nullptr};
    QwiAPLTask* child = nullptr;
    std::vector<Seen> seen_;
    // The workers running before the test's child.
    int workers_ = 0;
};

}  // namespace

// Before open there is no child: its members say so and the requests for
// it are refused.
TEST_F(AplChild, WithoutAChildItsRequestsAreRefused) {
    EXPECT_EQ(number(MEMBER_STATUS), -1);
    EXPECT_EQ(number(MEMBER_TASKID), 0);
    Bytes t;
    ASSERT_EQ(get(MEMBER_TEXT, &t), 0);
    EXPECT_EQ(word(t, 12), 0u);
    EXPECT_EQ(set(MEMBER_EXECUTE, text("1+1")), DOMAIN);
    EXPECT_EQ(get(MEMBER_INTERRUPT), DOMAIN);
    EXPECT_EQ(get(MEMBER_SIGNAL), DOMAIN);
    // A workspace asked for below 100 KB is raised to it; 0 stays 0.
    struct Case {
        Bytes value;
        int rc;
        int reads;
    };
    for (const Case& c : {Case{IntegerRecord(5000), 0, 102400}, Case{IntegerRecord(0), 0, 0},
                          Case{kova_gui_test::ints({200000, 1}), 0, 200000}, Case{text("a"), DOMAIN, 200000},
                          Case{kova_gui_test::ints({}), LENGTH, 200000}}) {
        EXPECT_EQ(set(MEMBER_WSSIZE, c.value), c.rc);
        EXPECT_EQ(number(MEMBER_WSSIZE), c.reads);
    }
    EXPECT_EQ(set(MEMBER_BACKGROUND, IntegerRecord(2)), DOMAIN);
}

// A child on the engine: it reports ready with its task id, runs a line
// handed to it (onExecute carries the line), shows it in its session
// window, and ends without an onClose when the object goes.
TEST_F(AplChild, ChildRunsALineAndReportsIt) {
    ASSERT_EQ(set(MEMBER_HOST, text("127.0.0.1")), 0);
    ASSERT_EQ(set(MEMBER_PORT, IntegerRecord(session.port)), 0);
    ASSERT_EQ(get(MEMBER_OPEN), 0);
    int id = number(MEMBER_TASKID);
    EXPECT_NE(id, 0);
    ASSERT_TRUE(wait_for(EVENT_READY));
    EXPECT_EQ(seen_.back().taskid, id);
    EXPECT_GE(number(MEMBER_STATUS), 1);
    EXPECT_EQ(set(MEMBER_WSSIZE, IntegerRecord(200000)), DOMAIN);
    EXPECT_EQ(set(MEMBER_BACKGROUND, IntegerRecord(1)), DOMAIN);
    EXPECT_GE(number(MEMBER_WSSIZE), 102400);
    // open again does nothing.
    ASSERT_EQ(get(MEMBER_OPEN), 0);
    EXPECT_EQ(number(MEMBER_TASKID), id);

    EXPECT_EQ(set(MEMBER_EXECUTE, text(std::string(2048, '1'))), LENGTH);
    Bytes iota = CharRecord(AplOfUnicode(QString::fromUtf8("⍳5")));
    ASSERT_EQ(set(MEMBER_EXECUTE, iota), 0);
    ASSERT_TRUE(wait_for(EVENT_READY));
    ASSERT_GE(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].event, EVENT_EXECUTE);
    EXPECT_EQ(seen_[0].taskid, id);
    EXPECT_EQ(seen_[0].data, iota);
    Bytes shown;
    ASSERT_EQ(get(MEMBER_TEXT, &shown), 0);
    std::string window_text(reinterpret_cast<const char*>(shown.data() + 16), word(shown, 12));
    EXPECT_NE(window_text.find(apl("1 2 3 4 5")), std::string::npos) << window_text;

    child->Destroy();
    ASSERT_TRUE(QTest::qWaitFor([this] { return APLTask::running_threads.load() <= workers_; }, WAIT_MS));
    QCoreApplication::processEvents();
    for (const Seen& s : events()) EXPECT_NE(s.event, EVENT_CLOSE);
}
