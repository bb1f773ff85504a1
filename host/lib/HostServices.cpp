// The wiring of the host's services: each host's slot, the basic suite, and
// the suite tables with every service bound to the slot's host. The services
// themselves are in PFServices.cpp, AEGPServices.cpp and DrawbotServices.cpp.
#include "host/lib/HostServices.h"

#include <array>
#include <string>
#include <utility>

#include "host/lib/HostServiceCalls.h"

namespace Tavrolin::Fill {

namespace {

using namespace ServiceCalls;

// ---- the slots ---------------------------------------------------------------

struct Slots {
    // One lock guards the whole slot table; the constructor, the destructor, slotState and hostOf
    // all take it, so a slot is never seen half taken or half freed.
    std::mutex mutex;
    // Slot i holds the state of the host that took it, or null while it is free; the index also
    // picks which Bound<i, ...> copies of the services that host's tables point at.
    HostState* states[HostServices::kSlots] = {};
};

Slots& slots() {
    // Never deleted, so a host destroyed during static teardown still finds the table and its
    // mutex alive.
    static Slots* s = new Slots; // outlives every host, even static ones
    return *s;
}

// Gives null for a free slot, and every bound service checks its HostState* for null, so a call
// through a freed slot's table fails rather than reaching a dead host. The slot is in 0..kSlots-1
// whenever N comes from fillTables.
HostState* slotState(int slot) {
    Slots& s = slots();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.states[slot];
}

// ---- the basic suite -------------------------------------------------------------

SPErr acquireSuite(HostState* h, const char* name, int32_t version, void** out) {
    // A missing state, name or out pointer is refused before any lock is taken, and *out is left
    // untouched.
    if (!h || !name || !out) return kSuiteNotFound;
    Lock lock(h->mutex);
    const std::string n(name);
    const Faults& f = h->faults.faults();
    void* table = nullptr;
    SPErr err = kSPNoError;
    // Faults pick the outcome first: a name in missingSuites gives kSuiteNotFound, a name in
    // nullSuites gives a null table with kSPNoError, and any other name goes to the table lookup.
    if (f.missingSuites.count(n)) {
        err = kSuiteNotFound;
    } else if (!f.nullSuites.count(n)) {
        table = h->suites.find(n, version);
        if (!table) err = kSuiteNotFound;
    }
    *out = table;
    // Every request is logged, found or not, with whether a table came back.
    h->log.acquired(n, version, table != nullptr);
    return err;
}

SPErr releaseSuite(HostState* h, const char* name, int32_t version) {
    if (!h || !name) return kSuiteNotFound;
    Lock lock(h->mutex);
    // Succeeds only when the log accepts the release against its record of acquires.
    return h->log.released(name, version) ? kSPNoError : kSuiteNotFound;
}

// ---- per-slot copies -------------------------------------------------------------------

// Fn with the state of slot N put in front of its arguments: a plain C
// function the module can call without naming its host.
template <int N, auto Fn>
struct Bound;

// The specialisation splits Fn's type so that call takes exactly Fn's arguments without the
// HostState*. It reads slot N's state on each call, so a reused slot serves its new host.
template <int N, typename R, typename... A, R (*Fn)(HostState*, A...)>
struct Bound<N, Fn> {
    static R call(A... args) { return Fn(slotState(N), args...); }
};

template <int N>
void fillTables(SuiteTables& t) {
    // isEqual and the block functions need no host, so every slot shares the same unbound ones.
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
    // The first two path entries are both bound to pathPoint.
    t.path = DRAWBOT_PathSuite1{&Bound<N, pathPoint>::call, &Bound<N, pathPoint>::call, &Bound<N, closePath>::call};
}

using TableFiller = void (*)(SuiteTables&);

// One filler per slot, built at compile time: with kSlots = 32 these are fillTables<0> through
// fillTables<31>, each with its own Bound copies.
template <size_t... I>
constexpr std::array<TableFiller, sizeof...(I)> makeFillers(std::index_sequence<I...>) {
    return {{&fillTables<int(I)>...}};
}

constexpr auto kFillers = makeFillers(std::make_index_sequence<HostServices::kSlots>{});

} // namespace

// The host an effect_ref names, when it is one alive now.
HostState* ServiceCalls::hostOf(const void* ref) {
    // The ref is only compared by address against the live slots and never dereferenced, so a
    // stale or foreign effect_ref gives null.
    if (!ref) return nullptr;
    Slots& s = slots();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (HostState* h : s.states)
        if (h == ref) return h;
    return nullptr;
}

// Both the name and the version must match exactly, so an older or newer version of a listed suite
// gives null. The tables returned are members of this object.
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
    // mSlot stays -1 when no slot was free; nothing was written to the slot table, so there is
    // nothing to undo before throwing.
    if (mSlot < 0) throw HostError("too many hosts alive at once");

    SuiteTables& t = state.suites;
    // The taken slot's own filler: slot 3 gets fillTables<3>, whose functions look up slot 3.
    kFillers[size_t(mSlot)](t);
    // These suites take an effect_ref or in_data and find their host through hostOf, so one
    // unbound copy serves every slot.
    t.ansi = PF_ANSICallbacksSuite1{ansiSprintf, ansiStrcpy};
    t.paramUtils = PF_ParamUtilsSuite3{updateParamUI};
    t.iterate = PF_iterateFloatSuite1{iterate};
    t.pfInterface = AEGP_PFInterfaceSuite1{newEffectForEffect};

    state.utils.ansi = PF_ANSICallbacks{ansiSprintf, ansiStrcpy};
    state.utils.get_pixel_data8 = getPixelData8;
    state.utils.get_pixel_data16 = getPixelData16;

    state.inData.inter = PF_InteractCallbacks{checkoutParam, checkinParam, addParam};
    state.inData.utils = &state.utils;
    // effect_ref is the state's address, which is what hostOf matches; callbacks handed it find
    // this host for as long as the slot is held.
    state.inData.effect_ref = reinterpret_cast<PF_ProgPtr>(&state);
    // The module reaches every suite through this host's own acquireSuite copy.
    state.inData.pica_basicP = &t.basic;
}

HostServices::~HostServices() {
    Slots& s = slots();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A destructor runs only after the constructor succeeded, so mSlot is a real slot here;
    // clearing it under the lock makes late calls through Bound<mSlot> see null.
    s.states[mSlot] = nullptr;
}

} // namespace Tavrolin::Fill
