/*
 * Implements the full-frame quad: one vertex buffer, made once and shared, plus one vertex array
 * per context held in the per-context cache. copy() runs prepare, program, bind, uniforms and draw
 * in that order, and release frees only what the current context may delete.
 */
#include "gl/FullFrameQuad.h"

#include "render/OpenglShader.h"

#include <glbinding/gl/gl.h>

using namespace gl;

namespace Tavrolin::Fill {

namespace {

// x, y, z, u, v of the two triangles.
const float kPositions[30] = {
    1,  -1, 0, 1, 0, //
    1,  1,  0, 1, 1, //
    -1, 1,  0, 0, 1, //
    -1, 1,  0, 0, 1, //
    -1, -1, 0, 0, 0, //
    1,  -1, 0, 1, 0, //
};
// Twenty bytes per vertex, three position floats then two texture floats, so the uv attribute
// starts 12 bytes in.
constexpr int kStride = 5 * sizeof(float);

} // namespace

FullFrameQuad::~FullFrameQuad() { release(); }

void FullFrameQuad::prepare() {
    // obtain runs the lambda only for a context without an entry, so each context makes its array
    // once.
    mVertexArrays.obtain([](unsigned int& array) {
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
    });
    // The buffer is made by whichever context prepares first, then reused by the others in the
    // share group.
    if (mVertexBuffer == 0) {
        glGenBuffers(1, &mVertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof kPositions, kPositions, GL_STATIC_DRAW);
    }
}

unsigned int FullFrameQuad::vertexArray() {
    const unsigned int* array = mVertexArrays.find();
    return array ? *array : 0;
}

void FullFrameQuad::bind(const OpenglShader& shader) {
    glBindVertexArray(vertexArray());
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    // Byte offsets into the bound buffer.
    shader.setAttribute3fv(0, nullptr, kStride);
    shader.setAttribute2fv(1, reinterpret_cast<const float*>(3 * sizeof(float)), kStride);
}

void FullFrameQuad::draw(OpenglShader& shader) {
    glDrawArrays(GL_TRIANGLES, 0, 6);
    shader.disableVertexAttributeArray(0);
    shader.disableVertexAttributeArray(1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FullFrameQuad::copy(OpenglShader& shader, unsigned int texture, float multiplier) {
    prepare();
    shader.useProgram();
    bind(shader);
    shader.setUniformTexture("videoTexture", static_cast<int>(GL_TEXTURE_2D), static_cast<int>(texture), 0);
    shader.setUniform1f("multiplier16bit", multiplier);
    draw(shader);
}

void FullFrameQuad::release() {
    mVertexArrays.dropAll([](unsigned int& array) {
        // Only the current context's entry reaches here; the entries of other contexts are cleared
        // without a GL call.
        if (array != 0) glDeleteVertexArrays(1, &array);
    });
    if (mVertexBuffer != 0) glDeleteBuffers(1, &mVertexBuffer);
    mVertexBuffer = 0;
}

} // namespace Tavrolin::Fill
