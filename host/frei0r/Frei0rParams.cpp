/*
 * Translates between the effect's registered parameters and frei0r's few parameter types.
 * MapParams turns the effect's records into a flat list of frei0r parameters, some effect
 * parameters giving two (a point's X and Y, a lone colour and its alpha) and some none.
 * DefaultValue gives each effect parameter its starting value in the host's units. Apply turns a
 * value a frei0r host sets into that form, and Report turns it back into what the host reads. The
 * two use the same ranges and layer size, so a value read back lands on the one that was set.
 */
#include "host/frei0r/Frei0rParams.h"

#include <cmath>

#include "host/cli/ParamValues.h"

namespace Tavrolin::Fill::Frei0r {

namespace {

// A scale back and forth (0.3 * 100 is 30.000000000000004) lands on the
// value it came from: nine decimals in the effect's units are far below what
// any parameter can show, and far above a double's rounding.
double tidy(double v) { return std::fabs(v) < 1e6 ? std::round(v * 1e9) / 1e9 : v; }

// Written as `!(v > 0)` so that NaN also gives 0; inside the range the value rounds to the nearest
// step, e.g. 0.5 gives 127.5 and then 128.
uint8_t channel(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0));
}

void addSlider(std::vector<Param>& out, const std::string& name, int index, double low, double high, double validMin,
               double validMax, const std::string& unit) {
    Param p;
    p.name = name;
    p.type = kDouble;
    p.role = Role::Slider;
    p.effectIndex = index;
    p.low = low;
    p.high = high;
    p.validMin = validMin;
    p.validMax = validMax;
    // For low 0, high 100 and unit "%" this reads "0..1 = 0%..100%"; the valid range is added only
    // when it differs from the slider's.
    p.mapping = "0..1 = " + Cli::FormatNumber(low) + unit + ".." + Cli::FormatNumber(high) + unit;
    if (validMin != low || validMax != high)
        p.mapping += " (valid " + Cli::FormatNumber(validMin) + unit + ".." + Cli::FormatNumber(validMax) + unit + ")";
    out.push_back(p);
}

} // namespace

const char* TypeName(int type) {
    switch (type) {
    case kBool: return "bool";
    case kDouble: return "double";
    case kColor: return "color";
    case kString: return "string";
    default: return "unknown";
    }
}

std::vector<Param> MapParams(const ParamRecords& records) {
    std::vector<Param> out;
    bool inGroup = false;
    // Group starts and ends only move `inGroup` and add no parameter, and a parameter type not
    // handled below adds none either. frei0r indices therefore run apart from `effectIndex`, which
    // keeps the way back to the effect's parameter.
    for (int i = 1; i < records.paramCount(); ++i) {
        const PF_ParamDef& d = records.registered(i);
        const std::string name = ParamName(d);
        Param p;
        p.effectIndex = i;
        // One frei0r parameter of this effect parameter.
        auto add = [&](const std::string& frei0rName, int type, Role role, const std::string& mapping) {
            // `p` is filled again on each call, but push_back copies it, so a second call for the
            // same effect parameter does not change the first entry.
            p.name = frei0rName;
            p.type = type;
            p.role = role;
            p.mapping = mapping;
            out.push_back(p);
        };
        switch (d.param_type) {
        case PF_Param_GROUP_START: inGroup = true; break;
        case PF_Param_GROUP_END: inGroup = false; break;
        case PF_Param_POPUP:
            p.choices = Cli::SplitChoices(d.u.pd.namesptr);
            add(name, kString, Role::Popup,
                "choice text in any case, or its number 1.." + std::to_string(p.choices.size()));
            break;
        case PF_Param_COLOR:
            add(name, kColor, Role::Color, "RGB 0..1");
            // A stop's colour takes its opacity from its group's own slider;
            // a colour on its own is drawn with its alpha.
            if (!inGroup) add(name + " Alpha", kDouble, Role::ColorAlpha, "alpha of " + name + ", 0..1");
            break;
        case PF_Param_POINT:
            add(name + " X", kDouble, Role::PointX, "0..1 of the layer's width");
            add(name + " Y", kDouble, Role::PointY, "0..1 of the layer's height");
            break;
        case PF_Param_ANGLE:
            p.low = 0;
            p.high = 360;
            // Angle limits are 16.16 fixed numbers, so dividing by 65536 gives degrees; when both
            // limits are zero, ±32767 degrees stands for no limit.
            p.validMin = d.u.ad.valid_min / 65536.0;
            p.validMax = d.u.ad.valid_max / 65536.0;
            if (d.u.ad.valid_min == 0 && d.u.ad.valid_max == 0) p.validMin = -32767, p.validMax = 32767;
            add(name, kDouble, Role::Angle, "0..1 = 0..360 degrees");
            break;
        case PF_Param_CHECKBOX: add(name, kBool, Role::Checkbox, "on or off"); break;
        case PF_Param_FLOAT_SLIDER: {
            const bool percent = (d.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
            addSlider(out, name, i, d.u.fs_d.slider_min, d.u.fs_d.slider_max, d.u.fs_d.valid_min, d.u.fs_d.valid_max,
                      percent ? "%" : "");
            break;
        }
        case PF_Param_SLIDER:
            addSlider(out, name, i, d.u.sd.slider_min, d.u.sd.slider_max, d.u.sd.valid_min, d.u.sd.valid_max, "");
            break;
        case PF_Param_FIX_SLIDER:
            addSlider(out, name, i, d.u.fd.slider_min / 65536.0, d.u.fd.slider_max / 65536.0,
                      d.u.fd.valid_min / 65536.0, d.u.fd.valid_max / 65536.0, "");
            break;
        default: break; // nothing a frei0r host could set
        }
    }
    return out;
}

ParamValue DefaultValue(const PF_ParamDef& d, int width, int height) {
    switch (d.param_type) {
    case PF_Param_POPUP: return ParamValue::scalar(d.u.pd.dephault);
    case PF_Param_COLOR: return ParamValue::color(d.u.cd.dephault);
    // Point defaults are percent of the layer, as `tqfill` takes "X%,Y%".
    case PF_Param_POINT:
        // The default is a 16.16 percent: a default of 50% on a 1920-pixel layer gives 50 / 100 *
        // 1920 = 960 pixels.
        return ParamValue::point(d.u.td.x_dephault / 65536.0 / 100.0 * width,
                                 d.u.td.y_dephault / 65536.0 / 100.0 * height);
    case PF_Param_ANGLE: return ParamValue::scalar(d.u.ad.dephault / 65536.0);
    case PF_Param_CHECKBOX: return ParamValue::scalar(d.u.bd.dephault ? 1 : 0);
    case PF_Param_FLOAT_SLIDER: return ParamValue::scalar(d.u.fs_d.dephault);
    case PF_Param_SLIDER: return ParamValue::scalar(d.u.sd.dephault);
    case PF_Param_FIX_SLIDER: return ParamValue::scalar(d.u.fd.dephault / 65536.0);
    default: return {};
    }
}

bool Apply(const Param& p, const Value& v, ParamValue& effect, int width, int height, std::string& error) {
    if (p.type == kDouble || p.type == kBool) {
        // A bad value is refused and `effect` is left as it was, so the caller's copy keeps its
        // old value and `error` explains why.
        if (!std::isfinite(v.number)) {
            error = "\"" + p.name + "\" takes a finite number, not " + Cli::FormatNumber(v.number);
            return false;
        }
    }
    if (p.type == kColor) {
        for (float c : v.rgb)
            if (!std::isfinite(c)) {
                error = "\"" + p.name + "\" takes a colour of finite channels";
                return false;
            }
    }
    switch (p.role) {
    case Role::Popup: {
        const int choice = Cli::MatchChoice(p.choices, v.text);
        // A result of 0 means neither the text nor a number matched; choices count from 1.
        if (choice == 0) {
            std::string list;
            for (const std::string& c : p.choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
            error = "\"" + p.name + "\" has no choice \"" + v.text + "\": expected one of " + list +
                    " or a number from 1 to " + std::to_string(p.choices.size());
            return false;
        }
        effect.c[0] = choice;
        return true;
    }
    case Role::Color:
        // {alpha, red, green, blue}: the alpha stays as it is.
        for (int k = 0; k < 3; ++k) effect.c[size_t(k) + 1] = channel(v.rgb[k]);
        return true;
    case Role::ColorAlpha: effect.c[0] = channel(v.number); return true;
    case Role::PointX:
    case Role::PointY: {
        const bool x = p.role == Role::PointX;
        // As "X%,Y%" reaches `tqfill`: percent, then a part of the layer.
        const double pixels = v.number * 100.0 / 100.0 * (x ? width : height);
        // The host holds points as 16.16 fixed numbers.
        if (std::fabs(pixels) >= 32767.0) {
            error = "\"" + p.name + "\" is " + Cli::FormatNumber(v.number) + " of the layer, beyond 32767 pixels";
            return false;
        }
        effect.c[x ? 0 : 1] = pixels;
        return true;
    }
    case Role::Angle:
    case Role::Slider: {
        // The 0..1 value is spread over low..high, tidied, then clamped to the valid range. On a
        // 0..100 slider, 0.3 gives 30.000000000000004, which tidies to 30. An angle of 0.5 gives
        // 180 degrees.
        const double value = tidy(p.low + v.number * (p.high - p.low));
        effect.c[0] = std::fmin(std::fmax(value, p.validMin), p.validMax);
        return true;
    }
    // Any value from 0.5 up turns the box on; smaller and negative values turn it off.
    case Role::Checkbox: effect.c[0] = v.number >= 0.5 ? 1 : 0; return true;
    }
    return false;
}

Value Report(const Param& p, const ParamValue& effect, int width, int height) {
    Value v;
    switch (p.role) {
    case Role::Popup: {
        // A stored choice outside 1..count is reported as its number in digits, not as a name.
        const int choice = static_cast<int>(effect.c[0]);
        v.text =
            choice >= 1 && size_t(choice) <= p.choices.size() ? p.choices[size_t(choice) - 1] : std::to_string(choice);
        break;
    }
    case Role::Color:
        for (int k = 0; k < 3; ++k) v.rgb[k] = static_cast<float>(effect.c[size_t(k) + 1] / 255.0);
        break;
    case Role::ColorAlpha: v.number = effect.c[0] / 255.0; break;
    // Divides by the layer size that Apply multiplied by, so 480 pixels on a 1920-pixel width
    // reads back as 0.25; a zero size gives 0.
    case Role::PointX: v.number = width > 0 ? effect.c[0] / width : 0; break;
    case Role::PointY: v.number = height > 0 ? effect.c[1] / height : 0; break;
    case Role::Angle:
    // When low equals high no spread is possible, so 0 is reported rather than a division by zero.
    case Role::Slider: v.number = p.high != p.low ? (effect.c[0] - p.low) / (p.high - p.low) : 0; break;
    case Role::Checkbox: v.number = effect.c[0] != 0 ? 1 : 0; break;
    }
    return v;
}

} // namespace Tavrolin::Fill::Frei0r
