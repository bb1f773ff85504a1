// The AEGP services: effects and their streams, memory handles, scripts.
#include "host/lib/HostServiceCalls.h"

#include <cstring>
#include <optional>
#include <string>

namespace Tavrolin::Fill::ServiceCalls {

// ---- AEGP suites -------------------------------------------------------------------

A_Err newEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect) {
    HostState* h = hostOf(ref);
    // A null host or a null place for the handle is refused before the lock is taken.
    if (!h || !effect) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    *effect = reinterpret_cast<AEGP_EffectRefH>(h->objects.add(HostObject::Effect));
    ++h->log.now().effectsObtained;
    return A_Err_NONE;
}

A_Err disposeEffect(HostState* h, AEGP_EffectRefH effect) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // remove succeeds only for a live handle of the Effect kind in this host's table; an unknown,
    // freed or other-kind handle is refused and the disposed count stays put.
    if (!h->objects.remove(effect, HostObject::Effect)) return PF_Err_BAD_CALLBACK_PARAM;
    ++h->log.now().effectsDisposed;
    return A_Err_NONE;
}

A_Err newEffectStreamByIndex(HostState* h, AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                             AEGP_StreamRefH* stream) {
    if (!h || !stream) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    *stream = nullptr;
    // The index must name a parameter: with 5 parameters, 0 to 4.
    if (!h->objects.find(effect, HostObject::Effect) || index < 0 || index >= h->params.count())
        return PF_Err_BAD_CALLBACK_PARAM;
    HostObject* s = h->objects.add(HostObject::Stream);
    // The stream keeps its parameter index; the flag calls read and write the parameter's flags
    // through it.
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
    // Set ORs the flag in, clear masks it out: flags 0101 with flag 0100 cleared give 0001. Every
    // write is logged, even one that changes nothing.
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
    // Too large a size is refused before anything is allocated.
    if (size > kMaxBlock) return PF_Err_OUT_OF_MEMORY;
    // AEGP_MemFlag_CLEAR asks for zeroed bytes; a null result means the block could not be
    // allocated.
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
    // Locks are counted; the same pointer comes back on every lock, and unlockMemHandle refuses
    // once the count is zero.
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
    // Without a script callback the default ScriptResult is returned.
    if (h->script) out = h->script(script);
    // Copies a string with its trailing NUL into a new zeroed Mem block; an absent string or a
    // failed allocation leaves the handle null. The block is an ordinary Mem object, so
    // freeMemHandle takes it back.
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
    // The script's own code is returned even when a handle could not be made.
    return out.code;
}

} // namespace Tavrolin::Fill::ServiceCalls
