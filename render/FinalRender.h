#pragma once

// The fill renderer: the fill type and blend mode that select the fill
// program, the gradient geometry in frame pixels and the colour stops ordered
// by position. prepare() reads the parameters of one frame, draw() renders it.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/FullFrameQuad.h"
#include "math/Color.h"
#include "math/Vec2.h"
#include "sdk/PFRecords.h"

namespace Tavrolin::Fill {

class OpenglShader;

class FinalRender {
public:
    // Fill types and blend modes, as the two pop-ups number their entries.
    enum FillType { kSolidColor = 0, kLinearGradient = 1, kRadialGradient = 2, kSweepGradient = 3 };
    enum BlendMode { kNormal = 0, kMultiply = 1, kAdd = 2, kScreen = 3, kOverlay = 4, kReplace = 5 };
    static constexpr int kFillTypeCount = 4;
    static constexpr int kBlendModeCount = 6;
    // The length of the program's colour arrays: the most stops there are.
    static constexpr std::size_t kMaxStops = 11;

    struct Point2f {
        float x = 0.0f;
        float y = 0.0f;
    };

    // No GL call: the object may be made before any context exists.
    FinalRender();
    // Deletes the programs, the buffer and the current context's vertex array
    // (those of other contexts go with them); needs a context of the share
    // group to be current.
    ~FinalRender();
    FinalRender(const FinalRender&) = delete;
    FinalRender& operator=(const FinalRender&) = delete;

    // Reads every parameter at the current time. A change of fill type or
    // blend mode puts the program aside (see mKeptShaders) and leaves none
    // current, so that the next draw takes the one of the new settings.
    void prepare(PF_InData* in_data, PF_OutData* out_data);
    // Adds a stop; a stop at a position already present replaces its colour.
    void insertColorRecord(float stop, const Color& color);
    // Takes the program object for the current settings when there is none:
    // the one kept from an earlier frame with these settings, else a new one.
    // No GL call: a new one is compiled at its first use.
    void buildShader();
    // Draws the fill over `texture` into the bound target (viewport and
    // blending set by the caller).
    void draw(unsigned int texture, float multiplier, Vec2 size);

    // The program texts for a fill type and blend mode.
    static std::string vertexSource();
    static std::string fragmentSource(int fillType, int blendMode);

    int fillType() const { return mFillType; }
    int blendMode() const { return mBlendMode; }
    Point2f extent() const { return mExtent; }
    double radius() const { return mRadius; }
    Point2f complexPoint() const { return mComplexPoint; }
    const std::map<float, std::size_t>& stopIndex() const { return mStopIndex; }
    const std::vector<Color>& colors() const { return mColors; }
    const OpenglShader* shader() const { return mShader.get(); }

private:
    void keepShader();

    unsigned int mVertexArray;
    unsigned int mVertexBuffer;
    std::unique_ptr<OpenglShader> mShader;
    // The programs of other settings, by fillType * kBlendModeCount +
    // blendMode: at most one for each of the 24, so switching back is free.
    // Deleting a program and linking another, frame after frame, grows some
    // drivers' memory without bound (zink keeps ~300 KB per deleted link).
    std::map<int, std::unique_ptr<OpenglShader>> mKeptShaders;
    int mFillType;
    int mBlendMode;
    Point2f mExtent;
    double mRadius;
    Point2f mComplexPoint;
    std::map<float, std::size_t> mStopIndex;
    std::vector<Color> mColors;
    // The quad, with a vertex array per context that draws; mVertexArray and
    // mVertexBuffer tell its names (the array of the context that drew last).
    FullFrameQuad mQuad;
};

} // namespace Tavrolin::Fill
