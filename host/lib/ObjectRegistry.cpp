/*
 * Owns every object one host hands out, keyed by the object's own address so a handle can be
 * checked before it is used. Objects sit in a map of unique_ptr, and erasing an entry destroys the
 * object along with any block it owns.
 */
#include "host/lib/ObjectRegistry.h"

#include <cstdlib>

namespace Tavrolin::Fill {

HostObject::~HostObject() { std::free(ptr); }

HostObject* ObjectRegistry::add(HostObject::Kind kind) {
    auto o = std::make_unique<HostObject>(kind);
    HostObject* raw = o.get();
    mObjects.emplace(raw, std::move(o));
    return raw;
}

HostObject* ObjectRegistry::addBlock(HostObject::Kind kind, size_t size, bool clear) {
    auto o = std::make_unique<HostObject>(kind);
    // A size of zero still allocates one byte, so even an empty block has its own non-null ptr,
    // while size keeps the 0 that was asked for.
    o->ptr = clear ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
    // On failure the unique_ptr frees the bare object and nothing is registered.
    if (!o->ptr) return nullptr;
    o->size = size;
    HostObject* raw = o.get();
    mObjects.emplace(raw, std::move(o));
    return raw;
}

HostObject* ObjectRegistry::find(const void* handle, HostObject::Kind kind) const {
    auto it = mObjects.find(handle);
    // The kind must match too, so an AEGP memory handle passed as a PF handle is refused.
    return it != mObjects.end() && it->second->kind == kind ? it->second.get() : nullptr;
}

bool ObjectRegistry::remove(const void* handle, HostObject::Kind kind) {
    if (!find(handle, kind)) return false;
    mObjects.erase(handle);
    return true;
}

int ObjectRegistry::count(HostObject::Kind kind) const {
    int n = 0;
    for (const auto& [handle, o] : mObjects)
        if (o->kind == kind) ++n;
    return n;
}

} // namespace Tavrolin::Fill
