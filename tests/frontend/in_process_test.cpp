// The in-process binding against a stand-in library: the library found by
// its name, the session run inside its call with engine requests brought
// through the callback, the end of the session thrown back through the
// library, and attention set through its entry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/core/task_remote.h"

namespace {

using kovawin::EngineLink;
using kovawin::APLTask;
using kovawin::APLTaskRemote;

// Filled by serve_in_process and read by the test only after running_threads has reached 0; no
// lock guards them.
std::vector<uint16_t> served;
std::string output;

void serve_in_process(APLTask& base, uint8_t* message) {
    auto& task = static_cast<APLTaskRemote&>(base);
    EngineLink& link = task.Link();
    uint16_t code = read_message_header(message).code;
    served.push_back(code);
    // The text is copied out before the reply is begun.
    if (code == ENG_SESSION_OUTPUT) output += link.GetString(0);
    link.BeginReply();
    if (code == ENG_SESSION_OUTPUT) {
        int32_t width = -1;
        link.PutItem(ITEM_INT32, &width);
    }
    // Sent ahead of the check for the session's end, since the throw below leaves the function and
    // nothing after it would run.
    link.SendReply();
    link.EndReply();
    if (code == ENG_SESSION_ENDED) {
        kovawin::RunOnGuiThread([&task] { task.CloseSession(); });
        throw kovawin::EndApl{};
    }
}

TEST(InProcessBindingTest, ASessionRunsInsideTheLibrary) {
    // Loaded before the task is made. Opening a library that is already loaded yields the same
    // instance, so the counters found below are the ones the session changes.
    void* library = ::dlopen(FAKE_KOVACORE, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto* ended = static_cast<int*>(::dlsym(library, "fake_session_ended"));
    auto* attentions = static_cast<int*>(::dlsym(library, "fake_attentions"));
    auto* first_reply = static_cast<uint16_t*>(::dlsym(library, "fake_first_reply_code"));
    kovawin::front_end_services.dispatch_engine_request = serve_in_process;

    auto* task = new APLTaskRemote("somewhere", 0);
    EXPECT_TRUE(task->Link().IsInProcess());
    EXPECT_TRUE(task->IsLocal()) << "port 0 is local whatever the host";
    EXPECT_EQ(task->get_session_caption(), "Kova Session 0");
    task->set_attention(1);
    EXPECT_EQ(*attentions, 1) << "through the library's entry";
    task->Resume();
    // wait(n) returns once the count differs from n, which need not mean 0, so the loop loads it
    // again until no thread is left.
    for (int n; (n = APLTask::running_threads.load()) != 0;) APLTask::running_threads.wait(n);

    EXPECT_EQ(served, (std::vector<uint16_t>{ENG_SESSION_OUTPUT, ENG_READY_FOR_INPUT, ENG_SESSION_ENDED}));
    EXPECT_EQ(output, "hi");
    EXPECT_EQ(*first_reply, REPLY_DONE) << "the callback returns the reply";
    EXPECT_EQ(*ended, 1) << "the library is told that the session is over";
    EXPECT_EQ(APLTask::FirstTask(), nullptr);
    // The services are global; clearing them keeps this handler out of later tests.
    kovawin::front_end_services = {};
}

}  // namespace
