// The PF services: utilities that need no host, the interaction callbacks and the
// PF suites (parameter UI, float iteration, handles).
#include "host/lib/HostServiceCalls.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tavrolin::Fill::ServiceCalls {

// ---- services that need no host ------------------------------------------------

A_long ansiSprintf(A_char* buffer, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsprintf(buffer, format, args);
    va_end(args);
    return n;
}

A_char* ansiStrcpy(A_char* dst, const A_char* src) { return std::strcpy(dst, src); }

// The pixel pointer argument is ignored; the world's own data is returned.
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

// A null on either side compares unequal instead of being passed to strcmp; the result is 1 or 0.
int32_t isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

SPErr allocateBlock(size_t size, void** block) {
    if (!block) return kSuiteNotFound;
    *block = nullptr;
    // *block is already null when a size above kMaxBlock is refused; a zero size allocates one
    // byte.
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
    // On any error *out is not written, and a failed realloc leaves the old block in place.
    if (size > kMaxBlock) return PF_Err_OUT_OF_MEMORY;
    void* p = std::realloc(block, size ? size : 1);
    if (!p) return PF_Err_OUT_OF_MEMORY;
    *out = p;
    return kSPNoError;
}

// ---- interaction callbacks ---------------------------------------------------------

PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // Counted before any fault decides the outcome, so refused calls appear in the log too.
    ++h->log.now().addParamCalls;
    PF_Err err = PF_Err_NONE;
    const bool fails = h->faults.addParamFails(err);
    // Runs after addParamFails is consulted, so a requested throw happens even when the failure
    // fault also fires.
    h->faults.throwIfAsked("add_param");
    if (fails) return err;
    // Only appending is accepted: with the layer and two parameters (count 3), index 3 or
    // PF_PARAM_INDEX_APPEND works and index 2 is refused.
    if (!def || (index != PF_PARAM_INDEX_APPEND && index != h->params.count())) return PF_Err_BAD_CALLBACK_PARAM;
    h->params.add(*def);
    // Keeps in_data's count in step with the store, so the module sees each new parameter.
    h->inData.num_params = h->params.count();
    return PF_Err_NONE;
}

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* def) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    h->faults.throwIfAsked("checkout_param");
    PF_Err err = PF_Err_NONE;
    // A refusal fault overrides every other check, and its code is returned as given.
    if (h->faults.checkoutRefused(index, err)) {
        // err is the refusal's code
    } else if (!def || index < 0 || index >= h->params.count() || scale == 0) {
        err = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        *def = h->valueAt(index, time, scale);
    }
    // Every checkout is logged, refused ones included, with whether it succeeded.
    h->log.now().checkouts.push_back({index, time, step, scale, err == PF_Err_NONE});
    return err;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef*) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // Check-in only counts; no record is released or changed.
    ++h->log.now().checkins;
    return PF_Err_NONE;
}

// ---- PF suites ---------------------------------------------------------------------

PF_Err updateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
    HostState* h = hostOf(ref);
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // Records whether def is the very pointer the host placed in the current parameter array at
    // that index, not merely an equal record.
    const bool entry = index >= 0 && size_t(index) < h->paramPtrs.size() && h->paramPtrs[size_t(index)] == def;
    h->log.now().uiUpdates.push_back({index, def, entry});
    // Logged first, so a call that throws still appears in the log.
    h->faults.throwIfAsked("PF_UpdateParamUI");
    // The range is checked against the store, not against the current parameter array.
    return index >= 0 && index < h->params.count() ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err iterate(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
               PF_IteratePixelFloatFunc fn, PF_EffectWorld* dst) {
    HostState* h = in_data ? hostOf(in_data->effect_ref) : nullptr;
    if (!h || !src || !fn) return PF_Err_BAD_CALLBACK_PARAM;
    {
        Lock lock(h->mutex);
        // The lock is held only for the fault check; the pixel walk runs without it.
        if (PF_Err err = h->faults.faults().iterateError) return err;
    }
    // The walk covers the destination (the source when there is none).
    const PF_EffectWorld* frame = dst ? dst : src;
    // The area is clipped to the frame: on an 8 by 8 frame, {-5, -5, 10, 10} walks x and y from 0
    // to 7, and an area wholly outside walks nothing.
    PF_Rect r = area ? *area : PF_Rect{0, 0, frame->width, frame->height};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, frame->width);
    r.bottom = std::min(r.bottom, frame->height);
    auto pixel = [](PF_EffectWorld* w, A_long x, A_long y) -> PF_PixelFloat* {
        // Outside a smaller world, or with no world, fn is given null for that pixel; x and y are
        // never negative after the clipping above.
        if (!w || !w->data || x >= w->width || y >= w->height) return nullptr;
        // Rows are rowbytes apart, so row padding is skipped; x counts float pixels within the
        // row.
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
    // A size over kMaxBlock is refused before it is narrowed to size_t.
    if (h->faults.handleAllocationFails() || size > kMaxBlock) return nullptr;
    // The handle is the HostObject's address; ptr is its first member, so dereferencing the handle
    // reads the data pointer.
    return reinterpret_cast<PF_Handle>(h->objects.addBlock(HostObject::Handle, size_t(size), false));
}

void* lockHandle(HostState* h, PF_Handle handle) {
    if (!h) return nullptr;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(handle, HostObject::Handle);
    if (!o) return nullptr;
    // Locking only counts; the data pointer never moves.
    ++o->locks;
    return o->ptr;
}

void unlockHandle(HostState* h, PF_Handle handle) {
    if (!h) return;
    Lock lock(h->mutex);
    // Unlocking an unlocked handle does nothing, so the count never drops below zero.
    if (HostObject* o = h->objects.find(handle, HostObject::Handle); o && o->locks > 0) --o->locks;
}

void disposeHandle(HostState* h, PF_Handle handle) {
    if (!h) return;
    Lock lock(h->mutex);
    // Disposes whatever the lock count, and silently ignores an unknown handle.
    h->objects.remove(handle, HostObject::Handle);
}

A_u_longlong handleSize(HostState* h, PF_Handle handle) {
    if (!h) return 0;
    Lock lock(h->mutex);
    HostObject* o = h->objects.find(handle, HostObject::Handle);
    // An unknown handle reads as size 0, the same as a zero-size handle.
    return o ? o->size : 0;
}

} // namespace Tavrolin::Fill::ServiceCalls
