/*
 * Allocates one pixel buffer per World and exposes it through a PF_LayerDef whose data pointer is
 * re-pointed at this object's own bytes by bind after construction and every copy. The constructor
 * lays rows rowbytes apart, zeroes the pixel part of each row and leaves each row's tail at the
 * pad byte, which paddingIntact later compares byte by byte. Pixel accessors index the bytes
 * directly with no bounds check.
 */
#include "host/lib/World.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace Tavrolin::Fill {

World::World(int width, int height, int rowbytes, Depth depth, uint8_t padByte) : mDepth(depth), mPadByte(padByte) {
    if (width < 0 || height < 0) throw std::invalid_argument("world size must not be negative");
    // packed is the byte length of a row's pixels, checked against INT_MAX because rowbytes is an
    // int; width 3 at k8 gives 12.
    const long packed = long(width) * long(depth);
    if (packed > INT_MAX) throw std::invalid_argument("a row of pixels is larger than rowbytes can hold");
    if (rowbytes == 0) rowbytes = int(packed);
    // With width 3 at k8, rowbytes 16 leaves 4 pad bytes per row, while rowbytes 10 is refused.
    if (rowbytes < packed) throw std::invalid_argument("rowbytes smaller than a row of pixels");
    mBytes.assign(size_t(rowbytes) * size_t(height), padByte);
    // An empty world has no storage at all: no row to clear, and its data
    // pointer may be null, which memset must not be given even for 0 bytes.
    if (packed > 0)
        for (int y = 0; y < height; ++y) std::memset(mBytes.data() + size_t(y) * size_t(rowbytes), 0, size_t(packed));
    mDef.width = width;
    mDef.height = height;
    mDef.rowbytes = rowbytes;
    mDef.extent_hint = PF_Rect{0, 0, width, height};
    mDef.pix_aspect_ratio = PF_RationalScale{1, 1};
    bind();
}

World::World(const World& other)
    : mDepth(other.mDepth), mPadByte(other.mPadByte), mBytes(other.mBytes), mDef(other.mDef) {
    // The copied def still points at other's bytes until bind moves it to this copy's storage.
    bind();
}

World& World::operator=(const World& other) {
    if (this != &other) {
        mDepth = other.mDepth;
        mPadByte = other.mPadByte;
        mBytes = other.mBytes;
        mDef = other.mDef;
        bind();
    }
    return *this;
}

void World::bind() { mDef.data = mBytes.empty() ? nullptr : reinterpret_cast<PF_PixelPtr>(mBytes.data()); }

PF_Pixel8& World::at(int x, int y) {
    // The stride is 4 bytes per pixel whatever mDepth is, so this view matches k8 worlds; at16 and
    // atFloat step 8 and 16 bytes.
    return *reinterpret_cast<PF_Pixel8*>(mBytes.data() + size_t(y) * size_t(mDef.rowbytes) + size_t(x) * 4);
}

const PF_Pixel8& World::at(int x, int y) const {
    return *reinterpret_cast<const PF_Pixel8*>(mBytes.data() + size_t(y) * size_t(mDef.rowbytes) + size_t(x) * 4);
}

PF_Pixel16& World::at16(int x, int y) {
    return *reinterpret_cast<PF_Pixel16*>(mBytes.data() + size_t(y) * size_t(mDef.rowbytes) + size_t(x) * 8);
}

PF_PixelFloat& World::atFloat(int x, int y) {
    return *reinterpret_cast<PF_PixelFloat*>(mBytes.data() + size_t(y) * size_t(mDef.rowbytes) + size_t(x) * 16);
}

void World::fill(PF_Pixel8 pixel) {
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) at(x, y) = pixel;
}

bool World::paddingIntact() const {
    if (mBytes.empty()) return true;
    // packed uses mDepth, so the row tails are located correctly for every depth even though fill
    // writes through at.
    const size_t packed = size_t(width()) * size_t(mDepth);
    for (int y = 0; y < height(); ++y) {
        const uint8_t* row = mBytes.data() + size_t(y) * size_t(rowbytes());
        for (size_t i = packed; i < size_t(rowbytes()); ++i)
            if (row[i] != mPadByte) return false;
    }
    return true;
}

} // namespace Tavrolin::Fill
