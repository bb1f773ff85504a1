// tqfill about and params as a user runs them.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Result = Test::CliRun;

// Runs `program` with the words of `args` (no shell: no word has a space).
Result RunProgram(const std::string& program, const std::string& args) {
    std::vector<std::string> argv{program};
    std::istringstream words(args);
    for (std::string word; words >> word;) argv.push_back(word);
    return Test::RunProgram(std::move(argv));
}

Result RunCli(const std::string& args) { return RunProgram(TQ_CLI_PATH, args); }

// index -> "shown" column of `tqfill params`.
std::map<int, std::string> Shown(const std::string& table) {
    std::map<int, std::string> shown;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        const size_t last = line.find_last_not_of(' ');
        const size_t start = line.find_last_of(' ', last) + 1;
        shown[std::stoi(line)] = line.substr(start, last - start + 1);
    }
    return shown;
}

TEST(Cli, AboutPrintsTheTextWithALineBreak) {
    const Result r = RunCli("about");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "TQ Fill v1.0\nTQ Fill\n");
    EXPECT_EQ(r.err, "");
}

TEST(Cli, ParamsListsEveryParameterWithItsDefaults) {
    const Result r = RunCli("params");
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard output is a pipe here: the module's banner goes into neither.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("OpenGL"), std::string::npos);
    const Result verbose = RunCli("params --verbose");
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, r.out);
    EXPECT_NE(verbose.err.find("OpenGL Version:  "), std::string::npos) << verbose.err;
    std::istringstream lines(r.out);
    std::string line;
    int count = -1;
    while (std::getline(lines, line)) ++count;
    EXPECT_EQ(count, 67);
    EXPECT_NE(r.out.find("Radial Radius"), std::string::npos);
    EXPECT_NE(r.out.find("0 to 30000 (slider 0 to 3000, 0 decimals)"), std::string::npos);
    EXPECT_NE(r.out.find("0 to 100% (slider 0 to 100, 1 decimal)"), std::string::npos);
    EXPECT_NE(r.out.find("#FFFF0000"), std::string::npos);
    EXPECT_NE(r.out.find("100%, 50%"), std::string::npos);
    // Solid colour by default: no stop group shown.
    const auto shown = Shown(r.out);
    EXPECT_EQ(shown.at(2), "yes");
    EXPECT_EQ(shown.at(11), "no");
    EXPECT_EQ(shown.at(13), "no");
}

TEST(Cli, ParamsShowsWhatAFillTypeAndStopCountNeed) {
    for (const char* fill : {"sweep", "4", "Sweep Gradient"}) {
        SCOPED_TRACE(fill);
        const Result r = Fill::Test::RunTqfill("params", {"--fill-type", fill, "--stops", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto shown = Shown(r.out);
        EXPECT_EQ(shown.at(9), "yes"); // Sweep Center
        EXPECT_EQ(shown.at(11), "yes"); // Color Stop Amount
        EXPECT_EQ(shown.at(2), "no"); // Solid Color
        EXPECT_EQ(shown.at(6), "no"); // Radial Center
        EXPECT_EQ(shown.at(26), "yes"); // end of group 3
        EXPECT_EQ(shown.at(27), "no"); // start of group 4
    }
}

TEST(Cli, MistakesGoToStderrWithStatusTwo) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"params --stops 12", "--stops"}, Case{"params --fill-type plaid", "plaid"},
                          Case{"params --stops", "needs a value"}, Case{"params --stops=", "--stops"},
                          Case{"params --fill-type=", "--fill-type"}, Case{"params --bogus", "--bogus"},
                          Case{"about --module /nonexistent/TQFill.so", "/nonexistent/TQFill.so"},
                          Case{"frobnicate", "frobnicate"}, Case{"", "usage"}}) {
        SCOPED_TRACE(c.args);
        const Result r = RunCli(c.args);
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

    const Result missing = RunProgram(program, "about");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find(path("TQFill.so")), std::string::npos) << missing.err;

    const Result named = RunProgram(program, std::string("about --module ") + TQ_MODULE_PATH);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "TQ Fill v1.0\nTQ Fill\n");

    const Result params = RunProgram(program, std::string("params --module=") + TQ_MODULE_PATH + " --stops 11");
    EXPECT_EQ(params.status, 0) << params.err;
    EXPECT_EQ(Shown(params.out).size(), 67u);
}

TEST(Cli, HelpOnEachCommand) {
    for (const char* args : {"--help", "about --help", "params --help"}) {
        SCOPED_TRACE(args);
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: tqfill", 0), 0u) << r.out;
    }
}

} // namespace
} // namespace Tavrolin::Fill
