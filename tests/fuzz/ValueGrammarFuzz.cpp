// The command line's value grammar on any text: each reading either gives a
// value inside what the parameter allows or refuses with a UsageError, and
// never throws anything else, reads out of bounds or aborts (the sanitizers
// watch). The first byte picks the parameter kind, the rest is the text;
// the same text is read as a setting "NAME=VALUE" against the records, a
// size, a key, a frame range, a rate and a file name pattern too.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cli/ParamValues.h"
#include "host/io/FrameRange.h"

namespace {

using namespace Tavrolin::Fill;
using namespace Tavrolin::Fill::Cli;

constexpr int kLayerWidth = 320, kLayerHeight = 200;

[[noreturn]] void broken(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s for \"%s\"\n", what, text.c_str());
    std::abort();
}

PF_ParamDef record(PF_ParamType type, const char* name = "") {
    PF_ParamDef d;
    std::memset(&d, 0, sizeof d);
    d.param_type = type;
    std::strncpy(d.name, name, sizeof d.name - 1);
    return d;
}

// The kinds of parameter the effect has, as hand-made records named as the
// effect might name them. The seeds' first bytes pick from this order.
std::vector<PF_ParamDef> records() {
    std::vector<PF_ParamDef> all;
    PF_ParamDef popup = record(PF_Param_POPUP, "Fill Type");
    popup.u.pd.namesptr = "Solid Color|Linear Gradient|Radial Gradient|Sweep Gradient";
    popup.u.pd.num_choices = 4;
    all.push_back(popup);
    PF_ParamDef numbers = record(PF_Param_POPUP, "Color Stop Amount");
    numbers.u.pd.namesptr = "2|3|4|5|6|7|8|9|10|11";
    numbers.u.pd.num_choices = 10;
    all.push_back(numbers);
    all.push_back(record(PF_Param_COLOR, "Color 1"));
    all.push_back(record(PF_Param_POINT, "Gradient Start"));
    all.push_back(record(PF_Param_ANGLE, "Focal Offset Angle"));
    PF_ParamDef percent = record(PF_Param_FLOAT_SLIDER, "Opacity 1");
    percent.u.fs_d.valid_min = 0;
    percent.u.fs_d.valid_max = 100;
    percent.u.fs_d.display_flags = PF_ValueDisplayFlag_PERCENT;
    all.push_back(percent);
    PF_ParamDef plain = record(PF_Param_FLOAT_SLIDER, "Radial Radius");
    plain.u.fs_d.valid_min = 0;
    plain.u.fs_d.valid_max = 30000;
    all.push_back(plain);
    all.push_back(record(PF_Param_CHECKBOX, "Visible"));
    all.push_back(record(PF_Param_SLIDER, "Count"));
    all.push_back(record(PF_Param_GROUP_START, "Stops"));
    return all;
}

// The same records as a host holds them: the layer at 0, and each colour in
// a group of its name (the group start shares the colour's name, as the
// stops' groups do).
ParamList hostRecords(const std::vector<PF_ParamDef>& kinds) {
    std::vector<PF_ParamDef> all{record(PF_Param_LAYER)};
    for (const PF_ParamDef& d : kinds) {
        if (d.param_type == PF_Param_COLOR) all.push_back(record(PF_Param_GROUP_START, d.name));
        all.push_back(d);
        if (d.param_type == PF_Param_COLOR) all.push_back(record(PF_Param_GROUP_END));
    }
    return ParamList(all);
}

// What a value read for `d` must satisfy.
void checkValue(const PF_ParamDef& d, const ParamValue& v, const std::string& text) {
    for (double c : v.c)
        if (!std::isfinite(c)) broken("a value that is not finite", text);
    switch (d.param_type) {
    case PF_Param_POPUP:
        if (v.c[0] < 1 || v.c[0] > d.u.pd.num_choices || v.c[0] != std::floor(v.c[0]))
            broken("a choice out of range", text);
        break;
    case PF_Param_COLOR:
        for (double c : v.c)
            if (c < 0 || c > 255 || c != std::floor(c)) broken("a colour channel that is no byte", text);
        break;
    case PF_Param_POINT:
        if (std::fabs(v.c[0]) >= 32767 || std::fabs(v.c[1]) >= 32767) broken("a point beyond 16.16", text);
        break;
    case PF_Param_FLOAT_SLIDER:
        if (v.c[0] < d.u.fs_d.valid_min || v.c[0] > d.u.fs_d.valid_max) broken("a slider out of range", text);
        break;
    case PF_Param_CHECKBOX:
        if (v.c[0] != 0 && v.c[0] != 1) broken("a checkbox neither on nor off", text);
        break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<PF_ParamDef> kRecords = records();
    static const ParamList kHost = hostRecords(kRecords);
    if (size == 0) return 0;
    const PF_ParamDef& d = kRecords[data[0] % kRecords.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        checkValue(d, ParseParamValue(d, "Fuzzed", text, kLayerWidth, kLayerHeight), text);
    } catch (const UsageError&) {}
    // A setting finds a record that holds a value, under the name it gave in
    // some case, and reads a value that record allows.
    try {
        const ParamSetting setting = ParseSetting(kHost, text, kLayerWidth, kLayerHeight);
        if (setting.index < 1 || setting.index >= kHost.paramCount()) broken("a setting of no parameter", text);
        const PF_ParamDef& found = kHost.registered(setting.index);
        if (IsGroup(found) || setting.name != ParamName(found) ||
            !EqualNoCase(setting.name, Trim(text.substr(0, text.find('=')))))
            broken("a setting of another parameter", text);
        checkValue(found, setting.value, text);
    } catch (const UsageError&) {}
    // The pieces the commands use on their own.
    double argb[4];
    if (ParseColor(text, argb)) checkValue(record(PF_Param_COLOR), {{argb[0], argb[1], argb[2], argb[3]}}, text);
    const int choice = MatchChoice(SplitChoices(text.c_str()), text.substr(0, text.size() / 2), true);
    if (choice < 0) broken("a negative choice", text);
    // A hint is one of the candidates.
    const std::vector<std::string> candidates = SplitChoices(text.c_str());
    const std::string hint = Nearest(candidates, text.substr(text.size() / 2));
    if (!hint.empty() && std::find(candidates.begin(), candidates.end(), hint) == candidates.end())
        broken("a hint that is no candidate", text);
    try {
        long width = 0, height = 0;
        ParseSize(text, kMaxLayerSide, width, height);
        if (width < 1 || height < 1 || width > kMaxLayerSide || height > kMaxLayerSide)
            broken("a size out of range", text);
    } catch (const UsageError&) {}
    try {
        const KeySetting key = ParseKey(text);
        if (!(key.seconds >= 0 && key.seconds <= 1e6)) broken("a key time out of range", text);
    } catch (const UsageError&) {}
    // Frame ranges, rates and file name patterns of sequences.
    std::string error;
    FrameRange range;
    if (ParseFrameRange(text, range, error) &&
        (range.first < 0 || range.first > range.last || range.last > kMaxFrameNumber || range.count() > kMaxFrameCount))
        broken("a frame range out of bounds", text);
    FrameRate rate;
    if (ParseFrameRate(text, rate, error) &&
        !(rate.num > 0 && rate.den > 0 && rate.perSecond() >= 0.001 && rate.perSecond() <= 1000))
        broken("a frame rate out of bounds", text);
    FramePattern pattern;
    if (FramePattern::parse(text, pattern, error)) {
        const std::string first = pattern.name(0), last = pattern.name(kMaxFrameNumber);
        if (first == last) broken("a pattern that names two frames alike", text);
        if (first.compare(0, pattern.folder().size(), pattern.folder()) != 0 && pattern.folder() != ".")
            broken("a frame outside the pattern's folder", text);
    }
    return 0;
}
