// Frame ranges, rates, the host's clock and file name patterns of a sequence.

#include "host/io/FrameRange.h"

#include <gtest/gtest.h>

#include <string>

namespace Tavrolin::Fill {
namespace {

// A single number N is a count of frames from 0, so "30" gives 0 to 29. "A-B" is inclusive at both
// ends, so "7-7" is one frame.
TEST(FrameRange, ParsesCountsAndInclusiveRanges) {
    struct Row {
        const char* text;
        long first, last;
    };
    const Row rows[] = {
        {"1", 0, 0},
        {"30", 0, 29},
        {"1000000", 0, 999999},
        {"0-0", 0, 0},
        {"1051-1100", 1051, 1100},
        {"7-7", 7, 7},
        {"99999998-99999999", 99999998, 99999999},
        {"0010-0012", 10, 12}, // leading zeros are still decimal
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The range starts at -5 so that a field the parser did not set would show up as a
        // mismatch.
        FrameRange range{-5, -5};
        std::string error;
        ASSERT_TRUE(ParseFrameRange(row.text, range, error)) << error;
        EXPECT_EQ(range.first, row.first);
        EXPECT_EQ(range.last, row.last);
    }
}

TEST(FrameRange, RefusesWhatIsNotARangeAndKeepsTheOldValue) {
    struct Row {
        const char* text;
        const char* why;
    };
    // "0" and "1000001" are counts outside 1 to 1000000, and "0-1000000" is 1000001 frames. The
    // 20-digit number, a leading space and a plus sign are each refused as not a whole number.
    const Row rows[] = {
        {"", "not a whole number"},
        {"0", "not from 1 to 1000000 frames"},
        {"1000001", "not from 1 to 1000000 frames"},
        {"-5", "not two whole numbers"},
        {"5-", "not two whole numbers"},
        {"1-2-3", "not two whole numbers"},
        {" 5", "not a whole number"},
        {"+5", "not a whole number"},
        {"1e3", "not a whole number"},
        {"12-10", "the first frame after the last"},
        {"0-100000000", "a frame number above 99999999"},
        {"0-1000000", "more than 1000000 frames"},
        {"99999999999999999999", "not a whole number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The range is preset to {3, 4}, and every refusal must leave it exactly so.
        FrameRange range{3, 4};
        std::string error;
        EXPECT_FALSE(ParseFrameRange(row.text, range, error));
        EXPECT_NE(error.find(std::string("wrong frames \"") + row.text + "\": " + row.why), std::string::npos) << error;
        // Each message also carries the example "such as 1051-1100" after the reason.
        EXPECT_NE(error.find("such as 1051-1100"), std::string::npos) << error;
        EXPECT_EQ(range.first, 3);
        EXPECT_EQ(range.last, 4);
    }
}

TEST(FrameRate, ParsesNumbersAndRatiosInLowestTerms) {
    struct Row {
        const char* text;
        long num, den;
    };
    // A decimal is read as a ratio over a power of ten and then reduced: 23.976 is 23976/1000, and
    // dividing both by 8 gives 2997/125. A written ratio is reduced too, so 60/2 becomes 30/1.
    const Row rows[] = {
        {"30", 30, 1},
        {"24", 24, 1},
        {"29.97", 2997, 100},
        {"23.976", 2997, 125},
        {"25.0", 25, 1},
        {"0.001", 1, 1000},
        {"1000", 1000, 1},
        {"30000/1001", 30000, 1001},
        {"24000/1001", 24000, 1001},
        {"60/2", 30, 1},
        {"1/1000", 1, 1000},
        {"2000/2", 1000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        FrameRate rate;
        std::string error;
        ASSERT_TRUE(ParseFrameRate(row.text, rate, error)) << error;
        EXPECT_EQ(rate.num, row.num);
        EXPECT_EQ(rate.den, row.den);
    }
}

TEST(FrameRate, RefusesRatesOutsideTheRangeOrNotWritten) {
    // "0.0009", "1000.001", "1001" and "1/1001" lie outside the accepted 0.001 to 1000 frames a
    // second. The rest are malformed numbers or ratios.
    const char* const rows[] = {"",    "0",   "0.0", "0.0009", "1000.001", "1001", "1/1001", "30000/0",
                                "0/5", "-30", "30.", ".5",     "29.9700",  "1e2",  "30/1.5", "30 ",
                                "/30", "30/", "nan", "inf",    "3/4/5",    "1,5"};
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        FrameRate rate{7, 3};
        std::string error;
        EXPECT_FALSE(ParseFrameRate(text, rate, error));
        // The error must begin with the quoted text. The preset 7/3 must survive every refusal.
        EXPECT_EQ(error.rfind(std::string("wrong frame rate \"") + text + "\"", 0), 0u) << error;
        EXPECT_EQ(rate.num, 7);
        EXPECT_EQ(rate.den, 3);
    }
}

TEST(FrameClock, PutsFrameNAtStartPlusNTimesDenOverNum) {
    struct Row {
        const char* name;
        FrameRate rate;
        double start;
        long frame;
        // Worked by hand from the rule: scale num*K, a frame den*K, K = ceil(1000/den).
        std::uint32_t scale;
        std::int32_t step, ticks;
    };
    // With K = ceil(1000 / den): 30 fps has K 1000, so scale 30000 and 1000 ticks a frame, and
    // frame 1 from 2 s is 2 x 30000 + 1000 = 61000. 30000/1001 has K 1, so frame 1051 is 1051 x
    // 1001 = 1052051. 29.97 has K 10, so scale 29970.
    const Row rows[] = {
        {"30 fps", {30, 1}, 0, 10, 30000, 1000, 10000},
        {"30 fps from 2 s", {30, 1}, 2, 1, 30000, 1000, 61000},
        {"29.97", {2997, 100}, 0, 3, 29970, 1000, 3000},
        {"30000/1001", {30000, 1001}, 0, 1051, 30000, 1001, 1052051},
        {"30000/1001 from 1 s", {30000, 1001}, 1, 2, 30000, 1001, 32002},
        {"0.001 fps", {1, 1000}, 0, 2, 1, 1000, 2000},
        {"start rounded to a tick", {30, 1}, 1.0 / 3.0 + 1e-9, 0, 30000, 1000, 10000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameClock clock;
        std::string error;
        ASSERT_TRUE(MakeFrameClock(row.rate, row.start, row.frame, clock, error)) << error;
        // The near-check that follows allows half a tick, the most that rounding the start to a
        // whole tick can move the time.
        EXPECT_EQ(clock.timeScale, row.scale);
        EXPECT_EQ(clock.frameTicks, row.step);
        EXPECT_EQ(clock.ticks(row.frame), row.ticks);
        // The seconds the host sees are start + n * den / num.
        EXPECT_NEAR(double(clock.ticks(row.frame)) / clock.timeScale,
                    row.start + double(row.frame) * row.rate.den / row.rate.num, 0.5 / clock.timeScale);
    }
}

// The test expects the scale and the ticks to be the same whether the clock is made for frame 1100
// or 5000, so two chunks of one run agree on shared frames.
TEST(FrameClock, AFramesTimeDoesNotDependOnTheRangeItIsIn) {
    // The clock is made for the last frame asked for; frame 1075 must get the
    // same ticks whether the run ends at 1100 or at 5000.
    const FrameRate rate{30000, 1001};
    FrameClock chunk, whole;
    std::string error;
    ASSERT_TRUE(MakeFrameClock(rate, 0.5, 1100, chunk, error)) << error;
    ASSERT_TRUE(MakeFrameClock(rate, 0.5, 5000, whole, error)) << error;
    EXPECT_EQ(chunk.timeScale, whole.timeScale);
    EXPECT_EQ(chunk.ticks(1075), whole.ticks(1075));
}

TEST(FrameClock, RefusesAFrameBeyondTheHostsClock) {
    struct Row {
        const char* name;
        FrameRate rate;
        double start;
        long last;
    };
    const Row rows[] = {
        // 2147483647 / 1000 ticks a frame: frame 2147483 fits, 2147484 does not.
        {"30 fps, frame 2147484", {30, 1}, 0, 2147484},
        {"30000/1001, frame 2145339", {30000, 1001}, 0, 2145339},
        {"a start too late", {1000, 1}, 2147.484, 0},
        {"a negative start", {30, 1}, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameClock clock;
        std::string error;
        EXPECT_FALSE(MakeFrameClock(row.rate, row.start, row.last, clock, error));
        EXPECT_NE(error.find("too late for the host's clock"), std::string::npos) << error;
    }
    FrameClock clock;
    std::string error;
    // These are the largest last frames that still fit in the host's clock, one below each refused
    // row.
    EXPECT_TRUE(MakeFrameClock({30, 1}, 0, 2147483, clock, error)) << error;
    EXPECT_TRUE(MakeFrameClock({30000, 1001}, 0, 2145338, clock, error)) << error;
}

TEST(FramePattern, NamesFrames) {
    struct Row {
        const char* pattern;
        long frame;
        const char* name;
    };
    // %Nd pads with zeros to width N even without a leading 0, while %0d adds no padding. A run of
    // # pads to its own length. %% is a literal percent. A # counts as text when a %d is present.
    // text() gives the pattern back unchanged.
    const Row rows[] = {
        {"frame_%d.png", 7, "frame_7.png"},
        {"frame_%d.png", 1051, "frame_1051.png"},
        {"frame_%04d.png", 7, "frame_0007.png"},
        {"frame_%04d.png", 12345, "frame_12345.png"},
        {"frame_%4d.png", 7, "frame_0007.png"}, // zeros, never spaces
        {"frame_%10d.png", 42, "frame_0000000042.png"},
        {"frame_%0d.png", 42, "frame_42.png"},
        {"frame_####.png", 7, "frame_0007.png"},
        {"frame_#.png", 1051, "frame_1051.png"},
        {"#.png", 3, "3.png"},
        {"out/f.#####", 12, "out/f.00012"},
        {"100%%_%03d.png", 5, "100%_005.png"},
        {"take#2_%03d.png", 5, "take#2_005.png"}, // a # is text where there is a %d
        {"a%%b/c_%d", 0, "a%b/c_0"},
        {"%d", 9, "9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        FramePattern pattern;
        std::string error;
        ASSERT_TRUE(FramePattern::parse(row.pattern, pattern, error)) << error;
        EXPECT_EQ(pattern.name(row.frame), row.name);
        EXPECT_EQ(pattern.text(), row.pattern);
        EXPECT_TRUE(FramePattern::isNumbered(row.pattern));
    }
}

TEST(FramePattern, RefusesPatternsWithoutOnePlaceForTheNumber) {
    struct Row {
        const char* pattern;
        const char* why;
    };
    const Row rows[] = {
        {"frame.png", "no place for the frame number"},
        {"100%%.png", "no place for the frame number"},
        {"", "no place for the frame number"},
        {"frame_%d_%d.png", "more than one %d"},
        {"frame_%s.png", "a % that is neither %d nor %%"},
        {"frame_%x.png", "a % that is neither %d nor %%"},
        {"frame_%-4d.png", "a % that is neither %d nor %%"},
        {"frame_%", "a % that is neither %d nor %%"},
        {"frame_%100d.png", "a width of more than two digits"},
        {"a_##_b_##.png", "more than one run of #"},
        {"shot_%d/frame.png", "the frame number in the folder's name"},
        {"shot_##/frame.png", "the frame number in the folder's name"},
        {"f_"
         "####################################################################################################.png",
         "a run of more than 99 #"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        FramePattern pattern;
        std::string error;
        EXPECT_FALSE(FramePattern::parse(row.pattern, pattern, error));
        // Every refusal ends with the same fixed hint, so the whole message is checked, and
        // isNumbered must agree with parse.
        EXPECT_EQ(error, std::string("wrong pattern \"") + row.pattern + "\": " + row.why +
                             " (expected one %d, %04d or run of #, such as frame_%04d.png or frame_####.png; %% for "
                             "a percent sign)");
        EXPECT_FALSE(FramePattern::isNumbered(row.pattern));
    }
}

TEST(FramePattern, KnowsTheFolderOfItsFrames) {
    struct Row {
        const char* pattern;
        const char* folder;
    };
    // The folder is everything up to and including the last slash, or "." when there is no slash.
    const Row rows[] = {
        {"frame_%04d.png", "."},
        {"out/frame_%04d.png", "out/"},
        {"/tmp/a/b/####.png", "/tmp/a/b/"},
        {"/%d.png", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        FramePattern pattern;
        std::string error;
        ASSERT_TRUE(FramePattern::parse(row.pattern, pattern, error)) << error;
        EXPECT_EQ(pattern.folder(), row.folder);
    }
}

} // namespace
} // namespace Tavrolin::Fill
