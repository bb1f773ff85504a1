// `tqfill sequence -o -`: the frames one whole PNG after another on standard
// output, in order, the same bytes as the frames written to files; Debian's
// ffmpeg reads the stream and decodes the files' pixels, frame by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/io/Png.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::PseudoTerminal;
using Test::RunProgram;
using Test::RunTqfill;
using Test::slurp;

class CliStream : public Test::TempDirTest {
protected:
    CliStream() : TempDirTest("tq-stream") {}

    // A keyed sequence over the built-in picture, whose transparent parts
    // take straight alpha through the pipe too.
    std::string sequence(const std::string& output) const {
        return std::string(TQ_CLI_PATH) +
               " sequence --size 40x24 -s 'Fill Type=Linear Gradient' -s 'Color 1=gold' -k 'Color 2@0=navy' "
               "-k 'Color 2@1=rgba(#FF000080)' -k 'Gradient End@0=10%,50%' -k 'Gradient End@1=100%,100%' "
               "--frames 5 --fps 4 -o " +
               output;
    }
};

TEST_F(CliStream, FramesPipedIntoFfmpegAreTheFramesWrittenToFiles) {
    constexpr int kFrames = 5, kWidth = 40, kHeight = 24;
    const CliRun files = RunProgram({"/bin/bash", "-c", sequence(path("f_%d.png"))});
    ASSERT_EQ(files.status, 0) << files.err;
    const CliRun stream = RunProgram({"/bin/bash", "-c", sequence("-") + " > " + path("stream.bin")});
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(stream.err, "");

    std::string concatenated;
    for (int n = 0; n < kFrames; ++n) concatenated += slurp(path("f_" + std::to_string(n) + ".png"));
    ASSERT_FALSE(concatenated.empty());
    EXPECT_TRUE(slurp(path("stream.bin")) == concatenated) << "the stream is not the files one after another";

    const CliRun ffmpeg = RunProgram({"/bin/bash", "-c",
                                      "set -o pipefail; " + sequence("-") +
                                          " | ffmpeg -nostdin -loglevel error -f image2pipe -i - -f rawvideo " +
                                          "-pix_fmt rgba " + path("decoded.rgba")});
    ASSERT_EQ(ffmpeg.status, 0) << ffmpeg.err;
    const std::string decoded = slurp(path("decoded.rgba"));
    const size_t frameBytes = size_t(kWidth) * kHeight * 4;
    ASSERT_EQ(decoded.size(), frameBytes * kFrames);
    for (int n = 0; n < kFrames; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ArgbImage file;
        std::string error;
        ASSERT_TRUE(ReadPng(path("f_" + std::to_string(n) + ".png"), file, error)) << error;
        ASSERT_EQ(file.width, kWidth);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* argb = file.pixel(x, y);
                const auto* rgba = reinterpret_cast<const std::uint8_t*>(decoded.data()) + frameBytes * size_t(n) +
                                   (size_t(y) * kWidth + size_t(x)) * 4;
                // Where a pixel is transparent its colour carries nothing.
                const bool same = rgba[3] == argb[0] &&
                                  (argb[0] == 0 || (rgba[0] == argb[1] && rgba[1] == argb[2] && rgba[2] == argb[3]));
                differing += same ? 0 : 1;
            }
        EXPECT_EQ(differing, 0);
    }
    // The keys show: the first and the last frame differ.
    EXPECT_NE(decoded.substr(0, frameBytes), decoded.substr(frameBytes * (kFrames - 1)));
}

TEST_F(CliStream, NeverToATerminalAndNotResumable) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const CliRun toTerminal =
        RunTqfill("sequence", {"--size", "8x8", "--frames", "2", "-o", "-"}, -1, {}, terminal.terminal());
    EXPECT_EQ(toTerminal.status, 2) << toTerminal.err;
    EXPECT_NE(toTerminal.err.find("terminal"), std::string::npos) << toTerminal.err;
    const CliRun resume = RunTqfill("sequence", {"--size", "8x8", "--frames", "2", "--skip-existing", "-o", "-"});
    EXPECT_EQ(resume.status, 2);
    EXPECT_NE(resume.err.find("--skip-existing needs frames in files"), std::string::npos) << resume.err;
    EXPECT_EQ(resume.out, "");
}

} // namespace
} // namespace Tavrolin::Fill
