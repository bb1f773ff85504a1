// tqfill's input and output as a user meets them: what sits at the output
// path survives as what it was, pipes work both ways, wrong names and
// pictures too big for the memory are refused before anything is written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/io/Png.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

extern char** environ;

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::RunProgram;
using Test::RunTqfill;
using Test::slurp;

class CliOutputTest : public Fill::Test::TempDirTest {
protected:
    CliOutputTest() : TempDirTest("tq-cliout") {}

    static mode_t kindOf(const std::string& file) {
        struct stat info {};
        return lstat(file.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }

    // The frame every test renders, as a file: what the other ways of
    // writing it must give byte for byte.
    std::string reference() {
        const CliRun run = RunTqfill("render", {"--size", "24x16", "-o", path("reference.png")});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string bytes = slurp(path("reference.png"));
        std::remove(path("reference.png").c_str());
        return bytes;
    }
};

TEST_F(CliOutputTest, WhatSitsAtTheOutputPathSurvivesAsWhatItWas) {
    const std::string frame = reference();
    ASSERT_FALSE(frame.empty());

    // A symlink: its target takes the frame.
    std::ofstream(path("target.png")) << "old";
    ASSERT_EQ(symlink("target.png", path("link.png").c_str()), 0);
    CliRun run = RunTqfill("render", {"--size", "24x16", "-o", path("link.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kindOf(path("link.png")), S_IFLNK);
    EXPECT_EQ(slurp(path("target.png")), frame);

    // A private file stays private.
    ASSERT_EQ(chmod(path("target.png").c_str(), 0600), 0);
    run = RunTqfill("render", {"--size", "24x16", "-o", path("target.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(stat(path("target.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A FIFO is written into, and stays a FIFO.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::string fromFifo;
    std::thread reader([&] { fromFifo = slurp(path("fifo")); });
    run = RunTqfill("render", {"--size", "24x16", "-o", path("fifo")});
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fromFifo, frame);
    EXPECT_EQ(kindOf(path("fifo")), S_IFIFO);
    EXPECT_EQ(files(), (std::set<std::string>{"target.png", "link.png", "fifo"}));
}

TEST_F(CliOutputTest, ADeviceNodeIsWrittenNeverReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    // /dev/null's and /dev/full's numbers, in this test's folder.
    if (mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this file system or container allows no device nodes: " << std::strerror(errno);
    ASSERT_EQ(mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    CliRun run = RunTqfill("render", {"--size", "24x16", "-o", path("null")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kindOf(path("null")), S_IFCHR);
    run = RunTqfill("render", {"--size", "24x16", "-o", path("full")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(path("full") + ": No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(kindOf(path("full")), S_IFCHR);
    EXPECT_EQ(files(), (std::set<std::string>{"null", "full"}));
}

TEST_F(CliOutputTest, PipesCarryTheSameBytesAsFiles) {
    const std::string frame = reference();
    ASSERT_FALSE(frame.empty());
    std::ofstream(path("in.png"), std::ios::binary) << frame;
    const std::string fromFile = [&] {
        const CliRun run =
            RunTqfill("render", {"-i", path("in.png"), "-s", "Blend Mode=Multiply", "-o", path("a.png")});
        EXPECT_EQ(run.status, 0) << run.err;
        return slurp(path("a.png"));
    }();
    // cat in.png | tqfill render -i - ... -o - > b.png
    const CliRun run =
        RunProgram({"/bin/sh", "-c", "cat \"$1\" | \"$0\" render -i - -s \"Blend Mode=Multiply\" -o - > \"$2\"",
                    TQ_CLI_PATH, path("in.png"), path("b.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fromFile.empty());
    EXPECT_EQ(slurp(path("b.png")), fromFile);
    EXPECT_EQ(run.err, "");
}

TEST_F(CliOutputTest, AWrongNameIsRefusedBeforeRendering) {
    struct Row {
        const char* name;
        std::string output;
        std::string says;
    };
    const Row rows[] = {
        {"another format", path("shot.exr"), "tqfill writes PNG pictures only"},
        {"a missing folder", path("none/shot.png"), "does not exist"},
        {"a folder", dir, "is a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A module that cannot be loaded would fail the render itself: the
        // name must be refused first.
        const CliRun run = RunTqfill("render", {"--module", path("no-module.so"), "-o", row.output});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("no-module.so"), std::string::npos) << run.err;
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(CliOutputTest, APictureTooBigForTheProcesssMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory cannot live under an address-space limit";
#endif
    // 6000 x 6000 needs about 2.5 GiB; the command may use 1 GiB of address space.
    const std::string limited = "a=\"$1\"; shift; ulimit -v 1048576 && exec \"$a\" \"$@\"";
    const CliRun run = RunProgram(
        {"/bin/sh", "-c", limited, "sh", TQ_CLI_PATH, "render", "--size", "6000x6000", "-o", path("out.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("6000 x 6000 pixels needs about 2.5 GiB of memory"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(the address-space limit (ulimit -v))"), std::string::npos) << run.err;
    EXPECT_TRUE(files().empty());
}

TEST_F(CliOutputTest, AnInterruptLeavesNoTemporary) {
    std::ofstream(path("shot.png")) << "old";
    // Interrupted at many moments of a render that writes a picture large
    // enough to take a while to encode: never a temporary left, and the old
    // file is either kept whole or replaced whole.
    const std::string frame = [&] {
        const CliRun run = RunTqfill("render", {"--size", "1500x1000", "-o", path("full.png")});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string bytes = slurp(path("full.png"));
        std::remove(path("full.png").c_str());
        return bytes;
    }();
    for (const int ms : {50, 150, 300, 450, 600, 800}) {
        SCOPED_TRACE(ms);
        std::vector<std::string> argv = {TQ_CLI_PATH, "render", "--size", "1500x1000", "-o", path("shot.png")};
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(child, SIGINT);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(files(), std::set<std::string>{"shot.png"});
        const std::string now = slurp(path("shot.png"));
        EXPECT_TRUE(now == "old" || now == frame) << now.size() << " bytes";
    }
}

} // namespace
} // namespace Tavrolin::Fill
