// The hostile sweep: seeded random frames through the headless host, about
// one in eight hostile, over every fill type and blend mode, each checked
// against rules that follow from what the fill means:
//
//   - the command answers 0 or 516, and 516 exactly where a frame cannot be
//     made (a layer side over the driver's limit, rows that are not a whole
//     number of pixels), with a reason for the host;
//   - nothing outside the output area changes (row padding, guard rows
//     before and after the output), nor the output outside the area both
//     worlds share, nor any of the output when the frame failed;
//   - a layer pixel of alpha 0 comes out 0,0,0,0; Normal, Multiply, Add,
//     Screen and Overlay never lower the layer's alpha, Replace never raises
//     it (one step of rounding allowed);
//   - every pixel matches the independent model of the fill, where
//     out-of-range values read as the nearest bound, NaN and out-of-range
//     pop-ups as the default;
//   - a frame does not depend on the one before (case, next case, the case
//     again: the same bytes);
//   - the host's context is current after every command, suites are
//     balanced, no host handle, effect or stream is left behind.
//
//   tqfill_sweep [--seed S] [--cases N] [--first I] [--module PATH] [--max-report M]
//
// A failure names its seed and case; `--seed S --first I --cases 1` runs that
// case alone (I - 1 and 2 cases for a frame that differed when rendered again).

#include <EGL/egl.h>
#include <signal.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "host/lib/HeadlessHost.h"
#include "support/FillModel.h"
#include "HostSide.h"

namespace Tavrolin::Fill::Sweep {
namespace {

namespace M = Model;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint8_t kGuard = 0xA5; // bytes outside the output area
constexpr PF_Pixel8 kUnwritten{0x5A, 0xC3, 0x3C, 0x96}; // output pixels before the frame
constexpr int kGuardRows = 2;
constexpr int kCasesPerCombination = 32; // the fill program is rebuilt only when the combination changes
constexpr int kRecheckEvery = 4; // one case in four is rendered again after the next

// splitmix64: the same cases on every machine and library.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(int inN) { return below(inN) == 0; }
    template <class T, size_t N>
    T pick(const T (&items)[N]) {
        return items[size_t(below(int(N)))];
    }
    uint8_t byte() { return uint8_t(next()); }
};

struct Group {
    PF_Pixel8 color{};
    double opacity = 100, position = 0;
};

// Everything one frame is made of; a case is a function of (seed, index).
struct Case {
    long index = 0;
    bool hostile = false;
    std::string kinds; // the hostile changes, for the report
    int inW = 1, inH = 1, inRowbytes = 0, outW = 1, outH = 1, outRowbytes = 0;
    uint64_t pixelSeed = 0;
    double fillType = 1, blendMode = 1, stopChoice = 1; // as the host is given them
    PF_Pixel8 solid{};
    M::Point start, end, center, sweep;
    double radius = 300, focalAngle = 0, focalDistance = 0;
    Group groups[11];
};

// A float slider as the module must read it: NaN as its default, anything
// outside the valid range as the nearest bound.
double sliderValue(double v, double lo, double hi, double dephault) {
    if (std::isnan(v)) return dephault;
    return std::clamp(v, lo, hi);
}

// A pop-up outside 1..choices reads as the first choice; 0-based result.
int popupChoice(double v, int choices) {
    const bool inRange = v >= 1 && v <= choices && v == std::floor(v);
    return inRange ? int(v) - 1 : 0;
}

// Points and angles travel as 16.16 fixed numbers.
double fixed(double v) { return double(std::lround(v * 65536.0)) / 65536.0; }
M::Point fixed(M::Point p) { return {fixed(p.x), fixed(p.y)}; }

const char* const kFillNames[] = {"solid", "linear", "radial", "sweep"};
const char* const kBlendNames[] = {"normal", "multiply", "add", "screen", "overlay", "replace"};

class Sweep {
public:
    Sweep(HeadlessHost& host, uint64_t seed, int glLimit, void* hostCtx)
        : mHost(host), mSeed(seed), mLimit(glLimit), mHostContext(hostCtx) {}

    Case make(long index) const;
    // Renders the case; appends what broke a rule to `failures`.
    void run(const Case& c, std::vector<std::string>& failures, std::vector<uint8_t>* bytes = nullptr,
             PF_Err* result = nullptr);

private:
    void mutate(Case& c, Rng& rng) const;
    void apply(const Case& c);
    M::Fill modelFill(const Case& c, int fillType, int blend) const;
    bool pixelMatches(const M::Fill& fill, M::Argb8 layer, int x, int y, M::Argb8 got) const;

    HeadlessHost& mHost;
    uint64_t mSeed;
    int mLimit;
    void* mHostContext;
};

Case Sweep::make(long index) const {
    Rng rng{mSeed * 0x2545F4914F6CDD1Dull ^ uint64_t(index) * 0x9E3779B97F4A7C15ull};
    rng.next();
    Case c;
    c.index = index;
    const int combination = int((index / kCasesPerCombination) % 24);
    c.fillType = combination / 6 + 1;
    c.blendMode = combination % 6 + 1;

    // Mostly small layers, now and then a larger one.
    const int side = rng.chance(8) ? 160 : 28;
    c.inW = c.outW = rng.between(1, side);
    c.inH = c.outH = rng.between(1, side);
    c.inRowbytes = rng.chance(3) ? (c.inW + rng.between(1, 3)) * 4 : 0;
    c.outRowbytes = rng.chance(3) ? (c.outW + rng.between(1, 3)) * 4 : 0;
    c.pixelSeed = rng.next();

    c.stopChoice = rng.between(1, 10);
    c.solid = {rng.byte(), rng.byte(), rng.byte(), rng.byte()};
    const double w = c.inW, h = c.inH;
    auto point = [&] { return M::Point{rng.range(-0.5 * w, 1.5 * w), rng.range(-0.5 * h, 1.5 * h)}; };
    c.start = point(), c.end = point(), c.center = point(), c.sweep = point();
    c.radius = rng.chance(16) ? 0.0 : rng.range(0.0, 2.0 * std::max(w, h));
    c.focalAngle = rng.range(-720, 720);
    c.focalDistance = rng.chance(8) ? 100.0 : rng.range(0, 100);
    for (Group& g : c.groups) {
        g.color = {rng.byte(), rng.byte(), rng.byte(), rng.byte()};
        g.opacity = rng.chance(4) ? 100.0 : rng.range(0, 100);
        // Whole percentages now and then, so that stops meet by chance too.
        g.position = rng.chance(3) ? double(rng.between(0, 100)) : rng.range(0, 100);
    }
    c.hostile = rng.chance(8);
    if (c.hostile) mutate(c, rng);
    return c;
}

void Sweep::mutate(Case& c, Rng& rng) const {
    const int changes = rng.between(1, 3);
    for (int i = 0; i < changes; ++i) {
        std::string kind;
        switch (rng.below(10)) {
        case 0: { // non-finite and huge floats on any float slider
            const double values[] = {kNaN, -kNaN, kInf,    -kInf,    1e308, -1e308, std::numeric_limits<double>::max(),
                                     -1.0, 1e9,   30001.0, 4.9e-324, -0.0};
            const double v = rng.pick(values);
            const int which = rng.below(4);
            const int n = rng.below(11);
            char text[64];
            if (which == 0) c.radius = v, std::snprintf(text, sizeof text, "radius=%g", v);
            if (which == 1) c.focalDistance = v, std::snprintf(text, sizeof text, "focal distance=%g", v);
            if (which == 2) c.groups[n].opacity = v, std::snprintf(text, sizeof text, "opacity %d=%g", n + 1, v);
            if (which == 3) c.groups[n].position = v, std::snprintf(text, sizeof text, "stop %d=%g", n + 1, v);
            kind = text;
            break;
        }
        case 1: { // out-of-range and extreme pop-ups
            const double values[] = {0,
                                     -1,
                                     5,
                                     7,
                                     11,
                                     12,
                                     100,
                                     65536,
                                     double(std::numeric_limits<int32_t>::min()),
                                     double(std::numeric_limits<int32_t>::max())};
            const double v = rng.pick(values);
            const int which = rng.below(3);
            if (which == 0) c.fillType = v;
            if (which == 1) c.blendMode = v;
            if (which == 2) c.stopChoice = v;
            kind = std::string(which == 0   ? "fill type"
                               : which == 1 ? "blend mode"
                                            : "stop amount") +
                   "=" + std::to_string(std::lround(v));
            break;
        }
        case 2: // every stop count: the most there are
            c.stopChoice = 10;
            kind = "eleven stops";
            break;
        case 3: { // coincident stops
            const double at = rng.chance(2) ? double(rng.between(0, 100)) : rng.range(0, 100);
            const int from = rng.below(11);
            for (int n = from; n < 11; ++n) c.groups[n].position = at;
            kind = "stops " + std::to_string(from + 1) + "..11 at " + std::to_string(at);
            break;
        }
        case 4: // the smallest world
            c.inW = c.inH = c.outW = c.outH = 1;
            c.inRowbytes = c.outRowbytes = 0;
            kind = "1x1";
            break;
        case 5: { // rows padded by bytes that make no whole pixel, or by a lot
            const bool input = rng.chance(2);
            const int pad = rng.chance(2) ? rng.pick({1, 2, 3, 5, 7}) : 4 * rng.between(64, 1024);
            (input ? c.inRowbytes : c.outRowbytes) = (input ? c.inW : c.outW) * 4 + pad;
            kind = std::string(input ? "input" : "output") + " rowbytes +" + std::to_string(pad);
            break;
        }
        case 6: // input and output of different sizes
            c.outW = std::max(1, c.outW + rng.between(-8, 8));
            c.outH = std::max(1, c.outH + rng.between(-8, 8));
            c.outRowbytes = 0;
            kind = "output " + std::to_string(c.outW) + "x" + std::to_string(c.outH);
            break;
        case 7: { // sides at and over the driver's limit, as thin worlds
            const int sides[] = {mLimit, mLimit + 1, 2 * mLimit};
            const int n = rng.pick(sides);
            const bool wide = rng.chance(2);
            c.inW = c.outW = wide ? n : 1;
            c.inH = c.outH = wide ? 1 : n;
            c.inRowbytes = c.outRowbytes = 0;
            kind = std::to_string(c.inW) + "x" + std::to_string(c.inH);
            break;
        }
        case 8: { // points and angles at the ends of what 16.16 numbers hold
            const double values[] = {32767.0, -32767.0, 32767.99, -32768.0, 0.0};
            c.start = {rng.pick(values), rng.pick(values)};
            c.end = rng.chance(2) ? c.start : M::Point{rng.pick(values), rng.pick(values)};
            c.center = {rng.pick(values), rng.pick(values)};
            c.sweep = {rng.pick(values), rng.pick(values)};
            c.focalAngle = rng.pick(values);
            kind = "extreme points";
            break;
        }
        default: { // a fill with no extent: start on end, radius 0, every opacity 0
            c.end = c.start;
            c.radius = 0;
            if (rng.chance(2))
                for (Group& g : c.groups) g.opacity = 0;
            kind = "degenerate geometry";
            break;
        }
        }
        c.kinds += (c.kinds.empty() ? "" : ", ") + kind;
    }
}

void Sweep::apply(const Case& c) {
    mHost.setLayer(c.inW, c.inH, c.inRowbytes, 0);
    // Layer pixels: opaque, half-covered and transparent ones; a transparent
    // pixel may still carry colour, which must not show.
    Rng rng{c.pixelSeed};
    World& in = mHost.input();
    for (int y = 0; y < c.inH; ++y)
        for (int x = 0; x < c.inW; ++x) {
            const int kind = rng.below(4);
            const uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng.byte();
            in.at(x, y) = {a, rng.byte(), rng.byte(), rng.byte()};
        }

    // The output inside guard rows: its area starts kGuardRows rows into the
    // storage and ends kGuardRows before its end.
    World out(c.outW, c.outH + 2 * kGuardRows, c.outRowbytes, World::k8, kGuard);
    std::fill(out.bytes().begin(), out.bytes().end(), kGuard);
    for (int y = 0; y < c.outH; ++y)
        for (int x = 0; x < c.outW; ++x) out.at(x, y + kGuardRows) = kUnwritten;
    mHost.setOutput(out);
    PF_LayerDef* def = mHost.output().def();
    def->data = reinterpret_cast<PF_PixelPtr>(mHost.output().bytes().data() + size_t(kGuardRows) * def->rowbytes);
    def->height = c.outH;
    def->extent_hint = PF_Rect{0, 0, c.outW, c.outH};

    mHost.setValue("Fill Type", ParamValue::scalar(c.fillType));
    mHost.setValue("Blend Mode", ParamValue::scalar(c.blendMode));
    mHost.setValue("Color Stop Amount", ParamValue::scalar(c.stopChoice));
    mHost.setValue("Solid Color", ParamValue::color(c.solid));
    mHost.setValue("Gradient Start", ParamValue::point(c.start.x, c.start.y));
    mHost.setValue("Gradient End", ParamValue::point(c.end.x, c.end.y));
    mHost.setValue("Radial Center", ParamValue::point(c.center.x, c.center.y));
    mHost.setValue("Radial Radius", ParamValue::scalar(c.radius));
    mHost.setValue("Focal Offset Angle", ParamValue::scalar(c.focalAngle));
    mHost.setValue("Focal Offset Distance", ParamValue::scalar(c.focalDistance));
    mHost.setValue("Sweep Center", ParamValue::point(c.sweep.x, c.sweep.y));
    for (int n = 0; n < 11; ++n) {
        const std::string k = std::to_string(n + 1);
        mHost.setValue("Color " + k, ParamValue::color(c.groups[n].color));
        mHost.setValue("Opacity " + k, ParamValue::scalar(c.groups[n].opacity));
        mHost.setValue("Stop " + k, ParamValue::scalar(c.groups[n].position));
    }
    mHost.outData()->return_msg[0] = '\0';
}

M::Fill Sweep::modelFill(const Case& c, int fillType, int blend) const {
    M::Fill f;
    f.type = fillType;
    f.blend = blend;
    f.solid = {c.solid.alpha, c.solid.red, c.solid.green, c.solid.blue};
    f.start = fixed(c.start), f.end = fixed(c.end), f.center = fixed(c.center), f.sweepCenter = fixed(c.sweep);
    f.radius = sliderValue(c.radius, 0, 30000, 300);
    f.focal = M::focalPoint(f.center, f.radius, fixed(c.focalAngle), sliderValue(c.focalDistance, 0, 100, 0) / 100.0);
    const int stops = popupChoice(c.stopChoice, 10) + 2;
    for (int n = 0; n < stops; ++n) {
        M::StopGroup g;
        g.r = c.groups[n].color.red, g.g = c.groups[n].color.green, g.b = c.groups[n].color.blue;
        g.opacityPercent = sliderValue(c.groups[n].opacity, 0, 100, 100);
        g.positionPercent = sliderValue(c.groups[n].position, 0, 100, 10.0 * n);
        f.groups.push_back(g);
    }
    return f;
}

M::Point shifted(M::Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// A pixel whose centre lies on an edge of the gradient (the sweep's seam, a
// hard stop) may fall on either side in single precision: it matches when
// the model agrees at its centre or a sixty-fourth of a pixel away.
bool Sweep::pixelMatches(const M::Fill& fill, M::Argb8 layer, int x, int y, M::Argb8 got) const {
    if (M::matches(got, M::renderPixel(fill, layer, x, y), 2)) return true;
    if (fill.type == M::kSolid) return false;
    constexpr double d = 1.0 / 64.0;
    const double offsets[4][2] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}};
    for (const auto& o : offsets) {
        M::Fill moved = fill;
        moved.start = shifted(fill.start, o[0], o[1]), moved.end = shifted(fill.end, o[0], o[1]);
        moved.center = shifted(fill.center, o[0], o[1]), moved.focal = shifted(fill.focal, o[0], o[1]);
        moved.sweepCenter = shifted(fill.sweepCenter, o[0], o[1]);
        if (M::matches(got, M::renderPixel(moved, layer, x, y), 2)) return true;
    }
    return false;
}

std::string pixelText(const PF_Pixel8& p) { return M::toString({p.alpha, p.red, p.green, p.blue}); }

void Sweep::run(const Case& c, std::vector<std::string>& failures, std::vector<uint8_t>* bytes, PF_Err* result) {
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    apply(c);
    const int handles = mHost.liveHandles(), memHandles = mHost.liveMemHandles();
    const int effects = mHost.liveEffects(), streams = mHost.liveStreams();

    PF_Err err = PF_Err_NONE;
    try {
        err = mHost.render();
    } catch (const std::exception& e) {
        fail(std::string("an exception came out of the module: ") + e.what());
        return;
    }
    if (result) *result = err;
    if (bytes) *bytes = mHost.output().bytes();

    const CommandRecord& rec = mHost.lastCommand();
    if (rec.contextBefore != mHostContext || rec.contextAfter != mHostContext || eglGetCurrentContext() != mHostContext)
        fail("the host's context is not current after the frame");
    if (!rec.suitesBalanced()) fail("suites not balanced");
    if (mHost.liveHandles() != handles || mHost.liveMemHandles() != memHandles || mHost.liveEffects() != effects ||
        mHost.liveStreams() != streams)
        fail("host handles, effects or streams left behind");

    // A frame that cannot be made: a side of the layer over the driver's
    // limit, rows that are not a whole number of pixels.
    // (The output may be larger: only the area it shares with the layer is drawn.)
    const bool tooLarge = std::max(c.inW, c.inH) > mLimit;
    const bool brokenRows = c.inRowbytes % 4 != 0 || c.outRowbytes % 4 != 0;
    const bool mustFail = tooLarge || brokenRows;
    if (err != PF_Err_NONE && err != PF_Err_BAD_CALLBACK_PARAM) {
        fail("the command answered " + std::to_string(err) + ", not 0 or 516");
        return;
    }
    if (mustFail && err == PF_Err_NONE)
        fail(std::string("a frame that cannot be made was reported as made (") +
             (tooLarge ? "a side over the limit of " + std::to_string(mLimit) : "rowbytes not whole pixels") + ")");
    if (!mustFail && err != PF_Err_NONE) fail("the frame failed (516): " + rec.returnMsg);
    if (err != PF_Err_NONE && rec.returnMsg.empty()) fail("516 without a reason in return_msg");

    // Outside the output area nothing changes.
    const World& out = mHost.output();
    const size_t rowbytes = size_t(out.rowbytes());
    const std::vector<uint8_t>& storage = out.bytes();
    long guardBytes = 0;
    for (size_t i = 0; i < storage.size(); ++i) {
        const size_t row = i / rowbytes, col = i % rowbytes;
        const bool inside = row >= size_t(kGuardRows) && row < size_t(kGuardRows + c.outH) && col < size_t(c.outW) * 4;
        if (!inside && storage[i] != kGuard) ++guardBytes;
    }
    if (guardBytes) fail(std::to_string(guardBytes) + " bytes written outside the output area");

    const int commonW = std::min(c.inW, c.outW), commonH = std::min(c.inH, c.outH);
    auto outAt = [&](int x, int y) -> const PF_Pixel8& { return out.at(x, y + kGuardRows); };
    int untouchedWrong = 0;
    for (int y = 0; y < c.outH; ++y)
        for (int x = 0; x < c.outW; ++x) {
            const bool common = err == PF_Err_NONE && x < commonW && y < commonH;
            if (!common && std::memcmp(&outAt(x, y), &kUnwritten, 4) != 0) ++untouchedWrong;
        }
    if (untouchedWrong)
        fail(std::to_string(untouchedWrong) + (err == PF_Err_NONE
                                                   ? " output pixels outside the layer's area were written"
                                                   : " output pixels were written by a failed frame"));
    if (err != PF_Err_NONE) return;

    const int fillType = popupChoice(c.fillType, 4), blend = popupChoice(c.blendMode, 6);
    const M::Fill model = modelFill(c, fillType, blend);
    int clearWrong = 0, alphaWrong = 0, modelWrong = 0;
    std::string firstClear, firstAlpha, firstModel;
    for (int y = 0; y < commonH; ++y)
        for (int x = 0; x < commonW; ++x) {
            const PF_Pixel8& layer = mHost.input().at(x, y);
            const PF_Pixel8& got = outAt(x, y);
            const std::string where = std::to_string(x) + "," + std::to_string(y) + " layer " + pixelText(layer) +
                                      " came out " + pixelText(got);
            if (layer.alpha == 0 && (got.alpha || got.red || got.green || got.blue)) {
                if (!clearWrong++) firstClear = where;
            }
            const bool lowered = got.alpha + 1 < layer.alpha, raised = got.alpha > layer.alpha + 1;
            if (blend == M::kReplace ? raised : lowered) {
                if (!alphaWrong++) firstAlpha = where;
            }
            const M::Argb8 layer8{layer.alpha, layer.red, layer.green, layer.blue};
            if (!pixelMatches(model, layer8, x, y, {got.alpha, got.red, got.green, got.blue})) {
                if (!modelWrong++) firstModel = where + ", model " + M::toString(M::renderPixel(model, layer8, x, y));
            }
        }
    if (clearWrong)
        fail(std::to_string(clearWrong) + " transparent layer pixels not 0,0,0,0 (first " + firstClear + ")");
    if (alphaWrong)
        fail(std::to_string(alphaWrong) + " pixels with the alpha " + (blend == M::kReplace ? "raised" : "lowered") +
             " (first " + firstAlpha + ")");
    if (modelWrong) fail(std::to_string(modelWrong) + " pixels off the model (first " + firstModel + ")");
}

// The case the program is in, for a crash report from the signal handler.
char gCrashNote[160];
int gCrashFd = 2;

[[maybe_unused]] void onCrash(int sig) {
    ssize_t ignored = write(gCrashFd, gCrashNote, strnlen(gCrashNote, sizeof gCrashNote));
    (void)ignored;
    signal(sig, SIG_DFL);
    raise(sig);
}

[[maybe_unused]] void onSanitizerDeath() {
    ssize_t ignored = write(gCrashFd, gCrashNote, strnlen(gCrashNote, sizeof gCrashNote));
    (void)ignored;
}

bool parseNumber(const char* text, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

int usage(const char* message) {
    std::fprintf(stderr,
                 "%s\nusage: tqfill_sweep [--seed S] [--cases N] [--first I] [--module PATH] [--max-report M]\n",
                 message);
    return 2;
}

int sweepMain(int argc, char** argv) {
    long long seed = 1, cases = 1000, first = 0, maxReport = 50;
    std::string modulePath = TQ_MODULE_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage("Renders seeded random frames, about one in eight hostile, and checks each.");
            return 0;
        }
        if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        long long* number = arg == "--seed"         ? &seed
                            : arg == "--cases"      ? &cases
                            : arg == "--first"      ? &first
                            : arg == "--max-report" ? &maxReport
                                                    : nullptr;
        if (arg == "--module") {
            modulePath = value;
        } else if (!number) {
            return usage(("unknown option " + arg).c_str());
        } else if (!parseNumber(value, *number) || *number < 0) {
            return usage(("not a count: " + arg + " " + value).c_str());
        }
    }

    Report report;
    gCrashFd = report.fd();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers own the crash signals; they call this before they exit.
    __sanitizer_set_death_callback(onSanitizerDeath);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, onCrash);
#endif

    HeadlessHost host(modulePath);
    if (host.globalSetup() != PF_Err_NONE) {
        report.say("sweep: global set-up failed\n");
        return 1;
    }
    host.setLayer(1, 1);
    if (host.paramsSetup() != PF_Err_NONE || host.render() != PF_Err_NONE) {
        report.say("sweep: parameter set-up or the first frame failed\n");
        return 1;
    }
    std::string error;
    void* context = hostContext(error);
    const int limit = glSideLimit();
    if (!context || limit <= 0) {
        report.say("sweep: no context of the host's own (%s)\n", context ? "no size limit" : error.c_str());
        return 1;
    }

    Sweep sweep(host, uint64_t(seed), limit, context);
    long hostileCount = 0, failedCases = 0, failures = 0;
    std::vector<uint8_t> previousBytes;
    PF_Err previousResult = 0;
    for (long long i = first; i < first + cases; ++i) {
        const Case c = sweep.make(long(i));
        hostileCount += c.hostile;
        std::snprintf(gCrashNote, sizeof gCrashNote, "sweep: crashed in seed %lld case %lld\n", seed, i);
        std::vector<std::string> found;
        std::vector<uint8_t> bytes;
        PF_Err result = 0;
        sweep.run(c, found, &bytes, &result);

        // The frame before this one, rendered again after it: the same bytes.
        if (i > first && (i - 1) % kRecheckEvery == 0) {
            std::snprintf(gCrashNote, sizeof gCrashNote, "sweep: crashed in seed %lld case %lld (again)\n", seed,
                          i - 1);
            std::vector<std::string> again;
            std::vector<uint8_t> againBytes;
            PF_Err againResult = 0;
            sweep.run(sweep.make(long(i - 1)), again, &againBytes, &againResult);
            if (againResult != previousResult || againBytes != previousBytes)
                found.push_back("case " + std::to_string(i - 1) + " rendered again after this one differs");
        }
        previousBytes.swap(bytes);
        previousResult = result;

        if (!found.empty()) {
            ++failedCases;
            for (const std::string& f : found) {
                if (failures++ < maxReport)
                    report.say("FAIL seed %lld case %lld (%s %s, %dx%d -> %dx%d%s%s): %s\n", seed, i,
                               kFillNames[popupChoice(c.fillType, 4)], kBlendNames[popupChoice(c.blendMode, 6)], c.inW,
                               c.inH, c.outW, c.outH, c.hostile ? ", hostile: " : "", c.kinds.c_str(), f.c_str());
            }
        }
    }
    std::snprintf(gCrashNote, sizeof gCrashNote, "sweep: crashed in global set-down\n");
    if (host.globalSetdown() != PF_Err_NONE) {
        report.say("sweep: global set-down failed\n");
        ++failures;
    }
    report.say("sweep: seed %lld, cases %lld..%lld: %lld run, %ld hostile (%.1f%%), %ld failed (%ld failures)\n", seed,
               first, first + cases - 1, cases, hostileCount, cases ? 100.0 * hostileCount / cases : 0.0, failedCases,
               failures);
    return failures ? 1 : 0;
}

} // namespace
} // namespace Tavrolin::Fill::Sweep

int main(int argc, char** argv) {
    try {
        return Tavrolin::Fill::Sweep::sweepMain(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sweep: %s\n", e.what());
        return 1;
    }
}
