// The fill program's text, assembled without any GL context. The expected
// texts are written out here piece by piece; the three lines that keep the
// program's math defined where it would not be (the zero-length linear
// gradient, the radial focal point and zero radius, the sweep centre) are
// marked "defined value".

#include <gtest/gtest.h>

#include <string>

#include "render/FinalRender.h"

namespace Tavrolin::Fill {
namespace {

// All 24 texts begin with this. ufrag packs nine floats as extent, strokeMult, tex_type,
// complexPoint, radius, numColors, alpha, in the order the GL test reads back. The comparison is
// exact, so the space before the strokeMult define matters.
const std::string kHeader =
    "#version 330\n"
    "uniform sampler2D videoTexture;\n"
    "uniform float multiplier16bit;\n"
    "out vec4 colour;\n"
    "in vec2 vtcoord;\n"
    "uniform vec3 ufrag[3];\n"
    "#define extent ufrag[0].xy\n"
    " #define strokeMult ufrag[0].z\n"
    "#define tex_type ufrag[1].x\n"
    "#define complexPoint ufrag[1].yz\n"
    "#define radius ufrag[2].x\n"
    "#define numColors (int(ufrag[2].y))\n"
    "#define alpha ufrag[2].z\n"
    "vec4 swapChannel(vec4 color) {return vec4(color.g, color.b, color.a, color.r);}\n"
    "uniform vec4 ucolors[11];\n";
// Only the gradient texts declare the stop positions; the solid text leaves them out.
const std::string kStops = "uniform float ucolorStops[11];\n";
// The layer holds host channels A, R, G, B in R, G, B, A. swapChannel returns (g, b, a, r), which
// puts red, green, blue, alpha back in place.
const std::string kOpening =
    "void main(){\n"
    "   vec4 baseColor = swapChannel(texture(videoTexture, vtcoord));\n";
// The fill alpha is scaled by the layer alpha, then composited with BlendFunc weighted by layer
// alpha. Over a fully transparent pixel both color.a and frag_alpha are 0, which is why the GL
// test checks only alpha there.
const std::string kComposite =
    "   color.a *= baseColor.a;\n"
    "   float frag_alpha =  color.a + baseColor.a * (1.0 - color.a);\n"
    "\tcolour = vec4((1.0 - color.a / frag_alpha) * baseColor.rgb + color.a / frag_alpha * ((1.0 - baseColor.a) * "
    "color.rgb + baseColor.a * BlendFunc(baseColor.rgb, color.rgb)), frag_alpha);\n";
// The output is premultiplied, then scaled by multiplier16bit, which the GL test reads as 1.0.
const std::string kClosing =
    "\tcolour = vec4(colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a) * multiplier16bit;\n"
    "}";
// Eight tabs; indentation is part of the compared text.
const std::string kTabs = "\t\t\t\t\t\t\t\t";

// Positions and texture coordinates pass straight through, so one vertex text serves every fill
// and blend.
TEST(FinalRenderText, VertexTextIsTheSameForEveryFill) {
    EXPECT_EQ(FinalRender::vertexSource(),
              "#version 330\n"
              "in vec3 avertex;\n"
              "in vec2 atcoord;\n"
              "out vec2 vtcoord;\n"
              "uniform vec2 viewPort;\n"
              "void main() {\n"
              "   vtcoord = atcoord;\n"
              "   gl_Position = vec4(avertex.x, avertex.y, 0.0, 1.0);\n"
              "}");
}

// The fill pieces, each from the line after `main`'s opening to the composite.
const std::string kSolidFill = "vec4 color = ucolors[0];\n";
// With start (100, 50) and end (300, 50), r is (−200, 0). At pixel (200, 50) dist is 20000 / 200 =
// 100, and dist/rl = 0.5, halfway along.
const std::string kLinearFill =
    std::string("vec2 pt = gl_FragCoord.xy;\n") + "vec2 r = complexPoint - extent;\n" + " " + kTabs +
    " float rl = length(r);\n" + " " + kTabs + " float dist = dot(complexPoint - pt, r) / rl;\n" + " " + kTabs +
    " vec4 color = ucolors[0]; \n" + kTabs + " for (int i=1; i<numColors; ++i) {\n" +
    // defined value: start and end in one point give the last colour
    kTabs + " color = mix(color, ucolors[i], smoothstep(ucolorStops[i-1], ucolorStops[i], " +
    "(rl > 0.0 ? dist/rl : 1.0)));}\n";
// t is the distance from the focal point over the length from the focal point through the pixel to
// the circle, capped at 1.
const std::string kRadialFill =
    std::string("vec2 pt = gl_FragCoord.xy;\n") + "vec2 focal = extent;\n" + " " + kTabs +
    " vec2 center = complexPoint;\n" + " " + kTabs + " vec2 fd = focal - center;\n" + " " + kTabs +
    " vec2 d = focal - pt;\n" + " " + kTabs + " vec2 dn = normalize(vec2(-d.y, d.x));\n" + " " + kTabs +
    " float center_to_line_dist = dot(fd, dn) / length(dn);\n" + " " + kTabs +
    " float fd_on_proj_d_dist = dot(fd, d) / length(d);\n" +
    // defined value: no square root of a negative number
    " " + kTabs + " float cut_line_length = sqrt(max(0.0, radius * radius - center_to_line_dist * " +
    "center_to_line_dist)) + fd_on_proj_d_dist;\n" + " " + kTabs + " vec4 color = ucolors[0];\n" + " " + kTabs +
    " for (int i=1; i<numColors; ++i) {\n" +
    // defined value: t = 0 at the focal point, the last colour for radius 0
    kTabs + " color = mix(color, ucolors[i], smoothstep(ucolorStops[i-1], ucolorStops[i], " +
    "(radius > 0.0 ? (length(d) > 0.0 ? min(1.0, length(d)/cut_line_length ) : 0.0) : 1.0))); }\n";
// 0.15915494309 is 1/(2π), so index is the angle in turns. The fract step maps −0.25 to 0.75,
// giving t in [0, 1) around the centre.
const std::string kSweepFill =
    std::string("vec2 pt = gl_FragCoord.xy;\n") + "vec2 sweep = (pt - complexPoint);\n" +
    // defined value: t = 0 at the centre
    " " + kTabs +
    "highp float index = (sweep.x == 0.0 && sweep.y == 0.0) ? 0.0 : " + "atan(sweep.y, sweep.x) * 0.15915494309; \n" +
    " " + kTabs + "vec4 color = ucolors[0];\n" + " " + kTabs + "for (int i=1; i<numColors; ++i) {\n" + kTabs +
    "color = mix(color, ucolors[i], smoothstep(ucolorStops[i-1], ucolorStops[i], " +
    "clamp(index - floor(index), 0.0, 1.0)));\n" + " }\n";

// The blend functions by mode; Replace has Normal's.
const std::string kNormalBlend = "vec3 BlendFunc(vec3 base, vec3 blend) {return blend; }\n";
const std::string kMultiplyBlend = "vec3 BlendFunc(vec3 base, vec3 blend){return base * blend; }\n";
const std::string kAddBlend = "vec3 BlendFunc(vec3 base, vec3 blend){return min(base + blend, vec3(1.0)); }\n";
const std::string kScreenBlend =
    "float BlendScreenf(float base, float blend) \t\t{ return 1.0 - ((1.0 - base) * (1.0 - blend));}\n"
    "vec3 BlendFunc(vec3 base, vec3 blend){return "
    "vec3(BlendScreenf(base.r,blend.r),BlendScreenf(base.g,blend.g),BlendScreenf(base.b,blend.b)); }\n";
const std::string kOverlayBlend =
    "float BlendOverlayf(float base, float blend) \t\t{ return "
    "base<0.5?(2.0*base*blend):(1.0-2.0*(1.0-base)*(1.0-blend));}\n"
    "vec3 BlendFunc(vec3 base, vec3 blend){return "
    "vec3(BlendOverlayf(base.r,blend.r),BlendOverlayf(base.g,blend.g),BlendOverlayf(base.b,blend.b)); }\n";
// Replace uses Normal's BlendFunc, and this line overwrites the composite with the fill colour
// itself.
const std::string kReplaceLine = "\tcolour = color;\n";

// Finding no "pt" shows the solid text never reads the fragment coordinate.
TEST(FinalRenderText, SolidNormal) {
    const std::string expected = kHeader + kNormalBlend + kOpening + kSolidFill + kComposite + kClosing;
    const std::string text = FinalRender::fragmentSource(FinalRender::kSolidColor, FinalRender::kNormal);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.find("ucolorStops"), std::string::npos);
    EXPECT_EQ(text.find("pt"), std::string::npos);
}

TEST(FinalRenderText, LinearMultiply) {
    EXPECT_EQ(FinalRender::fragmentSource(FinalRender::kLinearGradient, FinalRender::kMultiply),
              kHeader + kStops + kMultiplyBlend + kOpening + kLinearFill + kComposite + kClosing);
}

TEST(FinalRenderText, RadialReplace) {
    EXPECT_EQ(FinalRender::fragmentSource(FinalRender::kRadialGradient, FinalRender::kReplace),
              kHeader + kStops + kNormalBlend + kOpening + kRadialFill + kComposite + kReplaceLine + kClosing);
}

TEST(FinalRenderText, SweepOverlay) {
    EXPECT_EQ(FinalRender::fragmentSource(FinalRender::kSweepGradient, FinalRender::kOverlay),
              kHeader + kStops + kOverlayBlend + kOpening + kSweepFill + kComposite + kClosing);
}

// All 24 texts, each assembled here from the pieces above.
TEST(FinalRenderText, EveryFillAndBlendMode) {
    // Both arrays are indexed by FinalRender's 0-based codes: solid, linear, radial, sweep, and
    // Normal, Multiply, Add, Screen, Overlay, Replace.
    const std::string fills[FinalRender::kFillTypeCount] = {kSolidFill, kLinearFill, kRadialFill, kSweepFill};
    const std::string blends[FinalRender::kBlendModeCount] = {kNormalBlend, kMultiplyBlend, kAddBlend,
                                                              kScreenBlend, kOverlayBlend,  kNormalBlend};
    for (int fill = 0; fill < FinalRender::kFillTypeCount; ++fill)
        for (int mode = 0; mode < FinalRender::kBlendModeCount; ++mode) {
            const std::string expected = kHeader + (fill == FinalRender::kSolidColor ? "" : kStops) + blends[mode] +
                                         kOpening + fills[fill] + kComposite +
                                         (mode == FinalRender::kReplace ? kReplaceLine : "") + kClosing;
            EXPECT_EQ(FinalRender::fragmentSource(fill, mode), expected) << "fill " << fill << ", blend " << mode;
        }
}

// Fill 4 and −1 lie outside the fills, and blend 6 and 99 outside the blends. Each call, whichever
// argument is out of range, must give Solid Color with Normal.
TEST(FinalRenderText, ValuesOutsideTheTablesAreTheFirstEntry) {
    // Solid Color with Normal, assembled from the pieces, not asked of the generator.
    const std::string first = kHeader + kNormalBlend + kOpening + kSolidFill + kComposite + kClosing;
    EXPECT_EQ(FinalRender::fragmentSource(4, 0), first);
    EXPECT_EQ(FinalRender::fragmentSource(-1, 6), first);
    EXPECT_EQ(FinalRender::fragmentSource(0, 99), first);
}

} // namespace
} // namespace Tavrolin::Fill
