// Frames of the real module with parameter values no user interface would
// give: numbers that are no number or far outside their range, pop-up values
// at the ends of their type. Each frame is what the nearest valid value gives
// (the model's), and no frame depends on what was rendered before it.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/lib/HeadlessHost.h"
#include "support/FillModel.h"
#include "support/FillScene.h"
#include "support/SharedModule.h"

namespace Tavrolin::Fill {
namespace {

namespace M = Model;
namespace TS = ::Tavrolin::Fill::Test;
using TS::Stop;

const auto* const kSetdown = ::testing::AddGlobalTestEnvironment(new TS::ModuleSetdownAtExit);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kIntMin = std::numeric_limits<A_long>::min();
constexpr double kIntMax = std::numeric_limits<A_long>::max();

M::Argb8 argb(const PF_Pixel8& p) { return {p.alpha, p.red, p.green, p.blue}; }

class HostileValues : public ::testing::Test {
protected:
    static constexpr int kW = 16, kH = 5;

    void SetUp() override {
        host = TS::SharedModuleHost(kW, kH);
        // Opaque on the left, half transparent on the right.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                host->input().at(x, y) =
                    PF_Pixel8{static_cast<A_u_char>(x < kW / 2 ? 255 : 128), static_cast<A_u_char>(20 + 13 * x),
                              static_cast<A_u_char>(200 - 9 * y), static_cast<A_u_char>(7 * x * y % 256)};
    }

    // A linear gradient across the layer, Normal, the groups as given (the
    // model's positions and opacities are what the frame should show).
    void setLinear(const std::vector<M::StopGroup>& groups) {
        host->setValue("Fill Type", ParamValue::scalar(2));
        host->setValue("Blend Mode", ParamValue::scalar(1));
        host->setValue("Gradient Start", ParamValue::point(1, 0));
        host->setValue("Gradient End", ParamValue::point(kW - 1, 0));
        host->setValue("Color Stop Amount", ParamValue::scalar(static_cast<double>(groups.size()) - 1));
        for (size_t i = 0; i < groups.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            host->setValue("Color " + n, ParamValue::color({255, groups[i].r, groups[i].g, groups[i].b}));
            host->setValue("Opacity " + n, ParamValue::scalar(groups[i].opacityPercent));
            host->setValue("Stop " + n, ParamValue::scalar(groups[i].positionPercent));
        }
    }
    M::Fill linearModel(const std::vector<M::StopGroup>& groups) const {
        M::Fill fill;
        fill.type = M::kLinear;
        fill.start = {1, 0};
        fill.end = {kW - 1, 0};
        fill.groups = groups;
        return fill;
    }

    // Renders and compares every pixel with the model.
    void expectFrame(const M::Fill& fill) {
        ASSERT_EQ(host->render(), PF_Err_NONE);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::string why;
                const M::Argb8 expected = M::renderPixel(fill, argb(host->input().at(x, y)), x, y);
                if (!M::matches(argb(host->output().at(x, y)), expected, 2, &why) && ++wrong <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << why;
            }
    }

    std::unique_ptr<HeadlessHost> host;
};

// An opacity that is no number is the default, 100 %; one beyond the range
// is its nearest end, 0 or 100 %.
TEST_F(HostileValues, OpacityOutsideItsRangeIsTheNearestValidOne) {
    struct Row {
        const char* name;
        double given, read;
    };
    const Row rows[] = {
        {"NaN", kNaN, 100}, {"+inf", kInf, 100}, {"1e308", 1e308, 100},
        {"-inf", -kInf, 0}, {"-200 %", -200, 0}, {"150 %", 150, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setLinear({Stop(0, 0, 255, row.given, 0), Stop(255, 200, 0, 60, 100)});
        expectFrame(linearModel({Stop(0, 0, 255, row.read, 0), Stop(255, 200, 0, 60, 100)}));
    }
}

// Positions, the radius and the focal distance beyond their ranges, and NaN.
TEST_F(HostileValues, PositionsRadiusAndFocusOutsideTheirRangesAreTheNearestValidOnes) {
    setLinear({Stop(0, 0, 255, 100, -kInf), Stop(255, 0, 0, 100, 1e308), Stop(0, 255, 0, 100, kNaN)});
    // Stop 3's default is 20 %.
    expectFrame(linearModel({Stop(0, 0, 255, 100, 0), Stop(255, 0, 0, 100, 100), Stop(0, 255, 0, 100, 20)}));

    host->setValue("Fill Type", ParamValue::scalar(3));
    host->setValue("Radial Center", ParamValue::point(6, 2));
    host->setValue("Focal Offset Angle", ParamValue::scalar(0));
    host->setValue("Focal Offset Distance", ParamValue::scalar(150)); // on the circle, pulled 1 px in
    host->setValue("Radial Radius", ParamValue::scalar(kNaN)); // the default, 300
    M::Fill radial = linearModel({Stop(0, 0, 255, 100, 0), Stop(255, 0, 0, 100, 100), Stop(0, 255, 0, 100, 20)});
    radial.type = M::kRadial;
    radial.center = {6, 2};
    radial.radius = 300;
    radial.focal = M::focalPoint(radial.center, 300, 0, 1.0);
    expectFrame(radial);

    host->setValue("Radial Radius", ParamValue::scalar(-1e308)); // 0: the last colour everywhere
    radial.radius = 0;
    radial.focal = M::focalPoint(radial.center, 0, 0, 1.0);
    expectFrame(radial);
}

// Pop-up values at the ends of their type, and just outside the table: the
// first entry (Solid Color, Normal, two stops).
TEST_F(HostileValues, PopUpsOutsideTheirChoicesAreTheFirstChoice) {
    const double values[] = {kIntMin, kIntMax, 0, -1, 99999};
    for (double value : values) {
        SCOPED_TRACE(value);
        setLinear({Stop(0, 0, 255, 100, 0), Stop(255, 0, 0, 80, 50), Stop(0, 255, 0, 100, 100)});
        host->setValue("Color Stop Amount", ParamValue::scalar(value));
        expectFrame(linearModel({Stop(0, 0, 255, 100, 0), Stop(255, 0, 0, 80, 50)}));

        host->setValue("Fill Type", ParamValue::scalar(value));
        host->setValue("Blend Mode", ParamValue::scalar(value));
        host->setValue("Solid Color", ParamValue::color({200, 40, 90, 250}));
        M::Fill solid;
        solid.type = M::kSolid;
        solid.solid = {200, 40, 90, 250};
        expectFrame(solid);
    }
}

// A stop count no entry has gives the same picture whatever frame came
// before: nothing of another frame's stops is drawn with.
TEST_F(HostileValues, AStopCountOutsideTheTableDoesNotDependOnTheFrameBefore) {
    const std::vector<M::StopGroup> groups = {Stop(0, 0, 255, 100, 0), Stop(255, 255, 0, 100, 100),
                                              Stop(255, 0, 0, 100, 30), Stop(0, 255, 0, 100, 60)};
    setLinear(groups);
    host->setValue("Color Stop Amount", ParamValue::scalar(-1));
    expectFrame(linearModel({groups[0], groups[1]}));
    const std::vector<uint8_t> first = host->output().bytes();

    // Another frame with four stops of other colours and positions.
    setLinear(
        {Stop(9, 99, 199, 40, 5), Stop(250, 10, 10, 70, 45), Stop(10, 250, 10, 90, 80), Stop(100, 0, 200, 100, 95)});
    ASSERT_EQ(host->render(), PF_Err_NONE);

    setLinear(groups);
    host->setValue("Color Stop Amount", ParamValue::scalar(-1));
    host->output().fill({0, 0, 0, 0});
    ASSERT_EQ(host->render(), PF_Err_NONE);
    EXPECT_TRUE(host->output().bytes() == first) << "the frame differs after another one";
}

} // namespace
} // namespace Tavrolin::Fill
