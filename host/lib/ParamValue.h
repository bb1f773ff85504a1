// A parameter's value as a person or a test gives it, apart from the host
// that stores it: the command line's grammar and the frei0r mapping make
// values without loading a module.
#pragma once

#include <array>

#include "sdk/PFTypes.h"

namespace Tavrolin::Fill {

// A parameter value in user units: scalar types use c[0] (pop-up choice
// 1-based, checkbox 0/1, slider, fixed and float slider values, angle in
// degrees); points c[0], c[1] (and c[2] for 3D) in layer pixels; colours
// c = {alpha, red, green, blue} in 0..255.
struct ParamValue {
    std::array<double, 4> c{};

    static ParamValue scalar(double v) { return {{v, 0, 0, 0}}; }
    static ParamValue point(double x, double y) { return {{x, y, 0, 0}}; }
    static ParamValue point3(double x, double y, double z) { return {{x, y, z, 0}}; }
    static ParamValue color(PF_Pixel8 p) { return {{double(p.alpha), double(p.red), double(p.green), double(p.blue)}}; }
};

} // namespace Tavrolin::Fill
