#include "tasks/Semaphore.h"

#include "JoinedThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace Tavrolin::Fill {
namespace {

using namespace std::chrono_literals;

// Generous bound for something that should happen at once; a hang fails instead of
// stalling the run.
constexpr auto kBound = 10s;

// Threads that each wait once on one semaphore. On the way out of the test
// the semaphore gets a count for every thread started, so any still waiting
// get through, and all are joined before the semaphore goes.
class Waiters {
public:
    explicit Waiters(Semaphore& s)
        : mSemaphore(s), mThreads([this] { mSemaphore.signal(unsigned(mThreads.size())); }) {}

    // Starts a thread that waits once and reports when it got through.
    std::shared_future<void> start() {
        auto done = std::make_shared<std::promise<void>>();
        std::shared_future<void> f = done->get_future().share();
        mThreads.start([this, done] {
            mSemaphore.wait();
            done->set_value();
        });
        return f;
    }

private:
    Semaphore& mSemaphore;
    Fill::Test::JoinedThreads mThreads;
};

bool waitersReach(const Semaphore& s, int64_t n) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (s.waiters() < n) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(Semaphore, CountZeroBlocksUntilAnotherThreadSignals) {
    Semaphore s(0);
    Waiters waiters(s);
    auto through = waiters.start();
    ASSERT_TRUE(waitersReach(s, 1));
    EXPECT_EQ(through.wait_for(50ms), std::future_status::timeout);
    s.signal();
    EXPECT_EQ(through.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(s.waiters(), 0);
}

TEST(Semaphore, InitialCountLetsThatManyWaitsThrough) {
    Semaphore s(2);
    Waiters waiters(s);
    s.wait();
    s.wait();
    auto third = waiters.start();
    ASSERT_TRUE(waitersReach(s, 1));
    s.signal();
    EXPECT_EQ(third.wait_for(kBound), std::future_status::ready);
}

TEST(Semaphore, SignalNLetsNWaitsThrough) {
    Semaphore s(0);
    Waiters waiters(s);
    s.signal(0); // changes nothing
    s.signal(3);
    std::vector<std::shared_future<void>> three;
    for (int i = 0; i < 3; ++i) {
        three.push_back(waiters.start());
    }
    for (auto& f : three) {
        EXPECT_EQ(f.wait_for(kBound), std::future_status::ready);
    }
    auto fourth = waiters.start();
    ASSERT_TRUE(waitersReach(s, 1));
    EXPECT_EQ(fourth.wait_for(50ms), std::future_status::timeout);
    s.signal();
    EXPECT_EQ(fourth.wait_for(kBound), std::future_status::ready);
}

TEST(Semaphore, SignalZeroAddsNoCount) {
    Semaphore s(0);
    Waiters waiters(s);
    s.signal(0);
    auto waiter = waiters.start();
    ASSERT_TRUE(waitersReach(s, 1));
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    s.signal();
    EXPECT_EQ(waiter.wait_for(kBound), std::future_status::ready);
}

TEST(Semaphore, SignalAllWakesEveryCurrentWaiterAndLeavesNoCount) {
    Semaphore s(0);
    Waiters waiters(s);
    std::vector<std::shared_future<void>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(waiters.start());
    }
    ASSERT_TRUE(waitersReach(s, 3));
    s.signalAll();
    for (auto& f : waiting) {
        EXPECT_EQ(f.wait_for(kBound), std::future_status::ready);
    }
    // Nobody was waiting for a count: a later wait blocks.
    auto later = waiters.start();
    ASSERT_TRUE(waitersReach(s, 1));
    EXPECT_EQ(later.wait_for(50ms), std::future_status::timeout);
    s.signal();
    EXPECT_EQ(later.wait_for(kBound), std::future_status::ready);
}

TEST(Semaphore, SignalAllWithoutWaitersChangesNothing) {
    Semaphore s(1);
    Waiters waiters(s);
    s.signalAll();
    s.wait(); // the one count is still there
    auto blocked = waiters.start();
    ASSERT_TRUE(waitersReach(s, 1));
    EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
    s.signal();
    EXPECT_EQ(blocked.wait_for(kBound), std::future_status::ready);
}

} // namespace
} // namespace Tavrolin::Fill
