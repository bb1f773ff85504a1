// The bare GL pipeline of one frame, written straight against OpenGL with no
// code of the effect: upload the layer into a new float texture, draw the
// fill program (the effect's own program text, the same uniforms) into a
// multisampled target, resolve it into a texture, draw that through a screen
// pass that returns the host's channel order, read the pixels back. It is
// what a frame costs on this GL with nothing around it; the benchmark prints
// the effect's full render as a ratio of it.
//
// It has its own EGL context (surfaceless where Mesa offers it), made current
// only while it works; no host context is saved or restored around a frame,
// and the targets are made once per size rather than per frame where the GL
// steps allow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "support/FillScene.h"

namespace Tavrolin::Fill::Bench {

class ReferencePipeline {
public:
    // Makes the context; failure() says why when it cannot.
    ReferencePipeline();
    ~ReferencePipeline();
    ReferencePipeline(const ReferencePipeline&) = delete;
    ReferencePipeline& operator=(const ReferencePipeline&) = delete;

    const std::string& failure() const;

    // Builds the fill program of `scene` and the targets of `width` x
    // `height`, and makes the context current. False with a reason.
    bool prepare(const Test::FillScene& scene, int width, int height, std::string& error);
    // One frame from `input` to `output` (alpha-first 8-bit rows).
    void render(const std::uint8_t* input, std::size_t inputRowBytes, std::uint8_t* output, std::size_t outputRowBytes);
    // Makes the context current again after release().
    void use();
    // Lets go of the context (the module renders on the same thread).
    void release();

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace Tavrolin::Fill::Bench
