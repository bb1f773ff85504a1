// Parameter set-up through a real host: every record as registered, checked
// against a table written out here from the parameter list.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModuleHost.h"

namespace Tavrolin::Fill::Test {
namespace {

// One expected record: its index, name, type and flags as numbers, a function that fills the
// type's value block, and the choice string for pop-ups.
struct Row {
    int index;
    std::string name;
    PF_ParamType type;
    PF_ParamFlags flags;
    PF_ParamUIFlags ui;
    std::function<void(PF_ParamDef&)> block; // the type's value block
    const char* choices = nullptr;
};

const char* const kFill = "Solid Color|Linear Gradient|Radial Gradient|Sweep Gradient";
const char* const kBlend = "Normal|Multiply|Add|Screen|Overlay|Replace";
const char* const kSteps = "2|3|4|5|6|7|8|9|10|11";
constexpr PF_ParamUIFlags kInvisible = 0x200;

// A pop-up of `count` choices whose value and default are both 1, the first choice.
std::function<void(PF_ParamDef&)> Popup(short count) {
    return [count](PF_ParamDef& d) {
        d.u.pd.value = 1;
        d.u.pd.dephault = 1;
        d.u.pd.num_choices = count;
    };
}

// In PF_Pixel8 order this is alpha 255 and red 255, with green and blue 0.
std::function<void(PF_ParamDef&)> OpaqueRed() {
    return [](PF_ParamDef& d) { d.u.cd.value = d.u.cd.dephault = PF_Pixel8{255, 255, 0, 0}; };
}

// Coordinates are stored multiplied by 65536, so Point(100, 50) writes 6553600 and 3276800.
std::function<void(PF_ParamDef&)> Point(int x, int y) {
    return [x, y](PF_ParamDef& d) {
        d.u.td.x_value = d.u.td.x_dephault = x * 65536;
        d.u.td.y_value = d.u.td.y_dephault = y * 65536;
    };
}

// The value is a double but the default is a float. Every slider is expected to have a
// curve_tolerance of 0.05.
std::function<void(PF_ParamDef&)> Slider(double value, float validMax, float sliderMax, short precision,
                                         short display) {
    return [=](PF_ParamDef& d) {
        d.u.fs_d.value = value;
        d.u.fs_d.dephault = float(value);
        d.u.fs_d.valid_max = validMax;
        d.u.fs_d.slider_max = sliderMax;
        d.u.fs_d.precision = precision;
        d.u.fs_d.display_flags = display;
        d.u.fs_d.curve_tolerance = 0.05f;
    };
}

// A slider running from 0 to 100 with precision 1 and display flag 1.
std::function<void(PF_ParamDef&)> Percent(double value) { return Slider(value, 100, 100, 1, 1); }

std::function<void(PF_ParamDef&)> None() {
    return [](PF_ParamDef&) {};
}

// Indices 1 to 11 are the fixed controls. Then come 11 groups of five records, where group n
// starts at 12 + 5(n - 1), so group 11 runs from 62 to 66. The fifth record of each group, type
// 14, closes the group.
std::vector<Row> ExpectedRows() {
    std::vector<Row> rows = {
        {1, "Fill Type", 7, 0x40, 0, Popup(4), kFill},
        {2, "Solid Color", 5, 0, 0, OpaqueRed()},
        {3, "Gradient Start", 6, 0, kInvisible, Point(0, 50)},
        {4, "Gradient End", 6, 0, kInvisible, Point(100, 50)},
        {5, "Radial Radius", 10, 0, 0, Slider(300, 30000, 3000, 0, 0)},
        {6, "Radial Center", 6, 0, kInvisible, Point(50, 50)},
        {7, "Focal Offset Angle", 3, 0x20, kInvisible, None()},
        {8, "Focal Offset Distance", 10, 0, 0, Percent(0)},
        {9, "Sweep Center", 6, 0, kInvisible, Point(50, 50)},
        {10, "Blend Mode", 7, 0, 0, Popup(6), kBlend},
        {11, "Color Stop Amount", 7, 0x40, kInvisible, Popup(10), kSteps},
    };
    for (int n = 1; n <= 11; ++n) {
        const int base = 12 + 5 * (n - 1);
        const std::string num = std::to_string(n);
        rows.push_back({base, "Color " + num, 13, 0, kInvisible, None()});
        rows.push_back({base + 1, "Color " + num, 5, 0, kInvisible, OpaqueRed()});
        rows.push_back({base + 2, "Opacity " + num, 10, 0, kInvisible, Percent(100)});
        // The stops are spread at 0, 10, and so on up to 100 for groups 1 to 11.
        rows.push_back({base + 3, "Stop " + num, 10, 0, kInvisible, Percent(10.0 * (n - 1))});
        rows.push_back({base + 4, "", 14, 0, kInvisible, None()});
    }
    return rows;
}

// The count is 67 because the layer at index 0 counts, but it is not added through add_param,
// which leaves 66 calls.
TEST(ParamsSetup, RegistersSixtySixRecordsExactlyAsListed) {
    auto host = LoadModule();
    ASSERT_EQ(host->paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(host->outData()->num_params, 67);
    ASSERT_EQ(host->paramCount(), 67);
    EXPECT_EQ(host->lastCommand().addParamCalls, 66);

    for (const Row& row : ExpectedRows()) {
        SCOPED_TRACE(row.index);
        PF_ParamDef expected;
        std::memset(&expected, 0, sizeof expected);
        expected.uu.id = row.index;
        expected.ui_flags = row.ui;
        expected.param_type = row.type;
        // This leaves room for the name's terminator inside the fixed field.
        ASSERT_LT(row.name.size(), sizeof expected.name);
        std::strcpy(expected.name, row.name.c_str());
        expected.flags = row.flags;
        row.block(expected);

        PF_ParamDef actual = host->registered(row.index);
        EXPECT_EQ(std::string(actual.name), row.name);
        EXPECT_EQ(actual.param_type, row.type);
        EXPECT_EQ(actual.ui_flags, row.ui);
        EXPECT_EQ(actual.flags, row.flags);
        if (row.choices) {
            ASSERT_NE(actual.u.pd.namesptr, nullptr);
            EXPECT_STREQ(actual.u.pd.namesptr, row.choices);
            // namesptr points into the module, so it is compared as a string and then nulled,
            // which lets the memcmp see the null that the expected record holds.
            actual.u.pd.namesptr = nullptr;
        }
        // Whole-record comparison: every field not listed (ui_width, ui_height,
        // the rest of the union, the name's tail) must be zero.
        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0);
    }
    EXPECT_EQ(host->registered(16).param_type, PF_Param_GROUP_END);
    EXPECT_EQ(host->registered(66).param_type, PF_Param_GROUP_END);
    // Group 11's Stop, at index 65, is 10 * (11 - 1) = 100.
    EXPECT_DOUBLE_EQ(host->registered(65).u.fs_d.value, 100.0);
    EXPECT_EQ(host->registered(65).u.fs_d.dephault, 100.0f);
}

// The host's callbacks, wrapped to log what set-up asks of them in order.
struct CallLog {
    // The calls are kept in order. The host's own strcpy and add_param are saved so that the
    // wrappers can forward to them; gLog is global because plain function pointers cannot capture.
    std::vector<std::string> calls;
    const A_char* lastCopyTarget = nullptr;
    PF_ProgPtr effectRef = nullptr;
    A_char* (*strcpyFn)(A_char*, const A_char*) = nullptr;
    PF_Err (*addParamFn)(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr) = nullptr;
} gLog;

// Logs the name, records the destination buffer, then forwards to the host's strcpy.
A_char* LoggedStrcpy(A_char* dst, const A_char* src) {
    gLog.calls.push_back(std::string("strcpy ") + src);
    gLog.lastCopyTarget = dst;
    return gLog.strcpyFn(dst, src);
}

PF_Err LoggedAddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    gLog.calls.push_back("add_param " + std::to_string(index) + " " + def->name);
    EXPECT_EQ(ref, gLog.effectRef);
    // The buffer most recently written by strcpy must be this record's name field, so each name is
    // copied into the record that is about to be added.
    EXPECT_EQ(gLog.lastCopyTarget, def->name) << "the name must be copied into this record";
    return gLog.addParamFn(ref, index, def);
}

TEST(ParamsSetup, EachNameIsCopiedByTheHostThenTheRecordAppended) {
    auto host = LoadModule();
    PF_InData* in = host->inData();
    // gLog is global, so it is reset before the callbacks are wrapped.
    gLog = CallLog{};
    gLog.effectRef = in->effect_ref;
    gLog.strcpyFn = in->utils->ansi.strcpy;
    gLog.addParamFn = in->inter.add_param;
    in->utils->ansi.strcpy = LoggedStrcpy;
    in->inter.add_param = LoggedAddParam;
    ASSERT_EQ(host->paramsSetup(), PF_Err_NONE);

    std::vector<std::string> expected;
    for (const Row& row : ExpectedRows()) {
        expected.push_back("strcpy " + row.name);
        expected.push_back("add_param -1 " + row.name); // -1: after the last one
    }
    EXPECT_EQ(gLog.calls, expected);
    EXPECT_EQ(host->paramCount(), 67);
}

// The 20th add_param fails, and the module stops and returns that code. That leaves the layer plus
// indices 1 to 19; index 19 is group 2's Opacity (base 17 + 2). num_params is still 67.
TEST(ParamsSetup, HostFailureStopsRegistrationAndIsPassedOn) {
    auto host = LoadModule();
    const PF_Err code = 7; // some host error that is neither 0 nor 516
    host->failAddParamAt(20, code);
    EXPECT_EQ(host->paramsSetup(), code);
    EXPECT_EQ(host->lastCommand().addParamCalls, 20); // nothing after the failure
    EXPECT_EQ(host->paramCount(), 20); // the layer and indices 1 to 19
    EXPECT_EQ(std::string(host->registered(19).name), "Opacity 2");
    EXPECT_EQ(host->outData()->num_params, 67);
}

} // namespace
} // namespace Tavrolin::Fill::Test
