// tqfill.so in the programs people run: ffmpeg's frei0r filter, GStreamer's
// frei0r-filter-tqfill element and melt's frei0r.tqfill filter, each run as a
// user runs it. Every frame must equal `tqfill render` over the same picture
// with the same values, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "frei0r/Frei0rKit.h"
#include "host/frei0r/Frei0rParams.h"
#include "host/lib/HeadlessHost.h"
#include "support/TempDir.h"

namespace Tavrolin::Fill::Test {
namespace {

// One frei0r value as a user gives it: a text, a number, or a colour of
// 8-bit channels (each host takes those without rounding).
struct Setting {
    // A colour is marked by rgb[0] >= 0. Otherwise an empty text means the number is the value, so
    // a Text setting with an empty text would be sent as the number 0.
    std::string name;
    std::string text;
    double number = 0;
    int rgb[3] = {-1, -1, -1};

    // Each factory keeps the channels at -1 unless it makes a colour.
    static Setting Text(const std::string& name, const std::string& text) { return {name, text, 0, {-1, -1, -1}}; }
    static Setting Number(const std::string& name, double v) { return {name, "", v, {-1, -1, -1}}; }
    static Setting Color(const std::string& name, int r, int g, int b) { return {name, "", 0, {r, g, b}}; }
};

// A program by its name, from PATH as a shell finds it (the runner takes
// paths only).
std::string Which(const std::string& name) {
    // An unset PATH falls back to /usr/bin:/bin. Folders are tried in order, and the first
    // executable match wins.
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The loop runs to size inclusive, so the last folder, which has no ':' after it, is tried
    // too.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return name;
}

std::string Num(double v) {
    char text[64];
    // 17 significant digits let a host parse back exactly the same double, so no value is rounded
    // on its way in.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The filter's parameters in order with their defaults, as the filter
// reports them: ffmpeg takes values by position only, so every value before
// the last one given must be written out.
struct Frei0rTable {
    std::vector<Frei0r::Param> params;
    std::vector<std::string> defaults; // as ffmpeg takes them
    // Defaults are reported at 64 x 48, the test picture's size, because point values are
    // fractions of the layer and their frei0r defaults depend on it.
    Frei0rTable() {
        HeadlessHost host(TQ_MODULE_PATH);
        if (host.paramsSetup() != PF_Err_NONE) throw std::runtime_error("no parameter set-up");
        params = Frei0r::MapParams(host);
        for (const Frei0r::Param& p : params) {
            const Frei0r::Value v =
                Frei0r::Report(p, Frei0r::DefaultValue(host.registered(p.effectIndex), 64, 48), 64, 48);
            // Strings are kept as they are, colours become r/g/b fractions, and numbers go through
            // Num. These are the forms FfmpegFilter writes into its list.
            defaults.push_back(p.type == Frei0r::kString  ? v.text
                               : p.type == Frei0r::kColor ? Num(v.rgb[0]) + "/" + Num(v.rgb[1]) + "/" + Num(v.rgb[2])
                                                          : Num(v.number));
        }
    }
};

const Frei0rTable& Table() {
    // The table is built once, on first use, and shared by every test in the process; a failed
    // set-up throws from here.
    static const Frei0rTable table;
    return table;
}

// Turns an 8-bit channel into a fraction; for example, 128 gives 128/255.
std::string Channel(int c) { return Num(c / 255.0); }

// Starts from every default, overwrites the ones the settings name, and writes the list only up to
// the last position set. A setting at position 5 writes positions 0 to 5 separated by '|', and no
// settings leave the list empty.
std::string FfmpegFilter(const std::vector<Setting>& settings) {
    std::vector<std::string> values = Table().defaults;
    size_t last = 0;
    for (const Setting& s : settings)
        for (size_t i = 0; i < Table().params.size(); ++i)
            if (Table().params[i].name == s.name) {
                // The setting's kind picks the form: colour channels as fractions joined by '/', a
                // number through Num, or the text itself.
                values[i] = s.rgb[0] >= 0    ? Channel(s.rgb[0]) + "/" + Channel(s.rgb[1]) + "/" + Channel(s.rgb[2])
                            : s.text.empty() ? Num(s.number)
                                             : s.text;
                // A name that is not in the table matches nothing and changes neither the values
                // nor last.
                last = std::max(last, i + 1);
            }
    std::string list;
    for (size_t i = 0; i < last; ++i) list += (i ? "|" : "") + values[i];
    return "frei0r=filter_name=tqfill:filter_params=" + list;
}

// GStreamer's property names: lower case, anything but letters and digits a
// dash; a colour is three properties, NAME-r, -g and -b.
std::string GstName(const std::string& name) {
    std::string out;
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
    return out;
}

std::vector<std::string> GstElement(const std::vector<Setting>& settings) {
    std::vector<std::string> words = {"frei0r-filter-tqfill"};
    for (const Setting& s : settings) {
        // A colour sets three properties, such as color-1-r, color-1-g and color-1-b, each a
        // fraction.
        if (s.rgb[0] >= 0) {
            const char* parts[3] = {"-r=", "-g=", "-b="};
            for (int k = 0; k < 3; ++k) words.push_back(GstName(s.name) + parts[k] + Channel(s.rgb[k]));
        } else {
            // Text is quoted so that a value with a space, such as linear gradient, reaches
            // gst-launch-1.0 as one property value.
            words.push_back(GstName(s.name) + "=" + (s.text.empty() ? Num(s.number) : "\"" + s.text + "\""));
        }
    }
    return words;
}

std::vector<std::string> MeltFilter(const std::vector<Setting>& settings) {
    std::vector<std::string> words = {"-filter", "frei0r.tqfill"};
    for (const Setting& s : settings) {
        char hex[16];
        // The hex is formatted for every setting but used only for colours: 0, 128, 255 gives
        // #0080ff.
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", s.rgb[0], s.rgb[1], s.rgb[2]);
        words.push_back(s.name + "=" + (s.rgb[0] >= 0 ? std::string(hex) : s.text.empty() ? Num(s.number) : s.text));
    }
    return words;
}

// Each row's frei0r settings and its tqfill values must describe the same effect state, or the
// byte comparison fails.
struct Row {
    const char* name;
    std::vector<Setting> frei0r;
    std::vector<std::string> tqfill; // the same values as `tqfill render -s` takes them
};

// Several fill types and blend modes, pop-ups by text in any case and by
// number, colours with and without their alpha, points, angles, sliders.
const std::vector<Row>& Rows() {
    // Pairs: Gradient Start X 0.25 and Y 0.75 become 25%,75%; Radial Radius 0.01 x 3000 = 30;
    // Focal Offset Angle 0.25 of a turn = 90; opacity and stop 0.5 = 50; Fill Type 3 and Blend
    // Mode 5 are Radial Gradient and Overlay; #800080FF puts alpha 128 first.
    static const std::vector<Row> rows = {
        {"linear gradient, multiply",
         {Setting::Text("Fill Type", "linear gradient"), Setting::Text("Blend Mode", "Multiply"),
          Setting::Number("Gradient Start X", 0.25), Setting::Number("Gradient Start Y", 0.75),
          Setting::Number("Gradient End X", 1), Setting::Number("Gradient End Y", 0.5),
          Setting::Color("Color 1", 0, 0, 255), Setting::Color("Color 2", 255, 255, 0)},
         {"Fill Type=Linear Gradient", "Blend Mode=Multiply", "Gradient Start=25%,75%", "Gradient End=100%,50%",
          "Color 1=#0000FF", "Color 2=#FFFF00"}},
        {"radial gradient of three stops, screen",
         {Setting::Text("Fill Type", "3"), Setting::Text("Blend Mode", "screen"),
          Setting::Number("Radial Radius", 0.01), Setting::Number("Focal Offset Angle", 0.25),
          Setting::Number("Focal Offset Distance", 0.5), Setting::Text("Color Stop Amount", "3"),
          Setting::Number("Opacity 2", 0.5), Setting::Number("Stop 2", 0.5), Setting::Color("Color 3", 0, 255, 0)},
         {"Fill Type=Radial Gradient", "Blend Mode=Screen", "Radial Radius=30", "Focal Offset Angle=90",
          "Focal Offset Distance=50", "Color Stop Amount=3", "Opacity 2=50", "Stop 2=50", "Color 3=#00FF00"}},
        {"solid colour with its alpha, normal",
         {Setting::Color("Solid Color", 0, 128, 255), Setting::Number("Solid Color Alpha", 128 / 255.0)},
         {"Solid Color=#800080FF"}},
        {"sweep gradient, overlay",
         {Setting::Text("Fill Type", "Sweep Gradient"), Setting::Number("Sweep Center X", 0.25),
          Setting::Number("Sweep Center Y", 0.75), Setting::Text("Blend Mode", "5"),
          Setting::Color("Color 1", 255, 0, 255), Setting::Color("Color 2", 0, 255, 255)},
         {"Fill Type=Sweep Gradient", "Sweep Center=25%,75%", "Blend Mode=Overlay", "Color 1=#FF00FF",
          "Color 2=#00FFFF"}},
    };
    return rows;
}

class Frei0rHosts : public TempDirTest {
protected:
    Frei0rHosts() : TempDirTest("tq-frei0r-hosts") {}
    void SetUp() override {
        TempDirTest::SetUp();
        std::string error;
        // This is the input picture that every host and tqfill reads, written afresh into each
        // test's folder.
        ASSERT_TRUE(WritePng(path("in.png"), Frei0rPicture(), error)) << error;
        // melt's frames at the picture's size, pixels square, nothing scaled.
        std::ofstream(path("profile")) << "description=test\nframe_rate_num=25\nframe_rate_den=1\nwidth=64\n"
                                          "height=48\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                                          "display_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=709\n";
        // This is the home folder that env() hands to each host.
        mkdir(path("home").c_str(), 0700);
    }

    // The filter from the build's folder; GStreamer's registry and every
    // host's home in the test's own folder.
    std::vector<std::string> env(const std::string& pluginFolder = TQ_BIN_DIR) const {
        // FREI0R_PATH picks the folder the hosts load tqfill.so from. The other variables keep
        // each host's home, its runtime folder and GStreamer's registry inside the test folder.
        return {"FREI0R_PATH=" + pluginFolder, "HOME=" + path("home"), "GST_REGISTRY=" + path("home/registry.bin"),
                "XDG_RUNTIME_DIR=" + path("home")};
    }

    std::string run(std::vector<std::string> argv, const std::string& what) {
        // The name is resolved here, so every caller may give a bare program name.
        argv[0] = Which(argv[0]);
        const CliRun r = RunProgram(std::move(argv), -1, env());
        // A non-zero exit is a test failure, but the output is still returned for the comparisons.
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        return r.out;
    }

    std::vector<uint8_t> ffmpeg(const std::string& filters, const std::string& out = "ffmpeg.raw") {
        // -y overwrites the file of an earlier call in the same test. The frame is written as raw
        // RGBA, the layout Rgba produces.
        run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path("in.png"), "-vf", filters, "-f", "rawvideo",
             "-pix_fmt", "rgba", path(out)},
            "ffmpeg");
        return bytes(out);
    }

    // gst-launch-1.0 from the picture through `elements` into `sink`; what
    // it writes to standard output.
    std::string gstRun(const std::vector<std::vector<std::string>>& elements, const std::vector<std::string>& sink) {
        // pngdec, videoconvert and the caps hand the filter RGBA, the same layout the tqfill
        // reference is compared in.
        std::vector<std::string> argv = {"gst-launch-1.0",
                                         "-q",
                                         "filesrc",
                                         "location=" + path("in.png"),
                                         "!",
                                         "pngdec",
                                         "!",
                                         "videoconvert",
                                         "!",
                                         "video/x-raw,format=RGBA"};
        for (const auto& element : elements) {
            argv.push_back("!");
            argv.insert(argv.end(), element.begin(), element.end());
        }
        argv.push_back("!");
        argv.insert(argv.end(), sink.begin(), sink.end());
        return run(argv, "gst-launch-1.0");
    }

    std::vector<uint8_t> gst(const std::vector<std::vector<std::string>>& elements) {
        gstRun(elements, {"filesink", "location=" + path("gst.raw")});
        return bytes("gst.raw");
    }

    // Frame `frame` of `frames` from melt.
    std::vector<uint8_t> melt(const std::vector<std::vector<std::string>>& filters, int frames = 1, int frame = 0) {
        // out= is the last frame's number, so frames - 1 yields that many frames; for example,
        // out=5 gives 6 frames.
        std::vector<std::string> argv = {"melt",          "-silent",      "-profile",
                                         path("profile"), path("in.png"), "out=" + std::to_string(frames - 1)};
        for (const auto& filter : filters) argv.insert(argv.end(), filter.begin(), filter.end());
        argv.insert(argv.end(), {"-consumer", "avformat:" + path("melt.raw"), "f=rawvideo", "pix_fmt=rgba"});
        run(argv, "melt");
        std::vector<uint8_t> all = bytes("melt.raw");
        // Frames come back to back, 64 x 48 x 4 = 12288 bytes each. Any other total fails the test
        // and returns nothing.
        const size_t size = 64 * 48 * 4;
        if (all.size() != size * size_t(frames)) {
            ADD_FAILURE() << "melt wrote " << all.size() << " bytes for " << frames << " frames";
            return {};
        }
        // For example, frame 5 of 6 is bytes 61440 up to 73728.
        return std::vector<uint8_t>(all.begin() + long(size) * frame, all.begin() + long(size) * (frame + 1));
    }

    std::vector<uint8_t> bytes(const std::string& name) const {
        const std::string text = slurp(path(name));
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    std::vector<uint8_t> reference(const std::vector<std::string>& sets, const std::string& input = "in.png",
                                   const std::string& output = "ref.png") {
        // Another input lets a second reference be rendered over the first one's output.
        return TqfillFrame(path(input), sets, path(output));
    }
};

TEST_F(Frei0rHosts, EveryHostsFrameEqualsTqfillRender) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Each host must produce 12288 bytes, identical to the tqfill render output for the same
        // row.
        const std::vector<uint8_t> expected = reference(row.tqfill);
        ASSERT_EQ(expected.size(), 64u * 48 * 4);
        EXPECT_TRUE(ffmpeg(FfmpegFilter(row.frei0r)) == expected) << "ffmpeg";
        EXPECT_TRUE(gst({GstElement(row.frei0r)}) == expected) << "gst-launch-1.0";
        EXPECT_TRUE(melt({MeltFilter(row.frei0r)}) == expected) << "melt";
    }
}

TEST_F(Frei0rHosts, TwoInstancesInOneProcessKeepTheirValues) {
    // Rows 0 and 3 are chained: the reference renders row 3 over the picture that row 0 produced.
    // Two instances of the filter in one process must match it, so neither may take the other's
    // values.
    const Row& first = Rows()[0];
    const Row& second = Rows()[3];
    reference(first.tqfill, "in.png", "first.png");
    const std::vector<uint8_t> expected = reference(second.tqfill, "first.png", "second.png");
    EXPECT_TRUE(ffmpeg(FfmpegFilter(first.frei0r) + "," + FfmpegFilter(second.frei0r)) == expected) << "ffmpeg";
    EXPECT_TRUE(gst({GstElement(first.frei0r), GstElement(second.frei0r)}) == expected) << "gst-launch-1.0";
    EXPECT_TRUE(melt({MeltFilter(first.frei0r), MeltFilter(second.frei0r)}) == expected) << "melt";
}

TEST_F(Frei0rHosts, MeltsKeyframedValueIsTheInterpolatedOne) {
    // Frame 5 of keys 0.1 at frame 0 and 0.5 at frame 10: 0.3, so 30 of the
    // opacity slider's 0 to 100.
    const std::vector<uint8_t> expected = reference({"Fill Type=Linear Gradient", "Opacity 1=30"});
    // Six frames are written, so frame 5 is the last one.
    const std::vector<uint8_t> keyed =
        melt({{"-filter", "frei0r.tqfill", "Fill Type=Linear Gradient", "Opacity 1=0=0.1;10=0.5"}}, 6, 5);
    EXPECT_TRUE(keyed == expected);
    // Frame 0 holds the key 0.1, which is opacity 10, so it must differ from the frame at 30; this
    // shows the value really moves.
    EXPECT_FALSE(melt({{"-filter", "frei0r.tqfill", "Fill Type=Linear Gradient", "Opacity 1=0=0.1;10=0.5"}}, 6, 0) ==
                 expected);
}

// melt's threads= on the filter hands one instance strips of each frame from
// several threads at once; the filter cannot put them together, and says so.
TEST_F(Frei0rHosts, MeltsSliceThreadsAreNamed) {
    const std::vector<std::string> filter = MeltFilter(Rows()[1].frei0r);
    std::vector<std::string> argv = {"melt", "-silent", "-profile", path("profile"), path("in.png"), "out=0"};
    argv.insert(argv.end(), filter.begin(), filter.end());
    // threads=2 is given to the filter, after its settings.
    argv.insert(argv.end(), {"threads=2", "-consumer", "avformat:" + path("melt.raw"), "f=rawvideo", "pix_fmt=rgba"});
    argv[0] = Which("melt");
    const CliRun r = RunProgram(argv, -1, env());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string said = "tqfill.so: frames come in strips (MLT's threads= on the filter)";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    // The first and the last find agree only when the message appears once.
    EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << "said more than once: " << r.err;
    // Without threads= the frames are whole, and nothing is said.
    const CliRun whole =
        RunProgram({Which("melt"), "-silent", "-profile", path("profile"), path("in.png"), "out=2", "-filter",
                    "frei0r.tqfill", "-consumer", "avformat:" + path("melt.raw"), "f=rawvideo", "pix_fmt=rgba"},
                   -1, env());
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("tqfill.so"), std::string::npos) << whole.err;
}

TEST_F(Frei0rHosts, StandardOutputCarriesTheVideoAlone) {
    const std::string filter = FfmpegFilter(Rows()[1].frei0r);
    const std::vector<uint8_t> file = ffmpeg(filter);
    // The same run with '-' writes the video to standard output. That output must hold exactly the
    // file's bytes, so nothing else the filter prints may land there.
    const std::string piped = run({"ffmpeg", "-nostdin", "-v", "error", "-i", path("in.png"), "-vf", filter, "-f",
                                   "rawvideo", "-pix_fmt", "rgba", "-"},
                                  "ffmpeg to a pipe");
    EXPECT_EQ(piped.size(), file.size());
    EXPECT_TRUE(std::vector<uint8_t>(piped.begin(), piped.end()) == file);
    // fdsink fd=1 sends GStreamer's frames to standard output, where they are compared with
    // ffmpeg's file.
    const std::string gstPiped = gstRun({GstElement(Rows()[1].frei0r)}, {"fdsink", "fd=1"});
    EXPECT_TRUE(std::vector<uint8_t>(gstPiped.begin(), gstPiped.end()) == file);
}

// Without a GL driver (the vendor library list points nowhere) every frame
// fails: each comes back as its input, and the reason is said once.
TEST_F(Frei0rHosts, AFrameTheEffectCannotRenderIsItsInputAndSaidOnce) {
    std::vector<std::string> variables = env();
    // Points the EGL vendor list at a file that does not exist.
    variables.push_back("__EGL_VENDOR_LIBRARY_FILENAMES=" + path("no-such-vendor.json"));
    // -loop 1 repeats the still picture, and -frames:v 3 stops after three frames, so the message
    // must appear once for three failures.
    const CliRun r =
        RunProgram({Which("ffmpeg"), "-nostdin", "-v", "error", "-loop", "1", "-i", path("in.png"), "-frames:v", "3",
                    "-vf", FfmpegFilter(Rows()[0].frei0r), "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
                   -1, variables);
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected output is the input picture as RGBA bytes, three times over.
    const std::vector<uint8_t> input = Rgba(Frei0rPicture());
    std::string three;
    for (int i = 0; i < 3; ++i) three.append(input.begin(), input.end());
    EXPECT_TRUE(r.out == three);
    const std::string said = "tqfill.so: the effect could not render a frame of 64 x 48 (error 516): ";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << r.err;
    EXPECT_NE(r.err.find("; this frame and every later one that fails is returned as its input, unchanged"),
              std::string::npos)
        << r.err;
}

TEST_F(Frei0rHosts, AMissingModuleIsNamed) {
    // The filter alone, without the module beside it or in ../tqfill.
    const std::string lonely = path("lonely");
    // A fresh folder holds a byte copy of tqfill.so and nothing else; env(lonely) points
    // FREI0R_PATH at it.
    mkdir(lonely.c_str(), 0700);
    const std::string filter = slurp(TQ_BIN_DIR "/tqfill.so");
    ASSERT_FALSE(filter.empty());
    std::ofstream(lonely + "/tqfill.so", std::ios::binary) << filter;
    const CliRun r = RunProgram({Which("ffmpeg"), "-nostdin", "-v", "error", "-i", path("in.png"), "-vf",
                                 "frei0r=filter_name=tqfill", "-f", "rawvideo", "-"},
                                -1, env(lonely));
    // Loading must fail with a non-zero exit and no video on standard output. The message must
    // name both places searched.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tqfill.so: the effect module TQFill.so is missing: looked for " + lonely + "/TQFill.so and " +
                         lonely + "/../tqfill/TQFill.so\n"),
              std::string::npos)
        << r.err;
}

} // namespace
} // namespace Tavrolin::Fill::Test
