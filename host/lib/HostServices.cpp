#include "host/lib/HostServices.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Tavrolin::Fill {

namespace {

// The basic suite's own "not found" code; any non-zero value means failure.
constexpr SPErr kSuiteNotFound = 1;

// Larger blocks are refused as a host out of memory would (and before the
// allocator, which under a sanitizer aborts instead of failing).
constexpr A_u_longlong kMaxBlock = A_u_longlong(1) << 36;

using Lock = std::lock_guard<std::recursive_mutex>;

// ---- the slots ---------------------------------------------------------------

struct Slots {
    std::mutex mutex;
    HostState* states[HostServices::kSlots] = {};
};

Slots& slots() {
    static Slots* s = new Slots; // outlives every host, even static ones
    return *s;
}

HostState* slotState(int slot) {
    Slots& s = slots();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.states[slot];
}

// The host an effect_ref names, when it is one alive now.
HostState* hostOf(const void* ref) {
    if (!ref) return nullptr;
    Slots& s = slots();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (HostState* h : s.states)
        if (h == ref) return h;
    return nullptr;
}

// ---- services that need no host ------------------------------------------------

A_long ansiSprintf(A_char* buffer, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsprintf(buffer, format, args);
    va_end(args);
    return n;
}

A_char* ansiStrcpy(A_char* dst, const A_char* src) { return std::strcpy(dst, src); }

PF_Err getPixelData8(PF_EffectWorld* world, PF_PixelPtr, PF_Pixel8** pixels) {
    if (!world || !pixels) return PF_Err_BAD_CALLBACK_PARAM;
    *pixels = world->data;
    return PF_Err_NONE;
}

PF_Err getPixelData16(PF_EffectWorld* world, PF_PixelPtr, PF_Pixel16** pixels) {
    if (!world || !pixels) return PF_Err_BAD_CALLBACK_PARAM;
    *pixels = reinterpret_cast<PF_Pixel16*>(world->data);
    return PF_Err_NONE;
}

int32_t isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

SPErr allocateBlock(size_t size, void** block) {
    if (!block) return kSuiteNotFound;
    *block = nullptr;
    if (size > kMaxBlock) return PF_Err_OUT_OF_MEMORY;
    *block = std::malloc(size ? size : 1);
    return *block ? kSPNoError : PF_Err_OUT_OF_MEMORY;
}

SPErr freeBlock(void* block) {
    std::free(block);
    return kSPNoError;
}

SPErr reallocateBlock(void* block, size_t size, void** out) {
    if (!out) return kSuiteNotFound;
    if (size > kMaxBlock) return PF_Err_OUT_OF_MEMORY;
    void* p = std::realloc(block, size ? size : 1);
    if (!p) return PF_Err_OUT_OF_MEMORY;
    *out = p;
    return kSPNoError;
}

// ---- the basic suite -------------------------------------------------------------

SPErr acquireSuite(HostState* h, const char* name, int32_t version, void** out) {
    if (!h || !name || !out) return kSuiteNotFound;
    Lock lock(h->mutex);
    const std::string n(name);
    const Faults& f = h->faults.faults();
    void* table = nullptr;
    SPErr err = kSPNoError;
    if (f.missingSuites.count(n)) {
        err = kSuiteNotFound;
    } else if (!f.nullSuites.count(n)) {
        table = h->suites.find(n, version);
        if (!table) err = kSuiteNotFound;
    }
    *out = table;
    h->log.acquired(n, version, table != nullptr);
    return err;
}

SPErr releaseSuite(HostState* h, const char* name, int32_t version) {
    if (!h || !name) return kSuiteNotFound;
    Lock lock(h->mutex);
    return h->log.released(name, version) ? kSPNoError : kSuiteNotFound;
}

// ---- interaction callbacks ---------------------------------------------------------

PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    ++h->log.now().addParamCalls;
    PF_Err err = PF_Err_NONE;
    const bool fails = h->faults.addParamFails(err);
    h->faults.throwIfAsked("add_param");
    if (fails) return err;
    if (!def || (index != PF_PARAM_INDEX_APPEND && index != h->params.count())) return PF_Err_BAD_CALLBACK_PARAM;
    h->params.add(*def);
    h->inData.num_params = h->params.count();
    return PF_Err_NONE;
}

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* def) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    h->faults.throwIfAsked("checkout_param");
    PF_Err err = PF_Err_NONE;
    if (h->faults.checkoutRefused(index, err)) {
        // err is the refusal's code
    } else if (!def || index < 0 || index >= h->params.count() || scale == 0) {
        err = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        *def = h->valueAt(index, time, scale);
    }
    h->log.now().checkouts.push_back({index, time, step, scale, err == PF_Err_NONE});
    return err;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef*) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    ++h->log.now().checkins;
    return PF_Err_NONE;
}

// ---- PF suites ---------------------------------------------------------------------

PF_Err updateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    const bool entry = index >= 0 && size_t(index) < h->paramPtrs.size() && h->paramPtrs[size_t(index)] == def;
    h->log.now().uiUpdates.push_back({index, def, entry});
    h->faults.throwIfAsked("PF_UpdateParamUI");
    return index >= 0 && index < h->params.count() ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err iterate(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
               PF_IteratePixelFloatFunc fn, PF_EffectWorld* dst) {
    HostState* h = in_data ? hostOf(in_data->effect_ref) : nullptr;
    if (!h || !src || !fn) return PF_Err_BAD_CALLBACK_PARAM;
    {
        Lock lock(h->mutex);
        if (PF_Err err = h->faults.faults().iterateError) return err;
    }
    // The walk covers the destination (the source when there is none).
    const PF_EffectWorld* frame = dst ? dst : src;
    PF_Rect r = area ? *area : PF_Rect{0, 0, frame->width, frame->height};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, frame->width);
    r.bottom = std::min(r.bottom, frame->height);
    auto pixel = [](PF_EffectWorld* w, A_long x, A_long y) -> PF_PixelFloat* {
        if (!w || !w->data || x >= w->width || y >= w->height) return nullptr;
        return reinterpret_cast<PF_PixelFloat*>(reinterpret_cast<char*>(w->data) + ptrdiff_t(y) * w->rowbytes) + x;
    };
    for (A_long y = r.top; y < r.bottom; ++y)
        for (A_long x = r.left; x < r.right; ++x)
            if (PF_Err err = fn(refcon, x, y, pixel(src, x, y), pixel(dst, x, y))) return err;
    return PF_Err_NONE;
}

PF_Handle newHandle(HostState* h, A_u_longlong size) {
    if (!h) return nullptr;
    Lock lock(h->mutex);
    if (h->faults.handleAllocationFails() || size > kMaxBlock) return nullptr;
    return reinterpret_cast<PF_Handle>(h->objects.addBlock(HostObject::Handle, size_t(size), false));
}

void* lockHandle(HostState* h, PF_Handle handle) {
    if (!h) return nullptr;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(handle, HostObject::Handle);
    if (!o) return nullptr;
    ++o->locks;
    return o->ptr;
}

void unlockHandle(HostState* h, PF_Handle handle) {
    if (!h) return;
    Lock lock(h->mutex);
    if (HostObject* o = h->objects.find(handle, HostObject::Handle); o && o->locks > 0) --o->locks;
}

void disposeHandle(HostState* h, PF_Handle handle) {
    if (!h) return;
    Lock lock(h->mutex);
    h->objects.remove(handle, HostObject::Handle);
}

A_u_longlong handleSize(HostState* h, PF_Handle handle) {
    if (!h) return 0;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(handle, HostObject::Handle);
    return o ? o->size : 0;
}

// ---- AEGP suites -------------------------------------------------------------------

A_Err newEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect) {
    HostState* h = hostOf(ref);
    if (!h || !effect) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    *effect = reinterpret_cast<AEGP_EffectRefH>(h->objects.add(HostObject::Effect));
    ++h->log.now().effectsObtained;
    return A_Err_NONE;
}

A_Err disposeEffect(HostState* h, AEGP_EffectRefH effect) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    if (!h->objects.remove(effect, HostObject::Effect)) return PF_Err_BAD_CALLBACK_PARAM;
    ++h->log.now().effectsDisposed;
    return A_Err_NONE;
}

A_Err newEffectStreamByIndex(HostState* h, AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                             AEGP_StreamRefH* stream) {
    if (!h || !stream) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    *stream = nullptr;
    if (!h->objects.find(effect, HostObject::Effect) || index < 0 || index >= h->params.count())
        return PF_Err_BAD_CALLBACK_PARAM;
    HostObject* s = h->objects.add(HostObject::Stream);
    s->index = index;
    *stream = reinterpret_cast<AEGP_StreamRefH>(s);
    ++h->log.now().streamsObtained;
    return A_Err_NONE;
}

A_Err disposeStream(HostState* h, AEGP_StreamRefH stream) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    if (!h->objects.remove(stream, HostObject::Stream)) return PF_Err_BAD_CALLBACK_PARAM;
    ++h->log.now().streamsDisposed;
    return A_Err_NONE;
}

A_Err getDynamicStreamFlags(HostState* h, AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(stream, HostObject::Stream);
    if (!o || !flags) return PF_Err_BAD_CALLBACK_PARAM;
    *flags = h->params.streamFlags(o->index);
    return A_Err_NONE;
}

A_Err setDynamicStreamFlag(HostState* h, AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable,
                           A_Boolean set) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(stream, HostObject::Stream);
    if (!o) return PF_Err_BAD_CALLBACK_PARAM;
    const AEGP_DynStreamFlags f = h->params.streamFlags(o->index);
    h->params.setStreamFlags(o->index, set ? (f | flag) : (f & ~flag));
    h->log.now().flagWrites.push_back({o->index, flag, undoable != 0, set != 0});
    return A_Err_NONE;
}

A_Err newMemHandle(HostState* h, AEGP_PluginID, const A_char*, AEGP_MemSize size, AEGP_MemFlag flags,
                   AEGP_MemHandle* mem) {
    if (!h || !mem) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    *mem = nullptr;
    if (size > kMaxBlock) return PF_Err_OUT_OF_MEMORY;
    HostObject* o = h->objects.addBlock(HostObject::Mem, size_t(size), (flags & AEGP_MemFlag_CLEAR) != 0);
    if (!o) return PF_Err_OUT_OF_MEMORY;
    *mem = reinterpret_cast<AEGP_MemHandle>(o);
    return A_Err_NONE;
}

A_Err freeMemHandle(HostState* h, AEGP_MemHandle mem) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // Locked or not.
    return h->objects.remove(mem, HostObject::Mem) ? A_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

A_Err lockMemHandle(HostState* h, AEGP_MemHandle mem, void** ptr) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(mem, HostObject::Mem);
    if (!o || !ptr) return PF_Err_BAD_CALLBACK_PARAM;
    ++o->locks;
    *ptr = o->ptr;
    return A_Err_NONE;
}

A_Err unlockMemHandle(HostState* h, AEGP_MemHandle mem) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(mem, HostObject::Mem);
    if (!o || o->locks == 0) return PF_Err_BAD_CALLBACK_PARAM;
    --o->locks;
    return A_Err_NONE;
}

A_Err memHandleSize(HostState* h, AEGP_MemHandle mem, AEGP_MemSize* size) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(mem, HostObject::Mem);
    if (!o || !size) return PF_Err_BAD_CALLBACK_PARAM;
    *size = o->size;
    return A_Err_NONE;
}

A_Err executeScript(HostState* h, AEGP_PluginID, const A_char* script, A_Boolean, AEGP_MemHandle* result,
                    AEGP_MemHandle* error) {
    if (!h || !script) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    ScriptResult out;
    if (h->script) out = h->script(script);
    auto text = [h](const std::optional<std::string>& s, AEGP_MemHandle* where) {
        if (!where) return;
        *where = nullptr;
        if (!s) return;
        if (HostObject* o = h->objects.addBlock(HostObject::Mem, s->size() + 1, true)) {
            std::memcpy(o->ptr, s->c_str(), s->size() + 1);
            *where = reinterpret_cast<AEGP_MemHandle>(o);
        }
    };
    text(out.result, result);
    text(out.error, error);
    return out.code;
}

// ---- DRAWBOT -------------------------------------------------------------------------

A_Err getSupplier(HostState* h, DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* d = h->objects.find(draw, HostObject::Draw);
    if (!d || !supplier) return PF_Err_BAD_CALLBACK_PARAM;
    *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(d->supplier);
    return A_Err_NONE;
}

A_Err getSurface(HostState* h, DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* d = h->objects.find(draw, HostObject::Draw);
    if (!d || !surface) return PF_Err_BAD_CALLBACK_PARAM;
    *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(d->surface);
    return A_Err_NONE;
}

A_Err newPath(HostState* h, DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    if (!h->objects.find(supplier, HostObject::Supplier) || !path) return PF_Err_BAD_CALLBACK_PARAM;
    *path = reinterpret_cast<DRAWBOT_PathRef>(h->objects.add(HostObject::Path));
    return A_Err_NONE;
}

A_Err disposePath(HostState* h, DRAWBOT_PathRef path) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    return h->objects.remove(path, HostObject::Path) ? A_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

A_Err fillPath(HostState* h, DRAWBOT_SurfaceRef surface, DRAWBOT_PathRef path, const float*) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* s = h->objects.find(surface, HostObject::Surface);
    if (!s || !h->objects.find(path, HostObject::Path)) return PF_Err_BAD_CALLBACK_PARAM;
    ++s->fills;
    return A_Err_NONE;
}

A_Err pathPoint(HostState* h, DRAWBOT_PathRef path, float x, float y) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    HostObject* p = h->objects.find(path, HostObject::Path);
    if (!p) return PF_Err_BAD_CALLBACK_PARAM;
    p->points.push_back(x);
    p->points.push_back(y);
    return A_Err_NONE;
}

A_Err closePath(HostState* h, DRAWBOT_PathRef path) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    return h->objects.find(path, HostObject::Path) ? A_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

// ---- per-slot copies -------------------------------------------------------------------

// Fn with the state of slot N put in front of its arguments: a plain C
// function the module can call without naming its host.
template <int N, auto Fn>
struct Bound;

template <int N, typename R, typename... A, R (*Fn)(HostState*, A...)>
struct Bound<N, Fn> {
    static R call(A... args) { return Fn(slotState(N), args...); }
};

template <int N>
void fillTables(SuiteTables& t) {
    t.basic = SPBasicSuite{&Bound<N, acquireSuite>::call,
                           &Bound<N, releaseSuite>::call,
                           isEqual,
                           allocateBlock,
                           freeBlock,
                           reallocateBlock};
    t.handle = PF_HandleSuite2{&Bound<N, newHandle>::call, &Bound<N, lockHandle>::call, &Bound<N, unlockHandle>::call,
                               &Bound<N, disposeHandle>::call, &Bound<N, handleSize>::call};
    t.effect = AEGP_EffectSuite2{&Bound<N, disposeEffect>::call};
    t.stream = AEGP_StreamSuite7{&Bound<N, newEffectStreamByIndex>::call, &Bound<N, disposeStream>::call};
    t.dynStream =
        AEGP_DynamicStreamSuite2{&Bound<N, getDynamicStreamFlags>::call, &Bound<N, setDynamicStreamFlag>::call};
    t.utility = AEGP_UtilitySuite11{&Bound<N, executeScript>::call};
    t.memory =
        AEGP_MemorySuite1{&Bound<N, newMemHandle>::call, &Bound<N, freeMemHandle>::call, &Bound<N, lockMemHandle>::call,
                          &Bound<N, unlockMemHandle>::call, &Bound<N, memHandleSize>::call};
    t.draw = DRAWBOT_DrawbotSuite1{&Bound<N, getSupplier>::call, &Bound<N, getSurface>::call};
    t.supplier = DRAWBOT_SupplierSuite1{&Bound<N, newPath>::call, &Bound<N, disposePath>::call};
    t.surface = DRAWBOT_SurfaceSuite2{&Bound<N, fillPath>::call};
    t.path = DRAWBOT_PathSuite1{&Bound<N, pathPoint>::call, &Bound<N, pathPoint>::call, &Bound<N, closePath>::call};
}

using TableFiller = void (*)(SuiteTables&);

template <size_t... I>
constexpr std::array<TableFiller, sizeof...(I)> makeFillers(std::index_sequence<I...>) {
    return {{&fillTables<int(I)>...}};
}

constexpr auto kFillers = makeFillers(std::make_index_sequence<HostServices::kSlots>{});

} // namespace

void* SuiteTables::find(const std::string& name, int version) {
    struct Entry {
        const char* name;
        int version;
        void* table;
    };
    const Entry entries[] = {
        {kPFANSISuite, kPFANSISuiteVersion1, &ansi},
        {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &paramUtils},
        {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, &iterate},
        {kPFHandleSuite, kPFHandleSuiteVersion2, &handle},
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pfInterface},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &effect},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion7, &stream},
        {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2, &dynStream},
        {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, &utility},
        {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, &memory},
        {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &draw},
        {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &supplier},
        {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, &surface},
        {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, &path},
    };
    for (const Entry& e : entries)
        if (name == e.name && version == e.version) return e.table;
    return nullptr;
}

HostServices::HostServices(HostState& state) {
    {
        Slots& s = slots();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (int i = 0; i < kSlots; ++i)
            if (!s.states[i]) {
                s.states[i] = &state;
                mSlot = i;
                break;
            }
    }
    if (mSlot < 0) throw HostError("too many hosts alive at once");

    SuiteTables& t = state.suites;
    kFillers[size_t(mSlot)](t);
    t.ansi = PF_ANSICallbacksSuite1{ansiSprintf, ansiStrcpy};
    t.paramUtils = PF_ParamUtilsSuite3{updateParamUI};
    t.iterate = PF_iterateFloatSuite1{iterate};
    t.pfInterface = AEGP_PFInterfaceSuite1{newEffectForEffect};

    state.utils.ansi = PF_ANSICallbacks{ansiSprintf, ansiStrcpy};
    state.utils.get_pixel_data8 = getPixelData8;
    state.utils.get_pixel_data16 = getPixelData16;

    state.inData.inter = PF_InteractCallbacks{checkoutParam, checkinParam, addParam};
    state.inData.utils = &state.utils;
    state.inData.effect_ref = reinterpret_cast<PF_ProgPtr>(&state);
    state.inData.pica_basicP = &t.basic;
}

HostServices::~HostServices() {
    Slots& s = slots();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.states[mSlot] = nullptr;
}

} // namespace Tavrolin::Fill
