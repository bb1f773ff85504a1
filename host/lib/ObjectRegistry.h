// The objects one host hands out behind opaque handles: PF handles, AEGP
// memory handles, effects, streams and the drawing objects. A handle is the
// object's address; the registry answers whether an address is one of its
// objects of a kind, so a stale or foreign handle is refused, not followed.
// Not locked: the host holds its lock around every use.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace Tavrolin::Fill {

struct HostObject {
    enum Kind { Handle, Mem, Effect, Stream, Draw, Supplier, Surface, Path };

    // First, so a PF_Handle (void**) can point at it: *handle is the data.
    void* ptr = nullptr;
    Kind kind;
    size_t size = 0; // Handle, Mem: bytes at ptr
    int index = 0; // Stream: the parameter
    int locks = 0; // Handle, Mem
    std::vector<float> points; // Path
    HostObject* supplier = nullptr; // Draw
    HostObject* surface = nullptr; // Draw
    int fills = 0; // Surface

    explicit HostObject(Kind k) : kind(k) {}
    ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
};

class ObjectRegistry {
public:
    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // A new object without data.
    HostObject* add(HostObject::Kind kind);
    // A new object owning `size` bytes (at least one is allocated), zeroed
    // when `clear`; null when the memory cannot be had.
    HostObject* addBlock(HostObject::Kind kind, size_t size, bool clear);
    // The object at `handle` when it is one of these of this kind, else null.
    HostObject* find(const void* handle, HostObject::Kind kind) const;
    // Disposes the object at `handle`; false when find would not give it.
    bool remove(const void* handle, HostObject::Kind kind);
    int count(HostObject::Kind kind) const;

private:
    std::map<const void*, std::unique_ptr<HostObject>> mObjects;
};

} // namespace Tavrolin::Fill
