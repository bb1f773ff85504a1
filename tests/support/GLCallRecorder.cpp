/*
 * Routes glbinding's callbacks to at most one live GLCallRecorder. The hooks are installed once
 * per process. The after-call hook turns each call into a GLCall and hands it to whichever
 * recorder gActive names, under gActiveMutex. gRecording decides the callback mask, which is
 * reapplied on every context switch, and the constructor and destructor switch to the current
 * context so that the new mask takes effect there.
 */
#include "support/GLCallRecorder.h"

#include "platform/EGLPlatform.h"

#include <glbinding/AbstractFunction.h>
#include <glbinding/AbstractValue.h>
#include <glbinding/Binding.h>
#include <glbinding/CallbackMask.h>
#include <glbinding/FunctionCall.h>
#include <glbinding/callbacks.h>

#include <gtest/gtest.h>

#include <atomic>

namespace Tavrolin::Fill::Test {

namespace {

std::mutex gActiveMutex;
GLCallRecorder* gActive = nullptr;
std::atomic<bool> gRecording{false};

glbinding::CallbackMask wantedMask() {
    using glbinding::CallbackMask;
    CallbackMask mask = CallbackMask::Unresolved;
    // The unresolved check is always on; per-call recording, with arguments and results, is on
    // only while a recorder exists.
    if (gRecording.load()) mask = mask | CallbackMask::After | CallbackMask::ParametersAndReturnValue;
    return mask;
}

void applyMask() { glbinding::setCallbackMask(wantedMask()); }

} // namespace

struct GLCallRecorderHooks {
    static void installOnce() {
        static std::once_flag once;
        std::call_once(once, [] {
            glbinding::setUnresolvedCallback([](const glbinding::AbstractFunction& function) {
                ADD_FAILURE() << "call of an unresolved GL function: " << function.name();
            });
            glbinding::setAfterCallback([](const glbinding::FunctionCall& call) {
                // This lock is held while add takes the recorder's own lock, so a recorder cannot
                // leave gActive in the middle of a call. Locks are always taken gActiveMutex
                // first, then mMutex.
                std::lock_guard<std::mutex> lock(gActiveMutex);
                if (gActive == nullptr) return;
                GLCall made;
                made.name = call.function->name();
                for (const glbinding::AbstractValue* value : call.parameters)
                    made.args.push_back(value != nullptr ? value->asString() : std::string());
                if (call.returnValue != nullptr) made.result = call.returnValue->asString();
                made.context = currentContextBinding().context;
                made.thread = std::this_thread::get_id();
                gActive->add(std::move(made));
            });
            glbinding::Binding::addContextSwitchCallback([](glbinding::ContextHandle) { applyMask(); });
        });
    }
};

// glbinding asserts on a thread it was never pointed at; pointing it at the
// current context also re-applies the mask through the switch callback.
void installUnresolvedGuard() {
    GLCallRecorderHooks::installOnce();
    useCurrentContextInBinding();
}

GLCallRecorder::GLCallRecorder() {
    GLCallRecorderHooks::installOnce();
    {
        std::lock_guard<std::mutex> lock(gActiveMutex);
        // A second recorder fails the test and then takes over from the first.
        if (gActive != nullptr) ADD_FAILURE() << "two GLCallRecorders at once";
        gActive = this;
    }
    // Set after gActive, so the mask is widened only once a recorder can receive calls.
    gRecording = true;
    useCurrentContextInBinding();
}

GLCallRecorder::~GLCallRecorder() {
    {
        std::lock_guard<std::mutex> lock(gActiveMutex);
        // Only the registered recorder unregisters itself, so destroying a displaced recorder
        // leaves its successor active.
        if (gActive == this) gActive = nullptr;
    }
    gRecording = false;
    useCurrentContextInBinding();
}

void GLCallRecorder::add(GLCall call) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(std::move(call));
}

std::vector<GLCall> GLCallRecorder::calls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

std::vector<std::string> GLCallRecorder::names() const {
    std::vector<std::string> result;
    for (const GLCall& call : calls()) result.push_back(call.name);
    return result;
}

std::vector<GLCall> GLCallRecorder::named(const std::string& name) const {
    std::vector<GLCall> result;
    for (const GLCall& call : calls())
        if (call.name == name) result.push_back(call);
    return result;
}

// Counts by building a full filtered copy of the calls.
std::size_t GLCallRecorder::count(const std::string& name) const { return named(name).size(); }

void GLCallRecorder::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
}

} // namespace Tavrolin::Fill::Test
