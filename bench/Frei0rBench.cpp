// A frame through ffmpeg's frei0r filter against a render-only frame.
//
// ffmpeg's frame: ffmpeg runs over a generated RGBA picture twice, for few and
// for many frames, with and without the filter. The difference between the
// two lengths cancels what every run pays once (start, loading, the GL
// set-up, the first frame's program), and the run without the filter takes
// away ffmpeg's own work on a frame; what is left is what the filter costs a
// frame: the copy in, the effect's render, the copy out.
#include "bench/Frei0rBench.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/lib/HeadlessHost.h"
#include "support/ModuleOnce.h"

extern char** environ;

namespace Tavrolin::Fill::Bench {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kFew = 3, kMany = 15;

// Seconds ffmpeg takes for `frames` frames, with the filter or without; a
// negative number when it fails.
double FfmpegSeconds(int frames, bool filter) {
    const std::string source =
        "color=c=0x336699@0.5:s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25,format=rgba";
    const std::string filters = filter ? "frei0r=filter_name=tqfill:filter_params=Linear Gradient" : "format=rgba";
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v",   "error",     "-f",
                                     "lavfi",  "-i",       source, "-frames:v", std::to_string(frames),
                                     "-vf",    filters,    "-f",   "null",      "-"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

void PrintFrei0rPaired(const std::string& modulePath, const std::string& frei0rFolder) {
    std::printf("\nffmpeg -vf frei0r at %dx%d (medians of interleaved turns):\n", kWidth, kHeight);
    setenv("FREI0R_PATH", frei0rFolder.c_str(), 1);
    std::unique_ptr<HeadlessHost> host;
    try {
        host = Test::NewModuleHost(modulePath, kWidth, kHeight);
        host->setValue("Fill Type", ParamValue::scalar(2));
    } catch (const std::exception& e) {
        std::printf("  skipped: %s\n", e.what());
        return;
    }
    std::vector<double> through, renderOnly;
    for (int turn = 0; turn < 5; ++turn) {
        const double runs[4] = {FfmpegSeconds(kMany, true), FfmpegSeconds(kFew, true), FfmpegSeconds(kMany, false),
                                FfmpegSeconds(kFew, false)};
        if (*std::min_element(std::begin(runs), std::end(runs)) < 0) {
            std::printf("  skipped: ffmpeg with tqfill.so from %s failed\n", frei0rFolder.c_str());
            return;
        }
        // The frames without the filter cost next to nothing; on a busy
        // machine their difference can come out below zero, which is noise.
        const double filtered = runs[0] - runs[1], bare = std::max(0.0, runs[2] - runs[3]);
        through.push_back((filtered - bare) / (kMany - kFew));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMany - kFew; ++i)
            if (host->render() != PF_Err_NONE) {
                std::printf("  skipped: the render-only frame failed\n");
                return;
            }
        renderOnly.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                             (kMany - kFew));
    }
    const double f = Median(through), r = Median(renderOnly);
    std::printf("  ffmpeg frame / render-only  Linear2   %8.2f ms / %8.2f ms = %.2f  (target 1.10 at most)\n", f * 1e3,
                r * 1e3, f / r);
}

} // namespace Tavrolin::Fill::Bench
