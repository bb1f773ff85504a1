// The effect's parameters as frei0r hosts can set them. frei0r knows only
// doubles, booleans, colours (RGB, 0 to 1), positions and strings; GStreamer
// refuses doubles outside 0 to 1 and MLT never passes a position. So:
//
//   pop-up          a string: its choice text in any case, or its 1-based number
//   colour          a colour; one outside any group (whose alpha the effect
//                   uses: Solid Color) adds a double "NAME Alpha", 0 to 1
//   slider          a double: 0 and 1 are the ends of the slider's range,
//                   values past them reach the valid range
//   angle           a double: 0 to 1 is 0 to 360 degrees
//   point           two doubles "NAME X" and "NAME Y": 0 to 1 of the layer's
//                   width and height (X%,Y% divided by 100)
//   checkbox        a boolean
//
// in the order the effect registers its parameters, named as it names them.
// The layer and the group records hold no value and have no frei0r twin.
// Text in, values out: no module, so that `tqfill params` and the tests use
// the same mapping as the filter.
#pragma once

#include <string>
#include <vector>

#include "host/lib/ParamRecords.h"
#include "host/lib/ParamValue.h"

namespace Tavrolin::Fill::Frei0r {

// The frei0r parameter types this mapping gives (frei0r.h's numbers).
enum Type { kBool = 0, kDouble = 1, kColor = 2, kString = 4 };

const char* TypeName(int type);

// What part of the effect's parameter a frei0r parameter sets.
enum class Role { Popup, Color, ColorAlpha, Slider, Angle, PointX, PointY, Checkbox };

struct Param {
    std::string name; // the frei0r name
    int type = kDouble;
    Role role = Role::Slider;
    int effectIndex = 0; // the effect's parameter index
    // Sliders: the effect's value at 0 and at 1, and where values stop.
    double low = 0, high = 1, validMin = 0, validMax = 1;
    std::vector<std::string> choices; // pop-ups
    std::string mapping; // what the value means, for people
};

// The frei0r parameters of the effect's registered parameters, in order.
std::vector<Param> MapParams(const ParamRecords& records);

// A value as a frei0r host passes it: `number` for doubles and booleans,
// `rgb` for colours, `text` for strings.
struct Value {
    double number = 0;
    float rgb[3] = {0, 0, 0};
    std::string text;
};

// The effect's value of parameter `def` before anything is set, in the host's
// user units (points in pixels of a layer `width` x `height`).
ParamValue DefaultValue(const PF_ParamDef& def, int width, int height);

// Sets the part of `effect` that `param` maps. False, `effect` unchanged and
// the reason in `error`, for a value the parameter cannot take: a text that
// names no choice, a number that is not finite.
bool Apply(const Param& param, const Value& value, ParamValue& effect, int width, int height, std::string& error);

// The frei0r value of `effect` for `param`; Apply of it gives `effect` back.
Value Report(const Param& param, const ParamValue& effect, int width, int height);

} // namespace Tavrolin::Fill::Frei0r
