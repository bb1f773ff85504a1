#pragma once

#include <string>

namespace Tavrolin::Fill::Bench {

// The cost of a 1920 x 1080 frame through `ffmpeg -vf frei0r` (tqfill.so
// from `frei0rFolder`) against a render-only frame of the same fill in this
// process, measured in turns; prints both and their ratio. The module at
// `modulePath` is set up already.
void PrintFrei0rPaired(const std::string& modulePath, const std::string& frei0rFolder);

} // namespace Tavrolin::Fill::Bench
