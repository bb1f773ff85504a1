// The memory a frame needs and the memory this process may still take.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/io/MemoryBudget.h"
#include "support/CliRun.h"

namespace Tavrolin::Fill {
namespace {

TEST(MemoryBudget, AFrameNeedsSeventyTwoBytesAPixelAndSixtyFourMebibytes) {
    struct Row {
        const char* name;
        long width, height;
        std::uint64_t bytes; // worked out by hand from 72 bytes a pixel + 67108864
    };
    const Row rows[] = {
        {"no pixels", 0, 100, 0},
        {"a negative side", -5, 100, 0},
        {"one pixel", 1, 1, 67108936},
        {"the built-in picture", 320, 200, 71716864},
        {"8192 squared", 8192, 8192, 4898947072},
        {"the largest layer", 16384, 16384, 19394461696},
        // 2^80 pixels would wrap a 64-bit product into something small.
        {"beyond any memory", 1L << 40, 1L << 40, UINT64_MAX},
        {"just beyond", 1L << 32, 1L << 30, UINT64_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FrameBytes(row.width, row.height), row.bytes);
    }
}

TEST(MemoryBudget, RefusalSaysWhatIsNeededAndWhatIsAvailable) {
    MemoryBudget budget;
    budget.bytes = 3ull << 30;
    budget.limitedBy = "MemAvailable in /proc/meminfo";
    std::string error;
    EXPECT_TRUE(budget.allows(3ull << 30, "anything", error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(budget.allows((3ull << 30) + 1, "anything", error));
    EXPECT_EQ(error, "anything needs about 3.0 GiB of memory; 3.0 GiB is available (MemAvailable in /proc/meminfo)");
    EXPECT_FALSE(budget.allowsFrame(8192, 8192, error));
    EXPECT_EQ(error,
              "a frame of 8192 x 8192 pixels needs about 4.6 GiB of memory; 3.0 GiB is available "
              "(MemAvailable in /proc/meminfo)");
    EXPECT_TRUE(budget.allowsFrame(4096, 4096, error)); // 1.2 GiB
    // Nothing known to limit it: everything fits.
    EXPECT_TRUE(MemoryBudget().allowsFrame(16384, 16384, error));
}

TEST(MemoryBudget, BytesReadAsUnits) {
    struct Row {
        std::uint64_t bytes;
        const char* text;
    };
    const Row rows[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {5ull << 20, "5.0 MiB"},
        {19394461696ull, "18.1 GiB"},
        {3ull << 40, "3.0 TiB"},
    };
    for (const Row& row : rows) EXPECT_EQ(FormatBytes(row.bytes), row.text) << row.bytes;
}

TEST(MemoryBudget, TheSystemsAvailableMemoryLimitsIt) {
    // Nothing is known of this machine but that /proc/meminfo is there and
    // its MemAvailable is well under an exbibyte.
    const MemoryBudget budget = MemoryBudget::current();
    EXPECT_LT(budget.bytes, 1ull << 60);
    EXPECT_FALSE(budget.limitedBy.empty());
}

TEST(MemoryBudget, TheProcesssDataLimitLimitsIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own mappings count against the data-segment limit: it cannot run under one";
#endif
    // A child lowers its own data-segment limit to 1 GiB, far below what
    // this machine has available, and reports the budget it then sees.
    const Fill::Test::CliRun child = Fill::Test::RunInChild([](int reportFd) {
        rlimit limit{};
        getrlimit(RLIMIT_DATA, &limit);
        limit.rlim_cur = 1ull << 30;
        if (setrlimit(RLIMIT_DATA, &limit) != 0) return 3;
        const MemoryBudget budget = MemoryBudget::current();
        const std::string report = std::to_string(budget.bytes) + "|" + budget.limitedBy;
        return write(reportFd, report.data(), report.size()) < 0 ? 4 : 0;
    });
    const std::string& report = child.out;
    ASSERT_EQ(child.status, 0) << report;
    const size_t bar = report.find('|');
    ASSERT_NE(bar, std::string::npos) << report;
    // What is in use already counts against it (with a sanitizer's shadow
    // memory that is all of it).
    EXPECT_LT(std::stoull(report.substr(0, bar)), 1ull << 30);
    EXPECT_EQ(report.substr(bar + 1), "the data-segment limit (ulimit -d)");
}

} // namespace
} // namespace Tavrolin::Fill
