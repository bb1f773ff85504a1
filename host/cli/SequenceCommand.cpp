// `tqfill sequence`: frames of the effect at a steady frame rate, with
// parameters keyed over time, written as numbered PNG files.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/Progress.h"
#include "host/cli/Session.h"

namespace Tavrolin::Fill::Cli {

namespace {

constexpr int kMaxFrames = 1000000;
// A frame lasts kFrameTicks of the host's clock, which runs at fps * kFrameTicks
// ticks a second, so that frame rates with up to three decimals are exact.
constexpr A_long kFrameTicks = 1000;

[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

// An output pattern: text around exactly one %d with its flag and width.
struct Pattern {
    std::string before, after;
    bool zeroPad = false;
    int width = 0;

    std::string name(long number) const {
        std::string digits = std::to_string(number);
        const char pad = zeroPad ? '0' : ' ';
        if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), pad);
        return before + digits + after;
    }
};

Pattern parsePattern(const std::string& text) {
    const auto wrong = [&](const std::string& why) {
        fail("wrong output pattern \"" + text + "\": " + why +
             " (expected one %d, such as frame_%04d.png; %% for a percent sign)");
    };
    Pattern pattern;
    bool found = false;
    std::string* part = &pattern.before;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *part += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        const bool zero = j < text.size() && text[j] == '0';
        if (zero) ++j;
        const size_t widthStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        if (j >= text.size() || text[j] != 'd') wrong("a % that is neither %d nor %%");
        if (found) wrong("more than one %d");
        if (j - widthStart > 2) wrong("a width of more than two digits");
        pattern.zeroPad = zero;
        pattern.width = j > widthStart ? std::stoi(text.substr(widthStart, j - widthStart)) : 0;
        found = true;
        part = &pattern.after;
        i = j;
    }
    if (!found) wrong("no %d");
    // One folder for every frame, so that it can be checked before rendering.
    if (pattern.after.find('/') != std::string::npos) wrong("a %d in the folder's name");
    return pattern;
}

// The frames' temporary files, for the signal handler to remove: names made
// before the first frame, a count raised only after a file is complete.
std::vector<std::string>* gTemporaries = nullptr;
volatile sig_atomic_t gTemporariesWritten = 0;

extern "C" void removeTemporariesAndDie(int signal) {
    if (gTemporaries)
        for (sig_atomic_t k = 0; k < gTemporariesWritten; ++k) unlink((*gTemporaries)[static_cast<size_t>(k)].c_str());
    std::signal(signal, SIG_DFL);
    raise(signal);
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// While alive, the interrupts are held back.
class BlockInterrupts {
public:
    BlockInterrupts() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kInterrupts) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &mSaved);
    }
    ~BlockInterrupts() { sigprocmask(SIG_SETMASK, &mSaved, nullptr); }
    BlockInterrupts(const BlockInterrupts&) = delete;
    BlockInterrupts& operator=(const BlockInterrupts&) = delete;

private:
    sigset_t mSaved;
};

// Removes the temporaries on every way out that does not rename them, and
// while alive lets an interrupt remove them too.
class Temporaries {
public:
    explicit Temporaries(std::vector<std::string> names) : mNames(std::move(names)) {
        gTemporaries = &mNames;
        gTemporariesWritten = 0;
        for (int s : kInterrupts) {
            void (*before)(int) = std::signal(s, removeTemporariesAndDie);
            // A signal ignored by whoever started us (nohup) stays ignored.
            if (before == SIG_IGN) std::signal(s, SIG_IGN);
            mSaved.emplace_back(s, before);
        }
    }
    ~Temporaries() {
        for (auto& [s, handler] : mSaved) std::signal(s, handler);
        for (sig_atomic_t k = 0; k < gTemporariesWritten; ++k) std::remove(mNames[static_cast<size_t>(k)].c_str());
        gTemporariesWritten = 0;
        gTemporaries = nullptr;
    }
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;

    const std::string& name(size_t i) const { return mNames[i]; }
    void written(size_t count) { gTemporariesWritten = static_cast<sig_atomic_t>(count); }

private:
    std::vector<std::string> mNames;
    std::vector<std::pair<int, void (*)(int)>> mSaved;
};

// A hidden name beside `path`, unique to this process.
std::string temporaryName(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + ".tqfill-" + std::to_string(getpid()) + "-" + base + ".part";
}

const char* const kDescription =
    "Renders N frames of the effect over IN.png, or over the built-in picture (320 x 200, or WxH pixels with "
    "--size). Frame i (0 to N-1) is rendered at START + i / F seconds and written to PATTERN with i in place of its "
    "%d.";

const char* const kFooter =
    "The frames are first written under temporary names and take their names only when all of them are done: a "
    "failure leaves no frame and no existing file changed. A progress line (frames, rate, time left) is drawn on "
    "standard error when it is a terminal.";

class SequenceCommand : public RenderingCommand {
public:
    explicit SequenceCommand(CLI::App& parent)
        : RenderingCommand(parent, "sequence", "render numbered frames with keyframed parameters", kDescription,
                           kFooter,
                           {"PATTERN",
                            "the file names: one %d, with an optional 0 flag and width (frame_%04d.png gives "
                            "frame_0000.png ...); %% for a percent sign, no other % conversions",
                            "no output pattern: give -o PATTERN, such as frame_%04d.png", true, true}) {
        CLI::App& a = app();
        require(
            a.add_option_function<std::string>(
                 "--frames",
                 [this](const std::string& text) { mFrames = ParseInt(text, 1, kMaxFrames, "the number of frames"); },
                 "how many frames (1 to 1000000)")
                ->type_name("N"),
            "no number of frames: give --frames N");
        a.add_option_function<std::string>(
             "--fps",
             [this](const std::string& text) {
                 if (!ParseNumber(text, mFps) || mFps < 0.001 || mFps > 1000)
                     fail("wrong frame rate \"" + text + "\": expected frames per second from 0.001 to 1000");
             },
             "frames per second (default 30; up to three decimals)")
            ->type_name("F");
        a.add_option_function<std::string>(
             "--start",
             [this](const std::string& text) {
                 if (!ParseNumber(text, mStart) || mStart < 0 || mStart > 1e6)
                     fail("wrong start \"" + text + "\": expected seconds, 0 or more");
             },
             "the time of frame 0 (default 0)")
            ->type_name("SECONDS");
    }

private:
    // The pattern, the host's clock and every frame's name, checked before
    // anything is loaded.
    void checkOutput() override {
        mPattern = parsePattern(mOutput);
        std::string error;
        if (!CheckOutputFormat(mPattern.name(0), error)) fail(error);
        // The host's clock: frame i at (startTicks + i * kFrameTicks) / timeScale seconds.
        mTimeScale = static_cast<A_u_long>(std::lround(mFps * kFrameTicks));
        mStartTicks = std::round(mStart * static_cast<double>(mTimeScale));
        if (mStartTicks + static_cast<double>(mFrames - 1) * kFrameTicks > static_cast<double>(INT_MAX))
            fail(
                "the sequence ends too late for the host's clock at this frame rate: give an earlier --start, "
                "fewer frames or a lower --fps");

        // What would stop the frames from taking their names is found before the
        // first is rendered, so that a sequence is not left half in place.
        const auto slash = mPattern.before.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : mPattern.before.substr(0, slash + 1);
        struct stat info {};
        errno = 0;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0)
            throw FileError("cannot write frames into the folder " + folder + ": " +
                            (errno ? std::strerror(errno) : "not a folder"));
        for (long i = 0; i < mFrames; ++i) {
            mFinals.push_back(mPattern.name(i));
            mTemporaries.push_back(temporaryName(mFinals.back()));
            if (stat(mFinals.back().c_str(), &info) == 0 && !S_ISREG(info.st_mode))
                throw FileError(mFinals.back() + " exists and is not a file");
        }
    }

    std::optional<ArgbImage> render(Session& session, std::ostream& err) override {
        Temporaries files(mTemporaries);
        ProgressLine progress(err, mFrames);
        progress.show(0);
        std::string error;
        for (long i = 0; i < mFrames; ++i) {
            session.host().setTime(static_cast<A_long>(mStartTicks) + static_cast<A_long>(i) * kFrameTicks, kFrameTicks,
                                   mTimeScale);
            session.render("frame " + std::to_string(i));
            const World& frame = session.frame();
            bool written = false;
            {
                // An interrupt waits for the write to end, so that the handler
                // knows every file there is.
                const BlockInterrupts block;
                written = WritePng(files.name(static_cast<size_t>(i)), frame.width(), frame.height(),
                                   frame.bytes().data(), static_cast<size_t>(frame.rowbytes()), error);
                if (written) files.written(static_cast<size_t>(i) + 1);
            }
            if (!written) throw FileError(error);
            progress.show(i + 1);
        }
        progress.finish();

        // An interrupt now would leave part of the sequence named; it waits.
        const BlockInterrupts block;
        for (size_t i = 0; i < mFinals.size(); ++i) {
            if (std::rename(files.name(i).c_str(), mFinals[i].c_str()) != 0) {
                const std::string reason = std::strerror(errno);
                throw FileError("cannot name " + mFinals[i] + ": " + reason +
                                (i ? " (" + std::to_string(i) + " frames before it are in place)" : ""));
            }
        }
        return std::nullopt;
    }

    long mFrames = 0;
    double mFps = 30;
    double mStart = 0;
    Pattern mPattern;
    A_u_long mTimeScale = 0;
    double mStartTicks = 0;
    std::vector<std::string> mFinals, mTemporaries;
};

} // namespace

std::unique_ptr<Command> MakeSequenceCommand(CLI::App& app) { return std::make_unique<SequenceCommand>(app); }

} // namespace Tavrolin::Fill::Cli
