// tqfill.so: the frei0r filter. A host of the effect module like `tqfill`,
// over the same headless host library, and a guest in the process of ffmpeg,
// GStreamer or MLT.
//
// Process-wide: the module, loaded at the first f0r_init (no GL work: only
// its parameters are set up, to answer f0r_get_param_info), its output
// diverted from the host's standard output (ModuleStdout.h), and its global
// set-up, sent at the first frame any instance renders and set down when the
// last f0r_deinit leaves no instance. Per instance: a headless host over the
// shared module with the instance's layer and values, so nothing of one
// instance reaches another; the module runs one command at a time (the
// module's command lock), and a lock of the instance lets a host use it from
// any thread in turn.
//
// A frame the effect cannot render is returned as the input frame unchanged;
// the reason is said on standard error once per instance.
#include <dlfcn.h>
#include <unistd.h>

// The header declares C functions without saying so.
extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/frei0r/Frei0rParams.h"
#include "host/frei0r/ModuleStdout.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Frei0r {

namespace {

constexpr int kMaxSide = 16384; // the largest layer `tqfill` takes

void say(const std::string& text) {
    const std::string line = "tqfill.so: " + text + "\n";
    // Straight to the descriptor: the host may have its own stdio buffering.
    for (size_t at = 0; at < line.size();) {
        const ssize_t n = write(STDERR_FILENO, line.data() + at, line.size() - at);
        if (n <= 0) break;
        at += size_t(n);
    }
}

std::string ownFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Bridge {
    std::mutex lock;
    int inits = 0;
    int instances = 0;
    bool loaded = false;
    std::string missing; // why the module is not there
    std::string modulePath;
    std::unique_ptr<HeadlessHost> catalog; // the parameters, and the global set-up
    std::vector<Param> params;
    bool setUp = false;
    std::string setUpFailure;
    // The last frame each live instance rendered, to notice strips of one frame.
    struct Strip {
        const void* instance;
        double time;
        const uint32_t* in;
        unsigned width, height;
    };
    std::vector<Strip> strips;
    bool stripsReported = false;

    // Loads the module once; the reason stays in `missing` when it cannot.
    void load() {
        if (loaded || !missing.empty()) return;
        const std::string folder = ownFolder();
        // Beside the filter in the build; from PREFIX/lib/frei0r-1 the
        // installed module folder PREFIX/lib/tqfill.
        const std::string beside = folder + "/TQFill.so", installed = folder + "/../tqfill/TQFill.so";
        modulePath = access(beside.c_str(), F_OK) == 0      ? beside
                     : access(installed.c_str(), F_OK) == 0 ? installed
                                                            : std::string();
        if (modulePath.empty()) {
            missing = "the effect module TQFill.so is missing: looked for " + beside + " and " + installed;
            return;
        }
        try {
            catalog = std::make_unique<HeadlessHost>(modulePath);
        } catch (const HostError& e) {
            missing = "the effect module " + modulePath + " cannot be loaded: " + e.what();
            return;
        }
        void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        std::string error = "it is not loaded";
        if (!handle || !DivertModuleStdout(handle, error)) {
            missing = "the effect module's output cannot be kept off standard output (" + error + ")";
            return;
        }
        if (const PF_Err err = catalog->paramsSetup()) {
            missing =
                "the effect module " + modulePath + " refused its parameter set-up (error " + std::to_string(err) + ")";
            return;
        }
        params = MapParams(*catalog);
        loaded = true;
    }

    // The global set-up, at the first frame of any instance. Under `lock`.
    bool ensureSetUp(std::string& why) {
        if (!setUp && setUpFailure.empty()) {
            try {
                const PF_Err err = catalog->globalSetup();
                if (err == PF_Err_NONE)
                    setUp = true;
                else
                    setUpFailure = "the effect's global set-up failed (error " + std::to_string(err) + ")";
            } catch (const std::exception& e) {
                setUpFailure = std::string("the effect's global set-up failed: ") + e.what();
            }
        }
        why = setUpFailure;
        return setUp;
    }

    // True the first time frames of this width at this time come as
    // adjacent strips of one picture (MLT's slice threads), to the same
    // instance or to another. A host that hands the strips in turn with other
    // frames between them, or only one strip, cannot be told from one that
    // renders small frames.
    bool noticeStrip(const void* instance, double time, const uint32_t* in, unsigned width, unsigned height) {
        bool strip = false;
        for (Strip& s : strips) {
            // MLT gives one instance the strips, from several threads at once.
            if (s.width != width || s.time != time) continue;
            if (s.in + size_t(s.width) * s.height == in || in + size_t(width) * height == s.in) strip = true;
        }
        bool known = false;
        for (Strip& s : strips)
            if (s.instance == instance) {
                s = {instance, time, in, width, height};
                known = true;
            }
        if (!known) strips.push_back({instance, time, in, width, height});
        if (!strip || stripsReported) return false;
        stripsReported = true;
        return true;
    }

    void forget(const void* instance) {
        for (size_t i = 0; i < strips.size(); ++i)
            if (strips[i].instance == instance) {
                strips.erase(strips.begin() + long(i));
                break;
            }
    }
};

Bridge& bridge() {
    // Never destroyed: a host may call in while the process exits.
    static Bridge* b = new Bridge;
    return *b;
}

struct Instance {
    std::mutex lock;
    std::unique_ptr<HeadlessHost> host;
    unsigned width = 0, height = 0;
    std::vector<ParamValue> values; // by the effect's index, in the host's units
    bool failed = false; // a failure has been said
    std::set<std::string> refused; // values said to be wrong

    // `printed`: what the module printed meanwhile, less the lines `text`
    // says already.
    void reportOnce(const std::string& text, const std::string& printed = std::string()) {
        if (failed) return;
        failed = true;
        std::string more;
        for (size_t at = 0; at < printed.size();) {
            size_t end = printed.find('\n', at);
            if (end == std::string::npos) end = printed.size();
            const std::string line = printed.substr(at, end - at);
            if (!line.empty() && text.find(line) == std::string::npos) more += "\n" + line;
            at = end + 1;
        }
        say(text + "; this frame and every later one that fails is returned as its input, unchanged" + more);
    }
};

// RGBA in memory (frei0r) to the world's alpha-first pixels, and back. Read
// as a little-endian word, R,G,B,A is A<<24|B<<16|G<<8|R and A,R,G,B is
// B<<24|G<<16|R<<8|A: a rotation by one byte each way, which the compiler
// turns into a few vector instructions for a whole row (the byte shuffle it
// replaces cost a tenth of a 1920 x 1080 frame).
// The filter runs where its module output diversion does (x86-64, AArch64).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are turned as little-endian words");

void rotateRow(const uint8_t* __restrict from, uint8_t* __restrict to, size_t pixels, bool toAlphaFirst) {
    for (size_t x = 0; x < pixels; ++x) {
        uint32_t v;
        std::memcpy(&v, from + 4 * x, 4);
        v = toAlphaFirst ? (v << 8) | (v >> 24) : (v >> 8) | (v << 24);
        std::memcpy(to + 4 * x, &v, 4);
    }
}

void toWorld(const uint32_t* in, World& world) {
    const size_t width = size_t(world.width());
    const uint8_t* from = reinterpret_cast<const uint8_t*>(in);
    for (int y = 0; y < world.height(); ++y, from += 4 * width)
        rotateRow(from, reinterpret_cast<uint8_t*>(&world.at(0, y)), width, true);
}

void fromWorld(const World& world, uint32_t* out) {
    const size_t width = size_t(world.width());
    uint8_t* to = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < world.height(); ++y, to += 4 * width)
        rotateRow(reinterpret_cast<const uint8_t*>(&world.at(0, y)), to, width, false);
}

} // namespace

} // namespace Tavrolin::Fill::Frei0r

using namespace Tavrolin::Fill;
using namespace Tavrolin::Fill::Frei0r;

#define TQ_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EXPORT int f0r_init() {
    Bridge& b = bridge();
    std::lock_guard<std::mutex> hold(b.lock);
    ++b.inits;
    // A missing module is said when an instance is asked for: the host can
    // still list the filter.
    b.load();
    return 1;
}

TQ_EXPORT void f0r_deinit() {
    Bridge& b = bridge();
    std::lock_guard<std::mutex> hold(b.lock);
    if (b.inits > 0) --b.inits;
    if (b.inits > 0 || b.instances > 0 || !b.setUp) return;
    // The last user is gone: the effect's contexts go with it; a later frame
    // sets it up again.
    b.setUp = false;
    try {
        if (const PF_Err err = b.catalog->globalSetdown())
            say("the effect's global set-down failed (error " + std::to_string(err) + ")");
    } catch (const std::exception& e) {
        say(std::string("the effect's global set-down failed: ") + e.what());
    }
    TakeModuleOutput();
}

TQ_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    Bridge& b = bridge();
    std::lock_guard<std::mutex> hold(b.lock);
    b.load();
    info->name = "tqfill";
    info->author = "Tavrolin";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = static_cast<int>(b.params.size());
    info->explanation = "TQ Fill: a solid colour or a linear, radial or sweep gradient blended over the frame";
}

TQ_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
    Bridge& b = bridge();
    std::lock_guard<std::mutex> hold(b.lock);
    if (index < 0 || size_t(index) >= b.params.size()) return;
    const Param& p = b.params[size_t(index)];
    info->name = p.name.c_str();
    info->type = p.type;
    info->explanation = p.mapping.c_str();
}

TQ_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    Bridge& b = bridge();
    std::string modulePath;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        b.load();
        if (!b.loaded) {
            say(b.missing);
            return nullptr;
        }
        modulePath = b.modulePath;
    }
    if (width == 0 || height == 0 || width > unsigned(kMaxSide) || height > unsigned(kMaxSide)) {
        say("frames of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels cannot be rendered: " + "each side must be 1 to " + std::to_string(kMaxSide));
        return nullptr;
    }
    auto instance = std::make_unique<Instance>();
    try {
        // The module is loaded already: this finds it, and sets up this
        // instance's parameters (no GL work).
        instance->host = std::make_unique<HeadlessHost>(modulePath);
        if (const PF_Err err = instance->host->paramsSetup()) {
            say("the effect refused its parameter set-up (error " + std::to_string(err) + ")");
            return nullptr;
        }
        instance->host->setLayer(int(width), int(height));
    } catch (const std::exception& e) {
        say(std::string("an instance cannot be made: ") + e.what());
        return nullptr;
    }
    instance->width = width;
    instance->height = height;
    HeadlessHost& host = *instance->host;
    instance->values.resize(size_t(host.paramCount()));
    for (int i = 1; i < host.paramCount(); ++i)
        instance->values[size_t(i)] = DefaultValue(host.registered(i), int(width), int(height));
    std::lock_guard<std::mutex> hold(b.lock);
    ++b.instances;
    return instance.release();
}

TQ_EXPORT void f0r_destruct(f0r_instance_t handle) {
    if (!handle) return;
    Bridge& b = bridge();
    {
        std::lock_guard<std::mutex> hold(b.lock);
        --b.instances;
        b.forget(handle);
    }
    delete static_cast<Instance*>(handle);
}

TQ_EXPORT void f0r_set_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
    if (!handle || !param) return;
    Instance& instance = *static_cast<Instance*>(handle);
    const std::vector<Param>& params = bridge().params; // fixed once loaded
    if (index < 0 || size_t(index) >= params.size()) return;
    const Param& p = params[size_t(index)];
    Value value;
    switch (p.type) {
    case kColor: {
        const auto* c = static_cast<const f0r_param_color_t*>(param);
        value.rgb[0] = c->r, value.rgb[1] = c->g, value.rgb[2] = c->b;
        break;
    }
    case kString: {
        const char* text = *static_cast<const f0r_param_string*>(param);
        value.text = text ? text : "";
        break;
    }
    default: value.number = *static_cast<const double*>(param); break;
    }
    std::lock_guard<std::mutex> hold(instance.lock);
    ParamValue& effect = instance.values[size_t(p.effectIndex)];
    ParamValue changed = effect;
    std::string error;
    if (!Apply(p, value, changed, int(instance.width), int(instance.height), error)) {
        // Hosts set every value before every frame: say each wrong one once.
        if (instance.refused.insert(error).second) say(error + "; it keeps its value");
        return;
    }
    try {
        instance.host->setValue(p.effectIndex, changed);
        effect = changed;
    } catch (const HostError& e) {
        if (instance.refused.insert(e.what()).second) say(std::string(e.what()) + "; it keeps its value");
    }
}

TQ_EXPORT void f0r_get_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
    if (!handle || !param) return;
    Instance& instance = *static_cast<Instance*>(handle);
    const std::vector<Param>& params = bridge().params;
    if (index < 0 || size_t(index) >= params.size()) return;
    const Param& p = params[size_t(index)];
    std::lock_guard<std::mutex> hold(instance.lock);
    const Value value = Report(p, instance.values[size_t(p.effectIndex)], int(instance.width), int(instance.height));
    switch (p.type) {
    case kColor: {
        auto* c = static_cast<f0r_param_color_t*>(param);
        c->r = value.rgb[0], c->g = value.rgb[1], c->b = value.rgb[2];
        break;
    }
    case kString: {
        // The text lives as long as the library: the host neither frees nor
        // keeps it past the next call, and the choices never change.
        static std::mutex textLock;
        static std::set<std::string>* texts = new std::set<std::string>;
        std::lock_guard<std::mutex> holdText(textLock);
        *static_cast<f0r_param_string*>(param) = const_cast<char*>(texts->insert(value.text).first->c_str());
        break;
    }
    default: *static_cast<double*>(param) = value.number; break;
    }
}

TQ_EXPORT void f0r_update(f0r_instance_t handle, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (!handle || !inframe || !outframe) return;
    Instance& instance = *static_cast<Instance*>(handle);
    Bridge& b = bridge();
    const size_t pixels = size_t(instance.width) * instance.height;
    std::string why;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        if (b.noticeStrip(handle, time, inframe, instance.width, instance.height))
            say("frames come in strips (MLT's threads= on the filter): each strip is filled as a whole picture, so "
                "gradients and points do not match the frame; leave the filter's threads= unset");
        b.ensureSetUp(why);
    }
    std::lock_guard<std::mutex> hold(instance.lock);
    if (!why.empty()) {
        instance.reportOnce(why);
        if (outframe != inframe) std::memmove(outframe, inframe, pixels * 4);
        return;
    }
    HeadlessHost& host = *instance.host;
    toWorld(inframe, host.input());
    // The values are constant between calls; the time is passed on in
    // milliseconds for what reads it.
    const double ms = time * 1000.0;
    host.setTime(ms >= 0 && ms < 2e9 ? static_cast<A_long>(ms) : 0, 1, 1000);
    PF_Err err = PF_Err_NONE;
    std::string message;
    try {
        err = host.render();
        message = host.lastCommand().returnMsg;
    } catch (const std::exception& e) {
        err = PF_Err_BAD_CALLBACK_PARAM;
        message = e.what();
    }
    if (err != PF_Err_NONE) {
        instance.reportOnce("the effect could not render a frame of " + std::to_string(instance.width) + " x " +
                                std::to_string(instance.height) + " (error " + std::to_string(err) + ")" +
                                (message.empty() ? "" : ": " + message),
                            TakeModuleOutput());
        if (outframe != inframe) std::memmove(outframe, inframe, pixels * 4);
        return;
    }
    fromWorld(host.output(), outframe);
}
