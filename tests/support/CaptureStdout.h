#pragma once

#include <string>

namespace Tavrolin::Fill::Test {

// Captures everything written to standard output (std::cout, printf and
// anything else writing to descriptor 1) between construction and text().
// A capture that cannot be set up throws std::system_error saying why, so it
// fails the test (or the benchmark's row) instead of passing silently; no
// GoogleTest is needed, and the benchmark uses it as the tests do.
// Standard output belongs to the process: capture on one thread at a time
// (nested captures end in reverse order). A program started meanwhile writes
// into the capture too; the saved descriptor does not leak into it.
class CaptureStdout {
public:
    CaptureStdout();
    ~CaptureStdout();
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;

    // Ends the capture (on its first call) and returns the whole text.
    const std::string& text();

private:
    void finish();

    int mSaved = -1;
    int mFile = -1;
    bool mDone = false;
    std::string mText;
};

} // namespace Tavrolin::Fill::Test
