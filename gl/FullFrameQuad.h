#pragma once

#include "gl/PerContextCache.h"

namespace Tavrolin::Fill {

class OpenglShader;

// The quad every full-frame pass draws (the fill and both copy passes): two
// triangles over the clip square, x y z then u v per vertex, with texture
// coordinate (0, 0) at clip (-1, -1), so a texture's row 0 lands on the
// target's row 0 and no pass flips the picture.
//
// The vertex buffer is shared by the share group and made once; vertex
// arrays are not shared, so each context that draws gets its own, once.
//
// A draw is three steps around the pass's own program work:
//   prepare();                 // vertex array (and buffer) of this context
//   program.useProgram(); ...
//   bind(program);             // array, buffer, attributes 0 and 1
//   ... uniforms ...
//   draw(program);             // six vertices, then attributes and bindings off
class FullFrameQuad {
public:
    // No GL call.
    FullFrameQuad() = default;
    // release(): a context of the share group must be current when anything
    // was made.
    ~FullFrameQuad();
    FullFrameQuad(const FullFrameQuad&) = delete;
    FullFrameQuad& operator=(const FullFrameQuad&) = delete;

    // Makes the current context's vertex array when it has none (leaving it
    // bound) and, the first time, the buffer with the quad (left bound).
    void prepare();
    // Binds the current context's vertex array and the buffer, and points
    // attribute 0 of `shader` at x y z and attribute 1 at u v (stride 20).
    void bind(const OpenglShader& shader);
    // Draws the six vertices, disables attributes 0 and 1 and unbinds the
    // vertex array and the buffer. The program stays in use.
    void draw(OpenglShader& shader);
    // The whole draw of a copy pass: `texture` on unit 0 as the sampler
    // "videoTexture", `multiplier` as "multiplier16bit", through `shader`.
    // Leaves the program in use and the texture bound.
    void copy(OpenglShader& shader, unsigned int texture, float multiplier);

    // Deletes the buffer and the current context's vertex array; those of
    // other contexts go with their contexts.
    void release();

    // The current context's vertex array; 0 when it has none.
    unsigned int vertexArray();
    unsigned int vertexBuffer() const { return mVertexBuffer; }
    // The vertex arrays by context.
    PerContextCache<unsigned int>& vertexArrays() { return mVertexArrays; }

private:
    PerContextCache<unsigned int> mVertexArrays;
    unsigned int mVertexBuffer = 0;
};

} // namespace Tavrolin::Fill
