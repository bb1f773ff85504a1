// The screen and background passes through their real programs: texels in,
// float pixels read back, compared with the arithmetic the passes stand for.

#include "gl/BackgroundRender.h"
#include "gl/ScreenRender.h"

#include "support/CaptureStdout.h"
#include "support/GLCallRecorder.h"
#include "support/GLTestContext.h"

#include <glbinding/gl/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace gl;

namespace Tavrolin::Fill {
namespace {

using Texel = std::array<float, 4>;
using Test::CaptureStdout;
using Test::GLCallRecorder;
using Test::makeTestContextCurrent;
using Test::sharedTestContext;

// The multiplier for a 16-bit host whose full value is 32768. 65535 / 32768 ≈ 1.99997, so full
// scale 1.0 divided by it is 32768/65535 ≈ 0.500008.
constexpr float kMultiplier16 = 65535.0f / 32768.0f;

// Makes a 1 x 1 RGBA32F texture holding one texel. Nearest filters are set because GL's default
// minification filter uses mipmaps, and a texture with only level 0 would be incomplete.
GLuint floatTexture(const Texel& texel) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_NEAREST));
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA32F), 1, 1, 0, GL_RGBA, GL_FLOAT, texel.data());
    // Unbinds so that the texture binding is left at 0.
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A 1x1 float target, so the programs' results are not rounded to 8 bits.
struct FloatTarget {
    // The member initialiser makes the texture before the constructor body attaches it.
    GLuint texture = floatTexture({0, 0, 0, 0});
    GLuint framebuffer = 0;
    // Leaves its frame buffer bound with a 1 x 1 viewport.
    FloatTarget() {
        glGenFramebuffers(1, &framebuffer);
        bind();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~FloatTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    void bind() const {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The viewport matches the single pixel, so a draw into this target covers exactly that
        // pixel.
        glViewport(0, 0, 1, 1);
    }
    Texel read() const {
        // Filled with -1 so that a read which writes nothing cannot pass for a real zero result.
        Texel out{-1, -1, -1, -1};
        bind();
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Reads floats from the float attachment, so results keep enough precision for the 1e-6
        // comparisons.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, out.data());
        return out;
    }
};

template <typename Pass>
Texel drawThrough(Pass& pass, const Texel& texel, float multiplier) {
    FloatTarget target;
    const GLuint source = floatTexture(texel);
    target.bind();
    pass.draw(source, multiplier);
    const Texel out = target.read();
    glDeleteTextures(1, &source);
    return out;
}

void expectNear(const Texel& got, const Texel& want) {
    // The absolute tolerance is 1e-6, so float results must match the hand-worked values almost
    // exactly.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << "component " << k;
}

class PassTest : public Test::GLTest {};

// Expected values worked by hand from the passes' meaning: the screen pass
// takes premultiplied (r, g, b, a) to straight (a, r/a, g/a, b/a) / m.
struct ScreenCase {
    const char* name;
    Texel in;
    float multiplier;
    Texel out;
};

TEST_F(PassTest, ScreenRenderTakesPremultipliedColourToTheHostArrangement) {
    // (0.25, 0.5, 0.125, 0.5) with m = 1 gives a = 0.5, r = 0.25/0.5 = 0.5, g = 1 and b = 0.25.
    // Zero alpha gives all zeros. Opaque white with the 16-bit multiplier gives 1/m = 32768/65535
    // in each component.
    const ScreenCase cases[] = {
        {"half transparent", {0.25f, 0.5f, 0.125f, 0.5f}, 1.0f, {0.5f, 0.5f, 1.0f, 0.25f}},
        {"zero alpha whatever the colour", {0.3f, 0.6f, 0.9f, 0.0f}, 1.0f, {0, 0, 0, 0}},
        {"opaque white, 16-bit",
         {1, 1, 1, 1},
         kMultiplier16,
         {32768.0f / 65535, 32768.0f / 65535, 32768.0f / 65535, 32768.0f / 65535}},
        {"opaque", {0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, {1.0f, 0.2f, 0.4f, 0.6f}},
    };
    ScreenRender pass;
    for (const ScreenCase& row : cases) {
        SCOPED_TRACE(row.name);
        expectNear(drawThrough(pass, row.in, row.multiplier), row.out);
    }
}

// The background pass: host (a, r, g, b) times m, to premultiplied (r, g, b, a).
TEST_F(PassTest, BackgroundRenderTakesTheHostArrangementToPremultipliedColour) {
    BackgroundRender pass;
    // First: (a, r, g, b) = (0.5, 0.5, 1, 0.25) gives r = 0.25, g = 0.5, b = 0.125, a = 0.5.
    // Second: times m, h becomes 1, so a = 1, r = 1, g = 0, b = 0.5.
    expectNear(drawThrough(pass, {0.5f, 0.5f, 1.0f, 0.25f}, 1.0f), {0.25f, 0.5f, 0.125f, 0.5f});
    const float h = 32768.0f / 65535; // a 16-bit host's 32768
    expectNear(drawThrough(pass, {h, h, 0, h / 2}, kMultiplier16), {1.0f, 0.0f, 0.5f, 1.0f});
}

TEST_F(PassTest, BackgroundRenderUndoesScreenRender) {
    ScreenRender screen;
    BackgroundRender background;
    const Texel texels[] = {{0.25f, 0.5f, 0.125f, 0.5f}, {0.1f, 0.05f, 0.0f, 0.2f}, {0.9f, 0.3f, 0.6f, 1.0f}};
    for (float multiplier : {1.0f, kMultiplier16}) {
        for (const Texel& texel : texels) {
            // The screen output goes into middle's float texture, which the background pass then
            // reads into last. The texels cover alpha 0.5, 0.2 and 1 under both multipliers.
            FloatTarget middle, last;
            const GLuint source = floatTexture(texel);
            middle.bind();
            screen.draw(source, multiplier);
            last.bind();
            background.draw(middle.texture, multiplier);
            expectNear(last.read(), texel);
            glDeleteTextures(1, &source);
        }
    }
}

TEST_F(PassTest, ASecondDrawMakesNoNewVertexArrayOrBuffer) {
    ScreenRender pass;
    drawThrough(pass, {0, 0, 0, 1}, 1.0f);
    const unsigned int array = pass.vertexArray(), buffer = pass.vertexBuffer();
    EXPECT_NE(array, 0u);
    EXPECT_NE(buffer, 0u);
    // Recording starts after the first draw, so only the second draw counts.
    GLCallRecorder recorder;
    drawThrough(pass, {0, 0, 0, 1}, 1.0f);
    EXPECT_EQ(recorder.count("glGenVertexArrays"), 0u);
    EXPECT_EQ(recorder.count("glGenBuffers"), 0u);
    EXPECT_EQ(recorder.count("glDrawArrays"), 1u);
    EXPECT_EQ(pass.vertexArray(), array);
    // What a draw leaves: its program in use, no vertex array, no buffer.
    GLint program = 0, boundArray = -1, boundBuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
    EXPECT_EQ(static_cast<GLuint>(program), pass.shader().program());
    EXPECT_EQ(boundArray, 0);
    EXPECT_EQ(boundBuffer, 0);
}

// Vertex arrays are not shared: a pass used in a second context of the share
// group needs one of its own there, and still draws the right colour.
TEST_F(PassTest, APassDrawsRightInASecondContextWithAVertexArrayOfItsOwn) {
    ScreenRender pass;
    expectNear(drawThrough(pass, {0.25f, 0.5f, 0.125f, 0.5f}, 1.0f), {0.5f, 0.5f, 1.0f, 0.25f});
    const unsigned int firstArray = pass.vertexArray();
    std::thread other([&] {
        std::unique_ptr<AEOpenGLContext> second;
        {
            CaptureStdout quiet;
            second = std::make_unique<AEOpenGLContext>(&sharedTestContext());
        }
        ASSERT_TRUE(second->isValid());
        // The first draw in this context must make one vertex array and nothing else.
        GLCallRecorder recorder;
        expectNear(drawThrough(pass, {0.25f, 0.5f, 0.125f, 0.5f}, 1.0f), {0.5f, 0.5f, 1.0f, 0.25f});
        EXPECT_EQ(recorder.count("glGenVertexArrays"), 1u);
        EXPECT_EQ(recorder.count("glGenBuffers"), 0u); // buffers are shared
        EXPECT_EQ(recorder.count("glLinkProgram"), 0u); // and programs
        setCurrentContextBinding(GLContextBinding{});
    });
    other.join();
    makeTestContextCurrent();
    // Back in the first context the pass uses its first vertex array again, and vertexArray()
    // reports that one.
    GLCallRecorder recorder;
    expectNear(drawThrough(pass, {0.25f, 0.5f, 0.125f, 0.5f}, 1.0f), {0.5f, 0.5f, 1.0f, 0.25f});
    EXPECT_EQ(recorder.count("glGenVertexArrays"), 0u);
    EXPECT_EQ(recorder.count("glDrawArrays"), 1u); // the draw was recorded
    EXPECT_EQ(pass.vertexArray(), firstArray);
}

TEST_F(PassTest, ProgramTextsHaveTheirFixedLengthsAndBindings) {
    ScreenRender screen;
    BackgroundRender background;
    // The four program texts' lengths are pinned, so any edit to a shader's text changes these
    // numbers.
    EXPECT_EQ(screen.shader().vertexSource().size(), 133u);
    EXPECT_EQ(screen.shader().fragmentSource().size(), 403u);
    EXPECT_EQ(background.shader().vertexSource().size(), 126u);
    EXPECT_EQ(background.shader().fragmentSource().size(), 386u);
    // shader() gives a const reference, so it is cast to call useProgram and look up attributes.
    // position must be at location 0 and input_uv at 1.
    OpenglShader& built = const_cast<OpenglShader&>(screen.shader());
    built.useProgram();
    EXPECT_EQ(built.getAttributeLocation("position"), 0);
    EXPECT_EQ(built.getAttributeLocation("input_uv"), 1);
}

} // namespace
} // namespace Tavrolin::Fill
