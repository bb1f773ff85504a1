// FinalRender::prepare and insertColorRecord against the headless host's
// parameters, without any GL context (nothing here builds a program).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "render/FinalRenderTestHost.h"
#include "plugin/ParamTable.h"
#include "render/FinalRender.h"
#include "render/OpenglShader.h"

namespace Tavrolin::Fill {
namespace {

namespace TS = ::Tavrolin::Fill::Test;

// Each test starts from linear fill, Normal, Color Stop Amount 1, and all eleven groups opaque red
// at 100 % opacity, so a test sets only what it changes. The positions go 0, 10, …, 100 %, so any
// stop count gives distinct positions.
class FinalRenderState : public ::testing::Test {
protected:
    void SetUp() override {
        // The index sets checked below depend on the table's layout. A fatal failure in SetUp
        // stops the test before its body, so a changed table cannot be checked against stale
        // indices.
        ASSERT_EQ(host.paramCount(), 67);
        set("Fill Type", 2);
        set("Blend Mode", 1);
        set("Color Stop Amount", 1);
        for (int n = 1; n <= 11; ++n) {
            // PF_Pixel8 is alpha, red, green, blue, so this is opaque red. The solid test below
            // shows the order: {128, 10, 20, 30} becomes alpha 128/255.
            setColor(n, {255, 255, 0, 0});
            set("Opacity " + std::to_string(n), 100);
            set("Stop " + std::to_string(n), 10.0 * (n - 1));
        }
    }
    void set(const std::string& name, double v) { host.setValue(name, ParamValue::scalar(v)); }
    void setPoint(const std::string& name, double x, double y) { host.setValue(name, ParamValue::point(x, y)); }
    void setColor(int group, PF_Pixel8 p) { host.setValue("Color " + std::to_string(group), ParamValue::color(p)); }
    void prepare() { render.prepare(host.inData(), host.outData()); }

    // (position, colour) pairs in map order.
    std::vector<std::pair<float, Color>> stops() const {
        std::vector<std::pair<float, Color>> out;
        for (const auto& [position, index] : render.stopIndex()) out.emplace_back(position, render.colors()[index]);
        return out;
    }

    TS::EffectParamsHost host;
    // The object is held directly with no GL context, so only prepare's state and a program object
    // that is never built are reachable here.
    FinalRender render;
};

// Default values are 0 here. Host pop-ups count from 1 (Fill Type 1 reads as kSolidColor below),
// so a prepared object never shows these raw zeros unless 0 is a code.
TEST_F(FinalRenderState, ConstructionHoldsNothing) {
    FinalRender fresh;
    EXPECT_EQ(fresh.fillType(), 0);
    EXPECT_EQ(fresh.blendMode(), 0);
    EXPECT_EQ(fresh.shader(), nullptr);
    EXPECT_TRUE(fresh.stopIndex().empty());
    EXPECT_TRUE(fresh.colors().empty());
    EXPECT_EQ(fresh.radius(), 0.0);
}

// Solid takes its alpha from the colour's own first byte, 128 → 128/255, unlike gradient stops,
// whose alpha comes from Opacity.
TEST_F(FinalRenderState, SolidColorIsOneStopWithTheParametersOwnAlpha) {
    set("Fill Type", 1);
    host.setValue("Solid Color", ParamValue::color({128, 10, 20, 30}));
    prepare();
    ASSERT_EQ(stops().size(), 1u);
    EXPECT_EQ(stops()[0].first, 0.0f);
    EXPECT_EQ(stops()[0].second, Color(10 / 255.0, 20 / 255.0, 30 / 255.0, 128 / 255.0));
}

// Amount 2 reads groups 1 to 3. Positions 100, 0, 50 become 1.0, 0.0, 0.5, so the walk yields
// group 2 (green), group 3 (blue), group 1 (red).
TEST_F(FinalRenderState, StopsAreWalkedInAscendingPositionWithOpacityAsAlpha) {
    set("Color Stop Amount", 2); // three stops
    setColor(1, {10, 255, 0, 0}); // the colour's own alpha is dropped
    setColor(2, {255, 0, 255, 0});
    setColor(3, {255, 0, 0, 255});
    set("Stop 1", 100);
    set("Stop 2", 0);
    set("Stop 3", 50);
    set("Opacity 1", 25);
    prepare();
    const auto s = stops();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].first, 0.0f);
    EXPECT_EQ(s[0].second, Color(0, 1, 0, 1));
    EXPECT_EQ(s[1].first, 0.5f);
    EXPECT_EQ(s[1].second, Color(0, 0, 1, 1));
    EXPECT_EQ(s[2].first, 1.0f);
    // Group 1's alpha is 0.25 from Opacity 1 = 25, not 10/255 from its colour byte.
    EXPECT_EQ(s[2].second, Color(1, 0, 0, 0.25));
}

// Groups 2 and 3 both at 40 % leave one entry at 0.4 holding group 3's colour and 60 % opacity.
// Group 1 at 0 is the other, so two colours in all.
TEST_F(FinalRenderState, EqualPositionsAreOneStopWithTheLaterGroup) {
    set("Color Stop Amount", 2);
    set("Stop 2", 40);
    set("Stop 3", 40);
    setColor(2, {255, 0, 255, 0});
    setColor(3, {255, 0, 0, 255});
    set("Opacity 3", 60);
    prepare();
    const auto s = stops();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].first, 0.4f);
    EXPECT_EQ(s[1].second, Color(0, 0, 1, 0.6));
    EXPECT_EQ(render.colors().size(), 2u); // the vector holds no orphan
}

TEST_F(FinalRenderState, FirstStopAmountReadsGroupsOneAndTwoOnly) {
    set("Color Stop Amount", 1);
    // This empties the record of checkouts so the set compared below holds only the next prepare's
    // reads.
    host.clearDirect();
    prepare();
    EXPECT_EQ(stops().size(), 2u);
    std::set<int> read;
    for (const Checkout& c : host.direct().checkouts) read.insert(c.index);
    // Rows 1, 10 and 11 are fill type, blend and stop amount. 13–15 and 18–20 are groups 1 and 2.
    // 3 and 4 are read only under the linear fill set in SetUp, and no row of groups 3 to 11
    // appears.
    EXPECT_EQ(read, (std::set<int>{1, 10, 3, 4, 11, 13, 14, 15, 18, 19, 20}));
}

TEST_F(FinalRenderState, EachFillReadsItsOwnParameters) {
    struct Row {
        const char* name;
        int fillType;
        std::set<int> indices;
    };
    // Fill Type 1, Blend Mode 10; with two stops groups 1 and 2 (13-15, 18-20)
    // after Color Stop Amount 11.
    const Row rows[] = {
        {"solid: its colour, no stops", 1, {1, 10, 2}},
        {"radial: centre, angle, distance, radius", 3, {1, 10, 6, 7, 8, 5, 11, 13, 14, 15, 18, 19, 20}},
        {"sweep: its centre", 4, {1, 10, 9, 11, 13, 14, 15, 18, 19, 20}},
    };
    // Rows run on one fixture, so each row clears the record first. Solid reads neither row 11 nor
    // any stop row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set("Fill Type", row.fillType);
        host.clearDirect();
        prepare();
        std::set<int> read;
        for (const Checkout& c : host.direct().checkouts) read.insert(c.index);
        EXPECT_EQ(read, row.indices);
    }
}

// A pop-up value no entry has is the first entry: two stop groups, the solid
// fill, Normal. Nothing overflows on the way, however large the value.
TEST_F(FinalRenderState, OutOfTablePopUpsAreTheFirstEntry) {
    // 0 and −1 lie below the table. 11 asks for a twelfth group beyond the eleven. 40, 99999 and
    // the A_long limits lie further out. Each must give two stops.
    const double values[] = {
        0, -1, 11, 40, 99999, std::numeric_limits<A_long>::max(), std::numeric_limits<A_long>::min()};
    for (double value : values) {
        SCOPED_TRACE(value);
        set("Color Stop Amount", 6); // a frame with seven stops first
        prepare();
        ASSERT_EQ(stops().size(), 7u);
        set("Color Stop Amount", value);
        host.clearDirect();
        prepare();
        // Groups 1 and 2 (positions 0 and 10 %) and no other.
        const auto s = stops();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].first, 0.0f);
        EXPECT_EQ(s[1].first, 0.1f);
        // No checkout may come after group 2's position row, so out-of-table amounts read no
        // further groups at all.
        for (const Checkout& c : host.direct().checkouts) EXPECT_LE(c.index, ParamIndex::StopPosition(2));
    }
    // Starting from radial and Blend Mode 4 makes a fall back to solid and Normal visible. One
    // stop confirms the solid path ran.
    for (double value : values) {
        SCOPED_TRACE(value);
        set("Fill Type", 3);
        set("Blend Mode", 4);
        prepare();
        set("Fill Type", value);
        set("Blend Mode", value);
        prepare();
        EXPECT_EQ(render.fillType(), FinalRender::kSolidColor);
        EXPECT_EQ(render.blendMode(), FinalRender::kNormal);
        EXPECT_EQ(stops().size(), 1u);
    }
}

// Sliders beyond what their records allow are read at the nearest bound, NaN
// as the default: no reading a valid value cannot give.
TEST_F(FinalRenderState, SlidersOutsideTheirRangeReadAsTheNearestBound) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    set("Fill Type", 3);
    setPoint("Radial Center", 100, 80);
    set("Focal Offset Angle", 0);
    struct Row {
        const char* name;
        double radius, distance;
        double expectRadius, focalX;
    };
    // Radius 0 to 30000 (default 300), distance 0 to 100 % (default 0); 100 %
    // sits one pixel inside the circle.
    const Row rows[] = {
        {"distance 150 % is 100 %", 60, 150, 60, 159},
        {"distance -50 % is 0", 60, -50, 60, 100},
        {"distance NaN is the default 0", 60, nan, 60, 100},
        {"radius 1e308 is 30000", 1e308, 50, 30000, 15100},
        {"radius -inf is 0", -inf, 50, 0, 99},
        {"radius NaN is the default 300", nan, 50, 300, 250},
    };
    // The angle is 0, so the focal x is 100 plus distance × radius, with 100 % at radius − 1. For
    // example, radius NaN → 300 at 50 % gives 250, and radius −inf → 0 still gives 99.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set("Radial Radius", row.radius);
        set("Focal Offset Distance", row.distance);
        prepare();
        EXPECT_DOUBLE_EQ(render.radius(), row.expectRadius);
        EXPECT_NEAR(render.extent().x, row.focalX, 1e-3);
        EXPECT_NEAR(render.extent().y, 80.0, 1e-4);
    }

    struct StopRow {
        const char* name;
        double opacity, position;
        double alpha;
        float stop;
    };
    const StopRow stopRows[] = {
        {"opacity -200 % is 0", -200, 50, 0.0, 0.5f},  {"opacity NaN is the default 100 %", nan, 50, 1.0, 0.5f},
        {"opacity +inf is 100 %", inf, 50, 1.0, 0.5f}, {"stop 150 % is 100 %", 40, 150, 0.4, 1.0f},
        {"stop -inf is 0", 40, -inf, 0.4, 0.0f},
    };
    set("Color Stop Amount", 1);
    set("Stop 1", 20);
    for (const StopRow& row : stopRows) {
        SCOPED_TRACE(row.name);
        set("Opacity 2", row.opacity);
        set("Stop 2", row.position);
        prepare();
        const auto s = stops();
        ASSERT_EQ(s.size(), 2u);
        // Group 2 may land before or after Stop 1's 0.2, as 1.0 or 0.0 for the clamped rows. Its
        // entry is the one that is not at 0.2.
        const auto& second = s[0].first == 0.2f ? s[1] : s[0];
        EXPECT_EQ(second.first, row.stop);
        EXPECT_DOUBLE_EQ(second.second.a(), row.alpha);
    }
}

TEST_F(FinalRenderState, LinearPointsGoToStartAndEnd) {
    set("Fill Type", 2);
    setPoint("Gradient Start", 100, 50);
    setPoint("Gradient End", 300, 50.25);
    // start goes to complexPoint and end to extent. 50.25 is exact in float, so exact equality
    // holds.
    prepare();
    EXPECT_EQ(render.complexPoint().x, 100.0f);
    EXPECT_EQ(render.complexPoint().y, 50.0f);
    EXPECT_EQ(render.extent().x, 300.0f);
    EXPECT_EQ(render.extent().y, 50.25f);
}

// The focal point is centre + distance × radius in the angle's direction. Angle 180 at 25 % of 60
// gives 100 − 15 = 85. Downsample 2 makes the radius 30, so 50 % gives 115.
TEST_F(FinalRenderState, RadialFocalPoint) {
    struct Row {
        const char* name;
        double radius, degrees, percent;
        unsigned den;
        double focalX, focalY, expectRadius;
    };
    // Centre (100, 80); the focal point is the centre moved by the distance in
    // the angle's direction, 90 degrees toward growing rows.
    const Row rows[] = {
        {"angle 0, half the radius", 60, 0, 50, 1, 130, 80, 60},
        {"100 % sits one pixel inside", 60, 0, 100, 1, 159, 80, 60},
        {"90 degrees points to growing rows", 60, 90, 50, 1, 100, 110, 60},
        {"180 degrees", 60, 180, 25, 1, 85, 80, 60},
        {"downsample 2 halves the radius", 60, 0, 50, 2, 115, 80, 30},
        {"radius 0: one pixel opposite", 0, 90, 40, 1, 100, 79, 0},
    };
    set("Fill Type", 3);
    setPoint("Radial Center", 100, 80);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set("Radial Radius", row.radius);
        set("Focal Offset Angle", row.degrees);
        set("Focal Offset Distance", row.percent);
        // Only the second argument varies; den 2 is what halves the radius in the fifth row.
        host.setDownsample(1, row.den, 1, 1);
        prepare();
        EXPECT_DOUBLE_EQ(render.radius(), row.expectRadius);
        EXPECT_EQ(render.complexPoint().x, 100.0f);
        EXPECT_EQ(render.complexPoint().y, 80.0f);
        EXPECT_NEAR(render.extent().x, row.focalX, 1e-4);
        EXPECT_NEAR(render.extent().y, row.focalY, 1e-4);
    }
}

TEST_F(FinalRenderState, SweepCenter) {
    set("Fill Type", 4);
    setPoint("Sweep Center", 10.5, 20.5);
    prepare();
    EXPECT_EQ(render.complexPoint().x, 10.5f);
    EXPECT_EQ(render.complexPoint().y, 20.5f);
}

// The program object is keyed by fill type and blend. Other settings feed uniforms only, so
// shader() keeps its pointer. A fill or blend change leaves it null until buildShader, and
// returning to fill 2 with Normal gives the first object back.
TEST_F(FinalRenderState, ProgramIsPutAsideOnlyOnFillOrBlendChange) {
    prepare();
    render.buildShader(); // no GL call: the program is built at first use
    const OpenglShader* first = render.shader();
    ASSERT_NE(first, nullptr);
    render.buildShader();
    EXPECT_EQ(render.shader(), first);

    // Colours, stops, points, radius and stop count keep the program.
    setColor(1, {255, 1, 2, 3});
    set("Stop 2", 70);
    set("Color Stop Amount", 5);
    setPoint("Gradient Start", 3, 4);
    set("Radial Radius", 12);
    prepare();
    EXPECT_EQ(render.shader(), first);

    set("Blend Mode", 4);
    prepare();
    EXPECT_EQ(render.shader(), nullptr);
    render.buildShader();
    EXPECT_NE(render.shader(), nullptr);

    set("Fill Type", 3);
    prepare();
    EXPECT_EQ(render.shader(), nullptr);

    // Back to the first settings: their program object again, not a new one.
    set("Blend Mode", 1);
    set("Fill Type", 2);
    prepare();
    EXPECT_EQ(render.shader(), nullptr);
    render.buildShader();
    EXPECT_EQ(render.shader(), first);
}

// A parameter the host will not check out reads as the reader's starting
// value and the frame goes on with it.
TEST_F(FinalRenderState, ARefusedCheckoutReadsAsTheStartingValue) {
    set("Fill Type", 1);
    // Refusing the checkout of Solid Color makes the colour all 1.0, opaque white, rather than the
    // set {255, 10, 20, 30}.
    host.setValue("Solid Color", ParamValue::color({255, 10, 20, 30}));
    host.faults().refusedCheckouts.insert(host.indexOf("Solid Color"));
    prepare();
    ASSERT_EQ(render.colors().size(), 1u);
    const Color& c = render.colors()[0];
    EXPECT_EQ(c.r(), 1.0);
    EXPECT_EQ(c.g(), 1.0);
    EXPECT_EQ(c.b(), 1.0);
    EXPECT_EQ(c.a(), 1.0);

    // Assigning the set replaces it, so Solid Color is readable again and only Fill Type is
    // refused. The fill stays solid though 3 was set.
    host.faults().refusedCheckouts = {host.indexOf("Fill Type")};
    set("Fill Type", 3);
    prepare();
    EXPECT_EQ(render.fillType(), FinalRender::kSolidColor);
}

// Writing 0.5 again replaces the colour at its existing index 0 without adding one. Indices follow
// insertion order, not position, so 0.25 holds index 1.
TEST(FinalRenderInsert, SamePositionOverwritesInPlace) {
    FinalRender render;
    render.insertColorRecord(0.5f, Color(1, 0, 0, 1));
    render.insertColorRecord(0.25f, Color(0, 1, 0, 1));
    render.insertColorRecord(0.5f, Color(0, 0, 1, 0.5));
    ASSERT_EQ(render.stopIndex().size(), 2u);
    ASSERT_EQ(render.colors().size(), 2u);
    EXPECT_EQ(render.stopIndex().at(0.5f), 0u);
    EXPECT_EQ(render.stopIndex().at(0.25f), 1u);
    EXPECT_EQ(render.colors()[0], Color(0, 0, 1, 0.5));
}

} // namespace
} // namespace Tavrolin::Fill
