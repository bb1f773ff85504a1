// The per-context cache with real contexts of one share group: an entry made
// in each context that asks, found again only there, released only in its
// own context; and the full-frame quad that keeps its vertex arrays in one.

#include "gl/FullFrameQuad.h"
#include "gl/PerContextCache.h"

#include "support/CaptureStdout.h"
#include "support/GLCallRecorder.h"
#include "support/GLTestContext.h"

#include <glbinding/gl/gl.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace gl;

namespace Tavrolin::Fill {
namespace {

using Test::CaptureStdout;
using Test::GLCallRecorder;
using Test::makeTestContextCurrent;
using Test::sharedTestContext;

void* testContext() { return sharedTestContext().platformContext()->handle(); }

class PerContextCacheTest : public Test::GLTest {
protected:
    // A second context of the test context's share group, current on this
    // thread once made.
    void makeSecondContext() {
        CaptureStdout quiet; // its banner
        mSecond = std::make_unique<AEOpenGLContext>(&sharedTestContext());
        ASSERT_TRUE(mSecond->isValid());
    }
    void* secondContext() const { return mSecond->platformContext()->handle(); }
    void TearDown() override {
        makeTestContextCurrent(); // the second is let go of before it goes
        mSecond.reset();
        Fill::Test::GLTest::TearDown();
    }
    std::unique_ptr<AEOpenGLContext> mSecond;
};

struct Arrays {
    PerContextCache<GLuint> cache;
    int made = 0;
    std::vector<GLuint> released;

    GLuint& obtain() {
        return cache.obtain([&](GLuint& array) {
            ++made;
            glGenVertexArrays(1, &array);
            glBindVertexArray(array); // an array exists once bound
            glBindVertexArray(0);
        });
    }
    auto release() {
        return [this](GLuint& array) {
            released.push_back(array);
            glDeleteVertexArrays(1, &array);
        };
    }
};

TEST_F(PerContextCacheTest, EachContextGetsItsOwnEntryMadeThere) {
    Arrays arrays;
    EXPECT_EQ(arrays.cache.find(), nullptr);
    GLCallRecorder recorder;
    const GLuint first = arrays.obtain();
    const std::uint64_t firstKey = currentContextKey();
    EXPECT_EQ(&arrays.obtain(), arrays.cache.find()); // found, not made again
    EXPECT_EQ(arrays.made, 1);

    makeSecondContext();
    EXPECT_EQ(arrays.cache.find(), nullptr);
    const GLuint second = arrays.obtain();
    EXPECT_EQ(arrays.made, 2);
    EXPECT_TRUE(glIsVertexArray(second) == GL_TRUE);
    const auto made = recorder.named("glGenVertexArrays");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].context, testContext());
    EXPECT_EQ(made[1].context, secondContext());
    EXPECT_EQ(arrays.cache.size(), 2u);
    ASSERT_NE(arrays.cache.find(firstKey), nullptr);
    EXPECT_EQ(*arrays.cache.find(firstKey), first);

    ASSERT_TRUE(makeTestContextCurrent());
    ASSERT_NE(arrays.cache.find(), nullptr);
    EXPECT_EQ(*arrays.cache.find(), first);
    EXPECT_EQ(arrays.obtain(), first);
    EXPECT_EQ(arrays.made, 2);
    arrays.cache.dropAll(arrays.release());
}

TEST_F(PerContextCacheTest, DroppingOneContextReleasesItThereAndKeepsTheOther) {
    Arrays arrays;
    const GLuint first = arrays.obtain();
    const std::uint64_t firstKey = currentContextKey();
    makeSecondContext();
    const GLuint second = arrays.obtain();
    const std::uint64_t secondKey = currentContextKey();

    GLCallRecorder recorder;
    arrays.cache.dropCurrent(arrays.release());
    EXPECT_EQ(arrays.released, std::vector<GLuint>{second});
    ASSERT_EQ(recorder.count("glDeleteVertexArrays"), 1u);
    EXPECT_EQ(recorder.named("glDeleteVertexArrays")[0].context, secondContext());
    EXPECT_FALSE(glIsVertexArray(second) == GL_TRUE);
    EXPECT_EQ(arrays.cache.find(), nullptr);
    ASSERT_NE(arrays.cache.find(firstKey), nullptr);

    // The second context's entry again, dropped from the first: its name
    // means nothing there, so it is forgotten, not released.
    arrays.obtain();
    ASSERT_TRUE(makeTestContextCurrent());
    recorder.clear();
    arrays.cache.drop(secondKey, arrays.release());
    EXPECT_EQ(arrays.released.size(), 1u);
    EXPECT_EQ(recorder.count("glDeleteVertexArrays"), 0u);
    EXPECT_EQ(arrays.cache.find(secondKey), nullptr);
    ASSERT_NE(arrays.cache.find(), nullptr);
    EXPECT_EQ(*arrays.cache.find(), first);
    EXPECT_TRUE(glIsVertexArray(first) == GL_TRUE);
    arrays.cache.dropAll(arrays.release());
}

TEST_F(PerContextCacheTest, DroppingAllReleasesTheCurrentContextsEntryAndForgetsTheOthers) {
    Arrays arrays;
    const GLuint first = arrays.obtain();
    makeSecondContext();
    arrays.obtain();
    ASSERT_TRUE(makeTestContextCurrent());

    GLCallRecorder recorder;
    arrays.cache.dropAll(arrays.release());
    EXPECT_EQ(arrays.released, std::vector<GLuint>{first});
    ASSERT_EQ(recorder.count("glDeleteVertexArrays"), 1u);
    EXPECT_EQ(recorder.named("glDeleteVertexArrays")[0].context, testContext());
    EXPECT_TRUE(arrays.cache.empty());
    EXPECT_EQ(arrays.cache.find(), nullptr);
    // Asked again, the context gets a new entry.
    arrays.obtain();
    EXPECT_EQ(arrays.made, 3);
    arrays.cache.dropAll(arrays.release());
}

// The quad: one buffer for the group, an array per context; released with
// one context current, it deletes the buffer and that context's array only.
TEST_F(PerContextCacheTest, TheQuadKeepsAVertexArrayPerContextAndOneBuffer) {
    FullFrameQuad quad;
    GLCallRecorder recorder;
    quad.prepare();
    const GLuint firstArray = quad.vertexArray(), buffer = quad.vertexBuffer();
    quad.prepare();
    makeSecondContext();
    quad.prepare();
    EXPECT_NE(quad.vertexArray(), 0u);
    EXPECT_EQ(quad.vertexBuffer(), buffer);
    const auto arrays = recorder.named("glGenVertexArrays");
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0].context, testContext());
    EXPECT_EQ(arrays[1].context, secondContext());
    EXPECT_EQ(recorder.count("glGenBuffers"), 1u);
    EXPECT_EQ(recorder.count("glBufferData"), 1u);
    EXPECT_EQ(quad.vertexArrays().size(), 2u);

    ASSERT_TRUE(makeTestContextCurrent());
    quad.prepare();
    EXPECT_EQ(quad.vertexArray(), firstArray);
    recorder.clear();
    quad.release();
    const auto deleted = recorder.named("glDeleteVertexArrays");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].context, testContext());
    EXPECT_EQ(recorder.count("glDeleteBuffers"), 1u);
    EXPECT_FALSE(glIsBuffer(buffer) == GL_TRUE);
    EXPECT_FALSE(glIsVertexArray(firstArray) == GL_TRUE);
    EXPECT_TRUE(quad.vertexArrays().empty());
    EXPECT_EQ(quad.vertexBuffer(), 0u);
    recorder.clear();
    quad.release(); // nothing left: no GL call
    EXPECT_TRUE(recorder.calls().empty());
}

} // namespace
} // namespace Tavrolin::Fill
