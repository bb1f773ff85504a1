// The soak: thousands of frames in one process, the fill type, blend mode,
// stop count and layer size changing from frame to frame, checking that
// resident memory and open descriptors stay flat once the driver has warmed
// up, and that the frames are still right at the end.
//
//   tqfill_soak [--frames N] [--module PATH]
//
// Memory is sampled after a tenth of the frames (at least kCycle: every
// combination of fill program, stop count and frame size has been drawn by
// then), at the middle and at the end; the second half may not grow by more
// than kSlackKiB, nor the whole run by more than twice that, and the
// descriptors must be the same.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "host/lib/HeadlessHost.h"
#include "support/FillModel.h"
#include "support/FillScene.h"
#include "HostSide.h"

namespace Tavrolin::Fill::Sweep {
namespace {

namespace M = Model;

// The settings below repeat every 240 frames (sizes every 5, fill and blend
// every 24, stop counts every 240). Until a combination has been drawn once a
// driver may still be making memory for it: zink compiles a program again
// for every value of the uniform that bounds its stop loop (a cache that stops
// growing once each count has been seen).
constexpr long kCycle = 240;

// What one lost buffer per frame (even a small texture's) would exceed.
constexpr long kSlackKiB = 3072;

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{16, 16}, {24, 9}, {33, 17}, {1, 40}, {64, 4}};

// Frame f's settings: every combination of fill type, blend mode and stop
// count comes round, with the layer size changing under them.
void setFrame(HeadlessHost& host, long f) {
    const Size s = kSizes[f % 5];
    host.setLayer(s.w, s.h, (f % 3) ? 0 : (s.w + 2) * 4);
    World& in = host.input();
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            in.at(x, y) = {A_u_char((x + y) % 3 == 0 ? 0 : 128 + (x * 37) % 128), A_u_char(x * 9), A_u_char(y * 13),
                           A_u_char(f)};
    host.setValue("Fill Type", ParamValue::scalar(double(f % 4 + 1)));
    host.setValue("Blend Mode", ParamValue::scalar(double(f / 4 % 6 + 1)));
    host.setValue("Color Stop Amount", ParamValue::scalar(double(f / 24 % 10 + 1)));
    host.setValue("Solid Color", ParamValue::color({200, A_u_char(f * 3), 90, 30}));
    host.setValue("Gradient Start", ParamValue::point(0.0, 0.0));
    host.setValue("Gradient End", ParamValue::point(s.w, s.h));
    host.setValue("Radial Center", ParamValue::point(s.w / 2.0, s.h / 2.0));
    host.setValue("Radial Radius", ParamValue::scalar(double(std::max(s.w, s.h))));
    host.setValue("Sweep Center", ParamValue::point(s.w / 3.0, s.h / 3.0));
    for (int n = 1; n <= 11; ++n) {
        const std::string k = std::to_string(n);
        host.setValue("Color " + k, ParamValue::color({255, A_u_char(n * 23), A_u_char(255 - n * 20), A_u_char(f)}));
        host.setValue("Stop " + k, ParamValue::scalar(n * 9.0));
    }
}

int soakMain(int argc, char** argv) {
    long frames = 2000;
    std::string modulePath = TQ_MODULE_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            frames = std::strtol(argv[++i], &end, 10);
            if (errno || *end || frames < 2 * kCycle) {
                std::fprintf(stderr, "tqfill_soak: --frames takes a count of at least %ld (two rounds of settings)\n",
                             2 * kCycle);
                return 2;
            }
        } else if (arg == "--module" && i + 1 < argc) {
            modulePath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tqfill_soak [--frames N] [--module PATH]\n");
            return 2;
        }
    }

    Report report;
    HeadlessHost host(modulePath);
    host.setLayer(1, 1);
    if (host.globalSetup() != PF_Err_NONE || host.paramsSetup() != PF_Err_NONE || host.render() != PF_Err_NONE) {
        report.say("soak: set-up or the first frame failed\n");
        return 1;
    }
    std::string error;
    void* context = hostContext(error);
    if (!context) {
        report.say("soak: %s\n", error.c_str());
        return 1;
    }

    const long warmUp = std::min(frames / 2, std::max(kCycle, frames / 10));
    const long middle = warmUp + (frames - warmUp) / 2;
    long rssWarm = 0, rssMiddle = 0, rssEnd = 0;
    int fdsWarm = 0, fdsEnd = 0;
    int failures = 0;
    for (long f = 0; f < frames; ++f) {
        setFrame(host, f);
        const PF_Err err = host.render();
        const CommandRecord& rec = host.lastCommand();
        if (err != PF_Err_NONE || !rec.suitesBalanced() || rec.contextAfter != context || host.liveHandles() != 0 ||
            host.liveMemHandles() != 0) {
            if (failures++ < 10)
                report.say("FAIL soak frame %ld: result %d, suites %s, context %s, live handles %d\n", f, int(err),
                           rec.suitesBalanced() ? "balanced" : "unbalanced",
                           rec.contextAfter == context ? "the host's" : "not the host's", host.liveHandles());
        }
        if (f + 1 == warmUp) rssWarm = residentKiB(), fdsWarm = openDescriptors();
        if (f + 1 == middle) rssMiddle = residentKiB();
    }
    rssEnd = residentKiB();
    fdsEnd = openDescriptors();

    // After the soak, a plain linear gradient over an opaque layer against
    // the model: a soaked module still draws.
    const Size s{20, 6};
    host.setLayer(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) host.input().at(x, y) = {255, A_u_char(x * 12), A_u_char(y * 40), 77};
    Test::FillScene checked;
    checked.name = "after the soak";
    checked.fillType = M::kLinear;
    checked.blendMode = M::kNormal;
    checked.start = {0, 0};
    checked.end = {double(s.w), 0};
    checked.stops = {Test::Stop(255, 0, 0, 100, 0), Test::Stop(0, 0, 255, 50, 100)};
    checked.applyTo(host);
    if (host.render() != PF_Err_NONE) {
        report.say("FAIL soak: the checked frame failed\n");
        ++failures;
    } else {
        const Test::FrameComparison c = Test::CompareFrame(checked, host.input(), host.output(), 2, 3);
        for (const std::string& why : c.first) report.say("FAIL soak: %s\n", why.c_str());
        if (!c.ok() && c.first.empty()) report.say("FAIL soak: the checked frame has no pixel\n");
        failures += c.ok() ? 0 : std::max(c.wrong, 1);
    }
    if (host.globalSetdown() != PF_Err_NONE) {
        report.say("FAIL soak: global set-down failed\n");
        ++failures;
    }

    report.say("soak: %ld frames; resident %ld KiB after %ld, %ld at %ld, %ld at the end; descriptors %d, then %d\n",
               frames, rssWarm, warmUp, rssMiddle, middle, rssEnd, fdsWarm, fdsEnd);
    if (rssWarm <= 0 || fdsWarm <= 0) {
        report.say("FAIL soak: cannot read this process's memory or descriptors\n");
        ++failures;
    }
    if (rssEnd - rssMiddle > kSlackKiB || rssEnd - rssWarm > 2 * kSlackKiB) {
        report.say("FAIL soak: resident memory grew by %ld KiB over the second half, %ld KiB after warm-up\n",
                   rssEnd - rssMiddle, rssEnd - rssWarm);
        ++failures;
    }
    if (fdsEnd != fdsWarm) {
        report.say("FAIL soak: open descriptors went from %d to %d\n", fdsWarm, fdsEnd);
        ++failures;
    }
    return failures ? 1 : 0;
}

} // namespace
} // namespace Tavrolin::Fill::Sweep

int main(int argc, char** argv) {
    try {
        return Tavrolin::Fill::Sweep::soakMain(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
