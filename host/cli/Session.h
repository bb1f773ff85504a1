// What the commands that render share: the options that say what a frame is
// made from and where it goes, the effect module loaded over one layer
// picture, set up, rendering a frame at a time, and the one order of steps
// every such command follows (RenderingCommand).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/Commands.h"
#include "host/cli/ParamValues.h"
#include "host/cli/Preset.h"
#include "host/io/OutputFile.h"
#include "host/io/Png.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Cli {

// The effect module loaded through the headless host, `layer` its input.
// Once set up, it is set down when the session ends.
class Session {
public:
    // Throws FileError when the module cannot be loaded.
    Session(const std::string& modulePath, const ArgbImage& layer);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HeadlessHost& host() { return *mHost; }
    int layerWidth() const { return mLayerWidth; }
    int layerHeight() const { return mLayerHeight; }
    void setDownsample(long factor);

    // The global and parameter set-up; throws EffectError when the effect
    // refuses it.
    void setUp();

    // One "NAME=VALUE" parsed against the parameters, points relative to the
    // layer; throws UsageError naming `option` when it is wrong.
    ParamSetting parse(const std::string& text, const char* option = "--set") const;
    // The same, and the parameter takes the value.
    ParamSetting set(const std::string& text, const char* option = "--set");

    // Renders a frame into frame(); throws EffectError "the effect could not
    // render WHAT (error N)" with the effect's message, if it gave one.
    void render(const std::string& what);
    const World& frame() { return mHost->output(); }

    // Sets the effect down now; a fault passes to the caller.
    void setDown();

private:
    std::unique_ptr<HeadlessHost> mHost;
    int mLayerWidth, mLayerHeight;
    bool mSetUp = false;
};

// The layer picture: the PNG at `input` ("-" for standard input) when it is
// not empty, else the built-in picture scaled (nearest pixel) to width x
// height. Throws FileError when the input cannot be read or a frame of its
// size does not fit in memory.
ArgbImage LoadLayerPicture(const std::string& input, long width, long height);

// `picture` scaled to width x height, nearest pixel.
ArgbImage ScalePicture(const ArgbImage& picture, int width, int height);

// New layer worlds of the picture's size, the picture as the input.
void SetLayerPicture(HeadlessHost& host, const ArgbImage& picture);

// The picture's rows into `world`, which is at least its size.
void CopyToWorld(const ArgbImage& picture, World& world);
// The world's rows into `to`, `rowBytes` apart.
void CopyFromWorld(const World& world, std::uint8_t* to, std::size_t rowBytes);

// Throws FileError when `bytes` more do not fit in the memory this process
// may use; `what` names what needs them.
void CheckMemory(std::uint64_t bytes, const std::string& what);

// A command that renders. Every such command takes the layer (-i/--input or
// --size), the module, -v and its output (-o/--output), and runs the same
// steps, so that none can drift from the others in what it checks, in what
// order, or how its failures end:
//   1. the command line is read; the command checks its own options and its
//      output's place (checkOutput), before anything is loaded;
//   2. the layer picture is read, or the built-in one made, once the memory
//      for its frame is known to be there;
//   3. the module is loaded over the command's layer, set up, and given the
//      -s values and -k keys (for the commands that take them);
//   4. the command renders (render); what the module prints is kept aside;
//   5. a picture it returns is written to -o once the module is closed.
class RenderingCommand : public Command {
public:
    int run(std::ostream& out, std::ostream& err) final;

protected:
    struct Shape {
        const char* outputName; // "OUT.png" or "PATTERN"
        std::string outputHelp;
        const char* whenNoOutput; // the message when -o is missing
        bool takesValues; // -s NAME=VALUE and -k NAME@SECONDS=VALUE
        bool takesDownsample; // --downsample N
    };
    RenderingCommand(CLI::App& parent, const char* name, const char* summary, const char* description,
                     const char* footer, const Shape& shape);

    // Step 1: the command's own checks once the command line is read. The
    // default checks -o as a picture's place: "-" or a .png whose folder
    // takes a new file.
    virtual void checkOutput();
    // After step 1: true when there is nothing to render (every frame of a
    // resumed sequence is there); the command then ends with success,
    // loading nothing. It may say so on `err`.
    virtual bool nothingToRender(std::ostream& err) {
        (void)err;
        return false;
    }
    // Step 3, before the preset and -s/-k: values of the command's own,
    // which the look given replaces.
    virtual void setDefaults(Session& session) { (void)session; }
    // After any step failed, before the failure is reported.
    virtual void failed() {}
    // The picture step 2 reads: -i as given by default.
    virtual std::string layerInput() const { return mInput; }
    // The layer the module renders over, from the picture the options name.
    virtual ArgbImage makeLayer(ArgbImage picture) const { return picture; }
    // The size of the frames rendered over a picture of width x height.
    virtual std::pair<long, long> frameSize(long width, long height) const { return {width, height}; }
    // Memory the command needs beyond a frame of the layer's size; throws
    // FileError through CheckMemory when it does not fit.
    virtual void checkMemory(int layerWidth, int layerHeight) const { (void)layerWidth, (void)layerHeight; }
    // Step 4, with the module set up and the values applied: the picture for
    // -o, or none when the command wrote its own files.
    virtual std::optional<ArgbImage> render(Session& session, std::ostream& err) = 0;

    std::string mOutput;
    // Where -o's picture goes, as checkOutput found it.
    OutputTarget mTarget;
    // Whether a key (-k) was given: the values then change over time.
    bool keyed() const { return !mKeys.empty(); }

    // Help texts shared by the commands that take values.
    static const char* const kSetHelp;
    static const char* const kKeyHelp;
    // What -o of one picture takes, after "the frame: " or the like.
    static const char* const kPictureOutputHelp;

    // -i as given: empty for the built-in picture, "-" for standard input.
    const std::string& input() const { return mInput; }

private:
    int runSteps(std::ostream& out, std::ostream& err);
    // Reads --preset and checks where --save-preset goes.
    void checkPreset();
    // Writes the look used to --save-preset.
    void savePreset() const;
    // The preset's values and keys, then -s and -k, into the session; notes
    // the look used for --save-preset.
    void applyValues(Session& session);

    std::string mInput;
    long mWidth = 320, mHeight = 200;
    long mDownsample = 1;
    std::vector<std::string> mSets, mKeys;
    std::string mPresetPath, mSavePreset;
    Look mPreset, mUsed;
    OutputTarget mSaveTarget;
};

} // namespace Tavrolin::Fill::Cli
