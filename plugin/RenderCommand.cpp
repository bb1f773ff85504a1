#include "plugin/RenderCommand.h"

#include <glbinding/gl/gl.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <string>

#include "gl/AEOpenGLContextManager.h"
#include "gl/AEOpenGLUtilities.h"
#include "gl/AEOpenglMainFrameBuffer.h"
#include "gl/SaveRestoreGLContextMac.h"
#include "math/Vec2.h"
#include "plugin/HostFailure.h"
#include "plugin/SuiteHelpers.h"
#include "render/FinalRender.h"

using namespace gl;

namespace Tavrolin::Fill {

namespace {

// Whatever happens between its creation and the end of the command: the
// frame buffer's drawing is ended once begun, the input texture deleted once
// made, and the host's context made current again.
class FrameGuard {
public:
    explicit FrameGuard(SaveRestoreGLContextMac& saver) : mSaver(saver) {}
    ~FrameGuard() {
        if (mTexture != 0) glDeleteTextures(1, &mTexture);
        if (mDrawing) AEOpenglMainFrameBuffer::mainFrameBuffer()->endDrawing(mMultiplier);
        mSaver.restore();
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

    void drawingBegun(float multiplier) {
        mDrawing = true;
        mMultiplier = multiplier;
    }
    void textureMade(unsigned int texture) { mTexture = texture; }
    void textureDeleted() { mTexture = 0; }
    // Ends the drawing now, as the frame's own step.
    void endDrawing(float multiplier) {
        mDrawing = false;
        AEOpenglMainFrameBuffer::mainFrameBuffer()->endDrawing(multiplier);
    }

private:
    SaveRestoreGLContextMac& mSaver;
    bool mDrawing = false;
    float mMultiplier = 1.0f;
    unsigned int mTexture = 0;
};

// The one line that says why a frame was not made: on standard output, and
// in return_msg for the host to show.
PF_Err refuse(PF_OutData* out_data, const std::string& reason) {
    const std::string line = "TQ Fill render failed: " + reason;
    std::cout << line << std::endl;
    if (out_data) SetReturnMessage(out_data, line.c_str());
    return PF_Err_BAD_CALLBACK_PARAM;
}

// Whether the GL implementation could not allocate something since the
// context's error flags were last read. Every implementation reports a failed
// allocation this way; the objects themselves need not tell (a texture keeps
// the size it was asked for). Reading clears every flag; errors other than
// out-of-memory are not this check's business. The bound stops a lost
// context, which reports itself on every read, from holding the loop.
bool ranOutOfMemory() {
    bool outOfMemory = false;
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        if (error == GL_OUT_OF_MEMORY) outOfMemory = true;
    }
    return outOfMemory;
}

// Why a world cannot be read or written row by row as 8-bit pixels; empty
// when it can.
std::string rowProblem(const char* what, const PF_LayerDef* world) {
    const long long rowbytes = world->rowbytes;
    const long long least = static_cast<long long>(world->width) * 4;
    if (rowbytes % 4 != 0)
        return std::string(what) + "'s rows are " + std::to_string(rowbytes) +
               " bytes apart, which is not a whole number of 4-byte pixels";
    if (rowbytes < least)
        return std::string(what) + "'s rows are " + std::to_string(rowbytes) + " bytes apart, less than its " +
               std::to_string(world->width) + " pixels take";
    return std::string();
}

// Leaves the calling thread with no context current.
void releaseCurrentContext() {
    AEOpenGLContext::makeCurrentFlush(GLContextBinding{});
    useCurrentContextInBinding();
}

bool hasPixels(const PF_LayerDef* world) { return world && world->data && world->width > 0 && world->height > 0; }

} // namespace

void SetupGPU() {
    // A second global set-up keeps the data context it has: replacing it
    // would lose the first and what shares with it.
    if (AEOpenGLContextManager::getSharedDataContext()) return;
    SaveRestoreGLContextMac saver;
    AEOpenGLContextManager::setupContextManager();
    // The manager lets go of the data context again, so that a set-down on
    // another thread can make it current.
    saver.restore();
}

void TeardownGPU(FinalRender*& render) {
    // Only the first set-down has anything to take down.
    if (!render) return;
    SaveRestoreGLContextMac saver;
    // GL objects go while a context of their share group is current. Without
    // one, none at all (a refused data context lets go of what was current):
    // the deletions must not reach a context of the host's; the objects then
    // go with the last context of their group.
    AEOpenGLContext* data = AEOpenGLContextManager::getSharedDataContext();
    if (data)
        data->makeContextCurrent();
    else
        releaseCurrentContext();
    AEOpenglMainFrameBuffer::mainFrameBuffer()->destory();
    delete render;
    render = nullptr;
    AEOpenGLContextManager::releaseContextManager();
    saver.restore();
}

namespace {

PF_Err renderFrame(FinalRender* render, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output) {
    float multiplier = 1.0f;
    unsigned long bytesPerPixel = 4;
    GLenum pixelType = GL_UNSIGNED_BYTE;

    SaveRestoreGLContextMac saver;
    FrameGuard guard(saver);

    if (!render) return refuse(out_data, "the effect has been shut down");
    AEOpenGLContext* context = AEOpenGLContextManager::getCurrentRenderContext();
    if (!context) return refuse(out_data, "no OpenGL context after shut-down");
    if (!context->isValid()) return refuse(out_data, "no OpenGL context: " + context->failureReason());
    if (!context->makeContextCurrent()) return refuse(out_data, "the OpenGL context cannot be made current");

    PF_LayerDef* input = params && params[0] ? &params[0]->u.ld : nullptr;
    if (!input || !input->data) return refuse(out_data, "the layer has no pixels");
    if (!hasPixels(input)) return refuse(out_data, "the layer size is not positive");
    if (!hasPixels(output)) return refuse(out_data, "the output has no pixels");
    for (const std::string& problem : {rowProblem("the layer", input), rowProblem("the output", output)})
        if (!problem.empty()) return refuse(out_data, problem);
    const long width = input->width;
    const long height = input->height;

    GLint maxTexture = 0, maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    const long limit = std::min(maxTexture, maxRenderbuffer);
    if (width > limit || height > limit)
        return refuse(out_data, "the layer of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels is larger than OpenGL's limit of " + std::to_string(limit));

    // What an earlier frame left unread is not this frame's.
    ranOutOfMemory();

    AEOpenglMainFrameBuffer* frameBuffer = AEOpenglMainFrameBuffer::mainFrameBuffer();
    frameBuffer->prepare(width, height, true);
    frameBuffer->beginDrawing(false, false);
    guard.drawingBegun(multiplier);

    unsigned int texture = AEOpenGLUtilities::UploadTexture(kFormatARGB, input, output, in_data, bytesPerPixel,
                                                            pixelType, multiplier, false);
    guard.textureMade(texture);

    render->prepare(in_data, out_data);
    render->draw(texture, multiplier, Vec2(static_cast<double>(width), static_cast<double>(height)));

    glDeleteTextures(1, &texture);
    guard.textureDeleted();
    guard.endDrawing(multiplier);

    // A frame that could not be drawn whole is not delivered. Two reports
    // cover what an implementation could not allocate: its out-of-memory
    // error (textures, buffers), and render targets that came out incomplete
    // (a renderbuffer without storage, which Mesa reports no other way).
    const bool outOfMemory = ranOutOfMemory();
    if (outOfMemory || !frameBuffer->targetsComplete()) {
        // Whatever was made at this size may lack its storage: the next
        // frame makes it all anew.
        frameBuffer->unprepare();
        const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return refuse(out_data, outOfMemory ? "OpenGL could not allocate the memory a frame of " + size + " needs"
                                            : "OpenGL could not make the render targets of a frame of " + size);
    }

    // Writes only the area both the frame and the output have.
    AEOpenGLUtilities::DownloadTexture(static_cast<unsigned int>(width), static_cast<unsigned int>(height), input,
                                       output, in_data, kFormatARGB, bytesPerPixel, pixelType);
    return PF_Err_NONE;
}

} // namespace

PF_Err Render(FinalRender* render, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
              PF_LayerDef* output) {
    // A host service that fails raises its error code, with its name noted
    // beside it; the frame has been wound up (drawing ended, context
    // restored) by the time it arrives here.
    TakeFailureCause(); // what an earlier command noted is not this frame's
    try {
        return renderFrame(render, in_data, out_data, params, output);
    } catch (PF_Err code) {
        const std::string cause = TakeFailureCause();
        return refuse(out_data, (cause.empty() ? std::string("a host service failed") : cause) + " (error " +
                                    std::to_string(code) + ")");
    } catch (const std::bad_alloc&) {
        return refuse(out_data, "out of memory");
    }
}

} // namespace Tavrolin::Fill
