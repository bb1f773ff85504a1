/*
 * Builds the copy pass that turns a host-arranged texture into premultiplied drawing colours and
 * draws it through the full-frame quad. Attribute slots 0 and 1 are bound at construction to match
 * the quad's layout, and each draw records the quad's current names.
 */
#include "gl/BackgroundRender.h"

namespace Tavrolin::Fill {

namespace {

const char* const kVertexText =
    "#version 330\n"
    "in vec3 position; in vec2 input_uv; out vec2 uv; void main() {uv = input_uv; gl_Position = vec4(position, 1.0); }";

// Example: sample (0.25, 0.5, 0, 0) times multiplier 2 is (0.5, 1, 0, 0), rotated to (1, 0, 0,
// 0.5), premultiplied to (0.5, 0, 0, 0.5).
const char* const kFragmentText =
    "#version 330\n"
    "in vec2 uv;uniform sampler2D videoTexture;uniform float multiplier16bit;out vec4 colourOut;\n"
    "void main() {\tcolourOut = texture( videoTexture, uv );\tcolourOut = colourOut * multiplier16bit; \tcolourOut = vec4(colourOut.g, colourOut.b, colourOut.a, colourOut.r); \tcolourOut = vec4(colourOut.a * colourOut.r, colourOut.a * colourOut.g, colourOut.a * colourOut.b, colourOut.a); }";

} // namespace

BackgroundRender::BackgroundRender() : mShader(kVertexText, kFragmentText) {
    mShader.addAttributeBinding("position", 0);
    mShader.addAttributeBinding("input_uv", 1);
}

BackgroundRender::~BackgroundRender() { mQuad.release(); }

void BackgroundRender::draw(unsigned int texture, float multiplier) {
    mQuad.copy(mShader, texture, multiplier);
    mVertexArray = mQuad.vertexArray();
    mVertexBuffer = mQuad.vertexBuffer();
}

} // namespace Tavrolin::Fill
