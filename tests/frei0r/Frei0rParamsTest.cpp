// The frei0r mapping of the effect's parameters, on hand-made records (no
// module) and on the module's own table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/frei0r/Frei0rParams.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Frei0r {
namespace {

// Returns a zeroed record of the given type and name. strncpy copies at most one byte less than
// the name field, so the last byte keeps its zero and a name that is too long stays terminated.
PF_ParamDef Named(PF_ParamType type, const char* name) {
    PF_ParamDef d{};
    d.param_type = type;
    std::strncpy(d.name, name, sizeof d.name - 1);
    return d;
}

// One record of each kind the mapping knows, as an effect would add them.
class MappingTest : public ::testing::Test {
protected:
    // Records are added in this order, and their effect indices follow it. The tests below expect
    // the frei0r list in the same order and the group's colour at effect index 7, so inserting a
    // record shifts both.
    void SetUp() override {
        PF_ParamDef popup = Named(PF_Param_POPUP, "Mode");
        popup.u.pd.num_choices = 3;
        // Pop-up values count from 1: default 2 over these names is reported as "Beta".
        popup.u.pd.dephault = 2;
        popup.u.pd.namesptr = "Alpha|Beta|Gamma";
        host.addParam(popup);
        PF_ParamDef color = Named(PF_Param_COLOR, "Tint");
        // This reports back as red 10/255 with an alpha twin of 200/255. The alpha stays at 200
        // when only the RGB twin is set.
        color.u.cd.dephault = {200, 10, 20, 30}; // alpha, red, green, blue
        host.addParam(color);
        PF_ParamDef slider = Named(PF_Param_FLOAT_SLIDER, "Size");
        slider.u.fs_d.valid_min = 0;
        slider.u.fs_d.valid_max = 1000;
        slider.u.fs_d.slider_min = 0;
        // frei0r's 0..1 covers the slider range 0..200, not the valid 0..1000. So 0.15 becomes 30,
        // and values past 1 go on at the same rate up to the valid maximum: 4 gives 800, and 9
        // gives 1800, which stops at 1000.
        slider.u.fs_d.slider_max = 200;
        slider.u.fs_d.dephault = 30;
        host.addParam(slider);
        PF_ParamDef angle = Named(PF_Param_ANGLE, "Turn");
        // This is 90 in 16.16 fixed point. frei0r sees angles as turns, so this reports as 0.25.
        angle.u.ad.dephault = 90 << 16;
        host.addParam(angle);
        PF_ParamDef point = Named(PF_Param_POINT, "Spot");
        // frei0r sees points as fractions of the layer: 25 reports as 0.25, and 0.25 on a 640-wide
        // layer becomes 160 pixels.
        point.u.td.x_dephault = 25 << 16; // percent
        point.u.td.y_dephault = 100 << 16;
        host.addParam(point);
        // A colour inside a group maps to one colour parameter with no alpha twin. The group's
        // start and end map to nothing.
        host.addParam(Named(PF_Param_GROUP_START, "Stop"));
        host.addParam(Named(PF_Param_COLOR, "Stop"));
        host.addParam(Named(PF_Param_GROUP_END, ""));
        params = MapParams(host);
    }

    const Param& param(const std::string& name) {
        for (const Param& p : params)
            if (p.name == name) return p;
        throw std::runtime_error("no frei0r parameter " + name);
    }

    HeadlessHost host;
    std::vector<Param> params;
};

// Eight records give eight frei0r parameters. The group markers drop out, the colour outside the
// group gains an alpha twin, and the point splits into X and Y.
TEST_F(MappingTest, NamesTypesAndOrder) {
    const std::vector<std::pair<std::string, int>> expected = {
        {"Mode", kString},   {"Tint", kColor},    {"Tint Alpha", kDouble}, {"Size", kDouble}, {"Turn", kDouble},
        {"Spot X", kDouble}, {"Spot Y", kDouble}, {"Stop", kColor}, // in a group: no alpha of its own
    };
    ASSERT_EQ(params.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(params[i].name, expected[i].first);
        EXPECT_EQ(params[i].type, expected[i].second);
        EXPECT_FALSE(params[i].mapping.empty());
    }
    // The group start and its colour are both named "Stop". Lookup by name finds the colour,
    // because the start yields no frei0r parameter.
    EXPECT_EQ(param("Stop").effectIndex, 7);
    EXPECT_EQ(param("Size").mapping, "0..1 = 0..200 (valid 0..1000)");
}

TEST_F(MappingTest, ValuesReachTheEffectInItsUnits) {
    struct Row {
        const char* name;
        const char* param;
        Value value;
        int component;
        double expected; // the effect's value, in the host's units
    };
    auto number = [](double v) {
        Value value;
        value.number = v;
        return value;
    };
    auto text = [](const char* t) {
        Value value;
        value.text = t;
        return value;
    };
    // Red 1.0 gives 255. Green 0.5 gives 127.5, which the rows expect rounded up to 128.
    Value rgb;
    rgb.rgb[0] = 1.0f, rgb.rgb[1] = 0.5f, rgb.rgb[2] = 0.0f;
    // Worked numbers: alpha 0.2 x 255 = 51; slider 0.15 x 200 = 30; angle 0.25 x 360 = 90, and 1.5
    // x 360 = 540, not wrapped; point 0.25 x 640 = 160, and 0.5 x 480 = 240 in the second
    // component; the text "1" picks the first choice by number.
    const Row rows[] = {
        {"choice text", "Mode", text("Gamma"), 0, 3},
        {"choice text in any case", "Mode", text(" beta "), 0, 2},
        {"choice number", "Mode", text("1"), 0, 1},
        {"colour red, 0.5 rounds up", "Tint", rgb, 1, 255},
        {"colour green", "Tint", rgb, 2, 128},
        {"colour keeps its alpha", "Tint", rgb, 0, 200},
        {"alpha", "Tint Alpha", number(0.2), 0, 51},
        {"alpha past 1", "Tint Alpha", number(3), 0, 255},
        {"slider end", "Size", number(1), 0, 200},
        {"slider between", "Size", number(0.15), 0, 30},
        {"slider past its end reaches the valid range", "Size", number(4), 0, 800},
        {"slider past the valid range stops there", "Size", number(9), 0, 1000},
        {"slider below", "Size", number(-1), 0, 0},
        {"angle", "Turn", number(0.25), 0, 90},
        {"angle past a turn", "Turn", number(1.5), 0, 540},
        {"point x of the width", "Spot X", number(0.25), 0, 160},
        {"point y of the height", "Spot Y", number(0.5), 1, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Param& p = param(row.param);
        // Each row starts from the record's default at 640 x 480. Components that Apply does not
        // write keep their defaults, as the colour's alpha of 200 shows.
        ParamValue effect = DefaultValue(host.registered(p.effectIndex), 640, 480);
        std::string error;
        ASSERT_TRUE(Apply(p, row.value, effect, 640, 480, error)) << error;
        EXPECT_EQ(effect.c[size_t(row.component)], row.expected);
    }
}

TEST_F(MappingTest, AWrongValueChangesNothingAndSaysWhy) {
    struct Row {
        const char* param;
        Value value;
        const char* said;
    };
    Value choice;
    choice.text = "Delta";
    Value nan;
    nan.number = std::nan("");
    Value far;
    far.number = 60; // 60 x 640 pixels: beyond what a point holds
    Value badColor;
    badColor.rgb[1] = INFINITY;
    const Row rows[] = {
        {"Mode", choice,
         "\"Mode\" has no choice \"Delta\": expected one of \"Alpha\", \"Beta\", \"Gamma\" or a number "
         "from 1 to 3"},
        {"Size", nan, "\"Size\" takes a finite number, not nan"},
        {"Spot X", far, "\"Spot X\" is 60 of the layer, beyond 32767 pixels"},
        {"Tint", badColor, "\"Tint\" takes a colour of finite channels"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.param);
        const Param& p = param(row.param);
        // A failing Apply must leave every component exactly at the default it started from.
        const ParamValue before = DefaultValue(host.registered(p.effectIndex), 640, 480);
        ParamValue effect = before;
        std::string error;
        EXPECT_FALSE(Apply(p, row.value, effect, 640, 480, error));
        EXPECT_EQ(error, row.said);
        EXPECT_EQ(effect.c, before.c);
    }
}

TEST_F(MappingTest, DefaultsAreReportedInFrei0rTerms) {
    auto reported = [&](const char* name) {
        const Param& p = param(name);
        return Report(p, DefaultValue(host.registered(p.effectIndex), 640, 480), 640, 480);
    };
    EXPECT_EQ(reported("Mode").text, "Beta");
    EXPECT_FLOAT_EQ(reported("Tint").rgb[0], 10 / 255.0f);
    EXPECT_DOUBLE_EQ(reported("Tint Alpha").number, 200 / 255.0);
    // The slider default 30 is 0.15 of its 0..200 range, 90 degrees is 0.25 of a turn, and Spot
    // Y's 100 percent is 1.0.
    EXPECT_DOUBLE_EQ(reported("Size").number, 0.15);
    EXPECT_DOUBLE_EQ(reported("Turn").number, 0.25);
    EXPECT_DOUBLE_EQ(reported("Spot X").number, 0.25);
    EXPECT_DOUBLE_EQ(reported("Spot Y").number, 1.0);
}

// A host that reads the defaults and sets them back (GStreamer does, for
// every property) must leave every value of the effect exactly as it was.
TEST(ModuleMapping, EveryDefaultComesBackExactlyThroughItsFrei0rValue) {
    HeadlessHost host(TQ_MODULE_PATH);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    const std::vector<Param> params = MapParams(host);
    ASSERT_EQ(params.size(), 49u);
    EXPECT_EQ(params[0].name, "Fill Type");
    EXPECT_EQ(params[2].name, "Solid Color Alpha");
    EXPECT_EQ(params[3].name, "Gradient Start X");
    EXPECT_EQ(params[48].name, "Stop 11");
    // Point defaults depend on the layer's size, so the round trip is tried at 1 x 1, 333 x 167
    // and 1920 x 961. At these odd sizes, fractions must still come back to the same pixels.
    for (const int size : {1, 333, 1920}) {
        for (const Param& p : params) {
            SCOPED_TRACE(p.name + " at " + std::to_string(size));
            const ParamValue dflt = DefaultValue(host.registered(p.effectIndex), size, size / 2 + 1);
            ParamValue back = dflt;
            std::string error;
            ASSERT_TRUE(Apply(p, Report(p, dflt, size, size / 2 + 1), back, size, size / 2 + 1, error)) << error;
            EXPECT_EQ(back.c, dflt.c);
        }
    }
}

} // namespace
} // namespace Tavrolin::Fill::Frei0r
