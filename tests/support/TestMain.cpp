// The main of every test binary: GoogleTest's, and the child mode of
// ChildMode.h.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "support/ChildMode.h"

namespace Tavrolin::Fill::Test {
namespace {

std::map<std::string, std::function<void()>>& children() {
    static std::map<std::string, std::function<void()>> kChildren;
    return kChildren;
}

// The piece this process runs; empty in the ordinary mode.
std::string& chosenChild() {
    static std::string kChosen;
    return kChosen;
}

TEST(ChildMode, Run) {
    if (chosenChild().empty()) GTEST_SKIP() << "runs only as `--child NAME`";
    const auto found = children().find(chosenChild());
    ASSERT_NE(found, children().end()) << "no child named " << chosenChild();
    found->second();
}

} // namespace

bool RegisterChild(const char* name, std::function<void()> body) {
    children()[name] = std::move(body);
    return true;
}

} // namespace Tavrolin::Fill::Test

int main(int argc, char** argv) {
    // `--child NAME` first, before GoogleTest sees the arguments.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        Tavrolin::Fill::Test::chosenChild() = argv[2];
        static char filter[] = "--gtest_filter=ChildMode.Run";
        argv[1] = filter;
        argc = 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
