// tqfill about and params as a user runs them.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::RunProgram;
using Test::RunTqfill;

// The parameters of a `tqfill params --json` run; an empty array when the
// run failed (the test says so) or its output is no JSON.
nlohmann::json Parameters(const CliRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json table = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(table.is_discarded()) << run.out;
    return table.is_object() ? table.value("parameters", nlohmann::json::array()) : nlohmann::json::array();
}

// The parameter that holds the value called `name` (a group start shares
// the name of its first member); null when there is none, and the test fails.
const nlohmann::json* Named(const nlohmann::json& parameters, const std::string& name) {
    for (const nlohmann::json& p : parameters)
        if (p.at("name") == name && p.at("type") != "group start") return &p;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Cli, AboutPrintsTheTextWithALineBreak) {
    const CliRun r = RunTqfill("about", {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "TQ Fill v1.0\nTQ Fill\n");
    EXPECT_EQ(r.err, "");
}

// The listing and the JSON are two views of one table: the listing's rows
// are checked against the JSON's records, its texts where the JSON has values.
TEST(Cli, ParamsListsEveryParameterWithItsDefaults) {
    const CliRun r = RunTqfill("params", {});
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard output is a pipe here: the module's banner goes into neither.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("OpenGL"), std::string::npos);
    const CliRun verbose = RunTqfill("params", {"--verbose"});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, r.out);
    EXPECT_NE(verbose.err.find("OpenGL Version:  "), std::string::npos) << verbose.err;

    const nlohmann::json params = Parameters(RunTqfill("params", {"--json"}));
    ASSERT_EQ(params.size(), 67u);
    const std::vector<std::string> rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 1 + params.size());
    EXPECT_EQ(rows[0].rfind("index", 0), 0u) << rows[0];
    // Row 1 + i: the parameter's index first, its name, whether it is shown last.
    const auto row = [&](const nlohmann::json& p) { return rows.at(1 + p.at("index").get<size_t>()); };
    for (const nlohmann::json& p : params) {
        const std::string line = row(p), name = p.at("name");
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind(std::to_string(p.at("index").get<int>()) + "  ", 0), 0u);
        EXPECT_NE(line.find(name.empty() ? "-" : name), std::string::npos);
        const std::string shown = p.at("shown").get<bool>() ? "yes" : "no";
        EXPECT_EQ(line.substr(line.find_last_not_of(' ') + 1 - shown.size()), shown);
    }

    struct Expected {
        const char* name;
        const char* type;
        nlohmann::json fields; // members of the record
        const char* listed; // in the listing's row
        bool shown; // for Solid Color and two stops, the defaults
    };
    const Expected expected[] = {
        {"Solid Color", "color", {{"default", "#FFFF0000"}}, "#FFFF0000", true},
        {"Gradient End", "point", {{"default", "100%,50%"}, {"restrictBounds", false}}, "100%, 50%", false},
        {"Radial Radius",
         "float slider",
         {{"default", 300.0}, {"min", 0.0}, {"max", 30000.0}, {"sliderMax", 3000.0}, {"precision", 0}},
         "0 to 30000 (slider 0 to 3000, 0 decimals)",
         false},
        {"Opacity 1",
         "float slider",
         {{"default", 100.0}, {"max", 100.0}, {"percent", true}, {"precision", 1}},
         "0 to 100% (slider 0 to 100, 1 decimal)",
         false},
        {"Color Stop Amount", "popup", {{"default", "2"}}, "1 (2)", false},
        {"Color 1", "color", {{"default", "#FFFF0000"}}, "#FFFF0000", false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const nlohmann::json* p = Named(params, e.name);
        if (!p) continue;
        EXPECT_EQ(p->at("type"), e.type);
        for (const auto& [member, value] : e.fields.items())
            EXPECT_EQ(p->value(member, nlohmann::json()), value) << member;
        EXPECT_NE(row(*p).find(e.listed), std::string::npos) << row(*p);
        EXPECT_EQ(p->at("shown"), e.shown);
    }
}

TEST(Cli, ParamsShowsWhatAFillTypeAndStopCountNeed) {
    for (const char* fill : {"sweep", "4", "Sweep Gradient"}) {
        SCOPED_TRACE(fill);
        const nlohmann::json params = Parameters(RunTqfill("params", {"--json", "--fill-type", fill, "--stops", "3"}));
        ASSERT_EQ(params.size(), 67u);
        for (const char* name : {"Sweep Center", "Color Stop Amount", "Color 3", "Stop 3"})
            if (const nlohmann::json* p = Named(params, name)) {
                EXPECT_TRUE(p->at("shown").get<bool>()) << name;
            }
        for (const char* name : {"Solid Color", "Radial Center", "Color 4"})
            if (const nlohmann::json* p = Named(params, name)) {
                EXPECT_FALSE(p->at("shown").get<bool>()) << name;
            }
        // The third stop's group is shown to its end; the fourth's from its start is not.
        if (const nlohmann::json* stop3 = Named(params, "Stop 3")) {
            const nlohmann::json& end = params.at(stop3->at("index").get<size_t>() + 1);
            EXPECT_EQ(end.at("type"), "group end");
            EXPECT_TRUE(end.at("shown").get<bool>());
            const nlohmann::json& next = params.at(end.at("index").get<size_t>() + 1);
            EXPECT_EQ(next.at("type"), "group start");
            EXPECT_FALSE(next.at("shown").get<bool>());
        }
    }
}

TEST(Cli, MistakesGoToStderrWithStatusTwo) {
    struct Case {
        std::vector<std::string> words; // after tqfill
        const char* says;
    };
    const Case cases[] = {
        {{"params", "--stops", "12"}, "--stops"},
        {{"params", "--fill-type", "plaid"}, "plaid"},
        {{"params", "--stops"}, "needs a value"},
        {{"params", "--stops="}, "--stops"},
        {{"params", "--fill-type="}, "--fill-type"},
        {{"params", "--bogus"}, "--bogus"},
        {{"about", "--module", "/nonexistent/TQFill.so"}, "/nonexistent/TQFill.so"},
        {{"frobnicate"}, "frobnicate"},
        {{}, "usage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{TQ_CLI_PATH};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(c.says);
        const CliRun r = RunProgram(argv);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A copy of tqfill in a folder of its own: the module is looked for beside
// it, and --module names one elsewhere.
class CliAlone : public Test::TempDirTest {
protected:
    CliAlone() : TempDirTest("tqfill-alone") {}
};

TEST_F(CliAlone, ModuleBesideTheProgramOrNamed) {
    const std::string program = path("tqfill");
    std::filesystem::copy_file(TQ_CLI_PATH, program);

    const CliRun missing = RunProgram({program, "about"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find(path("TQFill.so")), std::string::npos) << missing.err;

    const CliRun named = RunProgram({program, "about", "--module", TQ_MODULE_PATH});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "TQ Fill v1.0\nTQ Fill\n");

    const CliRun params =
        RunProgram({program, "params", std::string("--module=") + TQ_MODULE_PATH, "--stops", "11", "--json"});
    EXPECT_EQ(Parameters(params).size(), 67u);
}

TEST(Cli, HelpOnEachCommand) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--help"}, {"about", "--help"}, {"params", "--help"}}) {
        SCOPED_TRACE(words.front());
        std::vector<std::string> argv{TQ_CLI_PATH};
        argv.insert(argv.end(), words.begin(), words.end());
        const CliRun r = RunProgram(argv);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: tqfill", 0), 0u) << r.out;
    }
}

} // namespace
} // namespace Tavrolin::Fill
