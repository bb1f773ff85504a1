// The command line's grammar for parameter values and sizes.

#include "host/cli/ParamValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace Tavrolin::Fill::Cli {

namespace {

[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

[[noreturn]] void wrongValue(const std::string& name, const std::string& text, const std::string& expected) {
    fail("wrong value \"" + text + "\" for \"" + name + "\": expected " + expected);
}

// A number with an optional "%" after it (blanks allowed around both).
bool parseMaybePercent(const std::string& text, double& value, bool& percent) {
    std::string t = Trim(text);
    percent = !t.empty() && t.back() == '%';
    if (percent) t.pop_back();
    return ParseNumber(t, value);
}

bool inside(double v, double low, double high) { return v >= low && v <= high; }

// The channels of "#RRGGBB" or "#AARRGGBB".
bool parseHex(const std::string& t, double argb[4]) {
    if ((t.size() != 7 && t.size() != 9) || t[0] != '#' ||
        t.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    const unsigned long bits = std::strtoul(t.c_str() + 1, nullptr, 16);
    argb[0] = t.size() == 9 ? static_cast<double>((bits >> 24) & 0xFF) : 255.0;
    argb[1] = static_cast<double>((bits >> 16) & 0xFF);
    argb[2] = static_cast<double>((bits >> 8) & 0xFF);
    argb[3] = static_cast<double>(bits & 0xFF);
    return true;
}

// "R,G,B" (three parts) or "R,G,B,A" (four), each within [0, scale] for the
// colour channels and [0, 1] for alpha; scaled to 0..255 and rounded.
bool parseChannels(const std::string& text, size_t count, double scale, double argb[4]) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != count) return false;
    double v[4] = {0, 0, 0, 1};
    for (size_t k = 0; k < count; ++k)
        if (!ParseNumber(parts[k], v[k]) || !inside(v[k], 0, k < 3 ? scale : 1.0)) return false;
    argb[0] = std::round(v[3] * 255.0);
    for (int k = 0; k < 3; ++k) argb[k + 1] = std::round(v[k] / scale * 255.0);
    return true;
}

// The inside of "NAME(...)" when `text` is that, in any case.
bool function(const std::string& text, const char* name, std::string& inner) {
    const size_t n = std::strlen(name);
    if (text.size() < n + 2 || !EqualNoCase(text.substr(0, n), name)) return false;
    const std::string rest = Trim(text.substr(n));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
    inner = rest.substr(1, rest.size() - 2);
    return true;
}

} // namespace

const char* const kColorForms =
    "#RRGGBB, #AARRGGBB (alpha first), rgb(R,G,B) or rgba(R,G,B,A) with R, G, B 0 to 255 and A 0 to 1, "
    "or R,G,B[,A] each 0 to 1";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ParseNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    // strtod also reads "inf", "nan" and hexadecimal numbers; none is a value
    // a user means here.
    if (t.empty() || t.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return errno == 0 && end == t.c_str() + t.size() && std::isfinite(value);
}

bool ParsePositiveInt(const std::string& text, long max, long& value) {
    double v = 0;
    if (!ParseNumber(text, v) || v != std::floor(v) || v < 1 || v > static_cast<double>(max)) return false;
    value = static_cast<long>(v);
    return true;
}

int ParseInt(const std::string& text, int min, int max, const char* what) {
    const std::string t = Trim(text);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno == ERANGE || v < min || v > max)
        fail(std::string(what) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
             ", not \"" + text + "\"");
    return static_cast<int>(v);
}

void ParseSize(const std::string& text, long max, long& width, long& height, const char* what) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || !ParsePositiveInt(text.substr(0, x), max, width) ||
        !ParsePositiveInt(text.substr(x + 1), max, height))
        fail(std::string("wrong ") + what + " \"" + text + "\": expected WxH with whole numbers from 1 to " +
             std::to_string(max));
}

std::vector<std::string> SplitChoices(const char* text) { return split(text ? text : "", '|'); }

int MatchChoice(const std::vector<std::string>& choices, const std::string& text, bool allowPrefix) {
    const std::string t = Trim(text);
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == t) return static_cast<int>(i) + 1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (EqualNoCase(choices[i], t)) return static_cast<int>(i) + 1;
    if (allowPrefix && !t.empty()) {
        int found = 0;
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].size() > t.size() && EqualNoCase(choices[i].substr(0, t.size()), t))
                found = found ? -1 : static_cast<int>(i) + 1;
        if (found > 0) return found;
    }
    long number = 0;
    if (ParsePositiveInt(t, static_cast<long>(choices.size()), number)) return static_cast<int>(number);
    return 0;
}

bool ParseColor(const std::string& text, double argb[4]) {
    const std::string t = Trim(text);
    std::string inner;
    if (!t.empty() && t[0] == '#') return parseHex(t, argb);
    if (function(t, "rgba", inner)) return parseChannels(inner, 4, 255.0, argb);
    if (function(t, "rgb", inner)) return parseChannels(inner, 3, 255.0, argb);
    return parseChannels(t, 3, 1.0, argb) || parseChannels(t, 4, 1.0, argb);
}

ParamValue ParseParamValue(const PF_ParamDef& def, const std::string& name, const std::string& text, int layerWidth,
                           int layerHeight) {
    const std::string t = Trim(text);
    double v = 0;
    bool percent = false;
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const std::vector<std::string> choices = SplitChoices(def.u.pd.namesptr);
        if (const int choice = MatchChoice(choices, t)) return ParamValue::scalar(choice);
        std::string list;
        for (const std::string& c : choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
        wrongValue(name, text, "one of " + list + " or a number from 1 to " + std::to_string(choices.size()));
    }
    case PF_Param_COLOR: {
        double argb[4];
        if (!ParseColor(t, argb)) wrongValue(name, text, kColorForms);
        return {{argb[0], argb[1], argb[2], argb[3]}};
    }
    case PF_Param_POINT: {
        const std::vector<std::string> parts = split(t, ',');
        if (parts.size() != 2) wrongValue(name, text, "X,Y in layer pixels or X%,Y%");
        double c[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            if (!parseMaybePercent(parts[static_cast<size_t>(k)], c[k], percent))
                wrongValue(name, text, "X,Y in layer pixels or X%,Y%");
            if (percent) c[k] = c[k] / 100.0 * (k == 0 ? layerWidth : layerHeight);
            // The host holds points as 16.16 fixed numbers.
            if (std::fabs(c[k]) >= 32767.0) wrongValue(name, text, "a point within -32767 to 32767 pixels");
        }
        return ParamValue::point(c[0], c[1]);
    }
    case PF_Param_ANGLE:
        if (!ParseNumber(t, v) || std::fabs(v) >= 32767.0) wrongValue(name, text, "an angle in degrees");
        return ParamValue::scalar(v);
    case PF_Param_FLOAT_SLIDER: {
        // A slider the effect shows in percent takes its number with or
        // without the sign; any other refuses the sign.
        const bool inPercent = (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        const std::string unit = inPercent ? "%" : "";
        std::ostringstream range;
        range << "a number from " << def.u.fs_d.valid_min << unit << " to " << def.u.fs_d.valid_max << unit;
        if (!parseMaybePercent(t, v, percent) || (percent && !inPercent)) wrongValue(name, text, range.str());
        if (v < def.u.fs_d.valid_min || v > def.u.fs_d.valid_max) wrongValue(name, text, range.str());
        return ParamValue::scalar(v);
    }
    case PF_Param_SLIDER:
    case PF_Param_FIX_SLIDER:
        if (!ParseNumber(t, v)) wrongValue(name, text, "a number");
        return ParamValue::scalar(v);
    case PF_Param_CHECKBOX: {
        const std::string l = lower(t);
        if (l == "on" || l == "true" || l == "yes" || l == "1") return ParamValue::scalar(1);
        if (l == "off" || l == "false" || l == "no" || l == "0") return ParamValue::scalar(0);
        wrongValue(name, text, "on or off");
    }
    default: fail("\"" + name + "\" holds no value that can be set");
    }
}

int ParamIndex(const HeadlessHost& host, const std::string& name) {
    // Nameless records (the ends of groups) hold nothing to set.
    if (name.empty()) fail("no parameter name before the \"=\" (tqfill params lists them)");
    const int exact = host.indexOf(name);
    if (exact > 0) return exact;
    // As the host's own lookup: a group start shares its name with the colour
    // after it, and the colour wins.
    std::vector<int> values, groups;
    for (int i = 1; i < host.paramCount(); ++i) {
        const PF_ParamDef& d = host.registered(i);
        if (!EqualNoCase(std::string(d.name, strnlen(d.name, sizeof d.name)), name)) continue;
        const bool group = d.param_type == PF_Param_GROUP_START || d.param_type == PF_Param_GROUP_END;
        (group ? groups : values).push_back(i);
    }
    const std::vector<int>& found = values.empty() ? groups : values;
    if (found.size() == 1) return found[0];
    if (found.empty()) fail("no parameter named \"" + name + "\" (tqfill params lists them)");
    std::string list;
    for (int i : found) {
        const PF_ParamDef& d = host.registered(i);
        list += (list.empty() ? "\"" : ", \"") + std::string(d.name, strnlen(d.name, sizeof d.name)) + "\"";
    }
    fail("the name \"" + name + "\" fits " + list + ": give it as the effect spells it");
}

ParamSetting ParseSetting(const HeadlessHost& host, const std::string& text, int layerWidth, int layerHeight,
                          const char* option) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) fail(std::string("wrong ") + option + " \"" + text + "\": expected NAME=VALUE");
    ParamSetting setting;
    const int index = ParamIndex(host, Trim(text.substr(0, eq)));
    const PF_ParamDef& def = host.registered(index);
    setting.index = index;
    setting.name = std::string(def.name, strnlen(def.name, sizeof def.name));
    setting.value = ParseParamValue(def, setting.name, text.substr(eq + 1), layerWidth, layerHeight);
    return setting;
}

KeySetting ParseKey(const std::string& text) {
    const auto eq = text.find('=');
    const auto at = eq == std::string::npos ? std::string::npos : text.rfind('@', eq);
    if (at == std::string::npos) fail("wrong --key \"" + text + "\": expected NAME@SECONDS=VALUE");
    KeySetting key;
    key.text = text;
    key.name = Trim(text.substr(0, at));
    key.value = text.substr(eq + 1);
    const std::string seconds = text.substr(at + 1, eq - at - 1);
    if (!ParseNumber(seconds, key.seconds) || key.seconds < 0 || key.seconds > 1e6)
        fail("wrong time \"" + seconds + "\" in --key \"" + text + "\": expected seconds, 0 or more");
    return key;
}

} // namespace Tavrolin::Fill::Cli
