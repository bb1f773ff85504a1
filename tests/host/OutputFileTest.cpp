// Writing an output without destroying what sits at its path: files are
// replaced whole with their mode, links followed, devices, FIFOs, sockets and
// descriptors written in place, temporaries gone after failures and signals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/io/OutputFile.h"
#include "host/io/Png.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::slurp;

// Each test runs in its own temporary folder; path() builds names inside it, and files(), compared
// against sets of names, shows that nothing extra was left there.
class OutputFileTest : public Fill::Test::TempDirTest {
protected:
    OutputFileTest() : TempDirTest("tq-out") {}

    // chmod sets the mode exactly after the write, because the mode given to open is reduced by
    // the umask.
    void put(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        const int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
    }

    // lstat does not follow links, so a symlink reports S_IFLNK rather than the kind of its
    // target; a missing path gives 0.
    static mode_t kindOf(const std::string& file) {
        struct stat info {};
        return lstat(file.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }
    // stat follows links, and the mask keeps the permission bits plus setuid, setgid and sticky; a
    // missing path gives 0.
    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        return stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    // The same two steps a caller takes: the write runs only if the check passed, and error holds
    // the reason from whichever step failed.
    bool writeTo(const std::string& name, const std::string& bytes, std::string& error) {
        OutputTarget target;
        return OutputTarget::check(name, target, error) && WriteOutput(target, bytes.data(), bytes.size(), error);
    }
};

// Reads a descriptor to its end on a thread of its own.
class Drain {
public:
    // The thread starts here and reads until end of file or a read error, then closes fd, so the
    // Drain owns the descriptor; reading alongside the writer lets more than a pipe or socket
    // buffer holds go through without the writer blocking for good.
    explicit Drain(int fd)
        : mThread([this, fd] {
              char buffer[4096];
              for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) mBytes.append(buffer, static_cast<size_t>(n));
              close(fd);
          }) {}
    // Joining first means the bytes are returned only after the other end was closed; later calls
    // return the same bytes.
    std::string bytes() {
        if (mThread.joinable()) mThread.join();
        return mBytes;
    }
    ~Drain() {
        if (mThread.joinable()) mThread.join();
    }

private:
    // Declared before mThread so it is constructed before the thread that appends to it starts.
    std::string mBytes;
    std::thread mThread;
};

// The check alone must refuse each of these, by extension, by kind, or by a missing or non-folder
// parent, and must create, change or remove nothing.
TEST_F(OutputFileTest, RefusesWhatItMustNotWriteAndLeavesTheFolderAsItWas) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    put("old.exr", "keep");
    const std::set<std::string> before = files();
    struct Row {
        const char* name;
        std::string path;
        std::string says;
    };
    const Row rows[] = {
        {"another format", path("shot.exr"), "writes PNG pictures only"},
        {"an existing file of another format", path("old.exr"), "writes PNG pictures only"},
        {"no extension", path("shot"), "writes PNG pictures only"},
        {"only the extension", path(".png"), "writes PNG pictures only"},
        {"a folder", path("sub"), "is a folder"},
        {"a folder with a slash", path("sub/"), "is a folder"},
        {"a missing folder", path("none/x.png"), "the folder " + path("none") + " does not exist"},
        {"a file as a folder", path("old.exr/x.png"), "Not a directory"},
        {"no name", "", "no output file name"},
    };
    // Each row matches part of the message only, since the rest holds the path or the system's
    // wording.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutputTarget target;
        std::string error;
        EXPECT_FALSE(OutputTarget::check(row.path, target, error));
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
    }
    EXPECT_EQ(files(), before);
    EXPECT_EQ(slurp(path("old.exr")), "keep");
}

// The extension is matched without regard to case, and only the last one counts, so d.tar.png is
// taken.
TEST_F(OutputFileTest, TakesPngInAnyCase) {
    for (const char* name : {"a.png", "b.PNG", "c.Png", "d.tar.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_TRUE(writeTo(path(name), "picture", error)) << error;
        EXPECT_EQ(slurp(path(name)), "picture");
    }
    EXPECT_EQ(files(), (std::set<std::string>{"a.png", "b.PNG", "c.Png", "d.tar.png"}));
}

// Each pass replaces the same file after put gave it a new mode, so every mode must survive the
// replacement.
TEST_F(OutputFileTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    for (const mode_t mode : {0600, 0640, 0755, 0604}) {
        SCOPED_TRACE(mode);
        put("shot.png", "old", mode);
        std::string error;
        ASSERT_TRUE(writeTo(path("shot.png"), "new", error)) << error;
        EXPECT_EQ(slurp(path("shot.png")), "new");
        EXPECT_EQ(modeOf(path("shot.png")), mode);
    }
    // umask is process-wide, so it is restored right after the write and before any assertion
    // could end the test early; with 027 a new file gets 0666 & ~027 = 0640.
    const mode_t mask = umask(027);
    std::string error;
    const bool written = writeTo(path("fresh.png"), "new", error);
    umask(mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(modeOf(path("fresh.png")), 0640u);
    EXPECT_EQ(files(), (std::set<std::string>{"shot.png", "fresh.png"}));
}

// far.png reaches real/picture.png through near.png; relative link targets resolve from the link's
// own folder.
TEST_F(OutputFileTest, ASymlinkStaysAndItsTargetIsReplaced) {
    ASSERT_EQ(mkdir(path("real").c_str(), 0755), 0);
    put("real/picture.png", "old", 0600);
    ASSERT_EQ(symlink("real/picture.png", path("near.png").c_str()), 0);
    ASSERT_EQ(symlink(path("near.png").c_str(), path("far.png").c_str()), 0); // a link to a link
    ASSERT_EQ(symlink("real/missing.png", path("dangling.png").c_str()), 0);

    std::string error;
    // The bytes land in the final target, the links stay links, and the target keeps its 0600.
    ASSERT_TRUE(writeTo(path("far.png"), "through two links", error)) << error;
    EXPECT_EQ(kindOf(path("far.png")), S_IFLNK);
    EXPECT_EQ(kindOf(path("near.png")), S_IFLNK);
    EXPECT_EQ(slurp(path("real/picture.png")), "through two links");
    EXPECT_EQ(modeOf(path("real/picture.png")), 0600u);

    // A dangling link is kept, and the missing file it names is created.
    ASSERT_TRUE(writeTo(path("dangling.png"), "made", error)) << error;
    EXPECT_EQ(kindOf(path("dangling.png")), S_IFLNK);
    EXPECT_EQ(slurp(path("real/missing.png")), "made");

    // A link to itself fails with the system's text for ELOOP.
    ASSERT_EQ(symlink("loop.png", path("loop.png").c_str()), 0);
    EXPECT_FALSE(writeTo(path("loop.png"), "x", error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlace) {
    ASSERT_EQ(mkfifo(path("pipe.png").c_str(), 0600), 0);
    // The reader opens it first; the writer may come at any time after.
    const int reader = open(path("pipe.png").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // O_NONBLOCK let the open return with no writer present; clearing the flags makes the reads
    // block, so Drain waits for data instead of failing with EAGAIN.
    fcntl(reader, F_SETFL, 0);
    // A writer of the test's own, held until the write is done: without one
    // the reader could see the end of the pipe before the writer came.
    const int holder = open(path("pipe.png").c_str(), O_WRONLY);
    ASSERT_GE(holder, 0);
    Drain drain(reader);
    std::string error;
    const std::string bytes(100000, 'p'); // more than a pipe holds at once
    const bool written = writeTo(path("pipe.png"), bytes, error);
    // Only after the write has finished does the reader see end of file, once both writers are
    // gone.
    close(holder);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(drain.bytes(), bytes);
    // The FIFO stays a FIFO, and no temporary is made beside it.
    EXPECT_EQ(kindOf(path("pipe.png")), S_IFIFO);
    EXPECT_EQ(files(), std::set<std::string>{"pipe.png"});
}

// checkPlace takes a name without .png here; the reader opens only after 1.5 s, so the writer's
// open finds no reader and has to wait.
TEST_F(OutputFileTest, AFifoWithoutAReaderIsWaitedForAndTheWaitIsSaid) {
    ASSERT_EQ(mkfifo(path("late").c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        read = slurp(path("late"));
    });
    // What is said on standard error goes to a file for the while.
    const int saved = dup(2);
    // Standard error is pointed at err.txt so the waiting notice can be compared exactly.
    const int errFile = open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFile, 2);
    std::string error;
    OutputTarget target;
    const bool written =
        OutputTarget::checkPlace(path("late"), target, error) && WriteOutput(target, "late bytes", 10, error);
    // Standard error is restored before any assertion, so failure messages still reach the
    // terminal.
    dup2(saved, 2);
    close(saved);
    close(errFile);
    reader.join();
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(read, "late bytes");
    EXPECT_EQ(slurp(path("err.txt")), "tqfill: waiting for a program to read " + path("late") + " (a FIFO)\n");
}

// A listening Unix socket sits at the output path; the write is expected to connect to it and send
// the bytes.
TEST_F(OutputFileTest, ASocketIsWrittenInPlace) {
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path("sock.png").c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    std::string received;
    // accept blocks until the write connects, so it runs on its own thread, and Drain reads until
    // the writer closes.
    std::thread accepter([&] {
        const int peer = accept(server, nullptr, nullptr);
        Drain drain(peer);
        received = drain.bytes();
    });
    std::string error;
    const bool written = writeTo(path("sock.png"), "over a socket", error);
    // The accepter is joined before the listening socket is closed, so accept is not cut short.
    accepter.join();
    close(server);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(received, "over a socket");
    EXPECT_EQ(kindOf(path("sock.png")), S_IFSOCK);
}

// Device nodes are made inside the test folder so nothing under /dev is touched.
TEST_F(OutputFileTest, DeviceNodesAreWrittenInPlaceAndTheirErrorsReported) {
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    // The numbers of /dev/null (1, 3) and /dev/full (1, 7), in this test's folder.
    if (mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this file system or container allows no device nodes: " << std::strerror(errno);
    ASSERT_EQ(mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_EQ(mknod(path("disk").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    std::string error;
    EXPECT_TRUE(writeTo(path("null"), "gone", error)) << error;
    // The full device fails the write, and the error gives the path and the system's reason.
    EXPECT_FALSE(writeTo(path("full"), "too much", error));
    EXPECT_EQ(error, "cannot write " + path("full") + ": No space left on device");
    // A block device is refused rather than written over.
    EXPECT_FALSE(writeTo(path("disk"), "x", error));
    EXPECT_NE(error.find("is a block device"), std::string::npos) << error;
    EXPECT_EQ(kindOf(path("null")), S_IFCHR);
    EXPECT_EQ(kindOf(path("full")), S_IFCHR);
    EXPECT_EQ(kindOf(path("disk")), S_IFBLK);
    EXPECT_EQ(files(), (std::set<std::string>{"null", "full", "disk"}));
}

// The loop repeats for each name with fresh files, restoring descriptor 1 every time.
TEST_F(OutputFileTest, ADescriptorIsTakenWhenCheckedNotWhenWritten) {
    // "-" and /dev/stdout name descriptor 1 as it is at the check; a later
    // redirection of descriptor 1 (the module's banner) gets none of it.
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        // Flushing before descriptor 1 is swapped keeps earlier buffered output out of the test
        // files.
        std::fflush(stdout);
        const int saved = dup(1);
        const int first = open(path("first").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int later = open(path("later").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(first, 1);
        OutputTarget target;
        std::string error;
        // The target must take hold of descriptor 1 as it is now, pointing at first; the dup2
        // below would otherwise send the picture to later.
        const bool checked = OutputTarget::check(name, target, error);
        dup2(later, 1);
        const bool written = checked && WriteOutput(target, "picture", 7, error);
        dup2(saved, 1);
        for (int fd : {saved, first, later}) close(fd);
        ASSERT_TRUE(written) << error;
        // All four names resolve to a descriptor target rather than a file to replace.
        EXPECT_EQ(target.kind(), OutputKind::Descriptor);
        EXPECT_EQ(slurp(path("first")), "picture");
        EXPECT_EQ(slurp(path("later")), "");
    }
}

// Descriptor 1 is pointed at a pseudo-terminal, and the check must refuse before anything is
// written.
TEST_F(OutputFileTest, ATerminalIsNoPlaceForAPicture) {
    Fill::Test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(terminal.terminal(), 1);
    OutputTarget target;
    std::string error;
    const bool checked = OutputTarget::check("-", target, error);
    dup2(saved, 1);
    close(saved);
    EXPECT_FALSE(checked);
    EXPECT_NE(error.find("will not write a picture to a terminal"), std::string::npos) << error;
}

TEST_F(OutputFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    // The fixture is written before the file-size limit is lowered, so put itself is not cut
    // short.
    put("shot.png", "the old picture", 0640);
    // Files may not grow past 100 bytes for the while, so the write fails
    // part-way (EFBIG instead of the signal).
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit small = saved;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool written = writeTo(path("shot.png"), std::string(100000, 'x'), error);
    // The limit is restored before the handler, so no write can raise SIGXFSZ while it would still
    // be ignored.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + path("shot.png") + ": File too large");
    EXPECT_EQ(slurp(path("shot.png")), "the old picture");
    EXPECT_EQ(modeOf(path("shot.png")), 0640u);
    EXPECT_EQ(files(), std::set<std::string>{"shot.png"});
    // The library's own count of temporaries is back to zero, not only the folder's listing.
    EXPECT_EQ(LiveTemporaryCount(), 0);
}

TEST_F(OutputFileTest, AnAbandonedOutputLeavesNothing) {
    put("shot.png", "old");
    OutputTarget target;
    std::string error;
    ASSERT_TRUE(OutputTarget::check(path("shot.png"), target, error)) << error;
    {
        // Leaving this scope without finishing the output must remove the temporary and leave the
        // old file unchanged.
        OutputFile out;
        ASSERT_TRUE(out.open(target, error)) << error;
        std::fputs("half a picture", out.stream());
        EXPECT_EQ(files().size(), 2u); // the temporary beside it
        EXPECT_EQ(LiveTemporaryCount(), 1);
    }
    EXPECT_EQ(files(), std::set<std::string>{"shot.png"});
    EXPECT_EQ(slurp(path("shot.png")), "old");
    EXPECT_EQ(LiveTemporaryCount(), 0);
}

TEST_F(OutputFileTest, ASignalRemovesLiveTemporariesAndEndsTheProcessAsItSays) {
    put("shot.png", "old");
    struct Row {
        const char* name;
        int signal;
    };
    for (const Row& row : {Row{"SIGINT", SIGINT}, Row{"SIGTERM", SIGTERM}, Row{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(row.name);
        // The signals are raised in a child so that the process they end is not the test runner.
        const Fill::Test::CliRun child = Fill::Test::RunInChild([&](int) {
            // Two outputs half written, then the signal.
            OutputTarget a, b;
            std::string error;
            OutputFile first, second;
            // Two outputs are opened at once, one replacing shot.png and one new, so the cleanup
            // has to find every live temporary, not only the last.
            if (!OutputTarget::check(path("shot.png"), a, error) || !OutputTarget::check(path("new.png"), b, error) ||
                !first.open(a, error) || !second.open(b, error))
                return 3;
            std::fputs("half", first.stream());
            // The flush puts the half-written bytes in the temporary before the signal, so there
            // is real content to be cleaned up.
            std::fflush(first.stream());
            kill(getpid(), row.signal);
            return 4; // not reached: the signal ends the process
        });
        // CliRun reports an end by signal as 128 plus its number, so SIGINT is expected as 130 and
        // a normal exit would not match.
        EXPECT_EQ(child.status, 128 + row.signal) << "ended by the signal, not by an exit";
        EXPECT_EQ(files(), std::set<std::string>{"shot.png"});
        EXPECT_EQ(slurp(path("shot.png")), "old");
    }
}

TEST_F(OutputFileTest, ManyThreadsWriteAtOnce) {
    constexpr int kThreads = 6, kEach = 12;
    std::vector<std::thread> threads;
    // Each thread counts its own failures in its own element, so no two threads write the same
    // counter.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = path("f" + std::to_string(t) + "_" + std::to_string(i) + ".png");
                // t * 100 + i gives each file distinct content; thread 5's last write (i = 11)
                // gives "frame 511".
                const std::string bytes = "frame " + std::to_string(t * 100 + i);
                std::string error;
                OutputTarget target;
                if (!OutputTarget::checkPlace(name, target, error) ||
                    !WriteOutput(target, bytes.data(), bytes.size(), error))
                    ++failures[static_cast<size_t>(t)];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    // Six threads of twelve writes each leave exactly 72 files, with no temporaries among them.
    EXPECT_EQ(files().size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(slurp(path("f5_11.png")), "frame 511");
    EXPECT_EQ(LiveTemporaryCount(), 0);
}

} // namespace
} // namespace Tavrolin::Fill
