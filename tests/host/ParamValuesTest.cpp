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
        {"#F80", 255, 255, 136, 0}, // each digit doubled
        {"#fff", 255, 255, 255, 255},
        {"rgba(#FF800080)", 128, 255, 128, 0}, // alpha last: the same colour as #80FF8000
        {" RGBA( #ff8000ff ) ", 255, 255, 128, 0},
        {"red", 255, 255, 0, 0},
        {"SteelBlue", 255, 0x46, 0x82, 0xB4}, // CSS: steelblue is #4682B4
        {"rebeccapurple", 255, 0x66, 0x33, 0x99},
        {"lightgoldenrodyellow", 255, 0xFA, 0xFA, 0xD2},
        {"grey", 255, 128, 128, 128},
        {"transparent", 0, 0, 0, 0},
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
    for (const char* wrong : {"FF8000",
                              "#FF80",
                              "#FF80001",
                              "#GG8000",
                              "rgba(256,0,0,1)",
                              "rgba(0,0,0,1.5)",
                              "rgb(1,2)",
                              "1.5,0,0",
                              "-0.1,0,0",
                              "1,0,0,0,0",
                              "",
                              "rgba(nan,0,0,1)",
                              "#FF8G",
                              "#F800",
                              "#F8",
                              "rgba(#FF8000)",
                              "rgba(#F80)",
                              "rgb(#FF8000)",
                              "rgba(#FF80008)",
                              "reds",
                              "steel blue",
                              "rgba()"}) {
        SCOPED_TRACE(wrong);
        double argb[4];
        EXPECT_FALSE(ParseColor(wrong, argb));
    }
}

TEST(ParamValues, EveryCssNameIsAColourOfItsOwn) {
    // The 148 CSS names (grey and gray twins among them) and "transparent".
    const std::vector<std::string> names = ColorNames();
    EXPECT_EQ(names.size(), 149u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        double argb[4] = {-1, -1, -1, -1};
        EXPECT_TRUE(ParseColor(name, argb));
        EXPECT_EQ(argb[0], name == "transparent" ? 0 : 255);
    }
}

TEST(ParamValues, TheNearestNameIsSuggestedWhenOnlyOneIsNear) {
    const std::vector<std::string> params = {"Fill Type", "Solid Color", "Color 1", "Color 2", "Opacity 1", "Stop 1"};
    const std::vector<std::string> commands = {"about", "params", "render", "sequence", "gallery"};
    struct Row {
        const std::vector<std::string>* candidates;
        const char* text;
        const char* nearest; // "" for no hint
    };
    const Row rows[] = {
        {&params, "Fill Typ", "Fill Type"}, {&params, "fill tpye", "Fill Type"}, // two letters swapped
        {&params, "Colour 1", "Color 1"},   {&params, "Color 3", ""}, // as near to Color 1 as to Color 2
        {&params, "Blend Mode", ""},        {&params, "", ""},
        {&commands, "rendr", "render"},     {&commands, "sequense", "sequence"},
        {&commands, "paint", ""},           {&commands, "x", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Nearest(*row.candidates, row.text), row.nearest);
    }
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(EditDistance("Fill Type", "fill type"), 0u);
    EXPECT_EQ(DidYouMean(commands, "rendr"), ": did you mean \"render\"?");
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

PF_ParamDef Named(PF_ParamType type, const char* name) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    std::strncpy(def.name, name, sizeof def.name - 1);
    return def;
}

// Names are read against hand-made records, no module behind them: the exact
// name first, then the one name equal in any case; a group start gives way to
// the colour of its name; the message says what to write instead.
TEST(ParamValues, NamesFindTheirParameterOrSayWhatIsThere) {
    PF_ParamDef fill = Named(PF_Param_POPUP, "Fill Type");
    fill.u.pd.namesptr = "Solid Color|Linear Gradient";
    fill.u.pd.num_choices = 2;
    const ParamList records({Named(PF_Param_LAYER, ""), fill, Named(PF_Param_GROUP_START, "Color 1"),
                             Named(PF_Param_COLOR, "Color 1"), Named(PF_Param_GROUP_END, ""),
                             Named(PF_Param_GROUP_START, "Stops"), Named(PF_Param_SLIDER, "Mix"),
                             Named(PF_Param_SLIDER, "MIX")});
    struct Row {
        const char* name;
        int index; // 0 when refused
        const char* message;
    };
    const Row rows[] = {
        {"Fill Type", 1, ""},
        {"fill TYPE", 1, ""},
        {"Color 1", 3, ""},
        {"COLOR 1", 3, ""},
        {"Stops", 5, ""}, // a group alone is found; its value is refused later
        {"MIX", 7, ""}, // the exact name wins over the case-blind one
        {"mix", 0, "the name \"mix\" fits \"Mix\", \"MIX\": give it as the effect spells it"},
        {"Fill Typ", 0, "no parameter named \"Fill Typ\": did you mean \"Fill Type\"?"},
        {"Stop", 0, "no parameter named \"Stop\" (tqfill params lists them)"}, // groups are no hint
        {"", 0, "no parameter name before the \"=\" (tqfill params lists them)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.index) {
            EXPECT_EQ(ParamIndex(records, row.name), row.index);
            continue;
        }
        try {
            ParamIndex(records, row.name);
            ADD_FAILURE() << "found";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }

    const ParamSetting setting = ParseSetting(records, " fill type = linear gradient", 320, 200);
    EXPECT_EQ(setting.index, 1);
    EXPECT_EQ(setting.name, "Fill Type"); // as the effect spells it
    EXPECT_EQ(setting.value.c[0], 2.0);
    try {
        ParseSetting(records, "Stops=1", 320, 200);
        ADD_FAILURE() << "a group took a value";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), "\"Stops\" holds no value that can be set");
    }
}

} // namespace
} // namespace Tavrolin::Fill::Cli
