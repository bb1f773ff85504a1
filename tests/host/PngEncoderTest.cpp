// Frames encoded with a chosen compression decode to the pixels they came
// from, whatever the level and filter; the levels trade size as zlib says.

#include "host/io/PngEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/io/EncoderPool.h"
#include "host/io/Png.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

// Gives each test a scratch folder through Test::TempDirTest: path() names a file in it and
// files() lists what it holds, so a test can check that nothing else was left behind.
class PngEncoderTest : public Test::TempDirTest {
protected:
    PngEncoderTest() : TempDirTest("tq-pngencoder") {}

    // Decodes `file` through the ordinary reader.
    ArgbImage decode(const std::vector<std::uint8_t>& file, const std::string& name) {
        // ReadPng takes a path, so the encoded bytes go to a file in the scratch folder first;
        // reusing one name overwrites the previous round's file, since "wb" truncates.
        const std::string at = path(name);
        std::FILE* f = std::fopen(at.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        ArgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(at, image, error)) << error;
        return image;
    }
};

// 37 x 23 alpha-first pixels in rows of 160 bytes (12 bytes of padding that
// must not reach the file): gradients, a hard edge, every alpha from 0 up.
std::vector<std::uint8_t> Picture(int& width, int& height, std::size_t& rowBytes) {
    // Rows of 160 bytes hold 37 * 4 = 148 bytes of pixels, so an encoder that took width * 4 as
    // the stride would shift row y by 12 * y bytes and the pixel comparison would fail.
    width = 37;
    height = 23;
    rowBytes = 160;
    std::vector<std::uint8_t> argb(rowBytes * static_cast<std::size_t>(height), 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &argb[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4];
            // x * 7 + y runs from 0 to 274 and reaches every value up to 258, so all 256 alphas
            // occur; (36, 22) gives 274 % 256 = 18.
            p[0] = static_cast<std::uint8_t>((x * 7 + y) % 256); // alpha
            // Integer division spreads 0 to 255 across the width: x 0 gives 0, x 18 gives 127, x
            // 36 gives 255; green does the same down the 23 rows.
            p[1] = static_cast<std::uint8_t>(x * 255 / 36); // red
            p[2] = static_cast<std::uint8_t>(y * 255 / 22); // green
            p[3] = static_cast<std::uint8_t>(x > 18 ? 200 : 10); // blue
        }
    }
    return argb;
}

// Ten levels times six filters gives 60 encodings of the same padded picture, each read back and
// compared byte for byte in alpha-first order; SCOPED_TRACE puts the compression's name, such as
// "3:sub", on any failure.
TEST_F(PngEncoderTest, EveryLevelAndFilterDecodesToTheSamePixels) {
    int width = 0, height = 0;
    std::size_t rowBytes = 0;
    const std::vector<std::uint8_t> argb = Picture(width, height, rowBytes);
    const PngFilter filters[] = {PngFilter::All, PngFilter::None,    PngFilter::Sub,
                                 PngFilter::Up,  PngFilter::Average, PngFilter::Paeth};
    for (int level = 0; level <= 9; ++level) {
        for (const PngFilter filter : filters) {
            const PngCompression compression{level, filter};
            const std::string name = PngCompressionName(compression);
            SCOPED_TRACE(name);
            std::vector<std::uint8_t> file;
            std::string error;
            ASSERT_TRUE(EncodePng(width, height, argb.data(), rowBytes, compression, file, error)) << error;
            const ArgbImage image = decode(file, "f.png");
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, height);
            // Channel c of the decoded pixel is compared with the same offset in the padded
            // source, so channel 0 is alpha on both sides.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(image.pixel(x, y)[c],
                                  argb[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4 + c])
                            << "(" << x << ", " << y << ") channel " << c;
        }
    }
}

// 256 * 64 * 4 = 65536 raw bytes of one repeated pixel: the stored file must be at least that, and
// level 9 must come under 65536 / 50, so at most 1310 bytes.
TEST_F(PngEncoderTest, LevelsTradeSizeAndLeaveTheCallersPixelsAlone) {
    // A flat picture: stored (level 0) it is at least its raw size, level 9 a
    // small fraction of it.
    const int width = 256, height = 64;
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = 255;
        argb[i + 1] = 10;
        argb[i + 2] = 20;
        argb[i + 3] = 30;
    }
    // The copy taken before encoding lets the last check show that neither call changes the
    // caller's buffer, filtering included.
    const std::vector<std::uint8_t> before = argb;
    std::vector<std::uint8_t> stored, smallest;
    std::string error;
    ASSERT_TRUE(EncodePng(width, height, argb.data(), width * 4u, {0, PngFilter::None}, stored, error)) << error;
    ASSERT_TRUE(EncodePng(width, height, argb.data(), width * 4u, {9, PngFilter::All}, smallest, error)) << error;
    EXPECT_GE(stored.size(), argb.size());
    EXPECT_LT(smallest.size() * 50, argb.size());
    EXPECT_EQ(argb, before);
}

// PngFrameWriter({level, filter}) builds a callable that takes a whole EncoderPool::Frame and
// writes it to frame.path; files() holding only that name shows no temporary file stayed next to
// it.
TEST_F(PngEncoderTest, TheFrameWriterPutsAFrameInPlaceWithItsPixels) {
    int width = 0, height = 0;
    std::size_t rowBytes = 0;
    EncoderPool::Frame frame;
    frame.pixels = Picture(width, height, rowBytes);
    frame.number = 12;
    frame.path = path("f_0012.png");
    frame.width = width;
    frame.height = height;
    frame.rowBytes = rowBytes;
    std::string error;
    ASSERT_TRUE(PngFrameWriter({1, PngFilter::Up})(frame, error)) << error;
    EXPECT_EQ(files(), (std::set<std::string>{"f_0012.png"}));
    ArgbImage image;
    ASSERT_TRUE(ReadPng(frame.path, image, error)) << error;
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(image.pixel(x, y)[c], frame.pixels[static_cast<std::size_t>(y) * rowBytes + x * 4u + c]);
}

// Each row spoils one thing in an otherwise complete 4 x 4 frame of 64 bytes: the path's folder is
// absent, the device refuses writes for lack of space, or the width is 0.
TEST_F(PngEncoderTest, TheFrameWriterSaysWhyAFrameCannotBeWrittenAndLeavesNothing) {
    struct Row {
        const char* name;
        std::string path;
        int width;
        const char* says;
    };
    const Row rows[] = {
        {"a missing folder", path("missing/f_0001.png"), 4, "missing/f_0001.png"},
        {"a full device", "/dev/full", 4, "/dev/full"},
        {"nothing to encode", path("f_0002.png"), 0, "f_0002.png: no picture to encode"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EncoderPool::Frame frame;
        frame.path = row.path;
        frame.width = row.width;
        frame.height = 4;
        frame.rowBytes = 16;
        frame.pixels.assign(64, 7);
        std::string error;
        EXPECT_FALSE(PngFrameWriter({1, PngFilter::Up})(frame, error));
        // rfind(..., 0) == 0 is a prefix test: the error must begin with "cannot write " and then
        // name the path or the reason.
        EXPECT_EQ(error.rfind("cannot write ", 0), 0u) << error;
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
        // gtest builds the streamed message only when the expectation fails, so *files().begin()
        // is dereferenced only when the folder is not empty.
        EXPECT_TRUE(files().empty()) << "left behind: " << *files().begin();
    }
}

// Encodes in memory only, so no scratch folder is needed, then walks the chunk list by hand to
// find the sRGB chunk and where it sits relative to the image data.
TEST(PngEncoder, TheFileSaysItsPixelsAreSrgb) {
    int width = 0, height = 0;
    std::size_t rowBytes = 0;
    const std::vector<std::uint8_t> argb = Picture(width, height, rowBytes);
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodePng(width, height, argb.data(), rowBytes, DefaultSequenceCompression(), file, error)) << error;
    // Chunks from byte 8: length (4, big-endian), type (4), data, CRC (4).
    // The sRGB chunk comes before the pixels, with one byte of intent.
    std::vector<std::string> types;
    int intent = -1;
    // at + 8 <= size keeps the length and type readable; a chunk's total size is 12 + length, so
    // an IHDR of 13 data bytes at offset 8 moves at to 33.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (std::size_t(file[at + 1]) << 16) |
                                   (std::size_t(file[at + 2]) << 8) | file[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (types.back() == "sRGB" && length == 1) intent = file[at + 8];
        at += 12 + length;
    }
    // position gives a chunk's index, or types.size() when the type never occurs, which the first
    // assertion turns into a failure for sRGB.
    const auto position = [&](const char* type) { return std::find(types.begin(), types.end(), type) - types.begin(); };
    ASSERT_LT(position("sRGB"), static_cast<long>(types.size()));
    EXPECT_LT(position("sRGB"), position("IDAT"));
    EXPECT_EQ(intent, 0); // perceptual
}

// Each row breaks one input: a zero width, rows of 15 bytes where 4 pixels need 16, or a level
// outside 0 to 9; the error text must match exactly.
TEST(PngEncoder, RefusesWhatCannotBeEncoded) {
    const std::vector<std::uint8_t> argb(64, 0);
    struct Row {
        const char* name;
        int width, height;
        std::size_t rowBytes;
        int level;
        const char* error;
    };
    const Row rows[] = {
        {"no width", 0, 4, 16, 1, "no picture to encode"},
        {"rows too short", 4, 4, 15, 1, "no picture to encode"},
        {"level 10", 4, 4, 16, 10, "compression level 10 is not from 0 to 9"},
        {"level -1", 4, 4, 16, -1, "compression level -1 is not from 0 to 9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Pre-filled so that clearing or partly writing the output on a failure would show in the
        // last check.
        std::vector<std::uint8_t> file{1, 2, 3};
        std::string error;
        EXPECT_FALSE(
            EncodePng(row.width, row.height, argb.data(), row.rowBytes, {row.level, PngFilter::All}, file, error));
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(file, (std::vector<std::uint8_t>{1, 2, 3})) << "the output changed on a failure";
    }
}

// A bare level means every filter, and filter names are read without regard to case and named back
// in lower case; any rejected text must leave the preset {4, Up} untouched.
TEST(PngEncoder, ParsesCompressionText) {
    struct Row {
        const char* text;
        bool ok;
        int level;
        PngFilter filter;
        const char* name;
    };
    const Row rows[] = {
        {"1", true, 1, PngFilter::All, "1:all"},
        {"0", true, 0, PngFilter::All, "0:all"},
        {"9:paeth", true, 9, PngFilter::Paeth, "9:paeth"},
        {"1:sub", true, 1, PngFilter::Sub, "1:sub"},
        {"1:SUB", true, 1, PngFilter::Sub, "1:sub"},
        {"3:none", true, 3, PngFilter::None, "3:none"},
        {"3:up", true, 3, PngFilter::Up, "3:up"},
        {"6:Average", true, 6, PngFilter::Average, "6:average"},
        {"", false, 0, PngFilter::All, ""},
        {"10", false, 0, PngFilter::All, ""},
        {"-1", false, 0, PngFilter::All, ""},
        {"1:", false, 0, PngFilter::All, ""},
        {"1:fast", false, 0, PngFilter::All, ""},
        {":sub", false, 0, PngFilter::All, ""},
        {"1 :sub", false, 0, PngFilter::All, ""},
        {"best", false, 0, PngFilter::All, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The preset differs from every accepted row's result, so a parser that stored the level
        // before rejecting, as with "1:fast", would be caught.
        PngCompression compression{4, PngFilter::Up};
        std::string error;
        EXPECT_EQ(ParsePngCompression(row.text, compression, error), row.ok) << error;
        if (row.ok) {
            EXPECT_EQ(compression.level, row.level);
            EXPECT_EQ(compression.filter, row.filter);
            EXPECT_EQ(PngCompressionName(compression), row.name);
        } else {
            EXPECT_EQ(compression.level, 4);
            EXPECT_EQ(compression.filter, PngFilter::Up);
            // Every rejection, from an empty string to "1 :sub" with its space, starts with the
            // same message quoting the text as given.
            EXPECT_EQ(error.rfind(std::string("wrong compression \"") + row.text + "\": expected a zlib level", 0), 0u)
                << error;
        }
    }
}

} // namespace
} // namespace Tavrolin::Fill
