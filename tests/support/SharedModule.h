#pragma once

// The built module in a test program: set up once per process (global
// set-up, the first frame and their banner kept off the test's output), a
// host per test, and the global set-down a host sends before it quits at the
// end of the program. Every way the tests reach the module goes through here.
//
//   const auto* const kSetdown = ::testing::AddGlobalTestEnvironment(new Test::ModuleSetdownAtExit);
//   auto host = Test::SharedModuleHost(24, 7);   // set up, layer and parameters ready
//
// A module that cannot be set up fails the test with the reason.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "host/lib/HeadlessHost.h"
#include "support/ModuleOnce.h"

namespace Tavrolin::Fill::Test {

// At the end of the program, global set-down to the module when the program
// has it loaded (once, however many programs' files register it); a failed
// set-down fails the program.
class ModuleSetdownAtExit : public ::testing::Environment {
public:
#ifdef TQ_MODULE_PATH
    ModuleSetdownAtExit() : mPath(TQ_MODULE_PATH) {}
#endif
    explicit ModuleSetdownAtExit(std::string path) : mPath(std::move(path)) {}
    void TearDown() override {
        const ModuleSetdown down = SetDownModuleOnce(mPath);
        EXPECT_TRUE(down.ok()) << (down.failure.empty() ? "global set-down returned " + std::to_string(down.result)
                                                        : down.failure)
                               << " " << down.printed;
    }

private:
    std::string mPath;
};

#ifdef TQ_MODULE_PATH
// A host on the module set up once per process: a layer of `width` x
// `height` (input rows `rowbytes` apart, 0 packed), parameters set up. A
// failure throws with its reason, which ends the test as failed.
inline std::unique_ptr<HeadlessHost> SharedModuleHost(int width, int height, int rowbytes = 0) {
    return NewModuleHost(TQ_MODULE_PATH, width, height, rowbytes);
}

// The module loaded and nothing sent yet (no global set-up of its own).
inline std::unique_ptr<HeadlessHost> LoadModule() { return std::make_unique<HeadlessHost>(TQ_MODULE_PATH); }

// The module loaded with its parameters set up on a small layer, without the
// global set-up: for tests of the parameters alone.
inline std::unique_ptr<HeadlessHost> SetUpModule(int width = 40, int height = 20) {
    auto host = LoadModule();
    host->setLayer(width, height);
    EXPECT_EQ(host->paramsSetup(), PF_Err_NONE);
    return host;
}
#endif

} // namespace Tavrolin::Fill::Test
