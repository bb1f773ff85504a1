// The fill scene without a module: what it refuses before it touches a host,
// the model fill it gives, the rows it makes, and how a frame is compared.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/lib/HeadlessHost.h"
#include "host/lib/World.h"
#include "support/FillScene.h"
#include "support/SceneChecks.h"

namespace Tavrolin::Fill {
namespace {

namespace M = Model;
namespace TS = ::Tavrolin::Fill::Test;
using ::testing::HasSubstr;
using TS::FillScene;
using TS::Stop;

// A sound two-stop linear scene. Each row below breaks one thing in it, and every refusal must
// quote its name.
FillScene linearScene() {
    FillScene s;
    s.name = "the scene";
    s.fillType = M::kLinear;
    s.stops = {Stop(0, 0, 255, 100, 0), Stop(255, 255, 0, 100, 100)};
    return s;
}

TEST(FillScene, RefusesWhatTheEffectCannotShowBeforeTouchingTheHost) {
    struct Row {
        const char* name;
        std::function<void(FillScene&)> change;
        const char* says;
    };
    const Row rows[] = {
        {"fill type past Sweep", [](FillScene& s) { s.fillType = 4; }, "fill type 4"},
        {"blend mode below Normal", [](FillScene& s) { s.blendMode = -1; }, "blend mode -1"},
        {"a gradient of one stop", [](FillScene& s) { s.stops.resize(1); }, "needs 2 to 11 stops, not 1"},
        {"a gradient of twelve stops", [](FillScene& s) { s.stops.resize(12); }, "needs 2 to 11 stops, not 12"},
        {"a gradient of no stops", [](FillScene& s) { s.stops.clear(); }, "needs 2 to 11 stops, not 0"},
        {"a solid fill with one stop",
         [](FillScene& s) {
             // Even a solid fill is refused with a single stop.
             s.fillType = M::kSolid;
             s.stops.resize(1);
         },
         "one stop"},
        {"downsample 0", [](FillScene& s) { s.downsample = 0; }, "downsample denominator of 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FillScene s = linearScene();
        row.change(s);
        // A host without parameters: a scene that touched it would get the
        // host's HostError instead.
        HeadlessHost host;
        // If applyTo returns, the row fails. A HostError would escape this catch and fail the test
        // as well.
        try {
            s.applyTo(host);
            ADD_FAILURE() << "applied";
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), HasSubstr(row.says));
            EXPECT_THAT(e.what(), HasSubstr("\"the scene\""));
        }
        // problem() reports the same fault without throwing.
        EXPECT_FALSE(s.problem().empty());
    }
    // A sound scene goes on to the host, which has no "Fill Type".
    HeadlessHost host;
    // An empty problem() means applyTo gets as far as the host.
    EXPECT_EQ(linearScene().problem(), "");
    EXPECT_THROW(linearScene().applyTo(host), HostError);
}

TEST(FillScene, ModelReadsTheRadiusThroughTheDownsampleAndPlacesTheFocus) {
    FillScene s;
    s.fillType = M::kRadial;
    s.center = {10, 10};
    s.radius = 8;
    s.downsample = 2;
    s.focalAngle = 90;
    s.focalDistance = 50;
    // The focal distance is a percentage of the model radius: 50% of 4 is 2. At 90 degrees it
    // moves along y, from (10,10) to (10,12).
    M::Fill f = s.model();
    EXPECT_EQ(f.radius, 4.0); // 8 read at half the width
    // Half of 4 toward growing rows.
    EXPECT_NEAR(f.focal.x, 10.0, 1e-12);
    EXPECT_NEAR(f.focal.y, 12.0, 1e-12);
    // A focus on the circle is pulled one pixel in: at 0 degrees, 4 - 1 to the right.
    s.focalAngle = 0;
    s.focalDistance = 100;
    f = s.model();
    EXPECT_NEAR(f.focal.x, 13.0, 1e-12);
    EXPECT_NEAR(f.focal.y, 10.0, 1e-12);
}

TEST(FillScene, EveryFillAndBlendMakesTwentyFourNamedRowsFillTypesOutermost) {
    FillScene base = linearScene();
    base.radius = 7;
    // 4 fill types times 6 blend modes give 24 rows, fill type outermost. Row index is
    // fill*6+blend: 7=1*6+1, 16=2*6+4, 23=3*6+5.
    const std::vector<FillScene> rows = TS::EveryFillAndBlend(base, "Two_");
    ASSERT_EQ(rows.size(), 24u);
    struct Expect {
        int index;
        const char* name;
        int fill, blend;
    };
    for (const Expect& e : {Expect{0, "Two_Solid_Normal", 0, 0}, Expect{7, "Two_Linear_Multiply", 1, 1},
                            Expect{16, "Two_Radial_Overlay", 2, 4}, Expect{23, "Two_Sweep_Replace", 3, 5}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(rows[e.index].name, e.name);
        EXPECT_EQ(rows[e.index].fillType, e.fill);
        EXPECT_EQ(rows[e.index].blendMode, e.blend);
    }
    std::set<std::string> names;
    // The base scene's radius and stops are copied into every row. A set of 24 names shows that no
    // two rows share a name.
    for (const FillScene& s : rows) {
        names.insert(s.name);
        EXPECT_EQ(s.radius, 7);
        EXPECT_EQ(s.stops.size(), 2u);
    }
    EXPECT_EQ(names.size(), 24u);
}

TEST(FillScene, TestNamesKeepLettersAndDigitsOnly) {
    FillScene s;
    s.name = "Radial 11/Add-x";
    // The space, the slash and the dash each become '_'.
    EXPECT_EQ(TS::SceneTestName(::testing::TestParamInfo<FillScene>(s, 3)), "Radial_11_Add_x");
    s.name = "";
    // An empty name falls back to the row index, 5.
    EXPECT_EQ(TS::SceneTestName(::testing::TestParamInfo<FillScene>(s, 5)), "5");
}

// A solid colour replacing an opaque layer is that colour, whatever the
// layer's own; over a transparent layer pixel nothing is left.
class CompareFrame : public ::testing::Test {
protected:
    // Pixels are alpha first. The output is what a solid Replace gives: the solid colour over both
    // opaque pixels, and 0,0,0,0 over the transparent one.
    void SetUp() override {
        scene.fillType = M::kSolid;
        scene.blendMode = M::kReplace;
        scene.solid = {255, 10, 20, 30};
        input.at(0, 0) = {255, 90, 90, 90};
        input.at(1, 0) = {255, 200, 0, 7};
        input.at(2, 0) = {0, 0, 0, 0};
        output.at(0, 0) = {255, 10, 20, 30};
        output.at(1, 0) = {255, 10, 20, 30};
        output.at(2, 0) = {0, 0, 0, 0};
    }
    FillScene scene;
    World input{3, 1}, output{3, 1};
};

TEST_F(CompareFrame, SeesEachPixelOffTheModel) {
    struct Row {
        const char* name;
        int x;
        PF_Pixel8 pixel;
        int wrong;
        const char* says;
    };
    // Tolerance 2 per channel: 12 against 10 and 28 against 30 pass, while 13 against 10 fails.
    const Row rows[] = {
        {"the model's own pixels", 1, {255, 10, 20, 30}, 0, ""},
        {"two steps off: within the tolerance", 1, {255, 12, 20, 28}, 0, ""},
        {"three steps off",
         1,
         {255, 13, 20, 30},
         1,
         "pixel 1,0: rendered argb(255, 13, 20, 30), model argb(255, 10, 20, 30)"},
        {"alpha three steps off", 0, {252, 10, 20, 30}, 1, "pixel 0,0: rendered argb(252, 10, 20, 30)"},
        // The model's comparison alone would pass this one: its alpha is 0.
        {"colour over a transparent layer pixel",
         2,
         {0, 1, 0, 0},
         1,
         "pixel 2,0: transparent layer pixel came back argb(0, 1, 0, 0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row changes one pixel of a fresh copy of the model output.
        World out = output;
        out.at(row.x, 0) = row.pixel;
        const TS::FrameComparison c = TS::CompareFrame(scene, input, out);
        // All three pixels are checked whatever is wrong.
        EXPECT_EQ(c.checked, 3);
        EXPECT_EQ(c.wrong, row.wrong);
        EXPECT_EQ(c.ok(), row.wrong == 0);
        if (row.wrong) {
            ASSERT_EQ(c.first.size(), 1u);
            EXPECT_THAT(c.first[0], HasSubstr(row.says));
        }
    }
}

TEST_F(CompareFrame, ReportsTheFirstFewAndCountsAll) {
    World out = output;
    for (int x = 0; x < 3; ++x) out.at(x, 0) = {255, 200, 200, 200};
    // Tolerance 2, at most 2 reported: all three pixels are wrong, the first two in scan order are
    // listed, and the count stays 3.
    const TS::FrameComparison c = TS::CompareFrame(scene, input, out, 2, 2);
    EXPECT_EQ(c.wrong, 3);
    ASSERT_EQ(c.first.size(), 2u);
    EXPECT_THAT(c.first[0], HasSubstr("pixel 0,0"));
    EXPECT_THAT(c.first[1], HasSubstr("pixel 1,0"));
}

TEST_F(CompareFrame, AnOutputOfAnotherSizeIsWrong) {
    const World narrow(2, 1);
    // A size mismatch gives one message that names both sizes.
    const TS::FrameComparison c = TS::CompareFrame(scene, input, narrow);
    EXPECT_FALSE(c.ok());
    ASSERT_EQ(c.first.size(), 1u);
    EXPECT_EQ(c.first[0], "the output is 2x1, the layer 3x1");
}

} // namespace
} // namespace Tavrolin::Fill
