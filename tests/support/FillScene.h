#pragma once

// A fill as a user sets it, written once: applied to a headless host by the
// parameters' names (the way a user or a host script reaches them), and
// turned into the pixel model's fill for the expected pixels. Tests, the
// benchmark and anything else that renders a known fill share it, so a
// change to the fill's parameters is made here and nowhere else.
//
//   FillScene s = ...;                  // or EveryFillAndBlend(base)
//   s.applyTo(host);                     // host: parameters set up (module or table)
//   host.render();
//   FrameComparison c = CompareFrame(s, host.input(), host.output());
//
// No GoogleTest here (the benchmark links it); support/SceneChecks.h has
// the test-side helpers.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "sdk/PFTypes.h"
#include "support/FillModel.h"

namespace Tavrolin::Fill {
class HeadlessHost;
class World;
} // namespace Tavrolin::Fill

namespace Tavrolin::Fill::Test {

struct FillScene {
    std::string name; // names a table row or a benchmark row; letters, digits and '_' make a test name
    int fillType = Model::kSolid; // 0-based: Solid, Linear, Radial, Sweep
    int blendMode = Model::kNormal; // 0-based: Normal, Multiply, Add, Screen, Overlay, Replace
    Model::Argb8 solid{255, 255, 0, 0}; // its alpha counts
    Model::Point start, end; // linear, layer pixels
    Model::Point center; // radial circle centre
    double radius = 0; // radial, as the parameter holds it (full-resolution pixels)
    double focalAngle = 0; // degrees, toward growing rows for 90
    double focalDistance = 0; // percent of the radius
    Model::Point sweepCenter;
    // 2 to 11 groups for a gradient, in group order (positions need not
    // ascend); a solid fill may leave them empty, and the host's stay.
    std::vector<Model::StopGroup> stops;
    // The host's horizontal downsample denominator: the effect reads the
    // radius divided by it, and points as they are.
    unsigned downsample = 1;

    // Sets every parameter of the fill, its stops (when it has any) and the
    // downsample on a host whose parameters are set up. Throws
    // std::invalid_argument for a scene the effect cannot show (a fill type or
    // blend mode out of range, a gradient without 2 to 11 stops, downsample
    // 0), before touching the host; a parameter the host does not have throws
    // the host's HostError naming it.
    void applyTo(HeadlessHost& host) const;

    // Why the scene is not one the effect can show; empty when it is.
    std::string problem() const;

    // The model's fill: the radius as the frame sees it, the focal point as
    // the angle and distance place it.
    Model::Fill model() const;
    // The host pixel the effect writes over `layer` at (x, y).
    Model::Argb8 expectedPixel(Model::Argb8 layer, int x, int y) const;
    // The pixel of the drawn target (premultiplied, before the screen pass).
    Model::Rgba8 expectedDrawnPixel(Model::Argb8 layer, int x, int y) const;
};

// Short names for table rows: "Solid", "Linear", "Radial", "Sweep"; "Normal",
// "Multiply", "Add", "Screen", "Overlay", "Replace". "?" out of range.
const char* FillTypeName(int fillType);
const char* BlendModeName(int blendMode);

// The base scene once per fill type and blend mode (24 scenes), named
// "<prefix>Linear_Multiply" and so on, fill types outermost.
std::vector<FillScene> EveryFillAndBlend(const FillScene& base, const std::string& prefix = "");

// One stop group: an 8-bit colour, opacity and position in percent.
Model::StopGroup Stop(std::uint8_t r, std::uint8_t g, std::uint8_t b, double opacityPercent, double positionPercent);

// A host pixel in the model's terms.
Model::Argb8 ToModel(const PF_Pixel8& pixel);

// What a rendered frame shows against the model.
struct FrameComparison {
    int checked = 0; // pixels compared
    int wrong = 0; // pixels off the model
    std::vector<std::string> first; // "pixel x,y: ..." for the first few wrong ones
    bool ok() const { return wrong == 0 && checked > 0; }
};

// Every pixel of `output` against the model over `input`, within `tolerance`
// 8-bit steps (Model::matches); a pixel of a fully transparent layer must
// come back all zero. Worlds of different sizes compare as wrong, and so does
// an empty frame (nothing was checked).
FrameComparison CompareFrame(const FillScene& scene, const World& input, const World& output, int tolerance = 2,
                             std::size_t report = 4);

// The scene in one line, every field, for a failure message.
std::ostream& operator<<(std::ostream& out, const FillScene& scene);

} // namespace Tavrolin::Fill::Test
