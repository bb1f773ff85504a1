#pragma once

// A test binary's second mode: run one named piece of a test in a process of
// its own (a fresh module, a limit or a driver setting that must not touch
// the test's process). Every test binary's main knows it:
//
//   TQ_CHILD(OutOfMemory) { ...gtest assertions... }    // the piece
//   CliRun run = RunChild("OutOfMemory", {"VAR=1"});    // from a test
//
// `binary --child NAME` runs the piece as the one test ChildMode.Run; run
// without it, that test skips itself (CTest does not list it).

#include <functional>
#include <string>
#include <vector>

#include "support/CliRun.h"

namespace Tavrolin::Fill::Test {

// Registers a piece under `name`; returns true so that it can run at start-up.
bool RegisterChild(const char* name, std::function<void()> body);

// Runs this binary in child mode for `name`, with `env` added. The status is
// 0 only when the piece ran and passed; -2 when it did not run at all.
CliRun RunChild(const std::string& name, const std::vector<std::string>& env = {});

} // namespace Tavrolin::Fill::Test

#define TQ_CHILD(Name)                                                 \
    static void TqChild_##Name();                                      \
    [[maybe_unused]] static const bool kTqChildRegistered_##Name =     \
        ::Tavrolin::Fill::Test::RegisterChild(#Name, &TqChild_##Name); \
    static void TqChild_##Name()
