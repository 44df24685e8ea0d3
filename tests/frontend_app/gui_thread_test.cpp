// Hand-overs from a worker to the GUI thread when the application quits:
// the worker is let go instead of waiting for a loop that has ended.
#include "frontend/app/gui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <semaphore>
#include <thread>

#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;

// Generous: the worker is expected back at once; this only keeps a test
// that fails from hanging.
constexpr auto WORKER_SAFETY_NET = std::chrono::seconds(60);

struct HandOverResult {
    bool finished = false;  // the worker came back
    bool handed = false;    // RunOnGuiThreadBlocking said the work ran
    bool ran = false;       // the work ran
};

// A worker hands work to the GUI thread while this thread runs no event
// loop; `meanwhile` runs once the worker is about to hand over.
template <typename Meanwhile>
HandOverResult hand_over_from_worker(Meanwhile meanwhile) {
    HandOverResult result;
    std::binary_semaphore about_to_hand_over{0}, back{0};
    std::thread worker([&] {
        about_to_hand_over.release();
        result.handed = RunOnGuiThreadBlocking([&] { result.ran = true; });
        back.release();
    });
    about_to_hand_over.acquire();
    meanwhile();
    result.finished = back.try_acquire_for(WORKER_SAFETY_NET);
    if (result.finished) worker.join();
    else worker.detach();
    return result;
}

TEST(GuiThreadHandOver, AWorkerHandingOverAfterTheApplicationQuitIsLetGo) {
    kovawin_test::application();
    InstallFrontEndServices();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    HandOverResult result = hand_over_from_worker([] {});
    ASSERT_TRUE(result.finished) << "the worker still waits for the GUI thread";
    EXPECT_FALSE(result.handed);
    EXPECT_FALSE(result.ran);
}

// Ended while the worker waits (or is about to): it is let go, and the
// queued call, when the GUI thread comes to it, does not run the work whose
// worker has left.
TEST(GuiThreadHandOver, AWaitingWorkerIsLetGoWhenHandOversEnd) {
    kovawin_test::application();
    HandOverResult result = hand_over_from_worker([] { EndGuiThreadHandOvers(); });
    ASSERT_TRUE(result.finished) << "the worker still waits for the GUI thread";
    EXPECT_FALSE(result.handed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.ran);
}

// Normal hand-overs still run the work on the GUI thread, the worker
// waiting until it has run.
TEST(GuiThreadHandOver, AHandOverRunsTheWorkOnTheGuiThread) {
    kovawin_test::application();
    InstallFrontEndServices();
    std::thread::id ran_on;
    bool handed = false;
    QEventLoop loop;
    std::thread worker([&] {
        handed = RunOnGuiThreadBlocking([&] { ran_on = std::this_thread::get_id(); });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
