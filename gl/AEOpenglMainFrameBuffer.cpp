/*
 * Keeps one process-wide offscreen drawing target and a stack of render targets drawn into it.
 * prepare sizes a single-sample screen renderbuffer and takes the current context's frame-buffer
 * names, which are kept per context and remade when their preparation number is out of date.
 * beginDrawing pushes a colour renderbuffer, multisampled when asked, with optional depth and
 * stencil. endDrawing pops that target into a texture and has ScreenRender draw it into the screen
 * renderbuffer, which stays bound for read-back. pushNormalRenderContext and
 * popNormalRenderContext draw into a texture through a temporary frame buffer, then restore the
 * stack's top. prepare comes before beginDrawing, and each begin pairs with an end.
 */
#include "gl/AEOpenglMainFrameBuffer.h"

#include "gl/ScreenRender.h"
#include "math/Vec2.h"
#include "platform/EGLPlatform.h"

#include <glbinding/gl/gl.h>

#include <algorithm>
#include <cstdio>

using namespace gl;

namespace Tavrolin::Fill {

namespace {

// A count of 0 gives plain storage and any positive count gives multisampled storage of that
// count, so the colour, depth and stencil buffers of one push always match.
void storage(GLenum format, int samples, GLsizei width, GLsizei height) {
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

// Zeroes the caller's name, so a deleted set is neither deleted twice nor bound again.
void deleteFramebuffer(unsigned int& name) {
    if (name != 0) glDeleteFramebuffers(1, &name);
    name = 0;
}

void deleteRenderbuffer(unsigned int name) {
    if (name != 0) glDeleteRenderbuffers(1, &name);
}

// Sizes from a Vec2 drop their fraction, and zero, negative or NaN sizes become 0: 12.9 gives 12
// and -3 gives 0.
GLsizei truncated(double v) { return v > 0 ? static_cast<GLsizei>(v) : 0; }

} // namespace

// Made on the first call and never destroyed by this function; C++11 static initialization makes
// that first call thread-safe.
AEOpenglMainFrameBuffer* AEOpenglMainFrameBuffer::mainFrameBuffer() {
    static AEOpenglMainFrameBuffer* kSharedMainFrameBuffer = new AEOpenglMainFrameBuffer();
    return kSharedMainFrameBuffer;
}

AEOpenglMainFrameBuffer::AEOpenglMainFrameBuffer() : mScreenRender(new ScreenRender()) {}

AEOpenglMainFrameBuffer::~AEOpenglMainFrameBuffer() { delete mScreenRender; }

// Cached in mSamples after the first query, which needs a context current. A GL_MAX_SAMPLES of 16
// gives 8, and a GL_MAX_SAMPLES of 0 still gives 1, so a multisampled target never gets a count of
// 0 that would make its storage single-sampled.
int AEOpenglMainFrameBuffer::samples() {
    // 8 where the implementation allows it; llvmpipe stops at 4, and a target
    // asking for more than GL_MAX_SAMPLES cannot be made at all.
    if (mSamples == 0) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        mSamples = std::max(1, std::min(8, static_cast<int>(most)));
    }
    return mSamples;
}

// Takes names for one context's set: the single-sample frame buffer always, and the resolve and
// multisample ones only in multisample mode. The set is stamped with the current preparation, so a
// later prepare marks it stale.
void AEOpenglMainFrameBuffer::makeFramebuffers(Framebuffers& set) {
    glGenFramebuffers(1, &set.single);
    if (mMultisample) {
        glGenFramebuffers(1, &set.resolve);
        glGenFramebuffers(1, &set.multisample);
    }
    set.preparation = mPreparation;
}

void AEOpenglMainFrameBuffer::deleteFramebuffers(Framebuffers& set) {
    deleteFramebuffer(set.resolve);
    deleteFramebuffer(set.single);
    deleteFramebuffer(set.multisample);
}

void AEOpenglMainFrameBuffer::useCurrentContext() {
    if (mScreenRenderbuffer == 0) return; // not prepared: nothing to use
    useFramebuffersOfCurrentContext();
}

void AEOpenglMainFrameBuffer::useFramebuffersOfCurrentContext() {
    // GL does not share frame-buffer objects between contexts, so each context has its own set.
    // obtain hands back the current context's set and fills a new one through makeFramebuffers.
    Framebuffers& set = mContextFramebuffers.obtain([&](Framebuffers& made) { makeFramebuffers(made); });
    if (set.preparation != mPreparation) {
        // Made here for an earlier size; this is the first chance to delete them.
        deleteFramebuffers(set);
        makeFramebuffers(set);
    }
    // These names become the ones every other method binds, and mFramebufferContext records which
    // context they belong to.
    mResolveFramebuffer = set.resolve;
    mFramebuffer = set.single;
    mMultisampleFramebuffer = set.multisample;
    mFramebufferContext = currentContextKey();
}

void AEOpenglMainFrameBuffer::prepare(long width, long height, bool multisample) {
    // At the same size and still prepared, only the frame-buffer names switch to the current
    // context. A change of size, or any call after unprepare, rebuilds everything.
    if (width == mWidth && height == mHeight && !mUnprepared) {
        useCurrentContext();
        return;
    }
    unprepare();
    mUnprepared = false;
    mWidth = static_cast<std::int32_t>(width);
    mHeight = static_cast<std::int32_t>(height);
    mMultisample = multisample;
    // A new preparation number marks the sets of all other contexts stale; each is remade at its
    // next use in its own context.
    ++mPreparation;
    useFramebuffersOfCurrentContext();
    glGenRenderbuffers(1, &mScreenRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, mScreenRenderbuffer);
    // Single-sampled even in multisample mode, because endDrawing draws the already resolved
    // picture into it.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA, mWidth, mHeight);
    // The screen renderbuffer stays bound.
}

void AEOpenglMainFrameBuffer::unprepare() {
    // This context's frame buffers go now; those of other contexts can only
    // go there, at their next use (they are of an earlier preparation).
    mContextFramebuffers.dropCurrent(deleteFramebuffers);
    mResolveFramebuffer = mFramebuffer = mMultisampleFramebuffer = 0;
    mFramebufferContext = 0;
    // Forces the next prepare to rebuild, even at the same size.
    mUnprepared = true;
    deleteRenderbuffer(mScreenRenderbuffer);
    mScreenRenderbuffer = 0;
    deleteStackedTargets();
}

// Full teardown: besides unprepare, the kept frame-buffer sets are dropped and ScreenRender is
// replaced by a fresh one, so the object can be prepared again.
void AEOpenglMainFrameBuffer::destory() {
    unprepare();
    // Frame buffers still kept for other contexts go with those contexts.
    mContextFramebuffers.dropAll(deleteFramebuffers);
    delete mScreenRender;
    mScreenRender = new ScreenRender();
}

// Deletes a colour target along with the depth and stencil buffers filed under its name. A packed
// buffer sits in both maps: with colour 7 filed as 9 in both, 9 is deleted through the stencil
// entry and skipped in the depth entry.
void AEOpenglMainFrameBuffer::deleteTarget(unsigned int color) {
    deleteRenderbuffer(color);
    unsigned int stencilBuffer = 0;
    auto stencil = mStencilBuffers.find(color);
    if (stencil != mStencilBuffers.end()) {
        stencilBuffer = stencil->second;
        deleteRenderbuffer(stencilBuffer);
        mStencilBuffers.erase(stencil);
    }
    auto depth = mDepthBuffers.find(color);
    if (depth != mDepthBuffers.end()) {
        if (depth->second != stencilBuffer) // a packed one is deleted once
            deleteRenderbuffer(depth->second);
        mDepthBuffers.erase(depth);
    }
}

void AEOpenglMainFrameBuffer::deleteStackedTargets() {
    // Depth and stencil go with their colour target, so that a recycled
    // colour name never finds a stale entry.
    for (unsigned int color : mColorStack) deleteTarget(color);
    mColorStack.clear();
}

void AEOpenglMainFrameBuffer::clearStack() { deleteStackedTargets(); }

// The frame buffer that stack targets attach to: the multisample one when multisampling, otherwise
// the single one.
unsigned int AEOpenglMainFrameBuffer::stackFramebuffer() const {
    return mMultisample ? mMultisampleFramebuffer : mFramebuffer;
}

// Switches to the current context's names first, because pushRenderContext binds them.
// mTargetsComplete is reset here and is only cleared by a failed status check afterwards.
void AEOpenglMainFrameBuffer::beginDrawing(bool depth, bool stencil) {
    useCurrentContext();
    mTargetsComplete = true;
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_BLEND);
    if (mMultisample) glEnable(GL_MULTISAMPLE);
    pushRenderContext(depth, stencil);
    glViewport(0, 0, mWidth, mHeight);
}

void AEOpenglMainFrameBuffer::pushRenderContext(bool depth, bool stencil) {
    const int sampleCount = mMultisample ? samples() : 0;
    const unsigned int target = stackFramebuffer();

    GLuint color = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    storage(GL_RGBA, sampleCount, mWidth, mHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);

    // Makes one depth or stencil buffer and files it under the colour name. A name that GL
    // recycles may still have an entry from an earlier target; that buffer is deleted and replaced
    // rather than leaked.
    auto attach = [&](GLenum format, GLenum attachment, std::map<unsigned int, unsigned int>& map) {
        GLuint buffer = 0;
        glGenRenderbuffers(1, &buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        storage(format, sampleCount, mWidth, mHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
        auto entry = map.find(color);
        if (entry != map.end()) {
            deleteRenderbuffer(entry->second); // stale: its colour target is gone
            entry->second = buffer;
        } else {
            map.emplace(color, buffer);
        }
    };
    if (depth && stencil) {
        // Separate depth and stencil renderbuffers make an unsupported frame
        // buffer on common drivers (Mesa among them); one packed buffer
        // serves as both and is entered in both maps.
        attach(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, mStencilBuffers);
        // The depth map takes the same packed name; a different buffer already filed there for
        // this colour is deleted first, so deleteTarget later deletes the packed buffer exactly
        // once.
        const unsigned int packed = mStencilBuffers[color];
        auto entry = mDepthBuffers.find(color);
        if (entry != mDepthBuffers.end() && entry->second != packed) deleteRenderbuffer(entry->second);
        mDepthBuffers[color] = packed;
    } else if (stencil) {
        attach(GL_STENCIL_INDEX8, GL_STENCIL_ATTACHMENT, mStencilBuffers);
    } else if (depth) {
        attach(GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT, mDepthBuffers);
    }

    // An incomplete target is recorded but still pushed, so the later pop stays paired with this
    // push.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        mTargetsComplete = false;
        if (mMultisample) std::printf("framebuffer incomplete:%d", static_cast<int>(mMultisampleFramebuffer));
    }

    mColorStack.push_back(color);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

unsigned int AEOpenglMainFrameBuffer::popRenderContext() {
    // With nothing pushed, 0 is returned and endDrawing stops there.
    if (mColorStack.empty()) return 0;
    // The screen pass copies this texture texel for texel, and its test for a
    // transparent pixel is exact: a linear filter that blends in a trace of a
    // neighbour (softpipe's does) turns alpha 0 into colour under nothing.
    const unsigned int texture =
        createTexture(mWidth, mHeight, false, static_cast<int>(GL_NEAREST), static_cast<int>(GL_NEAREST));
    // Multisampled pixels cannot be copied into a texture directly, so a blit resolves them into
    // the texture attached to the resolve frame buffer.
    if (mMultisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mMultisampleFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mResolveFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBlitFramebuffer(0, 0, mWidth, mHeight, 0, 0, mWidth, mHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        // Copies from the frame buffer bound for reading, which pushRenderContext left on the
        // stack frame buffer with the popped target attached.
        glBindTexture(GL_TEXTURE_2D, texture);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, mWidth, mHeight, 0);
        // The texture stays bound.
    }
    const unsigned int color = mColorStack.back();
    mColorStack.pop_back();
    // The popped target's buffers are deleted only after its pixels are in the texture.
    deleteTarget(color);
    // An enclosing target is reattached to the stack frame buffer, so drawing resumes where its
    // own push left off.
    if (!mColorStack.empty()) {
        glBindRenderbuffer(GL_RENDERBUFFER, mColorStack.back());
        glBindFramebuffer(GL_FRAMEBUFFER, stackFramebuffer());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColorStack.back());
    }
    return texture;
}

void AEOpenglMainFrameBuffer::endDrawing(float multiplier) {
    const unsigned int texture = popRenderContext();
    if (texture == 0) return;
    // The picture goes into the screen renderbuffer through mFramebuffer, the single-sample frame
    // buffer, in either mode.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mScreenRenderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) mTargetsComplete = false;
    glDisable(GL_BLEND);
    glDisable(GL_MULTISAMPLE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // transparent black, from the last push
    // The texture lives only for this draw and is deleted straight after ScreenRender has used it
    // together with `multiplier`.
    if (mScreenRender != nullptr) mScreenRender->draw(texture, multiplier);
    glDeleteTextures(1, &texture);
    // mFramebuffer stays bound with the picture in mScreenRenderbuffer.
}

// The new frame buffer's name is kept only in the binding. popNormalRenderContext reads it from
// there and deletes it, so nothing may rebind the draw frame buffer between the two calls. This
// overload leaves the viewport unchanged.
void AEOpenglMainFrameBuffer::pushNormalRenderContext(unsigned int texture) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void AEOpenglMainFrameBuffer::pushNormalRenderContext(unsigned int texture, const Vec2& size, int level) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The viewport takes the mip level's size, with fractions dropped by the cast.
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
}

void AEOpenglMainFrameBuffer::popNormalRenderContext() {
    GLint bound = 0;
    // The temporary frame buffer's name is read back from the binding, the only place it was kept.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint framebuffer = static_cast<GLuint>(bound);
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    // With a target on the stack, its attachment, draw buffer and viewport come back; with none,
    // frame buffer 0 stays bound.
    if (!mColorStack.empty()) {
        glBindRenderbuffer(GL_RENDERBUFFER, mColorStack.back());
        glBindFramebuffer(GL_FRAMEBUFFER, stackFramebuffer());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColorStack.back());
        const GLenum buffers[1] = {GL_COLOR_ATTACHMENT0};
        glDrawBuffers(1, buffers);
        glViewport(0, 0, mWidth, mHeight);
    }
}

// The texture starts as zeros (transparent black) instead of undefined contents, and the 8-bit
// zeros serve for float storage as well. Negative sizes count as 0 for that buffer, and the
// texture binding is cleared before returning.
unsigned int AEOpenglMainFrameBuffer::createTexture(int width, int height, bool floating, int minFilter,
                                                    int magFilter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    const std::vector<unsigned char> zeros(
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(floating ? GL_RGBA32F : GL_RGBA), width, height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, zeros.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A texture at the prepared size, linearly filtered.
unsigned int AEOpenglMainFrameBuffer::createRenderTexture(bool mipmap) {
    return createTexture(mWidth, mHeight, false, static_cast<int>(mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR),
                         static_cast<int>(GL_LINEAR));
}

unsigned int AEOpenglMainFrameBuffer::createRenderTexture(const Vec2& size, bool mipmap) {
    return createTexture(truncated(size.x), truncated(size.y), false,
                         static_cast<int>(mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR), static_cast<int>(GL_LINEAR));
}

namespace {
// With `linear`, filtering blends both within and between mip levels. Without it, a mipmapped
// texture filters linearly within the nearest level and magnifies linearly, and one without
// mipmaps uses nearest for both.
void floatFilters(bool linear, bool mipmap, int& minFilter, int& magFilter) {
    if (linear) {
        minFilter = static_cast<int>(mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        magFilter = static_cast<int>(GL_LINEAR);
    } else {
        minFilter = static_cast<int>(mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST);
        magFilter = static_cast<int>(mipmap ? GL_LINEAR : GL_NEAREST);
    }
}
} // namespace

unsigned int AEOpenglMainFrameBuffer::createFloatRenderTexture(bool linear, bool mipmap) {
    int minFilter = 0, magFilter = 0;
    floatFilters(linear, mipmap, minFilter, magFilter);
    return createTexture(mWidth, mHeight, true, minFilter, magFilter);
}

unsigned int AEOpenglMainFrameBuffer::createFloatRenderTexture(const Vec2& size, bool linear, bool mipmap) {
    int minFilter = 0, magFilter = 0;
    floatFilters(linear, mipmap, minFilter, magFilter);
    return createTexture(truncated(size.x), truncated(size.y), true, minFilter, magFilter);
}

// Only the low 16 bits are kept: a width of 70000 reads back as 4464.
unsigned short AEOpenglMainFrameBuffer::width() const { return static_cast<unsigned short>(mWidth & 0xFFFF); }
unsigned short AEOpenglMainFrameBuffer::height() const { return static_cast<unsigned short>(mHeight & 0xFFFF); }

} // namespace Tavrolin::Fill
