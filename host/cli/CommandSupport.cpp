// What every subcommand shares: its standard options, the keeping of the
// module's output, the writing of standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/Commands.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Cli {

std::vector<std::string> ModuleSearchPaths() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {"TQFill.so"};
    std::string exe(buffer, size_t(n));
    const size_t slash = exe.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // Beside tqfill in the build; in its own library folder once installed
    // (PREFIX/bin/tqfill, PREFIX/lib/tqfill/TQFill.so).
    return {folder + "/TQFill.so", folder + "/../lib/tqfill/TQFill.so"};
}

std::string DefaultModulePath() {
    const std::vector<std::string> places = ModuleSearchPaths();
    for (const std::string& p : places)
        if (access(p.c_str(), F_OK) == 0) return p;
    return places.front();
}

std::unique_ptr<HeadlessHost> LoadModule(const std::string& path) {
    try {
        return std::make_unique<HeadlessHost>(path);
    } catch (const HostError& e) {
        throw FileError(e.what());
    }
}

Command::Command(CLI::App& parent, const char* name, const char* summary, const char* description, const char* footer)
    : mName(name), mSummary(summary), mApp(parent.add_subcommand(name, summary)) {
    mApp->description(description);
    if (footer) mApp->footer(footer);
    // Anything left over is reported by main in the command's own words.
    mApp->allow_extras();
    mApp->add_option("--module", mModule,
                     "the effect module (default: TQFill.so beside tqfill, or in PREFIX/lib/tqfill once installed)")
        ->type_name("PATH")
        ->group("standard");
    mApp->add_flag_callback(
            "-v,--verbose", [] { ModuleOutput::setVerbose(); },
            "show what the effect prints (its OpenGL banner) on standard error; without it that is shown only when the "
            "effect fails")
        ->group("standard");
}

void Command::require(CLI::Option* option, const std::string& whenMissing) {
    option->required();
    mMissing[option] = whenMissing;
}

std::string Command::missingMessage(const CLI::Option* option) const {
    const auto found = mMissing.find(option);
    return found != mMissing.end() ? found->second : "no " + option->get_name() + " given";
}

namespace {

// The module's output of this process: one file for all of it, and how many
// ModuleOutputs are alive.
struct KeptOutput {
    int fd = -1;
    int depth = 0;
    bool verbose = false;
    // With -v: the pipe's reading end and the thread that copies it to
    // standard error, and whether the last byte copied ended a line.
    int pipe = -1;
    std::thread forwarder;
    bool endedLine = true;
};

KeptOutput& keptOutput() {
    static KeptOutput kept;
    return kept;
}

// The shortest tail of a module's line taken for the reason quoted in
// tqfill's message, so that a word or two in common do not cut a line.
constexpr size_t kShortestQuote = 16;

// A file with no name, so that nothing is left behind however the process
// ends; -1 when none can be made.
int makeNamelessFile() {
    std::vector<std::string> dirs;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) dirs.push_back(tmp);
    dirs.push_back("/tmp");
    for (const std::string& dir : dirs) {
        int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        // A file system without O_TMPFILE: a named file, unlinked at once.
        std::string name = dir + "/tqfill-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            unlink(name.c_str());
            return fd;
        }
    }
    return -1;
}

// Whatever the module (or a command) has buffered reaches the descriptor
// before it changes.
void flushStdout() {
    std::cout.flush();
    std::fflush(stdout);
}

// False with errno set when a write fails.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

void WriteStandardOutput(const std::string& text) {
    flushStdout();
    if (!writeAll(STDOUT_FILENO, text.data(), text.size()))
        throw FileError(std::string("cannot write to standard output: ") + std::strerror(errno));
}

ModuleOutput::ModuleOutput() {
    KeptOutput& kept = keptOutput();
    if (kept.depth++ > 0) return; // an outer one has redirected it already
    flushStdout();
    int target = STDERR_FILENO;
    int ends[2] = {-1, -1};
    if (!kept.verbose) {
        if (kept.fd < 0) kept.fd = makeNamelessFile();
        // Without a file the output is shown as it comes rather than lost.
        if (kept.fd >= 0) target = kept.fd;
    } else if (pipe2(ends, O_CLOEXEC) == 0) {
        // Through a pipe rather than straight to standard error, so that a
        // last line the module leaves open can be ended before tqfill's own
        // message follows it.
        target = ends[1];
    }
    mSaved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (mSaved >= 0 && dup2(target, STDOUT_FILENO) < 0) {
        close(mSaved);
        mSaved = -1;
    }
    if (ends[1] < 0) return;
    close(ends[1]);
    if (mSaved < 0) {
        close(ends[0]);
        return;
    }
    kept.pipe = ends[0];
    kept.endedLine = true;
    kept.forwarder = std::thread([&kept] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(kept.pipe, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            writeAll(STDERR_FILENO, buffer, size_t(n));
            kept.endedLine = buffer[n - 1] == '\n';
        }
    });
}

ModuleOutput::~ModuleOutput() {
    KeptOutput& kept = keptOutput();
    --kept.depth;
    if (mSaved < 0) return;
    flushStdout();
    // Descriptor 1 held the pipe's only writing end: the forwarder now reads
    // to its end and stops.
    dup2(mSaved, STDOUT_FILENO);
    close(mSaved);
    if (kept.forwarder.joinable()) {
        kept.forwarder.join();
        close(kept.pipe);
        kept.pipe = -1;
        if (!kept.endedLine) writeAll(STDERR_FILENO, "\n", 1);
    }
}

void ModuleOutput::setVerbose() { keptOutput().verbose = true; }

bool ModuleOutput::verbose() { return keptOutput().verbose; }

std::string ModuleOutput::kept() {
    const int fd = keptOutput().fd;
    if (fd < 0) return {};
    flushStdout();
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        at += n;
    }
    return text;
}

void ModuleOutput::show(const std::string& said) {
    const std::string all = kept();
    discard();
    std::string text;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        // The module may print the reason it gave the host straight after
        // an earlier message of its own, on the same line: that reason is
        // quoted in tqfill's message, and what came before it stays a line
        // of its own.
        for (size_t from = 1; from + kShortestQuote <= line.size(); ++from)
            if (said.find(line.substr(from)) != std::string::npos) {
                line.erase(from);
                break;
            }
        if (line.empty() || said.find(line) == std::string::npos) text += line + '\n';
        at = end + 1;
    }
    // (Every line ends with a new line now, the module's last one too:
    // "framebuffer incomplete:N" comes without one.)
    if (text.empty()) return;
    std::cerr.flush();
    writeAll(STDERR_FILENO, text.data(), text.size());
}

void ModuleOutput::discard() {
    const int fd = keptOutput().fd;
    if (fd < 0) return;
    flushStdout();
    if (ftruncate(fd, 0) == 0) lseek(fd, 0, SEEK_SET);
}

} // namespace Tavrolin::Fill::Cli
