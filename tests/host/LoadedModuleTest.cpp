// Loading the effect module: one object per library in the process, whatever
// path names it, and a clear error for what cannot be loaded.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "host/lib/HostTypes.h"
#include "host/lib/LoadedModule.h"

namespace Tavrolin::Fill {
namespace {

// A symlink in a fresh temporary folder gives a second path to the same library; both opens must
// return one shared object, so the entry point and command lock are shared too.
TEST(LoadedModule, EveryPathToOneLibraryGivesOneModuleAndOneLock) {
    char folder[] = "/tmp/tq-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/Another.so";
    ASSERT_EQ(symlink(TQ_MODULE_PATH, link.c_str()), 0);

    auto a = LoadedModule::open(TQ_MODULE_PATH);
    auto b = LoadedModule::open(link);
    // The link and folder are removed right after both opens, before any assertion can end the
    // test early and leave them behind.
    unlink(link.c_str());
    rmdir(folder);
    ASSERT_NE(a->entry(), nullptr);
    // Comparing the objects themselves, not only their entries, shows a module is found by the
    // library it loads, not by the path text.
    EXPECT_EQ(a, b);
    EXPECT_EQ(&a->commandLock(), &b->commandLock());
}

TEST(LoadedModule, AModuleLoadedAgainAfterTheLastHostLetGoIsWhole) {
    PF_EntryPointFunc entry = nullptr;
    {
        // The first holder goes out of scope at the end of this block, so the open below starts
        // after the last holder let go.
        auto first = LoadedModule::open(TQ_MODULE_PATH);
        entry = first->entry();
    }
    auto again = LoadedModule::open(TQ_MODULE_PATH);
    EXPECT_EQ(again->entry(), entry); // the library stays mapped (RTLD_NODELETE)
    // A further open while again is still held returns that same object.
    EXPECT_EQ(LoadedModule::open(TQ_MODULE_PATH), again);
}

TEST(LoadedModule, WhatCannotBeLoadedIsRefusedWithTheReason) {
    struct Row {
        const char* name;
        const char* path;
        const char* says;
    };
    const Row rows[] = {
        {"no such file", "/nonexistent/TQFill.so", "cannot load /nonexistent/TQFill.so: "},
        {"a library without the entry point", "libm.so.6", "libm.so.6 has no EntryPointFunc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            LoadedModule::open(r.path);
            ADD_FAILURE() << "loaded";
        } catch (const HostError& e) {
            // rfind from position 0 matches only at the start, so this checks the message begins
            // with the expected text; the missing-file row ends in ": " because the loader's own
            // reason follows it.
            EXPECT_EQ(std::string(e.what()).rfind(r.says, 0), 0u) << e.what();
        }
    }
}

} // namespace
} // namespace Tavrolin::Fill
