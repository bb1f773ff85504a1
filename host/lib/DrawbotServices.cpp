// The DRAWBOT services: a draw reference's supplier and surface, paths.
#include "host/lib/HostServiceCalls.h"

namespace Tavrolin::Fill::ServiceCalls {

// ---- DRAWBOT -------------------------------------------------------------------------

A_Err getSupplier(HostState* h, DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier) {
    // Each service checks the host before taking its lock, because the lock lives in the host; a
    // null host fails at once.
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // find matches the kind as well, so a reference to an object of any other kind is refused like
    // an unknown one.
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
    // The new path is registered, so it counts as a live object until disposePath removes it.
    if (!h->objects.find(supplier, HostObject::Supplier) || !path) return PF_Err_BAD_CALLBACK_PARAM;
    *path = reinterpret_cast<DRAWBOT_PathRef>(h->objects.add(HostObject::Path));
    return A_Err_NONE;
}

A_Err disposePath(HostState* h, DRAWBOT_PathRef path) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // remove fails for an unknown reference or one of another kind, so disposing the same path
    // twice returns an error the second time.
    return h->objects.remove(path, HostObject::Path) ? A_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

// The colour argument is not read; each fill only raises the surface's count, which drawbotFills
// reports.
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
    // Coordinates are stored flat as x,y pairs: three calls leave six floats.
    p->points.push_back(x);
    p->points.push_back(y);
    return A_Err_NONE;
}

A_Err closePath(HostState* h, DRAWBOT_PathRef path) {
    if (!h) return PF_Err_BAD_CALLBACK_PARAM;
    Lock lock(h->mutex);
    // Only checks that the path exists; nothing is recorded.
    return h->objects.find(path, HostObject::Path) ? A_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

} // namespace Tavrolin::Fill::ServiceCalls
