/*
 * Builds the benchmark's scenes as the test kit's fill scenes and paints the layer they are
 * composited over. MakeScene picks the fill by name and scales its geometry to the layer's width
 * and height, so one scene name gives the same layout at any size. Gradient stops take their
 * colours from a fixed palette through StopOf. PaintLayer writes width times four bytes per row
 * into caller-owned memory, so rowbytes must be at least that.
 */
#include "bench/BenchScenes.h"

#include <algorithm>
#include <stdexcept>

namespace Tavrolin::Fill::Bench {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// Light and dark entries, so that Multiply differs from Normal.
constexpr Rgb kPalette[] = {
    {230, 40, 40}, {250, 200, 30}, {40, 180, 70}, {20, 60, 200}, {150, 40, 190},  {240, 240, 240},
    {20, 20, 20},  {255, 130, 0},  {0, 200, 220}, {110, 80, 50}, {200, 120, 160},
};

// Indexes the palette without a check, so palette must lie in 0..10, the array's range. Opacity
// and position pass to Test::Stop as given.
Model::StopGroup StopOf(int palette, double opacity, double position) {
    const Rgb c = kPalette[palette];
    return Test::Stop(c.r, c.g, c.b, opacity, position);
}

} // namespace

const std::vector<std::string>& SceneNames() {
    static const std::vector<std::string> kNames = {"Solid", "Linear2", "Radial11", "Sweep4"};
    return kNames;
}

Test::FillScene MakeScene(const std::string& fill, int blendMode, int width, int height) {
    Test::FillScene s;
    s.name = fill;
    s.blendMode = blendMode;
    // Geometry is a fraction of the layer size: at 1920 x 1080, Linear2 runs from (192, 270) to
    // (1728, 810).
    const double w = width, h = height;
    if (fill == "Solid") {
        s.fillType = Model::kSolid;
        s.solid = {200, 30, 140, 220}; // partly transparent: the fill's alpha reaches the composite
    } else if (fill == "Linear2") {
        s.fillType = Model::kLinear;
        s.start = {0.1 * w, 0.25 * h};
        s.end = {0.9 * w, 0.75 * h};
        s.stops = {StopOf(3, 100, 0), StopOf(1, 60, 100)};
    } else if (fill == "Radial11") {
        s.fillType = Model::kRadial;
        s.center = {0.5 * w, 0.5 * h};
        // The radius fits the shorter side: 0.45 * 1080 = 486 at 1920 x 1080, so the circle stays
        // 54 pixels inside the top and bottom edges.
        s.radius = 0.45 * std::min(w, h);
        s.focalAngle = 30;
        s.focalDistance = 40;
        // Stop n takes palette entry n, opacity 100 - 5n and position 10n. The last stop, n = 10,
        // has opacity 50 at position 100, so positions rise evenly from 0 to 100.
        for (int n = 0; n < 11; ++n) s.stops.push_back(StopOf(n, 100.0 - 5.0 * n, 10.0 * n));
    } else if (fill == "Sweep4") {
        s.fillType = Model::kSweep;
        s.sweepCenter = {0.5 * w, 0.5 * h};
        s.stops = {StopOf(0, 100, 0), StopOf(2, 80, 30), StopOf(4, 100, 65), StopOf(7, 90, 100)};
    } else {
        // Only the four names SceneNames lists are accepted.
        throw std::invalid_argument("unknown fill " + fill);
    }
    return s;
}

void PaintLayer(std::uint8_t* argb, std::size_t rowbytes, int width, int height) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = argb + std::size_t(y) * rowbytes;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + std::size_t(x) * 4;
            // The last width / 4 columns: at width 10 that is columns 8 and 9.
            const bool clearQuarter = x >= width - width / 4;
            if (clearQuarter && y >= height / 2) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            p[0] = clearQuarter ? 224 : 255;
            // An integer ramp that reaches 255 at the last column. The width > 1 test avoids
            // dividing by zero on a one-column layer.
            p[1] = std::uint8_t(width > 1 ? x * 255 / (width - 1) : 0);
            p[2] = std::uint8_t(height > 1 ? y * 255 / (height - 1) : 0);
            // Alternates by the parity of the 32-pixel cell, so neighbouring cells take 210 and
            // 40.
            p[3] = ((x / 32 + y / 32) % 2) ? 210 : 40;
        }
    }
}

} // namespace Tavrolin::Fill::Bench
