// tqfill.so loaded into the test's process as a frei0r host loads it: frames
// equal `tqfill render` byte for byte, instances keep their own values, an
// instance may be used from one thread and then another, and nothing reaches
// standard output.
#include <EGL/egl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

extern "C" {
#include <frei0r.h>
}

#include "frei0r/Frei0rKit.h"
#include "support/CaptureStdout.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

// LeakSanitizer misreads the GL driver's thread-local storage when a thread
// that rendered ends (as the threads here do, and a host's do): what it then
// reports was allocated inside the driver. Only the driver's library is named,
// as tests/tsan.supp does for ThreadSanitizer; a leak of ours still shows.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this list once at start-up. Each newline-separated "leak:" line drops
    // any reported leak whose allocation stack passes through a module matching that pattern, so
    // leaks from other code are still reported.
    return "leak:swrast_dri.so\nleak:libgallium\n";
}

namespace Tavrolin::Fill::Test {
namespace {

// The filter's functions, as a host finds them.
struct Filter {
    // Each pointer stays null until LoadFilter looks it up with dlsym. The types come from the
    // frei0r header's own declarations, so every call goes through the same signatures a host
    // would use.
    decltype(&f0r_init) init = nullptr;
    decltype(&f0r_deinit) deinit = nullptr;
    decltype(&f0r_get_plugin_info) pluginInfo = nullptr;
    decltype(&f0r_get_param_info) paramInfo = nullptr;
    decltype(&f0r_construct) construct = nullptr;
    decltype(&f0r_destruct) destruct = nullptr;
    decltype(&f0r_set_param_value) set = nullptr;
    decltype(&f0r_get_param_value) get = nullptr;
    decltype(&f0r_update) update = nullptr;

    // The frei0r index of a parameter by name; -1 when there is none.
    int index(const std::string& name) const {
        // The plugin is asked for its parameter count and then for each parameter's info in turn.
        // Names are compared exactly, so case matters. For example, index("Color 11") gives 46, as
        // the parameter test below expects.
        f0r_plugin_info_t info{};
        pluginInfo(&info);
        for (int i = 0; i < info.num_params; ++i) {
            f0r_param_info_t p{};
            paramInfo(&p, i);
            if (name == p.name) return i;
        }
        return -1;
    }
    // frei0r passes a string parameter as a pointer to a char*, so the address of the local
    // holding the text is given. The const_cast is needed because f0r_param_string is a non-const
    // char*.
    void setText(f0r_instance_t instance, const std::string& name, const char* text) const {
        f0r_param_string value = const_cast<char*>(text);
        set(instance, &value, index(name));
    }
    // Numbers go in as the address of a double. These tests give them in the 0 to 1 range, such as
    // 0.25 for a quarter of the width.
    void setNumber(f0r_instance_t instance, const std::string& name, double value) const {
        set(instance, &value, index(name));
    }
};

// The function-local static is built once, on the first call. RTLD_NOW resolves all of the
// library's symbols at load, so an unresolved dependency fails here and not in a later call.
// RTLD_LOCAL keeps its symbols out of the global namespace. The handle is never closed, so the
// pointers stay valid for the whole run.
const Filter& LoadFilter() {
    static const Filter filter = [] {
        Filter f;
        void* lib = dlopen(TQ_FREI0R_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) throw std::runtime_error(dlerror());
        f.init = reinterpret_cast<decltype(f.init)>(dlsym(lib, "f0r_init"));
        f.deinit = reinterpret_cast<decltype(f.deinit)>(dlsym(lib, "f0r_deinit"));
        f.pluginInfo = reinterpret_cast<decltype(f.pluginInfo)>(dlsym(lib, "f0r_get_plugin_info"));
        f.paramInfo = reinterpret_cast<decltype(f.paramInfo)>(dlsym(lib, "f0r_get_param_info"));
        f.construct = reinterpret_cast<decltype(f.construct)>(dlsym(lib, "f0r_construct"));
        f.destruct = reinterpret_cast<decltype(f.destruct)>(dlsym(lib, "f0r_destruct"));
        f.set = reinterpret_cast<decltype(f.set)>(dlsym(lib, "f0r_set_param_value"));
        f.get = reinterpret_cast<decltype(f.get)>(dlsym(lib, "f0r_get_param_value"));
        f.update = reinterpret_cast<decltype(f.update)>(dlsym(lib, "f0r_update"));
        // Only these two lookups are checked.
        if (!f.update || !f.init) throw std::runtime_error("tqfill.so lacks f0r_ functions");
        return f;
    }();
    return filter;
}

// SetUp writes the picture to in.png for the command-line reference. It also keeps the same pixels
// as RGBA bytes in input, so both paths start from identical pixels.
class Frei0rFilter : public TempDirTest {
protected:
    Frei0rFilter() : TempDirTest("tq-frei0r") {}
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_NO_THROW(LoadFilter());
        // init must return 1 here. TearDown's deinit pairs with it, which is why a test that calls
        // deinit itself calls init again.
        ASSERT_EQ(filter().init(), 1);
        const ArgbImage picture = Frei0rPicture();
        std::string error;
        ASSERT_TRUE(WritePng(path("in.png"), picture, error)) << error;
        input = Rgba(picture);
    }
    void TearDown() override {
        filter().deinit();
        TempDirTest::TearDown();
    }
    const Filter& filter() { return LoadFilter(); }
    std::vector<uint8_t> frame(f0r_instance_t instance, double time = 0) {
        // The output is prefilled with 0xA5 so that any pixel update leaves unwritten differs from
        // the reference instead of matching it by chance.
        std::vector<uint8_t> out(input.size(), 0xA5);
        // update reads and writes width × height pixels of the instance, so input must hold
        // exactly that many for 64 × 48.
        filter().update(instance, time, reinterpret_cast<const uint32_t*>(input.data()),
                        reinterpret_cast<uint32_t*>(out.data()));
        return out;
    }
    // Settings here take the command line's "Name=value" form, with percentages and colour words.
    // The instance tests set the same values through frei0r's split X/Y numbers and 0 to 1
    // colours.
    std::vector<uint8_t> reference(const std::vector<std::string>& sets, const std::string& name) {
        return TqfillFrame(path("in.png"), sets, path(name));
    }

    std::vector<uint8_t> input;
};

TEST_F(Frei0rFilter, TellsItsParametersAsTheEffectNamesThem) {
    f0r_plugin_info_t info{};
    filter().pluginInfo(&info);
    EXPECT_STREQ(info.name, "tqfill");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    // 49 parameters: a pair such as Gradient End becomes two doubles, so index 6 is "Gradient End
    // Y" and index 46 is "Color 11".
    ASSERT_EQ(info.num_params, 49);
    f0r_param_info_t p{};
    filter().paramInfo(&p, 0);
    EXPECT_STREQ(p.name, "Fill Type");
    EXPECT_EQ(p.type, F0R_PARAM_STRING);
    filter().paramInfo(&p, 6);
    EXPECT_STREQ(p.name, "Gradient End Y");
    EXPECT_EQ(p.type, F0R_PARAM_DOUBLE);
    filter().paramInfo(&p, 46);
    EXPECT_STREQ(p.name, "Color 11");
    EXPECT_EQ(p.type, F0R_PARAM_COLOR);
}

TEST_F(Frei0rFilter, ReportsTheEffectsDefaultsBeforeAnythingIsSet) {
    f0r_instance_t instance = filter().construct(64, 48);
    ASSERT_NE(instance, nullptr);
    char* text = nullptr;
    filter().get(instance, &text, filter().index("Blend Mode"));
    EXPECT_STREQ(text, "Normal");
    filter().get(instance, &text, filter().index("Color Stop Amount"));
    EXPECT_STREQ(text, "2");
    f0r_param_color_t color{};
    filter().get(instance, &color, filter().index("Solid Color"));
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.0f);
    double number = -1;
    filter().get(instance, &number, filter().index("Radial Radius"));
    EXPECT_DOUBLE_EQ(number, 0.1); // 300 of the slider's 0 to 3000
    filter().get(instance, &number, filter().index("Gradient End X"));
    // Defaults come out scaled to 0 to 1: 100 % gives 1.0 and Stop 4's 30 % gives 0.3.
    EXPECT_EQ(number, 1.0);
    filter().get(instance, &number, filter().index("Stop 4"));
    EXPECT_DOUBLE_EQ(number, 0.3);
    filter().destruct(instance);
}

TEST_F(Frei0rFilter, TwoInstancesKeepTheirOwnValues) {
    const std::vector<uint8_t> linear = reference(
        {"Fill Type=Linear Gradient", "Blend Mode=Multiply", "Gradient Start=25%,0%", "Color 2=#0000FF"}, "linear.png");
    const std::vector<uint8_t> sweep = reference(
        {"Fill Type=Sweep Gradient", "Blend Mode=Overlay", "Sweep Center=75%,25%", "Color 1=#00FF00"}, "sweep.png");
    ASSERT_NE(linear, sweep);
    CaptureStdout stdoutText;
    f0r_instance_t a = filter().construct(64, 48);
    f0r_instance_t b = filter().construct(64, 48);
    ASSERT_TRUE(a && b);
    // Pop-up text is matched without regard to case, or given as a number. Here "2" must select
    // Multiply to equal the reference, just as "3" selects Radial Gradient in the thread test.
    filter().setText(a, "Fill Type", "linear gradient");
    filter().setText(a, "Blend Mode", "2");
    // 0.25 and 0.0 stand for the reference's "25%,0%".
    filter().setNumber(a, "Gradient Start X", 0.25);
    filter().setNumber(a, "Gradient Start Y", 0.0);
    f0r_param_color_t blue{0.0f, 0.0f, 1.0f};
    filter().set(a, &blue, filter().index("Color 2"));
    filter().setText(b, "Fill Type", "Sweep Gradient");
    filter().setText(b, "Blend Mode", "overlay");
    filter().setNumber(b, "Sweep Center X", 0.75);
    filter().setNumber(b, "Sweep Center Y", 0.25);
    f0r_param_color_t green{0.0f, 1.0f, 0.0f};
    filter().set(b, &green, filter().index("Color 1"));
    // The frames of a and b are interleaved with different times, and b is rendered again after a
    // is destroyed. Equal bytes show that time does not change the frame here and that neither
    // instance touches the other's values.
    EXPECT_EQ(frame(a), linear);
    EXPECT_EQ(frame(b), sweep);
    EXPECT_EQ(frame(a, 1.0), linear);
    filter().destruct(a);
    EXPECT_EQ(frame(b, 2.0), sweep);
    filter().destruct(b);
    // The capture covers everything from its construction to this check: construction, setting
    // values, rendering and destruction.
    EXPECT_EQ(stdoutText.text(), "");
}

TEST_F(Frei0rFilter, AnInstanceServesOneThreadAndThenAnother) {
    const std::vector<uint8_t> solid = reference({"Solid Color=#800080FF", "Blend Mode=Screen"}, "solid.png");
    const std::vector<uint8_t> radial =
        reference({"Fill Type=Radial Gradient", "Radial Radius=30", "Focal Offset Angle=90", "Color 2=#00FFFF",
                   "Focal Offset Distance=50", "Blend Mode=Replace"},
                  "radial.png");
    CaptureStdout stdoutText;
    f0r_instance_t instance = filter().construct(64, 48);
    ASSERT_NE(instance, nullptr);
    std::vector<uint8_t> first, second;
    // Each thread is joined before the next starts, so the instance is never used by two threads
    // at once. first and second are captured by reference and read only after both joins.
    std::thread([&] {
        f0r_param_color_t color{0.0f, 0.5f, 1.0f};
        filter().set(instance, &color, filter().index("Solid Color"));
        filter().setNumber(instance, "Solid Color Alpha", 0.5);
        filter().setText(instance, "Blend Mode", "Screen");
        first = frame(instance);
    }).join();
    std::thread([&] {
        filter().setText(instance, "Fill Type", "3");
        // 0.01 of the 0 to 3000 slider is radius 30, 0.25 of a turn is the reference's 90°, and
        // 0.5 is a distance of 50.
        filter().setNumber(instance, "Radial Radius", 0.01);
        filter().setNumber(instance, "Focal Offset Angle", 0.25);
        filter().setNumber(instance, "Focal Offset Distance", 0.5);
        filter().setText(instance, "Blend Mode", "REPLACE");
        f0r_param_color_t cyan{0.0f, 1.0f, 1.0f};
        filter().set(instance, &cyan, filter().index("Color 2"));
        second = frame(instance);
    }).join();
    filter().destruct(instance);
    EXPECT_EQ(first, solid);
    EXPECT_EQ(second, radial);
    EXPECT_EQ(stdoutText.text(), "");
}

// A host with its own context current on the calling thread (as ffmpeg's
// and melt's GL filters may have) finds it current after every call.
TEST_F(Frei0rFilter, TheHostsContextIsCurrentAgainAfterEveryCall) {
    const std::vector<uint8_t> radial = reference({"Fill Type=Radial Gradient", "Color 1=#00FF00"}, "radial.png");
    ASSERT_TRUE(makeTestContextCurrent());
    // The test context's handle is kept so that every later check compares against it.
    const EGLContext host = eglGetCurrentContext();
    ASSERT_NE(host, EGL_NO_CONTEXT);
    f0r_instance_t instance = filter().construct(64, 48);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(eglGetCurrentContext(), host);
    filter().setText(instance, "Fill Type", "Radial Gradient");
    f0r_param_color_t green{0.0f, 1.0f, 0.0f};
    filter().set(instance, &green, filter().index("Color 1"));
    EXPECT_EQ(frame(instance), radial);
    EXPECT_EQ(eglGetCurrentContext(), host);
    filter().destruct(instance);
    // Destroying the only instance and then calling deinit sets the effect down. The host's
    // context must still be current afterwards.
    filter().deinit(); // the last user: the effect is set down here
    EXPECT_EQ(eglGetCurrentContext(), host);
    // init is called again so that TearDown's deinit stays paired with an init.
    filter().init(); // as SetUp left it, for TearDown
}

TEST_F(Frei0rFilter, AWrongValueKeepsTheLastGoodOne) {
    const std::vector<uint8_t> linear = reference({"Fill Type=Linear Gradient", "Color 1=#FFFFFF"}, "linear.png");
    f0r_instance_t instance = filter().construct(64, 48);
    ASSERT_NE(instance, nullptr);
    filter().setText(instance, "Fill Type", "Linear Gradient");
    f0r_param_color_t white{1.0f, 1.0f, 1.0f};
    filter().set(instance, &white, filter().index("Color 1"));
    // "Plaid" names no fill type and NaN is no number. Both are ignored: get still reports "Linear
    // Gradient", and the frame equals a reference that keeps the default Gradient End.
    filter().setText(instance, "Fill Type", "Plaid");
    filter().setNumber(instance, "Gradient End X", std::nan(""));
    char* text = nullptr;
    filter().get(instance, &text, filter().index("Fill Type"));
    EXPECT_STREQ(text, "Linear Gradient");
    EXPECT_EQ(frame(instance), linear);
    filter().destruct(instance);
}

TEST_F(Frei0rFilter, RefusesFramesNoLayerCanHold) {
    // A zero width and a height of 16385 both make construct return null instead of an instance.
    EXPECT_EQ(filter().construct(0, 48), nullptr);
    EXPECT_EQ(filter().construct(64, 16385), nullptr);
}

} // namespace
} // namespace Tavrolin::Fill::Test
