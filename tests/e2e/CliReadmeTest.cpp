// Every tqfill command of the README and of the manual page, run as written
// in a fresh folder, and what each promises to show: the main picture's four
// stops where the built-in picture is opaque, the fade ending on its colour,
// the farm's frames all different, a saved look rendering again.
//
// The README's shell blocks under "Using tqfill", "Presets", "Piping" and
// "Sequences on a farm" run whole; the main job's line runs from its tqfill
// on (setting up and building is what the test itself stands on); blocks
// that call scripts/ (the Slurm script, tested in tests/farm) and the
// build, install and check sections (the install test and scripts/test.sh)
// are left to those.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/io/Png.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill {
namespace {

using Test::CliRun;
using Test::RunProgram;
using Test::slurp;

// The README's shell blocks of the sections that use tqfill, in order.
std::vector<std::string> readmeBlocks() {
    std::istringstream in(slurp(std::string(TQ_SOURCE_DIR) + "/README.md"));
    const std::vector<std::string> sections = {"## Using `tqfill`", "## Presets", "## Piping",
                                               "## Sequences on a farm"};
    std::vector<std::string> blocks;
    std::string line, section, block;
    bool inBlock = false, shell = false;
    while (std::getline(in, line)) {
        if (!inBlock && line.rfind("## ", 0) == 0) section = line;
        if (line.rfind("```", 0) == 0) {
            bool used = false;
            for (const std::string& s : sections) used = used || section == s;
            if (inBlock && shell && used && !block.empty() && block.rfind("scripts/", 0) != 0) blocks.push_back(block);
            shell = !inBlock && line == "```sh";
            inBlock = !inBlock;
            block.clear();
            continue;
        }
        if (!inBlock || !shell) continue;
        // The main job: its tqfill, built where the test's own build is.
        const size_t built = line.find("./build/default/bin/tqfill ");
        if (built != std::string::npos) {
            blocks.push_back(line.substr(built + std::string("./build/default/bin/").size()));
            continue;
        }
        block += line + "\n";
    }
    return blocks;
}

// The manual page's examples, as the page shows them.
std::string manExamples() {
    const std::string page = slurp(std::string(TQ_SOURCE_DIR) + "/doc/tqfill.1");
    const size_t from = page.find(".nf\n", page.find(".SH EXAMPLES"));
    const size_t to = page.find(".fi\n", from);
    std::string text = page.substr(from + 4, to - from - 4), shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == 'e')) {
            shown += text[i + 1] == '-' ? '-' : '\\';
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

class CliReadme : public Test::TempDirTest {
protected:
    CliReadme() : TempDirTest("tq-readme") {}

    void runInFolder(const std::string& commands) {
        SCOPED_TRACE(commands);
        const std::string bin = std::string(TQ_CLI_PATH).substr(0, std::string(TQ_CLI_PATH).rfind('/'));
        const CliRun run = RunProgram(
            {"/bin/bash", "-c", "set -eo pipefail; cd '" + dir + "'; PATH='" + bin + "':$PATH; " + commands});
        EXPECT_EQ(run.status, 0) << run.err;
    }

    ArgbImage read(const std::string& name) {
        ArgbImage picture;
        std::string error;
        EXPECT_TRUE(ReadPng(path(name), picture, error)) << error;
        return picture;
    }

    // The pixel at (x, y) is `rgb`, opaque, to within `tolerance` a channel.
    static void expectColour(const ArgbImage& picture, int x, int y, std::uint32_t rgb, int tolerance) {
        ASSERT_TRUE(x < picture.width && y < picture.height);
        const std::uint8_t* p = picture.pixel(x, y);
        SCOPED_TRACE("at " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], (rgb >> 16) & 0xFF, tolerance);
        EXPECT_NEAR(p[2], (rgb >> 8) & 0xFF, tolerance);
        EXPECT_NEAR(p[3], rgb & 0xFF, tolerance);
    }
};

TEST_F(CliReadme, EveryCommandRunsAndShowsWhatItSays) {
    const std::vector<std::string> blocks = readmeBlocks();
    ASSERT_GE(blocks.size(), 6u);
    for (const std::string& block : blocks) runInFolder(block);
    ASSERT_FALSE(HasFailure());

    // The main picture, 640 x 400, the gradient from (0, 0) to 40 %, 80 %
    // = (256, 320): stop k's colour at its share of the way, each on the
    // built-in picture's opaque left half. Between stops a colour changes by
    // under 2 a pixel, so a pixel's centre half a pixel off is within 3.
    const ArgbImage fill = read("fill.png");
    const struct {
        double at;
        std::uint32_t rgb;
    } stops[] = {{0.0, 0xFFD000}, {0.35, 0xFF3080}, {0.70, 0x4060FF}, {1.0, 0x00C0A0}};
    for (const auto& stop : stops)
        expectColour(fill, static_cast<int>(std::lround(256 * stop.at)), static_cast<int>(std::lround(320 * stop.at)),
                     stop.rgb, 4);

    // The fade: 61 frames, black at 0 s, #FF8000 at 2 s (frame 60).
    expectColour(read("out/frame_0000.png"), 10, 10, 0x000000, 0);
    expectColour(read("out/frame_0030.png"), 10, 10, 0x804000, 1);
    expectColour(read("out/frame_0060.png"), 10, 10, 0xFF8000, 0);
    EXPECT_EQ(slurp(path("out/frame_0061.png")), "");

    // The farm's chunk: a glow around (80, 100) whose radius grows from
    // about 86 to about 283 pixels; 90 pixels below the centre is past its
    // edge (blue) in the first frame and well inside it (yellowish, t = 0.32)
    // in the last.
    expectColour(read("shot/f_1051.png"), 80, 190, 0x4060FF, 0);
    EXPECT_GT(read("shot/f_1100.png").pixel(80, 190)[1], 180);
    // 50 frames, each unlike the one before.
    for (int n = 1052; n <= 1100; ++n) {
        SCOPED_TRACE(n);
        const std::string frame = slurp(path("shot/f_" + std::to_string(n) + ".png"));
        ASSERT_FALSE(frame.empty());
        EXPECT_FALSE(frame == slurp(path("shot/f_" + std::to_string(n - 1) + ".png")));
    }

    // The saved look is the file the README shows, and renders the same
    // bytes; -s changes what it says.
    const std::string readme = slurp(std::string(TQ_SOURCE_DIR) + "/README.md");
    const size_t json = readme.find("```json\n");
    ASSERT_NE(json, std::string::npos);
    EXPECT_EQ(readme.substr(json + 8, readme.find("```", json + 8) - json - 8), slurp(path("glow.json")));
    runInFolder("tqfill render --preset glow.json -o again.png");
    EXPECT_TRUE(slurp(path("again.png")) == slurp(path("glow.png")));
    EXPECT_FALSE(slurp(path("white-glow.png")) == slurp(path("glow.png")));
    EXPECT_FALSE(read("multiplied.png").pixels.empty());
    EXPECT_GT(slurp(path("fade.mp4")).size(), 1000u);
}

TEST_F(CliReadme, TheManualPagesExamplesRunAndShowTheEffect) {
    const std::string examples = manExamples();
    ASSERT_NE(examples.find("tqfill render"), std::string::npos) << examples;
    runInFolder(examples);
    ASSERT_FALSE(HasFailure());
    // Gold at the left edge to steel blue at 50 % of 320 = 160 pixels: the
    // pixel centred on 80.5 (t = 0.503) is 0.497 gold + 0.503 steel blue.
    const ArgbImage fill = read("fill.png");
    expectColour(fill, 0, 100, 0xFFD700, 2);
    expectColour(fill, 80, 100, 0xA2AC5A, 4);
    expectColour(fill, 159, 100, 0x4682B4, 2);
    expectColour(read("out/frame_0060.png"), 10, 10, 0xFF8000, 0);
    EXPECT_FALSE(read("out.png").pixels.empty());
    EXPECT_GT(slurp(path("fade.mp4")).size(), 1000u);
}

} // namespace
} // namespace Tavrolin::Fill
