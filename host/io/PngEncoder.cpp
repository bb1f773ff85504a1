/*
 * Turns rows of alpha-first 8-bit pixels into a whole PNG file in memory, and reads and prints the
 * compression setting that steers it. EncodePng checks its arguments, makes one pointer per row
 * and hands them to encode, which drives libpng with a write function that appends every byte to a
 * vector reached through EncodeState. libpng reports errors by longjmp back into encode, with the
 * message kept in EncodeState, and the caller's vector is replaced only on success.
 * ParsePngCompression and PngCompressionName read and print names from the same table, so a parsed
 * name prints back the same.
 */
#include "host/io/PngEncoder.h"

#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <new>

namespace Tavrolin::Fill {

namespace {

// Shared by the error handler (as libpng's error pointer) and append (as its io pointer); `file`
// is the vector being filled, `message` the last libpng error, empty when there was none.
struct EncodeState {
    std::vector<std::uint8_t>* file = nullptr;
    char message[256] = {};
};

// Keeps the message, then jumps back to the setjmp in encode; this handler never returns to
// libpng.
void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
    if (state) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped and the encode goes on.
void onWarning(png_structp, png_const_charp) {}

// libpng's write callback: every byte it makes lands at the end of the vector, in the order
// written.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
    try {
        state->file->insert(state->file->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        // No exception may cross libpng's C frames; its own error path unwinds them.
        png_error(png, "out of memory");
    }
}

// The bytes go straight into memory, so a flush has nothing to do.
void flushNothing(png_structp) {}

// PngFilter::All leaves the switch and yields PNG_ALL_FILTERS, letting libpng pick a filter row by
// row.
int filterMask(PngFilter filter) {
    switch (filter) {
    case PngFilter::None: return PNG_FILTER_NONE;
    case PngFilter::Sub: return PNG_FILTER_SUB;
    case PngFilter::Up: return PNG_FILTER_UP;
    case PngFilter::Average: return PNG_FILTER_AVG;
    case PngFilter::Paeth: return PNG_FILTER_PAETH;
    case PngFilter::All: break;
    }
    return PNG_ALL_FILTERS;
}

struct FilterName {
    PngFilter filter;
    const char* name;
};
// One entry for each of the six PngFilter values, read by both the parser and the printer.
constexpr FilterName kFilterNames[] = {{PngFilter::All, "all"},         {PngFilter::None, "none"},
                                       {PngFilter::Sub, "sub"},         {PngFilter::Up, "up"},
                                       {PngFilter::Average, "average"}, {PngFilter::Paeth, "paeth"}};

// The part that may longjmp: no object with a destructor lives in this frame.
bool encode(EncodeState& state, const PngCompression& compression, int width, int height, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    // Any libpng error from here on lands here: both structs are freed and state.message holds the
    // reason.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, append, flushNothing);
    // The level is already checked to be 0 to 9 by EncodePng.
    png_set_compression_level(png, compression.level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filterMask(compression.filter));
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The pixels are sRGB (the effect blends 8-bit sRGB values as they are):
    // the file says so, so that viewers do not guess (libpng adds the gAMA
    // and cHRM chunks the PNG standard recommends beside sRGB).
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // Alpha first in memory, RGBA in the file: libpng moves the alpha.
    png_set_swap_alpha(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Level 1 with the Up filter, printed as "1:up".
PngCompression DefaultSequenceCompression() { return PngCompression{1, PngFilter::Up}; }

bool ParsePngCompression(const std::string& text, PngCompression& compression, std::string& error) {
    const auto wrong = [&] {
        error = "wrong compression \"" + text +
                "\": expected a zlib level from 0 to 9, optionally with a filter after a colon (none, sub, up, "
                "average, paeth or all), such as 1:sub";
        return false;
    };
    const auto colon = text.find(':');
    const std::string level = text.substr(0, colon);
    // Everything before the first colon (the whole text without one) must be a single digit: "1"
    // and "9:paeth" pass; "10", "", "-1" and ":up" fail.
    if (level.size() != 1 || !std::isdigit(static_cast<unsigned char>(level[0]))) return wrong();
    PngCompression parsed;
    // A digit character minus '0' gives 0 to 9.
    parsed.level = level[0] - '0';
    if (colon != std::string::npos) {
        std::string name = text.substr(colon + 1);
        // Lowered, so "1:SUB" reads as sub; "1:" leaves an empty name, matches nothing and is
        // refused.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool found = false;
        for (const FilterName& f : kFilterNames) {
            if (name == f.name) {
                parsed.filter = f.filter;
                found = true;
            }
        }
        if (!found) return wrong();
    }
    // On any failure `compression` stays as it was; without a colon the filter stays All.
    compression = parsed;
    return true;
}

std::string PngCompressionName(const PngCompression& compression) {
    // Every filter is in the table, so this returns "level:name", e.g. level 6 with All gives
    // "6:all".
    for (const FilterName& f : kFilterNames)
        if (f.filter == compression.filter) return std::to_string(compression.level) + ":" + f.name;
    return std::to_string(compression.level);
}

bool EncodePng(int width, int height, const std::uint8_t* argb, std::size_t rowBytes, const PngCompression& compression,
               std::vector<std::uint8_t>& file, std::string& error) {
    // rowBytes may exceed a row but never fall short: width 100 needs at least 400 bytes per row.
    if (width <= 0 || height <= 0 || !argb || rowBytes < static_cast<std::size_t>(width) * 4) {
        error = "no picture to encode";
        return false;
    }
    // Checked here too, since a PngCompression can be built without ParsePngCompression.
    if (compression.level < 0 || compression.level > 9) {
        error = "compression level " + std::to_string(compression.level) + " is not from 0 to 9";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(argb + static_cast<std::size_t>(y) * rowBytes);
    // Filled apart from `file`, so a failed encode leaves the caller's bytes unchanged.
    std::vector<std::uint8_t> encoded;
    EncodeState state;
    state.file = &encoded;
    if (!encode(state, compression, width, height, rows.data())) {
        // "unknown error" covers a jump that left no message.
        error = std::string("cannot encode PNG: ") + (state.message[0] ? state.message : "unknown error");
        return false;
    }
    file = std::move(encoded);
    return true;
}

} // namespace Tavrolin::Fill
