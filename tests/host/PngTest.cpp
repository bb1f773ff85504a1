// PNG in and out, checked against files written and read with libpng
// directly, so that the channel order on each side is seen independently.

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/io/BuiltInPicture.h"
#include "host/io/Png.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::slurp;

// Every file a test writes goes through path(), so files() can tell what a reader or writer left
// behind.
class PngTest : public Test::TempDirTest {
protected:
    PngTest() : TempDirTest("tq-png") {}
};

// Writes a PNG with libpng itself: `bitDepth` 8 or 16, `channels` samples per
// pixel in the file's own order, values given per sample.
void writeRaw(const std::string& file, int width, int height, int colorType, int bitDepth,
              const std::vector<unsigned>& samples) {
    // ASSERT_NE in a void helper returns from the helper only; the calling test goes on and fails
    // when it tries to read the file.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // samples must hold height whole rows; perRow is samples per row, so 2 pixels of RGBA give 8.
    const size_t perRow = samples.size() / height;
    std::vector<unsigned char> row(perRow * (bitDepth / 8));
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < perRow; ++i) {
            const unsigned v = samples[y * perRow + i];
            // PNG stores 16-bit samples high byte first: 0x1234 is written as 0x12, then 0x34.
            if (bitDepth == 16) {
                row[2 * i] = static_cast<unsigned char>(v >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
            } else {
                row[i] = static_cast<unsigned char>(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Reads a PNG with libpng itself into 8-bit RGBA samples.
std::vector<unsigned char> readRawRgba(const std::string& file, int& width, int& height) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // No transforms are set, so these checks hold the file itself to 8-bit RGBA, which the row
    // buffer of width * 4 bytes assumes.
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    std::vector<unsigned char> data(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) png_read_row(png, &data[static_cast<size_t>(y) * width * 4], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return data;
}

// The file holds r, g, b, a; the reader moves alpha to the front, and the second pixel's colour
// survives alpha 0, so nothing is premultiplied or cleared.
TEST_F(PngTest, ReadsRgbaIntoAlphaFirst) {
    // Two pixels: (r 10, g 20, b 30, a 40) and a transparent one that keeps its colour.
    writeRaw(path("in.png"), 2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40, 200, 100, 50, 0});
    ArgbImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(path("in.png"), image, error)) << error;
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{40, 10, 20, 30, 0, 200, 100, 50}));
}

TEST_F(PngTest, OtherLayoutsBecomeEightBitRgba) {
    ArgbImage image;
    std::string error;
    // 16-bit grey: the high byte survives; no alpha in the file means opaque.
    writeRaw(path("grey16.png"), 2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x1234, 0xFF00});
    // 0xFF00 becomes 255, matching its high byte, while scaling by 255 / 65535 would give 254; the
    // grey value is copied into red, green and blue.
    ASSERT_TRUE(ReadPng(path("grey16.png"), image, error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{255, 0x12, 0x12, 0x12, 255, 0xFF, 0xFF, 0xFF}));
    // 8-bit RGB over two rows keeps the row order.
    writeRaw(path("rgb.png"), 1, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(ReadPng(path("rgb.png"), image, error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{255, 1, 2, 3, 255, 4, 5, 6}));
}

// With a stride of 12, only the first 8 bytes of each row are pixels; the 99s must never reach the
// file, and each alpha moves from first to last.
TEST_F(PngTest, WritesAlphaFirstAsRgbaSkippingRowPadding) {
    // 2 x 2 pixels in rows of 12 bytes: the last 4 bytes of each row are padding.
    const std::vector<std::uint8_t> argb = {
        255, 1, 2, 3, 128, 4,  5,  6,  99, 99, 99, 99, //
        0,   7, 8, 9, 64,  10, 11, 12, 99, 99, 99, 99,
    };
    std::string error;
    ASSERT_TRUE(WritePng(path("out.png"), 2, 2, argb.data(), 12, error)) << error;
    int w = 0, h = 0;
    EXPECT_EQ(readRawRgba(path("out.png"), w, h),
              (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 64}));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(files(), std::set<std::string>{"out.png"}); // no temporary file left
}

TEST_F(PngTest, RoundTripKeepsEveryByte) {
    ArgbImage image(7, 3);
    // 37 is odd, so i * 37 + 11 takes 84 different byte values over the 7 * 3 * 4 bytes, starting
    // 11, 48, 85: any swapped or dropped channel changes the result.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::string error;
    ASSERT_TRUE(WritePng(path("rt.png"), image, error)) << error;
    ArgbImage back;
    ASSERT_TRUE(ReadPng(path("rt.png"), back, error)) << error;
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
}

// Writes `bytes` into `fd` after `delay`, then closes it, on a thread of its own.
std::thread writeLater(int fd, std::string bytes, std::chrono::milliseconds delay = {}) {
    // The thread owns a moved copy of the bytes and the descriptor; closing it at the end lets the
    // reader see end of file.
    return std::thread([fd, bytes = std::move(bytes), delay] {
        std::this_thread::sleep_for(delay);
        // write on a pipe may take fewer bytes than asked, so the loop resumes at the offset
        // reached; a failure ends it.
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        close(fd);
    });
}

// A picture bigger than a pipe holds, so that reading it needs the writer.
ArgbImage noise() {
    ArgbImage image(150, 120);
    // A fixed seed makes each call return the same picture, so a test can compare what it read
    // with a fresh noise().
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : image.pixels) {
        state = state * 1664525u + 1013904223u; // a linear congruential sequence: incompressible enough
        // The high byte is kept because the low bits of such a sequence repeat with short periods.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

// 150 * 120 * 4 = 72000 pixel bytes encode to over 65536 bytes, more than a Linux pipe holds by
// default, so the writer blocks until ReadPng drains the pipe and reading must go on while data
// still arrives. Each pass reads once through "-" and once through a /dev/fd path.
TEST_F(PngTest, ReadsStandardInputAndPipesFrontToBack) {
    std::string error;
    ASSERT_TRUE(WritePng(path("in.png"), noise(), error)) << error;
    const std::string bytes = slurp(path("in.png"));
    ASSERT_GT(bytes.size(), 65536u);
    for (const bool viaStandardInput : {true, false}) {
        SCOPED_TRACE(viaStandardInput ? "-" : "/dev/fd/N");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer = writeLater(ends[1], bytes);
        ArgbImage image;
        bool read = false;
        if (viaStandardInput) {
            // Standard input is saved, replaced by the pipe's read end for the "-" read, and put
            // back so the rest of the run keeps its own.
            const int saved = dup(0);
            dup2(ends[0], 0);
            read = ReadPng("-", image, error);
            dup2(saved, 0);
            close(saved);
        } else {
            read = ReadPng("/dev/fd/" + std::to_string(ends[0]), image, error);
        }
        close(ends[0]);
        writer.join();
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(image.pixels, noise().pixels);
    }
}

// mkfifo makes a named pipe; the writer's open blocks until a reader opens the other end, and its
// 1300 ms sleep makes ReadPng open the FIFO before any writer exists.
TEST_F(PngTest, AFifoIsReadWhenItsWriterComesAndTheWaitIsSaid) {
    std::string error;
    ASSERT_TRUE(WritePng(path("in.png"), noise(), error)) << error;
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        std::ofstream(path("fifo"), std::ios::binary) << slurp(path("in.png"));
    });
    // Standard error goes to err.txt during the read and then back, so the waiting message can be
    // compared exactly, newline included.
    const int saved = dup(2);
    const int errFile = open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFile, 2);
    ArgbImage image;
    const bool read = ReadPng(path("fifo"), image, error);
    dup2(saved, 2);
    close(saved);
    close(errFile);
    writer.join();
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(image.pixels, noise().pixels);
    EXPECT_EQ(slurp(path("err.txt")), "tqfill: waiting for a program to write into " + path("fifo") + " (a FIFO)\n");
}

// The 1 x 1 image must keep its width after every failed read, so ReadPng changes its output only
// on success.
TEST_F(PngTest, ReadFailuresSayWhy) {
    ArgbImage image(1, 1);
    std::string error;
    EXPECT_FALSE(ReadPng(path("missing.png"), image, error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;

    std::ofstream(path("text.png")) << "not a picture at all";
    error.clear();
    EXPECT_FALSE(ReadPng(path("text.png"), image, error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;

    // A real signature followed by garbage.
    std::ofstream(path("cut.png"), std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    error.clear();
    EXPECT_FALSE(ReadPng(path("cut.png"), image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(image.width, 1); // untouched on failure

    struct Row {
        const char* name;
        std::string path;
        std::string says;
    };
    // A folder named like a PNG, a zero-byte file and four bytes of a signature each get a message
    // of their own.
    ASSERT_EQ(mkdir(path("folder.png").c_str(), 0755), 0);
    std::ofstream(path("empty.png")).close();
    std::ofstream(path("short.png"), std::ios::binary) << std::string("\x89PNG", 4);
    // error is not cleared between rows, yet each must equal its message exactly, so ReadPng
    // replaces the error text rather than appending to it.
    const Row rows[] = {
        {"a folder", path("folder.png"), path("folder.png") + " is a folder, not a file"},
        {"an empty file", path("empty.png"), path("empty.png") + " is empty, not a PNG file"},
        {"half a signature", path("short.png"), path("short.png") + " is not a PNG file"},
        {"no name", "", "no input file name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ReadPng(row.path, image, error));
        EXPECT_EQ(error, row.says);
        EXPECT_EQ(image.width, 1);
    }
}

// A valid PNG header declaring width x height, an empty image data chunk and
// the end: a file of a few dozen bytes.
void writeHeaderOnly(const std::string& file, png_uint_32 width, png_uint_32 height) {
    // png_write_info writes the signature and header; the empty IDAT and IEND are added as raw
    // chunks and no rows are written, so the file stays tiny while the header claims any size.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), nullptr, 0);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The reader must weigh the header's size against the budget before allocating: a file under 100
// bytes claims 16384 x 16384 pixels.
TEST_F(PngTest, APictureTooBigForTheMemoryIsRefusedFromItsHeader) {
    writeHeaderOnly(path("claims.png"), 16384, 16384);
    ASSERT_LT(slurp(path("claims.png")).size(), 100u);
    MemoryBudget budget;
    budget.bytes = std::uint64_t(1) << 30;
    budget.limitedBy = "a test's limit";
    ArgbImage image(1, 1);
    std::string error;
    EXPECT_FALSE(ReadPng(path("claims.png"), image, error, budget));
    // 16384 * 16384 * 72 + 64 MiB = 19394461696 bytes = 18.0625 GiB.
    EXPECT_EQ(error, "cannot read " + path("claims.png") +
                         ": a frame of 16384 x 16384 pixels needs about 18.1 GiB of memory; 1.0 GiB is available "
                         "(a test's limit)");
    EXPECT_EQ(image.width, 1);

    // The budget is asked with the picture's own size: 7 x 3 needs
    // 7 * 3 * 72 + 64 MiB = 67110376 bytes.
    ArgbImage small(7, 3);
    ASSERT_TRUE(WritePng(path("small.png"), small, error)) << error;
    // Exactly the need passes and one byte less fails, so the check is need <= budget.
    budget.bytes = 67110376;
    EXPECT_TRUE(ReadPng(path("small.png"), image, error, budget)) << error;
    budget.bytes = 67110375;
    EXPECT_FALSE(ReadPng(path("small.png"), image, error, budget));
}

TEST_F(PngTest, TheProcesssOwnLimitIsAskedBeforeAnythingIsAllocated) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no address-space limit can be set";
#endif
    // In a child limited to the address space it uses now and 256 MiB more,
    // a header claiming 1 GiB of pixels must be refused, not allocated (that
    // would end the child with std::bad_alloc).
    writeHeaderOnly(path("claims.png"), 16384, 16384);
    // RunInChild runs the lambda in a child whose return value is the exit status, and what it
    // writes to reportFd comes back as child.out; 3, 4 and 5 mark a failed setrlimit, a failed
    // report and a read that succeeded.
    const Fill::Test::CliRun child = Fill::Test::RunInChild([this](int reportFd) {
        std::ifstream status("/proc/self/status");
        unsigned long long kilobytes = 0;
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 7, "VmSize:") == 0) kilobytes = std::stoull(line.substr(7));
        rlimit limit{};
        // Current size plus 256 MiB: 100000 kB, for instance, gives 102400000 + 268435456 =
        // 370835456 bytes, far below the 18 GiB the header asks for.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(kilobytes * 1024 + (256ull << 20));
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
        ArgbImage image;
        std::string error;
        const bool read = ReadPng(path("claims.png"), image, error);
        if (write(reportFd, error.data(), error.size()) < 0) return 4;
        return read ? 5 : 0;
    });
    const std::string& said = child.out;
    EXPECT_EQ(child.status, 0) << "128 and more: ended by a signal";
    EXPECT_NE(said.find("a frame of 16384 x 16384 pixels needs about 18.1 GiB of memory"), std::string::npos) << said;
    // Without an explicit budget, ReadPng is expected to take its limit from RLIMIT_AS and to name
    // it in the message.
    EXPECT_NE(said.find("(the address-space limit (ulimit -v))"), std::string::npos) << said;
}

// A picture wider than any layer: refused from its header, before anything is
// allocated (a small file may claim a picture of gigabytes).
TEST_F(PngTest, OversizedHeaderIsRefused) {
    std::FILE* f = std::fopen(path("huge.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kMaxPngSide + 1, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Two real rows of zeros make the file complete, so only the header's width can be the reason
    // for refusal; 16385 in the message is kMaxPngSide + 1.
    std::vector<png_byte> row(static_cast<size_t>(kMaxPngSide + 1) * 4, 0);
    png_write_row(png, row.data());
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);

    ArgbImage image(1, 1);
    std::string error;
    EXPECT_FALSE(ReadPng(path("huge.png"), image, error));
    EXPECT_NE(error.find("a picture of 16385 x 2 pixels (at most 16384 on a side)"), std::string::npos) << error;
    EXPECT_EQ(image.width, 1);
}

// Both invalid calls must fail before touching keep.png: a width of 0, and a width of 2 whose 8
// bytes do not fit a stride of 4.
TEST_F(PngTest, FailedWriteLeavesTheOldFile) {
    std::ofstream(path("keep.png")) << "old contents";
    const std::uint8_t pixel[4] = {255, 1, 2, 3};
    std::string error;
    EXPECT_FALSE(WritePng(path("keep.png"), 0, 1, pixel, 4, error));
    EXPECT_FALSE(WritePng(path("keep.png"), 2, 1, pixel, 4, error)); // rows shorter than the width
    EXPECT_EQ(slurp(path("keep.png")), "old contents");
    // A path whose folders do not exist must fail, name the file, and create nothing in the
    // scratch folder.
    EXPECT_FALSE(WritePng(dir + "/no/such/folder/x.png", 1, 1, pixel, 4, error));
    EXPECT_NE(error.find("x.png"), std::string::npos) << error;
    EXPECT_EQ(files(), std::set<std::string>{"keep.png"});
}

// Of 320 x 200 = 64000 pixels, at least half must be opaque, exactly a quarter at alpha 128, at
// least an eighth fully transparent, and every transparent pixel black.
TEST(BuiltInPicture, HasOpaqueHalfAndFullyTransparentAreas) {
    const ArgbImage picture = BuiltInPicture();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    int opaque = 0, half = 0, clear = 0, dark = 0, light = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.pixel(x, y);
            if (p[0] == 255) ++opaque;
            if (p[0] == 128) ++half;
            if (p[0] == 0) {
                ++clear;
                EXPECT_TRUE(p[1] == 0 && p[2] == 0 && p[3] == 0) << x << "," << y;
            }
            // dark has red and green under 64, light has some channel over 192, both counted among
            // opaque pixels only.
            if (p[0] == 255 && p[1] < 64 && p[2] < 64) ++dark;
            if (p[0] == 255 && (p[1] > 192 || p[2] > 192 || p[3] > 192)) ++light;
        }
    }
    EXPECT_GE(opaque, 160 * 200);
    EXPECT_EQ(half, 80 * 200);
    EXPECT_GE(clear, 80 * 100);
    // Both sides of Overlay's 0.5 switch occur among opaque pixels.
    EXPECT_GT(dark, 100);
    EXPECT_GT(light, 100);
    // Spot checks place the three alpha areas: opaque at the top left, half at (200, 50), clear at
    // (300, 150).
    EXPECT_EQ(picture.pixel(0, 0)[0], 255);
    EXPECT_EQ(picture.pixel(200, 50)[0], 128);
    EXPECT_EQ(picture.pixel(300, 150)[0], 0);
}

} // namespace
} // namespace Tavrolin::Fill
