// The PNG reader on any bytes: it answers true with a picture that agrees
// with itself, or false with a reason, and never reads or writes out of
// bounds (the sanitizers watch). The bytes reach it as a file, through a
// memory file's /proc path, as a user's file would.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/io/MemoryBudget.h"
#include "host/io/Png.h"

namespace {

int memoryFile() {
    static const int fd = memfd_create("png-fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Tavrolin::Fill;
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // Room for a frame of a million pixels: larger headers are refused
    // before anything is allocated, which keeps each run short.
    const MemoryBudget budget{FrameBytes(1024, 1024), "the fuzzer's limit"};
    ArgbImage image;
    std::string error;
    if (ReadPng(path, image, error, budget)) {
        if (image.width <= 0 || image.height <= 0 || image.width > kMaxPngSide || image.height > kMaxPngSide ||
            image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4 || !error.empty())
            std::abort();
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::abort(); // a refusal always says why, on one line
    }
    return 0;
}
