// A stand-alone check of the OpenGL implementation, with none of the
// project's code: a program linked, drawn with once and deleted, frame after
// frame, two fragment texts in turn (what a renderer does when its settings
// change between frames). The implementation should give the memory of a
// deleted program back; exit 0 when resident memory stays flat, 1 when it
// grows, 2 when it cannot tell. With --known-fault the test documents an
// implementation that keeps the memory: 0 when it still grows, 1 when the
// fault is gone.
//
//   tq_program_churn [--links N] [--known-fault]
//
// zink on Mesa 22.3 keeps about 300 KB for every program deleted this way
// (llvmpipe and softpipe keep nothing), which is why the fill renderer keeps
// the program of each of its settings instead of deleting it.

#define EGL_NO_X11
#define MESA_EGL_NO_X11_HEADERS
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool makeContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

GLuint link(const char* fragmentText) {
    const char* vertexText =
        "#version 330\nin vec2 position;\nout vec2 uv;\n"
        "void main() { uv = position; gl_Position = vec4(position, 0.0, 1.0); }";
    GLuint program = glCreateProgram();
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    const char* texts[2] = {vertexText, fragmentText};
    for (int i = 0; i < 2; ++i) {
        glShaderSource(shaders[i], 1, &texts[i], nullptr);
        glCompileShader(shaders[i]);
        glAttachShader(program, shaders[i]);
    }
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    for (GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    return program;
}

} // namespace

int main(int argc, char** argv) {
    long links = 400;
    bool knownFault = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--links") == 0 && i + 1 < argc)
            links = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--known-fault") == 0)
            knownFault = true;
        else
            links = 0;
    }
    if (links < 100) {
        std::fprintf(stderr, "usage: tq_program_churn [--links N] [--known-fault], N at least 100\n");
        return 2;
    }
    if (!makeContext()) {
        std::fprintf(stderr, "tq_program_churn: no OpenGL 3.2 core context\n");
        return 2;
    }
    std::printf("%s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    GLuint target = 0, framebuffer = 0, vertexArray = 0, buffer = 0;
    glGenRenderbuffers(1, &target);
    glBindRenderbuffer(GL_RENDERBUFFER, target);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
    glViewport(0, 0, 16, 16);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    const char* fragments[2] = {
        "#version 330\nin vec2 uv;\nout vec4 colour;\nvoid main() { colour = vec4(uv, 0.25, 1.0); }",
        "#version 330\nin vec2 uv;\nout vec4 colour;\nvoid main() { colour = vec4(uv.yx, 0.75, 1.0); }"};
    // Both texts have been compiled once by then: what a cache of compiled
    // texts holds is in the first figure.
    const long warmUp = 50;
    long before = 0;
    for (long i = 0; i < links; ++i) {
        GLuint program = link(fragments[i % 2]);
        glUseProgram(program);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glUseProgram(0);
        glDeleteProgram(program);
        if (i + 1 == warmUp) before = residentKiB();
    }
    glFinish();
    const long grown = residentKiB() - before;
    // A few pages of allocator noise pass; a lost program per link does not.
    const long slackKiB = 2048;
    std::printf("%ld programs linked and deleted: resident memory grew by %ld KiB after the first %ld\n", links, grown,
                warmUp);
    if (before <= 0 || glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "tq_program_churn: no memory figure or a GL error\n");
        return 2;
    }
    const bool grows = grown > slackKiB;
    if (knownFault && !grows)
        std::printf("the implementation no longer keeps deleted programs: its known-fault entry can go\n");
    return grows == knownFault ? 0 : 1;
}
