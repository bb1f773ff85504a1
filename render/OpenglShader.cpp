/*
 * Implements OpenglShader by holding the stage texts and attribute bindings until the first
 * useProgram(), which compiles each stage, links them with the bindings applied and keeps only the
 * linked program. The stage objects are deleted whether the build succeeds or fails. Until a build
 * succeeds mProgram stays 0, so each later useProgram() tries the whole build again, every lookup
 * returns -1, and every setter and attribute call returns before any GL call. Each uniform setter
 * looks the name up in this program, skips it when it is not active, then makes one glUniform
 * call, which acts on the program in use, so useProgram() must come first.
 */
#include "render/OpenglShader.h"

#include "math/Color.h"
#include "math/Vec2.h"

#include <glbinding/gl/gl.h>

#include <cstdio>

using namespace gl;

namespace Tavrolin::Fill {

namespace {

// The buffers are zero-filled, so a log the driver leaves empty prints as an empty line, and a
// longer log is cut at this size.
constexpr GLsizei kLogSize = 512; // at most 511 characters and the zero

// Compiles one stage; prints the log and returns false on failure.
bool compileStage(GLuint shader, const std::string& source, const char* word) {
    // A null lengths pointer makes GL read the text up to the zero terminator that c_str()
    // supplies.
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // The status query only ever yields GL_TRUE or GL_FALSE; the cast is needed because glbinding
    // types GL_TRUE as a boolean enum, not a GLint.
    if (status == static_cast<GLint>(GL_TRUE)) return true;
    GLchar log[kLogSize] = {};
    glGetShaderInfoLog(shader, kLogSize, nullptr, log);
    std::printf("Shader %s error:\n%s\n", word, log);
    return false;
}

} // namespace

// The constructors only store text and make no GL call, so an object can be made before any
// context exists; the build waits for useProgram().
OpenglShader::OpenglShader(const std::string& vertexSource, const std::string& fragmentSource)
    : mVertexSource(vertexSource), mFragmentSource(fragmentSource) {}

OpenglShader::OpenglShader(const std::string& vertexSource, const std::string& fragmentSource,
                           const std::string& geometrySource)
    : mVertexSource(vertexSource), mFragmentSource(fragmentSource), mGeometrySource(geometrySource) {}

OpenglShader::~OpenglShader() {
    // Only a built program is deleted, so destroying a never-built or failed object makes no GL
    // call.
    if (mProgram != 0) glDeleteProgram(mProgram);
}

// buildShader applies the stored bindings just before glLinkProgram, so a binding only counts if
// it is added before the first build.
void OpenglShader::addAttributeBinding(const std::string& name, int index) { mAttributeBindings.emplace(name, index); }

void OpenglShader::buildShader() {
    // An empty geometry text, as the two-argument constructor leaves it, gives a two-stage
    // program: geometry stays 0 and is never compiled, attached or deleted.
    const bool hasGeometry = !mGeometrySource.empty();
    GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    GLuint geometry = hasGeometry ? glCreateShader(GL_GEOMETRY_SHADER) : 0;
    // The objects of a failed build are never used again: release them.
    auto deleteShaders = [&] {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        if (hasGeometry) glDeleteShader(geometry);
    };
    // The || chain stops at the first stage that fails, so only that stage's log is printed. For
    // example, if the vertex stage fails, the fragment stage is never compiled, but its object is
    // still deleted.
    if (!compileStage(vertex, mVertexSource, "vert") || !compileStage(fragment, mFragmentSource, "frag") ||
        (hasGeometry && !compileStage(geometry, mGeometrySource, "geo"))) {
        deleteShaders();
        return;
    }
    // A program object is created only once every stage has compiled.
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (hasGeometry) glAttachShader(program, geometry);
    // Attribute locations are fixed at link time, so the bindings have to be applied before
    // glLinkProgram to take effect.
    for (const auto& binding : mAttributeBindings)
        glBindAttribLocation(program, static_cast<GLuint>(binding.second), binding.first.c_str());
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    // After a link failure mProgram stays 0, so the next useProgram() compiles and links again and
    // prints the log again.
    if (status != static_cast<GLint>(GL_TRUE)) {
        GLchar log[kLogSize] = {};
        glGetProgramInfoLog(program, kLogSize, nullptr, log);
        std::printf("Program error:\n%s\n", log);
        glDeleteProgram(program);
        deleteShaders();
        return;
    }
    // mProgram is only set after a successful link, which keeps the "0 means unbuilt" rule that
    // every other method checks.
    mProgram = program;
    // The linked program keeps its executable, so the stage objects can be detached and deleted
    // now. If they stayed attached, glDeleteShader would only flag them until the program itself
    // was deleted.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    if (hasGeometry) glDetachShader(program, geometry);
    deleteShaders();
}

void OpenglShader::useProgram() {
    // The lazy build means the first call needs a current context; after a failure mProgram is
    // still 0 and glUseProgram(0) leaves no program in use.
    if (mProgram == 0) buildShader();
    glUseProgram(mProgram);
}

// Returning -1 while unbuilt matches GL's value for a missing name, so callers handle an unbuilt
// program and an absent uniform the same way.
int OpenglShader::getUniformLocation(const std::string& name) const {
    if (mProgram == 0) return -1;
    return glGetUniformLocation(mProgram, name.c_str());
}

int OpenglShader::getAttributeLocation(const std::string& name) const {
    if (mProgram == 0) return -1;
    return glGetAttribLocation(mProgram, name.c_str());
}

// Each setter: nothing while unbuilt, one lookup, nothing for -1, one call.
#define TQ_UNIFORM_LOCATION(name)               \
    const GLint loc = getUniformLocation(name); \
    if (loc == -1) return

void OpenglShader::setUniform1i(const std::string& name, int v) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform1i(loc, v);
}
void OpenglShader::setUniform2i(const std::string& name, int v0, int v1) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform2i(loc, v0, v1);
}
void OpenglShader::setUniform3i(const std::string& name, int v0, int v1, int v2) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform3i(loc, v0, v1, v2);
}
void OpenglShader::setUniform4i(const std::string& name, int v0, int v1, int v2, int v3) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform4i(loc, v0, v1, v2, v3);
}
void OpenglShader::setUniform1f(const std::string& name, float v) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform1f(loc, v);
}
void OpenglShader::setUniform2f(const std::string& name, float v0, float v1) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform2f(loc, v0, v1);
}
void OpenglShader::setUniform3f(const std::string& name, float v0, float v1, float v2) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform3f(loc, v0, v1, v2);
}
void OpenglShader::setUniform4f(const std::string& name, float v0, float v1, float v2, float v3) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform4f(loc, v0, v1, v2, v3);
}
// Each component is narrowed with static_cast<float> before the call.
void OpenglShader::setUniform2f(const std::string& name, const Vec2& v) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform2f(loc, static_cast<float>(v.x), static_cast<float>(v.y));
}
void OpenglShader::setUniform4f(const std::string& name, const Color& c) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform4f(loc, static_cast<float>(c.r()), static_cast<float>(c.g()), static_cast<float>(c.b()),
                static_cast<float>(c.a()));
}
// count is passed to GL unchecked, so values must hold count elements of this size.
void OpenglShader::setUniform1iv(const std::string& name, const int* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform1iv(loc, count, values);
}
void OpenglShader::setUniform2iv(const std::string& name, const int* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform2iv(loc, count, values);
}
void OpenglShader::setUniform3iv(const std::string& name, const int* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform3iv(loc, count, values);
}
void OpenglShader::setUniform4iv(const std::string& name, const int* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform4iv(loc, count, values);
}
void OpenglShader::setUniform1fv(const std::string& name, const float* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform1fv(loc, count, values);
}
void OpenglShader::setUniform2fv(const std::string& name, const float* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform2fv(loc, count, values);
}
void OpenglShader::setUniform3fv(const std::string& name, const float* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform3fv(loc, count, values);
}
void OpenglShader::setUniform4fv(const std::string& name, const float* values, int count) const {
    TQ_UNIFORM_LOCATION(name);
    glUniform4fv(loc, count, values);
}

#undef TQ_UNIFORM_LOCATION

void OpenglShader::setUniformTexture(const std::string& name, int target, int texture, int unit) const {
    if (mProgram == 0) return;
    // Texture unit enums are consecutive, so unit 2 selects GL_TEXTURE2.
    glActiveTexture(static_cast<GLenum>(static_cast<int>(GL_TEXTURE0) + unit));
    glBindTexture(static_cast<GLenum>(target), static_cast<GLuint>(texture));
    // The texture is bound before the sampler lookup, so it stays bound on that unit even when the
    // program has no such sampler.
    const GLint loc = glGetUniformLocation(mProgram, name.c_str());
    if (loc != -1) glUniform1i(loc, unit);
}

// A location of -1, such as getAttributeLocation returns for an unknown name, is skipped. Integer
// data still goes through glVertexAttribPointer with normalisation off, so 3 reaches the shader as
// 3.0.
void OpenglShader::setAttribute(int location, int size, bool integer, const void* data, int stride) const {
    if (mProgram == 0 || location == -1) return;
    const auto index = static_cast<GLuint>(location);
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, integer ? GL_INT : GL_FLOAT, GL_FALSE, stride, data);
}

// Only the location form exists for integer data; there is no by-name overload.
void OpenglShader::setAttribute1iv(int location, const int* data, int stride) const {
    setAttribute(location, 1, true, data, stride);
}
void OpenglShader::setAttribute1fv(const std::string& name, const float* data, int stride) const {
    setAttribute(getAttributeLocation(name), 1, false, data, stride);
}
void OpenglShader::setAttribute1fv(int location, const float* data, int stride) const {
    setAttribute(location, 1, false, data, stride);
}
void OpenglShader::setAttribute2fv(const std::string& name, const float* data, int stride) const {
    setAttribute(getAttributeLocation(name), 2, false, data, stride);
}
void OpenglShader::setAttribute2fv(int location, const float* data, int stride) const {
    setAttribute(location, 2, false, data, stride);
}
void OpenglShader::setAttribute3fv(const std::string& name, const float* data, int stride) const {
    setAttribute(getAttributeLocation(name), 3, false, data, stride);
}
void OpenglShader::setAttribute3fv(int location, const float* data, int stride) const {
    setAttribute(location, 3, false, data, stride);
}
void OpenglShader::setAttribute4fv(const std::string& name, const float* data, int stride) const {
    setAttribute(getAttributeLocation(name), 4, false, data, stride);
}
void OpenglShader::setAttribute4fv(int location, const float* data, int stride) const {
    setAttribute(location, 4, false, data, stride);
}

// An unknown name gives -1, which the location overload then ignores.
void OpenglShader::disableVertexAttributeArray(const std::string& name) {
    if (mProgram == 0) return;
    disableVertexAttributeArray(getAttributeLocation(name));
}

void OpenglShader::disableVertexAttributeArray(int location) {
    if (mProgram == 0 || location == -1) return;
    glDisableVertexAttribArray(static_cast<GLuint>(location));
}

} // namespace Tavrolin::Fill
