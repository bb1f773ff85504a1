#pragma once

// Frame numbers of a sequence: which frames (a count from 0 or an inclusive
// range), the time each is rendered at, and the file each is read from or
// written to.
//
// A frame's time depends on its number and the rate alone, never on the range
// it was asked for in: frame n of "--frames 1051-1100" is the same picture as
// frame n of "--frames 2000". That is what lets a farm split a range into
// chunks and get the bytes a single run would have written.

#include <cstdint>
#include <string>

namespace Tavrolin::Fill {

// The largest frame number and the most frames of one run.
constexpr long kMaxFrameNumber = 99999999;
constexpr long kMaxFrameCount = 1000000;

// Frame numbers first to last, both included.
struct FrameRange {
    long first = 0;
    long last = -1;
    long count() const { return last - first + 1; }
};

// "N" is frames 0 to N-1; "A-B" frames A to B (A <= B). False with a one-line
// reason in `error`.
bool ParseFrameRange(const std::string& text, FrameRange& range, std::string& error);

// Frames per second as an exact ratio num/den in lowest terms.
struct FrameRate {
    std::int64_t num = 30;
    std::int64_t den = 1;
    double perSecond() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// A number with up to three decimals ("30", "29.97", "23.976") or a ratio of
// whole numbers ("30000/1001"), from 0.001 to 1000 frames a second. False
// with a one-line reason in `error`.
bool ParseFrameRate(const std::string& text, FrameRate& rate, std::string& error);

// The host's clock for a rate: it runs at timeScale ticks a second, a frame
// lasts frameTicks, and frame n begins at startTicks + n * frameTicks, so
// frame n is at START + n * den / num seconds exactly. The scale is num * K
// and a frame den * K ticks, with K = ceil(1000 / den): a whole or decimal
// rate counts a frame as 1000 ticks, a ratio such as 30000/1001 keeps its
// own terms. The start is rounded to the nearest tick.
struct FrameClock {
    std::uint32_t timeScale = 0;
    std::int32_t frameTicks = 0;
    std::int32_t startTicks = 0;
    std::int32_t ticks(long frame) const {
        return static_cast<std::int32_t>(startTicks + static_cast<std::int64_t>(frame) * frameTicks);
    }
};

// The clock of `rate` starting at `startSeconds`; false with a reason when
// frame `lastFrame` would not fit the host's 31-bit time.
bool MakeFrameClock(const FrameRate& rate, double startSeconds, long lastFrame, FrameClock& clock, std::string& error);

// A file name with a place for the frame number: one %d conversion, or, in a
// name with no %d, one run of '#'.
//
//   %d        the number as it is            frame_%d.png   frame_7.png
//   %0Nd %Nd  at least N digits (N <= 99),   frame_%04d.png frame_0007.png
//             zeros in front (never spaces)
//   ###       one digit for each '#'         frame_###.png  frame_007.png
//   %%        a percent sign
//
// No other % conversion is taken, and the number may not be in the folder's
// part of the name (all frames go to one folder).
class FramePattern {
public:
    // False with a one-line reason in `error`.
    static bool parse(const std::string& text, FramePattern& pattern, std::string& error);
    // Does `text` have a place for a number (a %d or a run of '#')?
    static bool isNumbered(const std::string& text);

    std::string name(long frame) const;
    // The folder every name is in: "." or the part up to its last '/'.
    std::string folder() const;
    const std::string& text() const { return mText; }

private:
    std::string mText, mBefore, mAfter;
    int mWidth = 0;
};

} // namespace Tavrolin::Fill
