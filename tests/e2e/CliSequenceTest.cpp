// `tqfill sequence` run as a user runs it: keyed values frame by frame, file
// names and ranges, chunks of a range, resuming, plates, failures and
// interrupts that keep the finished frames, the progress bar.
// Threads: tqfill sequence encodes and writes frames on threads of its own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/io/Png.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

// The process environment, which the interrupt test hands to posix_spawn so the child runs with
// the test's own variables.
extern char** environ;

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::RunProgram;
using Test::RunTqfill;
using Test::slurp;

class CliSequence : public Test::TempDirTest {
protected:
    CliSequence() : TempDirTest("tq-seq") {}
    // spawn runs any argv, which lets the write-failure tests start a shell. tqfill prefixes the
    // subcommand "sequence". errFd is passed on; the progress bar test gives a pseudo-terminal's
    // descriptor, and with the default -1 standard error comes back in CliRun::err.
    CliRun spawn(std::vector<std::string> argv, int errFd = -1) { return RunProgram(std::move(argv), errFd); }
    CliRun tqfill(std::vector<std::string> args, int errFd = -1) {
        return RunTqfill("sequence", std::move(args), errFd);
    }

    // 48 x 48 opaque noise: frames of it encode to more than 8000 bytes.
    void writeNoise(const std::string& name) {
        ArgbImage noise(48, 48);
        unsigned seed = 12345;
        // A fixed-seed linear congruential sequence, taking bits from 16 upward of each state. The
        // noise is the same on every run and barely compresses, which gives the PNG its size above
        // 8000 bytes.
        for (std::uint8_t& b : noise.pixels) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) noise.pixel(x, y)[0] = 255;
        std::string error;
        ASSERT_TRUE(WritePng(path(name), noise, error)) << error;
        // The write-failure tests rely on frames of this noise being too large for `ulimit -f 8`;
        // this assertion guards that size.
        ASSERT_GT(slurp(path(name)).size(), 8000u);
    }

    // An opaque input of varied colours: a Solid Color fill with Normal covers it.
    void writeOpaqueInput(const std::string& name, int w, int h) {
        ArgbImage input(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = input.pixel(x, y);
                // Byte 0 is alpha, always 255. The colour bytes change with x and y so that a fill
                // which did not fully cover the input would leave visible differences.
                p[0] = 255;
                p[1] = static_cast<std::uint8_t>(x * 37 + y * 11);
                p[2] = static_cast<std::uint8_t>(250 - x * 13);
                p[3] = static_cast<std::uint8_t>(y * 29);
            }
        std::string error;
        ASSERT_TRUE(WritePng(path(name), input, error)) << error;
    }
};

// Linear interpolation between two keys, with the value held before the first key and after the
// last. Example: frame 3 is at 0.25 + 3/4 = 1.0 s, so f = (1.0 - 0.5) / (1.5 - 0.5) = 0.5 and red
// = 0x20 + (0xA0 - 0x20) * 0.5 = 96. Frame 0 at 0.25 s clamps f to 0, giving #204060, and frame 6
// at 1.75 s clamps f to 1, giving #A030E0.
TEST_F(CliSequence, KeyedColourChangesLinearlyFromFrameToFrame) {
    writeOpaqueInput("in.png", 6, 4);
    // Keys at 0.5 s and 1.5 s; frames at 0.25 s + i / 4 s, so frame 0 lies
    // before the first key and frame 6 after the last.
    const double start = 0.25, fps = 4, t0 = 0.5, t1 = 1.5;
    const int c0[3] = {0x20, 0x40, 0x60}, c1[3] = {0xA0, 0x30, 0xE0};
    const CliRun run = tqfill({"-i", path("in.png"), "-s", "Fill Type=Solid Color", "-s", "Blend Mode=Normal", "-k",
                               "Solid Color@0.5=#204060", "--key", "Solid Color@1.5=#A030E0", "--frames", "7", "--fps",
                               "4", "--start", "0.25", "-o", path("frame_%03d.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Standard error is captured here rather than being a terminal, so no progress bar may appear.
    EXPECT_EQ(run.err.find("frames"), std::string::npos) << "no progress bar off a terminal: " << run.err;
    EXPECT_EQ(files(), (std::set<std::string>{"in.png", "frame_000.png", "frame_001.png", "frame_002.png",
                                              "frame_003.png", "frame_004.png", "frame_005.png", "frame_006.png"}));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const double t = start + i / fps;
        const double f = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", i);
        ArgbImage frame;
        std::string error;
        ASSERT_TRUE(ReadPng(path(name), frame, error)) << error;
        ASSERT_EQ(frame.width, 6);
        ASSERT_EQ(frame.height, 4);
        int wrong = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const std::uint8_t* p = frame.pixel(x, y);
                // The expected alpha is 255, because a Normal solid colour over an opaque input
                // stays opaque. Each colour channel is rounded the same way the test expects the
                // program to round.
                const int want[4] = {255, static_cast<int>(std::lround(c0[0] + (c1[0] - c0[0]) * f)),
                                     static_cast<int>(std::lround(c0[1] + (c1[1] - c0[1]) * f)),
                                     static_cast<int>(std::lround(c0[2] + (c1[2] - c0[2]) * f))};
                if ((p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != want[3]) && ++wrong <= 3)
                    ADD_FAILURE() << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ","
                                  << int(p[3]) << " instead of " << want[0] << "," << want[1] << "," << want[2] << ","
                                  << want[3];
            }
    }
}

// At 2 fps the four frames fall at 0, 0.5, 1 and 1.5 s. A pop-up has no values in between, so
// frames 0 and 1 hold Solid Color. From the key at 1 s on, frames 2 and 3 are the gradient.
TEST_F(CliSequence, PopUpKeysHoldTheEarlierChoice) {
    // Opaque input, Replace: the output is the fill itself. Solid red until the
    // key at 1 s, then a linear gradient of two stops (left pixel nearly the
    // first stop's colour); frames at 0, 0.5, 1 and 1.5 s.
    writeOpaqueInput("in.png", 8, 2);
    const CliRun run = tqfill({"-i",       path("in.png"),
                               "-s",       "Blend Mode=Replace",
                               "-s",       "Solid Color=#FF0000",
                               "-s",       "Color 1=#0000FF",
                               "-s",       "Stop 2=100",
                               "-s",       "Color 2=#00FF00",
                               "-k",       "Fill Type@0=Solid Color",
                               "-k",       "Fill Type@1=Linear Gradient",
                               "--frames", "4",
                               "--fps",    "2",
                               "-o",       path("f%d.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const bool solid[4] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ArgbImage frame;
        std::string error;
        ASSERT_TRUE(ReadPng(path("f" + std::to_string(i) + ".png"), frame, error)) << error;
        const std::uint8_t* left = frame.pixel(0, 0);
        // In the solid frames byte 1, red, is full and byte 3, blue, is 0. In the gradient frames
        // the left pixel is close to Color 1, which is blue.
        if (solid[i]) {
            EXPECT_EQ(left[1], 255);
            EXPECT_EQ(left[3], 0);
        } else {
            EXPECT_LE(left[1], 2);
            EXPECT_GE(left[3], 200);
        }
    }
}

TEST_F(CliSequence, FileNamesFollowThePatternAndTheRange) {
    struct Row {
        const char* name;
        const char* pattern;
        const char* frames;
        std::set<std::string> files;
    };
    const Row rows[] = {
        {"plain %d", "a%d.png", "3", {"a0.png", "a1.png", "a2.png"}},
        {"zero-padded width over a range", "b_%04d.png", "9-11", {"b_0009.png", "b_0010.png", "b_0011.png"}},
        {"a width without the 0 flag pads with zeros too", "c%3d.png", "1", {"c000.png"}},
        {"numbers wider than the width", "d%01d.png", "9-10", {"d9.png", "d10.png"}},
        {"a run of #", "e_###.png", "98-101", {"e_098.png", "e_099.png", "e_100.png", "e_101.png"}},
        {"a range of one frame", "f_####.png", "1051-1051", {"f_1051.png"}},
        {"# beside a %d is text", "g#%d.png", "1", {"g#0.png"}},
        {"percent sign", "h%%_%d.png", "1", {"h%_0.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // "--frames N" numbers the frames 0 to N-1, while "A-B" covers A to B inclusive. The
        // pattern's %d, width or run of # gives the file names.
        const CliRun run = tqfill({"--size", "3x2", "--frames", row.frames, "-o", path(row.pattern)});
        ASSERT_EQ(run.status, 0) << run.err;
        // The folder must hold exactly this row's files. That works only because each row deletes
        // its frames afterwards, at the remove below.
        EXPECT_EQ(files(), row.files);
        for (const std::string& f : row.files) {
            ArgbImage frame;
            std::string error;
            EXPECT_TRUE(ReadPng(path(f), frame, error)) << error;
            EXPECT_EQ(frame.width, 3);
            std::remove(path(f).c_str());
        }
    }
}

// A chunk rendered alone must match the same frames of the full run byte for byte. Frame 4 of the
// chunk has to be timed as frame 4 of the whole sequence, at 0.1 s + 4 * 1001/30000 s, and not
// from the chunk's own first frame.
TEST_F(CliSequence, AChunkOfARangeIsTheWholeRangesFramesByteForByte) {
    // Keys that change every frame, a ratio rate and a start that is not 0:
    // a chunk that timed its frames from its own first one would differ.
    const std::vector<std::string> common = {"--size",  "32x24",
                                             "--fps",   "30000/1001",
                                             "--start", "0.1",
                                             "-s",      "Fill Type=Radial Gradient",
                                             "-k",      "Radial Radius@0=2",
                                             "-k",      "Radial Radius@0.5=30",
                                             "-k",      "Color 1@0=#FF0000",
                                             "-k",      "Color 1@0.5=#00FFFF"};
    const auto run = [&](const std::string& frames, const std::string& pattern) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--frames", frames, "-o", path(pattern)});
        return tqfill(args);
    };
    const CliRun whole = run("12", "whole_%02d.png");
    ASSERT_EQ(whole.status, 0) << whole.err;
    // "##" pads to two digits, like "%02d" in the whole run, so both runs give the same numbers in
    // their names.
    const CliRun chunk = run("4-7", "chunk_##.png");
    ASSERT_EQ(chunk.status, 0) << chunk.err;
    std::set<std::string> chunkFiles;
    for (const std::string& f : files())
        if (f.rfind("chunk_", 0) == 0) chunkFiles.insert(f);
    EXPECT_EQ(chunkFiles, (std::set<std::string>{"chunk_04.png", "chunk_05.png", "chunk_06.png", "chunk_07.png"}));
    for (int n = 4; n <= 7; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        // Two-digit names to match both patterns: for example, 4 becomes "04".
        const std::string digits = (n < 10 ? "0" : "") + std::to_string(n);
        const std::string frame = slurp(path("whole_" + digits + ".png"));
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(slurp(path("chunk_" + digits + ".png")), frame);
        // The keys reach every frame: each differs from the one before it.
        const std::string before = (n - 1 < 10 ? "0" : "") + std::to_string(n - 1);
        // Comparing with frame n-1 shows that the keys change the output on every frame. Without
        // this check, a run that ignored keys would still make the chunk and the whole run equal.
        EXPECT_NE(slurp(path("whole_" + before + ".png")), frame);
    }
}

TEST_F(CliSequence, SkipExistingRendersOnlyTheMissingFrames) {
    const std::vector<std::string> args = {"--size",   "16x8",
                                           "-s",       "Fill Type=Linear Gradient",
                                           "-k",       "Stop 2@0=10",
                                           "-k",       "Stop 2@1=90",
                                           "--fps",    "5",
                                           "--frames", "0-5",
                                           "-o",       path("s%d.png")};
    // The frames of a first full run are kept as reference. Rendering is expected to be
    // deterministic, so the frames redone later must equal them.
    ASSERT_EQ(tqfill(args).status, 0);
    std::string original[6];
    for (int n = 0; n < 6; ++n) original[n] = slurp(path("s" + std::to_string(n) + ".png"));
    std::remove(path("s1.png").c_str());
    std::remove(path("s4.png").c_str());
    // s2.png holds no picture at all. --skip-existing still counts it as done and leaves it
    // untouched, because only its presence is checked.
    std::ofstream(path("s2.png")) << "kept as it is";

    std::vector<std::string> resume = args;
    resume.insert(resume.end(), {"--skip-existing", "-v"});
    const CliRun run = tqfill(resume);
    ASSERT_EQ(run.status, 0) << run.err;
    // Of six frames, s1 and s4 were removed, so 4 are skipped and 2 rendered; -v produces this
    // summary line.
    EXPECT_NE(run.err.find("4 frames are there already and skipped; rendering 2"), std::string::npos) << run.err;
    EXPECT_EQ(files(), (std::set<std::string>{"s0.png", "s1.png", "s2.png", "s3.png", "s4.png", "s5.png"}));
    EXPECT_EQ(slurp(path("s1.png")), original[1]);
    EXPECT_EQ(slurp(path("s4.png")), original[4]);
    EXPECT_EQ(slurp(path("s2.png")), "kept as it is");
    EXPECT_EQ(slurp(path("s0.png")), original[0]);

    // Every frame there: nothing is loaded (not even a module that is not
    // there), nothing changes, and that is success.
    resume.insert(resume.end(), {"--module", path("none.so")});
    const CliRun done = tqfill(resume);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.err.find("all 6 frames are there already; nothing to render"), std::string::npos) << done.err;
    EXPECT_EQ(slurp(path("s2.png")), "kept as it is");

    // Without the flag every frame is rendered again.
    ASSERT_EQ(tqfill(args).status, 0);
    EXPECT_EQ(slurp(path("s2.png")), original[2]);
}

// Multiplying by white leaves each plate as it is, so frame n must equal plate n channel by
// channel. The largest value is 230 + 3 + 6 = 239, which still fits in a byte.
TEST_F(CliSequence, PlatesRenderFrameNOverInputPictureN) {
    // White multiplied with a picture leaves it as it is: frame n is plate n.
    const std::uint8_t colours[3][3] = {{200, 10, 30}, {5, 180, 90}, {60, 70, 230}};
    for (int n = 2; n <= 4; ++n) {
        ArgbImage plate(4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = plate.pixel(x, y);
                p[0] = 255;
                for (int c = 0; c < 3; ++c) p[1 + c] = static_cast<std::uint8_t>(colours[n - 2][c] + x + 3 * y);
            }
        std::string error;
        // The names p_0002 to p_0004 match the four-# run of the input pattern "p_####.png".
        ASSERT_TRUE(WritePng(path("p_000" + std::to_string(n) + ".png"), plate, error)) << error;
    }
    const std::vector<std::string> args = {"-i", path("p_####.png"),    "-s",       "Solid Color=#FFFFFF",
                                           "-s", "Blend Mode=Multiply", "--frames", "2-4",
                                           "-o", path("o%d.png")};
    const CliRun run = tqfill(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ArgbImage frame;
        std::string error;
        ASSERT_TRUE(ReadPng(path("o" + std::to_string(n) + ".png"), frame, error)) << error;
        ASSERT_EQ(frame.width, 4);
        ASSERT_EQ(frame.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(frame.pixel(x, y)[1 + c], colours[n - 2][c] + x + 3 * y) << x << "," << y << " " << c;
    }

    // A missing plate is named before anything is rendered; with
    // --skip-existing only the plates of the frames to render are needed.
    ASSERT_EQ(std::rename(path("p_0003.png").c_str(), path("away.png").c_str()), 0);
    std::remove(path("o2.png").c_str());
    std::remove(path("o4.png").c_str());
    const CliRun missing = tqfill(args);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no input frame 3: " + path("p_0003.png")), std::string::npos) << missing.err;
    EXPECT_EQ(files(), (std::set<std::string>{"p_0002.png", "p_0004.png", "away.png", "o3.png"}));
    std::vector<std::string> resume = args;
    resume.push_back("--skip-existing");
    // With --skip-existing frame 3 is already there, so its missing plate is not needed, and only
    // frames 2 and 4 are rendered.
    const CliRun resumed = tqfill(resume);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(files(), (std::set<std::string>{"p_0002.png", "p_0004.png", "away.png", "o2.png", "o3.png", "o4.png"}));

    // A plate of another size stops the run there, the frames before it kept.
    ArgbImage wide(5, 3);
    std::string error;
    ASSERT_TRUE(WritePng(path("p_0003.png"), wide, error)) << error;
    for (const char* f : {"o2.png", "o3.png", "o4.png"}) std::remove(path(f).c_str());
    const CliRun sized = tqfill(args);
    EXPECT_EQ(sized.status, 2);
    EXPECT_NE(sized.err.find("input frame 3 (" + path("p_0003.png") + ") is 5 x 3 pixels, not 4 x 3"),
              std::string::npos)
        << sized.err;
    EXPECT_EQ(files(), (std::set<std::string>{"p_0002.png", "p_0003.png", "p_0004.png", "away.png", "o2.png"}));
}

TEST_F(CliSequence, WrongArgumentsExitWithTwoAndLeaveTheFolderAsItWas) {
    std::ofstream(path("frame_0001.png")) << "an earlier frame";
    // A folder named like frame 3's output: any row whose frames include 3 has to treat it as a
    // name already taken.
    ASSERT_EQ(mkdir(path("frame_0003.png").c_str(), 0700), 0);
    std::string error;
    // A one-frame plate sequence for the plate rows: plate_0 exists and no plate_1 does.
    ASSERT_TRUE(WritePng(path("plate_0.png"), ArgbImage(3, 2), error)) << error;
    // The folder's contents before all rows. No row may add to them, remove from them or change
    // them, including folders a run might create.
    const std::set<std::string> before = files();
    const std::string pattern = path("frame_%04d.png");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        bool usage; // a mistake in the command line: the hint at --help follows
    };
    const Row rows[] = {
        {"pattern without a number", {"--frames", "2", "-o", path("frame.png")}, "no place for the frame number", true},
        {"two %d", {"--frames", "2", "-o", path("f%d_%d.png")}, "more than one %d", true},
        {"two runs of #", {"--frames", "2", "-o", path("f##_##.png")}, "more than one run of #", true},
        {"%s", {"--frames", "2", "-o", path("f%s%d.png")}, "neither %d nor %%", true},
        {"a flag other than 0", {"--frames", "2", "-o", path("f%-4d.png")}, "neither %d nor %%", true},
        {"a lone % at the end", {"--frames", "2", "-o", path("f%d%")}, "neither %d nor %%", true},
        {"a width of three digits", {"--frames", "2", "-o", path("f%100d.png")}, "two digits", true},
        {"the number in the folder", {"--frames", "2", "-o", dir + "%d/f.png"}, "folder", true},
        {"not a .png", {"--frames", "2", "-o", path("f%d.jpg")}, ".png", true},
        {"a folder on a file", {"--frames", "2", "-o", path("frame_0001.png/f%d.png")}, "Not a directory", false},
        {"a frame's name taken by a folder", {"--frames", "5", "-o", pattern}, "frame_0003.png exists", false},
        {"... also when existing frames are skipped",
         {"--frames", "5", "--skip-existing", "-o", pattern},
         "frame_0003.png exists",
         false},
        {"key without a time",
         {"-k", "Solid Color=#000000", "--frames", "2", "-o", pattern},
         "NAME@SECONDS=VALUE",
         true},
        {"key time before 0",
         {"-k", "Solid Color@-1=#000000", "--frames", "2", "-o", pattern},
         "wrong time \"-1\"",
         true},
        {"key for no parameter",
         {"-k", "Fill Colour@1=#000000", "--frames", "2", "-o", pattern},
         "no parameter named \"Fill Colour\"",
         true},
        {"set and key of one parameter",
         {"-s", "Solid Color=#000000", "-k", "Solid Color@1=#FFFFFF", "--frames", "2", "-o", pattern},
         "both by --set and by --key",
         true},
        {"no frames", {"--frames", "0", "-o", pattern}, "wrong frames \"0\"", true},
        {"a range backwards", {"--frames", "7-3", "-o", pattern}, "the first frame after the last", true},
        {"a range with a sign", {"--frames", "-3-7", "-o", pattern}, "wrong frames", true},
        {"no --frames", {"-o", pattern}, "--frames N or --frames A-B", true},
        {"no output", {"--frames", "2"}, "-o PATTERN", true},
        {"frame rate 0", {"--fps", "0", "--frames", "2", "-o", pattern}, "wrong frame rate", true},
        {"a ratio over 0", {"--fps", "30000/0", "--frames", "2", "-o", pattern}, "wrong frame rate", true},
        {"start before 0", {"--start", "-2", "--frames", "2", "-o", pattern}, "wrong start", true},
        {"a clock that overflows", {"--fps", "1000", "--frames", "99999000-99999001", "-o", pattern}, "too late", true},
        {"compression level 10", {"--compression", "10", "--frames", "2", "-o", pattern}, "10", true},
        {"an unknown filter", {"--compression", "1:best", "--frames", "2", "-o", pattern}, "1:best", true},
        {"a plate pattern with its first frame missing",
         {"-i", path("plate_#.png"), "--frames", "0-1", "-o", pattern},
         "no input frame 1: ",
         false},
        {"frames written over their own plates",
         {"-i", path("plate_%d.png"), "--frames", "1", "-o", path("plate_%d.png")},
         "over its own input frame",
         true},
        {"input and size at once",
         {"-i", path("x.png"), "--size", "4x4", "--frames", "2", "-o", pattern},
         "exclude",
         true},
        {"missing input", {"-i", path("none.png"), "--frames", "2", "-o", pattern}, "none.png", false},
        {"module that is not there", {"--module", path("none.so"), "--frames", "2", "-o", pattern}, "none.so", false},
        {"unknown option", {"--frames", "2", "--fsp", "30", "-o", pattern}, "unknown option --fsp", true},
    };
    // Every row must fail with status 2 and the expected message. The --help hint must appear
    // exactly when usage is true, and nothing may go to standard output or into the folder.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = tqfill(row.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Run 'tqfill sequence --help'") != std::string::npos, row.usage) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(files(), before);
        EXPECT_EQ(slurp(path("frame_0001.png")), "an earlier frame");
    }
}

TEST_F(CliSequence, AMissingFolderIsMadeAndTakenBackWhenNoFrameLandsInIt) {
    const CliRun made = tqfill({"--size", "4x4", "--frames", "2", "-o", path("shot/a/f_%d.png")});
    ASSERT_EQ(made.status, 0) << made.err;
    // The two missing folders are created. Bytes 1 to 3 of a PNG file are the letters "PNG", which
    // shows a real picture was written.
    EXPECT_EQ(slurp(path("shot/a/f_1.png")).substr(1, 3), "PNG");
    // A run that fails before its first frame leaves no folder it made.
    const CliRun failed =
        tqfill({"--size", "4x4", "--frames", "2", "--module", path("none.so"), "-o", path("new/deep/f_%d.png")});
    EXPECT_EQ(failed.status, 2);
    // The failing run created new/deep for its frames, but no frame landed there, so both folders
    // are removed again and only shot remains.
    EXPECT_EQ(files(), std::set<std::string>{"shot"});
    // ... and keeps a folder that was there before it.
    const CliRun again =
        tqfill({"--size", "4x4", "--frames", "2", "--module", path("none.so"), "-o", path("shot/b/f_%d.png")});
    EXPECT_EQ(again.status, 2);
    struct stat info {};
    EXPECT_EQ(stat(path("shot/a").c_str(), &info), 0);
    // shot already existed and must be kept. shot/b was created by the failing run and must be
    // gone.
    EXPECT_NE(stat(path("shot/b").c_str(), &info), 0);
}

TEST_F(CliSequence, AWriteFailureKeepsTheFramesBeforeIt) {
    // Frame 0 (white over the noise) is a small file; from 0.5 s on white is
    // multiplied with the noise, which leaves it as it is: files larger than
    // the limit the shell sets, as on a full disk, so writing frame 1 fails.
    writeNoise("noise.png");
    std::ofstream(path("f1.png")) << "an earlier frame";

    // Ignoring SIGXFSZ turns the limit into a failing write.
    const std::string command =
        "trap '' XFSZ; ulimit -f 8; exec \"$0\" sequence -i \"$1\" -s 'Solid Color=#FFFFFF' "
        "-k 'Blend Mode@0=Normal' -k 'Blend Mode@0.5=Multiply' --fps 2 --frames 3 -o \"$2\"";
    const CliRun run = spawn({"/bin/sh", "-c", command, TQ_CLI_PATH, path("noise.png"), path("f%d.png")});
    // Frame 0, white in Normal mode, is small enough to write. Frame 1 at 0.5 s multiplies white
    // with the noise, gives the noise back, and exceeds the limit. The run must stop there with
    // status 2 and name the file it could not write.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("cannot write " + path("f1.png")), std::string::npos) << run.err;
    // Frame 0 is in place, whole; frame 1's file is the one that was there;
    // no temporary is left.
    EXPECT_EQ(files(), (std::set<std::string>{"noise.png", "f0.png", "f1.png"}));
    ArgbImage frame;
    std::string error;
    ASSERT_TRUE(ReadPng(path("f0.png"), frame, error)) << error;
    EXPECT_EQ(frame.width, 48);
    // Byte 1, red, at the far corner is 255, because frame 0 is plain white.
    EXPECT_EQ(frame.pixel(47, 47)[1], 255);
    EXPECT_EQ(slurp(path("f1.png")), "an earlier frame");
}

// A plate of the wrong size stops the run at frame 1 while frame 0's write
// fails (too large for the limit): the error line names both.
TEST_F(CliSequence, AFailedWriteIsSaidBesideWhatStoppedTheRun) {
    // Plate 0 is noise, so frame 0, multiplied by white, is too large to write. Plate 1 is 4 x 4
    // instead of 48 x 48, so frame 1 stops the run.
    writeNoise("plate_0.png");
    std::string error;
    ASSERT_TRUE(WritePng(path("plate_1.png"), ArgbImage(4, 4), error)) << error;
    const std::string command =
        "trap '' XFSZ; ulimit -f 8; exec \"$0\" sequence -i \"$1\" -s 'Solid Color=#FFFFFF' "
        "-s 'Blend Mode=Multiply' --frames 2 -o \"$2\"";
    const CliRun run = spawn({"/bin/sh", "-c", command, TQ_CLI_PATH, path("plate_%d.png"), path("f%d.png")});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("tqfill sequence: input frame 1 (" + path("plate_1.png") + ") is 4 x 4 pixels"),
              std::string::npos)
        << run.err;
    // Both failures appear in a single error line: the size mismatch first, then "; cannot write"
    // with the path of frame 0.
    EXPECT_NE(run.err.find("; cannot write " + path("f0.png") + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(0 of 2 frames written)\n"), std::string::npos) << run.err;
    // No frame was written, so only the two plates remain.
    EXPECT_EQ(files(), (std::set<std::string>{"plate_0.png", "plate_1.png"}));
}

TEST_F(CliSequence, AnInterruptLeavesOnlyCompleteFrames) {
    std::string args[] = {TQ_CLI_PATH, "sequence", "--size", "64x64", "--frames", "100000", "-o", path("i%d.png")};
    // posix_spawn takes non-const char* pointers, hence data() on strings that are not const. args
    // must outlive the spawn call, and the list ends in nullptr.
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                    args[5].data(), args[6].data(), args[7].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error, descriptor 2, goes to /dev/null, so its messages cannot fill a
    // pipe that nobody reads.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, TQ_CLI_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Interrupted once a few frames are in place (at most 20 s of waiting).
    const auto frames = [&] {
        int n = 0;
        // Output files begin with 'i', so this counts frames in the folder.
        for (const std::string& f : files()) n += f[0] == 'i';
        return n;
    };
    // The folder is polled every 5 ms, at most 4000 times (20 s), until 3 frames exist. 100000
    // frames ensure the run is still going when it is interrupted.
    for (int wait = 0; wait < 4000 && frames() < 3; ++wait) usleep(5000);
    EXPECT_GE(frames(), 3);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end by SIGINT itself, not by a normal exit, once it has been interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // Every file there is a frame's, whole: no temporary, nothing cut short.
    const std::set<std::string> left = files();
    EXPECT_GE(left.size(), 3u);
    EXPECT_LT(left.size(), 100000u);
    for (const std::string& f : left) {
        SCOPED_TRACE(f);
        // Every file left must be a frame whose whole picture reads back at 64 x 64 pixels.
        EXPECT_EQ(f[0], 'i');
        ArgbImage frame;
        std::string error;
        EXPECT_TRUE(ReadPng(path(f), frame, error)) << error;
        EXPECT_EQ(frame.width, 64);
        EXPECT_EQ(frame.height, 64);
    }
}

TEST_F(CliSequence, ProgressBarOnATerminalOnly) {
    Fill::Test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // Standard error of this run is the pseudo-terminal's terminal side, so the program sees a
    // terminal and draws its bar.
    const CliRun run = tqfill({"--size", "4x3", "--frames", "3", "-o", path("p%d.png")}, pty.terminal());
    pty.closeTerminal();
    const std::string shown = pty.readAll();
    ASSERT_EQ(run.status, 0) << shown;
    EXPECT_NE(shown.find("] 0/3 frames"), std::string::npos) << shown;
    // The bar is redrawn in place with '\r'. When all 3 frames are done it is 30 '#' wide and
    // shows "3/3 frames".
    EXPECT_NE(shown.find("\r[" + std::string(30, '#') + "] 3/3 frames"), std::string::npos) << shown;
    EXPECT_EQ(files(), (std::set<std::string>{"p0.png", "p1.png", "p2.png"}));

    // The same run with standard error in a file draws nothing.
    const CliRun quiet = tqfill({"--size", "4x3", "--frames", "3", "-o", path("p%d.png")});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    // The same run with err captured contains neither a bar nor a carriage return.
    EXPECT_EQ(quiet.err.find("frames"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find('\r'), std::string::npos) << quiet.err;
}

TEST_F(CliSequence, Help) {
    const CliRun help = tqfill({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tqfill sequence", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("NAME@SECONDS=VALUE"), std::string::npos);
    EXPECT_EQ(help.err, "");
    // --help prints usage to standard output, exits with 0 and writes no file.
    EXPECT_EQ(files(), std::set<std::string>{});
}

} // namespace
} // namespace Tavrolin::Fill
