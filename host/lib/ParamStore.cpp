/*
 * Holds each parameter's registered record along with what a test sets on it: a fixed value,
 * keyframes by seconds, a layer world and stream flags. check refuses values the record's type
 * cannot hold, so valueAt can write them into a copy of the record without wrapping. valueAt takes
 * keys interpolated at the asked time, or else the fixed value, or else a point default scaled to
 * the input layer. Index 0 is the input layer, made by the constructor.
 */
#include "host/lib/ParamStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>

#include "host/lib/HostTypes.h"

namespace Tavrolin::Fill {

namespace {

// 16.16 fixed point: 1.0 is 65536, so 1.5 becomes 98304.
constexpr double kFixedOne = 65536.0;

// Both rounders round half away from zero, as lround does; the checks below
// keep their results within 32 bits, so the casts never wrap.
PF_Fixed fixed(double v) { return PF_Fixed(std::lround(v * kFixedOne)); }

A_long whole(double v) { return A_long(std::lround(v)); }

// Clamped before rounding: 300 gives 255 and 127.5 gives 128.
A_u_char channel(double v) { return A_u_char(std::lround(std::clamp(v, 0.0, 255.0))); }

bool fitsInt32(double rounded) { return rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX); }

// Reads only the components its type uses; types not listed keep the record's value as registered.
void applyValue(PF_ParamDef& def, const ParamValue& v) {
    switch (def.param_type) {
    case PF_Param_POPUP: def.u.pd.value = whole(v.c[0]); break;
    case PF_Param_CHECKBOX: def.u.bd.value = whole(v.c[0]); break;
    case PF_Param_SLIDER: def.u.sd.value = whole(v.c[0]); break;
    case PF_Param_FIX_SLIDER: def.u.fd.value = fixed(v.c[0]); break;
    case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = v.c[0]; break;
    case PF_Param_ANGLE: def.u.ad.value = fixed(v.c[0]); break;
    case PF_Param_COLOR:
        // c[0] to c[3] fill the pixel's fields in order, matching the alpha, red, green, blue
        // names that check uses.
        def.u.cd.value = PF_Pixel8{channel(v.c[0]), channel(v.c[1]), channel(v.c[2]), channel(v.c[3])};
        break;
    case PF_Param_POINT:
        def.u.td.x_value = fixed(v.c[0]);
        def.u.td.y_value = fixed(v.c[1]);
        break;
    case PF_Param_POINT_3D:
        // 3D points hold doubles, so they are stored without conversion and are not checked.
        def.u.point3d_d.x_value = v.c[0];
        def.u.point3d_d.y_value = v.c[1];
        def.u.point3d_d.z_value = v.c[2];
        break;
    default: break;
    }
}

// Pop-ups and checkboxes jump from key to key.
bool held(PF_ParamType type) { return type == PF_Param_POPUP || type == PF_Param_CHECKBOX; }

// Index 4 named "Size" gives parameter 4 "Size"; with an empty name only parameter 4.
std::string named(int index, const PF_ParamDef& def) {
    std::string s = "parameter " + std::to_string(index);
    const std::string name = ParamName(def);
    if (!name.empty()) s += " \"" + name + "\"";
    return s;
}

std::string text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

ParamStore::ParamStore() {
    Param layer;
    layer.def.param_type = PF_Param_LAYER;
    // The layer exists before the module adds anything, so the module's first parameter gets index
    // 1.
    layer.def.uu.id = 0;
    mParams.push_back(layer);
}

ParamStore::Param& ParamStore::at(int index) {
    if (index < 0 || index >= count()) throw HostError("no parameter " + std::to_string(index));
    return mParams[size_t(index)];
}

const ParamStore::Param& ParamStore::at(int index) const {
    if (index < 0 || index >= count()) throw HostError("no parameter " + std::to_string(index));
    return mParams[size_t(index)];
}

int ParamStore::add(const PF_ParamDef& def) {
    Param p;
    p.def = def;
    mParams.push_back(p);
    // Nothing is merged: a repeated name gets its own index, and FindParam gives the first
    // value-holding one.
    return count() - 1;
}

const PF_ParamDef& ParamStore::registered(int index) const { return at(index).def; }

int ParamStore::indexOf(const std::string& name) const { return FindParam(*this, name); }

// A value the record cannot hold would otherwise wrap (a point at 40000
// pixels turning into one at -25536) or reach lround with NaN.
void ParamStore::check(int index, const ParamValue& value) const {
    const PF_ParamDef& def = at(index).def;
    auto refuse = [&](const char* field, double v, const char* why) {
        throw HostError(named(index, def) + " cannot hold " + field + " = " + text(v) + ": " + why);
    };
    auto finite = [&](const char* field, double v) {
        if (!std::isfinite(v)) refuse(field, v, "not a finite number");
    };
    auto fixedField = [&](const char* field, double v) {
        finite(field, v);
        // Tests the same rounded product that fixed() will cast: 32767.99999 gives 2147483647 and
        // passes, while 32768 gives 2147483648 and is refused.
        if (!fitsInt32(std::round(v * kFixedOne)))
            refuse(field, v, "outside the 16.16 fixed-point range (-32768 to 32767.99998)");
    };
    auto integerField = [&](const char* field, double v) {
        finite(field, v);
        if (!fitsInt32(std::round(v))) refuse(field, v, "outside the 32-bit integer range");
    };
    switch (def.param_type) {
    case PF_Param_POPUP:
    case PF_Param_CHECKBOX:
    case PF_Param_SLIDER: integerField("value", value.c[0]); break;
    case PF_Param_FIX_SLIDER:
    case PF_Param_ANGLE: fixedField("value", value.c[0]); break;
    case PF_Param_POINT:
        fixedField("x", value.c[0]);
        fixedField("y", value.c[1]);
        break;
    case PF_Param_COLOR: {
        static const char* const kChannels[] = {"alpha", "red", "green", "blue"};
        // Colour channels only need to be finite, since channel() clamps them to 0..255 later.
        for (size_t i = 0; i < 4; ++i) finite(kChannels[i], value.c[i]);
        break;
    }
    default: break; // doubles hold anything; other records take no value
    }
}

void ParamStore::setValue(int index, const ParamValue& value) {
    check(index, value);
    Param& p = at(index);
    // A fixed value drops every key, so valueAt then returns it at every time.
    p.keys.clear();
    p.hasValue = true;
    p.value = value;
}

void ParamStore::setKeyframe(int index, double seconds, const ParamValue& value) {
    // A NaN key would break the ordering of the keys.
    if (!std::isfinite(seconds))
        throw HostError(named(index, at(index).def) + ": a key at " + text(seconds) + " seconds");
    // Checked before any write, so a refused value leaves the keys as they were; a key at the same
    // seconds replaces the old one.
    check(index, value);
    at(index).keys[seconds] = value;
}

PF_ParamDef ParamStore::valueAt(int index, A_long time, A_u_long timeScale, const PF_LayerDef* input,
                                bool inputShown) const {
    const Param& p = at(index);
    PF_ParamDef def = p.def;
    if (def.param_type == PF_Param_LAYER) {
        // Index 0 shows the input only when it is shown; other layers use the world set on them.
        // No world gives a zeroed layer.
        const PF_LayerDef* world = index == 0 ? (inputShown ? input : nullptr) : p.layer;
        def.u.ld = world ? *world : PF_LayerDef{};
        return def;
    }
    if (!p.keys.empty()) {
        // Time in seconds, with a scale of 0 read as 1: time 30 at scale 24 is 1.25 s.
        const double t = double(time) / double(timeScale ? timeScale : 1);
        auto after = p.keys.lower_bound(t);
        ParamValue v;
        // Before the first key the first key's value holds, and after the last key the last one's.
        if (after == p.keys.begin()) {
            v = after->second;
        } else if (after == p.keys.end()) {
            v = std::prev(after)->second;
        } else if (after->first == t) {
            v = after->second;
        } else {
            auto before = std::prev(after);
            if (held(def.param_type)) {
                // Pop-ups and checkboxes keep the earlier key's value until the next key.
                v = before->second;
            } else {
                // Keys 1 s at 10 and 2 s at 20, asked at 1.25 s: f = 0.25 and v = 12.5, which a
                // slider rounds to 13.
                const double f = (t - before->first) / (after->first - before->first);
                for (size_t i = 0; i < v.c.size(); ++i)
                    v.c[i] = before->second.c[i] + (after->second.c[i] - before->second.c[i]) * f;
            }
        }
        applyValue(def, v);
    } else if (p.hasValue) {
        applyValue(def, p.value);
    } else if (def.param_type == PF_Param_POINT && input) {
        // Registered defaults are percentages of the layer.
        const double x = def.u.td.x_dephault / kFixedOne / 100.0 * input->width;
        const double y = def.u.td.y_dephault / kFixedOne / 100.0 * input->height;
        applyValue(def, ParamValue::point(x, y));
    }
    // With no input, a point keeps its registered default.
    return def;
}

void ParamStore::setLayerWorld(int index, PF_LayerDef* world) {
    // Index 0 is refused; the input layer comes from valueAt's input argument instead.
    if (index <= 0 || index >= count()) throw HostError("no layer parameter " + std::to_string(index));
    mParams[size_t(index)].layer = world;
}

AEGP_DynStreamFlags ParamStore::streamFlags(int index) const { return at(index).streamFlags; }

// Flags are stored as given, with no check.
void ParamStore::setStreamFlags(int index, AEGP_DynStreamFlags flags) { at(index).streamFlags = flags; }

} // namespace Tavrolin::Fill
