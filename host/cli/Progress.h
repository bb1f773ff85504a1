// A progress line for a long command: on a terminal, frames done of the
// total, the rate and the time left, fitted to the terminal's width and
// redrawn in place; nothing at all when standard error is not a terminal.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace Tavrolin::Fill::Cli {

class ProgressLine {
public:
    ProgressLine(std::ostream& err, long total);
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `done` frames of the total are complete. Redrawn at most ten times a
    // second, but always at the start, at the first frame (the first rate)
    // and at the end.
    void show(long done);
    // Ends the line, so that what follows starts on a line of its own.
    void finish();

    // The line for `done` of `total` frames after `seconds`, at most
    // `columns` - 1 characters long (the last column would wrap on some
    // terminals): the bar goes first when space is short, then the rate,
    // then the time left.
    static std::string format(long done, long total, double seconds, int columns);

private:
    std::ostream& mErr;
    long mTotal;
    bool mShown;
    bool mDrawn = false;
    std::chrono::steady_clock::time_point mStart, mLastDraw;
};

} // namespace Tavrolin::Fill::Cli
