/*
 * Loads an effect module through a headless host over one layer picture and drives it through
 * set-up, parameter values, rendering and set-down (Session), with helpers that make the layer
 * picture and copy pixels between pictures and host worlds. RenderingCommand registers the shared
 * options with CLI11, and its run performs a fixed order of steps. It checks the output and
 * preset, loads the layer and checks it against OpenGL and memory limits, then opens a Session and
 * applies defaults, preset and command-line values. It then renders, writes the picture, and saves
 * the look. checkOutput fills mTarget for the final write, and applyValues fills mUsed, which
 * savePreset later writes.
 */
#include "host/cli/Session.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <CLI/CLI.hpp>

#include "host/cli/GlLimits.h"
#include "host/cli/Preset.h"
#include "host/io/BuiltInPicture.h"
#include "host/io/MemoryBudget.h"

namespace Tavrolin::Fill::Cli {

// ---- Session ----

Session::Session(const std::string& modulePath, const ArgbImage& layer)
    : mHost(LoadModule(modulePath)), mLayerWidth(layer.width), mLayerHeight(layer.height) {
    // The layer is placed in the host before any set-up, so setUp must come after construction and
    // not before.
    SetLayerPicture(*mHost, layer);
}

Session::~Session() {
    // Only a session whose setUp succeeded, and that setDown has not already closed, is set down
    // here.
    if (!mSetUp) return;
    // An exception leaving a destructor would end the program, since destructors are noexcept by
    // default, so a failing set-down is swallowed here.
    try {
        mHost->globalSetdown();
    } catch (const std::exception&) {
        // Nothing is left to do with the effect.
    }
}

void Session::setDownsample(long factor) {
    // The one factor is given for both axes, in the 1/N form the --downsample help describes.
    mHost->setDownsample(1, static_cast<A_u_long>(factor), 1, static_cast<A_u_long>(factor));
}

void Session::setUp() {
    // The || short-circuits, so paramsSetup never runs when globalSetup fails; mSetUp becomes true
    // only once both return PF_Err_NONE.
    if (mHost->globalSetup() != PF_Err_NONE || mHost->paramsSetup() != PF_Err_NONE)
        throw EffectError("the effect could not be set up");
    mSetUp = true;
}

ParamSetting Session::parse(const std::string& text, const char* option) const {
    // The stored layer size lets point values such as X%,Y% resolve to pixels of this layer.
    return ParseSetting(*mHost, text, mLayerWidth, mLayerHeight, option);
}

ParamSetting Session::set(const std::string& text, const char* option) {
    // Parsing comes first, so malformed text throws before the host's value changes.
    const ParamSetting setting = parse(text, option);
    mHost->setValue(setting.index, setting.value);
    return setting;
}

void Session::render(const std::string& what) {
    const PF_Err result = mHost->render();
    if (result == PF_Err_NONE) return;
    // The effect's own message, when it left one, is appended after a colon; an empty one adds
    // nothing.
    const std::string message = mHost->lastCommand().returnMsg;
    throw EffectError("the effect could not render " + what + " (error " + std::to_string(result) + ")" +
                      (message.empty() ? "" : ": " + message));
}

void Session::setDown() {
    if (!mSetUp) return;
    // The flag is cleared before the call, so if globalSetdown throws, the destructor does not try
    // a second time.
    mSetUp = false;
    mHost->globalSetdown();
}

// ---- the layer ----

ArgbImage ScalePicture(const ArgbImage& picture, int width, int height) {
    ArgbImage scaled(width, height);
    // Nearest pixel: the source column is x * picture.width / width, truncated, in long so the
    // product cannot overflow int; scaling 640 wide to 320, x = 5 reads column 10. A zero width or
    // height runs no loop and divides by nothing.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(scaled.pixel(x, y),
                        picture.pixel(static_cast<int>(static_cast<long>(x) * picture.width / width),
                                      static_cast<int>(static_cast<long>(y) * picture.height / height)),
                        4);
    return scaled;
}

void CheckMemory(std::uint64_t bytes, const std::string& what) {
    std::string error;
    // The budget writes its refusal into error, which becomes the FileError's message.
    if (!MemoryBudget::current().allows(bytes, what, error)) throw FileError(error);
}

ArgbImage LoadLayerPicture(const std::string& input, long width, long height) {
    if (input.empty()) {
        // The scaled frame is checked against the memory budget before ScalePicture allocates it.
        CheckMemory(FrameBytes(width, height),
                    "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return ScalePicture(BuiltInPicture(), static_cast<int>(width), static_cast<int>(height));
    }
    // The reader refuses a picture whose frame would not fit from its header,
    // before it allocates the picture.
    ArgbImage picture;
    std::string error;
    if (!ReadPng(input, picture, error)) throw FileError(error);
    return picture;
}

void SetLayerPicture(HeadlessHost& host, const ArgbImage& picture) {
    // The host's layer worlds are made at the picture's size before the pixels are copied in, so
    // CopyToWorld's rows fit.
    host.setLayer(picture.width, picture.height);
    CopyToWorld(picture, host.input());
}

void CopyToWorld(const ArgbImage& picture, World& world) {
    // Rows are copied one at a time, width * 4 bytes each, so only the width of each world row
    // matters, not how rows lie apart.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&world.at(0, y), picture.pixel(0, y), static_cast<size_t>(picture.width) * 4);
}

void CopyFromWorld(const World& world, std::uint8_t* to, std::size_t rowBytes) {
    // rowBytes must be at least width * 4, or a row would overwrite the start of the next.
    for (int y = 0; y < world.height(); ++y)
        std::memcpy(to + static_cast<size_t>(y) * rowBytes, &world.at(0, y), static_cast<size_t>(world.width()) * 4);
}

// ---- the commands that render ----

const char* const RenderingCommand::kSetHelp =
    "a parameter by its name as `tqfill params` lists it, in any case:\n"
    "  pop-up    its choice text in any case, or its 1-based number; the text wins, so \"Color Stop Amount=3\" "
    "means three stops\n"
    "  colour    #RGB or #RRGGBB; #AARRGGBB with 8 digits is ALPHA FIRST (#80FF0000 is half-transparent red), "
    "rgba(#FF000080) the same colour alpha last, as CSS writes it; a CSS colour name (steelblue, transparent); "
    "rgba(255,0,0,0.5) with 0 to 255 and alpha 0 to 1; or R,G,B[,A] each 0 to 1\n"
    "  point     X,Y in layer pixels or X%,Y% of the layer\n"
    "  angle     degrees\n"
    "  slider    a number within its range; one shown in percent takes 50 or 50%\n"
    "  checkbox  on or off";

const char* const RenderingCommand::kPictureOutputHelp =
    "a .png file, replaced whole and only on success, keeping its mode; a device, FIFO or socket is written in place; "
    "- for standard output";

const char* const RenderingCommand::kKeyHelp =
    "a keyframe: the parameter takes VALUE at SECONDS; between keys values change linearly (pop-ups and "
    "checkboxes keep the earlier key's value), before the first key and after the last they hold";

RenderingCommand::RenderingCommand(CLI::App& parent, const char* name, const char* summary, const char* description,
                                   const char* footer, const Shape& shape)
    : Command(parent, name, summary, description, footer) {
    CLI::App& a = app();
    CLI::Option* input =
        a.add_option("-i,--input", mInput,
                     "the layer: a PNG file, - for standard input, a pipe or a FIFO (other PNGs than 8-bit RGBA are "
                     "converted)")
            ->type_name("IN.png");
    CLI::Option* size =
        a.add_option_function<std::string>(
             "--size", [this](const std::string& text) { ParseSize(text, kMaxLayerSide, mWidth, mHeight); },
             "the built-in picture at this size (default 320x200)")
            ->type_name("WxH");
    // -i and --size name different layers, so CLI11 refuses a command line giving both.
    input->excludes(size);
    // An empty name is no file: it is refused rather than taken for "no
    // input" (the built-in picture).
    input->each([](const std::string& text) {
        if (text.empty()) throw UsageError("--input needs a file name");
    });
    // -s and -k exist only for shapes that take values; each occurrence takes one value and
    // TakeAll keeps every one, in order.
    if (shape.takesValues) {
        a.add_option("-s,--set", mSets, kSetHelp)
            ->type_name("NAME=VALUE")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        a.add_option("-k,--key", mKeys, kKeyHelp)
            ->type_name("NAME@SECONDS=VALUE")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->each([](const std::string& text) { ParseKey(text); });
    }
    a.add_option("--preset", mPresetPath,
                 shape.takesValues
                     ? "a look from a JSON file: values and keys by parameter name, each written as -s and -k take "
                       "it ({\"values\": {\"Fill Type\": \"Radial Gradient\"}, \"keys\": {\"Radial Radius\": "
                       "[{\"time\": 0, \"value\": \"10\"}]}}); a parameter given by -s or -k takes the command "
                       "line's value alone"
                     : "a look from a JSON file, as render and sequence take it, over the gallery's own stops and "
                       "colours; each cell still sets Fill Type and Blend Mode")
        ->type_name("FILE");
    a.add_option("--save-preset", mSavePreset,
                 "once the command has succeeded, write the look it used (the preset with -s and -k applied) to FILE "
                 "as JSON, which --preset reads back to render the same frames")
        ->type_name("FILE");
    if (shape.takesDownsample)
        a.add_option_function<std::string>(
             "--downsample",
             [this](const std::string& text) { mDownsample = ParseInt(text, 1, 1000, "the downsample factor"); },
             "render as at a downsample factor of 1/N (default 1)")
            ->type_name("N");
    // Without -o, CLI11 fails with the shape's own message.
    require(a.add_option("-o,--output", mOutput, shape.outputHelp)->type_name(shape.outputName)->group("output"),
            shape.whenNoOutput);
}

void RenderingCommand::checkOutput() {
    std::string error;
    if (!OutputTarget::check(mOutput, mTarget, error)) throw FileError(error);
}

void RenderingCommand::checkPreset() {
    // The preset is read in step 1, so a bad preset file fails before anything is loaded.
    if (!mPresetPath.empty()) mPreset = ReadPreset(mPresetPath);
    if (mSavePreset.empty()) return;
    // Both going to standard output would mix JSON into the PNG stream.
    if (mSavePreset == "-" && mOutput == "-")
        throw UsageError("--save-preset - and -o - cannot both be standard output");
    std::string error;
    if (!OutputTarget::checkPlace(mSavePreset, mSaveTarget, error)) throw FileError(error);
}

void RenderingCommand::applyValues(Session& session) {
    struct Value {
        std::string text;
        ParamValue value;
    };
    // Ordered maps keyed by parameter index, so values and keys reach the host and the saved look
    // in index order.
    std::map<int, Value> values;
    std::map<int, std::map<double, Value>> keys;
    std::map<int, std::string> names;

    // The command line's first: a parameter that -s or -k gives takes the
    // command line's value alone, and what the preset says of it is not read.
    std::set<int> given;
    // A later -s for the same parameter overwrites an earlier one; the kept text is what follows
    // the first '=', trimmed, so "Angle = 45" saves "45".
    for (const std::string& set : mSets) {
        const ParamSetting setting = session.parse(set, "--set");
        given.insert(setting.index);
        names[setting.index] = setting.name;
        values[setting.index] = {Trim(set.substr(set.find('=') + 1)), setting.value};
    }
    std::map<std::pair<int, double>, std::string> keyTexts;
    for (const std::string& text : mKeys) {
        const KeySetting key = ParseKey(text);
        // The key's value is put back into NAME=VALUE form so it is converted exactly as -s
        // converts it.
        const ParamSetting setting = session.parse(key.name + "=" + key.value, "--key");
        // At this point values holds only -s entries, so this catches a parameter given both ways.
        if (values.count(setting.index))
            throw UsageError("\"" + setting.name + "\" is given both by --set and by --key");
        // emplace fails on a repeated time; keyTexts keeps the first key's text for the message.
        if (!keyTexts.emplace(std::make_pair(setting.index, key.seconds), key.text).second)
            throw UsageError("two keys for \"" + setting.name + "\" at the same time: \"" +
                             keyTexts[{setting.index, key.seconds}] + "\" and \"" + key.text + "\"");
        names[setting.index] = setting.name;
        keys[setting.index][key.seconds] = {Trim(key.value), setting.value};
    }
    // Keyed parameters are also given, so the preset's values and keys for them are skipped.
    for (const auto& [index, unused] : keys) given.insert(index);

    // Then the preset's, each error naming the file, the member and the value.
    const auto fromPreset = [&](const std::string& name, const std::string& text, const std::string& where,
                                auto&& use) {
        try {
            const int index = ParamIndex(session.host(), Trim(name));
            if (given.count(index)) return;
            const PF_ParamDef& def = session.host().registered(index);
            // The registered name is bounded by the array size, since it may fill the array
            // without a terminator.
            const std::string spelt(def.name, strnlen(def.name, sizeof def.name));
            use(index, spelt, ParseParamValue(def, spelt, text, session.layerWidth(), session.layerHeight()));
        } catch (const UsageError& e) {
            // The preset's location for the member is prefixed, so the error points into the file.
            throw UsageError(where + ": " + e.what());
        }
    };
    std::set<int> inPreset;
    for (const Look::Value& v : mPreset.values)
        fromPreset(v.name, v.text, v.where, [&](int index, const std::string& name, const ParamValue& value) {
            if (!inPreset.insert(index).second) throw UsageError("\"" + name + "\" is given twice in the preset");
            names[index] = name;
            values[index] = {Trim(v.text), value};
        });
    for (const Look::Key& k : mPreset.keys)
        fromPreset(k.name, k.text, k.where, [&](int index, const std::string& name, const ParamValue& value) {
            // values already holds every preset value here, since the values loop runs first.
            if (values.count(index)) throw UsageError("\"" + name + "\" has both a value and keys in the preset");
            if (!keys[index].emplace(k.seconds, Value{Trim(k.text), value}).second)
                throw UsageError("two keys for \"" + name + "\" at the same time");
            names[index] = name;
        });

    // The saved look is rebuilt from what is applied; its location fields are empty.
    mUsed = Look();
    for (const auto& [index, value] : values) {
        session.host().setValue(index, value.value);
        mUsed.values.push_back({names[index], value.text, ""});
    }
    for (const auto& [index, byTime] : keys)
        for (const auto& [seconds, value] : byTime) {
            // Keys for one parameter are set in ascending time, the inner map's order.
            session.host().setKeyframe(index, seconds, value.value);
            mUsed.keys.push_back({names[index], seconds, value.text, ""});
        }
}

int RenderingCommand::run(std::ostream& out, std::ostream& err) {
    try {
        return runSteps(out, err);
    } catch (...) {
        // Any exception, of any type, lets the command clean up through failed() and is then
        // rethrown unchanged.
        failed();
        throw;
    }
}

int RenderingCommand::runSteps(std::ostream&, std::ostream& err) {
    // 1. Everything that can be checked without the module: the output's
    // place first, so that a long render never ends in a place it cannot
    // write.
    checkOutput();
    checkPreset();
    if (nothingToRender(err)) {
        // Nothing to render, yet the look asked for is read against the
        // module's parameters and saved as a run that rendered would.
        if (!mSavePreset.empty()) {
            {
                ModuleOutput quiet;
                // A 1 x 1 layer suffices, since only parameter values are read; the saved look
                // keeps the texts as given, not values parsed against this layer.
                Session session(mModule, ArgbImage(1, 1));
                session.setUp();
                setDefaults(session);
                applyValues(session);
                // Setting down explicitly lets a failure propagate, and closing the block destroys
                // the session before the preset is written.
                session.setDown();
            }
            savePreset();
        }
        return kExitDone;
    }
    // 2. The layer.
    // A frame OpenGL cannot make is refused before anything is rendered: the
    // built-in picture's before it is drawn, a file's once its size is read.
    const bool builtIn = layerInput().empty();
    const auto checkOpenGL = [](long width, long height) {
        if (std::string why; !FrameFitsOpenGL(width, height, why)) throw FileError(why);
    };
    if (builtIn) {
        const auto [width, height] = frameSize(mWidth, mHeight);
        checkOpenGL(width, height);
    }
    const ArgbImage layer = makeLayer(LoadLayerPicture(layerInput(), mWidth, mHeight));
    // The command's extra memory is checked after the layer exists and before the module is
    // loaded.
    checkMemory(layer.width, layer.height);
    if (!builtIn) checkOpenGL(layer.width, layer.height);
    std::optional<ArgbImage> picture;
    {
        // 3. and 4. The module prints its banner on standard output; it is
        // kept aside while it is loaded.
        ModuleOutput quiet;
        Session session(mModule, layer);
        // Downsampling is set before setUp, the order the host receives it in.
        session.setDownsample(mDownsample);
        session.setUp();
        setDefaults(session);
        applyValues(session);
        // render may return nothing when the command wrote its own files; then no PNG is written
        // here.
        picture = render(session, err);
        session.setDown();
    }
    // 5. Standard output is the command's again, for "-o -".
    if (picture) {
        std::string error;
        // mTarget was fixed by checkOutput in step 1.
        if (!WritePng(mTarget, *picture, error)) throw FileError(error);
    }
    // The look, once what it made is in place.
    if (!mSavePreset.empty()) savePreset();
    return kExitDone;
}

void RenderingCommand::savePreset() const {
    // The look written is mUsed, so applyValues must have run before this.
    const std::string text = PresetText(mUsed);
    std::string error;
    if (!WriteOutput(mSaveTarget, text.data(), text.size(), error)) throw FileError(error);
}

} // namespace Tavrolin::Fill::Cli
