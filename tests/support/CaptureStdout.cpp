#include "support/CaptureStdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <vector>

namespace Tavrolin::Fill::Test {

namespace {

// A file with no name, so that nothing is left behind however the process
// ends: $TMPDIR, then /tmp. Throws when neither takes one.
int namelessFile() {
    std::vector<std::string> dirs;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) dirs.push_back(tmp);
    dirs.push_back("/tmp");
    int error = 0;
    for (const std::string& dir : dirs) {
        std::string name = dir + "/tq-stdout-XXXXXX";
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            unlink(name.c_str());
            return fd;
        }
        error = errno;
    }
    throw std::system_error(error, std::generic_category(), "cannot capture standard output: no temporary file");
}

} // namespace

CaptureStdout::CaptureStdout() {
    std::cout.flush();
    std::fflush(stdout);
    mFile = namelessFile();
    // The saved descriptor stays out of child processes: a child holding the
    // real standard output open would keep a reader of it waiting.
    mSaved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (mSaved < 0 || dup2(mFile, STDOUT_FILENO) < 0) {
        const int error = errno;
        if (mSaved >= 0) close(mSaved);
        close(mFile);
        throw std::system_error(error, std::generic_category(), "cannot capture standard output");
    }
}

CaptureStdout::~CaptureStdout() { finish(); }

void CaptureStdout::finish() {
    if (mDone) return;
    mDone = true;
    std::cout.flush();
    std::fflush(stdout);
    dup2(mSaved, STDOUT_FILENO);
    close(mSaved);
    mSaved = -1;
    lseek(mFile, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(mFile, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) mText.append(buffer, static_cast<size_t>(got));
    close(mFile);
    mFile = -1;
}

const std::string& CaptureStdout::text() {
    finish();
    return mText;
}

} // namespace Tavrolin::Fill::Test
