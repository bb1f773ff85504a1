/*
 * Turns a FillScene into the effect's named host parameters and into the pixel model's Fill, and
 * checks frames against that model. applyTo refuses any scene that problem() rejects, then writes
 * every parameter, the downsample and, when given, the stops. model() divides the radius by the
 * downsample and places the focal point. CompareFrame builds the model fill once and tests each
 * output pixel with renderPixel and matches, counting every miss but keeping messages only for the
 * first few.
 */
#include "support/FillScene.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "host/lib/HeadlessHost.h"
#include "host/lib/World.h"

namespace Tavrolin::Fill::Test {

namespace M = Model;

namespace {

constexpr const char* kFillNames[] = {"Solid", "Linear", "Radial", "Sweep"};
constexpr const char* kBlendNames[] = {"Normal", "Multiply", "Add", "Screen", "Overlay", "Replace"};
constexpr int kMaxStops = 11;

// A stop colour's own alpha is not the stop's opacity: it is given a value
// of its own so that a renderer reading it shows up against the model.
constexpr std::uint8_t kStopColorAlpha = 77;

// Fields go in alpha, red, green, blue order, the same order ToModel reads them back in.
PF_Pixel8 hostPixel(const M::Argb8& p) { return PF_Pixel8{p.a, p.r, p.g, p.b}; }

std::ostream& operator<<(std::ostream& out, const M::Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }

} // namespace

// Indexes the name table only inside its bounds; any other value gives "?".
const char* FillTypeName(int fillType) { return fillType >= 0 && fillType < 4 ? kFillNames[fillType] : "?"; }

const char* BlendModeName(int blendMode) { return blendMode >= 0 && blendMode < 6 ? kBlendNames[blendMode] : "?"; }

std::string FillScene::problem() const {
    std::ostringstream why;
    // The checks run in order and only the first failure is reported. A solid fill may have no
    // stops (the host's stay) but never exactly one: a solid fill with 1 stop fails, while one
    // with 0 passes.
    if (fillType < M::kSolid || fillType > M::kSweep)
        why << "fill type " << fillType << " is not one of 0 to 3";
    else if (blendMode < M::kNormal || blendMode > M::kReplace)
        why << "blend mode " << blendMode << " is not one of 0 to 5";
    else if (fillType != M::kSolid && (stops.size() < 2 || stops.size() > kMaxStops))
        why << "a " << FillTypeName(fillType) << " gradient needs 2 to 11 stops, not " << stops.size();
    else if (fillType == M::kSolid && stops.size() > kMaxStops)
        why << "at most 11 stops, not " << stops.size();
    else if (fillType == M::kSolid && stops.size() == 1)
        why << "one stop is no stop set: give 2 to 11 or none";
    else if (downsample == 0)
        why << "a downsample denominator of 0";
    else
        return {};
    return "scene \"" + name + "\": " + why.str();
}

void FillScene::applyTo(HeadlessHost& host) const {
    // Validation comes first, so a rejected scene leaves the host as it was.
    if (const std::string why = problem(); !why.empty()) throw std::invalid_argument(why);
    // Pop-up values are 1-based choices.
    host.setValue("Fill Type", ParamValue::scalar(fillType + 1));
    host.setValue("Blend Mode", ParamValue::scalar(blendMode + 1));
    host.setValue("Solid Color", ParamValue::color(hostPixel(solid)));
    host.setValue("Gradient Start", ParamValue::point(start.x, start.y));
    host.setValue("Gradient End", ParamValue::point(end.x, end.y));
    host.setValue("Radial Center", ParamValue::point(center.x, center.y));
    host.setValue("Radial Radius", ParamValue::scalar(radius));
    host.setValue("Focal Offset Angle", ParamValue::scalar(focalAngle));
    host.setValue("Focal Offset Distance", ParamValue::scalar(focalDistance));
    host.setValue("Sweep Center", ParamValue::point(sweepCenter.x, sweepCenter.y));
    // Only the second argument follows the scene; the other three stay 1.
    host.setDownsample(1, downsample, 1, 1);
    // With no stops, the host's own stop count and groups are left as they are.
    if (stops.empty()) return;
    // "Color Stop Amount" offers "2" to "11": choice 1 is two stops.
    host.setValue("Color Stop Amount", ParamValue::scalar(static_cast<double>(stops.size()) - 1));
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const M::StopGroup& g = stops[i];
        const std::string n = std::to_string(i + 1);
        // Groups are numbered from 1. Each colour carries kStopColorAlpha rather than the opacity,
        // which goes in a parameter of its own.
        host.setValue("Color " + n, ParamValue::color({kStopColorAlpha, g.r, g.g, g.b}));
        host.setValue("Opacity " + n, ParamValue::scalar(g.opacityPercent));
        host.setValue("Stop " + n, ParamValue::scalar(g.positionPercent));
    }
}

M::Fill FillScene::model() const {
    M::Fill f;
    f.type = fillType;
    f.blend = blendMode;
    f.solid = solid;
    f.start = start;
    f.end = end;
    f.center = center;
    // The effect sees the radius scaled down: radius 100 at downsample 2 becomes 50, and the focus
    // is then placed from that 50 around the unscaled centre. The zero check lets model() run even
    // on a scene that problem() would reject.
    f.radius = downsample != 0 ? radius / downsample : radius;
    // Percent becomes a fraction: a focal distance of 50 puts the focus halfway to the circle.
    f.focal = M::focalPoint(center, f.radius, focalAngle, focalDistance / 100.0);
    f.sweepCenter = sweepCenter;
    f.groups = stops;
    return f;
}

M::Argb8 FillScene::expectedPixel(M::Argb8 layer, int x, int y) const { return M::renderPixel(model(), layer, x, y); }

M::Rgba8 FillScene::expectedDrawnPixel(M::Argb8 layer, int x, int y) const {
    return M::drawnPixel(model(), layer, x, y);
}

std::vector<FillScene> EveryFillAndBlend(const FillScene& base, const std::string& prefix) {
    std::vector<FillScene> scenes;
    for (int f = M::kSolid; f <= M::kSweep; ++f)
        for (int b = M::kNormal; b <= M::kReplace; ++b) {
            FillScene s = base;
            s.fillType = f;
            s.blendMode = b;
            s.name = prefix + FillTypeName(f) + "_" + BlendModeName(b);
            scenes.push_back(std::move(s));
        }
    return scenes;
}

M::StopGroup Stop(std::uint8_t r, std::uint8_t g, std::uint8_t b, double opacityPercent, double positionPercent) {
    M::StopGroup s;
    s.r = r;
    s.g = g;
    s.b = b;
    s.opacityPercent = opacityPercent;
    s.positionPercent = positionPercent;
    return s;
}

M::Argb8 ToModel(const PF_Pixel8& p) { return {p.alpha, p.red, p.green, p.blue}; }

FrameComparison CompareFrame(const FillScene& scene, const World& input, const World& output, int tolerance,
                             std::size_t report) {
    FrameComparison result;
    auto wrong = [&](int x, int y, const std::string& why) {
        ++result.wrong;
        // Every wrong pixel is counted, but only the first `report` of them get a message.
        if (result.first.size() < report)
            result.first.push_back("pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + why);
    };
    // A size mismatch counts as one wrong pixel with nothing checked, so ok() is false without
    // reading any pixel.
    if (input.width() != output.width() || input.height() != output.height()) {
        result.wrong = 1;
        result.first.push_back("the output is " + std::to_string(output.width()) + "x" +
                               std::to_string(output.height()) + ", the layer " + std::to_string(input.width()) + "x" +
                               std::to_string(input.height()));
        return result;
    }
    const M::Fill fill = scene.model(); // once, not per pixel
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            ++result.checked;
            const M::Argb8 layer = ToModel(input.at(x, y));
            const M::Argb8 got = ToModel(output.at(x, y));
            std::string why;
            // A transparent layer pixel is judged exactly rather than against the model with a
            // tolerance: any nonzero channel fails it.
            if (layer.a == 0 && (got.a || got.r || got.g || got.b))
                wrong(x, y, "transparent layer pixel came back " + M::toString(got));
            else if (!M::matches(got, M::renderPixel(fill, layer, x, y), tolerance, &why))
                wrong(x, y, why);
        }
    return result;
}

std::ostream& operator<<(std::ostream& out, const FillScene& s) {
    out << "\"" << s.name << "\" " << FillTypeName(s.fillType) << "/" << BlendModeName(s.blendMode) << ", solid "
        << M::toString(s.solid) << ", linear " << s.start << " to " << s.end << ", radial " << s.center << " radius "
        << s.radius << " focus " << s.focalAngle << " deg " << s.focalDistance << " %, sweep " << s.sweepCenter
        << ", downsample 1/" << s.downsample << ", stops";
    // Empty stops print as the host's, since applyTo leaves the host's stops untouched in that
    // case.
    if (s.stops.empty()) out << " (the host's)";
    for (const M::StopGroup& g : s.stops)
        out << " [" << int(g.r) << " " << int(g.g) << " " << int(g.b) << ", " << g.opacityPercent << " % at "
            << g.positionPercent << " %]";
    return out;
}

} // namespace Tavrolin::Fill::Test
