// The command line's value grammar as people type it: colours in every form
// it takes, choices and names in any case (an exact match first), percent
// sliders with or without the sign.

#include "host/cli/ParamValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Tavrolin::Fill::Cli {
namespace {

TEST(ParamValues, ColoursInEveryFormTheyTake) {
    struct Row {
        const char* text;
        double a, r, g, b; // what a user means, worked out by hand
    };
    const Row rows[] = {
        {"#FF8000", 255, 255, 128, 0},
        {"#ff8000", 255, 255, 128, 0},
        {"#80FF8000", 128, 255, 128, 0}, // alpha first
        {"rgb(255, 128, 0)", 255, 255, 128, 0},
        {"rgba(255,128,0,0.5)", 128, 255, 128, 0}, // 127.5 to the nearest
        {" RGBA( 10 , 20 , 30 , 1 ) ", 255, 10, 20, 30},
        {"1,0.5,0", 255, 255, 128, 0},
        {"1,0.5,0,0.25", 64, 255, 128, 0},
        {"0,0,0,0", 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        double argb[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(ParseColor(row.text, argb));
        EXPECT_EQ(argb[0], row.a);
        EXPECT_EQ(argb[1], row.r);
        EXPECT_EQ(argb[2], row.g);
        EXPECT_EQ(argb[3], row.b);
    }
    for (const char* wrong : {"FF8000", "#FF80", "#FF80001", "#GG8000", "rgba(256,0,0,1)", "rgba(0,0,0,1.5)",
                              "rgb(1,2)", "1.5,0,0", "-0.1,0,0", "1,0,0,0,0", "red", "", "rgba(nan,0,0,1)"}) {
        SCOPED_TRACE(wrong);
        double argb[4];
        EXPECT_FALSE(ParseColor(wrong, argb));
    }
}

TEST(ParamValues, ChoicesInAnyCaseTheExactOneFirst) {
    const std::vector<std::string> blends = SplitChoices("Normal|Multiply|Add|Screen|Overlay|Replace");
    const std::vector<std::string> stops = SplitChoices("2|3|4|5|6|7|8|9|10|11");
    const std::vector<std::string> twins = {"Mix", "MIX"};
    struct Row {
        const std::vector<std::string>* choices;
        const char* text;
        bool prefix;
        int choice;
    };
    const Row rows[] = {
        {&blends, "Multiply", false, 2}, {&blends, "multiply", false, 2},
        {&blends, "SCREEN", false, 4},   {&blends, "3", false, 3}, // a number when no choice is so called
        {&blends, "mul", true, 2},       {&blends, "mul", false, 0},
        {&blends, "o", true, 5},         {&blends, "7", false, 0},
        {&blends, "Plaid", true, 0},     {&stops, "3", false, 2}, // the choice called "3", not the third
        {&stops, "11", false, 10},       {&twins, "MIX", false, 2}, // the exact text wins over the case-blind one
        {&twins, "Mix", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MatchChoice(*row.choices, row.text, row.prefix), row.choice);
    }
}

TEST(ParamValues, PercentSlidersTakeTheSignOrNot) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_FLOAT_SLIDER;
    def.u.fs_d.valid_min = 0;
    def.u.fs_d.valid_max = 100;
    def.u.fs_d.display_flags = PF_ValueDisplayFlag_PERCENT;
    for (const char* text : {"50", "50%", " 50 % ", "50.0%"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseParamValue(def, "Opacity 1", text, 320, 200).c[0], 50.0);
    }
    for (const char* text : {"150%", "-1", "50%%", "%", "fifty"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseParamValue(def, "Opacity 1", text, 320, 200), UsageError);
    }
    // A slider not shown in percent takes no sign.
    def.u.fs_d.display_flags = PF_ValueDisplayFlag_NONE;
    def.u.fs_d.valid_max = 30000;
    EXPECT_EQ(ParseParamValue(def, "Radial Radius", "250", 320, 200).c[0], 250.0);
    EXPECT_THROW(ParseParamValue(def, "Radial Radius", "50%", 320, 200), UsageError);
}

} // namespace
} // namespace Tavrolin::Fill::Cli
