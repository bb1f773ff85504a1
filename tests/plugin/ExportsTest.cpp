// The module shows the host exactly one symbol.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliRun.h"

namespace {

namespace TS = ::Tavrolin::Fill::Test;

// Runs nm on the built module and requires that its dynamic symbol table lists exactly one defined
// symbol, EntryPointFunc.
TEST(Exports, OnlyEntryPointFuncIsExported) {
    const TS::CliRun nm = TS::RunProgram({"/usr/bin/nm", "-D", "--defined-only", TQ_MODULE_PATH});
    ASSERT_EQ(nm.status, 0) << "nm failed: " << nm.err;
    std::vector<std::string> symbols;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        // An nm line is address, type letter and name, separated by spaces, so the name is what
        // follows the last space; a line with no space is kept whole.
        const size_t space = line.rfind(' ');
        symbols.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    ASSERT_EQ(symbols.size(), 1u) << "exported: " << ::testing::PrintToString(symbols);
    EXPECT_EQ(symbols[0], "EntryPointFunc");
}

} // namespace
