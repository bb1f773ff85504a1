// What the OpenGL implementation at hand can make, asked of it before the
// module is loaded, so that a frame it cannot hold is refused at once rather
// than after seconds of setting up a render that must fail.
#pragma once

#include <string>

namespace Tavrolin::Fill::Cli {

// Can the implementation make the render targets of a frame of width x
// height pixels? Asks a short-lived context of its own for the largest side
// (GL_MAX_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE, GL_MAX_VIEWPORT_DIMS) and
// then, through proxy textures, whether the frame's float texture and its
// multisampled target of that size can be made (an implementation may limit
// the bytes of one resource below what the side allows). False with the
// limit and the reason in `why`. True also when no context can be made:
// the module then says why it cannot render.
bool FrameFitsOpenGL(long width, long height, std::string& why);

} // namespace Tavrolin::Fill::Cli
