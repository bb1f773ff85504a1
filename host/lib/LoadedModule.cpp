#include "host/lib/LoadedModule.h"

#include <dlfcn.h>

#include <map>

#include "host/lib/HostTypes.h"

namespace Tavrolin::Fill {

namespace {

// The modules loaded now, by the loader's handle (the same for every path to
// one library).
struct Registry {
    std::mutex mutex;
    std::map<void*, std::weak_ptr<LoadedModule>> modules;
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every host, even static ones
    return *r;
}

} // namespace

std::shared_ptr<LoadedModule> LoadedModule::open(const std::string& path) {
    // RTLD_NODELETE keeps the module (and the GL driver it loads) mapped after
    // dlclose, so leak checkers do not see the driver being torn down.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* e = dlerror();
        throw HostError("cannot load " + path + ": " + (e ? e : "unknown error"));
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (std::shared_ptr<LoadedModule> loaded = r.modules[library].lock()) {
        dlclose(library); // the loaded one holds its own reference
        return loaded;
    }
    auto entry = reinterpret_cast<PF_EntryPointFunc>(dlsym(library, PF_ENTRY_POINT_NAME));
    if (!entry) {
        r.modules.erase(library);
        dlclose(library);
        throw HostError(path + " has no " PF_ENTRY_POINT_NAME);
    }
    std::shared_ptr<LoadedModule> loaded(new LoadedModule(library, entry));
    r.modules[library] = loaded;
    return loaded;
}

LoadedModule::~LoadedModule() {
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // A host may have loaded the library again meanwhile; its entry stays.
        auto it = r.modules.find(mLibrary);
        if (it != r.modules.end() && it->second.expired()) r.modules.erase(it);
    }
    dlclose(mLibrary);
}

} // namespace Tavrolin::Fill
