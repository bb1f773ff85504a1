/*
 * Computes the fill on the CPU. MakeCpuFill turns the model's fill into float stops sorted by
 * position and into points in frame pixels. RenderCpu then loops over every pixel: it finds the
 * gradient parameter t, mixes the stops at t, and composites the result over the layer pixel in
 * straight alpha. The helpers in the anonymous namespace do the per-pixel arithmetic: clamping,
 * easing, the blend formulas and rounding back to 8 bits. RenderCpu reads stops[0] without a
 * check, so the fill it gets must hold at least one stop.
 */
#include "bench/CpuFill.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Tavrolin::Fill::Bench {

namespace {

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Hermite ease between e0 and e1: x at the midpoint gives 0.5, and x outside the range clamps to 0
// or 1. Stops from MakeCpuFill never share a position, so e1 - e0 is nonzero when RenderCpu calls
// this.
float Smoothstep(float e0, float e1, float x) {
    const float s = Clamp01((x - e0) / (e1 - e0));
    return s * s * (3.0f - 2.0f * s);
}

// base = layer, blend = fill; Replace composites as Normal and then drops the layer.
float Blend(int mode, float base, float blend) {
    // Modes not listed, including Normal and Replace, return the fill colour unchanged.
    switch (mode) {
    case Model::kMultiply: return base * blend;
    case Model::kAdd: return std::min(base + blend, 1.0f);
    case Model::kScreen: return 1.0f - (1.0f - base) * (1.0f - blend);
    // The branch depends on the layer value. Base 0.25 with blend 0.6 gives 2 * 0.25 * 0.6 = 0.3.
    // Base 0.75 with blend 0.6 gives 1 - 2 * 0.25 * 0.4 = 0.8.
    case Model::kOverlay: return base < 0.5f ? 2.0f * base * blend : 1.0f - 2.0f * (1.0f - base) * (1.0f - blend);
    default: return blend;
    }
}

// Rounds to the nearest byte after clamping: 0.5 gives 127.5 + 0.5, which truncates to 128.
std::uint8_t To8(float v) { return std::uint8_t(Clamp01(v) * 255.0f + 0.5f); }

} // namespace

CpuFill MakeCpuFill(const Model::Fill& s) {
    CpuFill f;
    f.fillType = s.type;
    f.blendMode = s.blend;
    // A solid fill becomes one stop carrying its own alpha, so the stop loop in RenderCpu runs no
    // steps and t goes unused.
    if (s.type == Model::kSolid) {
        f.stops.push_back({0.0f, s.solid.r / 255.0f, s.solid.g / 255.0f, s.solid.b / 255.0f, s.solid.a / 255.0f});
        return f;
    }
    f.start[0] = float(s.start.x);
    f.start[1] = float(s.start.y);
    f.end[0] = float(s.end.x);
    f.end[1] = float(s.end.y);
    // The model keeps the sweep centre in its own field; both the sweep and the radial centre land
    // in center, so the loop reads one field.
    const Model::Point center = s.type == Model::kSweep ? s.sweepCenter : s.center;
    f.center[0] = float(center.x);
    f.center[1] = float(center.y);
    f.radius = float(s.radius);
    f.focal[0] = float(s.focal.x);
    f.focal[1] = float(s.focal.y);

    // Keyed by float position, so iterating the map yields ascending order. Positions 30, 0, 30
    // come out as 0 and 30, with the colour of the second 30.
    std::map<float, CpuStop> byPosition;
    for (const Model::StopGroup& stop : s.groups) {
        // Percent to a fraction: 65 becomes 0.65.
        const float position = float(stop.positionPercent / 100.0);
        byPosition[position] = {position, stop.r / 255.0f, stop.g / 255.0f, stop.b / 255.0f,
                                float(stop.opacityPercent / 100.0)};
    }
    for (const auto& entry : byPosition) f.stops.push_back(entry.second);
    return f;
}

void RenderCpu(const CpuFill& f, const std::uint8_t* src, std::size_t srcRowbytes, std::uint8_t* dst,
               std::size_t dstRowbytes, int width, int height) {
    const std::size_t count = f.stops.size();
    const CpuStop* stops = f.stops.data();
    // r points from end to start. Linear t is the projection of (start - p) onto r divided by
    // |r|^2, which gives 0 at start and 1 at end. Values outside 0..1 are left for Smoothstep to
    // clamp.
    const float rx = f.start[0] - f.end[0], ry = f.start[1] - f.end[1];
    const float invLength2 = 1.0f / (rx * rx + ry * ry);
    const float fdx = f.focal[0] - f.center[0], fdy = f.focal[1] - f.center[1];
    const float radius2 = f.radius * f.radius;

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = src + std::size_t(y) * srcRowbytes;
        std::uint8_t* out = dst + std::size_t(y) * dstRowbytes;
        // Each pixel is sampled at its centre, as the header states.
        const float py = y + 0.5f;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            const float px = x + 0.5f;

            float t = 0.0f;
            switch (f.fillType) {
            case Model::kLinear: t = ((f.start[0] - px) * rx + (f.start[1] - py) * ry) * invLength2; break;
            case Model::kRadial: {
                // Distance from the focal point to the circle along the ray through pt.
                const float dx = f.focal[0] - px, dy = f.focal[1] - py;
                const float length = std::sqrt(dx * dx + dy * dy);
                // t is the distance from the focal point divided by the distance to the circle
                // edge along the same ray. With the focal point on the centre, h and along are 0
                // and toCircle is the radius, so t = distance / radius. On the focal point itself
                // t stays 0.
                if (length > 0.0f) {
                    const float h = (fdx * -dy + fdy * dx) / length;
                    const float along = (fdx * dx + fdy * dy) / length;
                    const float toCircle = std::sqrt(std::max(radius2 - h * h, 0.0f)) + along;
                    t = std::min(1.0f, length / toCircle);
                }
                break;
            }
            case Model::kSweep: {
                // atan2 in radians times 1/(2π) gives turns in -0.5..0.5, and subtracting the
                // floor maps them to 0..1. The +x direction is t = 0. Because y grows downward, a
                // pixel straight below the centre gives turn 0.25.
                const float turn = std::atan2(py - f.center[1], px - f.center[0]) * 0.15915494309f;
                t = Clamp01(turn - std::floor(turn));
                break;
            }
            // A solid fill leaves t at 0.
            default: break;
            }

            // Starts at the first stop and eases toward each later stop in turn. A span's
            // Smoothstep is 0 before its start and 1 past its end, so only the span that contains
            // t mixes partly. With stops at 0 and 1 and t = 0.5, the result is the midpoint
            // colour.
            float cr = stops[0].r, cg = stops[0].g, cb = stops[0].b, ca = stops[0].a;
            for (std::size_t i = 1; i < count; ++i) {
                const float s = Smoothstep(stops[i - 1].position, stops[i].position, t);
                cr += (stops[i].r - cr) * s;
                cg += (stops[i].g - cg) * s;
                cb += (stops[i].b - cb) * s;
                ca += (stops[i].a - ca) * s;
            }

            // The layer's bytes arrive as alpha, red, green, blue.
            const float ba = in[0] / 255.0f, br = in[1] / 255.0f, bg = in[2] / 255.0f, bb = in[3] / 255.0f;
            ca *= ba; // the fill covers the layer only as far as the layer is opaque
            // Source-over coverage: a fill alpha of 0.5 over a layer alpha of 0.5 gives 0.5 + 0.5
            // * 0.5 = 0.75.
            float a = ca + ba * (1.0f - ca);
            float r = cr, g = cg, b = cb;
            // Replace keeps only the fill's coverage and the plain fill colour; no layer colour
            // mixes in.
            if (f.blendMode == Model::kReplace) {
                a = ca;
            } else if (a > 0.0f) {
                // k is the fill's share of the result. The fill part mixes the plain fill colour
                // with the blended colour according to the layer alpha. With an opaque layer and
                // an opaque fill, k = 1 and each channel is the Blend result alone.
                const float k = ca / a;
                r = (1.0f - k) * br + k * ((1.0f - ba) * cr + ba * Blend(f.blendMode, br, cr));
                g = (1.0f - k) * bg + k * ((1.0f - ba) * cg + ba * Blend(f.blendMode, bg, cg));
                b = (1.0f - k) * bb + k * ((1.0f - ba) * cb + ba * Blend(f.blendMode, bb, cb));
            }

            const std::uint8_t a8 = To8(a);
            if (a8 == 0) { // nothing left to show: the colour of a clear pixel is zero
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            out[0] = a8;
            out[1] = To8(r);
            out[2] = To8(g);
            out[3] = To8(b);
        }
    }
}

} // namespace Tavrolin::Fill::Bench
