#pragma once

// A few threads that encode and write finished frames while the next frame
// renders. The renderer hands each frame over (a copy of its pixels) and goes
// on; a frame is written and put in place as soon as a thread is done with
// it, in whatever order the threads finish.
//
// The frames waiting hold memory, so submit() waits while they hold more
// than the pool's bound (one frame is always let in, however large). After a
// write fails, the frames numbered before the failed one are still written
// and the later ones that wait are dropped: a run that fails at frame k
// leaves frames before k in place.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/io/PngEncoder.h"

namespace Tavrolin::Fill {

class EncoderPool {
public:
    // A frame handed over: alpha-first 8-bit rows, `rowBytes` apart.
    struct Frame {
        long number = 0;
        std::string path;
        int width = 0, height = 0;
        std::size_t rowBytes = 0;
        std::vector<std::uint8_t> pixels;
    };
    // What a thread does with a frame: encode it and put it in place. False
    // with a one-line reason in `error`. Called on several threads at once.
    using Writer = std::function<bool(const Frame& frame, std::string& error)>;

    // One thread for each core this process may run on, from 1 to 32.
    static int DefaultThreads();
    // Room for two frames a thread of `frameBytes` each, at most 1 GiB (but
    // always one frame).
    static std::size_t DefaultBound(int threads, std::size_t frameBytes);

    EncoderPool(int threads, std::size_t maxHeldBytes, Writer writer);
    // Waits for the frames being written and drops those still waiting: a
    // frame is written whole or not at all.
    ~EncoderPool();
    EncoderPool(const EncoderPool&) = delete;
    EncoderPool& operator=(const EncoderPool&) = delete;

    // Hands a frame over, waiting while the frames held are over the bound.
    // False (the frame dropped) once a write has failed: stop rendering and
    // call finish() for the reason.
    bool submit(Frame frame);
    // Waits until every frame handed over is written or dropped. False with
    // the first failure's reason (the lowest frame number's, when several).
    bool finish(std::string& error);

    // Frames put in place so far.
    long written() const;
    // The most bytes of frames held at one time so far (for tests and the bench).
    std::size_t peakHeldBytes() const;

private:
    void work();

    Writer mWriter;
    std::size_t mMaxHeld;
    mutable std::mutex mMutex;
    std::condition_variable mWorkReady, mRoomOrIdle;
    std::deque<Frame> mQueue;
    std::size_t mHeld = 0, mPeakHeld = 0;
    int mBusy = 0;
    long mWritten = 0;
    bool mFailed = false, mStopping = false;
    long mFailedNumber = 0;
    std::string mFailure;
    std::vector<std::thread> mThreads;
};

// The writer of PNG frames: encodes with `compression` and puts the file at
// the frame's path through the output writer (OutputFile: a file replaced
// whole, keeping its mode; no temporary left after a failure or an interrupt).
EncoderPool::Writer PngFrameWriter(PngCompression compression);

// The writer of PNG frames one after another into one stream (standard
// output, a pipe): each frame's whole file in turn. The frames arrive in
// order only from a pool of one thread.
class OutputTarget;
EncoderPool::Writer PngStreamWriter(PngCompression compression, const OutputTarget& stream);

} // namespace Tavrolin::Fill
