/*
 * Runs the effect module's once-per-process set-up and set-down for the tests and the benchmark.
 * SetUpModuleOnce runs setUp only once under std::call_once and keeps its record in a function
 * static, so every later call gets that record. NewModuleHost reads that record before it builds a
 * fresh host with its own layer and parameters. SetDownModuleOnce sends set-down at most once,
 * guarded by a mutex and a process-wide flag, and only to a module already loaded. Both steps
 * capture standard output into their records.
 */
#include "support/ModuleOnce.h"

#include <dlfcn.h>

#include <exception>
#include <mutex>
#include <stdexcept>

#include "host/lib/HeadlessHost.h"
#include "support/CaptureStdout.h"

namespace Tavrolin::Fill::Test {

namespace {

// Guard set-down only; set-up has its own once_flag inside SetUpModuleOnce.
std::mutex gMutex;
bool gSetDown = false;

// A failure's text on one line, for a reason that fits in a message.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

ModuleSetup setUp(const std::string& path) {
    ModuleSetup record;
    try {
        HeadlessHost host(path);
        CaptureStdout banner;
        const PF_Err setup = host.globalSetup();
        host.setLayer(1, 1);
        // A step after a failed one is skipped and keeps PF_Err_NONE, so the chain below reports
        // only the first step that failed.
        const PF_Err params = setup == PF_Err_NONE ? host.paramsSetup() : PF_Err_NONE;
        const PF_Err frame = setup == PF_Err_NONE && params == PF_Err_NONE ? host.render() : PF_Err_NONE;
        record.printed = banner.text();
        if (setup != PF_Err_NONE)
            record.failure = "global set-up returned " + std::to_string(setup);
        else if (params != PF_Err_NONE)
            record.failure = "parameter set-up returned " + std::to_string(params);
        else if (frame != PF_Err_NONE)
            record.failure = "the first frame returned " + std::to_string(frame);
        // The captured text often says why, so it joins the reason on one line.
        if (!record.failure.empty() && !record.printed.empty()) record.failure += ": " + oneLine(record.printed);
    } catch (const std::exception& e) {
        record.failure = e.what();
    }
    record.ok = record.failure.empty();
    if (!record.ok) record.failure = "the module at " + path + " could not be set up: " + record.failure;
    return record;
}

} // namespace

const ModuleSetup& SetUpModuleOnce(const std::string& path) {
    static std::once_flag once;
    static ModuleSetup record;
    // A later call's path is ignored, since the record is already filled.
    std::call_once(once, [&] { record = setUp(path); });
    return record;
}

std::unique_ptr<HeadlessHost> NewModuleHost(const std::string& path, int width, int height, int rowbytes) {
    const ModuleSetup& setup = SetUpModuleOnce(path);
    // Each host on a module that failed set-up throws the same stored reason.
    if (!setup.ok) throw std::runtime_error(setup.failure);
    auto host = std::make_unique<HeadlessHost>(path);
    host->setLayer(width, height, rowbytes);
    if (const PF_Err err = host->paramsSetup(); err != PF_Err_NONE)
        throw std::runtime_error("parameter set-up returned " + std::to_string(err));
    return host;
}

ModuleSetdown SetDownModuleOnce(const std::string& path) {
    ModuleSetdown record;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSetDown) return record;
    // Only a module this process has loaded.
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!loaded) return record;
    dlclose(loaded);
    // Set before sending, so a set-down that throws is still never retried.
    gSetDown = true;
    try {
        HeadlessHost host(path);
        CaptureStdout quiet;
        record.result = host.globalSetdown();
        record.printed = quiet.text();
        record.sent = true;
    } catch (const std::exception& e) {
        record.failure = std::string("global set-down could not be sent: ") + e.what();
    }
    return record;
}

} // namespace Tavrolin::Fill::Test
