#pragma once

// Encoding a frame as PNG with a chosen compression, into memory, so that an
// encoder thread can make the file's bytes and hand them to a writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tavrolin::Fill {

// The row filters the encoder may choose from (PNG's five, or all of them,
// picked row by row).
enum class PngFilter { All, None, Sub, Up, Average, Paeth };

// How hard the encoder compresses: a zlib level (0 stores, 1 fastest, 9
// smallest) and the filters. Every choice decodes to the same pixels; they
// trade time for file size.
struct PngCompression {
    int level = 6;
    PngFilter filter = PngFilter::All;
};

// The compression that `tqfill sequence` uses unless told otherwise; chosen
// from measured time and size of 1080p frames (see the README).
PngCompression DefaultSequenceCompression();

// Reads "LEVEL" or "LEVEL:FILTER" (FILTER none, sub, up, average, paeth or
// all, any case). False with a one-line reason in `error`.
bool ParsePngCompression(const std::string& text, PngCompression& compression, std::string& error);
// The same text back: "1:sub".
std::string PngCompressionName(const PngCompression& compression);

// The PNG file of `height` rows of alpha-first 8-bit pixels, `rowBytes`
// apart, as 8-bit straight RGBA. False with a one-line reason in `error`.
bool EncodePng(int width, int height, const std::uint8_t* argb, std::size_t rowBytes, const PngCompression& compression,
               std::vector<std::uint8_t>& file, std::string& error);

} // namespace Tavrolin::Fill
