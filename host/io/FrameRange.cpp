/*
 * Parses command-line text into frame ranges, exact frame rates and numbered file-name patterns,
 * and turns a rate into the host's tick clock. Each number passes through parseDigits, whose digit
 * cap keeps the int64 arithmetic from overflowing. Errors carry the text and what was expected.
 * FramePattern::parse splits a name into the text before and after the frame number, plus a
 * zero-pad width, and name() and folder() build on these parts.
 */
#include "host/io/FrameRange.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace Tavrolin::Fill {

namespace {

// Whole decimal digits only, no sign, no spaces, at most `maxDigits` of them
// (so the value cannot overflow).
bool parseDigits(const std::string& text, int maxDigits, std::int64_t& value) {
    // Nine digits stay below 10^9, so later products such as 1000 * num fit in int64.
    if (text.empty() || static_cast<int>(text.size()) > maxDigits) return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

} // namespace

bool ParseFrameRange(const std::string& text, FrameRange& range, std::string& error) {
    const auto wrong = [&](const std::string& why) {
        error = "wrong frames \"" + text + "\": " + why +
                " (expected N for frames 0 to N-1, or A-B for frames A to B, such as 1051-1100)";
        return false;
    };
    const auto dash = text.find('-');
    std::int64_t a = 0, b = 0;
    // A lone number N means the first N frames: "50" gives frames 0 to 49.
    if (dash == std::string::npos) {
        if (!parseDigits(text, 9, a)) return wrong("not a whole number");
        if (a < 1 || a > kMaxFrameCount) return wrong("not from 1 to " + std::to_string(kMaxFrameCount) + " frames");
        range.first = 0;
        range.last = static_cast<long>(a - 1);
        return true;
    }
    // A leading dash or a second dash leaves a part that is empty or not all digits, so "-5" and
    // "1-2-3" fail here.
    if (!parseDigits(text.substr(0, dash), 9, a) || !parseDigits(text.substr(dash + 1), 9, b))
        return wrong("not two whole numbers from 0 up");
    if (a > kMaxFrameNumber || b > kMaxFrameNumber)
        return wrong("a frame number above " + std::to_string(kMaxFrameNumber));
    if (a > b) return wrong("the first frame after the last");
    if (b - a + 1 > kMaxFrameCount) return wrong("more than " + std::to_string(kMaxFrameCount) + " frames");
    range.first = static_cast<long>(a);
    range.last = static_cast<long>(b);
    return true;
}

bool ParseFrameRate(const std::string& text, FrameRate& rate, std::string& error) {
    const auto wrong = [&] {
        error = "wrong frame rate \"" + text +
                "\": expected frames per second from 0.001 to 1000 as a number with up to three decimals "
                "(29.97) or a ratio of whole numbers (30000/1001)";
        return false;
    };
    // den starts at 1 so that a plain whole number is read as num/1.
    std::int64_t num = 0, den = 1;
    const auto slash = text.find('/');
    const auto point = text.find('.');
    if (slash != std::string::npos) {
        if (!parseDigits(text.substr(0, slash), 9, num) || !parseDigits(text.substr(slash + 1), 9, den)) return wrong();
    } else if (point != std::string::npos) {
        const std::string whole = text.substr(0, point), fraction = text.substr(point + 1);
        std::int64_t w = 0, f = 0;
        if (!parseDigits(whole, 4, w) || !parseDigits(fraction, 3, f)) return wrong();
        // The count of fraction digits sets the denominator: "29.97" gives w 29, f 97, den 100,
        // num 2997.
        den = fraction.size() == 1 ? 10 : fraction.size() == 2 ? 100 : 1000;
        num = w * den + f;
    } else if (!parseDigits(text, 4, num)) {
        return wrong();
    }
    if (num == 0 || den == 0) return wrong();
    // From 0.001 to 1000, compared exactly: 1000 * num >= den and num <= 1000 * den.
    if (1000 * num < den || num > 1000 * den) return wrong();
    // Reduced by the gcd: 30000/1001 stays as it is, and 60/2 becomes 30/1.
    const std::int64_t g = std::gcd(num, den);
    rate.num = num / g;
    rate.den = den / g;
    return true;
}

bool MakeFrameClock(const FrameRate& rate, double startSeconds, long lastFrame, FrameClock& clock, std::string& error) {
    // k scales the rate so that one frame is at least 1000 ticks long. 30/1 gives k 1000, scale
    // 30000 and step 1000, while 30000/1001 gives k 1.
    const std::int64_t k = rate.den >= 1000 ? 1 : (1000 + rate.den - 1) / rate.den;
    const std::int64_t scale = rate.num * k, step = rate.den * k;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const double start = std::round(startSeconds * static_cast<double>(scale));
    // The time scale must fit an unsigned 32-bit value, and the step, the start and the last
    // frame's tick must fit a signed one. The test !(start >= 0) also rejects NaN.
    if (scale > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()) || step > kMax || !(start >= 0) ||
        start > static_cast<double>(kMax) ||
        static_cast<std::int64_t>(start) + static_cast<std::int64_t>(lastFrame) * step > kMax) {
        error =
            "frame " + std::to_string(lastFrame) +
            " is too late for the host's clock at this frame rate: give an earlier --start, lower frame numbers or a "
            "lower --fps";
        return false;
    }
    clock.timeScale = static_cast<std::uint32_t>(scale);
    clock.frameTicks = static_cast<std::int32_t>(step);
    clock.startTicks = static_cast<std::int32_t>(start);
    return true;
}

bool FramePattern::parse(const std::string& text, FramePattern& pattern, std::string& error) {
    const auto wrong = [&](const std::string& why) {
        error = "wrong pattern \"" + text + "\": " + why +
                " (expected one %d, %04d or run of #, such as frame_%04d.png or frame_####.png; %% for a percent sign)";
        return false;
    };
    // The pattern is built in a copy, so `pattern` is left untouched on any error.
    FramePattern parsed;
    parsed.mText = text;
    bool hasConversion = false;
    // First the % conversions; '#' is plain text where there is a %d.
    std::string literal; // the text with %% made %, and a NUL where the %d was
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            literal += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && text[j] == '0') ++j;
        const std::size_t widthStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        if (j >= text.size() || text[j] != 'd') return wrong("a % that is neither %d nor %%");
        if (hasConversion) return wrong("more than one %d");
        if (j - widthStart > 2) return wrong("a width of more than two digits");
        parsed.mWidth = j > widthStart ? std::stoi(text.substr(widthStart, j - widthStart)) : 0;
        hasConversion = true;
        literal += '\0';
        i = j;
    }
    std::size_t at = literal.find('\0');
    std::size_t length = 1;
    // Without a %d, the first run of # marks the place and its length is the width: "f_####.png"
    // gives before "f_", after ".png" and width 4.
    if (!hasConversion) {
        at = literal.find('#');
        if (at == std::string::npos) return wrong("no place for the frame number");
        length = literal.find_first_not_of('#', at);
        length = (length == std::string::npos ? literal.size() : length) - at;
        if (literal.find('#', at + length) != std::string::npos) return wrong("more than one run of #");
        if (length > 99) return wrong("a run of more than 99 #");
        parsed.mWidth = static_cast<int>(length);
    }
    parsed.mBefore = literal.substr(0, at);
    parsed.mAfter = literal.substr(at + length);
    // A slash after the number would put the number inside a folder's name; only the text before
    // the number may name folders.
    if (parsed.mAfter.find('/') != std::string::npos) return wrong("the frame number in the folder's name");
    pattern = std::move(parsed);
    return true;
}

// Parses into a throwaway pattern and keeps only the verdict.
bool FramePattern::isNumbered(const std::string& text) {
    FramePattern pattern;
    std::string error;
    return parse(text, pattern, error);
}

std::string FramePattern::name(long frame) const {
    std::string digits = std::to_string(frame);
    // Pads with zeros to the width, so width 4 and frame 7 give "0007"; numbers longer than the
    // width are kept whole.
    if (static_cast<int>(digits.size()) < mWidth)
        digits.insert(0, static_cast<std::size_t>(mWidth) - digits.size(), '0');
    return mBefore + digits + mAfter;
}

std::string FramePattern::folder() const {
    const auto slash = mBefore.rfind('/');
    // Keeps mBefore up to and including its last slash, or gives "." when it has none: "out/f_"
    // gives "out/".
    return slash == std::string::npos ? "." : mBefore.substr(0, slash + 1);
}

} // namespace Tavrolin::Fill
