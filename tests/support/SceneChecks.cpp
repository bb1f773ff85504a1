/*
 * Turns a frame comparison into failures of the running GoogleTest test, and makes parameterised
 * test names from scenes.
 */
#include "support/SceneChecks.h"

#include <cctype>

#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Test {

int ExpectFrameMatches(const FillScene& scene, HeadlessHost& host, int tolerance) {
    const FrameComparison c = CompareFrame(scene, host.input(), host.output(), tolerance);
    for (const std::string& why : c.first) ADD_FAILURE() << why;
    // Adds a total only when some wrong pixels went unlisted.
    if (c.wrong > static_cast<int>(c.first.size()))
        ADD_FAILURE() << c.wrong << " of " << c.checked << " pixels off the model in all";
    if (c.checked == 0 && c.first.empty()) ADD_FAILURE() << "an empty frame: no pixel to check";
    // An empty frame returns 1, so a caller testing for zero still sees a failure.
    return c.checked == 0 ? 1 : c.wrong;
}

std::string SceneTestName(const ::testing::TestParamInfo<FillScene>& row) {
    std::string name = row.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name.empty() ? std::to_string(row.index) : name;
}

} // namespace Tavrolin::Fill::Test
