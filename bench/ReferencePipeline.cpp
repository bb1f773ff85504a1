/*
 * Draws a scene through OpenGL as the effect does, on its own surfaceless EGL context, so that a
 * frame can be produced and timed outside the effect. The constructor sets up the display, an
 * OpenGL 3.3 core context, the quad buffer and the screen program, then releases the context. Any
 * set-up failure is stored in State::failure instead of thrown. prepare links the fill program
 * from FinalRender's shader text, packs the scene's uniforms, makes the context current and, on a
 * size change, rebuilds the output targets. render then expects that context current: it draws
 * into a multisampled target, resolves it, converts the result to straight alpha-first bytes and
 * reads it back.
 */
#include "bench/ReferencePipeline.h"

// Never let X11 in: its macros (None, Bool, ...) clash with glbinding's names.
#define EGL_NO_X11
#define MESA_EGL_NO_X11_HEADERS
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <glbinding/Binding.h>
#include <glbinding/gl/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Only for the program's text, read once before any frame: the reference
// draws what the effect draws.
#include "render/FinalRender.h"
#include "support/FillModel.h"

using namespace gl;

namespace Tavrolin::Fill::Bench {

namespace {

// The screen pass: premultiplied RGBA of the target back to straight values
// in the host's alpha-first order.
const char* const kScreenVertex =
    "#version 330\n"
    "in vec3 position;\n"
    "in vec2 input_uv;\n"
    "out vec2 uv;\n"
    "void main() { uv = input_uv; gl_Position = vec4(position, 1.0); }\n";
// Divides by alpha to undo premultiplication and moves alpha to the first channel, so the RGBA
// bytes read back land as alpha, red, green, blue. Alpha 0 gives all zeros, which avoids dividing
// by zero.
const char* const kScreenFragment =
    "#version 330\n"
    "in vec2 uv;\n"
    "out vec4 colourOut;\n"
    "uniform sampler2D videoTexture;\n"
    "void main() {\n"
    "   vec4 c = texture(videoTexture, uv);\n"
    "   colourOut = c.a == 0.0 ? vec4(0.0) : vec4(c.a, c.r / c.a, c.g / c.a, c.b / c.a);\n"
    "}\n";

// x, y, z, u, v of two triangles over the clip square, uv (0, 0) at (-1, -1).
const float kQuad[30] = {1,  -1, 0, 1, 0, 1,  1,  0, 1, 1, -1, 1,  0, 0, 1,
                         -1, 1,  0, 0, 1, -1, -1, 0, 0, 0, 1,  -1, 0, 1, 0};

// Appends the current eglGetError code in hex. The message is cut at 95 characters.
std::string eglFailure(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

// Matches only whole space-separated names. Searching for EGL_KHR_x in "EGL_KHR_xy EGL_KHR_x"
// skips the first hit because 'y' follows it, then accepts the second. A null list gives false.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// Returns 0 on failure, deletes the shader and puts the first 511 characters of the log into
// error.
GLuint compile(GLenum kind, const std::string& text, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns 0 on failure with error holding the log of the first stage that failed. The fragment
// shader is not compiled when the vertex shader fails.
GLuint link(const std::string& vertex, const std::string& fragment, const char* position, const char* uv,
            std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Binding happens before glLinkProgram so that it takes effect, and fixes the attributes at 0
    // and 1, matching the glVertexAttribPointer calls in render.
    glBindAttribLocation(program, 0, position);
    glBindAttribLocation(program, 1, uv);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("program: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

// Holds every EGL and GL object the pipeline owns. A zero name means the object was never created,
// and width and height stay 0 until prepare makes targets.
struct ReferencePipeline::State {
    std::string failure;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    int samples = 1;
    int width = 0, height = 0;
    GLuint fillProgram = 0, screenProgram = 0;
    GLuint vertexArray = 0, vertexBuffer = 0;
    GLuint multisampleFramebuffer = 0, resolveFramebuffer = 0, screenFramebuffer = 0, screenRenderbuffer = 0;
    // The fill's uniforms, as the effect sets them.
    std::vector<float> colors, stops;
    // Three vec3 values for ufrag: extent x and y, 1, 0; complex point x and y; radius, stop
    // count, 1.
    float frag[9] = {};

    void makeCurrent() {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
        // glbinding dispatches GL calls per context handle, so after EGL switches context
        // glbinding must be told which one to use. The handle is the EGLContext pointer value.
        glbinding::Binding::useContext(static_cast<glbinding::ContextHandle>(reinterpret_cast<std::intptr_t>(context)));
    }
    // Frees the size-bound targets and zeroes the size, so the next prepare rebuilds them for any
    // width and height. The per-frame multisample renderbuffer is not here because render deletes
    // it each frame.
    void deleteTargets() {
        for (GLuint* fb : {&multisampleFramebuffer, &resolveFramebuffer, &screenFramebuffer}) {
            if (*fb) glDeleteFramebuffers(1, fb);
            *fb = 0;
        }
        if (screenRenderbuffer) glDeleteRenderbuffers(1, &screenRenderbuffer);
        screenRenderbuffer = 0;
        width = height = 0;
    }
};

ReferencePipeline::ReferencePipeline() : mState(std::make_unique<State>()) {
    State& s = *mState;
    // The client extension string is queried on no display. It can be null, and hasExtension
    // treats null as absent.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Prefers Mesa's surfaceless platform and falls back to the default display when it is
    // unavailable or yields none.
    if (getPlatformDisplay && hasExtension(client, "EGL_MESA_platform_surfaceless"))
        s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s.display == EGL_NO_DISPLAY) s.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor)) {
        s.failure = eglFailure("eglInitialize");
        return;
    }
    // Binds desktop OpenGL, not OpenGL ES, so that a core 3.3 context can be requested.
    eglBindAPI(EGL_OPENGL_API);
    // Surfaceless displays offer pbuffer configs only; no surface is made.
    const EGLint configAttributes[] = {EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only the first matching config is taken.
    if (!eglChooseConfig(s.display, configAttributes, &config, 1, &count) || count == 0) {
        s.failure = eglFailure("eglChooseConfig");
        return;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (s.context == EGL_NO_CONTEXT) {
        s.failure = eglFailure("eglCreateContext");
        return;
    }
    if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) {
        s.failure = eglFailure("eglMakeCurrent");
        return;
    }
    glbinding::Binding::initialize(static_cast<glbinding::ContextHandle>(reinterpret_cast<std::intptr_t>(s.context)),
                                   false, false);
    s.makeCurrent();
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // As the effect asks: 8 where allowed, else the most there is.
    s.samples = std::max(1, std::min(8, static_cast<int>(most)));
    glGenVertexArrays(1, &s.vertexArray);
    glGenBuffers(1, &s.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    // The quad is uploaded once. render binds the buffer and sets the attribute layout at each
    // draw.
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    std::string error;
    s.screenProgram = link(kScreenVertex, kScreenFragment, "position", "input_uv", error);
    // A screen-program failure is recorded, so every later prepare refuses.
    if (!s.screenProgram) s.failure = "screen pass: " + error;
    // Leaves no context current, so constructing the pipeline does not disturb the caller's GL
    // state.
    release();
}

ReferencePipeline::~ReferencePipeline() {
    State& s = *mState;
    // Without a context there are no GL objects to free.
    if (s.context == EGL_NO_CONTEXT) return;
    s.makeCurrent();
    s.deleteTargets();
    if (s.fillProgram) glDeleteProgram(s.fillProgram);
    if (s.screenProgram) glDeleteProgram(s.screenProgram);
    if (s.vertexBuffer) glDeleteBuffers(1, &s.vertexBuffer);
    if (s.vertexArray) glDeleteVertexArrays(1, &s.vertexArray);
    release();
    // Released first, so the context is not current when it is destroyed.
    eglDestroyContext(s.display, s.context);
    // The display stays initialised: the module uses the same one.
}

const std::string& ReferencePipeline::failure() const { return mState->failure; }

bool ReferencePipeline::prepare(const Test::FillScene& scene, int width, int height, std::string& error) {
    State& s = *mState;
    // A failure from the constructor makes every prepare fail with that same message.
    if (!s.failure.empty()) {
        error = s.failure;
        return false;
    }
    s.makeCurrent();
    // The fragment text depends on fill type and blend mode, so the program is rebuilt for each
    // scene.
    if (s.fillProgram) glDeleteProgram(s.fillProgram);
    s.fillProgram = link(FinalRender::vertexSource(), FinalRender::fragmentSource(scene.fillType, scene.blendMode),
                         "avertex", "atcoord", error);
    if (!s.fillProgram) return false;

    // The uniforms the effect sets, from the scene's meaning.
    const Model::Fill fill = scene.model();
    Model::Point extent, complexPoint;
    s.colors.clear();
    s.stops.clear();
    // A solid fill is one colour scaled from bytes, alpha included, with a single stop at 0.
    if (fill.type == Model::kSolid) {
        s.colors = {fill.solid.r / 255.0f, fill.solid.g / 255.0f, fill.solid.b / 255.0f, fill.solid.a / 255.0f};
        s.stops = {0.0f};
    } else {
        // Gradient colours are copied from stopsOf without rescaling, unlike the solid's bytes.
        for (const Model::Stop& stop : Model::stopsOf(fill.groups)) {
            s.colors.insert(s.colors.end(),
                            {float(stop.color.r), float(stop.color.g), float(stop.color.b), float(stop.color.a)});
            s.stops.push_back(float(stop.position));
        }
        // Linear uses start and end, radial uses centre and focal point, and sweep uses only its
        // centre, leaving extent at (0, 0).
        if (fill.type == Model::kLinear) {
            complexPoint = fill.start;
            extent = fill.end;
        } else if (fill.type == Model::kRadial) {
            complexPoint = fill.center;
            extent = fill.focal;
        } else {
            complexPoint = fill.sweepCenter;
        }
    }
    const float frag[9] = {
        float(extent.x),    float(extent.y),       1.0f, 0.0f, float(complexPoint.x), float(complexPoint.y),
        float(fill.radius), float(s.stops.size()), 1.0f};
    std::copy(frag, frag + 9, s.frag);

    // Targets are rebuilt only when the size changes, so scenes of one size share them.
    if (width != s.width || height != s.height) {
        s.deleteTargets();
        s.width = width;
        s.height = height;
        glGenFramebuffers(1, &s.multisampleFramebuffer);
        glGenFramebuffers(1, &s.resolveFramebuffer);
        glGenFramebuffers(1, &s.screenFramebuffer);
        glGenRenderbuffers(1, &s.screenRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s.screenRenderbuffer);
        // A single-sampled RGBA8 buffer: the screen pass writes here and glReadPixels reads from
        // here.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.screenRenderbuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

void ReferencePipeline::render(const std::uint8_t* input, std::size_t inputRowBytes, std::uint8_t* output,
                               std::size_t outputRowBytes) {
    State& s = *mState;
    // Needs a successful prepare, for the size and targets, and the context current.
    const GLsizei w = s.width, h = s.height;

    // A cleared multisampled target, new each frame as the effect's is.
    GLuint target = 0;
    // Made and deleted each frame, so every frame pays for allocating storage.
    glGenRenderbuffers(1, &target);
    glBindRenderbuffer(GL_RENDERBUFFER, target);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s.samples, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, s.multisampleFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Blending is off, so the fill program's output replaces the cleared target; the shader does
    // the compositing with the layer itself.
    glDisable(GL_BLEND);
    glEnable(GL_MULTISAMPLE);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    // The layer into a new float texture.
    GLuint layer = 0;
    glGenTextures(1, &layer);
    glBindTexture(GL_TEXTURE_2D, layer);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    // The texture is allocated as float and filled from bytes, which GL scales to 0..1. The host's
    // alpha-first bytes reach the shader as r = alpha, g = red, b = green, a = blue.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA32F), w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    // The row length is in pixels: rowbytes 7680 becomes 1920. It is reset to 0 afterwards so
    // later uploads use tight rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(inputRowBytes / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, input);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // The fill, its uniforms looked up by name as the effect does each frame.
    const GLuint p = s.fillProgram;
    glUseProgram(p);
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    glEnableVertexAttribArray(0);
    // The stride is 20 bytes, five floats per vertex, with uv at offset 12 after the three
    // position floats, matching kQuad.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(p, "videoTexture"), 0);
    glUniform1f(glGetUniformLocation(p, "multiplier16bit"), 1.0f);
    glUniform2f(glGetUniformLocation(p, "viewPort"), float(w), float(h));
    const GLsizei stops = static_cast<GLsizei>(s.stops.size());
    glUniform4fv(glGetUniformLocation(p, "ucolors"), stops, s.colors.data());
    const GLint stopLocation = glGetUniformLocation(p, "ucolorStops");
    // The location is -1 when the linked program has no ucolorStops uniform, and then the call is
    // skipped.
    if (stopLocation != -1) glUniform1fv(stopLocation, stops, s.stops.data());
    // Sends the nine frag floats as three vec3 values.
    glUniform3fv(glGetUniformLocation(p, "ufrag"), 3, s.frag);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The layer texture is freed once the draw has been issued.
    glDeleteTextures(1, &layer);

    // Resolve into a new texture.
    GLuint resolved = 0;
    glGenTextures(1, &resolved);
    glBindTexture(GL_TEXTURE_2D, resolved);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.multisampleFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved, 0);
    // The blit resolves the samples into the single-sampled texture. The sizes match, so no
    // filtering takes place.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The target is freed once resolved.
    glDeleteRenderbuffers(1, &target);

    // The screen pass into the screen renderbuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, s.screenFramebuffer);
    // The screen pass is single-sampled, and it draws through screenFramebuffer into the screen
    // renderbuffer.
    glDisable(GL_MULTISAMPLE);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(s.screenProgram);
    glBindTexture(GL_TEXTURE_2D, resolved);
    glUniform1i(glGetUniformLocation(s.screenProgram, "videoTexture"), 0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteTextures(1, &resolved);

    // Read back straight into the output's rows.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows come back in the input's order. Input row 0 becomes texture row 0, the quad puts uv (0,
    // 0) at the bottom, and glReadPixels starts at the bottom. The row length is again given in
    // pixels.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(outputRowBytes / 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, output);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Does nothing if the constructor never made a context.
void ReferencePipeline::use() {
    if (mState->context != EGL_NO_CONTEXT) mState->makeCurrent();
}

void ReferencePipeline::release() {
    State& s = *mState;
    // With no display, there is nothing to release.
    if (s.display == EGL_NO_DISPLAY) return;
    // glbinding is told of the next context by whoever makes it current.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace Tavrolin::Fill::Bench
