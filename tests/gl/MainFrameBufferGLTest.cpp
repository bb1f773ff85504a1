// The main frame buffer on the real driver: what it creates and deletes
// (seen through the GL calls it makes), what its targets hold, and which
// context its frame buffers belong to.

#include "gl/AEOpenglMainFrameBuffer.h"
#include "gl/ScreenRender.h"
#include "math/Vec2.h"

#include "support/CaptureStdout.h"
#include "support/GLCallRecorder.h"
#include "support/GLTestContext.h"

#include <glbinding/gl/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace gl;

namespace Tavrolin::Fill {
namespace {

using Test::CaptureStdout;
using Test::GLCallRecorder;
using Test::makeTestContextCurrent;
using Test::sharedTestContext;

using Bytes = std::array<int, 4>;

// The bound read frame buffer's pixel (x, y), as bytes.
Bytes readPixel(int x, int y) {
    // Starts at zero, so a read that writes nothing gives transparent black. The caller must have
    // bound the frame buffer to read from, and GL counts y up from the bottom row.
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// A texture's level-0 texel (x, y) of a w-wide texture, as bytes.
Bytes texel(GLuint texture, int w, int h, int x, int y) {
    // Holds all of level 0 as tightly packed RGBA bytes, so w and h must be the texture's level-0
    // size, because glGetTexImage writes the whole level into this buffer.
    std::vector<unsigned char> all(static_cast<size_t>(w * h * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    // Unbinds so that no 2D texture is left bound on the active unit after the read.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Rows of w*4 bytes need no padding under the default pack alignment of 4, so texel (x, y)
    // starts at byte (y*w + x)*4. For x = 1, y = 1 in a 2-wide texture that is byte 12.
    const unsigned char* p = &all[static_cast<size_t>((y * w + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

// Allows one step either way because an 8-bit target rounds: a component of 0.5 is 127.5 before
// rounding and may come back as 127 or 128.
void expectBytesNear(const Bytes& got, const Bytes& want) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1) << "component " << k;
}

// Binds the frame buffer to both the read and draw targets and leaves it bound. It then returns
// the name of whatever is attached at colour attachment 0.
GLuint attachedColour(GLuint framebuffer) {
    GLint name = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    return static_cast<GLuint>(name);
}

// Each test gets its own instance (the shared one lives for the process).
class MainFrameBufferTest : public Test::GLTest {
protected:
    // Makes the test context current first, because a test may have run GL on another thread and
    // the buffer's objects are deleted through whatever context is current. The base TearDown runs
    // only after the buffer is gone.
    void TearDown() override {
        if (mBuffer) {
            makeTestContextCurrent();
            mBuffer->destory();
            mBuffer.reset();
        }
        Fill::Test::GLTest::TearDown();
    }
    // Builds the instance on first use, so a test that never calls fb() makes none and TearDown
    // skips it. This instance is separate from the shared one that mainFrameBuffer() returns.
    AEOpenglMainFrameBuffer& fb() {
        if (!mBuffer) mBuffer = std::make_unique<AEOpenglMainFrameBuffer>();
        return *mBuffer;
    }
    std::unique_ptr<AEOpenglMainFrameBuffer> mBuffer;
};

// Asks twice for the shared instance under a recorder. Both calls must return one pointer, no GL
// call may be recorded, and the instance must already carry a screen render.
TEST_F(MainFrameBufferTest, TheSharedInstanceIsOneObjectMadeWithoutGL) {
    GLCallRecorder recorder;
    AEOpenglMainFrameBuffer* first = AEOpenglMainFrameBuffer::mainFrameBuffer();
    EXPECT_EQ(AEOpenglMainFrameBuffer::mainFrameBuffer(), first);
    EXPECT_EQ(recorder.calls().size(), 0u);
    EXPECT_NE(first->screenRender(), nullptr);
}

TEST_F(MainFrameBufferTest, PrepareTwiceAtOneSizeCreatesOnceAndANewSizeDeletesFirst) {
    GLCallRecorder recorder;
    // A multisampled prepare makes three frame buffers (read back as framebuffer, resolve and
    // multisample) and one renderbuffer, the screen one.
    fb().prepare(8, 6, true);
    EXPECT_EQ(recorder.count("glGenFramebuffers"), 3u);
    EXPECT_EQ(recorder.count("glGenRenderbuffers"), 1u);
    EXPECT_NE(fb().framebuffer(), 0u);
    EXPECT_NE(fb().resolveFramebuffer(), 0u);
    EXPECT_NE(fb().multisampleFramebuffer(), 0u);
    const GLuint screen = fb().screenRenderbuffer();
    ASSERT_TRUE(glIsRenderbuffer(screen) == GL_TRUE);
    recorder.clear();
    // The same width and height make prepare return before any GL call.
    fb().prepare(8, 6, true);
    EXPECT_EQ(recorder.calls().size(), 0u);

    // Kept so the test can check that each old name is gone after the resize.
    const std::vector<GLuint> old = {fb().resolveFramebuffer(), fb().framebuffer(), fb().multisampleFramebuffer()};
    fb().prepare(9, 6, true);
    const std::vector<std::string> names = recorder.names();
    // Everything old goes before anything new is made.
    const auto firstGen = std::find(names.begin(), names.end(), "glGenFramebuffers");
    EXPECT_EQ(std::count(names.begin(), firstGen, "glDeleteFramebuffers"), 3);
    EXPECT_EQ(std::count(names.begin(), firstGen, "glDeleteRenderbuffers"), 1);
    EXPECT_FALSE(glIsRenderbuffer(screen) == GL_TRUE);
    for (GLuint name : old) EXPECT_FALSE(glIsFramebuffer(name) == GL_TRUE) << name;
    EXPECT_EQ(fb().width(), 9);
}

TEST_F(MainFrameBufferTest, PreparingTheSizeItAlreadyHasDoesNothing) {
    GLCallRecorder recorder;
    fb().prepare(0, 0, true); // a fresh object is 0 x 0 already
    EXPECT_EQ(recorder.calls().size(), 0u);
    EXPECT_EQ(fb().framebuffer(), 0u);
    // Preparing 4 x 4 single-sampled makes the object non-empty. The later call at the same size
    // with multisampling on is a no-op, so multisampling stays off and no multisample frame buffer
    // appears.
    fb().prepare(4, 4, false);
    recorder.clear();
    fb().prepare(4, 4, true); // the flag is ignored at the same size
    EXPECT_FALSE(fb().multisample());
    EXPECT_EQ(fb().multisampleFramebuffer(), 0u);
    EXPECT_EQ(recorder.calls().size(), 0u);
}

// Fills the screen renderbuffer with opaque white by hand, then draws nothing between beginDrawing
// and endDrawing. The output must still be transparent black in both corners, so endDrawing
// overwrites what was there.
TEST_F(MainFrameBufferTest, AnUndrawnFrameEndsTransparentBlackWithAnEmptyStack) {
    for (bool multisample : {true, false}) {
        SCOPED_TRACE(multisample ? "multisampled" : "single-sampled");
        AEOpenglMainFrameBuffer buffer;
        buffer.prepare(4, 3, multisample);
        // Something left over in the screen renderbuffer would show.
        glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffer.screenRenderbuffer());
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        buffer.beginDrawing(false, false);
        buffer.endDrawing(1);
        // endDrawing pops the target that beginDrawing pushed and leaves framebuffer() bound for
        // drawing.
        EXPECT_TRUE(buffer.colorStack().empty());
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), buffer.framebuffer());
        expectBytesNear(readPixel(0, 0), {0, 0, 0, 0});
        expectBytesNear(readPixel(3, 2), {0, 0, 0, 0});
        buffer.destory();
    }
}

TEST_F(MainFrameBufferTest, AFrameComesOutInTheHostArrangement) {
    // Premultiplied (0.5, 0.25, 0.125, 0.5) drawn into the target comes back
    // as straight alpha, red, green, blue: 0.5, 1, 0.5, 0.25.
    for (bool multisample : {true, false}) {
        SCOPED_TRACE(multisample ? "multisampled" : "single-sampled");
        AEOpenglMainFrameBuffer buffer;
        // The clear lands in the target that beginDrawing bound, and endDrawing turns it into
        // framebuffer()'s output.
        buffer.prepare(5, 4, multisample);
        buffer.beginDrawing(false, false);
        glClearColor(0.5f, 0.25f, 0.125f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        buffer.endDrawing(1);
        // Alpha 0.5 gives 127.5, red 1 gives 255, green 0.5 gives 127.5 and blue 0.25 gives 63.75,
        // each within one of 128, 255, 128 and 64.
        expectBytesNear(readPixel(0, 0), {128, 255, 128, 64});
        expectBytesNear(readPixel(4, 3), {128, 255, 128, 64});
        buffer.destory();
    }
}

TEST_F(MainFrameBufferTest, MultisampledTargetsUseTheMostSamplesAllowedUpToEight) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    fb().prepare(4, 4, true);
    fb().beginDrawing(false, false);
    GLint samples = -1;
    glBindRenderbuffer(GL_RENDERBUFFER, fb().colorStack().back());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    // The stacked colour target's sample count must be GL_MAX_SAMPLES capped at 8. A driver
    // allowing 4 gives 4, and one allowing 32 gives 8.
    EXPECT_EQ(samples, std::min(8, static_cast<int>(most)));
    glBindFramebuffer(GL_FRAMEBUFFER, fb().multisampleFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
    // The test never pops, so clearStack deletes the pushed target before TearDown.
    fb().clearStack();
}

TEST_F(MainFrameBufferTest, NestedTargetsPopIntoTexturesAndDrawingGoesBackToTheOneBelow) {
    fb().prepare(2, 2, true);
    fb().beginDrawing(false, false);
    // The first pushed target, kept to check that popping the second attaches this one again.
    const GLuint first = fb().colorStack().back();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A second push becomes the top of the stack and is what the multisample frame buffer now
    // draws into.
    fb().pushRenderContext(false, false);
    ASSERT_EQ(fb().colorStack().size(), 2u);
    EXPECT_EQ(attachedColour(fb().multisampleFramebuffer()), fb().colorStack().back());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Popping turns the top target into a new texture that the caller owns and deletes. Here it is
    // 2 x 2, the prepared size, and holds the green clear.
    const GLuint popped = fb().popRenderContext();
    ASSERT_NE(popped, 0u);
    expectBytesNear(texel(popped, 2, 2, 1, 1), {0, 255, 0, 255});
    glDeleteTextures(1, &popped);
    ASSERT_EQ(fb().colorStack().size(), 1u);
    EXPECT_EQ(attachedColour(fb().multisampleFramebuffer()), first);
    // Further drawing lands in the first target: half blue over its red.
    glClearColor(0, 0, 0.5f, 0.5f);
    // The scissor limits the clear to the left column, x = 0. glClear replaces rather than blends,
    // so that column becomes exactly (0, 0, 0.5, 0.5), about 128 in blue and alpha, while x = 1
    // stays red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Popping the first target empties the stack, so the next pop has nothing to return.
    const GLuint last = fb().popRenderContext();
    expectBytesNear(texel(last, 2, 2, 0, 0), {0, 0, 128, 128});
    expectBytesNear(texel(last, 2, 2, 1, 0), {255, 0, 0, 255});
    glDeleteTextures(1, &last);
    EXPECT_EQ(fb().popRenderContext(), 0u); // empty
}

// glDelete* shows only the address of its array; watch the objects instead.
TEST_F(MainFrameBufferTest, DepthAndStencilGoWithTheirTarget) {
    fb().prepare(4, 4, true);
    // Asking for depth and stencil together records one renderbuffer in both maps, each keyed by
    // the target's colour renderbuffer.
    fb().beginDrawing(true, true);
    const GLuint color = fb().colorStack().back();
    ASSERT_EQ(fb().depthBuffers().count(color), 1u);
    ASSERT_EQ(fb().stencilBuffers().count(color), 1u);
    const GLuint depth = fb().depthBuffers().at(color), stencil = fb().stencilBuffers().at(color);
    // Both in one packed buffer: separate ones are unsupported here.
    EXPECT_EQ(depth, stencil);
    glBindFramebuffer(GL_FRAMEBUFFER, fb().multisampleFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
    // Recording starts here so that only the pop's deletions count. Afterwards neither name may be
    // a renderbuffer and both maps must be empty.
    GLCallRecorder recorder;
    const GLuint texture = fb().popRenderContext();
    glDeleteTextures(1, &texture);
    EXPECT_EQ(recorder.count("glDeleteRenderbuffers"), 2u);
    for (GLuint name : {color, depth}) EXPECT_FALSE(glIsRenderbuffer(name) == GL_TRUE) << name;
    EXPECT_TRUE(fb().depthBuffers().empty());
    EXPECT_TRUE(fb().stencilBuffers().empty());

    // Depth alone and stencil alone are buffers of their own.
    for (bool withDepth : {true, false}) {
        fb().pushRenderContext(withDepth, !withDepth);
        const GLuint c = fb().colorStack().back();
        const auto& map = withDepth ? fb().depthBuffers() : fb().stencilBuffers();
        ASSERT_EQ(map.count(c), 1u);
        const GLuint extra = map.at(c);
        EXPECT_EQ((withDepth ? fb().stencilBuffers() : fb().depthBuffers()).count(c), 0u);
        glBindFramebuffer(GL_FRAMEBUFFER, fb().multisampleFramebuffer());
        const GLuint t = fb().popRenderContext();
        glDeleteTextures(1, &t);
        EXPECT_FALSE(glIsRenderbuffer(c) == GL_TRUE);
        EXPECT_FALSE(glIsRenderbuffer(extra) == GL_TRUE);
        EXPECT_TRUE(map.empty());
    }
}

TEST_F(MainFrameBufferTest, UnprepareAndClearStackDeleteStackedDepthAndStencilToo) {
    // Single-sampled here, so the stacked depth and stencil bookkeeping is checked without
    // multisampling.
    fb().prepare(4, 4, false);
    fb().beginDrawing(true, true);
    fb().pushRenderContext(true, false);
    // Collects every stacked name: the two colour targets, then each map's values. The first
    // target's packed buffer appears in both maps, so five entries cover four renderbuffers.
    std::vector<GLuint> all = fb().colorStack();
    for (const auto& entry : fb().depthBuffers()) all.push_back(entry.second);
    for (const auto& entry : fb().stencilBuffers()) all.push_back(entry.second);
    ASSERT_EQ(all.size(), 5u); // two colours, two depths, one stencil (packed with the first depth)
    // clearStack must delete all of them and empty the stack and both maps.
    fb().clearStack();
    EXPECT_TRUE(fb().colorStack().empty());
    EXPECT_TRUE(fb().depthBuffers().empty());
    EXPECT_TRUE(fb().stencilBuffers().empty());
    for (GLuint name : all) EXPECT_FALSE(glIsRenderbuffer(name) == GL_TRUE) << name;

    fb().pushRenderContext(true, true);
    const GLuint color = fb().colorStack().back();
    const GLuint depth = fb().depthBuffers().at(color);
    // unprepare also deletes what is stacked and zeroes the frame buffer and screen renderbuffer
    // names, while the width stays.
    fb().unprepare();
    EXPECT_TRUE(fb().depthBuffers().empty());
    EXPECT_TRUE(fb().stencilBuffers().empty());
    EXPECT_FALSE(glIsRenderbuffer(depth) == GL_TRUE);
    EXPECT_EQ(fb().framebuffer(), 0u);
    EXPECT_EQ(fb().screenRenderbuffer(), 0u);
    EXPECT_EQ(fb().width(), 4); // the size is kept
}

TEST_F(MainFrameBufferTest, AnIncompleteMultisampleFrameBufferIsReportedByName) {
    // A zero-wide target cannot be complete.
    fb().prepare(0, 3, true);
    // 0 x 3 differs from the fresh 0 x 0 in height, so prepare runs. The push must print exactly
    // this text followed by the multisample frame buffer's name, with no newline and nothing else
    // on stdout.
    CaptureStdout capture;
    fb().pushRenderContext(false, false);
    EXPECT_EQ(capture.text(), "framebuffer incomplete:" + std::to_string(fb().multisampleFramebuffer()));
    // clearStack deletes whatever the push stacked.
    fb().clearStack();
}

TEST_F(MainFrameBufferTest, WidthAndHeightAreTheLowSixteenBits) {
    fb().prepare(70000, 65537, false); // too big for a renderbuffer: GL refuses, nothing breaks
    // Only the low 16 bits of each are kept: 70000 - 65536 = 4464 and 65537 - 65536 = 1.
    EXPECT_EQ(fb().width(), 4464);
    EXPECT_EQ(fb().height(), 1);
}

// One row of the texture table. floating picks the float creator, linear and mipmap are passed to
// it, and the two filters are what the texture must report. createRenderTexture takes no linear
// flag, so the RGBA rows' linear value goes unused.
struct TextureCase {
    const char* name;
    bool floating, linear, mipmap;
    GLenum minFilter, magFilter;
};

TEST_F(MainFrameBufferTest, RenderTexturesHaveTheirFormatFiltersAndZeros) {
    // Without mipmaps, float nearest gives GL_NEAREST both ways. With mipmaps the expected
    // minification is GL_LINEAR_MIPMAP_NEAREST while magnification stays GL_LINEAR.
    const TextureCase cases[] = {
        {"rgba", false, true, false, GL_LINEAR, GL_LINEAR},
        {"rgba mipmap", false, true, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {"float linear mipmap", true, true, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {"float linear", true, true, false, GL_LINEAR, GL_LINEAR},
        {"float nearest mipmap", true, false, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {"float nearest", true, false, false, GL_NEAREST, GL_NEAREST},
    };
    // Textures made without a size take the prepared 3 x 2.
    fb().prepare(3, 2, false);
    for (const TextureCase& row : cases) {
        for (bool sized : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (sized ? " of a given size" : ""));
            const Vec2 size(5.9, 4.2); // truncated to 5 x 4
            GLuint t = 0;
            if (row.floating)
                t = sized ? fb().createFloatRenderTexture(size, row.linear, row.mipmap)
                          : fb().createFloatRenderTexture(row.linear, row.mipmap);
            else
                t = sized ? fb().createRenderTexture(size, row.mipmap) : fb().createRenderTexture(row.mipmap);
            // Each creator must leave no 2D texture bound.
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0);
            glBindTexture(GL_TEXTURE_2D, t);
            GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, w = 0, h = 0, format = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            EXPECT_EQ(minFilter, static_cast<GLint>(row.minFilter));
            EXPECT_EQ(magFilter, static_cast<GLint>(row.magFilter));
            EXPECT_EQ(wrapS, static_cast<GLint>(GL_CLAMP_TO_EDGE));
            EXPECT_EQ(wrapT, static_cast<GLint>(GL_CLAMP_TO_EDGE));
            EXPECT_EQ(w, sized ? 5 : 3);
            EXPECT_EQ(h, sized ? 4 : 2);
            // Float textures must be RGBA32F. For the others the test requires only that they are
            // not.
            if (row.floating)
                EXPECT_EQ(format, static_cast<GLint>(GL_RGBA32F));
            else
                EXPECT_NE(format, static_cast<GLint>(GL_RGBA32F));
            glBindTexture(GL_TEXTURE_2D, 0);
            // The far corner, for example (4, 3) of the sized 5 x 4, must read zero, so new
            // textures start as transparent black.
            expectBytesNear(texel(t, w, h, w - 1, h - 1), {0, 0, 0, 0});
            glDeleteTextures(1, &t);
        }
    }
}

TEST_F(MainFrameBufferTest, ANormalRenderDrawsIntoTheTextureAndReturnsToTheStack) {
    fb().prepare(4, 4, true);
    fb().beginDrawing(false, false);
    const GLuint top = fb().colorStack().back();
    // Made at the prepared 4 x 4 size.
    const GLuint target = fb().createRenderTexture(false);
    // 2.7 x 2.2 is truncated to a 2 x 2 viewport. The push binds a temporary frame buffer drawing
    // into the texture, and its name is read from the draw binding below.
    fb().pushNormalRenderContext(target, Vec2(2.7, 2.2), 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2);
    EXPECT_EQ(viewport[3], 2);
    GLint temporary = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &temporary);
    // glClear ignores the viewport, so the whole 4 x 4 texture turns blue, including texel (3, 3)
    // outside the 2 x 2 viewport.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The pop deletes the temporary frame buffer, attaches the stack's top target to the
    // multisample frame buffer again and restores the viewport to the prepared width of 4.
    fb().popNormalRenderContext();
    EXPECT_FALSE(glIsFramebuffer(static_cast<GLuint>(temporary)) == GL_TRUE);
    expectBytesNear(texel(target, 4, 4, 3, 3), {0, 0, 255, 255});
    EXPECT_EQ(attachedColour(fb().multisampleFramebuffer()), top);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 4);
    glDeleteTextures(1, &target);
    // beginDrawing's target is still stacked, so it is cleared here.
    fb().clearStack();
}

// Frame-buffer objects belong to the context that made them (Mesa happens to
// share them, so the test checks which context made them, not only pixels).
TEST_F(MainFrameBufferTest, ARenderOnAnotherThreadMakesTheFrameBuffersAnewInItsContext) {
    fb().prepare(3, 3, true);
    const GLuint mainFramebuffer = fb().framebuffer();
    // framebufferContext() gives the key of the context the current frame buffers were made in,
    // here the test's own.
    const std::uint64_t mainContext = fb().framebufferContext();
    EXPECT_EQ(mainContext, currentContextKey());
    void* secondHandle = nullptr;
    std::uint64_t secondKey = 0;
    // On its own thread, a second context is made from the shared test context. CaptureStdout
    // keeps its creation messages out of the test output.
    std::thread other([&] {
        std::unique_ptr<AEOpenGLContext> second;
        {
            CaptureStdout quiet;
            second = std::make_unique<AEOpenGLContext>(&sharedTestContext());
        }
        ASSERT_TRUE(second->isValid());
        secondHandle = second->platformContext()->handle();
        secondKey = currentContextKey();
        GLCallRecorder recorder;
        // At the same size, prepare still makes a new set of three here, and every
        // glGenFramebuffers must run in this thread's context.
        fb().prepare(3, 3, true);
        const auto made = recorder.named("glGenFramebuffers");
        ASSERT_EQ(made.size(), 3u);
        for (const auto& call : made) EXPECT_EQ(call.context, secondHandle);
        EXPECT_EQ(fb().framebufferContext(), secondKey);
        fb().beginDrawing(false, false);
        glClearColor(0.5f, 0.25f, 0.125f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        fb().endDrawing(1);
        expectBytesNear(readPixel(2, 2), {128, 255, 128, 64});
        // The frame was drawn through this context's frame buffers only.
        const std::set<std::string> own = {std::to_string(fb().framebuffer()),
                                           std::to_string(fb().resolveFramebuffer()),
                                           std::to_string(fb().multisampleFramebuffer())};
        // No new name may equal the main context's frame buffer. Every recorded glBindFramebuffer,
        // whose second argument is the name as text, must bind one of this context's three. The
        // unbind to 0 below comes after that check.
        EXPECT_EQ(own.count(std::to_string(mainFramebuffer)), 0u);
        const auto binds = recorder.named("glBindFramebuffer");
        EXPECT_FALSE(binds.empty());
        for (const auto& call : binds) EXPECT_EQ(own.count(call.args.at(1)), 1u) << "bound " << call.args.at(1);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Clears this thread's binding before second, declared inside the lambda, is destroyed as
        // the lambda returns.
        setCurrentContextBinding(GLContextBinding{});
    });
    other.join();
    ASSERT_TRUE(makeTestContextCurrent());
    // Back in the first context its own frame buffers are used again.
    GLCallRecorder recorder;
    // At the same size, prepare makes nothing and returns to the first context's set, so that set
    // was kept aside rather than deleted while the other context drew.
    fb().prepare(3, 3, true);
    EXPECT_EQ(recorder.count("glGenFramebuffers"), 0u);
    EXPECT_EQ(fb().framebuffer(), mainFramebuffer);
    EXPECT_EQ(fb().framebufferContext(), mainContext);
    fb().beginDrawing(false, false);
    glClearColor(0, 0, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    fb().endDrawing(1);
    // Premultiplied (0, 0, 0.5, 0.5) comes out as alpha 0.5, red 0, green 0 and blue 1, which is
    // bytes 128, 0, 0, 255.
    expectBytesNear(readPixel(0, 0), {128, 0, 0, 255});
}

TEST_F(MainFrameBufferTest, FrameBuffersOfAnotherContextAreDeletedThereAfterASizeChange) {
    fb().prepare(3, 3, false);
    const GLuint mainFramebuffer = fb().framebuffer();
    std::thread other([&] {
        std::unique_ptr<AEOpenGLContext> second;
        {
            CaptureStdout quiet;
            second = std::make_unique<AEOpenGLContext>(&sharedTestContext());
        }
        fb().prepare(3, 3, false); // parks the first context's set
        fb().prepare(5, 5, false); // the parked set is now stale
        setCurrentContextBinding(GLContextBinding{});
    });
    other.join();
    ASSERT_TRUE(makeTestContextCurrent());
    // Back in the first context, prepare at the size it already has still does work. The one stale
    // single-sampled frame buffer is deleted and one new one is made, all in the test context, and
    // the old name is gone.
    GLCallRecorder recorder;
    fb().prepare(5, 5, false);
    EXPECT_EQ(recorder.count("glDeleteFramebuffers"), 1u);
    EXPECT_EQ(recorder.count("glGenFramebuffers"), 1u);
    for (const auto& call : recorder.calls())
        EXPECT_EQ(call.context, sharedTestContext().platformContext()->handle()) << call.name;
    EXPECT_FALSE(glIsFramebuffer(mainFramebuffer) == GL_TRUE);
}

} // namespace
} // namespace Tavrolin::Fill
