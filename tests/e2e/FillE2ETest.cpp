// Frames of the real module through the headless host against the pixel
// model: every fill type and blend mode with several sets of stops over a
// layer with opaque, half and fully transparent pixels; the geometry of each
// gradient; the pixels where a gradient's math has no value of its own.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/lib/HeadlessHost.h"
#include "support/FillScene.h"
#include "support/SceneChecks.h"
#include "support/FillModel.h"
#include "support/SharedModule.h"

namespace Tavrolin::Fill {
namespace {

namespace M = Model;
namespace TS = ::Tavrolin::Fill::Test;
using TS::FillScene;
using TS::Stop;

const auto* const kSetdown = ::testing::AddGlobalTestEnvironment(new TS::ModuleSetdownAtExit);

M::Argb8 argb(const PF_Pixel8& p) { return TS::ToModel(p); }

// A layer of four bands: opaque, alpha 128, alpha 60, fully transparent;
// colours light and dark on both sides of one half.
void paintLayer(World& world) {
    const A_u_char alphas[4] = {255, 128, 60, 0};
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) {
            const A_u_char a = alphas[x * 4 / world.width()];
            world.at(x, y) = a == 0 ? PF_Pixel8{0, 0, 0, 0}
                                    : PF_Pixel8{a, static_cast<A_u_char>((x * 41 + 17) % 256),
                                                static_cast<A_u_char>((y * 67 + x * 5) % 256),
                                                static_cast<A_u_char>((x * y * 29 + 200) % 256)};
        }
}

// Every fill type and blend mode with two, eleven and unordered stops with a
// shared position (the solid fill once: it has no stops). One test per row.
std::vector<FillScene> everyFillBlendAndStopSet() {
    FillScene base;
    base.solid = {190, 30, 160, 250};
    base.start = {3, 1};
    base.end = {20.5, 6};
    base.center = {12, 3};
    base.radius = 10;
    base.focalAngle = 45;
    base.focalDistance = 30;
    base.sweepCenter = {11.7, 2.9};

    std::vector<M::StopGroup> eleven;
    for (int n = 0; n < 11; ++n)
        eleven.push_back(Stop(static_cast<std::uint8_t>(n * 23), static_cast<std::uint8_t>(255 - n * 19),
                              static_cast<std::uint8_t>((n * 97) % 256), 40 + n * 6, n * 10));
    const std::vector<std::pair<const char*, std::vector<M::StopGroup>>> stopSets = {
        {"TwoStops_", {Stop(255, 40, 0, 100, 0), Stop(0, 90, 255, 70, 100)}},
        {"ElevenStops_", eleven},
        {"DescendingAndDuplicateStops_",
         {Stop(255, 255, 0, 100, 100), Stop(0, 255, 0, 50, 60), Stop(255, 0, 255, 90, 60), Stop(0, 0, 255, 100, 30),
          Stop(10, 20, 30, 80, 0)}},
    };
    std::vector<FillScene> rows;
    for (const auto& [prefix, stops] : stopSets) {
        base.stops = stops;
        for (FillScene& s : TS::EveryFillAndBlend(base, prefix))
            if (s.fillType != M::kSolid || stops.size() == 2) rows.push_back(std::move(s));
    }
    return rows;
}

class FillE2E : public ::testing::TestWithParam<FillScene> {};

TEST_P(FillE2E, FrameMatchesTheModel) {
    constexpr int kW = 24, kH = 7;
    auto host = TS::SharedModuleHost(kW, kH, kW * 4 + 12); // padded rows
    paintLayer(host->input());
    GetParam().applyTo(*host);
    ASSERT_EQ(host->render(), PF_Err_NONE);
    TS::ExpectFrameMatches(GetParam(), *host);
    EXPECT_TRUE(host->output().paddingIntact());
}

INSTANTIATE_TEST_SUITE_P(EveryFillAndBlendMode, FillE2E, ::testing::ValuesIn(everyFillBlendAndStopSet()),
                         TS::SceneTestName);

// The colour of one pixel: the stops are blue at 0, red at 25 % and yellow at
// 100 %; Replace shows the fill colour itself over the opaque layer.
struct Probe {
    int x, y;
    M::Argb8 expected;
    const char* what;
};
const M::Argb8 kBlue{255, 0, 0, 255}, kRed{255, 255, 0, 0}, kYellow{255, 255, 255, 0};

void expectProbes(HeadlessHost& host, const FillScene& s, const std::vector<Probe>& probes) {
    s.applyTo(host);
    ASSERT_EQ(host.render(), PF_Err_NONE);
    TS::ExpectFrameMatches(s, host);
    for (const Probe& p : probes) {
        const M::Argb8 got = argb(host.output().at(p.x, p.y));
        EXPECT_TRUE(M::matches(got, p.expected, 1)) << p.what << ": " << M::toString(got);
    }
}

class FillGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        host = TS::SharedModuleHost(21, 15);
        host->input().fill({255, 128, 128, 128});
        s.blendMode = M::kReplace;
        s.stops = {Stop(0, 0, 255, 100, 0), Stop(255, 0, 0, 100, 25), Stop(255, 255, 0, 100, 100)};
    }
    std::unique_ptr<HeadlessHost> host;
    FillScene s;
};

TEST_F(FillGeometry, Linear) {
    s.fillType = M::kLinear;
    s.start = {4.5, 2};
    s.end = {12.5, 2};
    expectProbes(*host, s,
                 {{4, 7, kBlue, "t = 0 at the start point"},
                  {6, 7, kRed, "t = 0.25 a quarter of the way"},
                  {1, 7, kBlue, "the first colour before the start"},
                  {17, 7, kYellow, "the last colour past the end"}});
}

TEST_F(FillGeometry, Sweep) {
    s.fillType = M::kSweep;
    s.sweepCenter = {7.5, 6.5};
    expectProbes(
        *host, s,
        {{12, 6, kBlue, "t = 0 to the right of the centre"}, {7, 11, kRed, "t = 0.25 toward +y (growing rows)"}});
}

TEST_F(FillGeometry, RadialFocalOffsetPointsTowardGrowingRows) {
    s.fillType = M::kRadial;
    s.center = {10.5, 6.5};
    s.radius = 6;
    s.focalAngle = 90;
    s.focalDistance = 50; // the focus 3 pixels below the centre
    expectProbes(*host, s,
                 {{10, 9, kBlue, "t = 0 at the focal point (3 rows down)"},
                  {20, 6, kYellow, "the last colour outside the circle"}});
    const M::Argb8 above = argb(host->output().at(10, 3));
    EXPECT_FALSE(M::matches(above, kBlue, 8)) << "the same distance above is not the focus";
}

TEST_F(FillGeometry, DownsampleDenominatorHalvesTheRadius) {
    s.fillType = M::kRadial;
    s.center = {10.5, 7.5};
    s.radius = 8;
    const Probe inside{16, 7, {}, ""};
    expectProbes(*host, s, {});
    EXPECT_FALSE(M::matches(argb(host->output().at(inside.x, inside.y)), kYellow, 8)) << "6 px out, radius 8";
    s.downsample = 2; // the host holds radius 8, read as 4
    expectProbes(*host, s, {{16, 7, kYellow, "6 px out, radius 4: outside the circle"}});
}

// Where the math of a gradient has no value of its own, the value its meaning
// gives. The layer is 21 x 15, so the default centre (50 %, 50 %) is the
// centre of pixel (10, 7).
TEST_F(FillGeometry, PixelsWithoutAValueOfTheirOwn) {
    host->setValue("Fill Type", ParamValue::scalar(3));
    host->setValue("Blend Mode", ParamValue::scalar(6));
    host->setValue("Color 1", ParamValue::color({255, 0, 0, 255}));
    host->setValue("Color 2", ParamValue::color({255, 255, 255, 0}));
    host->setValue("Stop 2", ParamValue::scalar(100));
    // Radial with the default centred focus: the focal pixel is the first colour.
    ASSERT_EQ(host->render(), PF_Err_NONE);
    EXPECT_TRUE(M::matches(argb(host->output().at(10, 7)), kBlue, 0)) << M::toString(argb(host->output().at(10, 7)));

    // Sweep with the default centre: the centre pixel has t = 0.
    host->setValue("Fill Type", ParamValue::scalar(4));
    ASSERT_EQ(host->render(), PF_Err_NONE);
    EXPECT_TRUE(M::matches(argb(host->output().at(10, 7)), kBlue, 0)) << M::toString(argb(host->output().at(10, 7)));

    // A radial gradient of radius 0 and a linear one whose ends coincide: the
    // last colour everywhere.
    struct Row {
        const char* name;
        std::function<void()> set;
    };
    const Row rows[] = {
        {"radius 0",
         [&] {
             host->setValue("Fill Type", ParamValue::scalar(3));
             host->setValue("Radial Radius", ParamValue::scalar(0));
         }},
        {"start = end",
         [&] {
             host->setValue("Fill Type", ParamValue::scalar(2));
             host->setValue("Gradient Start", ParamValue::point(10.5, 7.5));
             host->setValue("Gradient End", ParamValue::point(10.5, 7.5));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set();
        ASSERT_EQ(host->render(), PF_Err_NONE);
        int wrong = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 21; ++x)
                if (!M::matches(argb(host->output().at(x, y)), kYellow, 0) && ++wrong <= 3)
                    ADD_FAILURE() << x << "," << y << ": " << M::toString(argb(host->output().at(x, y)));
    }
}

} // namespace
} // namespace Tavrolin::Fill
