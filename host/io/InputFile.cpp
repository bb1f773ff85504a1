#include "host/io/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tavrolin::Fill {

namespace {

// Until a program opens the FIFO for writing, poll() sees neither data nor
// a hang-up on the reading side (Linux reports POLLHUP only once a writer
// has come and gone), so this waits for the first writer's bytes or end.
bool waitForWriter(int fd, const std::string& path) {
    pollfd wait{fd, POLLIN, 0};
    bool told = false;
    for (;;) {
        const int n = poll(&wait, 1, told ? -1 : 1000);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
        if (n == 0 && !told) {
            std::fprintf(stderr, "tqfill: waiting for a program to write into %s (a FIFO)\n", path.c_str());
            told = true;
        }
    }
}

} // namespace

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path, std::string& error) {
    close();
    int fd = -1;
    if (path == "-") {
        mName = "standard input";
        if (isatty(STDIN_FILENO)) {
            error = "standard input is a terminal: pipe a PNG into it, or give a file name";
            return false;
        }
        // A duplicate, so that closing the stream leaves descriptor 0 open.
        fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            error = "cannot read standard input: " + std::string(std::strerror(errno));
            return false;
        }
    } else {
        mName = path;
        if (path.empty()) {
            error = "no input file name";
            return false;
        }
        // Not blocking, so that opening a FIFO returns at once.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            error = S_ISDIR(info.st_mode) ? path + " is a folder, not a file"
                                          : "cannot open " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (S_ISFIFO(info.st_mode) && !waitForWriter(fd, path)) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    mStream = fdopen(fd, "rb");
    if (!mStream) {
        error = "cannot read " + mName + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

void InputFile::close() {
    if (mStream) std::fclose(mStream);
    mStream = nullptr;
}

} // namespace Tavrolin::Fill
