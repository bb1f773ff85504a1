#pragma once

// What the frei0r filter's tests share: the layer picture with opaque, half
// and fully transparent areas, frames as frei0r's RGBA bytes, and the frame
// `tqfill render` makes of the same picture and values, which the filter's
// frame must equal byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/io/Png.h"
#include "support/CliRun.h"

namespace Tavrolin::Fill::Test {

// 64 x 48: colours changing across, alpha 255 in the top third, 128 in the
// middle one and 0 (colour kept under it) in the bottom one. Rows of 256
// bytes, which no host pads.
inline ArgbImage Frei0rPicture() {
    ArgbImage picture(64, 48);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = picture.pixel(x, y);
            p[0] = y < 16 ? 255 : y < 32 ? 128 : 0;
            p[1] = static_cast<uint8_t>(x * 4);
            p[2] = static_cast<uint8_t>(255 - y * 5);
            p[3] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
        }
    return picture;
}

// Straight alpha-first pixels as frei0r's straight RGBA bytes.
inline std::vector<uint8_t> Rgba(const ArgbImage& picture) {
    std::vector<uint8_t> bytes(picture.pixels.size());
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = picture.pixels[i + 1];
        bytes[i + 1] = picture.pixels[i + 2];
        bytes[i + 2] = picture.pixels[i + 3];
        bytes[i + 3] = picture.pixels[i];
    }
    return bytes;
}

// The picture `tqfill render` makes over `input` with the -s values, as RGBA
// bytes; empty (and a test failure) when it fails.
inline std::vector<uint8_t> TqfillFrame(const std::string& input, const std::vector<std::string>& sets,
                                        const std::string& output) {
    std::vector<std::string> args = {"-i", input, "-o", output};
    for (const std::string& s : sets) args.insert(args.end(), {"-s", s});
    const CliRun run = RunTqfill("render", args);
    EXPECT_EQ(run.status, 0) << run.err;
    ArgbImage picture;
    std::string error;
    if (run.status != 0 || !ReadPng(output, picture, error)) {
        ADD_FAILURE() << "no reference frame: " << error;
        return {};
    }
    return Rgba(picture);
}

} // namespace Tavrolin::Fill::Test
