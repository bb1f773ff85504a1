#pragma once

// The effect module set up once per process, as a host does before its first
// frame, and set down once at the end, as a host does before it quits. The
// module's state is process-wide, so every host of the process shares the
// one set-up. No GoogleTest here (the benchmark links it); tests use
// support/SharedModule.h on top of it.
//
//   const ModuleSetup& setup = SetUpModuleOnce(path);   // setup.ok, .failure, .printed
//   auto host = NewModuleHost(path, 64, 32);              // a host per test or per run
//   ...
//   ModuleSetdown down = SetDownModuleOnce(path);         // at the end

#include <memory>
#include <string>

#include "sdk/PFTypes.h"

namespace Tavrolin::Fill {
class HeadlessHost;
} // namespace Tavrolin::Fill

namespace Tavrolin::Fill::Test {

struct ModuleSetup {
    bool ok = false; // loaded, set up, and a first frame rendered
    std::string failure; // why not; empty when ok
    std::string printed; // what the module printed meanwhile (its OpenGL banner), kept off standard output
};

// The first call loads the module at `path`, sends global set-up and renders
// one frame of 1 x 1 on the calling thread (a thread's first frame makes its
// render context), with standard output captured; every later call returns
// the same record, whatever path it names. Never throws: a failure is in the
// record. Thread-safe.
const ModuleSetup& SetUpModuleOnce(const std::string& path);

// A new host on the module, set up once: a layer of `width` x `height`
// (input rows `rowbytes` apart, 0 packed) and its parameters set up. Throws
// std::runtime_error saying why when the module could not be set up or the
// parameters' set-up fails.
std::unique_ptr<HeadlessHost> NewModuleHost(const std::string& path, int width, int height, int rowbytes = 0);

struct ModuleSetdown {
    bool sent = false; // false: not loaded, set down already, or a failure
    PF_Err result = PF_Err_NONE; // the module's answer when sent
    std::string failure; // why a loaded module could not be sent set-down
    std::string printed;
    bool ok() const { return failure.empty() && result == PF_Err_NONE; }
};

// Sends global set-down to the module at `path` when this process has it
// loaded, at most once, so that its renderer, frame buffer and contexts go
// away as they do in a host. Never throws.
ModuleSetdown SetDownModuleOnce(const std::string& path);

} // namespace Tavrolin::Fill::Test
