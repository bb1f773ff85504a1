/*
 * Builds the copy pass from premultiplied drawing colours back to the host arrangement and draws
 * it through the full-frame quad, recording the quad's names after each draw.
 */
#include "gl/ScreenRender.h"

namespace Tavrolin::Fill {

namespace {

const char* const kVertexText =
    "#version 330\n"
    "in vec3 position;\n"
    "in vec2 input_uv;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "   uv = input_uv;\n"
    "   gl_Position = vec4(position, 1.0);\n"
    "}";

// Example: sample (0.5, 0, 0, 0.5) with multiplier 2 unpremultiplies to (0.5, 1, 0, 0), then
// divides to (0.25, 0.5, 0, 0); alpha 0 gives zero instead of dividing by it.
const char* const kFragmentText =
    "#version 330\n"
    "in vec2 uv;\n"
    "out vec4 colourOut;\n"
    "uniform sampler2D videoTexture;\n"
    "uniform float multiplier16bit;\n"
    "void main() {\n"
    "   colourOut = texture( videoTexture, uv );\n"
    "   if (colourOut.a == 0) {\n"
    "       colourOut = vec4(0); \n"
    "   } else {\n"
    "       colourOut = vec4(colourOut.a, colourOut.r / colourOut.a, colourOut.g / colourOut.a, colourOut.b / colourOut.a);\n"
    "   }\n"
    "   colourOut = colourOut / multiplier16bit;\n"
    "}";

} // namespace

ScreenRender::ScreenRender() : mShader(kVertexText, kFragmentText) {
    mShader.addAttributeBinding("position", 0);
    mShader.addAttributeBinding("input_uv", 1);
}

ScreenRender::~ScreenRender() { mQuad.release(); }

void ScreenRender::draw(unsigned int texture, float multiplier) {
    mQuad.copy(mShader, texture, multiplier);
    mVertexArray = mQuad.vertexArray();
    mVertexBuffer = mQuad.vertexBuffer();
}

} // namespace Tavrolin::Fill
