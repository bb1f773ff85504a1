// The services behind the host's suite tables and callbacks, by the
// interface they belong to. HostServices binds the ones that take a
// HostState* to a host's slot; the others find their host from what the
// module passes them (an effect_ref) or need none.
#pragma once

#include <mutex>

#include "host/lib/HostState.h"

namespace Tavrolin::Fill::ServiceCalls {

// The basic suite's own "not found" code; any non-zero value means failure.
constexpr SPErr kSuiteNotFound = 1;

// Larger blocks are refused as a host out of memory would (and before the
// allocator, which under a sanitizer aborts instead of failing).
constexpr A_u_longlong kMaxBlock = A_u_longlong(1) << 36;

using Lock = std::lock_guard<std::recursive_mutex>;

// The host an effect_ref names, when it is one alive now.
HostState* hostOf(const void* ref);

// ---- PF: utilities that need no host, the interaction callbacks, the PF
// suites (PFServices.cpp)
A_long ansiSprintf(A_char* buffer, const A_char* format, ...);
A_char* ansiStrcpy(A_char* dst, const A_char* src);
PF_Err getPixelData8(PF_EffectWorld* world, PF_PixelPtr, PF_Pixel8** pixels);
PF_Err getPixelData16(PF_EffectWorld* world, PF_PixelPtr, PF_Pixel16** pixels);
int32_t isEqual(const char* a, const char* b);
SPErr allocateBlock(size_t size, void** block);
SPErr freeBlock(void* block);
SPErr reallocateBlock(void* block, size_t size, void** out);
PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def);
PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* def);
PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef*);
PF_Err updateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def);
PF_Err iterate(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
               PF_IteratePixelFloatFunc fn, PF_EffectWorld* dst);
PF_Handle newHandle(HostState* h, A_u_longlong size);
void* lockHandle(HostState* h, PF_Handle handle);
void unlockHandle(HostState* h, PF_Handle handle);
void disposeHandle(HostState* h, PF_Handle handle);
A_u_longlong handleSize(HostState* h, PF_Handle handle);

// ---- AEGP suites (AEGPServices.cpp)
A_Err newEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect);
A_Err disposeEffect(HostState* h, AEGP_EffectRefH effect);
A_Err newEffectStreamByIndex(HostState* h, AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                             AEGP_StreamRefH* stream);
A_Err disposeStream(HostState* h, AEGP_StreamRefH stream);
A_Err getDynamicStreamFlags(HostState* h, AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags);
A_Err setDynamicStreamFlag(HostState* h, AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable,
                           A_Boolean set);
A_Err newMemHandle(HostState* h, AEGP_PluginID, const A_char*, AEGP_MemSize size, AEGP_MemFlag flags,
                   AEGP_MemHandle* mem);
A_Err freeMemHandle(HostState* h, AEGP_MemHandle mem);
A_Err lockMemHandle(HostState* h, AEGP_MemHandle mem, void** ptr);
A_Err unlockMemHandle(HostState* h, AEGP_MemHandle mem);
A_Err memHandleSize(HostState* h, AEGP_MemHandle mem, AEGP_MemSize* size);
A_Err executeScript(HostState* h, AEGP_PluginID, const A_char* script, A_Boolean, AEGP_MemHandle* result,
                    AEGP_MemHandle* error);

// ---- DRAWBOT suites (DrawbotServices.cpp)
A_Err getSupplier(HostState* h, DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier);
A_Err getSurface(HostState* h, DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface);
A_Err newPath(HostState* h, DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
A_Err disposePath(HostState* h, DRAWBOT_PathRef path);
A_Err fillPath(HostState* h, DRAWBOT_SurfaceRef surface, DRAWBOT_PathRef path, const float*);
A_Err pathPoint(HostState* h, DRAWBOT_PathRef path, float x, float y);
A_Err closePath(HostState* h, DRAWBOT_PathRef path);

} // namespace Tavrolin::Fill::ServiceCalls
