#include "host/io/Png.h"

#include <png.h>

#include "host/io/InputFile.h"
#include "host/io/PngEncoder.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace Tavrolin::Fill {

namespace {

// libpng reports errors by longjmp; the message is kept here first.
struct PngErrorState {
    char message[256] = {};
};

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Whether a frame of the picture's size fits the budget; the reason in
// `state` when not. Apart, so that no string lives in decode's frame.
bool fitsBudget(const MemoryBudget& budget, png_uint_32 width, png_uint_32 height, PngErrorState& state) {
    std::string error;
    if (budget.allowsFrame(static_cast<long>(width), static_cast<long>(height), error)) return true;
    std::snprintf(state.message, sizeof state.message, "%s", error.c_str());
    return false;
}

// The parts of reading that may longjmp; no object with a destructor lives
// in this frame. The file's first 8 bytes, its signature, are read already.
// `rows` is filled once the size is known.
bool decode(std::FILE* file, const MemoryBudget& budget, PngErrorState& state, ArgbImage& image,
            std::vector<png_bytep>& rows, const char*& why) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    if (!png) {
        why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = state.message[0] ? state.message : "not a readable PNG file";
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked before anything is allocated: a small file may claim a picture
    // of gigabytes.
    if (width == 0 || height == 0 || width > static_cast<png_uint_32>(kMaxPngSide) ||
        height > static_cast<png_uint_32>(kMaxPngSide)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(state.message, sizeof state.message, "a picture of %u x %u pixels (at most %d on a side)",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), kMaxPngSide);
        why = state.message;
        return false;
    }
    if (!fitsBudget(budget, width, height, state)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = state.message;
        return false;
    }
    // Whatever the file holds becomes 8-bit RGBA.
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    image = ArgbImage(static_cast<int>(width), static_cast<int>(height));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixel(0, static_cast<int>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool ReadPng(const std::string& path, ArgbImage& image, std::string& error) {
    return ReadPng(path, image, error, MemoryBudget::current());
}

bool ReadPng(const std::string& path, ArgbImage& image, std::string& error, const MemoryBudget& budget) {
    InputFile input;
    if (!input.open(path, error)) return false;
    // The signature is handed on to libpng, not read again: a pipe cannot
    // be rewound.
    unsigned char signature[8] = {};
    const size_t got = std::fread(signature, 1, 8, input.stream());
    if (got == 0 && std::ferror(input.stream())) {
        error = "cannot read " + input.name() + ": " + std::strerror(errno);
        return false;
    }
    if (got == 0) {
        error = input.name() + " is empty, not a PNG file";
        return false;
    }
    if (got < 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = input.name() + " is not a PNG file";
        return false;
    }
    PngErrorState state;
    ArgbImage decoded;
    std::vector<png_bytep> rows;
    const char* why = nullptr;
    if (!decode(input.stream(), budget, state, decoded, rows, why)) {
        error = "cannot read " + input.name() + ": " + why;
        return false;
    }
    // RGBA in the file, alpha first in memory.
    for (std::size_t i = 0; i < decoded.pixels.size(); i += 4) {
        std::uint8_t* p = &decoded.pixels[i];
        const std::uint8_t a = p[3];
        p[3] = p[2];
        p[2] = p[1];
        p[1] = p[0];
        p[0] = a;
    }
    image = std::move(decoded);
    return true;
}

bool WritePng(const OutputTarget& target, int width, int height, const std::uint8_t* argb, std::size_t rowBytes,
              std::string& error) {
    // libpng's own defaults: level 6, every filter.
    std::vector<std::uint8_t> file;
    if (!EncodePng(width, height, argb, rowBytes, PngCompression{}, file, error)) {
        error = "cannot write " + target.name() + ": " + error;
        return false;
    }
    return WriteOutput(target, file.data(), file.size(), error);
}

bool WritePng(const OutputTarget& target, const ArgbImage& image, std::string& error) {
    return WritePng(target, image.width, image.height, image.pixels.data(), static_cast<std::size_t>(image.width) * 4,
                    error);
}

bool WritePng(const std::string& path, int width, int height, const std::uint8_t* argb, std::size_t rowBytes,
              std::string& error) {
    OutputTarget target;
    return OutputTarget::checkPlace(path, target, error) && WritePng(target, width, height, argb, rowBytes, error);
}

bool WritePng(const std::string& path, const ArgbImage& image, std::string& error) {
    return WritePng(path, image.width, image.height, image.pixels.data(), static_cast<std::size_t>(image.width) * 4,
                    error);
}

} // namespace Tavrolin::Fill
