/*
 * Estimates the memory one frame needs and how much this process may still use. That amount is the
 * least of the system's available memory, two resource limits and every cgroup limit from this
 * process up to the root. current() starts from UINT64_MAX, and each source can only lower the
 * figure through lower(), which also records the text that names the source. allows() and
 * allowsFrame() compare a need against that figure and build the message with FormatBytes().
 */
#include "host/io/MemoryBudget.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Tavrolin::Fill {

namespace {

// These are the per-pixel bytes and the fixed part broken down at FrameBytes: 56 for the GL
// pipeline plus 16 for the host, and 64 MiB (64 << 20) besides.
constexpr std::uint64_t kBytesPerPixel = 72;
constexpr std::uint64_t kFixedBytes = std::uint64_t(64) << 20;

// A "Name:   1234 kB" line of a /proc file, in bytes; false when missing.
bool readKilobytes(const char* file, const std::string& name, std::uint64_t& bytes) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // The name must be followed by its colon at the start of the line, so a longer field that
        // begins with the same name does not match; the number after it is read skipping spaces
        // and taken as kB.
        if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        std::uint64_t kilobytes = 0;
        if (!(fields >> kilobytes)) return false;
        bytes = kilobytes * 1024;
        return true;
    }
    return false;
}

// A cgroup file holding one number; false for "max" or when missing.
bool readNumber(const std::string& file, std::uint64_t& value) {
    std::ifstream in(file);
    std::string text;
    // cgroup v2 writes the word max for no limit; that, a missing file or text that is not a
    // number all return false, which the caller treats as no limit.
    if (!(in >> text) || text == "max") return false;
    std::istringstream number(text);
    return static_cast<bool>(number >> value);
}

void lower(MemoryBudget& budget, std::uint64_t bytes, const std::string& why) {
    // Only a strictly smaller value replaces the budget, so on equal limits the label of the first
    // source stays.
    if (bytes < budget.bytes) {
        budget.bytes = bytes;
        budget.limitedBy = why;
    }
}

void applyLimit(MemoryBudget& budget, int resource, const char* inUse, const char* why) {
    rlimit limit{};
    // An unreadable or unlimited rlimit adds nothing; a missing status field leaves used at 0, so
    // the whole limit counts as free.
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    std::uint64_t used = 0;
    readKilobytes("/proc/self/status", inUse, used);
    const std::uint64_t cap = limit.rlim_cur;
    // Clamped at zero when use already exceeds the limit, so a 2 GiB cap with 2.5 GiB in use gives
    // a budget of 0 rather than wrapping round.
    lower(budget, cap > used ? cap - used : 0, why);
}

void applyCgroups(MemoryBudget& budget) {
    std::ifstream groups("/proc/self/cgroup");
    std::string path;
    for (std::string line; std::getline(groups, line);)
        if (line.compare(0, 3, "0::") == 0) path = line.substr(3);
    if (path.empty()) return;
    // Every cgroup from this process's own up to the root may set a limit.
    for (std::string at = path;;) {
        // The root cgroup's files sit in /sys/fs/cgroup itself, so "/" maps to the bare mount
        // point.
        const std::string folder = "/sys/fs/cgroup" + (at == "/" ? std::string() : at);
        std::uint64_t max = 0, current = 0;
        if (readNumber(folder + "/memory.max", max)) {
            // A missing memory.current leaves current at 0, so the whole memory.max counts.
            readNumber(folder + "/memory.current", current);
            lower(budget, max > current ? max - current : 0, "the cgroup's memory.max");
        }
        if (at == "/" || at.empty()) break;
        const size_t slash = at.rfind('/');
        // Climbs one level at a time: "/a/b" becomes "/a", then "/", which is read and then ends
        // the loop.
        at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
    }
}

} // namespace

std::uint64_t FrameBytes(long width, long height) {
    if (width <= 0 || height <= 0) return 0;
    const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    // More than any memory holds: said as the most there is, not wrapped round.
    const std::uint64_t most = (UINT64_MAX - kFixedBytes) / kBytesPerPixel;
    // Dividing most by h tests the product before forming it, so w * h * 72 + 64 MiB cannot exceed
    // 64 bits.
    if (w > most / h) return UINT64_MAX;
    // For 16384 x 16384 this is 268435456 * 72 + 67108864 = 19394461696 bytes, shown as 18.1 GiB.
    return w * h * kBytesPerPixel + kFixedBytes;
}

MemoryBudget MemoryBudget::current() {
    MemoryBudget budget;
    std::uint64_t available = 0;
    // A kernel without MemAvailable leaves the budget unlimited until a later source lowers it.
    if (readKilobytes("/proc/meminfo", "MemAvailable", available))
        lower(budget, available, "MemAvailable in /proc/meminfo");
    applyLimit(budget, RLIMIT_AS, "VmSize", "the address-space limit (ulimit -v)");
    applyLimit(budget, RLIMIT_DATA, "VmData", "the data-segment limit (ulimit -d)");
    applyCgroups(budget);
    return budget;
}

bool MemoryBudget::allows(std::uint64_t need, const std::string& what, std::string& error) const {
    if (need <= bytes) return true;
    // The limiting source is added in parentheses only when one was recorded.
    error = what + " needs about " + FormatBytes(need) + " of memory; " + FormatBytes(bytes) + " is available" +
            (limitedBy.empty() ? std::string() : " (" + limitedBy + ")");
    return false;
}

bool MemoryBudget::allowsFrame(long width, long height, std::string& error) const {
    return allows(FrameBytes(width, height),
                  "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels", error);
}

std::string FormatBytes(std::uint64_t bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // Below 1024 the count is exact; above it the value is divided by 1024 until it is below 1024
    // or reaches EiB, which no 64-bit count exceeds, so 3435973837 bytes gives 3.2 GiB.
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 6) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace Tavrolin::Fill
