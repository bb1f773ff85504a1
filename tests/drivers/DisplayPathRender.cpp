// A frame rendered by the effect's engine on one way to an EGL display alone:
// surfaceless (Mesa's headless platform), device (EGL_EXT_platform_device,
// what a headless GPU machine offers) or default. Each is its own process,
// since a process takes its display once.
//
//   tq_display_path_render surfaceless|device|default
//
// Exit 0 when every pixel of a gradient over opaque, half and fully
// transparent pixels matches the model of the fill, 1 when not, 77 when this
// machine offers no display on that path (CTest reports a skip).

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/EGLPlatform.h"
#include "plugin/RenderCommand.h"
#include "render/FinalRender.h"
#include "render/FinalRenderTestHost.h"
#include "support/FillScene.h"

namespace Tavrolin::Fill {
namespace {

namespace TS = ::Tavrolin::Fill::Test;

constexpr int kSkip = 77;

int renderOn(DisplayPath path) {
    if (!chooseDisplayPath(path)) {
        std::fprintf(stderr, "the display was chosen before the path could be\n");
        return 1;
    }
    std::string why;
    if (sharedDisplay(&why) == nullptr) {
        std::printf("SKIP: %s\n", why.c_str());
        return kSkip;
    }
    if (sharedDisplayPath() != path) {
        std::fprintf(stderr, "asked for the %s path, got the %s one\n", displayPathName(path),
                     displayPathName(sharedDisplayPath()));
        return 1;
    }

    constexpr int kW = 37, kH = 21;
    TS::EffectParamsHost host;
    host.setLayer(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const A_u_char alpha = x < 12 ? 255 : (x < 24 ? 128 : 0);
            host.input().at(x, y) =
                alpha == 0 ? PF_Pixel8{0, 0, 0, 0} : PF_Pixel8{alpha, A_u_char(x * 7), A_u_char(200 - y * 9), 90};
        }
    host.output().fill({7, 7, 7, 7});
    TS::FillScene scene;
    scene.fillType = 1; // linear
    scene.blendMode = 1; // multiply
    scene.start = {2, 3};
    scene.end = {34, 18};
    scene.stops = {TS::Stop(255, 208, 0, 100, 0), TS::Stop(64, 96, 255, 80, 60), TS::Stop(0, 192, 160, 100, 100)};
    scene.applyTo(host);

    SetupGPU();
    FinalRender* render = new FinalRender();
    const PF_Err err = Render(render, host.inData(), host.outData(), host.buildParams(), host.output().def());
    TeardownGPU(render);
    if (err != PF_Err_NONE) {
        std::fprintf(stderr, "the frame failed on the %s path: %d\n", displayPathName(path), int(err));
        return 1;
    }
    const TS::FrameComparison c = TS::CompareFrame(scene, host.input(), host.output());
    for (const std::string& line : c.first) std::fprintf(stderr, "%s\n", line.c_str());
    std::printf("%s path: %d pixels checked, %d off the model\n", displayPathName(path), c.checked, c.wrong);
    return c.ok() ? 0 : 1;
}

} // namespace
} // namespace Tavrolin::Fill

int main(int argc, char** argv) {
    using Tavrolin::Fill::DisplayPath;
    const struct {
        const char* name;
        DisplayPath path;
    } paths[] = {
        {"surfaceless", DisplayPath::Surfaceless}, {"device", DisplayPath::Device}, {"default", DisplayPath::Default}};
    for (const auto& p : paths)
        if (argc == 2 && std::strcmp(argv[1], p.name) == 0) return Tavrolin::Fill::renderOn(p.path);
    std::fprintf(stderr, "usage: tq_display_path_render surfaceless|device|default\n");
    return 2;
}
