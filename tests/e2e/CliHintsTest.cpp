// tqfill answering the mistakes people make: the nearest valid command,
// option, parameter name or choice; an option before the command; an option
// given twice; a frame larger than OpenGL makes; --version without a module;
// the effect's messages on lines of their own.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::RunProgram;
using Test::RunTqfill;

class CliHints : public Test::TempDirTest {
protected:
    CliHints() : TempDirTest("tq-hints") {}
};

TEST_F(CliHints, MistakesAreAnsweredWithWhatWasMeantAndNothingIsWritten) {
    const std::string out = path("out.png");
    struct Row {
        const char* name;
        const char* command;
        std::vector<std::string> args;
        const char* says;
    };
    const Row rows[] = {
        {"a misspelt command", "rendr", {"-o", out}, "unknown command \"rendr\": did you mean \"render\"?"},
        {"a misspelt option",
         "render",
         {"--sise", "4x4", "-o", out},
         "unknown option --sise: did you mean \"--size\"?"},
        {"a misspelt option where -o is missing", "render", {"--outptu", out}, "did you mean \"--output\"?"},
        {"a misspelt parameter",
         "render",
         {"-s", "Fill Typ=Linear Gradient", "-o", out},
         "no parameter named \"Fill Typ\": did you mean \"Fill Type\"?"},
        {"a misspelt choice",
         "render",
         {"-s", "Fill Type=Linar Gradient", "-o", out},
         "did you mean \"Linear Gradient\"?"},
        {"a misspelt colour name", "render", {"-s", "Solid Color=steelbleu", "-o", out}, "did you mean \"steelblue\"?"},
        {"a misspelt key name",
         "sequence",
         {"-k", "Radial Radios@1=20", "--frames", "2", "-o", path("f%d.png")},
         "did you mean \"Radial Radius\"?"},
        {"a size given with -s", "render", {"-s", "640x400", "-o", out}, "for the frame's size give --size 640x400"},
        {"an option before the command",
         "--size",
         {"10x10", "render", "-s", "Fill Type=Sweep Gradient", "-o", out},
         "the option --size comes before the command; options go after it: tqfill render --size 10x10 -s "
         "'Fill Type=Sweep Gradient' -o "},
        {"-o twice", "render", {"-o", out, "-o", path("b.png")}, "--output given twice"},
        {"--size twice", "render", {"--size", "4x4", "--size", "8x8", "-o", out}, "--size given twice (4x4, 8x8)"},
        {"--frames twice",
         "sequence",
         {"--frames", "2", "--frames", "3", "-o", path("f%d.png")},
         "--frames given twice"},
        {"--preset twice", "render", {"--preset", "a.json", "--preset", "b.json", "-o", out}, "--preset given twice"},
        {"a frame larger than OpenGL's side",
         "render",
         {"--size", "16384x16384", "-o", out},
         "a frame of 16384 x 16384 pixels is larger than this OpenGL implementation makes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = RunTqfill(row.command, row.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(files(), std::set<std::string>{});
    }
}

TEST_F(CliHints, NothingIsSuggestedWhenNothingIsNear) {
    const CliRun command = RunTqfill("paint", {});
    EXPECT_EQ(command.status, 2);
    EXPECT_NE(command.err.find("unknown command \"paint\""), std::string::npos) << command.err;
    EXPECT_EQ(command.err.find("did you mean"), std::string::npos) << command.err;
    // "Color 3" is as near to Color 1 as to Color 2 of a two-stop table, but
    // it is a name of its own: the effect has eleven stops.
    const CliRun name = RunTqfill("render", {"-s", "Blend=Add", "-o", path("out.png")});
    EXPECT_EQ(name.status, 2);
    EXPECT_EQ(name.err.find("did you mean"), std::string::npos) << name.err;
}

TEST_F(CliHints, SizesUpToWhatOpenGLMakesStillRender) {
    // llvmpipe makes 16384 pixels a side, but no float texture over 1 GiB:
    // a long thin frame is fine, a square of that side is not.
    const CliRun thin = RunTqfill("render", {"--size", "16384x4", "-o", path("thin.png")});
    EXPECT_EQ(thin.status, 0) << thin.err;
    const CliRun square = RunTqfill("render", {"--size", "11585x11585", "-o", path("square.png")});
    EXPECT_EQ(square.status, 2) << square.err;
    EXPECT_NE(square.err.find("is larger than this OpenGL implementation makes"), std::string::npos) << square.err;
    EXPECT_NE(square.err.find("MiB"), std::string::npos) << square.err;
    EXPECT_EQ(square.err.find("Run 'tqfill render --help'"), std::string::npos) << square.err;
}

TEST_F(CliHints, VersionSaysWhereItLookedForAMissingModule) {
    // A copy of tqfill alone in a folder: no module beside it or in ../lib.
    const CliRun copy = RunProgram({"/bin/cp", TQ_CLI_PATH, path("tqfill")});
    ASSERT_EQ(copy.status, 0) << copy.err;
    const CliRun run = RunProgram({path("tqfill"), "--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("tqfill ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("no effect module: looked for " + dir + "/TQFill.so or " + dir + "/../lib/tqfill/TQFill.so"),
              std::string::npos)
        << run.out;
}

TEST_F(CliHints, TheEffectsMessagesAndTqfillsAreLinesOfTheirOwn) {
    // No GL driver: the effect fails and says why; with -v its output comes
    // as it is printed, without it only now.
    const std::vector<std::string> env = {"__EGL_VENDOR_LIBRARY_FILENAMES=" + path("none.json")};
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "-v" : "quiet");
        std::vector<std::string> args = {"--size", "4x4", "-o", path("out.png")};
        if (verbose) args.push_back("-v");
        const CliRun run = RunTqfill("render", args, -1, env);
        EXPECT_EQ(run.status, 1) << run.err;
        const size_t own = run.err.find("tqfill render: the effect could not render");
        ASSERT_NE(own, std::string::npos) << run.err;
        EXPECT_TRUE(own == 0 || run.err[own - 1] == '\n') << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

} // namespace
} // namespace Tavrolin::Fill
