// An effect module loaded into this process, shared by every host over it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "sdk/PFRecords.h"

namespace Tavrolin::Fill {

class LoadedModule {
public:
    // Loads the module (RTLD_NOW | RTLD_NODELETE) and finds EntryPointFunc;
    // throws HostError with the loader's message when either fails. Paths that
    // name the same library (a link, another spelling) give the same object
    // while any host holds it.
    static std::shared_ptr<LoadedModule> open(const std::string& path);

    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    PF_EntryPointFunc entry() const { return mEntry; }

    // Held for the length of each command. The module declares no thread
    // safety, so two hosts over the same module must not run commands at once
    // either. Recursive: a callback may send a command of its own.
    std::recursive_mutex& commandLock() { return mCommandLock; }

private:
    LoadedModule(void* library, PF_EntryPointFunc entry) : mLibrary(library), mEntry(entry) {}

    void* mLibrary;
    PF_EntryPointFunc mEntry;
    std::recursive_mutex mCommandLock;
};

} // namespace Tavrolin::Fill
