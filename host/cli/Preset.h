// A look kept in a file: parameter values and keys by parameter name, each
// value written as on the command line ("Color 1": "#FFD000", "Gradient
// Start": "0%,0%"), so that a preset reads like the -s and -k options it
// stands for:
//
//   {
//     "values": { "Fill Type": "Radial Gradient", "Color 1": "steelblue" },
//     "keys": { "Radial Radius": [ { "time": 0, "value": "10" },
//                                  { "time": 2, "value": "300" } ] }
//   }
//
// Values may also be JSON numbers or true/false (a number as its text, a
// boolean as on/off). Reading checks the file's shape only; the names and
// values are read against the module's parameters as -s and -k are.
#pragma once

#include <string>
#include <vector>

namespace Tavrolin::Fill::Cli {

struct Look {
    struct Value {
        std::string name, text;
        std::string where; // "FILE: values: \"NAME\"", for messages
    };
    struct Key {
        std::string name;
        double seconds = 0;
        std::string text;
        std::string where;
    };
    std::vector<Value> values;
    std::vector<Key> keys;
};

// The look in the JSON file at `path`. Throws FileError when it cannot be
// read and UsageError naming the file, the member and the value when its
// shape is wrong.
Look ReadPreset(const std::string& path);

// The preset file's text for `look`, in the order given: what ReadPreset
// reads back as the same look.
std::string PresetText(const Look& look);

} // namespace Tavrolin::Fill::Cli
