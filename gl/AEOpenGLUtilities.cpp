/*
 * Moves pixels between host worlds and GL textures or the bound frame buffer. UploadTexture checks
 * the format code and the world, then makes an RGBA32F texture. It fills the texture straight from
 * the host's 8- or 16-bit rows, or, for float worlds, from a staging buffer that the host's float
 * iteration fills through CopyPixelFloatIn. DownloadTexture reads colour attachment 0 into a host
 * handle held by LockedHandle, then copies rows into the destination, or, for float worlds, hands
 * them back through the iteration with CopyPixelFloatOut. Both need a GL context current and
 * report failure by throwing.
 */
#include "gl/AEOpenGLUtilities.h"

#include "plugin/ScopedSuite.h"
#include "sdk/PFSuites.h"

#include <glbinding/gl/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace gl;

namespace Tavrolin::Fill {
namespace AEOpenGLUtilities {

namespace {

// What a format code means to GL: the type that glTexSubImage2D and glReadPixels take, the bytes
// in one host pixel, and the factor UploadTexture hands back to its caller.
struct Format {
    GLenum type;
    unsigned long bytesPerPixel;
    float multiplier;
};

// Fills `out` and returns true for the three known codes; any other code returns false and leaves
// `out` untouched. For 16-bit, GL reads an unsigned short as value/65535, so a value of 32768
// arrives as about 0.5, and times 65535/32768 it is 1.0.
bool describe(int format, Format& out) {
    switch (format) {
    case kFormatARGB: out = {GL_UNSIGNED_BYTE, 4, 1.0f}; return true;
    case kFormatAE16: out = {GL_UNSIGNED_SHORT, 8, 65535.0f / 32768.0f}; return true;
    case kFormatAE32: out = {GL_FLOAT, 16, 1.0f}; return true;
    default: return false;
    }
}

// A world that can be read or written whole: pixels, a size, and rows that
// hold a whole number of pixels, at least `width` of them.
bool usable(const PF_LayerDef* world, unsigned long bytesPerPixel) {
    // Width 100 at 4 bytes needs rowbytes of at least 400 that divide by 4: 408 passes with two
    // pixels of padding, while 402, 396 and any negative stride are refused. The 64-bit product
    // keeps a huge width from wrapping.
    if (world == nullptr || world->data == nullptr || world->width <= 0 || world->height <= 0) return false;
    const long long row = static_cast<long long>(world->width) * static_cast<long long>(bytesPerPixel);
    return world->rowbytes >= row && world->rowbytes % static_cast<long long>(bytesPerPixel) == 0;
}

// The first pixel of an 8- or 16-bit world through the host's callbacks.
unsigned char* pixelBase(PF_InData* in_data, PF_LayerDef* world, int format) {
    if (in_data == nullptr || in_data->utils == nullptr)
        FailWith(PF_Err_BAD_CALLBACK_PARAM, "the host gave no utility callbacks to reach a world's pixels");
    if (format == kFormatARGB) {
        PF_Pixel8* pixels = nullptr;
        // A host without this callback leaves `pixels` null, which fails on the next line instead
        // of calling through a null pointer.
        if (in_data->utils->get_pixel_data8 != nullptr) in_data->utils->get_pixel_data8(world, nullptr, &pixels);
        if (pixels == nullptr) FailWith(PF_Err_BAD_CALLBACK_PARAM, "the host's get_pixel_data8 gave no pixels");
        return reinterpret_cast<unsigned char*>(pixels);
    }
    // Every format but ARGB is taken as 16-bit here; both callers reach this only after describe
    // accepted the code and only outside the float branch, so this is AE16.
    PF_Pixel16* pixels = nullptr;
    if (in_data->utils->get_pixel_data16 != nullptr) in_data->utils->get_pixel_data16(world, nullptr, &pixels);
    if (pixels == nullptr) FailWith(PF_Err_BAD_CALLBACK_PARAM, "the host's get_pixel_data16 gave no pixels");
    return reinterpret_cast<unsigned char*>(pixels);
}

// Runs the host's float iteration over all rows of `src`, calling `callback` once per pixel with
// `copy` as refcon and `dst` as output; a non-zero host error is passed on through FailWith with
// that code.
void iterateFloat(PF_InData* in_data, PF_LayerDef* src, FloatCopy& copy, PF_IteratePixelFloatFunc callback,
                  PF_LayerDef* dst) {
    ScopedSuite<PF_iterateFloatSuite1> suite(in_data, kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1);
    const PF_Err err = suite->iterate(in_data, 0, src->height, src, nullptr, &copy, callback, dst);
    if (err != PF_Err_NONE) FailWith(err, "the host's float iteration failed");
}

// The locked read-back handle, unlocked and disposed on every way out.
class LockedHandle {
public:
    // Allocates and locks `size` bytes. When locking fails, the constructor disposes the handle
    // itself, because the destructor never runs for an object whose constructor did not finish.
    LockedHandle(PF_HandleSuite2* suite, A_u_longlong size) : mSuite(suite) {
        mHandle = mSuite->host_new_handle(size);
        if (mHandle == nullptr)
            FailWith(PF_Err_OUT_OF_MEMORY,
                     "the host could not allocate a handle of " + std::to_string(size) + " bytes for the read-back");
        mData = mSuite->host_lock_handle(mHandle);
        if (mData == nullptr) {
            mSuite->host_dispose_handle(mHandle);
            FailWith(PF_Err_OUT_OF_MEMORY, "the host could not lock the read-back handle");
        }
    }
    // Runs on every way out of DownloadTexture once the buffer exists, a failed float iteration
    // included.
    ~LockedHandle() {
        mSuite->host_unlock_handle(mHandle);
        mSuite->host_dispose_handle(mHandle);
    }
    LockedHandle(const LockedHandle&) = delete;
    LockedHandle& operator=(const LockedHandle&) = delete;
    unsigned char* data() const { return static_cast<unsigned char*>(mData); }

private:
    PF_HandleSuite2* mSuite;
    PF_Handle mHandle = nullptr;
    void* mData = nullptr;
};

} // namespace

unsigned int UploadTexture(int format, PF_LayerDef* src, PF_LayerDef* /*other*/, PF_InData* in_data,
                           unsigned long& bytesPerPixel, GLenum& type, float& multiplier, bool mipmap) {
    Format f{};
    // Refused before anything is made, so nothing is left behind.
    if (!describe(format, f) || !usable(src, f.bytesPerPixel)) throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The passes read the layer texel for texel. A linear filter there is
    // exact only where the implementation hits texel centres exactly
    // (softpipe does not: a transparent texel takes a trace of its
    // neighbours' alpha); nearest reads the one texel on every implementation.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLint>(mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mipmap ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    // Storage is allocated empty as 32-bit float RGBA whatever the host format. The sub-image
    // uploads below convert 8- and 16-bit data to normalized floats, so an 8-bit 255 is stored as
    // 1.0.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA32F), src->width, src->height, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    multiplier = 1;
    try {
        type = f.type;
        bytesPerPixel = f.bytesPerPixel;
        multiplier = f.multiplier;
        if (format == kFormatAE32) {
            // Float pixels are reached through the host's iteration only.
            std::vector<PF_PixelFloat> staging(static_cast<size_t>(src->width) * static_cast<size_t>(src->height));
            // The staging buffer holds exactly width × height pixels with no row gaps, matching
            // how `staged` indexes it as y × width + x; that is why the unpack row length is just
            // the width.
            FloatCopy copy{staging.data(), src, src->width, src->height};
            iterateFloat(in_data, src, copy, CopyPixelFloatIn, src);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, src->width);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, src->width, src->height, GL_RGBA, GL_FLOAT, staging.data());
        } else {
            // Straight from the host's rows: the row length in pixels skips
            // the bytes at the end of each row.
            unsigned char* pixels = pixelBase(in_data, src, format);
            // The row length in pixels comes from the host's byte stride: rowbytes 408 at 4 bytes
            // gives 102, so GL steps 102 pixels per row and skips two of padding. `usable` has
            // already made this division exact.
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          static_cast<GLint>(src->rowbytes / static_cast<A_long>(f.bytesPerPixel)));
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, src->width, src->height, GL_RGBA, f.type, pixels);
        }
    } catch (...) {
        // Unpack state and the binding are put back before the texture is deleted and the
        // exception passed on. A failed upload leaves no texture behind and no skewed row length
        // for later uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
        throw;
    }
    // A row length of 0 restores GL's default of using the upload width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void DownloadTexture(unsigned int width, unsigned int height, PF_LayerDef* src, PF_LayerDef* dst, PF_InData* in_data,
                     int format, unsigned long bytesPerPixel, GLenum type) {
    Format f{};
    // The handle is sized, and glReadPixels writes, with `bytesPerPixel` and `type`, so both must
    // match the format; a mismatch could make the read larger than the handle.
    if (!describe(format, f) || f.bytesPerPixel != bytesPerPixel || f.type != type || !usable(dst, f.bytesPerPixel))
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    if (in_data == nullptr) throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);

    ScopedSuite<PF_HandleSuite2> handles(in_data, kPFHandleSuite, kPFHandleSuiteVersion2);
    // 64-bit size: a 32-bit product could wrap and make the read overrun it.
    const A_u_longlong size = static_cast<A_u_longlong>(width) * height * bytesPerPixel;
    LockedHandle buffer(handles.get(), size);

    // Reads from the frame buffer bound at the call. The rows arrive tightly packed, because each
    // pixel size here is a multiple of GL's default pack alignment of 4.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, type, buffer.data());

    if (format == kFormatAE32) {
        // The float path iterates over `src` and writes into `dst`, so it needs the source world
        // as well.
        if (src == nullptr) throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
        // The read-back is taken as width × height PF_PixelFloat of 16 bytes each, the same
        // gapless layout the upload staged.
        FloatCopy copy{reinterpret_cast<PF_PixelFloat*>(buffer.data()), src, static_cast<A_long>(width),
                       static_cast<A_long>(height)};
        iterateFloat(in_data, src, copy, CopyPixelFloatOut, dst);
        return;
    }
    unsigned char* base = pixelBase(in_data, dst, format);
    // Only what both have; the bytes after each row's pixels stay as they are.
    const size_t rows = std::min<size_t>(static_cast<size_t>(dst->height), height);
    // Example: a 100×50 ARGB destination and a 120×60 read give 50 rows of 400 bytes. Each source
    // row starts 480 bytes after the last one, and each destination row starts rowbytes after the
    // last one.
    const size_t rowBytes = std::min<size_t>(static_cast<size_t>(dst->width), width) * bytesPerPixel;
    for (size_t i = 0; i < rows; ++i)
        std::memcpy(base + i * static_cast<size_t>(dst->rowbytes), buffer.data() + i * width * bytesPerPixel, rowBytes);
}

namespace {
// Address of pixel (x, y) in the staging buffer, or null for a null refcon or a pixel outside
// width × height. The 64-bit product keeps a large y × width from wrapping.
PF_PixelFloat* staged(void* refcon, A_long x, A_long y) {
    auto* copy = static_cast<FloatCopy*>(refcon);
    if (copy == nullptr || x < 0 || y < 0 || x >= copy->width || y >= copy->height) return nullptr;
    return copy->buffer + static_cast<long long>(y) * copy->width + x;
}
} // namespace

// Returns no error even when it copies nothing, so the host's iteration does not stop at a pixel
// outside the buffer.
PF_Err CopyPixelFloatIn(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* /*out*/) {
    PF_PixelFloat* slot = staged(refcon, x, y);
    if (slot != nullptr && in != nullptr) std::memcpy(slot, in, sizeof(PF_PixelFloat));
    return PF_Err_NONE;
}

// Mirror of CopyPixelFloatIn: copies from the staging buffer into the host's output pixel.
PF_Err CopyPixelFloatOut(void* refcon, A_long x, A_long y, PF_PixelFloat* /*in*/, PF_PixelFloat* out) {
    PF_PixelFloat* slot = staged(refcon, x, y);
    if (slot != nullptr && out != nullptr) std::memcpy(out, slot, sizeof(PF_PixelFloat));
    return PF_Err_NONE;
}

// Tests the frame buffer bound to GL_FRAMEBUFFER. Any status not listed, including the 0 that GL
// returns on an error, gives the last message.
std::string CheckFramebufferStatus() {
    switch (glCheckFramebufferStatus(GL_FRAMEBUFFER)) {
    case GL_FRAMEBUFFER_COMPLETE: return "OK";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "Framebuffer incomplete, incomplete attachment!";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "Framebuffer incomplete, missing attachment!";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "Framebuffer incomplete, missing draw buffer!";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "Framebuffer incomplete, missing read buffer!";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "Unsupported framebuffer format!";
    default: return "Unknown error!";
    }
}

} // namespace AEOpenGLUtilities
} // namespace Tavrolin::Fill
