// The frames the benchmark renders: a layer picture and four fills laid out
// for the layer's size, as the test kit's fill scenes (applied to the host by
// parameter name, checked against the pixel model).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/FillScene.h"

namespace Tavrolin::Fill::Bench {

// "Solid", "Linear2", "Radial11", "Sweep4": the fill type and its stops.
const std::vector<std::string>& SceneNames();
// One of them over a layer of `width` x `height`; blend modes 0-based.
Test::FillScene MakeScene(const std::string& fill, int blendMode, int width, int height);

// The layer: straight alpha-first 8-bit pixels, rows `rowbytes` apart. The
// left three quarters are opaque; of the last quarter the top half has alpha
// 224 and the bottom half is fully transparent. Red grows to the right,
// green downward, blue alternates in 32-pixel squares.
void PaintLayer(std::uint8_t* argb, std::size_t rowbytes, int width, int height);

} // namespace Tavrolin::Fill::Bench
