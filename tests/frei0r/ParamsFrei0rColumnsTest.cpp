// `tqfill params` shows each parameter's frei0r names, types and mapping, in
// the table and in --json.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/CliRun.h"

namespace Tavrolin::Fill::Test {
namespace {

// `tqfill params --json` lists all 67 effect parameters, including the layer and the group
// markers. Each carries a frei0r array of twins, each twin holding a name, a type and a mapping.
TEST(ParamsFrei0r, JsonNamesEachParametersFrei0rTwins) {
    const CliRun run = RunTqfill("params", {"--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json params = nlohmann::json::parse(run.out).at("parameters");
    ASSERT_EQ(params.size(), 67u);
    struct Row {
        size_t index;
        std::vector<std::pair<std::string, std::string>> frei0r; // name, type
        const char* firstMapping;
    };
    // The layer and the group markers have no twins. A colour outside a group has two, the colour
    // and its alpha, and so does a point, its X and its Y.
    const Row rows[] = {
        {0, {}, nullptr}, // the layer
        {1, {{"Fill Type", "string"}}, "choice text in any case, or its number 1..4"},
        {2, {{"Solid Color", "color"}, {"Solid Color Alpha", "double"}}, "RGB 0..1"},
        {3, {{"Gradient Start X", "double"}, {"Gradient Start Y", "double"}}, "0..1 of the layer's width"},
        {5, {{"Radial Radius", "double"}}, "0..1 = 0..3000 (valid 0..30000)"},
        {7, {{"Focal Offset Angle", "double"}}, "0..1 = 0..360 degrees"},
        {12, {}, nullptr}, // a group's start
        {13, {{"Color 1", "color"}}, "RGB 0..1"},
        {14, {{"Opacity 1", "double"}}, "0..1 = 0%..100%"},
        {16, {}, nullptr}, // a group's end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const nlohmann::json& twins = params.at(row.index).at("frei0r");
        ASSERT_EQ(twins.size(), row.frei0r.size());
        for (size_t k = 0; k < twins.size(); ++k) {
            EXPECT_EQ(twins[k].at("name"), row.frei0r[k].first);
            EXPECT_EQ(twins[k].at("type"), row.frei0r[k].second);
        }
        if (row.firstMapping) {
            EXPECT_EQ(twins[0].at("mapping"), row.firstMapping);
        }
    }
    // The twins of every parameter must total 49, the count MapParams gives for the module.
    size_t count = 0;
    for (const nlohmann::json& p : params) count += p.at("frei0r").size();
    EXPECT_EQ(count, 49u); // what the filter tells a host
}

TEST(ParamsFrei0r, TableHasTheFrei0rColumnsBeforeShown) {
    const CliRun run = RunTqfill("params", {});
    ASSERT_EQ(run.status, 0) << run.err;
    // Column order is read from the header line alone: range comes before the frei0r columns, and
    // the frei0r mapping comes before shown.
    const std::string header = run.out.substr(0, run.out.find('\n'));
    EXPECT_LT(header.find("range"), header.find("frei0r"));
    EXPECT_LT(header.find("frei0r mapping"), header.find("shown"));
    // Row 2, Solid Color, is found by its number at the start of a line. Its mapping cell joins
    // its twins' mappings with "; ".
    const size_t row = run.out.find("\n2 ");
    ASSERT_NE(row, std::string::npos);
    const std::string line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find(" Solid Color (color), Solid Color Alpha (double) "), std::string::npos) << line;
    EXPECT_NE(line.find(" RGB 0..1; alpha of Solid Color, 0..1 "), std::string::npos) << line;
}

} // namespace
} // namespace Tavrolin::Fill::Test
