#pragma once

// The fill scene in GoogleTest: a frame checked against the model with the
// first wrong pixels as failures, and rows of scenes as parameterised tests,
// one test per scene named by it.
//
//   class Fills : public ::testing::TestWithParam<FillScene> {};
//   TEST_P(Fills, DrawTheModel) { GetParam().applyTo(host); ...; ExpectFrameMatches(GetParam(), host); }
//   INSTANTIATE_TEST_SUITE_P(Every, Fills, ::testing::ValuesIn(EveryFillAndBlend(base)), SceneTestName);

#include <gtest/gtest.h>

#include <string>

#include "support/FillScene.h"

namespace Tavrolin::Fill {
class HeadlessHost;
} // namespace Tavrolin::Fill

namespace Tavrolin::Fill::Test {

// Every pixel of the host's output against the model over its input (see
// CompareFrame); each of the first few wrong pixels is a failure of the
// running test, as is a frame with no pixel. Returns how many were wrong.
int ExpectFrameMatches(const FillScene& scene, HeadlessHost& host, int tolerance = 2);

// A test name from the scene's name: every character other than a letter or
// a digit becomes '_'; an empty name becomes the row's index.
std::string SceneTestName(const ::testing::TestParamInfo<FillScene>& row);

} // namespace Tavrolin::Fill::Test
