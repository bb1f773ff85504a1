/*
 * Takes an OutputTarget through open, writing and commit. For a descriptor or stream target,
 * open() gets a descriptor that is written in place. For a new or replaced file, it reserves a
 * slot in the temporaries table, publishes a fresh hidden name there and creates that file
 * exclusively. commit() flushes, gives a temporary the target's owner and mode, closes it and
 * renames it over the real name. abandon() closes, unlinks any temporary and frees the slot; it
 * runs from the destructor and from each failure path after the slot is taken.
 */
#include "host/io/OutputFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>

namespace Tavrolin::Fill {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Waits for a reader of the FIFO at `path` as long as it takes, saying so
// after a second; -1 with errno set when it cannot be opened.
int openFifoForWriting(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        // Without O_NONBLOCK, open() on a FIFO would block until a reader came; with it, open
        // fails with ENXIO while there is none, so the loop retries every 20 ms and can time the
        // wait. Once the FIFO is open, blocking is restored so that writes wait for the reader.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        // Any error other than no reader yet or an interrupt ends the wait, with errno kept for
        // the caller's message.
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
    // sun_path needs room for the terminating zero, hence the test with >=, and the copy includes
    // that zero.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close() may change errno, so the connect error is saved and restored for the caller.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// A hidden name beside `file`, random enough not to meet another's.
std::string temporaryName(const std::string& file) {
    // Each thread has its own generator, seeded from random_device mixed with the process id.
    static thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += digits[random() % (sizeof digits - 1)];
    // For /out/frame.png the name is /out/.frame.png.tqfill- followed by eight characters from a-z
    // and 0-9; for a file at the root, the folder "/" is dropped so the name does not begin with
    // two slashes.
    const std::string folder = FolderOf(file);
    return (folder == "/" ? "" : folder) + "/." + BaseOf(file) + ".tqfill-" + suffix;
}

} // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const OutputTarget& target, std::string& error) {
    // Opening again first abandons what this object held, so an earlier uncommitted temporary is
    // removed.
    abandon();
    mTarget = target;
    const std::string shown = target.name();
    int fd = -1;
    switch (target.mKind) {
    case OutputKind::Descriptor:
        // A duplicate at 3 or above is written and then closed by fclose, leaving the target's own
        // descriptor open; a target with no descriptor reports EBADF.
        fd = target.mDescriptor ? fcntl(*target.mDescriptor, F_DUPFD_CLOEXEC, 3) : -1;
        if (fd < 0 && !target.mDescriptor) errno = EBADF;
        break;
    case OutputKind::Stream: {
        struct stat info {};
        // A FIFO waits for a reader and a socket is connected to; anything else, such as a
        // character device, is opened for writing without creating or truncating it.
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
        // The slot is reserved before any temporary exists, so each name is published in the table
        // before open() can create the file.
        mSlot = ReserveTemporarySlot();
        if (mSlot < 0) {
            error = "cannot write " + shown + ": too many outputs are being written at once";
            return false;
        }
        // O_EXCL makes an existing name fail with EEXIST, which draws a new name, up to 100 tries;
        // any other error stops the loop at once.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            mTemporary = temporaryName(target.mFile);
            if (mTemporary.size() >= PATH_MAX) {
                errno = ENAMETOOLONG;
                break;
            }
            PublishTemporary(mSlot, mTemporary);
            // Private until complete; the mode is set before the rename.
            fd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        // errno is saved across the release so that the message below names the open error.
        if (fd < 0) {
            const int saved = errno;
            ReleaseTemporarySlot(mSlot);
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
    // When fdopen fails the descriptor has no owner, so it is closed here, and abandon() removes
    // the temporary and frees the slot.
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
    // failure keeps the first error only, and fclose still runs after an error so the stream is
    // always released.
    if (std::fflush(mStream) != 0) failure = errno;
    if (!mTemporary.empty() && !failure) {
        const int fd = fileno(mStream);
        // Owner first: a change of owner clears the set-id bits that the mode
        // then restores. Only root may give a file away; others keep theirs.
        if (mTarget.mHasOwner && (mTarget.mOwner != geteuid() || mTarget.mGroup != getegid()) &&
            fchown(fd, mTarget.mOwner, mTarget.mGroup) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), mTarget.mGroup);
        // A failed chown is let pass, but a failed chmod stops the commit; the temporary was made
        // 0600, so this is where it gets the target's mode.
        if (fchmod(fd, mTarget.mMode) != 0) failure = errno;
    }
    if (std::fclose(mStream) != 0 && !failure) failure = errno;
    mStream = nullptr;
    // The rename runs only after a clean flush, chmod and close, and since the temporary is in the
    // same folder, whoever opens the name gets either the old file or the complete new one.
    if (!mTemporary.empty() && !failure && std::rename(mTemporary.c_str(), mTarget.mFile.c_str()) != 0) failure = errno;
    if (failure) {
        // abandon() unlinks the temporary, so the old file stays as it was.
        abandon();
        error = "cannot write " + shown + ": " + reason(failure);
        return false;
    }
    // Renamed: the name is free again, and the slot with it.
    ReleaseTemporarySlot(mSlot);
    mSlot = -1;
    mTemporary.clear();
    return true;
}

bool WriteOutput(const OutputTarget& target, const void* data, std::size_t size, std::string& error) {
    OutputFile out;
    if (!out.open(target, error)) return false;
    // Returning here destroys out, whose destructor abandons the temporary.
    if (size > 0 && std::fwrite(data, 1, size, out.stream()) != size) {
        error = "cannot write " + target.name() + ": " + reason(errno);
        return false;
    }
    return out.commit(error);
}

void OutputFile::abandon() {
    // Each step resets its member, so a second call has no stream to close and no temporary to
    // unlink.
    if (mStream) std::fclose(mStream);
    mStream = nullptr;
    if (!mTemporary.empty()) unlink(mTemporary.c_str());
    mTemporary.clear();
    ReleaseTemporarySlot(mSlot);
    mSlot = -1;
}

} // namespace Tavrolin::Fill
