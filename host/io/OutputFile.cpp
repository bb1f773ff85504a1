#include "host/io/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace Tavrolin::Fill {

namespace {

// ---- the table of live temporaries ----

// A slot is free (0), being filled (1) or names a temporary (2). The
// signal handler reads only slots in state 2, whose name is complete.
constexpr int kFree = 0, kFilling = 1, kLive = 2;
constexpr int kSlots = 64;

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot gSlots[kSlots];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction gPrevious[NSIG];

void onSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    RemoveLiveTemporaries();
    const struct sigaction& previous = gPrevious[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // The signal's own ending: delivered again once this handler returns.
        sigaction(signal, &previous, nullptr);
        raise(signal);
    }
    errno = saved;
}

void installCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int s : kCleanupSignals) {
            struct sigaction previous {};
            if (sigaction(s, nullptr, &previous) != 0) continue;
            // A signal ignored by whoever started us (nohup) stays ignored.
            if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
            gPrevious[s] = previous;
            struct sigaction mine {};
            mine.sa_sigaction = onSignal;
            mine.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&mine.sa_mask);
            sigaction(s, &mine, nullptr);
        }
        // exit() from any thread while an output is being written.
        std::atexit(RemoveLiveTemporaries);
    });
}

// A slot for a temporary, -1 when all are taken.
int reserveSlot() {
    installCleanup();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) return i;
    }
    return -1;
}

// The name is listed before the file exists, so that no moment is left in
// which the file exists unlisted.
void publishSlot(int slot, const std::string& name) {
    gSlots[slot].state.store(kFilling, std::memory_order_release);
    std::memcpy(gSlots[slot].path, name.c_str(), name.size() + 1);
    gSlots[slot].state.store(kLive, std::memory_order_release);
}

void releaseSlot(int slot) {
    if (slot >= 0) gSlots[slot].state.store(kFree, std::memory_order_release);
}

// ---- paths ----

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// N when `path` names descriptor N of this process (/dev/stdout and the like
// lead there), -1 otherwise.
int descriptorNamed(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::atoi(digits.c_str());
    }
    return -1;
}

// Follows symbolic links from `path` as far as they lead: the last name,
// which may not exist, or a descriptor's number in `descriptor`. False with
// errno set on a loop or an unreadable link.
bool followLinks(const std::string& path, std::string& last, int& descriptor) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        descriptor = descriptorNamed(at);
        if (descriptor >= 0) return true;
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            last = at;
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) return false;
        const std::string to(buffer, static_cast<size_t>(n));
        at = to[0] == '/' ? to : folderOf(at) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

bool endsWithPng(const std::string& path) {
    const std::string base = baseOf(path);
    if (base.size() <= 4) return false;
    std::string ending = base.substr(base.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".png";
}

mode_t processUmask() {
    // Read rather than set and set back, which would race with other threads
    // making files.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    static const mode_t once = [] {
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return once;
}

std::string reason(int error) { return std::strerror(error); }

// Waits for a reader of the FIFO at `path` as long as it takes, saying so
// after a second; -1 with errno set when it cannot be opened.
int openFifoForWriting(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR) return -1;
        if (!told && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
            std::fprintf(stderr, "tqfill: waiting for a program to read %s (a FIFO)\n", path.c_str());
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int connectSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// A hidden name beside `file`, random enough not to meet another's.
std::string temporaryName(const std::string& file) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[random() % (sizeof digits - 1)];
    const std::string folder = folderOf(file);
    return (folder == "/" ? "" : folder) + "/." + baseOf(file) + ".tqfill-" + suffix;
}

} // namespace

bool OutputTarget::checkWith(const std::string& path, OutputTarget& target, bool checkFormat, std::string& error) {
    target.mPath = path;
    std::string& file = target.mFile;
    OutputKind& kind = target.mKind;
    if (path.empty()) {
        error = "no output file name";
        return false;
    }
    const std::string shown = path == "-" ? "standard output" : path;
    int fd = path == "-" ? 1 : -1;
    std::string last;
    if (fd < 0 && !followLinks(path, last, fd)) {
        error = "cannot write " + path + ": " + reason(errno);
        return false;
    }
    if (fd >= 0) {
        if (isatty(fd)) {
            error = "will not write a picture to a terminal (" + shown +
                    "): send it to a file or a pipe, or give -o FILE.png";
            return false;
        }
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) {
            error = "cannot write " + shown + ": " + reason(errno);
            return false;
        }
        target.mDescriptor = std::shared_ptr<int>(new int(copy), [](int* p) {
            ::close(*p);
            delete p;
        });
        file = path;
        kind = OutputKind::Descriptor;
        return true;
    }

    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = path + " is a folder: give a file name";
            return false;
        }
        if (S_ISBLK(info.st_mode)) {
            error = path + " is a block device: tqfill writes files, character devices, FIFOs and sockets";
            return false;
        }
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
            if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
                error = "cannot write " + path + ": " + reason(errno);
                return false;
            }
            file = path;
            kind = OutputKind::Stream;
            return true;
        }
        if (!S_ISREG(info.st_mode)) {
            error = "cannot write " + path + ": not a file, device, FIFO or socket";
            return false;
        }
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            error = "cannot write " + path + ": " + reason(errno);
            return false;
        }
        file = resolved;
        kind = OutputKind::ReplacedFile;
        target.mMode = info.st_mode & 07777;
        target.mOwner = info.st_uid;
        target.mGroup = info.st_gid;
        target.mHasOwner = true;
        // A file its owner made read-only is not ours to replace.
        if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            error = "cannot replace " + path + ": " + reason(errno);
            return false;
        }
    } else if (errno == ENOENT) {
        file = last;
        kind = OutputKind::NewFile;
        target.mMode = 0666 & ~processUmask();
    } else {
        error = "cannot write " + path + ": " + reason(errno);
        return false;
    }

    if (checkFormat && !CheckOutputFormat(path, error)) return false;
    const std::string folder = folderOf(file);
    struct stat folderInfo {};
    if (stat(folder.c_str(), &folderInfo) != 0) {
        error = "cannot write " + path + ": the folder " + folder + " " +
                (errno == ENOENT ? std::string("does not exist") : reason(errno));
        return false;
    }
    if (!S_ISDIR(folderInfo.st_mode)) {
        error = "cannot write " + path + ": " + folder + " is not a folder";
        return false;
    }
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = "cannot write " + path + ": the folder " + folder + ": " + reason(errno);
        return false;
    }
    return true;
}

void RemoveLiveTemporaries() {
    for (Slot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == kLive) unlink(slot.path);
}

int LiveTemporaryCount() {
    int count = 0;
    for (Slot& slot : gSlots) count += slot.state.load() == kLive;
    return count;
}

bool CheckOutputFormat(const std::string& path, std::string& error) {
    if (path == "-" || endsWithPng(path)) return true;
    error = "cannot write " + path +
            ": tqfill writes PNG pictures only; give a name ending in .png, or - for standard output";
    return false;
}

bool OutputTarget::check(const std::string& path, OutputTarget& target, std::string& error) {
    OutputTarget checked;
    if (!checkWith(path, checked, true, error)) return false;
    target = std::move(checked);
    return true;
}

bool OutputTarget::checkPlace(const std::string& path, OutputTarget& target, std::string& error) {
    OutputTarget checked;
    if (!checkWith(path, checked, false, error)) return false;
    target = std::move(checked);
    return true;
}

std::string OutputTarget::name() const { return mPath == "-" ? "standard output" : mPath; }

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const OutputTarget& target, std::string& error) {
    abandon();
    mTarget = target;
    const std::string shown = target.name();
    int fd = -1;
    switch (target.mKind) {
    case OutputKind::Descriptor:
        fd = target.mDescriptor ? fcntl(*target.mDescriptor, F_DUPFD_CLOEXEC, 3) : -1;
        if (fd < 0 && !target.mDescriptor) errno = EBADF;
        break;
    case OutputKind::Stream: {
        struct stat info {};
        if (stat(target.mFile.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
            fd = openFifoForWriting(target.mFile);
        else if (stat(target.mFile.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            fd = connectSocket(target.mFile);
        else
            fd = ::open(target.mFile.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        break;
    }
    case OutputKind::NewFile:
    case OutputKind::ReplacedFile: {
        mSlot = reserveSlot();
        if (mSlot < 0) {
            error = "cannot write " + shown + ": too many outputs are being written at once";
            return false;
        }
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            mTemporary = temporaryName(target.mFile);
            if (mTemporary.size() >= PATH_MAX) {
                errno = ENAMETOOLONG;
                break;
            }
            publishSlot(mSlot, mTemporary);
            // Private until complete; the mode is set before the rename.
            fd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            const int saved = errno;
            releaseSlot(mSlot);
            mSlot = -1;
            mTemporary.clear();
            errno = saved;
        }
        break;
    }
    }
    if (fd < 0) {
        error = "cannot write " + shown + ": " + reason(errno);
        return false;
    }
    mStream = fdopen(fd, "wb");
    if (!mStream) {
        error = "cannot write " + shown + ": " + reason(errno);
        ::close(fd);
        abandon();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    const std::string shown = mTarget.name();
    if (!mStream) {
        error = "cannot write " + shown + ": not open";
        return false;
    }
    int failure = 0;
    if (std::fflush(mStream) != 0) failure = errno;
    if (!mTemporary.empty() && !failure) {
        const int fd = fileno(mStream);
        // Owner first: a change of owner clears the set-id bits that the mode
        // then restores. Only root may give a file away; others keep theirs.
        if (mTarget.mHasOwner && (mTarget.mOwner != geteuid() || mTarget.mGroup != getegid()) &&
            fchown(fd, mTarget.mOwner, mTarget.mGroup) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), mTarget.mGroup);
        if (fchmod(fd, mTarget.mMode) != 0) failure = errno;
    }
    if (std::fclose(mStream) != 0 && !failure) failure = errno;
    mStream = nullptr;
    if (!mTemporary.empty() && !failure && std::rename(mTemporary.c_str(), mTarget.mFile.c_str()) != 0) failure = errno;
    if (failure) {
        abandon();
        error = "cannot write " + shown + ": " + reason(failure);
        return false;
    }
    // Renamed: the name is free again, and the slot with it.
    releaseSlot(mSlot);
    mSlot = -1;
    mTemporary.clear();
    return true;
}

bool WriteOutput(const OutputTarget& target, const void* data, std::size_t size, std::string& error) {
    OutputFile out;
    if (!out.open(target, error)) return false;
    if (size > 0 && std::fwrite(data, 1, size, out.stream()) != size) {
        error = "cannot write " + target.name() + ": " + reason(errno);
        return false;
    }
    return out.commit(error);
}

void OutputFile::abandon() {
    if (mStream) std::fclose(mStream);
    mStream = nullptr;
    if (!mTemporary.empty()) unlink(mTemporary.c_str());
    mTemporary.clear();
    releaseSlot(mSlot);
    mSlot = -1;
}

} // namespace Tavrolin::Fill
