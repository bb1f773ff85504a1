// The parameter readers against the headless host's checkout and checkin.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include <glbinding/gl/gl.h>

#include <vector>

#include "host/lib/HeadlessHost.h"
#include "plugin/ParamHelper.h"
#include "support/GLTestContext.h"

namespace Tavrolin::Fill {
namespace {

// Each test gets a fresh HeadlessHost. The helpers append records to it and return the index the
// host gives back, and the ParamHelper readers then take that index with the host's in and out
// data.
class ParamHelperTest : public ::testing::Test {
protected:
    // The whole record is zeroed first, so every field not set here is zero. The name and the id
    // both come from the host's parameter count at the time of the call, so each record added gets
    // its own name and id.
    int add(PF_ParamType type) {
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        def.param_type = type;
        std::snprintf(def.name, sizeof def.name, "P%d", host.paramCount());
        def.uu.id = host.paramCount();
        return host.addParam(def);
    }
    // The value is set through the host after the record is added, so it is what a checkout
    // returns rather than a field of the record.
    int add(PF_ParamType type, const ParamValue& value) {
        const int index = add(type);
        host.setValue(index, value);
        return index;
    }
    // A pop-up of `choices` entries holding `value`.
    int addPopUp(int choices, double value) {
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        def.param_type = PF_Param_POPUP;
        def.u.pd.num_choices = static_cast<A_short>(choices);
        // The default 1 is the first choice: pop-up values count from 1, while the reader returns
        // an index from 0.
        def.u.pd.dephault = 1;
        def.uu.id = host.paramCount();
        const int index = host.addParam(def);
        host.setValue(index, ParamValue::scalar(value));
        return index;
    }
    // A float slider with a valid range and a default, holding `value`.
    int addFloatSlider(float validMin, float validMax, float dephault, double value) {
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        def.param_type = PF_Param_FLOAT_SLIDER;
        // These three fields are what ReadFloat clamps to and falls back on, as
        // FloatSliderOutsideItsRangeIsTheNearestBound shows.
        def.u.fs_d.valid_min = validMin;
        def.u.fs_d.valid_max = validMax;
        def.u.fs_d.dephault = dephault;
        def.uu.id = host.paramCount();
        const int index = host.addParam(def);
        host.setValue(index, ParamValue::scalar(value));
        return index;
    }
    PF_InData* in() { return host.inData(); }
    PF_OutData* out() { return host.outData(); }

    HeadlessHost host;
};

// Value 3 of a four-choice pop-up reads as index 2. The colour is given as alpha, red, green, blue
// bytes {128, 255, 0, 51} and read as normalised r, g, b, a: 255/255 = 1, 0, 51/255 = 0.2 and
// 128/255.
TEST_F(ParamHelperTest, ConvertsEachTypeToItsUnit) {
    const int popup = addPopUp(4, 3);
    const int point = add(PF_Param_POINT, ParamValue::point(50, 25));
    const int color = add(PF_Param_COLOR, ParamValue::color({128, 255, 0, 51}));
    const int angle = add(PF_Param_ANGLE, ParamValue::scalar(-90.5));
    const int box = add(PF_Param_CHECKBOX, ParamValue::scalar(1));
    const int point3 = add(PF_Param_POINT_3D, ParamValue::point3(1.25, -2.5, 1e6));

    // -7 is not a valid index, so a reader that returned true without writing its output would
    // fail the next check.
    int choice = -7;
    EXPECT_TRUE(ParamHelper::ReadPopUp(in(), out(), popup, choice));
    EXPECT_EQ(choice, 2);

    Vec2 p(-1, -1);
    EXPECT_TRUE(ParamHelper::ReadVec2(in(), out(), point, p));
    EXPECT_DOUBLE_EQ(p.x, 50.0);
    EXPECT_DOUBLE_EQ(p.y, 25.0);

    Color c(0.5, 0.5, 0.5, 0.5);
    EXPECT_TRUE(ParamHelper::ReadColor(in(), out(), color, c));
    EXPECT_DOUBLE_EQ(c.r(), 1.0);
    EXPECT_DOUBLE_EQ(c.g(), 0.0);
    EXPECT_DOUBLE_EQ(c.b(), 0.2);
    EXPECT_DOUBLE_EQ(c.a(), 128.0 / 255.0);

    double degrees = 0;
    EXPECT_TRUE(ParamHelper::ReadAngle(in(), out(), angle, degrees));
    EXPECT_DOUBLE_EQ(degrees, -90.5);

    bool on = false;
    EXPECT_TRUE(ParamHelper::ReadBool(in(), out(), box, on));
    EXPECT_TRUE(on);

    // 1e6 checks that the z coordinate passes without any range limit.
    Vec3 q;
    EXPECT_TRUE(ParamHelper::ReadVec3(in(), out(), point3, q));
    EXPECT_DOUBLE_EQ(q.x, 1.25);
    EXPECT_DOUBLE_EQ(q.y, -2.5);
    EXPECT_DOUBLE_EQ(q.z, 1e6);
}

// Float sliders truncate toward zero for ReadInt and saturate at the int maximum. A fixed slider
// gives the floored whole number even to ReadFloat: 2.75 gives 2 and -0.5 gives -1, so its percent
// reading is -0.01.
TEST_F(ParamHelperTest, SlidersAsIntegersFloatsAndFractions) {
    struct Row {
        const char* name;
        PF_ParamType type;
        double value;
        int asInt;
        double asFloat;
    };
    const Row rows[] = {
        {"float 37.5", PF_Param_FLOAT_SLIDER, 37.5, 37, 37.5},
        {"float -2.7 truncates toward zero", PF_Param_FLOAT_SLIDER, -2.7, -2, -2.7},
        {"float beyond int saturates", PF_Param_FLOAT_SLIDER, 1e12, 2147483647, 1e12},
        {"fixed 2.75 drops the fraction", PF_Param_FIX_SLIDER, 2.75, 2, 2.0},
        {"fixed -0.5 is floored", PF_Param_FIX_SLIDER, -0.5, -1, -1.0},
        {"integer slider", PF_Param_SLIDER, 42, 42, 42.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int index = add(row.type, ParamValue::scalar(row.value));
        int i = 0;
        double f = 0, fraction = 0;
        EXPECT_TRUE(ParamHelper::ReadInt(in(), out(), index, i));
        EXPECT_TRUE(ParamHelper::ReadFloat(in(), out(), index, f));
        // ReadPercent is the float reading divided by 100, so 37.5 gives 0.375.
        EXPECT_TRUE(ParamHelper::ReadPercent(in(), out(), index, fraction));
        EXPECT_EQ(i, row.asInt);
        EXPECT_DOUBLE_EQ(f, row.asFloat);
        EXPECT_DOUBLE_EQ(fraction, row.asFloat / 100.0);
    }
}

// A value no choice has is read as the first choice, whatever its size: the
// extremes of the value's type included (UBSan sees any overflow on the way).
TEST_F(ParamHelperTest, PopUpOutsideItsChoicesIsTheFirstChoice) {
    struct Row {
        const char* name;
        double value;
        int choice;
    };
    // The A_long extremes, held as doubles, both lie outside 1 to 10. They must take the same
    // first-choice path as 0 and 11 without overflowing on the way to an int.
    const double intMin = std::numeric_limits<A_long>::min(), intMax = std::numeric_limits<A_long>::max();
    const Row rows[] = {
        {"first", 1, 0},
        {"third", 3, 2},
        {"last", 10, 9},
        {"one past the last", 11, 0},
        {"zero", 0, 0},
        {"minus one", -1, 0},
        {"smallest int", intMin, 0},
        {"largest int", intMax, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With ten choices, the values 1 to 10 map to indices 0 to 9, and every other value maps
        // to index 0.
        const int popup = addPopUp(10, row.value);
        int choice = -7;
        EXPECT_TRUE(ParamHelper::ReadPopUp(in(), out(), popup, choice));
        EXPECT_EQ(choice, row.choice);
    }
    // A pop-up that declares no choices has only the first to give.
    int choice = -7;
    EXPECT_TRUE(ParamHelper::ReadPopUp(in(), out(), addPopUp(0, 2), choice));
    EXPECT_EQ(choice, 0);
}

// A float slider reads within the valid range its record declares, NaN as
// its default; the integer and percent readers see the same value.
TEST_F(ParamHelperTest, FloatSliderOutsideItsRangeIsTheNearestBound) {
    struct Row {
        const char* name;
        float validMin, validMax, dephault;
        double value;
        double asFloat;
        int asInt;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // When valid_min and valid_max are both 0 there is no range, so the value passes unclamped and
    // 1e12 saturates ReadInt at 2147483647. A default outside the range is clamped too: NaN with
    // default 250 in 0 to 100 reads as 100.
    const Row rows[] = {
        {"inside", 0, 100, 100, 37.5, 37.5, 37},
        {"on the upper bound", 0, 100, 100, 100, 100, 100},
        {"above", 0, 100, 100, 150, 100, 100},
        {"below", 0, 100, 100, -200, 0, 0},
        {"1e308", 0, 100, 100, 1e308, 100, 100},
        {"-1e308", -50, 50, 0, -1e308, -50, -50},
        {"plus infinity", 0, 30000, 300, inf, 30000, 30000},
        {"minus infinity", 0, 30000, 300, -inf, 0, 0},
        {"NaN is the default", 0, 30000, 300, nan, 300, 300},
        {"NaN, default outside the range", 0, 100, 250, nan, 100, 100},
        {"no range declared: as it is", 0, 0, 7, 1e12, 1e12, 2147483647},
        {"no range declared: NaN is the default", 0, 0, 7, nan, 7, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int slider = addFloatSlider(row.validMin, row.validMax, row.dephault, row.value);
        // The -1 sentinels make any reader that returns true without writing visible.
        double f = -1, fraction = -1;
        int i = -1;
        EXPECT_TRUE(ParamHelper::ReadFloat(in(), out(), slider, f));
        EXPECT_TRUE(ParamHelper::ReadPercent(in(), out(), slider, fraction));
        EXPECT_TRUE(ParamHelper::ReadInt(in(), out(), slider, i));
        EXPECT_DOUBLE_EQ(f, row.asFloat);
        EXPECT_DOUBLE_EQ(fraction, row.asFloat / 100.0);
        EXPECT_EQ(i, row.asInt);
    }
}

// Keyframes of 100 at 0 s and 300 at 1 s interpolate to 200 at time 15 on a scale of 30. The
// reader must check out once, at in_data's time, step and scale, and then check in once.
TEST_F(ParamHelperTest, ReadsAtTheCommandsTime) {
    const int slider = add(PF_Param_FLOAT_SLIDER);
    host.setKeyframe(slider, 0.0, ParamValue::scalar(100));
    host.setKeyframe(slider, 1.0, ParamValue::scalar(300));
    host.setTime(15, 1, 30); // half a second
    // This empties the host's record of checkouts and checkins, so only the read below is counted.
    host.clearDirect();
    double value = 0;
    EXPECT_TRUE(ParamHelper::ReadFloat(in(), out(), slider, value));
    EXPECT_DOUBLE_EQ(value, 200.0);
    ASSERT_EQ(host.direct().checkouts.size(), 1u);
    EXPECT_EQ(host.direct().checkouts[0].time, 15);
    EXPECT_EQ(host.direct().checkouts[0].timeStep, 1);
    EXPECT_EQ(host.direct().checkouts[0].timeScale, 30u);
    EXPECT_EQ(host.direct().checkins, 1);
}

// The type is checked after a successful checkout. On a mismatch the reader returns false and
// leaves its output alone, but it still checks the parameter back in, so three failed reads give
// three checkins.
TEST_F(ParamHelperTest, WrongTypeLeavesTheOutputAndStillChecksIn) {
    const int slider = add(PF_Param_FLOAT_SLIDER, ParamValue::scalar(5));
    host.clearDirect();
    Color c(0.1, 0.2, 0.3, 0.4);
    EXPECT_FALSE(ParamHelper::ReadColor(in(), out(), slider, c));
    EXPECT_EQ(c, Color(0.1, 0.2, 0.3, 0.4));
    int choice = 9;
    EXPECT_FALSE(ParamHelper::ReadPopUp(in(), out(), slider, choice));
    EXPECT_EQ(choice, 9);
    double degrees = 3;
    EXPECT_FALSE(ParamHelper::ReadAngle(in(), out(), slider, degrees));
    EXPECT_EQ(degrees, 3);
    EXPECT_EQ(host.direct().checkins, 3);
}

// When the host refuses the checkout, the reader returns false with nothing checked out and so
// nothing to check in. ReadPercent also leaves its output as it was, without dividing it.
TEST_F(ParamHelperTest, RefusedCheckoutLeavesTheOutputWithoutCheckin) {
    const int popup = addPopUp(3, 2);
    host.faults().refusedCheckouts.insert(popup);
    host.clearDirect();
    int choice = 5;
    EXPECT_FALSE(ParamHelper::ReadPopUp(in(), out(), popup, choice));
    EXPECT_EQ(choice, 5);
    double fraction = 0.25;
    EXPECT_FALSE(ParamHelper::ReadPercent(in(), out(), popup, fraction));
    EXPECT_EQ(fraction, 0.25); // not divided either
    EXPECT_EQ(host.direct().checkins, 0);
}

// Index 0 is the layer parameter here. An empty layer is not an error: ReadLayer returns true with
// texture 0, size 0 x 0 and multiplier 1.
TEST_F(ParamHelperTest, LayerWithoutPixelsGivesNoTexture) {
    host.setLayerParamEmpty(true);
    unsigned int texture = 77;
    Vec2 size(5, 5);
    float multiplier = 3.0f;
    EXPECT_TRUE(ParamHelper::ReadLayer(in(), out(), 0, texture, size, multiplier));
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(size, Vec2(0, 0));
    EXPECT_EQ(multiplier, 1.0f);
    // Not a layer: false, untouched.
    const int popup = addPopUp(3, 1);
    texture = 77;
    // A pop-up at the layer's place gives false, and the texture keeps its sentinel.
    EXPECT_FALSE(ParamHelper::ReadLayer(in(), out(), popup, texture, size, multiplier));
    EXPECT_EQ(texture, 77u);
}

TEST_F(ParamHelperTest, LayerBecomesATextureOfItsPixels) {
    // ReadLayer creates a GL texture, so a context must be current.
    ASSERT_TRUE(::Tavrolin::Fill::Test::makeTestContextCurrent());
    // Three pixels take 12 bytes, and a row stride of 20 leaves 8 bytes of padding that the reader
    // must step over using rowbytes.
    host.setLayer(3, 2, 20); // rows padded by 8 bytes
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            host.input().at(x, y) = PF_Pixel8{static_cast<A_u_char>(255 - x), static_cast<A_u_char>(10 * x + y),
                                              static_cast<A_u_char>(100 + y), static_cast<A_u_char>(x * y)};
    unsigned int texture = 0;
    Vec2 size;
    float multiplier = 0.0f;
    ASSERT_TRUE(ParamHelper::ReadLayer(in(), out(), 0, texture, size, multiplier));
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(size, Vec2(3, 2));
    EXPECT_EQ(multiplier, 1.0f);
    // The host's alpha, red, green and blue in R, G, B, A, without the padding.
    std::vector<float> texels(3 * 2 * 4);
    gl::glBindTexture(gl::GL_TEXTURE_2D, texture);
    // The texels come back as floats in RGBA order, 3 x 2 x 4 values with no padding between rows.
    gl::glGetTexImage(gl::GL_TEXTURE_2D, 0, gl::GL_RGBA, gl::GL_FLOAT, texels.data());
    gl::glBindTexture(gl::GL_TEXTURE_2D, 0);
    // The test deletes the texture that ReadLayer returned once it has read it.
    gl::glDeleteTextures(1, &texture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const PF_Pixel8& p = host.input().at(x, y);
            // Pixel (x, y) starts at (y * 3 + x) * 4, so pixel (1, 1) starts at 16.
            const float* t = &texels[(y * 3 + x) * 4];
            EXPECT_FLOAT_EQ(t[0], p.alpha / 255.0f);
            EXPECT_FLOAT_EQ(t[1], p.red / 255.0f);
            EXPECT_FLOAT_EQ(t[2], p.green / 255.0f);
            EXPECT_FLOAT_EQ(t[3], p.blue / 255.0f);
        }
}

} // namespace
} // namespace Tavrolin::Fill
