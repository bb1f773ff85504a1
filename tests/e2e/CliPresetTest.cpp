// Looks kept as JSON presets: a saved look renders the same bytes again,
// -s and -k win over the file, the gallery takes one, and a wrong file is
// refused naming the file, the member and the value.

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

// Fixture giving each test a folder of its own, named from "tq-preset", which path() and files()
// refer to; the helpers below run tqfill there and write preset files into it.
class CliPreset : public Test::TempDirTest {
protected:
    CliPreset() : TempDirTest("tq-preset") {}

    // A run that passes must exit 0 and print nothing on standard error, so a warning also fails
    // the test; these are EXPECT checks, so the test goes on after a failed run.
    void run(const char* command, std::vector<std::string> args) {
        const CliRun r = RunTqfill(command, std::move(args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    // The std::ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before the next run of tqfill reads the file.
    void write(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
};

// The first run renders from the command line and saves the look. The second run rebuilds the
// frames from the saved file alone, and saves it again.
TEST_F(CliPreset, ASavedLookRendersTheSameBytesAndSavesTheSameFile) {
    // A keyed sequence, so that values and keys both make the trip.
    run("sequence", {"--size",
                     "24x16",
                     "-s",
                     "Fill Type=Radial Gradient",
                     "-s",
                     "color 1=gold",
                     "-s",
                     "Color 2=rgba(#4682B4C0)",
                     "-s",
                     "Opacity 2=80%",
                     "-k",
                     "Radial Radius@0=2",
                     "-k",
                     "Radial Radius@1=20",
                     "--frames",
                     "3",
                     "--fps",
                     "2",
                     "-o",
                     path("a_%d.png"),
                     "--save-preset",
                     path("look.json")});
    // Only the size, the frame count, the rate and the output names are given here. Equal bytes
    // for every frame therefore show that look.json carried every -s value and both -k keys.
    run("sequence", {"--size", "24x16", "--preset", path("look.json"), "--frames", "3", "--fps", "2", "-o",
                     path("b_%d.png"), "--save-preset", path("again.json")});
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const std::string a = slurp(path("a_" + std::to_string(n) + ".png"));
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == slurp(path("b_" + std::to_string(n) + ".png")));
    }
    // All other settings are fixed, so frames 0 and 2 can differ only through the two Radial
    // Radius keys (2 at time 0, 20 at time 1).
    EXPECT_FALSE(slurp(path("a_0.png")) == slurp(path("a_2.png"))) << "the keys change nothing";
    // Saving a look that was loaded from a preset reproduces that file byte for byte, so a preset
    // survives any number of load-and-save trips.
    EXPECT_EQ(slurp(path("again.json")), slurp(path("look.json")));
    // A resumed run with every frame there renders nothing and still saves.
    run("sequence", {"--size", "24x16", "--preset", path("look.json"), "--frames", "3", "--fps", "2", "-o",
                     path("b_%d.png"), "--skip-existing", "--save-preset", path("resumed.json")});
    // All three b_ frames already exist, so --skip-existing renders none of them; the preset still
    // matches, so saving does not depend on rendering.
    EXPECT_EQ(slurp(path("resumed.json")), slurp(path("look.json")));

    // What the file holds: names as the effect spells them, values as given.
    const nlohmann::json look = nlohmann::json::parse(slurp(path("look.json")));
    // The name was typed "color 1" but is stored as "Color 1"; the values keep the text as typed
    // ("gold", "80%") rather than a converted form.
    EXPECT_EQ(look.at("values").at("Color 1"), "gold");
    EXPECT_EQ(look.at("values").at("Color 2"), "rgba(#4682B4C0)");
    EXPECT_EQ(look.at("values").at("Opacity 2"), "80%");
    // Each keyed parameter maps to a list of {time, value} objects; the second key holds time 1.0
    // and keeps "20" as text.
    const nlohmann::json& keys = look.at("keys").at("Radial Radius");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].at("time").get<double>(), 1.0);
    EXPECT_EQ(keys[1].at("value"), "20");
}

// The preset has a value that cannot be read, and -s and -k override the file one parameter at a
// time.
TEST_F(CliPreset, TheCommandLineWinsOverTheFileForItsParameter) {
    write("look.json", R"({"values": {"Fill Type": "Linear Gradient", "Color 1": "red", "Color 2": 0.5},
                          "keys": {"Stop 2": [{"time": 0, "value": 20}, {"time": 1, "value": "90"}]}})");
    // Color 2 as a number is not a colour: until -s replaces it, the file is refused.
    const CliRun wrong = RunTqfill("render", {"--size", "16x8", "--preset", path("look.json"), "-o", path("x.png")});
    // The preset is refused with status 2. The message names the file, the section, the member and
    // the value, with 0.5 shown as quoted text.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("look.json: values: \"Color 2\": wrong value \"0.5\""), std::string::npos) << wrong.err;

    // -s Color 2 replaces the value that cannot be read, so the file now loads. The single -k key
    // for Stop 2 replaces both of the file's keys, so Stop 2 is 60 at any time.
    run("render", {"--size", "16x8", "--preset", path("look.json"), "-s", "Color 2=blue", "-s", "Color 1=lime", "-k",
                   "Stop 2@0=60", "--time", "0.5", "-o", path("mixed.png"), "--save-preset", path("mixed.json")});
    // The reference frame sets everything with -s and no preset: Fill Type comes from the file,
    // and Color 1 is lime rather than the file's red.
    run("render", {"--size", "16x8", "-s", "Fill Type=Linear Gradient", "-s", "Color 1=lime", "-s", "Color 2=blue",
                   "-s", "Stop 2=60", "-o", path("plain.png")});
    // -k "Stop 2@0=60" drops both keys of the file: Stop 2 is 60 at 0.5 s.
    EXPECT_TRUE(slurp(path("mixed.png")) == slurp(path("plain.png")));
    // The saved preset holds the merged look: Color 1 from the command line, and only the one key
    // for Stop 2.
    const nlohmann::json saved = nlohmann::json::parse(slurp(path("mixed.json")));
    EXPECT_EQ(saved.at("values").at("Color 1"), "lime");
    EXPECT_EQ(saved.at("keys").at("Stop 2").size(), 1u);
}

// A preset's colours replace the gallery's own, and a preset the gallery saved renders the same
// gallery again.
TEST_F(CliPreset, TheGalleryTakesALookOverItsOwnColours) {
    write("look.json", R"({"values": {"Color 1": "white", "Color 3": "black", "Fill Type": "Solid Color"}})");
    run("gallery", {"--cell", "12x8", "-o", path("plain.png")});
    run("gallery",
        {"--cell", "12x8", "--preset", path("look.json"), "-o", path("look.png"), "--save-preset", path("saved.json")});
    EXPECT_FALSE(slurp(path("plain.png")) == slurp(path("look.png")));
    run("gallery", {"--cell", "12x8", "--preset", path("saved.json"), "-o", path("again.png")});
    EXPECT_TRUE(slurp(path("look.png")) == slurp(path("again.png")));
}

TEST_F(CliPreset, AWrongFileIsRefusedNamingTheFileTheMemberAndTheValue) {
    struct Row {
        const char* name;
        const char* text; // nullptr: no such file
        const char* says;
    };
    const Row rows[] = {
        {"no file", nullptr, "cannot read the preset"},
        {"not JSON", "{\"values\": ", "preset %: not JSON"},
        {"not an object", "[1, 2]", "preset %: expected an object"},
        {"an unknown member", R"({"valeus": {}})", "unknown member \"valeus\""},
        {"values not an object", R"({"values": ["Fill Type"]})", "\"values\" must be an object"},
        {"an unknown name", R"({"values": {"Colour 1": "red"}})",
         "preset %: values: \"Colour 1\": no parameter named \"Colour 1\": did you mean \"Color 1\"?"},
        {"a wrong value", R"({"values": {"Stop 2": "150"}})", "values: \"Stop 2\": wrong value \"150\""},
        {"a value that is no value", R"({"values": {"Stop 2": [1]}})", "values: \"Stop 2\": [1] is no value"},
        {"a name given twice", R"({"values": {"Fill Type": "2", "fill type": "3"}})", "is given twice in the preset"},
        {"keys not a list", R"({"keys": {"Stop 2": 5}})", "keys: \"Stop 2\": expected a list"},
        {"a key without a time", R"({"keys": {"Stop 2": [{"value": 5}]}})",
         "keys: \"Stop 2\": {\"value\":5} is no key"},
        {"a key before 0 s", R"({"keys": {"Stop 2": [{"time": -1, "value": 5}]}})", "time -1: expected seconds"},
        {"a wrong keyed value", R"({"keys": {"Stop 2": [{"time": 2, "value": "lots"}]}})",
         "keys: \"Stop 2\" at 2 s: wrong value \"lots\""},
        {"two keys at one time", R"({"keys": {"Stop 2": [{"time": 1, "value": 5}, {"time": 1, "value": 6}]}})",
         "two keys for \"Stop 2\" at the same time"},
        {"a value and keys", R"({"values": {"Stop 2": 5}, "keys": {"Stop 2": [{"time": 1, "value": 6}]}})",
         "has both a value and keys"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file from the previous row is removed, so the row with a null text really has no
        // file to read.
        std::remove(path("look.json").c_str());
        if (row.text) write("look.json", row.text);
        const CliRun r = RunTqfill("render", {"--size", "8x8", "--preset", path("look.json"), "-o", path("out.png"),
                                              "--save-preset", path("saved.json")});
        EXPECT_EQ(r.status, 2) << r.err;
        std::string says = row.says;
        // The '%' in the expected message stands for the preset's full path and is replaced once;
        // for example "preset %: not JSON" becomes "preset <dir>/look.json: not JSON".
        if (const size_t at = says.find('%'); at != std::string::npos) says.replace(at, 1, path("look.json"));
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        // After a refusal neither out.png nor saved.json exists; look.json remains only in the
        // rows that wrote it.
        EXPECT_EQ(files(), row.text ? std::set<std::string>{"look.json"} : std::set<std::string>{});
    }
}

} // namespace
} // namespace Tavrolin::Fill
