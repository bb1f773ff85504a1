/*
 * Draws one progress line on standard error, rewritten in place. The constructor decides once,
 * from isatty, whether anything is shown at all. show limits how often the line is redrawn and
 * calls format with the elapsed time and the current terminal width. format is static and depends
 * only on its arguments: it builds the bar, the frame count, the rate and the time left, then
 * drops parts until the line fits. finish ends the line with a newline and turns drawing off; the
 * destructor calls it, so leaving a scope also ends the line.
 */
#include "host/cli/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace Tavrolin::Fill::Cli {

namespace {

// The bar is at most 30 cells wide and is drawn only when at least 10 cells fit.
constexpr int kBarCells = 30, kMinBarCells = 10;

// "0:07", "12:30", "2:05:09".
std::string duration(double seconds) {
    // Rounds to the nearest second: 59.6 s gives 60, shown as "1:00".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// The terminal's width, or 80 when it does not say.
int terminalColumns() {
    winsize size{};
    // Asks about standard error, where the line is drawn; the call fails when that is not a
    // terminal.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

} // namespace

ProgressLine::ProgressLine(std::ostream& err, long total)
    : mErr(err), mTotal(total), mShown(isatty(STDERR_FILENO) == 1), mStart(std::chrono::steady_clock::now()) {}

std::string ProgressLine::format(long done, long total, double seconds, int columns) {
    // One column is kept free, and the width is never below 1.
    const size_t width = static_cast<size_t>(std::max(columns - 1, 1));
    const std::string count = std::to_string(done) + "/" + std::to_string(total) + " frames";
    std::string rate, left;
    if (done > 0 && seconds > 0) {
        const double perSecond = static_cast<double>(done) / seconds;
        char text[32];
        std::snprintf(text, sizeof text, perSecond >= 10 ? "%.0f fps" : "%.1f fps", perSecond);
        rate = text;
        // The time left comes from the average rate so far. For 30 of 120 frames in 10 s, the rate
        // is 3 fps, and 90 / 3 = 30 s gives "0:30 left".
        if (done < total) left = duration(static_cast<double>(total - done) / perSecond) + " left";
    }
    const auto join = [&] {
        std::string t = count;
        for (const std::string* part : {&rate, &left})
            if (!part->empty()) t += "  " + *part;
        return t;
    };
    // The bar only where everything else fits beside it; then the rate goes,
    // then the time left, and the count is cut last.
    std::string text = join();
    // The 3 is "[" plus "] ". With width 79 and a 33-character text, cells = min(30, 43) = 30, and
    // 30 of 120 frames fills 30 × 30 / 120 = 7 cells.
    if (text.size() + 3 + kMinBarCells <= width) {
        const size_t cells = std::min<size_t>(kBarCells, width - text.size() - 3);
        const size_t filled = total > 0 ? static_cast<size_t>(done) * cells / static_cast<size_t>(total) : 0;
        return "[" + std::string(filled, '#') + std::string(cells - filled, '.') + "] " + text;
    }
    if (text.size() > width) rate.clear();
    text = join();
    if (text.size() > width) left.clear();
    // When the rate and the time left are both gone and the line is still too long, the count is
    // cut to the width.
    return join().substr(0, width);
}

void ProgressLine::show(long done) {
    if (!mShown) return;
    const auto now = std::chrono::steady_clock::now();
    // A redraw within 100 ms of the last one is skipped, except at frame 1, at the last frame and
    // before the first drawing.
    if (mDrawn && done != 1 && done != mTotal && now - mLastDraw < std::chrono::milliseconds(100)) return;
    mDrawn = true;
    mLastDraw = now;
    const double seconds = std::chrono::duration<double>(now - mStart).count();
    // Back to the start of the line, the new text, the rest of the old one
    // cleared.
    mErr << "\r" << format(done, mTotal, seconds, terminalColumns()) << "\033[K" << std::flush;
}

void ProgressLine::finish() {
    // The newline is written only when a line was drawn. Clearing mShown makes later calls to show
    // and finish, including the destructor's, do nothing.
    if (mShown && mDrawn) mErr << "\n" << std::flush;
    mShown = false;
}

} // namespace Tavrolin::Fill::Cli
