// The headless host's own services: worlds, parameters over time, suites with
// real memory and flags, and the faults it can be told to produce.
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <EGL/egl.h>

#include "host/lib/HeadlessHost.h"
#include "support/GLTestContext.h"

namespace Tavrolin::Fill {
namespace {

// Asks the host's basic suite for the named suite and version. The test fails on an error code,
// and the pointer comes back as the call left it, starting from null.
template <typename Suite>
Suite* Acquire(HeadlessHost& host, const char* name, int version) {
    void* suite = nullptr;
    EXPECT_EQ(host.basicSuite()->AcquireSuite(name, version, &suite), kSPNoError) << name;
    return static_cast<Suite*>(suite);
}

// A float slider named "Amount" with only its current value set. Every other field stays zeroed.
PF_ParamDef FloatSlider(double value) {
    PF_ParamDef d{};
    d.param_type = PF_Param_FLOAT_SLIDER;
    std::strcpy(d.name, "Amount");
    d.u.fs_d.value = value;
    return d;
}

// Threads that are joined when the test leaves, whichever way it leaves: a
// failed assertion never leaves a thread running on the test's stack.
class JoinedThreads {
public:
    JoinedThreads() = default;
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads() { join(); }

    template <typename F>
    void start(F&& f) {
        mThreads.emplace_back(std::forward<F>(f));
    }
    // Threads that are already joined are skipped, so calling join() and then letting the
    // destructor run is fine.
    void join() {
        for (std::thread& t : mThreads)
            if (t.joinable()) t.join();
    }

private:
    std::vector<std::thread> mThreads;
};

TEST(World, PaddedRowsKeepTheirPadding) {
    World w(3, 2, 20); // 12 bytes of pixels and 8 of padding per row
    EXPECT_EQ(w.rowbytes(), 20);
    EXPECT_EQ(w.bytes().size(), 40u);
    w.fill(PF_Pixel8{1, 2, 3, 4});
    EXPECT_TRUE(w.paddingIntact());
    // Pixel (2, 1) starts at row 1 * 20 + 2 * 4 bytes.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&w.at(2, 1)) - w.bytes().data(), 28);
    // fill wrote {1, 2, 3, 4} in PF_Pixel8's order of alpha, red, green, blue, so byte 28 is alpha
    // and byte 31, blue, is 4.
    EXPECT_EQ(w.bytes()[28], 1);
    EXPECT_EQ(w.bytes()[31], 4);
    w.bytes()[12] = 0; // a padding byte of row 0
    EXPECT_FALSE(w.paddingIntact());

    // The copy owns its own bytes: its data pointer differs from the original's, yet the pixels
    // read the same.
    World copy(w);
    EXPECT_NE(copy.def()->data, w.def()->data);
    EXPECT_EQ(copy.at(2, 1).blue, 4);
    // 11 bytes a row is less than the 3 x 4 = 12 that three pixels need, so the constructor
    // throws.
    EXPECT_THROW(World(3, 2, 11), std::invalid_argument);
}

TEST(World, ZeroWidthOrHeightMakesAWorldWithoutPixels) {
    struct Row {
        const char* name;
        int width, height, rowbytes;
        size_t storage; // rowbytes x height, by hand
    };
    // Storage is rowbytes x height even when the rows hold no pixels, so 16 x 2 gives 32 bytes.
    // Data is null exactly when the storage is zero.
    const Row rows[] = {
        {"nothing at all", 0, 0, 0, 0},
        {"rows without pixels", 0, 3, 0, 0},
        {"pixels in no row", 5, 0, 0, 0},
        {"padded rows without pixels", 0, 2, 16, 32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        World w(r.width, r.height, r.rowbytes);
        EXPECT_EQ(w.width(), r.width);
        EXPECT_EQ(w.height(), r.height);
        EXPECT_EQ(w.bytes().size(), r.storage);
        EXPECT_EQ(w.def()->data == nullptr, r.storage == 0);
        EXPECT_TRUE(w.paddingIntact());
        w.fill(PF_Pixel8{1, 2, 3, 4}); // nothing to fill
        EXPECT_TRUE(w.paddingIntact());
        World copy(w);
        EXPECT_EQ(copy.bytes().size(), r.storage);
        EXPECT_EQ(copy.def()->data == nullptr, r.storage == 0);
    }
    // The host takes such a layer: its records say 0 and points sit at 0.
    HeadlessHost host;
    PF_ParamDef point{};
    point.param_type = PF_Param_POINT;
    point.u.td.x_dephault = 50 << 16;
    const int index = host.addParam(point);
    host.setLayer(0, 0);
    EXPECT_EQ(host.inData()->width, 0);
    // The point's default of 50% of a zero-width layer is 0.
    EXPECT_EQ(host.valueAt(index, 0, 30).u.td.x_value, 0);
    EXPECT_EQ(host.buildParams()[0]->u.ld.width, 0);
}

TEST(World, PixelDataCallbacksGiveTheFirstPixel) {
    HeadlessHost host;
    World w(4, 4, 24);
    PF_Pixel8* p8 = nullptr;
    PF_Pixel16* p16 = nullptr;
    // Both the 8-bit and the 16-bit callback return the world's first byte, with no check of its
    // depth.
    EXPECT_EQ(host.inData()->utils->get_pixel_data8(w.def(), nullptr, &p8), PF_Err_NONE);
    EXPECT_EQ(host.inData()->utils->get_pixel_data16(w.def(), nullptr, &p16), PF_Err_NONE);
    EXPECT_EQ(static_cast<void*>(p8), w.bytes().data());
    EXPECT_EQ(static_cast<void*>(p16), w.bytes().data());
}

TEST(Params, KeyframesInterpolateLinearlyAndHoldOutside) {
    HeadlessHost host;
    const int amount = host.addParam(FloatSlider(5));
    PF_ParamDef popup{};
    popup.param_type = PF_Param_POPUP;
    const int choice = host.addParam(popup);
    // Keys are set in seconds and read back at time / time_scale. Before the first key the first
    // value holds, and after the last key the last value holds. At 54, that is 1.8 s: 100 + 0.8 x
    // 200 = 260.
    host.setKeyframe(amount, 1.0, ParamValue::scalar(100));
    host.setKeyframe(amount, 2.0, ParamValue::scalar(300));
    host.setKeyframe(choice, 1.0, ParamValue::scalar(2));
    host.setKeyframe(choice, 2.0, ParamValue::scalar(4));

    struct Case {
        A_long time;
        double amount;
        int choice;
    };
    // time_scale 30: 45 is 1.5 s, halfway between the keys; 54 is 1.8 s.
    for (const Case& c :
         {Case{0, 100, 2}, Case{30, 100, 2}, Case{45, 200, 2}, Case{54, 260, 2}, Case{60, 300, 4}, Case{90, 300, 4}}) {
        SCOPED_TRACE(c.time);
        PF_ParamDef def{};
        ASSERT_EQ(host.inData()->inter.checkout_param(host.inData()->effect_ref, amount, c.time, 1, 30, &def),
                  PF_Err_NONE);
        EXPECT_DOUBLE_EQ(def.u.fs_d.value, c.amount);
        ASSERT_EQ(host.inData()->inter.checkout_param(host.inData()->effect_ref, choice, c.time, 1, 30, &def),
                  PF_Err_NONE);
        EXPECT_EQ(def.u.pd.value, c.choice); // pop-ups hold the earlier key
    }
    // A constant value replaces the keys.
    host.setValue(amount, ParamValue::scalar(7));
    EXPECT_DOUBLE_EQ(host.valueAt(amount, 45, 30).u.fs_d.value, 7);
    // The loop makes twelve checkout_param calls, two at each of six times, and each lands in the
    // direct record because no command is running. valueAt adds none to that count.
    EXPECT_EQ(host.direct().checkouts.size(), 12u);
}

TEST(Params, PointDefaultsArePercentOfTheLayerUntilSet) {
    HeadlessHost host;
    PF_ParamDef point{};
    point.param_type = PF_Param_POINT;
    point.u.td.x_dephault = point.u.td.x_value = 25 << 16;
    point.u.td.y_dephault = point.u.td.y_value = 50 << 16;
    const int index = host.addParam(point);
    EXPECT_EQ(host.valueAt(index, 0, 30).u.td.x_value, 25 << 16); // no layer yet: as registered
    host.setLayer(200, 80);
    // With a 200 x 80 layer, 25% of the width is 50 and 50% of the height is 40, both in 16.16.
    // The default field still holds the registered percentage.
    PF_ParamDef def = host.valueAt(index, 0, 30);
    EXPECT_EQ(def.u.td.x_value, 50 << 16);
    EXPECT_EQ(def.u.td.y_value, 40 << 16);
    EXPECT_EQ(def.u.td.x_dephault, 25 << 16);
    host.setValue(index, ParamValue::point(3.5, 7));
    // A set point is in pixels: 3.5 x 65536 = 229376, which is 7 << 15.
    EXPECT_EQ(host.valueAt(index, 0, 30).u.td.x_value, 7 << 15);

    // Parameter 0 is the input layer, whose data is the host's input world. setLayerParamEmpty
    // makes that data null.
    PF_ParamDef layer = host.valueAt(0, 0, 30);
    EXPECT_EQ(layer.u.ld.data, host.input().def()->data);
    EXPECT_EQ(layer.u.ld.width, 200);
    host.setLayerParamEmpty(true);
    EXPECT_EQ(host.valueAt(0, 0, 30).u.ld.data, nullptr);
}

TEST(Params, ValuesTheRecordCannotHoldAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        PF_ParamType type;
        ParamValue value;
        bool refused;
    };
    // 16.16 holds -32768 up to just under 32768; 32768 * 65536 is 2^31.
    const Row rows[] = {
        {"point x past 16.16", PF_Param_POINT, ParamValue::point(40000, 1), true},
        {"point y just past 16.16", PF_Param_POINT, ParamValue::point(1, 32768), true},
        {"point y below 16.16", PF_Param_POINT, ParamValue::point(1, -32768.5), true},
        {"point x NaN", PF_Param_POINT, ParamValue::point(nan, 1), true},
        {"point y infinite", PF_Param_POINT, ParamValue::point(1, -inf), true},
        {"point at the lowest 16.16", PF_Param_POINT, ParamValue::point(-32768, 32767.5), false},
        {"angle past 16.16", PF_Param_ANGLE, ParamValue::scalar(1e6), true},
        {"angle NaN", PF_Param_ANGLE, ParamValue::scalar(nan), true},
        {"angle of many turns", PF_Param_ANGLE, ParamValue::scalar(-7200), false},
        {"fixed slider infinite", PF_Param_FIX_SLIDER, ParamValue::scalar(inf), true},
        {"fixed slider past 16.16", PF_Param_FIX_SLIDER, ParamValue::scalar(50000), true},
        {"colour with a NaN channel", PF_Param_COLOR, ParamValue{{255, 0, nan, 0}}, true},
        {"colour with an infinite channel", PF_Param_COLOR, ParamValue{{inf, 0, 0, 0}}, true},
        {"colour past 255 (clamped)", PF_Param_COLOR, ParamValue{{300, -5, 0, 0}}, false},
        {"pop-up past 32 bits", PF_Param_POPUP, ParamValue::scalar(3e9), true},
        {"pop-up NaN", PF_Param_POPUP, ParamValue::scalar(nan), true},
        {"checkbox infinite", PF_Param_CHECKBOX, ParamValue::scalar(inf), true},
        {"slider at the lowest 32 bits", PF_Param_SLIDER, ParamValue::scalar(INT32_MIN), false},
        {"float slider NaN (a double holds it)", PF_Param_FLOAT_SLIDER, ParamValue::scalar(nan), false},
    };
    // A finite colour outside 0 to 255 is clamped and accepted, while a NaN or infinite channel is
    // refused. A float slider takes NaN because its field is a double. A pop-up past 32 bits is
    // refused.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HeadlessHost host;
        PF_ParamDef def{};
        def.param_type = r.type;
        std::strcpy(def.name, "Target");
        const int index = host.addParam(def);
        // Something to keep: a value and a key the refusal must not touch.
        host.setValue(index, ParamValue{{1, 1, 1, 1}});
        const PF_ParamDef before = host.valueAt(index, 0, 30);
        if (r.refused) {
            // All three ways in, by index, by name and as a key, must throw HostError for the same
            // value.
            EXPECT_THROW(host.setValue(index, r.value), HostError);
            EXPECT_THROW(host.setValue("Target", r.value), HostError);
            EXPECT_THROW(host.setKeyframe(index, 1.0, r.value), HostError);
            // Reading at 30 ticks, 1 s, is where the refused key would have landed. memcmp over
            // the whole union shows that neither the value nor a key changed.
            const PF_ParamDef after = host.valueAt(index, 30, 30);
            EXPECT_EQ(std::memcmp(&after.u, &before.u, sizeof after.u), 0);
        } else {
            EXPECT_NO_THROW(host.setValue(index, r.value));
            EXPECT_NO_THROW(host.setKeyframe(index, 1.0, r.value));
        }
    }
}

TEST(Params, TheValuesAtTheEdgeOfTheirRecordsArriveExactly) {
    HeadlessHost host;
    auto add = [&](PF_ParamType type) {
        PF_ParamDef def{};
        def.param_type = type;
        return host.addParam(def);
    };
    const int point = add(PF_Param_POINT), angle = add(PF_Param_ANGLE), color = add(PF_Param_COLOR);
    const int slider = add(PF_Param_SLIDER);
    host.setValue(point, ParamValue::point(-32768, 32767.5));
    host.setValue(angle, ParamValue::scalar(-7200));
    host.setValue(color, ParamValue{{300, -5, 0.4, 254.6}});
    host.setValue(slider, ParamValue::scalar(INT32_MIN));
    // -32768 x 65536 is exactly -2^31, the lowest 32-bit value.
    EXPECT_EQ(host.valueAt(point, 0, 30).u.td.x_value, INT32_MIN);
    EXPECT_EQ(host.valueAt(point, 0, 30).u.td.y_value, 2147450880); // 32767.5 * 65536
    EXPECT_EQ(host.valueAt(angle, 0, 30).u.ad.value, -7200 * 65536);
    const PF_Pixel8 c = host.valueAt(color, 0, 30).u.cd.value;
    // 300 clamps to 255 and -5 to 0. 0.4 rounds down to 0 and 254.6 rounds up to 255.
    EXPECT_EQ(c.alpha, 255);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 255);
    EXPECT_EQ(host.valueAt(slider, 0, 30).u.sd.value, INT32_MIN);
}

TEST(Params, AKeyAtNoTimeIsRefused) {
    HeadlessHost host;
    const int amount = host.addParam(FloatSlider(5));
    host.setKeyframe(amount, 0.0, ParamValue::scalar(1));
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(t);
        EXPECT_THROW(host.setKeyframe(amount, t, ParamValue::scalar(9)), HostError);
    }
    // 300 ticks at scale 30 is 10 s, after the only key, so its value of 1 still holds.
    EXPECT_EQ(host.valueAt(amount, 300, 30).u.fs_d.value, 1); // the one key still rules
}

TEST(Faults, SuitesMissingNullOrOfAnotherVersion) {
    HeadlessHost host;
    host.faults().missingSuites.insert(kPFANSISuite);
    host.faults().nullSuites.insert(kPFHandleSuite);
    void* suite = &host;
    // A missing suite fails and writes null. A null suite succeeds yet hands back null. Stream
    // suite version 6 is refused here, while other tests acquire version 7.
    EXPECT_NE(host.basicSuite()->AcquireSuite(kPFANSISuite, 1, &suite), kSPNoError);
    EXPECT_EQ(suite, nullptr);
    suite = &host;
    EXPECT_EQ(host.basicSuite()->AcquireSuite(kPFHandleSuite, 2, &suite), kSPNoError);
    EXPECT_EQ(suite, nullptr);
    EXPECT_NE(host.basicSuite()->AcquireSuite(kAEGPStreamSuite, 6, &suite), kSPNoError);
    EXPECT_EQ(host.outstandingSuites(), 0);
    EXPECT_NE(host.basicSuite()->ReleaseSuite(kAEGPStreamSuite, 7), kSPNoError); // never acquired
    // Releasing a suite that was never acquired fails and leaves the direct record unbalanced.
    EXPECT_FALSE(host.direct().suitesBalanced());
}

TEST(Faults, AddParamFailsAtTheNthCall) {
    HeadlessHost host;
    // The third add_param call returns 42 and adds nothing, so the count is the layer plus calls
    // 1, 2 and 4.
    host.failAddParamAt(3, 42);
    PF_ParamDef def = FloatSlider(1);
    auto add = [&] { return host.inData()->inter.add_param(host.inData()->effect_ref, -1, &def); };
    EXPECT_EQ(add(), PF_Err_NONE);
    EXPECT_EQ(add(), PF_Err_NONE);
    EXPECT_EQ(add(), 42);
    EXPECT_EQ(add(), PF_Err_NONE);
    EXPECT_EQ(host.paramCount(), 4); // the layer and three
    // Only -1 was accepted as an index above. Asking for index 9 is refused with
    // PF_Err_BAD_CALLBACK_PARAM.
    EXPECT_EQ(host.inData()->inter.add_param(host.inData()->effect_ref, 9, &def), PF_Err_BAD_CALLBACK_PARAM);
}

TEST(Faults, RefusedCheckoutLeavesTheRecordAlone) {
    HeadlessHost host;
    const int index = host.addParam(FloatSlider(3));
    host.faults().refusedCheckouts.insert(index);
    host.faults().checkoutError = 99;
    PF_ParamDef def{};
    def.uu.id = 1234;
    // The refused checkout returns the configured error and leaves def untouched, uu.id included.
    // It is logged as not granted, while other parameters still check out.
    EXPECT_EQ(host.inData()->inter.checkout_param(host.inData()->effect_ref, index, 0, 1, 30, &def), 99);
    EXPECT_EQ(def.uu.id, 1234);
    EXPECT_FALSE(host.direct().checkouts.at(0).granted);
    EXPECT_EQ(host.inData()->inter.checkout_param(host.inData()->effect_ref, 0, 0, 1, 30, &def), PF_Err_NONE);
}

TEST(Suites, HandlesHoldRealMemoryAndTheNthAllocationFails) {
    HeadlessHost host;
    auto* handles = Acquire<PF_HandleSuite2>(host, kPFHandleSuite, 2);
    ASSERT_NE(handles, nullptr);
    // Only the second allocation fails. The third succeeds again, so two handles are live.
    host.failHandleAllocationAt(2);
    PF_Handle a = handles->host_new_handle(1000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(handles->host_new_handle(16), nullptr);
    PF_Handle c = handles->host_new_handle(8);
    ASSERT_NE(c, nullptr);
    auto* bytes = static_cast<uint8_t*>(handles->host_lock_handle(a));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 7, 1000); // the whole block is writable (ASan would see otherwise)
    EXPECT_EQ(*a, bytes);
    EXPECT_EQ(handles->host_get_handle_size(a), 1000u);
    handles->host_unlock_handle(a);
    EXPECT_EQ(host.liveHandles(), 2);
    handles->host_dispose_handle(a);
    handles->host_dispose_handle(c);
    EXPECT_EQ(host.liveHandles(), 0);
    // A size of ~0ull cannot be allocated, and the call returns null.
    EXPECT_EQ(handles->host_new_handle(~0ull), nullptr); // more than can exist
}

TEST(Suites, MemoryHandlesAndScripts) {
    HeadlessHost host;
    auto* memory = Acquire<AEGP_MemorySuite1>(host, kAEGPMemorySuite, 1);
    auto* utility = Acquire<AEGP_UtilitySuite11>(host, kAEGPUtilitySuite, 11);
    host.setScriptEvaluator([](const std::string& s) { return ScriptResult{"ran " + s, std::nullopt, A_Err_NONE}; });
    // error starts as a non-null pointer, so its being null afterwards shows that a successful
    // call writes it.
    AEGP_MemHandle result = nullptr, error = reinterpret_cast<AEGP_MemHandle>(&host);
    EXPECT_EQ(utility->AEGP_ExecuteScript(0, "go", false, &result, &error), A_Err_NONE);
    EXPECT_EQ(error, nullptr);
    void* text = nullptr;
    ASSERT_EQ(memory->AEGP_LockMemHandle(result, &text), A_Err_NONE);
    EXPECT_STREQ(static_cast<const char*>(text), "ran go");
    EXPECT_EQ(host.liveMemHandles(), 1);
    EXPECT_EQ(memory->AEGP_FreeMemHandle(result), A_Err_NONE); // freeing a locked handle is allowed
    EXPECT_EQ(host.liveMemHandles(), 0);
    EXPECT_NE(memory->AEGP_FreeMemHandle(result), A_Err_NONE); // and only once
}

TEST(Suites, IterateWalksEveryPixelOfPaddedWorlds) {
    HeadlessHost host;
    auto* it = Acquire<PF_iterateFloatSuite1>(host, kPFIterateFloatSuite, 1);
    // Source and destination use rowbytes of 64 and 80, unlike each other and unlike the 48 that
    // the pixels need, so the walk must step by each world's own rowbytes.
    World src(3, 2, 64, World::k32), dst(3, 2, 80, World::k32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) src.atFloat(x, y).red = float(10 * y + x);
    struct Seen {
        std::vector<std::pair<int, int>> at;
    } seen;
    auto copy = [](void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out) -> PF_Err {
        static_cast<Seen*>(refcon)->at.push_back({x, y});
        *out = *in;
        return PF_Err_NONE;
    };
    ASSERT_EQ(it->iterate(host.inData(), 0, 2, src.def(), nullptr, &seen, copy, dst.def()), PF_Err_NONE);
    ASSERT_EQ(seen.at.size(), 6u);
    EXPECT_EQ(seen.at.front(), std::make_pair(0, 0));
    // Six calls in row order from (0, 0) to (2, 1). Red at (2, 1) was set to 10 x 1 + 2 = 12.
    EXPECT_EQ(seen.at.back(), std::make_pair(2, 1));
    EXPECT_EQ(dst.atFloat(2, 1).red, 12.0f);
    EXPECT_TRUE(dst.paddingIntact());

    auto fail = [](void*, A_long x, A_long, PF_PixelFloat*, PF_PixelFloat*) -> PF_Err { return x == 1 ? 77 : 0; };
    // The callback's own error, 77 at x == 1, comes back from iterate. A set iterateError replaces
    // the result with 5.
    EXPECT_EQ(it->iterate(host.inData(), 0, 2, src.def(), nullptr, nullptr, fail, dst.def()), 77);
    host.faults().iterateError = 5;
    EXPECT_EQ(it->iterate(host.inData(), 0, 2, src.def(), nullptr, &seen, copy, dst.def()), 5);
}

TEST(Suites, StreamsCarryAHiddenFlagPerParameter) {
    HeadlessHost host;
    const int index = host.addParam(FloatSlider(1));
    auto* pf = Acquire<AEGP_PFInterfaceSuite1>(host, kAEGPPFInterfaceSuite, 1);
    auto* effects = Acquire<AEGP_EffectSuite2>(host, kAEGPEffectSuite, 2);
    auto* streams = Acquire<AEGP_StreamSuite7>(host, kAEGPStreamSuite, 7);
    auto* dyn = Acquire<AEGP_DynamicStreamSuite2>(host, kAEGPDynamicStreamSuite, 2);
    AEGP_EffectRefH effect = nullptr;
    ASSERT_EQ(pf->AEGP_GetNewEffectForEffect(0, host.inData()->effect_ref, &effect), A_Err_NONE);
    AEGP_StreamRefH stream = nullptr;
    ASSERT_EQ(streams->AEGP_GetNewEffectStreamByIndex(0, effect, index, &stream), A_Err_NONE);
    EXPECT_EQ(dyn->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, true), A_Err_NONE);
    AEGP_DynStreamFlags flags = 0;
    EXPECT_EQ(dyn->AEGP_GetDynamicStreamFlags(stream, &flags), A_Err_NONE);
    EXPECT_EQ(flags, AEGP_DynStreamFlag_HIDDEN);
    // The flag is tracked per parameter index: only the slider is hidden, and the layer at 0 is
    // not.
    EXPECT_TRUE(host.isHidden(index));
    EXPECT_FALSE(host.isHidden(0));
    ASSERT_EQ(host.direct().flagWrites.size(), 1u);
    EXPECT_EQ(host.direct().flagWrites[0].index, index);
    EXPECT_TRUE(host.direct().flagWrites[0].set);

    // none starts non-null, so its being null afterwards shows that a failed lookup for index 99
    // writes null.
    AEGP_StreamRefH none = reinterpret_cast<AEGP_StreamRefH>(&host);
    EXPECT_NE(streams->AEGP_GetNewEffectStreamByIndex(0, effect, 99, &none), A_Err_NONE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(host.liveStreams(), 1);
    streams->AEGP_DisposeStream(stream);
    effects->AEGP_DisposeEffect(effect);
    EXPECT_EQ(host.liveStreams(), 0);
    EXPECT_EQ(host.liveEffects(), 0);
}

TEST(Suites, DrawbotReferencesWork) {
    HeadlessHost host;
    auto* draw = Acquire<DRAWBOT_DrawbotSuite1>(host, kDRAWBOT_DrawSuite, 1);
    auto* supplier = Acquire<DRAWBOT_SupplierSuite1>(host, kDRAWBOT_SupplierSuite, 1);
    auto* surface = Acquire<DRAWBOT_SurfaceSuite2>(host, kDRAWBOT_SurfaceSuite, 2);
    auto* path = Acquire<DRAWBOT_PathSuite1>(host, kDRAWBOT_PathSuite, 1);
    DRAWBOT_SupplierRef sup = nullptr;
    DRAWBOT_SurfaceRef surf = nullptr;
    DRAWBOT_PathRef p = nullptr;
    ASSERT_EQ(draw->GetSupplier(host.drawRef(), &sup), A_Err_NONE);
    ASSERT_EQ(draw->GetSurface(host.drawRef(), &surf), A_Err_NONE);
    ASSERT_EQ(supplier->NewPath(sup, &p), A_Err_NONE);
    EXPECT_EQ(path->MoveTo(p, 0, 0), A_Err_NONE);
    EXPECT_EQ(path->LineTo(p, 5, 0), A_Err_NONE);
    EXPECT_EQ(path->Close(p), A_Err_NONE);
    const float red[4] = {1, 0, 0, 1};
    EXPECT_EQ(surface->FillPath(surf, p, red), A_Err_NONE);
    EXPECT_EQ(host.drawbotFills(), 1);
    EXPECT_EQ(supplier->DisposePath(p), A_Err_NONE);
    // After DisposePath the same reference is rejected.
    EXPECT_NE(path->LineTo(p, 1, 1), A_Err_NONE); // disposed
}

TEST(Suites, AHostKnowsOnlyItsOwnObjects) {
    HeadlessHost one, two;
    auto* handlesOne = Acquire<PF_HandleSuite2>(one, kPFHandleSuite, 2);
    auto* handlesTwo = Acquire<PF_HandleSuite2>(two, kPFHandleSuite, 2);
    auto* memoryTwo = Acquire<AEGP_MemorySuite1>(two, kAEGPMemorySuite, 1);
    ASSERT_NE(handlesOne, nullptr);
    ASSERT_NE(handlesTwo, nullptr);
    PF_Handle h = handlesOne->host_new_handle(32);
    ASSERT_NE(h, nullptr);
    // Host two does not know host one's handle: lock gives null, size gives 0, dispose leaves it,
    // and freeing it as a mem handle fails.
    EXPECT_EQ(handlesTwo->host_lock_handle(h), nullptr);
    EXPECT_EQ(handlesTwo->host_get_handle_size(h), 0u);
    handlesTwo->host_dispose_handle(h); // not two's to dispose
    EXPECT_NE(memoryTwo->AEGP_FreeMemHandle(reinterpret_cast<AEGP_MemHandle>(h)), A_Err_NONE);
    EXPECT_EQ(one.liveHandles(), 1);
    EXPECT_EQ(two.liveHandles(), 0);
    // The handle is still intact in host one, at its full 32 bytes.
    EXPECT_EQ(handlesOne->host_get_handle_size(h), 32u);
    handlesOne->host_dispose_handle(h);
    EXPECT_EQ(one.liveHandles(), 0);
}

TEST(Module, LoadFailureIsReported) {
    EXPECT_THROW(HeadlessHost("/nonexistent/TQFill.so"), HostError);
    HeadlessHost none;
    EXPECT_FALSE(none.hasModule());
    EXPECT_THROW(none.about(), HostError);
}

// About holds the text suite from its start to its end: a basic suite that
// counts the holders sees two at once if two commands overlap. Each host has
// its own basic suite; probe I wraps the functions of the I-th host watched.
struct Overlap {
    // holders counts suites currently held through the watched hosts, and most is the highest
    // count seen. Both are shared by both probes.
    std::atomic<int> holders{0}, most{0};
    // These hold each watched host's original functions, by probe number, so the counting versions
    // can call through to them.
    SPErr (*acquire[2])(const char*, int32_t, void**) = {};
    SPErr (*release[2])(const char*, int32_t) = {};
} gOverlap;

template <int I>
SPErr CountingAcquire(const char* name, int32_t version, void** suite) {
    // The real acquire runs first, and only then is the holding counted.
    const SPErr err = gOverlap.acquire[I](name, version, suite);
    const int now = ++gOverlap.holders;
    for (int m = gOverlap.most; now > m && !gOverlap.most.compare_exchange_weak(m, now);) {}
    std::this_thread::sleep_for(std::chrono::microseconds(200)); // widens the window an overlap needs
    return err;
}

template <int I>
SPErr CountingRelease(const char* name, int32_t version) {
    // The count drops before the real release runs, so a holding is never counted after it ends.
    --gOverlap.holders;
    return gOverlap.release[I](name, version);
}

template <int I>
void WatchOverlap(HeadlessHost& host) {
    // Only the first watch resets the counters, so watching a second host keeps counting into the
    // same totals.
    if (I == 0) {
        gOverlap.holders = 0;
        gOverlap.most = 0;
    }
    gOverlap.acquire[I] = host.basicSuite()->AcquireSuite;
    gOverlap.release[I] = host.basicSuite()->ReleaseSuite;
    host.basicSuite()->AcquireSuite = CountingAcquire<I>;
    host.basicSuite()->ReleaseSuite = CountingRelease<I>;
}

// Runs about() `times` times on each of `threads` threads, host by host in
// turn; returns the commands that failed. Every thread is joined on return.
int AboutFromThreads(std::vector<HeadlessHost*> hosts, int threads, int times) {
    std::atomic<int> failures{0};
    JoinedThreads running;
    for (int t = 0; t < threads; ++t)
        running.start([&, t] {
            // Thread t uses host t mod the host count: with two hosts and four threads, two
            // threads share each host.
            HeadlessHost& host = *hosts[size_t(t) % hosts.size()];
            for (int i = 0; i < times; ++i)
                if (host.about() != PF_Err_NONE) ++failures;
        });
    // The join comes before failures is read, so every about() call has been counted.
    running.join();
    return failures;
}

TEST(Module, CommandsFromSeveralThreadsRunOneAtATime) {
    HeadlessHost host(TQ_MODULE_PATH);
    WatchOverlap<0>(host);
    EXPECT_EQ(AboutFromThreads({&host}, 4, 50), 0);
    // A peak of 1 means no two about commands ever held suites at the same time, and holders back
    // at 0 means every suite was released.
    EXPECT_EQ(gOverlap.most, 1);
    EXPECT_EQ(gOverlap.holders, 0);
    EXPECT_EQ(host.lastCommand().cmd, PF_Cmd_ABOUT);
    EXPECT_TRUE(host.lastCommand().suitesBalanced());
    EXPECT_EQ(host.outstandingSuites(), 0);
    // The module's text separates its lines with \r here, where the CLI prints \n.
    EXPECT_EQ(host.lastCommand().returnMsg, "TQ Fill v1.0\rTQ Fill");
}

// The module's state is process-wide, so the lock is the module's: two
// hosts over it take turns as well.
TEST(Module, TwoHostsOverOneModuleRunOneCommandAtATime) {
    HeadlessHost first(TQ_MODULE_PATH), second(TQ_MODULE_PATH);
    WatchOverlap<0>(first);
    WatchOverlap<1>(second);
    EXPECT_EQ(AboutFromThreads({&first, &second}, 4, 40), 0);
    EXPECT_EQ(gOverlap.most, 1);
    EXPECT_EQ(gOverlap.holders, 0);
    for (HeadlessHost* host : {&first, &second}) {
        EXPECT_TRUE(host->lastCommand().suitesBalanced());
        EXPECT_EQ(host->outstandingSuites(), 0);
        EXPECT_EQ(host->lastCommand().returnMsg, "TQ Fill v1.0\rTQ Fill");
    }
}

TEST(Module, HostsWithoutACommandRunningLeaveEachOtherFree) {
    // A host's own lock is not the module's: settings on one host while the
    // other runs a command wait for nothing but their own host.
    HeadlessHost busy(TQ_MODULE_PATH), idle(TQ_MODULE_PATH);
    const int amount = idle.addParam(FloatSlider(1));
    std::atomic<bool> inside{false}, release{false};
    // These are static because the replacement acquire must convert to a plain function pointer
    // and so cannot capture locals.
    static std::atomic<bool>* gInside;
    static std::atomic<bool>* gRelease;
    static SPErr (*gAcquire)(const char*, int32_t, void**);
    gInside = &inside;
    gRelease = &release;
    gAcquire = busy.basicSuite()->AcquireSuite;
    busy.basicSuite()->AcquireSuite = [](const char* name, int32_t version, void** suite) -> SPErr {
        *gInside = true;
        // The 10 s limit ends the wait even if release is never set, so the test cannot hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!*gRelease && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        return gAcquire(name, version, suite);
    };
    std::atomic<bool> done{false};
    JoinedThreads running;
    running.start([&] {
        busy.about();
        done = true;
    });
    // Lets the command go on whatever happens below, before the join.
    struct Release {
        std::atomic<bool>& flag;
        // letGo is declared after running and so is destroyed before it: the release comes first
        // and the join second, even after an early ASSERT return.
        ~Release() { flag = true; }
    } letGo{release};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!inside && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(inside);
    // If setValue waited for the busy host's command, it would stall until the 10 s limit ran out,
    // and done would then be true.
    idle.setValue(amount, ParamValue::scalar(4));
    EXPECT_EQ(idle.valueAt(amount, 0, 30).u.fs_d.value, 4);
    EXPECT_FALSE(done); // the other host's command was still running meanwhile
}

TEST(Module, RecordsTheContextCurrentAroundACommand) {
    HeadlessHost host(TQ_MODULE_PATH);
    // With no context current, both records are null.
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    ASSERT_EQ(host.about(), PF_Err_NONE);
    EXPECT_EQ(host.lastCommand().contextBefore, nullptr);
    EXPECT_EQ(host.lastCommand().contextAfter, nullptr);

    ASSERT_TRUE(Tavrolin::Fill::Test::makeTestContextCurrent());
    void* current = eglGetCurrentContext();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(host.about(), PF_Err_NONE);
    // The context current before about() is still the current one after it.
    EXPECT_EQ(host.lastCommand().contextBefore, current);
    EXPECT_EQ(host.lastCommand().contextAfter, current);
}

} // namespace
} // namespace Tavrolin::Fill
