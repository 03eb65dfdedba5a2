// The whole-run tests' check that no thread of ours outlives the
// application: it sees a worker of ours left running, however it was
// started, and leaves out the threads a system library starts for itself.

#include "AppRun.h"
#include "OwnThreads.h"

#include <Poco/Event.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <Poco/ThreadPool.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

using VornTest::noThreadLeft;
using VornTest::OwnThreads;

// Waits until released.
class HeldWork : public Poco::Runnable {
public:
    void run() override { m_release.wait(); }
    void release() { m_release.set(); }

private:
    Poco::Event m_release;
};

// A worker started one way and stopped again.
struct WorkerKind {
    const char* name;
    std::function<std::function<void()>(HeldWork&)> start; // gives the stop
};

class LeftWorker : public testing::TestWithParam<WorkerKind> {};

TEST_P(LeftWorker, IsCaughtUntilItHasEnded)
{
    const std::vector<int> baseline = OwnThreads::running();
    HeldWork work;
    const std::function<void()> stop = GetParam().start(work);

    const testing::AssertionResult left = noThreadLeft(baseline);
    EXPECT_FALSE(left);
    EXPECT_NE(std::string::npos, std::string(left.message()).find("1 thread(s) of ours left")) << left.message();

    work.release();
    stop();
    EXPECT_TRUE(noThreadLeft(baseline));
}

INSTANTIATE_TEST_SUITE_P(
    OwnThreads, LeftWorker,
    testing::Values(
        WorkerKind{"StdThread",
                   [](HeldWork& work) {
                       auto thread = std::make_shared<std::thread>([&work] { work.run(); });
                       return std::function<void()>([thread] { thread->join(); });
                   }},
        WorkerKind{"PocoThread",
                   [](HeldWork& work) {
                       auto thread = std::make_shared<Poco::Thread>();
                       thread->start(work);
                       return std::function<void()>([thread] { thread->join(); });
                   }},
        WorkerKind{"PocoPool",
                   [](HeldWork& work) {
                       auto pool = std::make_shared<Poco::ThreadPool>(1, 1);
                       pool->start(work);
                       return std::function<void()>([pool] { pool->stopAll(); });
                   }}),
    [](const testing::TestParamInfo<WorkerKind>& info) { return std::string(info.param.name); });

// GLib's threads are the system's: its own workers and the streaming
// threads of the media framework start there.
TEST(OwnThreadsTest, ThreadsASystemLibraryStartsAreNotOurs)
{
    const std::vector<int> baseline = OwnThreads::running();
    HeldWork work;
    GThread* thread = g_thread_new(
        "system-worker",
        [](gpointer held) -> gpointer {
            static_cast<HeldWork*>(held)->run();
            return nullptr;
        },
        &work);
    EXPECT_TRUE(noThreadLeft(baseline));
    EXPECT_EQ(baseline, OwnThreads::running());
    work.release();
    g_thread_join(thread);
}

} // namespace
