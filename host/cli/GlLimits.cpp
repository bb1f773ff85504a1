/*
 * Decides before any render whether the OpenGL implementation can hold a frame of a given size. A
 * Probe makes a private context current on the calling thread and puts the earlier binding back
 * when it goes. While the Probe lives, FrameFitsOpenGL looks up the GL functions it needs by name
 * and checks the frame's sides against three queried limits. It then asks proxy textures whether
 * the float texture and the multisampled target could be made. If the context or any function is
 * missing, the check passes and leaves the reason to the module.
 */
#include "host/cli/GlLimits.h"

#include <EGL/egl.h>

#include <algorithm>
#include <memory>

#include "platform/EGLPlatform.h"

namespace Tavrolin::Fill::Cli {

namespace {

// The few GL names this needs, as OpenGL itself numbers them; the
// functions come from eglGetProcAddress, so that tqfill itself carries no GL
// binding whose state the module's could meet.
using GLenum = unsigned int;
using GLint = int;
using GLsizei = int;
// These go straight to the driver's functions, so each must keep the value OpenGL itself gives
// that name.
constexpr GLenum kMaxTextureSize = 0x0D33, kMaxViewportDims = 0x0D3A, kMaxRenderbufferSize = 0x84E8,
                 kMaxSamples = 0x8D57, kProxyTexture2D = 0x8064, kProxyTexture2DMultisample = 0x9101,
                 kTextureWidth = 0x1000, kRgba = 0x1908, kRgba32F = 0x8814, kFloat = 0x1406;
// Passed as the fixed-sample-locations argument of the multisample proxy.
constexpr unsigned char kTrue = 1;

using GetIntegerv = void (*)(GLenum, GLint*);
using TexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
using TexImage2DMultisample = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, unsigned char);
using GetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
using GetError = GLenum (*)();

template <typename F>
F proc(const char* name) {
    // A null result is how FrameFitsOpenGL learns that a function is unavailable.
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

std::string pixels(long width, long height) {
    // Opens each refusal message, as in "a frame of 5000 x 3000 pixels".
    return "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The context made current on this thread for the questions, and whatever
// was current before put back when done.
class Probe {
public:
    // Reads the current display, surfaces and context before switching, so the destructor can
    // restore them. The new context is bound with no surfaces, and mCurrent stays false when the
    // context is invalid or eglMakeCurrent fails.
    Probe() : mContext(PlatformGLContext::create(nullptr)) {
        mDisplay = eglGetCurrentDisplay();
        mDraw = eglGetCurrentSurface(EGL_DRAW);
        mRead = eglGetCurrentSurface(EGL_READ);
        mPrevious = eglGetCurrentContext();
        mCurrent = mContext->isValid() &&
                   eglMakeCurrent(static_cast<EGLDisplay>(mContext->binding().display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                                  static_cast<EGLContext>(mContext->handle())) == EGL_TRUE;
    }
    ~Probe() {
        if (mCurrent) {
            // When nothing was current before, the probe's own context is simply released from
            // this thread.
            if (mPrevious != EGL_NO_CONTEXT)
                eglMakeCurrent(mDisplay, mDraw, mRead, mPrevious);
            else
                eglMakeCurrent(static_cast<EGLDisplay>(mContext->binding().display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                               EGL_NO_CONTEXT);
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    bool current() const { return mCurrent; }

private:
    std::unique_ptr<PlatformGLContext> mContext;
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLSurface mDraw = EGL_NO_SURFACE, mRead = EGL_NO_SURFACE;
    EGLContext mPrevious = EGL_NO_CONTEXT;
    bool mCurrent = false;
};

} // namespace

bool FrameFitsOpenGL(long width, long height, std::string& why) {
    // Must be made before the lookups and stay alive through every query, since each GL call acts
    // on the current context.
    const Probe probe;
    const auto getIntegerv = proc<GetIntegerv>("glGetIntegerv");
    const auto texImage2D = proc<TexImage2D>("glTexImage2D");
    const auto texImage2DMultisample = proc<TexImage2DMultisample>("glTexImage2DMultisample");
    const auto getTexLevelParameteriv = proc<GetTexLevelParameteriv>("glGetTexLevelParameteriv");
    const auto getError = proc<GetError>("glGetError");
    if (!probe.current() || !getIntegerv || !texImage2D || !texImage2DMultisample || !getTexLevelParameteriv ||
        !getError)
        return true;

    // Zeroed, so a query that writes nothing leaves 0, which the side loop treats as no limit.
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0}, samples = 0;
    getIntegerv(kMaxTextureSize, &texture);
    getIntegerv(kMaxRenderbufferSize, &renderbuffer);
    getIntegerv(kMaxViewportDims, viewport);
    getIntegerv(kMaxSamples, &samples);
    const struct {
        const char* name;
        GLint value;
    } sides[] = {{"GL_MAX_TEXTURE_SIZE", texture},
                 {"GL_MAX_RENDERBUFFER_SIZE", renderbuffer},
                 {"GL_MAX_VIEWPORT_DIMS", std::min(viewport[0], viewport[1])}};
    for (const auto& side : sides)
        if (side.value > 0 && (width > side.value || height > side.value)) {
            why = pixels(width, height) + " is larger than this OpenGL implementation makes: at most " +
                  std::to_string(side.value) + " pixels a side (" + side.name + ")";
            return false;
        }

    // What a proxy says it could make: 0 wide when it could not.
    const auto proxyWidth = [&](GLenum target) {
        GLint made = 0;
        getTexLevelParameteriv(target, 0, kTextureWidth, &made);
        return made;
    };
    // Drains errors already pending, so the next getError reports only the proxy call.
    while (getError() != 0) {}
    texImage2D(kProxyTexture2D, 0, static_cast<GLint>(kRgba32F), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, kRgba, kFloat, nullptr);
    // If the proxy call itself raised an error, the check passes. Only a clean call with a proxy
    // width of zero refuses the frame. The size estimate uses 16 bytes a pixel, so 4096 x 4096 is
    // reported as 256 MiB.
    if (getError() == 0 && proxyWidth(kProxyTexture2D) == 0) {
        why = pixels(width, height) + " is larger than this OpenGL implementation makes: its float texture of " +
              std::to_string(width * height * 16 / (1024 * 1024)) + " MiB is refused (a proxy texture says so)";
        return false;
    }
    // The multisampled target, with the sample count the frame buffer takes.
    const GLint count = std::max(1, std::min(8, static_cast<int>(samples)));
    texImage2DMultisample(kProxyTexture2DMultisample, count, kRgba, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height), kTrue);
    if (getError() == 0 && proxyWidth(kProxyTexture2DMultisample) == 0) {
        // The estimate uses 4 bytes a pixel for each sample, so 4096 x 4096 with 8 samples is
        // reported as 512 MiB.
        why = pixels(width, height) + " is larger than this OpenGL implementation makes: its " + std::to_string(count) +
              "-sample target of " + std::to_string(width * height * 4 * count / (1024 * 1024)) +
              " MiB is refused (a proxy texture says so)";
        return false;
    }
    // Clears any error the multisample proxy call raised, which the check does not count against
    // the frame.
    while (getError() != 0) {}
    return true;
}

} // namespace Tavrolin::Fill::Cli
