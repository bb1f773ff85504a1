// The encoder threads of a sequence: every frame handed over is written once,
// the frames waiting stay within the bound, and a failed write stops the run
// with the frames before it written.

#include "host/io/EncoderPool.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/CliRun.h"

namespace Tavrolin::Fill {
namespace {

// Every pixel byte is the frame number cast to uint8_t, and the path is built from the number, so
// a writer can tell whether it got this frame's own data. Rows are 16 bytes and the height is
// bytes / 16: the default 64 bytes gives four rows, and 4096 gives 256.
EncoderPool::Frame MakeFrame(long number, std::size_t bytes = 64) {
    EncoderPool::Frame frame;
    frame.number = number;
    frame.path = "frame_" + std::to_string(number);
    frame.width = 4;
    frame.height = static_cast<int>(bytes / 16);
    frame.rowBytes = 16;
    frame.pixels.assign(bytes, static_cast<std::uint8_t>(number));
    return frame;
}

// What the writers saw, from any thread.
struct Written {
    std::mutex mutex;
    std::multiset<long> numbers;
    // concurrent counts the writers inside the callback at this moment, and mostConcurrent keeps
    // the highest count ever seen, so the test can compare it with the thread count.
    std::atomic<int> concurrent{0}, mostConcurrent{0};

    void add(long n) {
        const std::lock_guard<std::mutex> lock(mutex);
        numbers.insert(n);
    }
    // Returns a copy taken under the lock, so the caller compares a settled set and not one a
    // writer is still changing.
    std::multiset<long> get() {
        const std::lock_guard<std::mutex> lock(mutex);
        return numbers;
    }
};

TEST(EncoderPool, WritesEveryFrameOnceWithTheirOwnPixels) {
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Written written;
        std::atomic<bool> pixelsRight{true};
        {
            EncoderPool pool(threads, 1 << 20, [&](const EncoderPool::Frame& frame, std::string&) {
                const int now = ++written.concurrent;
                // compare_exchange_weak reloads `most` when it fails, so the loop retries only
                // while `now` is still above the recorded peak and stops as soon as the peak is at
                // least `now`.
                int most = written.mostConcurrent.load();
                while (now > most && !written.mostConcurrent.compare_exchange_weak(most, now)) {}
                for (std::uint8_t b : frame.pixels)
                    if (b != static_cast<std::uint8_t>(frame.number)) pixelsRight = false;
                if (frame.path != "frame_" + std::to_string(frame.number)) pixelsRight = false;
                // The 2 ms sleep keeps writers inside the callback long enough to overlap, which
                // gives the concurrency bound something to measure.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                written.add(frame.number);
                --written.concurrent;
                return true;
            });
            for (long n = 100; n < 140; ++n) ASSERT_TRUE(pool.submit(MakeFrame(n)));
            std::string error;
            EXPECT_TRUE(pool.finish(error)) << error;
            EXPECT_EQ(pool.written(), 40);
        }
        // The pool was destroyed at the closing brace above, so no writer can still be touching
        // `written` while it is read here.
        std::multiset<long> expected;
        for (long n = 100; n < 140; ++n) expected.insert(n);
        EXPECT_EQ(written.get(), expected);
        EXPECT_TRUE(pixelsRight);
        EXPECT_LE(written.mostConcurrent.load(), threads);
    }
}

TEST(EncoderPool, HoldsNoMoreThanItsBoundAndWaitsForRoom) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    EncoderPool pool(1, 200, [&](const EncoderPool::Frame&, std::string&) {
        ++started;
        // Every write blocks on the shared future until release.set_value(), so frame 0 stays held
        // while the test fills the pool up to its bound.
        released.wait();
        return true;
    });
    // 64 bytes each: three fit in 200 (one being written, two waiting), the fourth must wait.
    for (long n = 0; n < 3; ++n) ASSERT_TRUE(pool.submit(MakeFrame(n)));
    // The fourth submit runs on its own thread because it is expected to block, and fourthIn turns
    // true only after submit has returned.
    std::atomic<bool> fourthIn{false};
    std::thread fourth([&] {
        EXPECT_TRUE(pool.submit(MakeFrame(3)));
        fourthIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fourthIn.load()) << "a frame over the bound was let in";
    // Releasing the writer lets frame 0 finish and free its 64 bytes, which is what lets the
    // blocked fourth submit in.
    release.set_value();
    fourth.join();
    std::string error;
    EXPECT_TRUE(pool.finish(error)) << error;
    EXPECT_EQ(pool.written(), 4);
    // 192 is three frames of 64 bytes. The fourth frame came in only after one had left, so the
    // pool never held 256.
    EXPECT_EQ(pool.peakHeldBytes(), 192u);
}

TEST(EncoderPool, LetsInOneFrameLargerThanItsBound) {
    Written written;
    EncoderPool pool(2, 100, [&](const EncoderPool::Frame& frame, std::string&) {
        written.add(frame.number);
        return true;
    });
    // A 4096-byte frame is over the 100-byte bound by itself. It is let in when the pool holds
    // nothing, and a peak of 4096 shows the two frames were never held at the same time.
    ASSERT_TRUE(pool.submit(MakeFrame(0, 4096)));
    ASSERT_TRUE(pool.submit(MakeFrame(1, 4096)));
    std::string error;
    EXPECT_TRUE(pool.finish(error)) << error;
    EXPECT_EQ(written.get(), (std::multiset<long>{0, 1}));
    EXPECT_EQ(pool.peakHeldBytes(), 4096u);
}

TEST(EncoderPool, AFailedWriteKeepsTheFramesBeforeItAndStopsTheRest) {
    struct Row {
        const char* name;
        int threads;
        bool throws;
    };
    const Row rows[] = {
        {"one thread, false", 1, false}, {"three threads, false", 3, false}, {"one thread, an exception", 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Written written;
        // A failure is reported either by returning false with the error text set or by throwing,
        // and finish must hand back that same text in both cases.
        EncoderPool pool(row.threads, 1 << 20, [&](const EncoderPool::Frame& frame, std::string& error) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (frame.number == 5) {
                if (row.throws) throw std::runtime_error("cannot write frame_5: disk on fire");
                error = "cannot write frame_5: No space left on device";
                return false;
            }
            written.add(frame.number);
            return true;
        });
        long handedOver = 0;
        for (long n = 0; n < 40; ++n) {
            // Once the pool has stopped, submit returns false, and the loop stops handing frames
            // over.
            if (!pool.submit(MakeFrame(n))) break;
            ++handedOver;
        }
        std::string error;
        EXPECT_FALSE(pool.finish(error));
        EXPECT_EQ(error,
                  row.throws ? "cannot write frame_5: disk on fire" : "cannot write frame_5: No space left on device");
        const std::multiset<long> got = written.get();
        for (long n = 0; n < 5; ++n) EXPECT_EQ(got.count(n), 1u) << "frame " << n << " before the failure";
        EXPECT_EQ(got.count(5), 0u);
        // With several threads, frames after 5 may already be written when the failure lands, so
        // only the one-thread row checks the exact set.
        if (row.threads == 1) {
            // In order on one thread: nothing after the failed frame is written.
            EXPECT_EQ(got, (std::multiset<long>{0, 1, 2, 3, 4}));
        }
        EXPECT_EQ(pool.written(), static_cast<long>(got.size()));
        EXPECT_FALSE(pool.submit(MakeFrame(99))) << "a frame accepted after the failure";
        EXPECT_LE(handedOver, 40);
    }
}

TEST(EncoderPool, ReportsTheLowestFailedFrameWhenSeveralFail) {
    // Frames 3 and 7 fail; whichever finishes first, the run fails at 3.
    EncoderPool pool(4, 1 << 20, [&](const EncoderPool::Frame& frame, std::string& error) {
        // Frame 3 is held back 30 ms so that frame 7 most likely fails first. The reported error
        // must still be frame 3's, the lowest failed number.
        if (frame.number == 3) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (frame.number == 3 || frame.number == 7) {
            error = frame.number == 3 ? "three" : "seven";
            return false;
        }
        return true;
    });
    for (long n = 0; n < 10; ++n)
        if (!pool.submit(MakeFrame(n))) break;
    std::string error;
    EXPECT_FALSE(pool.finish(error));
    EXPECT_EQ(error, "three");
}

TEST(EncoderPool, DefaultBoundHoldsTwoFramesAThreadWithinOneGibibyte) {
    constexpr std::size_t kFrame1080 = 1920u * 1080u * 4u;
    // Two threads at two frames each makes four 1080p frames. With zero threads, the next line
    // still expects two frames, 2 x 100 = 200.
    EXPECT_EQ(EncoderPool::DefaultBound(2, kFrame1080), 4 * kFrame1080);
    EXPECT_EQ(EncoderPool::DefaultBound(0, 100), 200u);
    constexpr std::size_t kGiB = std::size_t(1) << 30;
    // 8192 x 8192: 256 MiB a frame, capped at 1 GiB.
    EXPECT_EQ(EncoderPool::DefaultBound(16, 8192u * 8192u * 4u), kGiB);
    // A frame over the cap is still one frame.
    EXPECT_EQ(EncoderPool::DefaultBound(2, std::size_t(16384) * 16384 * 4), std::size_t(16384) * 16384 * 4);
    EXPECT_GE(EncoderPool::DefaultThreads(), 1);
}

// A process held to one core (as a farm task may be) gets one encoder
// thread, whatever the machine has.
TEST(EncoderPool, DefaultThreadsFollowTheCoresTheProcessMayUse) {
    const Fill::Test::CliRun child = Fill::Test::RunInChild([](int) {
        // The set holds core 0 alone. The affinity is changed inside the function that RunInChild
        // runs, and the result comes back as its status.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) return 3;
        return EncoderPool::DefaultThreads() == 1 ? 0 : 4;
    });
    EXPECT_EQ(child.status, 0) << "3: no affinity could be set; 4: not one thread";
}

} // namespace
} // namespace Tavrolin::Fill
