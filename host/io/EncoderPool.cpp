/*
 * A fixed set of worker threads takes frames from one mutex-guarded queue and runs the Writer on
 * each frame outside the lock. submit() blocks on mRoomOrIdle until the held bytes leave room, and
 * it wakes one worker through mWorkReady. Every frame that is written or dropped gives back its
 * bytes and notifies mRoomOrIdle. The same notification lets finish() return once the queue is
 * empty and no thread is busy. Failures are recorded by the lowest frame number, and later frames
 * are dropped.
 */
#include "host/io/EncoderPool.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "host/io/OutputFile.h"

namespace Tavrolin::Fill {

namespace {

std::size_t bytesOf(const EncoderPool::Frame& frame) { return frame.pixels.size(); }

} // namespace

int EncoderPool::DefaultThreads() {
    // The cores this process may run on: a farm's task is often given fewer
    // than its machine has.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // When the affinity mask can be read, its count replaces the hardware count.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
    // Each thread writes one output at a time, and the output writer keeps
    // only so many apart for its interrupt handler: past that, writes fail.
    constexpr int kMaxThreads = 32;
    return std::clamp(cores, 1, kMaxThreads);
}

std::size_t EncoderPool::DefaultBound(int threads, std::size_t frameBytes) {
    constexpr std::size_t kMaxBound = std::size_t(1) << 30;
    // For example, 8 threads with 8 MB frames want 128 MB. The 1 GiB cap applies first, then a
    // floor of one frame, so a single frame larger than the cap still fits.
    const std::size_t wanted = frameBytes * 2 * static_cast<std::size_t>(std::max(1, threads));
    return std::max(frameBytes, std::min(wanted, kMaxBound));
}

EncoderPool::EncoderPool(int threads, std::size_t maxHeldBytes, Writer writer)
    : mWriter(std::move(writer)), mMaxHeld(maxHeldBytes) {
    const int count = std::max(1, threads);
    mThreads.reserve(static_cast<std::size_t>(count));
    try {
        // If creating a thread throws, the threads already started are stopped and joined before
        // the exception leaves, since destroying a joinable std::thread terminates.
        for (int i = 0; i < count; ++i) mThreads.emplace_back([this] { work(); });
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mWorkReady.notify_all();
        for (std::thread& t : mThreads) t.join();
        throw;
    }
}

EncoderPool::~EncoderPool() {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        // Frames still waiting are dropped and their bytes subtracted; the workers finish only the
        // frames they already hold.
        for (const Frame& frame : mQueue) mHeld -= bytesOf(frame);
        mQueue.clear();
    }
    mWorkReady.notify_all();
    mRoomOrIdle.notify_all();
    for (std::thread& t : mThreads) t.join();
}

bool EncoderPool::submit(Frame frame) {
    const std::size_t bytes = bytesOf(frame);
    std::unique_lock<std::mutex> lock(mMutex);
    // mHeld == 0 lets in one frame of any size; otherwise the frame waits until it fits. With a
    // bound of 10 and 6 held, a 5-byte frame waits. A failure wakes it so that it returns false.
    mRoomOrIdle.wait(lock, [&] { return mFailed || mHeld == 0 || mHeld + bytes <= mMaxHeld; });
    if (mFailed) return false;
    mHeld += bytes;
    mPeakHeld = std::max(mPeakHeld, mHeld);
    mQueue.push_back(std::move(frame));
    lock.unlock();
    mWorkReady.notify_one();
    return true;
}

bool EncoderPool::finish(std::string& error) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Waits for idle even after a failure, so frames numbered before the failed one are written
    // before this returns.
    mRoomOrIdle.wait(lock, [&] { return mQueue.empty() && mBusy == 0; });
    if (!mFailed) return true;
    error = mFailure;
    return false;
}

long EncoderPool::written() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mWritten;
}

std::size_t EncoderPool::peakHeldBytes() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mPeakHeld;
}

void EncoderPool::work() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWorkReady.wait(lock, [&] { return mStopping || !mQueue.empty(); });
        if (mQueue.empty()) return; // stopping with nothing left
        Frame frame = std::move(mQueue.front());
        mQueue.pop_front();
        const std::size_t bytes = bytesOf(frame);
        // After a failure only the frames before the failed one are still wanted.
        const bool wanted = !mFailed || frame.number < mFailedNumber;
        bool ok = true;
        std::string error;
        if (wanted) {
            // mBusy covers a frame being written outside the lock, so finish() cannot see an empty
            // queue and return while that frame is still in progress.
            ++mBusy;
            lock.unlock();
            try {
                ok = mWriter(frame, error);
            } catch (const std::exception& e) {
                ok = false;
                error = e.what();
            }
            // The pixels are released before the lock is taken again, so their memory goes as soon
            // as the write ends.
            frame.pixels = {};
            lock.lock();
            --mBusy;
            if (ok) {
                ++mWritten;
            } else if (!mFailed || frame.number < mFailedNumber) {
                mFailed = true;
                mFailedNumber = frame.number;
                mFailure = error;
            }
        }
        // The bytes are given back whether the frame was written or dropped, so waiting submitters
        // can go on.
        mHeld -= bytes;
        mRoomOrIdle.notify_all();
    }
}

EncoderPool::Writer PngFrameWriter(PngCompression compression) {
    return [compression](const EncoderPool::Frame& frame, std::string& error) {
        std::vector<std::uint8_t> file;
        if (!EncodePng(frame.width, frame.height, frame.pixels.data(), frame.rowBytes, compression, file, error)) {
            error = "cannot write " + frame.path + ": " + error;
            return false;
        }
        OutputTarget target;
        // The destination is checked before the encoded file is written there.
        return OutputTarget::checkPlace(frame.path, target, error) &&
               WriteOutput(target, file.data(), file.size(), error);
    };
}

EncoderPool::Writer PngStreamWriter(PngCompression compression, const OutputTarget& stream) {
    return [compression, stream](const EncoderPool::Frame& frame, std::string& error) {
        std::vector<std::uint8_t> file;
        if (!EncodePng(frame.width, frame.height, frame.pixels.data(), frame.rowBytes, compression, file, error) ||
            !WriteOutput(stream, file.data(), file.size(), error)) {
            // The frame number is prefixed because every frame shares one stream and no path.
            error = "frame " + std::to_string(frame.number) + ": " + error;
            return false;
        }
        return true;
    };
}

} // namespace Tavrolin::Fill
