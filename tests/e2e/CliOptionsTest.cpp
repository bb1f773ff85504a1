// tqfill as people type it: names, choices and values spelt in other ways
// render the same frame, --version names the module, params --json is JSON
// for scripts, and every kind of failure has its exit status.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::RunTqfill;
using Test::slurp;

class CliOptions : public Test::TempDirTest {
protected:
    CliOptions() : TempDirTest("tq-options") {}

    // The PNG bytes of a render with `settings` (each given with -s).
    std::string frame(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {"--size", "16x10", "-o", path("frame.png")};
        for (const std::string& s : settings) args.insert(args.end(), {"-s", s});
        const CliRun run = RunTqfill("render", args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string bytes = slurp(path("frame.png"));
        std::remove(path("frame.png").c_str());
        return bytes;
    }
};

TEST_F(CliOptions, OtherSpellingsOfOneValueRenderTheSameFrame) {
    struct Row {
        const char* name;
        std::vector<std::string> canonical, typed;
    };
    // Three stops of different colours, so that every fill shows its shape.
    const std::vector<std::string> stops = {"Color Stop Amount=3", "Color 1=#FFFFD000", "Color 2=#FF3080FF",
                                            "Color 3=#FF00C0A0"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), stops.begin(), stops.end());
        return more;
    };
    const Row rows[] = {
        {"names and choices in any case", with({"Fill Type=Radial Gradient", "Blend Mode=Multiply"}),
         with({"fill type=radial gradient", "BLEND MODE=multiply"})},
        {"a choice by its number", with({"Fill Type=Sweep Gradient"}), with({"Fill Type=4"})},
        {"a percent slider with its sign", with({"Fill Type=Linear Gradient", "Opacity 2=50"}),
         with({"Fill Type=Linear Gradient", "Opacity 2=50%"})},
        {"a point in percent of the layer", with({"Fill Type=Linear Gradient", "Gradient End=8,5"}),
         with({"Fill Type=Linear Gradient", "Gradient End=50%,50%"})},
        {"a colour as rgba()", {"Solid Color=#80FF8000"}, {"Solid Color=rgba(255,128,0,0.5)"}},
        {"a colour as fractions", {"Solid Color=#FF00FF80"}, {"Solid Color=0,1,0.5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string expected = frame(row.canonical);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(frame(row.typed) == expected);
    }
    // The spellings do change the frame: radial against the stops alone.
    EXPECT_FALSE(frame(with({"fill type=radial gradient"})) == frame(stops));
}

TEST_F(CliOptions, VersionNamesTheToolAndTheModuleAsItsAboutTextDoes) {
    const CliRun version = RunTqfill("--version", {});
    const CliRun about = RunTqfill("about", {});
    ASSERT_EQ(version.status, 0) << version.err;
    ASSERT_EQ(about.status, 0) << about.err;
    EXPECT_EQ(version.out.rfind("tqfill ", 0), 0u) << version.out;
    // The module's name and version: the first line of its about text.
    const std::string aboutFirst = about.out.substr(0, about.out.find('\n'));
    ASSERT_FALSE(aboutFirst.empty());
    EXPECT_NE(version.out.find("\n" + aboutFirst + "\n"), std::string::npos) << version.out;
}

TEST_F(CliOptions, ParamsAsJsonForScripts) {
    const CliRun run = RunTqfill("params", {"--json", "--fill-type", "sweep", "--stops", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json table = nlohmann::json::parse(run.out);
    const nlohmann::json& params = table.at("parameters");
    ASSERT_TRUE(params.is_array());
    EXPECT_EQ(params.size(), 67u);
    std::set<std::string> names;
    const nlohmann::json* fillType = nullptr;
    for (size_t i = 0; i < params.size(); ++i) {
        const nlohmann::json& p = params[i];
        EXPECT_EQ(p.at("index").get<size_t>(), i);
        EXPECT_TRUE(p.at("shown").is_boolean());
        const std::string name = p.at("name").get<std::string>();
        // Group ends have no name and group starts share their first
        // member's; the parameters that hold a value have names of their own.
        const std::string type = p.at("type").get<std::string>();
        if (type != "layer" && type != "group start" && type != "group end") {
            EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        }
        if (name == "Fill Type") fillType = &p;
        if (name == "Sweep Center" || name == "Opacity 3") {
            EXPECT_TRUE(p.at("shown").get<bool>()) << name;
        }
        if (name == "Radial Center" || name == "Opacity 4") {
            EXPECT_FALSE(p.at("shown").get<bool>()) << name;
        }
    }
    ASSERT_NE(fillType, nullptr);
    EXPECT_EQ(fillType->at("type"), "popup");
    EXPECT_EQ(fillType->at("choices").size(), 4u);
    EXPECT_EQ(fillType->at("choices")[3], "Sweep Gradient");
    // A name with a quote in it would break hand-made JSON; this table has
    // none, so the parser above is what speaks for the escaping.
}

// One row for each kind of failure, with the status --help documents: 1 the
// effect failed, 2 a wrong argument, input or output; and nothing written.
TEST_F(CliOptions, EveryKindOfFailureHasItsExitStatus) {
    std::ofstream(path("text.png")) << "not a picture";
    struct Row {
        const char* name;
        const char* command;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
    };
    const std::string out = path("out.png");
    const Row rows[] = {
        {"success", "render", {"--size", "4x4", "-o", out}, {}, 0},
        {"unknown option", "render", {"--colour", "red", "-o", out}, {}, 2},
        {"unknown command", "paint", {}, {}, 2},
        {"unknown parameter", "render", {"-s", "Fill Colour=3", "-o", out}, {}, 2},
        {"value out of range", "render", {"-s", "Stop 2=101", "-o", out}, {}, 2},
        {"missing input", "render", {"-i", path("none.png"), "-o", out}, {}, 2},
        {"input that is no PNG", "render", {"-i", path("text.png"), "-o", out}, {}, 2},
        {"a format it does not write", "render", {"--size", "4x4", "-o", path("out.jpg")}, {}, 2},
        {"a folder that is a file", "render", {"--size", "4x4", "-o", path("text.png/out.png")}, {}, 2},
        {"a folder that is not there", "render", {"--size", "4x4", "-o", path("none/out.png")}, {}, 2},
        {"a frame too large", "render", {"--size", "16385x4", "-o", out}, {}, 2},
        {"wrong frame range", "sequence", {"--frames", "9-3", "-o", path("f%d.png")}, {}, 2},
        {"the effect cannot render",
         "render",
         {"--size", "4x4", "-o", out},
         {"__EGL_VENDOR_LIBRARY_FILENAMES=" + path("none.json")},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = RunTqfill(row.command, row.args, -1, row.env);
        EXPECT_EQ(run.status, row.status) << run.err;
        if (row.status == 0) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(files().count("out.png"), 1u);
            std::remove(out.c_str());
        } else {
            EXPECT_NE(run.err, "");
            EXPECT_EQ(files(), std::set<std::string>{"text.png"});
        }
    }
}

} // namespace
} // namespace Tavrolin::Fill
