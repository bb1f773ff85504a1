// tqfill_bench: the whole story of a frame in one run.
//
//   build/<dir>/bin/tqfill_bench                           # everything, a minute or two
//   build/<dir>/bin/tqfill_bench --benchmark_filter='1920x1080'
//   build/<dir>/bin/tqfill_bench --benchmark_filter='^(GPU|Reference)/Radial11' --no_paired
//
// Rows (items per second are pixels, or frames for Sequence rows):
//
//   Floor/memcpy/WxH                 one frame copied: the memory-bandwidth floor
//   Reference/Fill/Blend/WxH         the bare GL steps of a frame, no code of the effect
//                                    (upload into a new float texture, multisampled fill
//                                    of the effect's own program text, resolve, screen
//                                    pass, read-back; see ReferencePipeline.h)
//   GPU/Fill/Blend/WxH               the effect's full render command through the host
//   CPU/Fill/Blend/WxH               a single-threaded CPU loop of the same fill
//   Encode/Fill/LEVEL:FILTER/WxH     one rendered frame encoded as PNG (file_MB its size)
//   Sequence/Fill/WxH/ENCODERS/LEVEL:FILTER
//                                    what `tqfill sequence` does for each frame: render,
//                                    hand the frame to ENCODERS encoder threads that
//                                    encode and write it ("serial": encoded on the render
//                                    thread, as tqfill once did); the last frame is on
//                                    disk before the time stops
//
// "Time" is wall-clock; "CPU" counts every thread of the process (the GL
// driver and the encoders work on threads of their own). 1920x1080 rows run a
// fixed number of iterations (at least five); the others run for
// --benchmark_min_time (0.2 s unless given). After the table come the
// ratios: the full render to the reference, and a sequence frame to a
// render-only frame, from the rows; then the same two ratios at 1920x1080
// measured in turns (a GPU frame, a reference frame, ...; a batch of
// render-only frames, a batch of sequence frames, ...), whose medians a busy
// machine cannot tilt (--no_paired leaves them out).
//
// The GPU and Reference rows run on whatever OpenGL the machine's EGL offers;
// on the development machine that is Mesa's llvmpipe, a software rasteriser
// on the CPU cores. Before a GPU, Reference or Sequence row is timed, its
// frame is checked pixel by pixel against the test kit's model of the fill
// (within 2/255); a failed render or a wrong pixel skips the row with the
// reason, so a broken render never shows a time.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchScenes.h"
#include "bench/CpuFill.h"
#include "bench/Frei0rBench.h"
#include "bench/ReferencePipeline.h"
#include "host/io/EncoderPool.h"
#include "host/io/PngEncoder.h"
#include "host/lib/HeadlessHost.h"
#include "support/CaptureStdout.h"
#include "support/FillScene.h"
#include "support/ModuleOnce.h"

namespace Tavrolin::Fill::Bench {

namespace {

// The default time per row; --benchmark_min_time on the command line wins.
constexpr const char* kDefaultMinTime = "--benchmark_min_time=0.2";
constexpr int kFrameIterations1080 = 6; // GPU, Reference, CPU and Encode rows at 1920x1080
constexpr int kSequenceFrames = 40;

struct Size {
    int width, height;
};
const Size kSizes[] = {{256, 256}, {1024, 1024}, {1920, 1080}};
const Size kHd = {1920, 1080};
const int kBlends[] = {Model::kNormal, Model::kMultiply};

std::string SizeName(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
bool IsHd(Size s) { return s.width == kHd.width && s.height == kHd.height; }

std::string LineAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return {};
    const std::size_t from = at + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

// Seconds per iteration of the last run of each row, by name, for the ratios.
std::map<std::string, double>& Measured() {
    static std::map<std::string, double> kMeasured;
    return kMeasured;
}

// Times the loop itself (Google Benchmark's own figure is not handed to the
// row) and files it under the row's name.
class LoopClock {
public:
    explicit LoopClock(std::string name) : mName(std::move(name)) {}
    void start() { mStart = std::chrono::steady_clock::now(); }
    void stop(std::int64_t iterations) {
        if (iterations <= 0) return;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - mStart;
        Measured()[mName] = spent.count() / static_cast<double>(iterations);
    }

private:
    std::string mName;
    std::chrono::steady_clock::time_point mStart;
};

const std::string& ModulePath() {
    static const std::string kPath = TQ_MODULE_PATH;
    return kPath;
}

// One host a size, on the module set up once.
HeadlessHost* HostFor(Size size, std::string& failure) {
    static std::map<std::pair<int, int>, std::unique_ptr<HeadlessHost>> kHosts;
    auto& host = kHosts[{size.width, size.height}];
    if (!host) {
        try {
            host = Test::NewModuleHost(ModulePath(), size.width, size.height);
        } catch (const std::exception& e) {
            failure = e.what();
            return nullptr;
        }
    }
    return host.get();
}

// A host with the scene set and the layer painted, its first frame rendered
// and checked against the model (the frame that builds programs and targets
// stays out of the timing). Null with the reason in `failure`.
HeadlessHost* CheckedHost(const Test::FillScene& scene, Size size, std::string& failure) {
    HeadlessHost* host = HostFor(size, failure);
    if (!host) return nullptr;
    World& input = host->input();
    PaintLayer(input.bytes().data(), std::size_t(input.rowbytes()), size.width, size.height);
    try {
        scene.applyTo(*host);
    } catch (const std::exception& e) {
        failure = std::string("the scene cannot be set: ") + e.what();
        return nullptr;
    }
    host->output().fill(PF_Pixel8{0x5A, 0x5A, 0x5A, 0x5A});
    Test::CaptureStdout printed;
    const PF_Err first = host->render();
    if (first != PF_Err_NONE) {
        failure = "render returned " + std::to_string(first) + ": " + printed.text();
        return nullptr;
    }
    const Test::FrameComparison check = Test::CompareFrame(scene, input, host->output());
    if (!check.ok()) {
        failure = "the frame is not the model's: " + std::to_string(check.wrong) + " of " +
                  std::to_string(check.checked) + " pixels wrong" +
                  (check.first.empty() ? std::string() : ", first " + check.first.front());
        return nullptr;
    }
    return host;
}

void CountPixels(benchmark::State& state, Size size) {
    const std::int64_t pixels = std::int64_t(size.width) * size.height;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * 4 * 2); // one frame in, one out
}

std::string Renderer() {
    const std::string name = LineAfter(Test::SetUpModuleOnce(ModulePath()).printed, "OpenGL Renderer: ");
    return name.empty() ? "unknown renderer" : name;
}

void GpuRender(benchmark::State& state, const std::string& row, const std::string& fill, int blend, Size size) {
    std::string failure;
    HeadlessHost* host = CheckedHost(MakeScene(fill, blend, size.width, size.height), size, failure);
    if (!host) {
        state.SkipWithError(failure.c_str());
        return;
    }
    LoopClock clock(row);
    clock.start();
    for (auto _ : state) {
        const PF_Err err = host->render();
        if (err != PF_Err_NONE) {
            state.SkipWithError(("render returned " + std::to_string(err)).c_str());
            return;
        }
    }
    clock.stop(state.iterations());
    CountPixels(state, size);
    state.SetLabel(Renderer());
}

ReferencePipeline& Reference() {
    static ReferencePipeline kReference;
    return kReference;
}

void ReferenceRender(benchmark::State& state, const std::string& row, const std::string& fill, int blend, Size size) {
    const Test::FillScene scene = MakeScene(fill, blend, size.width, size.height);
    World input(size.width, size.height), output(size.width, size.height);
    PaintLayer(input.bytes().data(), std::size_t(input.rowbytes()), size.width, size.height);
    ReferencePipeline& reference = Reference();
    std::string error;
    if (!reference.prepare(scene, size.width, size.height, error)) {
        reference.release();
        state.SkipWithError(("the reference pipeline cannot run: " + error).c_str());
        return;
    }
    const auto frame = [&] {
        reference.render(input.bytes().data(), std::size_t(input.rowbytes()), output.bytes().data(),
                         std::size_t(output.rowbytes()));
    };
    frame();
    const Test::FrameComparison check = Test::CompareFrame(scene, input, output);
    if (!check.ok()) {
        reference.release();
        state.SkipWithError(("the reference frame is not the model's: " + std::to_string(check.wrong) +
                             " pixels wrong" + (check.first.empty() ? "" : ", first " + check.first.front()))
                                .c_str());
        return;
    }
    LoopClock clock(row);
    clock.start();
    for (auto _ : state) frame();
    clock.stop(state.iterations());
    reference.release();
    CountPixels(state, size);
}

void CpuRender(benchmark::State& state, const std::string& fill, int blend, Size size) {
    const std::size_t rowbytes = std::size_t(size.width) * 4;
    std::vector<std::uint8_t> input(rowbytes * size.height), output(input.size());
    PaintLayer(input.data(), rowbytes, size.width, size.height);
    const CpuFill cpu = MakeCpuFill(MakeScene(fill, blend, size.width, size.height).model());
    for (auto _ : state) {
        RenderCpu(cpu, input.data(), rowbytes, output.data(), rowbytes, size.width, size.height);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(output.data());
    CountPixels(state, size);
    state.SetLabel("1 thread");
}

void MemcpyFloor(benchmark::State& state, Size size) {
    const std::size_t bytes = std::size_t(size.width) * size.height * 4;
    std::vector<std::uint8_t> input(bytes), output(bytes);
    PaintLayer(input.data(), std::size_t(size.width) * 4, size.width, size.height);
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), bytes);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(output.data());
    CountPixels(state, size);
}

void Encode(benchmark::State& state, const std::string& fill, PngCompression compression, Size size) {
    std::string failure;
    HeadlessHost* host = CheckedHost(MakeScene(fill, Model::kNormal, size.width, size.height), size, failure);
    if (!host) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const World& frame = host->output();
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        if (!EncodePng(frame.width(), frame.height(), frame.bytes().data(), std::size_t(frame.rowbytes()), compression,
                       file, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["file_MB"] = double(file.size()) / 1e6;
    CountPixels(state, size);
}

// A fresh folder for a sequence's frames, removed with them.
class FrameFolder {
public:
    FrameFolder() {
        char name[] = "/tmp/tqfill-bench-XXXXXX";
        if (mkdtemp(name)) mPath = name;
    }
    ~FrameFolder() {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// Frame `number` of a sequence: a copy of the rendered output, to be written
// into the folder.
EncoderPool::Frame FrameToWrite(const World& out, const FrameFolder& folder, long number) {
    EncoderPool::Frame frame;
    frame.number = number;
    frame.path = folder.path() + "/f_" + std::to_string(number) + ".png";
    frame.width = out.width();
    frame.height = out.height();
    frame.rowBytes = std::size_t(out.rowbytes());
    frame.pixels = out.bytes();
    return frame;
}

// encoders 0: every frame encoded and written on the render thread.
void Sequence(benchmark::State& state, const std::string& row, const std::string& fill, int encoders,
              PngCompression compression, Size size) {
    std::string failure;
    HeadlessHost* host = CheckedHost(MakeScene(fill, Model::kNormal, size.width, size.height), size, failure);
    if (!host) {
        state.SkipWithError(failure.c_str());
        return;
    }
    FrameFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no folder for the frames");
        return;
    }
    const World& out = host->output();
    const std::size_t frameBytes = out.bytes().size();
    const EncoderPool::Writer writer = PngFrameWriter(compression);
    std::unique_ptr<EncoderPool> pool;
    if (encoders > 0)
        pool = std::make_unique<EncoderPool>(encoders, EncoderPool::DefaultBound(encoders, frameBytes), writer);

    LoopClock clock(row);
    clock.start();
    long n = 0;
    for (auto _ : state) {
        if (host->render() != PF_Err_NONE) {
            state.SkipWithError("render failed");
            return;
        }
        EncoderPool::Frame frame = FrameToWrite(out, folder, n);
        ++n;
        const bool ok = pool ? pool->submit(std::move(frame)) : writer(frame, failure);
        // The last frame is on disk before the time stops.
        if (ok && pool && n == static_cast<long>(state.max_iterations)) pool->finish(failure);
        if (!ok || !failure.empty()) {
            if (pool) pool->finish(failure);
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    clock.stop(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(encoders > 0 ? std::to_string(encoders) + " encoder thread" + (encoders > 1 ? "s" : "")
                                : "encoded on the render thread");
}

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* row, bool hd, int hdIterations) {
    row->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    if (hd) row->Iterations(hdIterations);
    return row;
}

void RegisterAll() {
    for (const Size size : kSizes) {
        const std::string sizeName = SizeName(size);
        Timed(benchmark::RegisterBenchmark(("Floor/memcpy/" + sizeName).c_str(),
                                           [size](benchmark::State& state) { MemcpyFloor(state, size); }),
              false, 0);
        for (const std::string& fill : SceneNames()) {
            for (const int blend : kBlends) {
                const std::string suffix = "/" + fill + "/" + Test::BlendModeName(blend) + "/" + sizeName;
                const bool hd = IsHd(size);
                const std::string reference = "Reference" + suffix, gpu = "GPU" + suffix;
                Timed(benchmark::RegisterBenchmark(
                          reference.c_str(),
                          [=](benchmark::State& state) { ReferenceRender(state, reference, fill, blend, size); }),
                      hd, kFrameIterations1080);
                Timed(benchmark::RegisterBenchmark(
                          gpu.c_str(), [=](benchmark::State& state) { GpuRender(state, gpu, fill, blend, size); }),
                      hd, kFrameIterations1080);
                Timed(
                    benchmark::RegisterBenchmark(("CPU" + suffix).c_str(),
                                                 [=](benchmark::State& state) { CpuRender(state, fill, blend, size); }),
                    hd, kFrameIterations1080);
            }
        }
    }
    // What encoding costs and makes at the levels worth choosing from.
    const PngCompression levels[] = {{1, PngFilter::None}, {1, PngFilter::Sub}, {1, PngFilter::Up}, {1, PngFilter::All},
                                     {3, PngFilter::Up},   {6, PngFilter::Up},  {6, PngFilter::All}};
    for (const std::string fill : {"Linear2", "Radial11"}) {
        for (const PngCompression& c : levels)
            Timed(benchmark::RegisterBenchmark(
                      ("Encode/" + fill + "/" + PngCompressionName(c) + "/" + SizeName(kHd)).c_str(),
                      [=](benchmark::State& state) { Encode(state, fill, c, kHd); }),
                  true, kFrameIterations1080);
    }
    const PngCompression libpngDefault{6, PngFilter::All};
    for (const std::string fill : {"Linear2", "Radial11"}) {
        struct Run {
            int encoders;
            PngCompression compression;
        };
        for (const Run run : {Run{0, libpngDefault}, Run{0, DefaultSequenceCompression()},
                              Run{1, DefaultSequenceCompression()}, Run{2, DefaultSequenceCompression()}}) {
            const std::string name = "Sequence/" + fill + "/" + SizeName(kHd) + "/" +
                                     (run.encoders ? "encoders:" + std::to_string(run.encoders) : "serial") + "/" +
                                     PngCompressionName(run.compression);
            Timed(benchmark::RegisterBenchmark(name.c_str(),
                                               [=](benchmark::State& state) {
                                                   Sequence(state, name, fill, run.encoders, run.compression, kHd);
                                               }),
                  true, kSequenceFrames);
        }
    }
}

// The ratios the rows were run for, where both rows ran.
void PrintRatios() {
    const auto& m = Measured();
    const auto seconds = [&](const std::string& name) {
        const auto it = m.find(name);
        return it == m.end() ? 0.0 : it->second;
    };
    std::printf("\nFull render / reference pipeline (wall time per frame):\n");
    for (const Size size : kSizes)
        for (const std::string& fill : SceneNames())
            for (const int blend : kBlends) {
                const std::string suffix = "/" + fill + "/" + Test::BlendModeName(blend) + "/" + SizeName(size);
                const double gpu = seconds("GPU" + suffix), ref = seconds("Reference" + suffix);
                if (gpu > 0 && ref > 0)
                    std::printf("  %-30s %7.2f ms / %7.2f ms = %.2f\n", suffix.c_str() + 1, gpu * 1e3, ref * 1e3,
                                gpu / ref);
            }
    std::printf("\nSequence frame / render-only frame (wall time per frame, render-only = GPU row):\n");
    for (const auto& [name, perFrame] : m) {
        if (name.rfind("Sequence/", 0) != 0) continue;
        const std::string fill = name.substr(9, name.find('/', 9) - 9);
        const double render = seconds("GPU/" + fill + "/Normal/" + SizeName(kHd));
        if (render > 0)
            std::printf("  %-48s %7.2f ms / %7.2f ms = %.2f\n", name.c_str() + 9, perFrame * 1e3, render * 1e3,
                        perFrame / render);
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two ratios the targets are about, measured so that a busy machine
// slows both sides alike: the two sides run in turns, and the medians of the
// turns are compared.
void PrintPaired() {
    std::printf("\nPaired at %s (medians of interleaved runs):\n", SizeName(kHd).c_str());
    for (const std::string fill : {"Linear2", "Radial11"}) {
        const Test::FillScene scene = MakeScene(fill, Model::kNormal, kHd.width, kHd.height);
        std::string failure;
        HeadlessHost* host = CheckedHost(scene, kHd, failure);
        ReferencePipeline& reference = Reference();
        World output(kHd.width, kHd.height);
        if (!host || !reference.prepare(scene, kHd.width, kHd.height, failure)) {
            reference.release();
            std::printf("  %s: skipped: %s\n", fill.c_str(), failure.c_str());
            continue;
        }
        const World& input = host->input();
        const auto referenceFrame = [&] {
            reference.render(input.bytes().data(), std::size_t(input.rowbytes()), output.bytes().data(),
                             std::size_t(output.rowbytes()));
        };
        referenceFrame();
        const Test::FrameComparison check = Test::CompareFrame(scene, input, output);
        reference.release();
        if (!check.ok()) {
            std::printf("  %s: skipped: the reference frame is not the model's\n", fill.c_str());
            continue;
        }
        // A frame the effect refused is not timed as one: the first failure
        // ends the row with its reason instead of a figure.
        PF_Err failed = PF_Err_NONE;
        std::string why;
        const auto renderFrame = [&] {
            const PF_Err err = host->render();
            if (err != PF_Err_NONE && failed == PF_Err_NONE) {
                failed = err;
                why = host->lastCommand().returnMsg;
            }
        };
        const auto reportFailure = [&](const char* row) {
            if (failed == PF_Err_NONE) return false;
            std::printf("  %s %s: skipped: a timed frame failed with %d: %s\n", row, fill.c_str(), int(failed),
                        why.c_str());
            return true;
        };
        std::vector<double> full, bare;
        for (int turn = 0; turn < 9 && failed == PF_Err_NONE; ++turn) {
            full.push_back(SecondsOf(renderFrame));
            reference.use();
            bare.push_back(SecondsOf(referenceFrame));
            reference.release();
        }
        if (reportFailure("full render / reference")) continue;
        const double f = Median(full), b = Median(bare);
        std::printf("  full render / reference   %-9s %8.2f ms / %8.2f ms = %.2f\n", fill.c_str(), f * 1e3, b * 1e3,
                    f / b);

        // Render-only frames against sequence frames (render, hand over,
        // encode and write on the encoder threads, the last frame on disk).
        const int encoders = EncoderPool::DefaultThreads();
        const PngCompression compression = DefaultSequenceCompression();
        FrameFolder folder;
        const World& out = host->output();
        constexpr int kBatch = 16;
        std::vector<double> renderOnly, sequence;
        std::string error;
        for (int turn = 0; turn < 3 && error.empty() && failed == PF_Err_NONE; ++turn) {
            renderOnly.push_back(SecondsOf([&] {
                                     for (int i = 0; i < kBatch; ++i) renderFrame();
                                 }) /
                                 kBatch);
            sequence.push_back(SecondsOf([&] {
                                   EncoderPool pool(encoders, EncoderPool::DefaultBound(encoders, out.bytes().size()),
                                                    PngFrameWriter(compression));
                                   for (int i = 0; i < kBatch; ++i) {
                                       renderFrame();
                                       if (!pool.submit(FrameToWrite(out, folder, i))) break;
                                   }
                                   pool.finish(error);
                               }) /
                               kBatch);
        }
        if (reportFailure("sequence / render-only")) continue;
        if (!error.empty()) {
            std::printf("  sequence %s: %s\n", fill.c_str(), error.c_str());
            continue;
        }
        const double s = Median(sequence), r = Median(renderOnly);
        std::printf("  sequence / render-only    %-9s %8.2f ms / %8.2f ms = %.2f  (%d encoder threads, %s)\n",
                    fill.c_str(), s * 1e3, r * 1e3, s / r, encoders, PngCompressionName(compression).c_str());
    }
}

} // namespace

} // namespace Tavrolin::Fill::Bench

// Google Benchmark's own main, with the module set up before the run (for
// the renderer in the context) and set down after it.
int main(int argc, char** argv) {
    using namespace Tavrolin::Fill;
    using namespace Tavrolin::Fill::Bench;
    std::vector<char*> args;
    bool minTimeGiven = false, paired = true;
    for (int i = 0; i < argc; ++i) {
        // Ours, not Google Benchmark's: skip the paired measurements.
        if (std::strcmp(argv[i], "--no_paired") == 0) {
            paired = false;
            continue;
        }
        minTimeGiven = minTimeGiven || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
        args.push_back(argv[i]);
    }
    if (!minTimeGiven) args.insert(args.begin() + 1, const_cast<char*>(kDefaultMinTime));
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Test::ModuleSetup& setup = Test::SetUpModuleOnce(ModulePath());
    const std::string version = LineAfter(setup.printed, "OpenGL Version:  ");
    benchmark::AddCustomContext("gl_renderer", Renderer());
    benchmark::AddCustomContext("gl_version", version.empty() ? "unknown" : version);
    benchmark::AddCustomContext("gpu_note", setup.ok ? "GPU rows run on the renderer above; llvmpipe is software GL "
                                                       "on the CPU"
                                                     : "GPU rows skipped: " + setup.failure);
    benchmark::AddCustomContext("cpu_time", "every thread of the process");
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    if (paired && setup.ok) {
        PrintPaired();
        PrintFrei0rPaired(ModulePath(), TQ_FREI0R_DIR);
    }
    const Test::ModuleSetdown down = Test::SetDownModuleOnce(ModulePath());
    if (!down.ok()) std::cerr << "tqfill_bench: global set-down: " << down.failure << " " << down.result << "\n";
    return 0;
}
