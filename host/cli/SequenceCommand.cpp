// `tqfill sequence`: frames of the effect at a steady frame rate, with
// parameters keyed over time, written as numbered PNG files. A farm splits a
// range into chunks and runs one command per chunk: a frame depends on its
// number alone, and each lands on its own the moment it is written.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <cstdint>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/Progress.h"
#include "host/cli/Session.h"
#include "host/io/EncoderPool.h"
#include "host/io/FrameRange.h"
#include "host/io/MemoryBudget.h"
#include "host/io/PngEncoder.h"

namespace Tavrolin::Fill::Cli {

namespace {

[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An input frame read ahead on a thread of its own while a frame renders.
struct Plate {
    ArgbImage picture;
    std::string error;
    bool ok = false;
};

Plate readPlate(const std::string& path) {
    Plate plate;
    plate.ok = ReadPng(path, plate.picture, plate.error);
    return plate;
}

const char* const kDescription =
    "Renders frames of the effect over IN.png, or over the built-in picture (320 x 200, or WxH pixels with --size), "
    "and writes frame n to PATTERN with n in place of its number.\n"
    "Frame n is rendered at START + n / F seconds (with a ratio F = NUM/DEN, at START + n * DEN / NUM exactly), "
    "whatever range it was asked in: frame 1060 of --frames 1051-1100 is the same file, byte for byte, as frame "
    "1060 of --frames 0-2000. A farm can so split a range into chunks, one command each.\n"
    "A frame whose time is a key's has that key's value exactly: at 30 frames a second a key at 2 s lands on frame "
    "60, so a two-second fade that ends on its last key is --frames 61 (frames 0 to 60).";

const char* const kFooter =
    "Frames are encoded and written on threads of their own while the next ones render, each put in place the "
    "moment it is complete: a run that fails or is interrupted leaves every frame it finished and no partial file. "
    "A missing folder of PATTERN is made (with its parents), as the tasks of a farm that start together on a new "
    "shot expect; one made by a run that then writes no frame is removed again. With -o - the frames go to "
    "standard output one whole PNG file after another, in order (for ffmpeg -f image2pipe -i -), never to a "
    "terminal. "
    "With --skip-existing such a run is resumed by rendering only the frames that are not there; when they all are, "
    "nothing is loaded or rendered. A progress line (frames written, rate, time left) is drawn on standard error "
    "when it is a terminal.";

const char* const kInputHelp =
    "the layer: a PNG file, - for standard input, a pipe or a FIFO (other PNGs than 8-bit RGBA are converted); or "
    "a pattern as for -o (plates_%04d.png, plates_####.png), so that frame n renders over input picture n, all of "
    "one size";

class SequenceCommand : public RenderingCommand {
public:
    explicit SequenceCommand(CLI::App& parent)
        : RenderingCommand(parent, "sequence", "render numbered frames with keyframed parameters", kDescription,
                           kFooter,
                           {"PATTERN",
                            "the file names: the frame number in place of a %d, a %0Nd (at least N digits, zeros in "
                            "front) or a run of # (one digit each): frame_%04d.png and frame_####.png give "
                            "frame_0007.png for frame 7; %% for a percent sign; - for standard output",
                            "no output pattern: give -o PATTERN, such as frame_%04d.png", true, true}) {
        CLI::App& a = app();
        a.get_option("--input")->description(kInputHelp);
        require(a.add_option_function<std::string>(
                     "--frames",
                     [this](const std::string& text) {
                         std::string error;
                         if (!ParseFrameRange(text, mRange, error)) fail(error);
                     },
                     "N for frames 0 to N-1, or A-B for frames A to B, both included (up to 1000000 frames)")
                    ->type_name("N|A-B"),
                "no frames: give --frames N or --frames A-B");
        a.add_option_function<std::string>(
             "--fps",
             [this](const std::string& text) {
                 std::string error;
                 if (!ParseFrameRate(text, mRate, error)) fail(error);
             },
             "frames per second: a number with up to three decimals or a ratio such as 30000/1001 (default 30)")
            ->type_name("F");
        a.add_option_function<std::string>(
             "--start",
             [this](const std::string& text) {
                 if (!ParseNumber(text, mStart) || mStart < 0 || mStart > 1e6)
                     fail("wrong start \"" + text + "\": expected seconds, 0 or more");
             },
             "the time of frame 0 (default 0)")
            ->type_name("SECONDS");
        a.add_option_function<std::string>(
             "--compression",
             [this](const std::string& text) {
                 std::string error;
                 if (!ParsePngCompression(text, mCompression, error)) fail(error);
             },
             "the zlib level, 0 (stored) to 9 (smallest), and the row filter: none, sub, up, average, paeth or all "
             "(default " +
                 PngCompressionName(DefaultSequenceCompression()) +
                 "); every choice decodes to the same pixels, they trade time for size")
            ->type_name("LEVEL[:FILTER]");
        a.add_flag("--skip-existing", mSkipExisting,
                   "render only the frames whose file is not there yet (to resume a run)");
    }

private:
    // Everything that can stop a frame from being rendered or written, found
    // before anything is loaded: the patterns, the clock, the folder, what
    // sits at each frame's name, and each input frame.
    void checkOutput() override {
        std::string error;
        if (!MakeFrameClock(mRate, mStart, mRange.last, mClock, error)) fail(error);
        mPlates = input() != "-" && FramePattern::isNumbered(input());
        if (mPlates && !FramePattern::parse(input(), mPlatePattern, error)) fail(error);
        mStreaming = mOutput == "-";
        if (mStreaming) {
            if (mSkipExisting) fail("--skip-existing needs frames in files: it cannot resume standard output");
            // Taken now: standard output is the module's while it renders.
            if (!OutputTarget::check(mOutput, mStream, error)) throw FileError(error);
        } else {
            if (!FramePattern::parse(mOutput, mPattern, error)) fail(error);
            if (!CheckOutputFormat(mPattern.name(mRange.first), error)) fail(error);
            // A missing folder is made: the tasks of a farm that start
            // together on a new shot expect it; failed() takes it back.
            if (!CheckOutputFolder(mPattern.folder(), MissingFolder::Make, mMadeFolders, error))
                throw FileError("cannot write " + mOutput + ": " + error);
        }

        mTodo.clear();
        mSkipped = 0;
        for (long n = mRange.first; n <= mRange.last; ++n) {
            struct stat output {};
            bool exists = false;
            if (!mStreaming) {
                const std::string name = mPattern.name(n);
                exists = stat(name.c_str(), &output) == 0;
                if (exists && !S_ISREG(output.st_mode)) throw FileError(name + " exists and is not a file");
                if (exists && mSkipExisting) {
                    ++mSkipped;
                    continue;
                }
            }
            mTodo.push_back(n);
            if (!mPlates) continue;
            // A missing plate is found now rather than after hours of frames.
            const std::string plate = mPlatePattern.name(n);
            struct stat in {};
            if (stat(plate.c_str(), &in) != 0)
                throw FileError("no input frame " + std::to_string(n) + ": " + plate + ": " + std::strerror(errno));
            if (S_ISDIR(in.st_mode))
                throw FileError("no input frame " + std::to_string(n) + ": " + plate + " is a folder");
            if (exists && in.st_dev == output.st_dev && in.st_ino == output.st_ino)
                fail("frame " + std::to_string(n) + " would be written over its own input frame " + plate +
                     ": give -o another pattern");
        }
    }

    void failed() override {
        // Only empty folders go: rmdir leaves one that holds a frame.
        for (auto it = mMadeFolders.rbegin(); it != mMadeFolders.rend(); ++it) rmdir(it->c_str());
    }

    bool nothingToRender(std::ostream& err) override {
        if (mSkipped > 0 && (ModuleOutput::verbose() || isatty(STDERR_FILENO) == 1)) {
            if (mTodo.empty())
                err << "tqfill sequence: all " << plural(mSkipped, "frame", "frames")
                    << " are there already; nothing to render\n";
            else
                err << "tqfill sequence: " << plural(mSkipped, "frame is", "frames are")
                    << " there already and skipped; rendering " << mTodo.size() << "\n";
        }
        return mTodo.empty();
    }

    std::string layerInput() const override { return mPlates ? mPlatePattern.name(mTodo.front()) : input(); }

    // Beside the frame that renders, at least one waiting to be encoded and
    // its file being made.
    void checkMemory(int layerWidth, int layerHeight) const override {
        const std::uint64_t picture =
            static_cast<std::uint64_t>(layerWidth) * static_cast<std::uint64_t>(layerHeight) * 4;
        CheckMemory(FrameBytes(layerWidth, layerHeight) + 2 * picture, "a frame of " + std::to_string(layerWidth) +
                                                                           " x " + std::to_string(layerHeight) +
                                                                           " pixels and its encoding");
    }

    // The pool's bound: its default, or less where the memory left beside
    // the rendering frame and each thread's file is short (never below one
    // frame, which checkMemory found room for).
    static std::size_t poolBound(int threads, int width, int height) {
        const std::uint64_t picture = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
        const std::uint64_t used = FrameBytes(width, height) + picture * static_cast<std::uint64_t>(threads);
        const std::uint64_t budget = MemoryBudget::current().bytes;
        const std::size_t wanted = EncoderPool::DefaultBound(threads, static_cast<std::size_t>(picture));
        if (budget == UINT64_MAX || budget >= used + wanted) return wanted;
        return static_cast<std::size_t>(std::max(picture, budget > used ? budget - used : 0));
    }

    // " (K of N frames written)", for the message of a failed run.
    static std::string written(const EncoderPool& pool, long total) {
        return " (" + std::to_string(pool.written()) + " of " + plural(total, "frame", "frames") + " written)";
    }

    std::optional<ArgbImage> render(Session& session, std::ostream& err) override {
        const int width = session.layerWidth(), height = session.layerHeight();
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        // Frames into one stream must keep their order: one encoder thread.
        const int threads = mStreaming ? 1 : EncoderPool::DefaultThreads();
        EncoderPool pool(threads, poolBound(threads, width, height),
                         mStreaming ? PngStreamWriter(mCompression, mStream) : PngFrameWriter(mCompression));
        const long total = static_cast<long>(mTodo.size());
        ProgressLine progress(err, total);
        progress.show(0);

        std::future<Plate> nextPlate;
        const auto readAhead = [&](std::size_t k) {
            if (mPlates && k < mTodo.size())
                nextPlate = std::async(std::launch::async, readPlate, mPlatePattern.name(mTodo[k]));
        };
        try {
            // The first plate is the layer the session was made with.
            readAhead(1);
            for (std::size_t k = 0; k < mTodo.size(); ++k) {
                const long n = mTodo[k];
                if (mPlates && k > 0) {
                    Plate plate = nextPlate.get();
                    readAhead(k + 1);
                    if (!plate.ok) throw FileError("input frame " + std::to_string(n) + ": " + plate.error);
                    if (plate.picture.width != width || plate.picture.height != height)
                        throw FileError("input frame " + std::to_string(n) + " (" + mPlatePattern.name(n) + ") is " +
                                        std::to_string(plate.picture.width) + " x " +
                                        std::to_string(plate.picture.height) + " pixels, not " + std::to_string(width) +
                                        " x " + std::to_string(height) + " as the first input frame");
                    CopyToWorld(plate.picture, session.host().input());
                }
                session.host().setTime(mClock.ticks(n), mClock.frameTicks, mClock.timeScale);
                session.render("frame " + std::to_string(n));

                EncoderPool::Frame handed;
                handed.number = n;
                handed.path = mStreaming ? mStream.name() : mPattern.name(n);
                handed.width = width;
                handed.height = height;
                handed.rowBytes = rowBytes;
                handed.pixels.resize(rowBytes * static_cast<std::size_t>(height));
                CopyFromWorld(session.frame(), handed.pixels.data(), rowBytes);
                // False once a write has failed: finish() below says why.
                if (!pool.submit(std::move(handed))) break;
                progress.show(pool.written());
            }
        } catch (const std::exception& e) {
            // The frames rendered before the failure are finished: they land.
            // A write that failed meanwhile is said beside what stopped the
            // loop: both files or steps are named.
            std::string writeError;
            if (pool.finish(writeError)) throw;
            RethrowAdding(e, "; " + writeError + written(pool, total));
        }
        std::string error;
        if (!pool.finish(error)) throw FileError(error + written(pool, total));
        progress.show(total);
        progress.finish();
        return std::nullopt;
    }

    FrameRange mRange;
    FrameRate mRate;
    double mStart = 0;
    PngCompression mCompression = DefaultSequenceCompression();
    bool mSkipExisting = false;

    FramePattern mPattern, mPlatePattern;
    bool mPlates = false;
    bool mStreaming = false; // -o -
    OutputTarget mStream;
    std::vector<std::string> mMadeFolders;
    FrameClock mClock;
    std::vector<long> mTodo;
    long mSkipped = 0;
};

} // namespace

std::unique_ptr<Command> MakeSequenceCommand(CLI::App& app) { return std::make_unique<SequenceCommand>(app); }

} // namespace Tavrolin::Fill::Cli
