// The host's parameter store on its own: keyframes over time, constant
// values, what parameter 0 shows and point defaults in percent of the layer.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "host/lib/HostTypes.h"
#include "host/lib/ParamStore.h"

namespace Tavrolin::Fill {
namespace {

// Record builds a zeroed record with only a type and a name; strncpy copies at most one byte less
// than the buffer, so the zeroed last byte always ends the name and a longer name is cut short.
PF_ParamDef Record(PF_ParamType type, const char* name = "") {
    PF_ParamDef d{};
    d.param_type = type;
    std::strncpy(d.name, name, sizeof d.name - 1);
    return d;
}

// Layer sets only the size, the one part of a layer the point defaults and the width checks read.
PF_LayerDef Layer(int width, int height) {
    PF_LayerDef l{};
    l.width = width;
    l.height = height;
    return l;
}

// Index 0 exists from construction as the input layer, add hands out the next index, and
// registered throws HostError on both sides of the valid range.
TEST(ParamStore, StartsWithTheInputLayerOnly) {
    ParamStore store;
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.registered(0).param_type, PF_Param_LAYER);
    EXPECT_EQ(store.add(Record(PF_Param_SLIDER)), 1);
    EXPECT_EQ(store.count(), 2);
    EXPECT_THROW(store.registered(2), HostError);
    EXPECT_THROW(store.registered(-1), HostError);
}

// Each time is a pair: the time divided by the scale gives seconds, so 15 at scale 60 is 0.25 s
// and 90 at scale 30 is 3 s.
TEST(ParamStore, KeysInterpolateLinearlyInSecondsAndHoldOutside) {
    ParamStore store;
    const int fix = store.add(Record(PF_Param_FIX_SLIDER));
    const int point = store.add(Record(PF_Param_POINT));
    const int color = store.add(Record(PF_Param_COLOR));
    const int check = store.add(Record(PF_Param_CHECKBOX));
    store.setKeyframe(fix, 2.0, ParamValue::scalar(10));
    store.setKeyframe(fix, 4.0, ParamValue::scalar(20));
    store.setKeyframe(point, 0.0, ParamValue::point(0, 100));
    store.setKeyframe(point, 1.0, ParamValue::point(8, 0));
    store.setKeyframe(color, 0.0, ParamValue::color({0, 0, 0, 0}));
    store.setKeyframe(color, 1.0, ParamValue::color({255, 200, 100, 51}));
    store.setKeyframe(check, 0.0, ParamValue::scalar(0));
    store.setKeyframe(check, 1.0, ParamValue::scalar(1));

    struct Row {
        const char* name;
        A_long time;
        A_u_long scale;
        PF_Fixed fix; // 16.16
        PF_Fixed x, y;
        PF_Pixel8 color;
        A_long check;
    };
    // Expected values by hand: fix 10 -> 20 over 2..4 s, the point (0,100) ->
    // (8,0) and the colour 0 -> (255,200,100,51) over 0..1 s, rounded to the
    // nearest unit; checkboxes keep the earlier key until the next.
    const Row rows[] = {
        {"before every key", 0, 30, 10 << 16, 0, 100 << 16, {0, 0, 0, 0}, 0},
        {"a quarter of a second", 15, 60, 10 << 16, 2 << 16, 75 << 16, {64, 50, 25, 13}, 0},
        {"halfway, scale 10", 5, 10, 10 << 16, 4 << 16, 50 << 16, {128, 100, 50, 26}, 0},
        {"on a key", 1, 1, 10 << 16, 8 << 16, 0, {255, 200, 100, 51}, 1},
        {"3 s: halfway between the fix keys", 90, 30, 15 << 16, 8 << 16, 0, {255, 200, 100, 51}, 1},
        {"2.5 s", 5, 2, (25 << 16) / 2, 8 << 16, 0, {255, 200, 100, 51}, 1},
        {"after every key", 3000, 30, 20 << 16, 8 << 16, 0, {255, 200, 100, 51}, 1},
        {"scale 0 counts as 1", 3, 0, 15 << 16, 8 << 16, 0, {255, 200, 100, 51}, 1},
    };
    // Worked example for "2.5 s": 5 / 2 = 2.5 s lies a quarter of the way from the fix key at 2 s
    // to the one at 4 s, so 10 + 0.25 × 10 = 12.5, which is (25 << 16) / 2 in 16.16. At 0.25 s the
    // colour's alpha is 0.25 × 51 = 12.75, which rounds to 13.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A null layer is passed because no row checks point defaults; only the stored keys decide
        // these values.
        EXPECT_EQ(store.valueAt(fix, r.time, r.scale, nullptr, true).u.fd.value, r.fix);
        const PF_ParamDef p = store.valueAt(point, r.time, r.scale, nullptr, true);
        EXPECT_EQ(p.u.td.x_value, r.x);
        EXPECT_EQ(p.u.td.y_value, r.y);
        const PF_Pixel8 c = store.valueAt(color, r.time, r.scale, nullptr, true).u.cd.value;
        EXPECT_EQ(c.alpha, r.color.alpha);
        EXPECT_EQ(c.red, r.color.red);
        EXPECT_EQ(c.green, r.color.green);
        EXPECT_EQ(c.blue, r.color.blue);
        EXPECT_EQ(store.valueAt(check, r.time, r.scale, nullptr, true).u.bd.value, r.check);
    }
}

// setValue drops the keys, and a later setKeyframe makes the keys rule again; only the newest key
// at a given time is kept.
TEST(ParamStore, AConstantValueReplacesTheKeysAndAKeyTheConstant) {
    ParamStore store;
    const int slider = store.add(Record(PF_Param_FLOAT_SLIDER));
    store.setKeyframe(slider, 0.0, ParamValue::scalar(1));
    store.setKeyframe(slider, 1.0, ParamValue::scalar(3));
    store.setValue(slider, ParamValue::scalar(7));
    EXPECT_EQ(store.valueAt(slider, 15, 30, nullptr, true).u.fs_d.value, 7);
    // A key set later rules again: the keys drive the value while there are any.
    store.setKeyframe(slider, 0.0, ParamValue::scalar(5));
    EXPECT_EQ(store.valueAt(slider, 15, 30, nullptr, true).u.fs_d.value, 5);
    // A later key at the same time replaces the earlier one.
    store.setKeyframe(slider, 0.0, ParamValue::scalar(6));
    EXPECT_EQ(store.valueAt(slider, 0, 30, nullptr, true).u.fs_d.value, 6);
}

// valueAt starts from the registered record and replaces only the value, so the range, id and name
// come through; registered still returns the value as first added, 4, not the 6 set afterwards.
TEST(ParamStore, TheRecordKeepsWhatTheModuleRegistered) {
    ParamStore store;
    PF_ParamDef def = Record(PF_Param_SLIDER, "Amount");
    def.u.sd.value = 4;
    def.u.sd.valid_min = 1;
    def.u.sd.valid_max = 9;
    def.uu.id = 12;
    const int index = store.add(def);
    store.setValue(index, ParamValue::scalar(6));
    const PF_ParamDef seen = store.valueAt(index, 0, 30, nullptr, true);
    EXPECT_EQ(seen.u.sd.value, 6);
    EXPECT_EQ(seen.u.sd.valid_min, 1);
    EXPECT_EQ(seen.u.sd.valid_max, 9);
    EXPECT_EQ(seen.uu.id, 12);
    EXPECT_STREQ(seen.name, "Amount");
    EXPECT_EQ(store.registered(index).u.sd.value, 4); // as added
}

// Point defaults are stored in percent of the layer and turned into pixels only when a layer is
// passed. For example, x = 25 % of 200 = 50 and y = 50 % of 80 = 40, and this happens whether the
// last argument is true or false.
TEST(ParamStore, LayerZeroShowsTheInputAndPointDefaultsFollowItsSize) {
    ParamStore store;
    PF_ParamDef point = Record(PF_Param_POINT);
    point.u.td.x_dephault = point.u.td.x_value = 25 << 16; // percent
    point.u.td.y_dephault = point.u.td.y_value = 50 << 16;
    const int index = store.add(point);
    PF_LayerDef input = Layer(200, 80);

    EXPECT_EQ(store.valueAt(index, 0, 30, nullptr, true).u.td.x_value, 25 << 16); // no layer: as added
    const PF_ParamDef def = store.valueAt(index, 0, 30, &input, true);
    EXPECT_EQ(def.u.td.x_value, 50 << 16); // 25 % of 200
    EXPECT_EQ(def.u.td.y_value, 40 << 16); // 50 % of 80
    EXPECT_EQ(store.valueAt(index, 0, 30, &input, false).u.td.x_value, 50 << 16); // hidden layer, same size

    // Parameter 0 shows the input's width only when a layer is given and the last argument is
    // true; otherwise its width stays 0.
    EXPECT_EQ(store.valueAt(0, 0, 30, &input, true).u.ld.width, 200);
    EXPECT_EQ(store.valueAt(0, 0, 30, &input, false).u.ld.width, 0);
    EXPECT_EQ(store.valueAt(0, 0, 30, nullptr, true).u.ld.width, 0);

    // Any other layer parameter shows width 0 until setLayerWorld attaches a world to it.
    // setLayerWorld refuses index 0 and index + 2, which is one past the last of the three indices
    // in use.
    const int other = store.add(Record(PF_Param_LAYER));
    PF_LayerDef second = Layer(7, 3);
    EXPECT_EQ(store.valueAt(other, 0, 30, &input, true).u.ld.width, 0);
    store.setLayerWorld(other, &second);
    EXPECT_EQ(store.valueAt(other, 0, 30, &input, true).u.ld.width, 7);
    EXPECT_THROW(store.setLayerWorld(0, &second), HostError);
    EXPECT_THROW(store.setLayerWorld(index + 2, &second), HostError);
}

// When a group start and a colour share a name, indexOf returns the colour. A group with no twin
// is still found, and a partial or overlong name gives -1.
TEST(ParamStore, NamesFindTheValueHoldingParameter) {
    ParamStore store;
    const int group = store.add(Record(PF_Param_GROUP_START, "Color 1"));
    const int color = store.add(Record(PF_Param_COLOR, "Color 1"));
    const int lone = store.add(Record(PF_Param_GROUP_START, "Stops"));
    EXPECT_NE(group, color);
    EXPECT_EQ(store.indexOf("Color 1"), color);
    EXPECT_EQ(store.indexOf("Stops"), lone); // a group alone is found
    EXPECT_EQ(store.indexOf("Color"), -1);
    EXPECT_EQ(store.indexOf(std::string(40, 'x')), -1); // longer than any name
}

// Flags are kept for each parameter separately and start at 0; reading past the last index throws
// HostError.
TEST(ParamStore, StreamFlagsPerParameter) {
    ParamStore store;
    const int a = store.add(Record(PF_Param_SLIDER));
    const int b = store.add(Record(PF_Param_SLIDER));
    store.setStreamFlags(a, AEGP_DynStreamFlag_HIDDEN);
    EXPECT_EQ(store.streamFlags(a), AEGP_DynStreamFlag_HIDDEN);
    EXPECT_EQ(store.streamFlags(b), 0);
    EXPECT_THROW(store.streamFlags(b + 1), HostError);
}

} // namespace
} // namespace Tavrolin::Fill
