// `tqfill gallery`: every fill type with every blend mode, side by side in
// one picture.

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/Session.h"

namespace Tavrolin::Fill::Cli {

namespace {

// The bound handed to ParseSize for --cell; either side above it is refused there.
constexpr int kMaxCellSide = 2048;

const char* const kFillTypes[] = {"Solid Color", "Linear Gradient", "Radial Gradient", "Sweep Gradient"};
const char* const kBlendModes[] = {"Normal", "Multiply", "Add", "Screen", "Overlay", "Replace"};
// These counts must equal the lengths of kFillTypes (rows) and kBlendModes (columns), since render
// indexes both arrays with them.
constexpr int kRows = 4, kColumns = 6;

// The fill every cell shares; the radius is set from the cell's size.
const char* const kCellSettings[] = {
    "Solid Color=#FF8000",
    "Color Stop Amount=3",
    "Color 1=#FFD000",
    "Opacity 1=100",
    "Stop 1=0",
    "Color 2=#00A0FF",
    "Opacity 2=50",
    "Stop 2=50",
    "Color 3=#C000C0",
    "Opacity 3=100",
    "Stop 3=100",
    "Gradient Start=0%,50%",
    "Gradient End=100%,50%",
    "Radial Center=50%,50%",
    "Focal Offset Angle=0",
    "Focal Offset Distance=0",
    "Sweep Center=50%,50%",
};

const char* const kDescription =
    "Draws every fill type with every blend mode into one picture of 6 x 4 cells, each cell a render of the effect "
    "over the layer scaled to the cell.\n"
    "  rows, top to bottom:     Solid Color, Linear Gradient, Radial Gradient, Sweep Gradient\n"
    "  columns, left to right:  Normal, Multiply, Add, Screen, Overlay, Replace\n"
    "The picture is 6 cell widths by 4 cell heights, the cells edge to edge. Every cell uses the solid colour "
    "#FF8000 and three stops: #FFD000 at 0 %, #00A0FF at 50 % with 50 % opacity, #C000C0 at 100 %; the linear "
    "gradient runs from the left edge to the right edge through the middle, the radial one from the cell's centre "
    "(no focal offset) with a radius of half the cell's diagonal, rounded, the sweep one around the centre. A look "
    "given by --preset replaces these values where it gives others.";

// Renders one frame per pairing of fill type and blend mode with a single session, copying each
// frame into its own cell of one larger picture.
class GalleryCommand : public RenderingCommand {
public:
    explicit GalleryCommand(CLI::App& parent)
        : RenderingCommand(
              parent, "gallery", "draw every fill type with every blend mode in one picture", kDescription, nullptr,
              {"OUT.png", std::string("the gallery: ") + kPictureOutputHelp + ". Its folder must exist, as for render",
               "no output file: give -o OUT.png", false, false}) {
        app()
            .add_option_function<std::string>(
                "--cell",
                [this](const std::string& text) {
                    // The text, mCellWidth and mCellHeight, the kMaxCellSide bound and the name
                    // used in its messages all go to ParseSize.
                    ParseSize(text, kMaxCellSide, mCellWidth, mCellHeight, "cell size");
                },
                "the size of one cell (default 160x100; at most 2048)")
            ->type_name("WxH");
    }

private:
    // Every frame is one cell, whatever the layer's size, so both arguments are ignored.
    std::pair<long, long> frameSize(long, long) const override { return {mCellWidth, mCellHeight}; }

    // The input picture is scaled to the cell, so each render draws over a layer exactly one cell
    // in size.
    ArgbImage makeLayer(ArgbImage picture) const override {
        return ScalePicture(picture, static_cast<int>(mCellWidth), static_cast<int>(mCellHeight));
    }

    // Needs one frame plus the gallery at 4 bytes a pixel. The sides are widened to 64 bits before
    // multiplying so that large layers cannot overflow. For example, 160x100 cells make 960 x 400
    // pixels, which is 1,536,000 bytes on top of FrameBytes(160, 100).
    void checkMemory(int layerWidth, int layerHeight) const override {
        const std::uint64_t width = std::uint64_t(kColumns) * std::uint64_t(layerWidth),
                            height = std::uint64_t(kRows) * std::uint64_t(layerHeight);
        CheckMemory(FrameBytes(layerWidth, layerHeight) + width * height * 4,
                    "a gallery of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }

    void setDefaults(Session& session) override {
        for (const char* text : kCellSettings) session.set(text);
        // Half the cell's diagonal, rounded: for 160x100, hypot is about 188.68, and half of it,
        // 94.34, gives "Radial Radius=94".
        session.set("Radial Radius=" + std::to_string(std::lround(0.5 * std::hypot(mCellWidth, mCellHeight))));
    }

    // The fill type changes once per row and the blend mode once per cell. Each frame is copied to
    // pixel (column * cellWidth, row * cellHeight), with the gallery's row stride of width * 4
    // bytes (3840 for the default 960-pixel width).
    std::optional<ArgbImage> render(Session& session, std::ostream&) override {
        const int cellWidth = static_cast<int>(mCellWidth), cellHeight = static_cast<int>(mCellHeight);

        ArgbImage gallery(kColumns * cellWidth, kRows * cellHeight);
        for (int row = 0; row < kRows; ++row) {
            session.set(std::string("Fill Type=") + kFillTypes[row]);
            for (int column = 0; column < kColumns; ++column) {
                session.set(std::string("Blend Mode=") + kBlendModes[column]);
                // The text names the cell being rendered, such as "Radial Gradient with Add".
                session.render(std::string(kFillTypes[row]) + " with " + kBlendModes[column]);
                CopyFromWorld(session.frame(), gallery.pixel(column * cellWidth, row * cellHeight),
                              static_cast<size_t>(gallery.width) * 4);
            }
        }
        return gallery;
    }

    // Used unless --cell gives another size.
    long mCellWidth = 160, mCellHeight = 100;
};

} // namespace

std::unique_ptr<Command> MakeGalleryCommand(CLI::App& app) { return std::make_unique<GalleryCommand>(app); }

} // namespace Tavrolin::Fill::Cli
