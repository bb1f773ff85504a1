/*
 * Runs the module's entry point against one host state. Each command locks the module, then the
 * host, and opens a record in the command log. It then refreshes the in-data and the parameter
 * array, calls the entry point, and closes the record even when the entry point throws. The other
 * methods set up that state between commands, each under the host's recursive lock, so callbacks
 * the module makes on the command's own thread can take the lock again. Parameter values reach the
 * module only through buildParams, which evaluates every parameter at the current time.
 */
#include "host/lib/HeadlessHost.h"

#include <EGL/egl.h>

#include <cstring>
#include <utility>

#include "host/lib/HostServices.h"
#include "host/lib/HostState.h"
#include "host/lib/LoadedModule.h"

namespace Tavrolin::Fill {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Lets the by-name setters fail with the missing name in the message rather than passing -1 on as
// an index.
int mustFind(const ParamStore& params, const std::string& name) {
    const int i = params.indexOf(name);
    if (i < 0) throw HostError("no parameter named \"" + name + "\"");
    return i;
}

} // namespace

struct HeadlessHost::Impl {
    std::shared_ptr<LoadedModule> module; // null: no module
    HostState state;
    // Members are built in declaration order, so the state exists before the services are bound to
    // it; swapping these two would hand the services an unbuilt state.
    HostServices services{state}; // after the state, which it points into

    explicit Impl(std::shared_ptr<LoadedModule> m) : module(std::move(m)) {
        PF_InData& in = state.inData;
        in.version_major = 13;
        in.version_minor = 28;
        in.current_time = 0;
        // Default timing: a time_scale of 30 units per second with a time_step of 1, and a
        // total_time of 300, which is ten seconds.
        in.time_step = 1;
        in.time_scale = 30;
        in.total_time = 300;
        in.downsample_x = PF_RationalScale{1, 1};
        in.downsample_y = PF_RationalScale{1, 1};
        in.pixel_aspect_ratio = PF_RationalScale{1, 1};
        in.num_params = state.params.count(); // parameter 0, the input layer
    }
};

// Without a module, send throws HostError; everything else works for direct calls.
HeadlessHost::HeadlessHost() : mImpl(std::make_unique<Impl>(nullptr)) {}

HeadlessHost::HeadlessHost(const std::string& modulePath)
    : mImpl(std::make_unique<Impl>(LoadedModule::open(modulePath))) {}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::hasModule() const { return mImpl->module != nullptr; }

// ---- commands ------------------------------------------------------------------

PF_Err HeadlessHost::send(PF_Cmd cmd, void* extra) {
    if (!mImpl->module) throw HostError("no module loaded");
    // The module's lock first: while waiting for it this thread holds nothing
    // another host's command could need.
    std::lock_guard<std::recursive_mutex> moduleLock(mImpl->module->commandLock());
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    // Starting the record first makes now() this command's record for the callbacks below, and a
    // nested send from a callback pushes a record of its own.
    s.log.start(cmd);
    // Parameters added since the last command, by the module or by addParam, are counted here.
    s.inData.num_params = s.params.count();
    // With no input world, the size fields keep whatever they held.
    if (s.input) {
        s.inData.width = s.input->width();
        s.inData.height = s.input->height();
        s.inData.extent_hint = PF_Rect{0, 0, s.input->width(), s.input->height()};
    }
    // Rebuilt on every command, so values and keyframes set since the last one are evaluated at
    // the current time.
    buildParams();
    // A null output pointer is passed when no output world exists.
    PF_LayerDef* output = s.output ? s.output->def() : nullptr;
    s.log.now().contextBefore = eglGetCurrentContext();
    PF_Err result = PF_Err_NONE;
    try {
        result = mImpl->module->entry()(cmd, &s.inData, &s.outData, s.paramPtrs.data(), output, extra);
    } catch (...) {
        // Nothing should come out of a module; keep the record and pass it on.
        s.log.now().contextAfter = eglGetCurrentContext();
        s.log.finish();
        throw;
    }
    CommandRecord& rec = s.log.now();
    rec.contextAfter = eglGetCurrentContext();
    rec.result = result;
    // strnlen bounds the copy to the buffer, so a message that fills it without a terminating zero
    // is cut at the buffer's end rather than read past it.
    rec.returnMsg.assign(s.outData.return_msg, strnlen(s.outData.return_msg, sizeof s.outData.return_msg));
    // finish moves this record into last and pops it, so now() returns to any enclosing command's
    // record.
    s.log.finish();
    return result;
}

PF_Err HeadlessHost::userChangedParam(int index) {
    // The extra lives on this frame, which outlasts the synchronous send.
    PF_UserChangedParamExtra extra{index};
    return send(PF_Cmd_USER_CHANGED_PARAM, &extra);
}

const CommandRecord& HeadlessHost::lastCommand() const { return mImpl->state.log.last(); }

const CommandRecord& HeadlessHost::direct() const { return mImpl->state.log.direct(); }

void HeadlessHost::clearDirect() {
    Lock lock(mImpl->state.mutex);
    mImpl->state.log.clearDirect();
}

// ---- records -------------------------------------------------------------------

PF_InData* HeadlessHost::inData() { return &mImpl->state.inData; }

PF_OutData* HeadlessHost::outData() { return &mImpl->state.outData; }

void HeadlessHost::resetOutData() { mImpl->state.outData = PF_OutData{}; }

SPBasicSuite* HeadlessHost::basicSuite() { return &mImpl->state.suites.basic; }

PF_ParamDef** HeadlessHost::commandParams() { return mImpl->state.paramPtrs.data(); }

PF_ParamDef** HeadlessHost::buildParams() {
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    const size_t n = size_t(s.params.count());
    // Both arrays are resized before any pointer is taken, so each pointer in paramPtrs stays
    // valid until the next rebuild resizes paramArray.
    s.paramArray.resize(n);
    s.paramPtrs.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // At a current_time of 15 and a time_scale of 30, every parameter is evaluated at half a
        // second.
        s.paramArray[i] = s.valueAt(int(i), s.inData.current_time, s.inData.time_scale);
        s.paramPtrs[i] = &s.paramArray[i];
    }
    return s.paramPtrs.data();
}

// ---- time and scale ------------------------------------------------------------

void HeadlessHost::setTime(A_long currentTime, A_long timeStep, A_u_long timeScale) {
    Lock lock(mImpl->state.mutex);
    PF_InData& in = mImpl->state.inData;
    in.current_time = currentTime;
    in.time_step = timeStep;
    in.time_scale = timeScale;
}

void HeadlessHost::setDownsample(A_long numX, A_u_long denX, A_long numY, A_u_long denY) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.inData.downsample_x = PF_RationalScale{numX, denX};
    mImpl->state.inData.downsample_y = PF_RationalScale{numY, denY};
}

// ---- layer and worlds ----------------------------------------------------------

void HeadlessHost::setLayer(int width, int height, int inputRowbytes, int outputRowbytes) {
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    // Both worlds are built before either is installed, so a failed allocation leaves the old pair
    // in place.
    auto input = std::make_unique<World>(width, height, inputRowbytes);
    auto output = std::make_unique<World>(width, height, outputRowbytes);
    s.input = std::move(input);
    s.output = std::move(output);
    s.inData.width = width;
    s.inData.height = height;
}

void HeadlessHost::setInput(const World& world) {
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    s.input = std::make_unique<World>(world);
    s.inData.width = world.width();
    s.inData.height = world.height();
    // An output is created only when none exists, sized to the new input; an existing output keeps
    // its size even if it differs.
    if (!s.output) s.output = std::make_unique<World>(world.width(), world.height());
}

void HeadlessHost::setOutput(const World& world) {
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    s.output = std::make_unique<World>(world);
}

World& HeadlessHost::input() {
    Lock lock(mImpl->state.mutex);
    // The returned reference stays valid until setLayer, setInput or setOutput replaces this
    // world.
    if (!mImpl->state.input) throw HostError("no input world: set a layer first");
    return *mImpl->state.input;
}

World& HeadlessHost::output() {
    Lock lock(mImpl->state.mutex);
    if (!mImpl->state.output) throw HostError("no output world: set a layer first");
    return *mImpl->state.output;
}

void HeadlessHost::setLayerParamEmpty(bool empty) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.layerEmpty = empty;
}

// ---- parameters ----------------------------------------------------------------

int HeadlessHost::paramCount() const {
    Lock lock(mImpl->state.mutex);
    return mImpl->state.params.count();
}

const PF_ParamDef& HeadlessHost::registered(int index) const {
    Lock lock(mImpl->state.mutex);
    return mImpl->state.params.registered(index);
}

int HeadlessHost::addParam(const PF_ParamDef& def) {
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    // add applies no fault, unlike the module's add_param. num_params is updated at once, so
    // direct callers see the new count without sending a command.
    const int index = s.params.add(def);
    s.inData.num_params = s.params.count();
    return index;
}

int HeadlessHost::indexOf(const std::string& name) const {
    Lock lock(mImpl->state.mutex);
    return mImpl->state.params.indexOf(name);
}

void HeadlessHost::setValue(int index, const ParamValue& value) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.params.setValue(index, value);
}

void HeadlessHost::setValue(const std::string& name, const ParamValue& value) {
    Lock lock(mImpl->state.mutex);
    // mustFind throws before setValue runs, so an unknown name changes nothing.
    mImpl->state.params.setValue(mustFind(mImpl->state.params, name), value);
}

void HeadlessHost::setKeyframe(int index, double seconds, const ParamValue& value) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.params.setKeyframe(index, seconds, value);
}

void HeadlessHost::setKeyframe(const std::string& name, double seconds, const ParamValue& value) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.params.setKeyframe(mustFind(mImpl->state.params, name), seconds, value);
}

PF_ParamDef HeadlessHost::valueAt(int index, A_long time, A_u_long timeScale) const {
    Lock lock(mImpl->state.mutex);
    return mImpl->state.valueAt(index, time, timeScale);
}

void HeadlessHost::setLayerWorld(int index, PF_LayerDef* world) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.params.setLayerWorld(index, world);
}

// ---- streams -------------------------------------------------------------------

AEGP_DynStreamFlags HeadlessHost::streamFlags(int index) const {
    Lock lock(mImpl->state.mutex);
    return mImpl->state.params.streamFlags(index);
}

// streamFlags takes the lock; this only tests the hidden bit.
bool HeadlessHost::isHidden(int index) const { return (streamFlags(index) & AEGP_DynStreamFlag_HIDDEN) != 0; }

void HeadlessHost::setStreamFlags(int index, AEGP_DynStreamFlags flags) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.params.setStreamFlags(index, flags);
}

// ---- services ------------------------------------------------------------------

void HeadlessHost::setScriptEvaluator(std::function<ScriptResult(const std::string&)> evaluator) {
    // Taking the lock keeps the swap from overlapping a command running on another thread.
    Lock lock(mImpl->state.mutex);
    mImpl->state.script = std::move(evaluator);
}

Faults& HeadlessHost::faults() { return mImpl->state.faults.faults(); }

void HeadlessHost::failAddParamAt(int n, PF_Err code) {
    // Restarts the add_param call count, so n counts from this call onward.
    Lock lock(mImpl->state.mutex);
    mImpl->state.faults.failAddParamAt(n, code);
}

void HeadlessHost::failHandleAllocationAt(int n) {
    Lock lock(mImpl->state.mutex);
    mImpl->state.faults.failHandleAllocationAt(n);
}

namespace {
// Counts the objects of one kind still in the registry.
int live(const HostState& s, HostObject::Kind kind) {
    Lock lock(s.mutex);
    return s.objects.count(kind);
}
} // namespace

int HeadlessHost::liveHandles() const { return live(mImpl->state, HostObject::Handle); }
int HeadlessHost::liveMemHandles() const { return live(mImpl->state, HostObject::Mem); }
int HeadlessHost::liveEffects() const { return live(mImpl->state, HostObject::Effect); }
int HeadlessHost::liveStreams() const { return live(mImpl->state, HostObject::Stream); }

int HeadlessHost::outstandingSuites() const {
    Lock lock(mImpl->state.mutex);
    return mImpl->state.log.outstandingSuites();
}

DRAWBOT_DrawRef HeadlessHost::drawRef() {
    HostState& s = mImpl->state;
    Lock lock(s.mutex);
    // Created once and kept: later calls return the same reference, and its supplier and surface
    // are what getSupplier and getSurface hand out.
    if (!s.draw) {
        HostObject* d = s.objects.add(HostObject::Draw);
        d->supplier = s.objects.add(HostObject::Supplier);
        d->surface = s.objects.add(HostObject::Surface);
        s.draw = d;
    }
    return reinterpret_cast<DRAWBOT_DrawRef>(s.draw);
}

int HeadlessHost::drawbotFills() const {
    Lock lock(mImpl->state.mutex);
    // Zero until drawRef has created the drawing objects.
    return mImpl->state.draw ? mImpl->state.draw->surface->fills : 0;
}

} // namespace Tavrolin::Fill
