// `tqfill render`: one frame of the effect over a PNG or the built-in picture.

#include <cmath>
#include <string>

#include <CLI/CLI.hpp>

#include "host/cli/Session.h"

namespace Tavrolin::Fill::Cli {

namespace {

// Frames of a render are timed in milliseconds.
constexpr A_u_long kTimeScale = 1000;

// Adds --time to RenderingCommand. render sets the frame's time, renders that one frame and hands
// it back as an ArgbImage.
class RenderFrameCommand : public RenderingCommand {
public:
    explicit RenderFrameCommand(CLI::App& parent)
        : RenderingCommand(parent, "render", "render one frame over a PNG or the built-in picture",
                           "Renders one frame of the effect over IN.png, or over the built-in picture (320 x 200, or "
                           "WxH pixels with --size), and writes OUT.png.",
                           nullptr,
                           {"OUT.png",
                            std::string("the frame: ") + kPictureOutputHelp +
                                ". Its folder must exist: one picture's path with a folder that is not there is more "
                                "likely a slip than a wish for a new folder",
                            "no output file: give -o OUT.png", true, true}) {
        app()
            .add_option_function<std::string>(
                "--time",
                [this](const std::string& text) {
                    // --time accepts a number from 0 to 1e6 seconds; anything else is a
                    // UsageError.
                    if (!ParseNumber(text, mSeconds) || mSeconds < 0 || mSeconds > 1e6)
                        throw UsageError("wrong time \"" + text + "\": expected seconds, 0 or more");
                },
                "the time of the frame, which -k keys are read at (default 0)")
            ->type_name("SECONDS");
    }

private:
    std::optional<ArgbImage> render(Session& session, std::ostream&) override {
        // Milliseconds as ticks: 2.5 s becomes 2500 ticks at a scale of 1000.
        session.host().setTime(static_cast<A_long>(std::lround(mSeconds * kTimeScale)), 1, kTimeScale);
        session.render("the frame");
        const World& frame = session.frame();
        ArgbImage picture(frame.width(), frame.height());
        // The image rows are packed tightly, 4 bytes per pixel, so the stride is width × 4.
        CopyFromWorld(frame, picture.pixels.data(), static_cast<size_t>(picture.width) * 4);
        return picture;
    }

    double mSeconds = 0;
};

} // namespace

// Builds the command as a subcommand of app.
std::unique_ptr<Command> MakeRenderFrameCommand(CLI::App& app) { return std::make_unique<RenderFrameCommand>(app); }

} // namespace Tavrolin::Fill::Cli
