// The capture of standard output: every way of writing to it, a program run
// meanwhile, nesting, and standard output put back as it was.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "support/CaptureStdout.h"
#include "support/CliRun.h"

namespace Tavrolin::Fill {
namespace {

namespace TS = ::Tavrolin::Fill::Test;

TEST(CaptureStdout, TakesEveryWayOfWritingAndAProgramRunMeanwhile) {
    TS::CaptureStdout capture;
    std::printf("printf ");
    std::cout << "cout ";
    std::fflush(stdout); // the next write bypasses the stdio buffer
    ASSERT_EQ(write(STDOUT_FILENO, "write ", 6), 6);
    // The program is given the process's standard output as its own.
    const TS::CliRun child = TS::RunProgram({"/bin/echo", "child"}, -1, {}, STDOUT_FILENO);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(capture.text(), "printf cout write child\n");
    EXPECT_EQ(capture.text(), "printf cout write child\n") << "a second call gives the same text";
}

TEST(CaptureStdout, NestedCapturesEndInReverseOrderAndPutStandardOutputBack) {
    struct stat before {
    }, after{};
    ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
    std::string inner, outer;
    {
        TS::CaptureStdout o;
        std::printf("outer 1 ");
        {
            TS::CaptureStdout i;
            std::printf("inner");
            inner = i.text();
        }
        std::printf("outer 2");
        outer = o.text();
    }
    EXPECT_EQ(inner, "inner");
    EXPECT_EQ(outer, "outer 1 outer 2");
    ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// A program started during a capture holds no descriptor of it beyond its
// standard output: the real one saved aside would keep a reader of it waiting.
TEST(CaptureStdout, AProgramStartedMeanwhileGetsNoOtherDescriptorOfIt) {
    const TS::CliRun outside = TS::RunProgram({"/bin/ls", "/proc/self/fd"});
    TS::CliRun inside;
    {
        TS::CaptureStdout capture;
        inside = TS::RunProgram({"/bin/ls", "/proc/self/fd"});
    }
    ASSERT_EQ(outside.status, 0) << outside.err;
    EXPECT_EQ(inside.out, outside.out);
}

} // namespace
} // namespace Tavrolin::Fill
