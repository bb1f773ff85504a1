#pragma once

// Whether a frame fits in the memory this process may still use, asked
// before anything large is allocated.

#include <cstdint>
#include <string>

namespace Tavrolin::Fill {

// Bytes a frame of width x height pixels needs while it renders, 72 a pixel
// and 64 MiB besides:
//   GL pipeline, 56: the float input texture (RGBA32F, 16), the multisampled
//     target (RGBA8 at up to 8 samples, 32), the resolve texture (4) and the
//     screen buffer (4);
//   host, 16: the layer picture as read (4), the input and output worlds
//     (4 each) and the read-back buffer (4);
//   64 MiB: the GL driver, the module and the program themselves.
// Sizes of zero or less need nothing; a need beyond 64 bits is UINT64_MAX.
std::uint64_t FrameBytes(long width, long height);

// What may still be allocated, and what limits it.
struct MemoryBudget {
    std::uint64_t bytes = UINT64_MAX;
    // "MemAvailable in /proc/meminfo", "the address-space limit (ulimit -v)",
    // "the data-segment limit (ulimit -d)", "the cgroup's memory.max"; empty
    // when nothing limits it.
    std::string limitedBy;

    // The least of: the system's MemAvailable, RLIMIT_AS less the address
    // space in use, RLIMIT_DATA less the data in use, and every cgroup (v2)
    // memory.max above this process less its memory.current. What cannot be
    // read does not limit.
    static MemoryBudget current();

    // True when `bytes` fit; otherwise false and `error` says what `what`
    // needs and what is available ("a frame of 16384 x 16384 pixels needs
    // about 18.1 GiB of memory; 3.2 GiB is available (MemAvailable in
    // /proc/meminfo)").
    bool allows(std::uint64_t need, const std::string& what, std::string& error) const;
    // The same for a frame of width x height.
    bool allowsFrame(long width, long height, std::string& error) const;
};

// Bytes as a short text: "512 B", "3.2 MiB", "18.1 GiB".
std::string FormatBytes(std::uint64_t bytes);

} // namespace Tavrolin::Fill
