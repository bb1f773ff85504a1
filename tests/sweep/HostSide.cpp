/*
 * Gives the sweep a desktop OpenGL 3.2 core context of its own, reports the side limit of the
 * current context, and sets standard output aside so that only Report's writes reach the real
 * output. hostContext creates the display and context once, keeps them in function statics, and
 * makes the context current on every call. glSideLimit reads the current context, so it must
 * follow hostContext. residentKiB and openDescriptors read /proc/self and return -1 when it cannot
 * be read.
 */
#include "HostSide.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace Tavrolin::Fill::Sweep {

namespace {

EGLDisplay hostDisplay() {
    // The same surfaceless display the module prefers; a machine without it
    // falls back to the default one.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    // The surfaceless platform needs no window system; if the extension entry point is missing or
    // yields no display, eglGetDisplay is tried next.
    if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

} // namespace

void* hostContext(std::string& error) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static EGLContext context = EGL_NO_CONTEXT;
    // A failed step leaves context at EGL_NO_CONTEXT, so the next call starts over from the
    // display.
    if (context == EGL_NO_CONTEXT) {
        display = hostDisplay();
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            error = "no EGL display";
            return nullptr;
        }
        // Never eglTerminate: the module uses the same display.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            error = "EGL has no desktop OpenGL";
            return nullptr;
        }
        // Surfaceless displays offer no window configs, which EGL asks for by default.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint found = 0;
        if (!eglChooseConfig(display, configAttribs, &config, 1, &found) || found < 1) {
            error = "no EGL config for desktop OpenGL";
            return nullptr;
        }
        const EGLint contextAttribs[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
        if (context == EGL_NO_CONTEXT) {
            error = "eglCreateContext failed";
            return nullptr;
        }
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "the host's context cannot be made current";
        return nullptr;
    }
    return context;
}

int glSideLimit() {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) return 0;
    using GetIntegerv = void (*)(unsigned, int*);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(eglGetProcAddress("glGetIntegerv"));
    if (!getIntegerv) return 0;
    constexpr unsigned kMaxTextureSize = 0x0D33, kMaxRenderbufferSize = 0x84E8;
    int texture = 0, renderbuffer = 0;
    getIntegerv(kMaxTextureSize, &texture);
    getIntegerv(kMaxRenderbufferSize, &renderbuffer);
    // The smaller bound, so that a side up to it fits both a texture and a renderbuffer: 16384 and
    // 8192 give 8192.
    return texture < renderbuffer ? texture : renderbuffer;
}

Report::Report() {
    // Flushed first so that buffered text still reaches the real output before the swap.
    std::fflush(stdout);
    mFd = dup(STDOUT_FILENO);
    // From here on, anything else printed to stdout goes to /dev/null; mFd keeps the original.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (mFd < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "cannot set standard output aside\n");
        std::exit(2);
    }
    close(null);
}

Report::~Report() {
    std::fflush(stdout);
    dup2(mFd, STDOUT_FILENO);
    close(mFd);
}

void Report::say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vdprintf writes straight to the saved descriptor, bypassing stdio's buffer for the silenced
    // stdout.
    vdprintf(mFd, format, args);
    va_end(args);
}

long residentKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    // statm counts pages: 1000 resident pages of 4096 bytes give 1000 * 4 = 4000 KiB.
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int openDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    return n - 1; // the listing's own descriptor
}

} // namespace Tavrolin::Fill::Sweep
