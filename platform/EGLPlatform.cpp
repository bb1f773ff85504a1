/*
 * Manages OpenGL through EGL without any window. The first call that needs a display picks one for
 * the whole process: it tries Mesa's surfaceless platform, then an EGL device, then the default
 * display, or only the path set earlier with chooseDisplayPath. PlatformGLContext::create makes an
 * OpenGL 3.2 core context on that display, optionally sharing with another, and records failures
 * as text in the object instead of returning null. Successful contexts go into a registry keyed by
 * EGL handle, which lets currentContext, currentContextKey and isLive map EGL's current context
 * back to these objects. Each change made through setCurrentContextBinding also points glbinding
 * at the matching context on the calling thread.
 */
#include "platform/EGLPlatform.h"

// Never let X11 in: its macros (None, Bool, ...) clash with glbinding's names.
#define EGL_NO_X11
#define MESA_EGL_NO_X11_HEADERS
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <glbinding/Binding.h>

#include <atomic>
#include <functional>
#include <utility>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace Tavrolin::Fill {

namespace {

// Formats the name and the hex code, e.g. EGL_BAD_ALLOC (0x3003); codes not listed become "unknown
// EGL error" with their number.
std::string eglErrorText(EGLint code) {
    const char* name = "unknown EGL error";
    switch (code) {
    case EGL_SUCCESS: name = "EGL_SUCCESS"; break;
    case EGL_NOT_INITIALIZED: name = "EGL_NOT_INITIALIZED"; break;
    case EGL_BAD_ACCESS: name = "EGL_BAD_ACCESS"; break;
    case EGL_BAD_ALLOC: name = "EGL_BAD_ALLOC"; break;
    case EGL_BAD_ATTRIBUTE: name = "EGL_BAD_ATTRIBUTE"; break;
    case EGL_BAD_CONFIG: name = "EGL_BAD_CONFIG"; break;
    case EGL_BAD_CONTEXT: name = "EGL_BAD_CONTEXT"; break;
    case EGL_BAD_CURRENT_SURFACE: name = "EGL_BAD_CURRENT_SURFACE"; break;
    case EGL_BAD_DISPLAY: name = "EGL_BAD_DISPLAY"; break;
    case EGL_BAD_MATCH: name = "EGL_BAD_MATCH"; break;
    case EGL_BAD_NATIVE_PIXMAP: name = "EGL_BAD_NATIVE_PIXMAP"; break;
    case EGL_BAD_NATIVE_WINDOW: name = "EGL_BAD_NATIVE_WINDOW"; break;
    case EGL_BAD_PARAMETER: name = "EGL_BAD_PARAMETER"; break;
    case EGL_BAD_SURFACE: name = "EGL_BAD_SURFACE"; break;
    case EGL_CONTEXT_LOST: name = "EGL_CONTEXT_LOST"; break;
    default: break;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s (0x%04X)", name, static_cast<unsigned>(code));
    return text;
}

// Padding both the list and the name with spaces makes it a whole-word match, so a name that is
// only a prefix of a listed extension is not found.
bool hasExtension(const char* list, const std::string& name) {
    if (list == nullptr) return false;
    const std::string all = std::string(" ") + list + " ";
    return all.find(" " + name + " ") != std::string::npos;
}

// The current-context queries and eglMakeCurrent act on the thread's bound
// API, which starts as OpenGL ES; every entry of this layer works with OpenGL.
void bindOpenGLAPI() { eglBindAPI(EGL_OPENGL_API); }

// Passes a failed lookup through and turns a failed eglInitialize into EGL_NO_DISPLAY, so callers
// test one value; the version numbers are discarded.
EGLDisplay initialised(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    return eglInitialize(display, &major, &minor) ? display : EGL_NO_DISPLAY;
}

// why stays empty when a display was found.
struct DisplayChoice {
    EGLDisplay display = EGL_NO_DISPLAY;
    DisplayPath path = DisplayPath::Automatic;
    std::string why;
};

EGLDisplay surfacelessDisplay(const char* client, PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay) {
    // Needs both the client extension and the eglGetPlatformDisplayEXT entry point.
    if (getPlatformDisplay == nullptr || !hasExtension(client, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    return initialised(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
}

EGLDisplay deviceDisplay(const char* client, PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay) {
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (getPlatformDisplay == nullptr || queryDevices == nullptr || !hasExtension(client, "EGL_EXT_platform_device"))
        return EGL_NO_DISPLAY;
    EGLint count = 0;
    // The first call only counts the devices; the second fills the vector and may lower count.
    if (!queryDevices(0, nullptr, &count) || count <= 0) return EGL_NO_DISPLAY;
    std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
    if (!queryDevices(count, devices.data(), &count)) return EGL_NO_DISPLAY;
    // The first device whose display initialises is used; later ones are not tried.
    for (EGLint i = 0; i < count; ++i) {
        EGLDisplay display = initialised(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        if (display != EGL_NO_DISPLAY) return display;
    }
    return EGL_NO_DISPLAY;
}

std::mutex gPathMutex;
DisplayPath gRequestedPath = DisplayPath::Automatic;
// Set by the first display choice; from then on chooseDisplayPath refuses changes.
bool gDisplayChosen = false;

DisplayChoice chooseDisplay() {
    DisplayPath requested = DisplayPath::Automatic;
    {
        std::lock_guard<std::mutex> lock(gPathMutex);
        requested = gRequestedPath;
        // Marked before any display is tried, so a request arriving during or after the attempt is
        // rejected rather than ignored.
        gDisplayChosen = true;
    }
    // Automatic accepts every path in table order. A specific request skips the other two, so it
    // fails rather than falling back.
    const auto wants = [&](DisplayPath path) { return requested == DisplayPath::Automatic || requested == path; };
    DisplayChoice choice;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const std::pair<DisplayPath, std::function<EGLDisplay()>> paths[] = {
        {DisplayPath::Surfaceless, [&] { return surfacelessDisplay(client, getPlatformDisplay); }},
        {DisplayPath::Device, [&] { return deviceDisplay(client, getPlatformDisplay); }},
        {DisplayPath::Default, [] { return initialised(eglGetDisplay(EGL_DEFAULT_DISPLAY)); }},
    };
    for (const auto& [path, open] : paths) {
        if (!wants(path)) continue;
        choice.display = open();
        if (choice.display != EGL_NO_DISPLAY) {
            choice.path = path;
            return choice;
        }
    }
    choice.why =
        requested == DisplayPath::Automatic
            ? "no EGL display could be initialised (surfaceless, device and default tried): "
            : std::string("no EGL display could be initialised on the ") + displayPathName(requested) + " path alone: ";
    // eglGetError reports the thread's most recent EGL error, which comes from the last path
    // attempted.
    choice.why += eglErrorText(eglGetError());
    return choice;
}

const DisplayChoice& displayChoice() {
    // Function-local static: the choice runs once per process, on whichever thread gets here
    // first, and a failed choice is kept, never retried.
    static const DisplayChoice kChoice = chooseDisplay();
    return kChoice;
}

// glbinding keeps state per context handle and per thread; every context is
// registered once and then selected on each thread that makes it current.
std::mutex gBindingMutex;
// Contexts for which glbinding has already been initialised.
std::set<EGLContext>& bindingKnown() {
    static std::set<EGLContext> kKnown;
    return kKnown;
}

void pointBindingAt(EGLContext context) {
    // The EGL pointer value becomes glbinding's handle, so EGL_NO_CONTEXT maps to 0.
    const auto handle = static_cast<glbinding::ContextHandle>(reinterpret_cast<std::intptr_t>(context));
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(gBindingMutex);
        // Only the first sight of a context initialises it. The lock covers just the set, not the
        // glbinding calls.
        fresh = bindingKnown().insert(context).second;
    }
    if (fresh) glbinding::Binding::initialize(handle, false, false);
    glbinding::Binding::useContext(handle);
}

// Contexts of this layer by EGL handle, for currentContext() and isLive().
std::mutex gRegistryMutex;
// Written by create on success, and erased by the destructor only while the entry still names that
// object.
std::map<EGLContext, PlatformGLContext*>& registry() {
    static std::map<EGLContext, PlatformGLContext*> kRegistry;
    return kRegistry;
}
// Starts at 1, so a serial never equals the 0 that currentContextKey returns when no context is
// current.
std::atomic<std::uint64_t> gNextSerial{1};

std::mutex gFailureMutex;
std::string gNextFailure;

bool takeInjectedFailure(std::string& reason) {
    std::lock_guard<std::mutex> lock(gFailureMutex);
    if (gNextFailure.empty()) return false;
    // The pending reason is moved out and then emptied, so one injection makes only one creation
    // fail.
    reason.swap(gNextFailure);
    gNextFailure.clear();
    return true;
}

// found reports success separately from the returned handle; at most one matching config is
// requested.
EGLConfig chooseConfig(EGLDisplay display, bool& found) {
    // Colour 24, no alpha, depth or stencil; the drawing goes to frame buffers.
    const EGLint attributes[] = {EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 0,
                                 EGL_DEPTH_SIZE,
                                 0,
                                 EGL_STENCIL_SIZE,
                                 0,
                                 EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    found = eglChooseConfig(display, attributes, &config, 1, &count) && count > 0;
    return found ? config : nullptr;
}

} // namespace

GLContextBinding currentContextBinding() {
    bindOpenGLAPI();
    GLContextBinding binding;
    binding.context = eglGetCurrentContext();
    // With no context current, all fields come back null without querying the display or surfaces.
    if (binding.context == EGL_NO_CONTEXT) return GLContextBinding{};
    binding.display = eglGetCurrentDisplay();
    binding.draw = eglGetCurrentSurface(EGL_DRAW);
    binding.read = eglGetCurrentSurface(EGL_READ);
    return binding;
}

bool setCurrentContextBinding(const GLContextBinding& binding) {
    bindOpenGLAPI();
    // A null binding releases whatever context is current on this thread's current display and
    // points glbinding at handle 0.
    if (binding.isNull()) {
        EGLDisplay display = eglGetCurrentDisplay();
        if (display != EGL_NO_DISPLAY && eglGetCurrentContext() != EGL_NO_CONTEXT &&
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) != EGL_TRUE)
            return false;
        pointBindingAt(EGL_NO_CONTEXT);
        return true;
    }
    // On failure false is returned and glbinding is not repointed.
    if (eglMakeCurrent(binding.display, binding.draw, binding.read, binding.context) != EGL_TRUE) return false;
    pointBindingAt(binding.context);
    return true;
}

void useCurrentContextInBinding() {
    bindOpenGLAPI();
    // With none current glbinding gets handle 0: its calls then reach the
    // driver's no-context stubs (which do nothing) instead of another
    // context's state, and a thread new to glbinding does not abort.
    pointBindingAt(eglGetCurrentContext());
}

// With bindClientAPI, a caller can save and restore the thread's bound API around these functions,
// which leave OpenGL bound.
unsigned int boundClientAPI() { return static_cast<unsigned int>(eglQueryAPI()); }

void bindClientAPI(unsigned int api) { eglBindAPI(static_cast<EGLenum>(api)); }

std::uint64_t currentContextKey() {
    bindOpenGLAPI();
    EGLContext context = eglGetCurrentContext();
    if (context == EGL_NO_CONTEXT) return 0;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto found = registry().find(context);
        if (found != registry().end()) return found->second->serial();
    }
    // Contexts made outside this layer get the top bit set over their pointer value, keeping them
    // apart from serials: pointer 0x1000 gives 0x8000000000001000.
    return (std::uint64_t{1} << 63) | static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context));
}

EGLDisplayHandle sharedDisplay(std::string* why) {
    const DisplayChoice& choice = displayChoice();
    // why is empty after success and carries the reason after failure.
    if (why != nullptr) *why = choice.why;
    return choice.display;
}

bool chooseDisplayPath(DisplayPath path) {
    std::lock_guard<std::mutex> lock(gPathMutex);
    // Returns false once any display has been chosen, even if the requested path equals the chosen
    // one.
    if (gDisplayChosen) return false;
    gRequestedPath = path;
    return true;
}

DisplayPath sharedDisplayPath() { return displayChoice().path; }

const char* displayPathName(DisplayPath path) {
    switch (path) {
    case DisplayPath::Surfaceless: return "surfaceless";
    case DisplayPath::Device: return "device";
    case DisplayPath::Default: return "default";
    case DisplayPath::Automatic: break;
    }
    return "automatic";
}

// Always returns a new object. On failure mContext stays null and mError holds the reason.
PlatformGLContext* PlatformGLContext::create(const PlatformGLContext* share) {
    auto* made = new PlatformGLContext();
    // The serial is taken first, so failed objects also get unique serials.
    made->mSerial = gNextSerial.fetch_add(1);
    std::string why;
    if (takeInjectedFailure(why)) {
        made->mError = why;
        return made;
    }
    EGLDisplay display = sharedDisplay(&why);
    if (display == EGL_NO_DISPLAY) {
        made->mError = why;
        return made;
    }
    made->mDisplay = display;
    // The bound API is per thread; without this eglCreateContext makes an ES
    // context or fails.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        made->mError = "OpenGL cannot be bound on this EGL display: " + eglErrorText(eglGetError());
        return made;
    }
    bool found = false;
    EGLConfig config = chooseConfig(display, found);
    if (!found) {
        // Without a matching config, the context can still be made config-less if the display
        // offers EGL_KHR_no_config_context.
        if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
            made->mError = "no EGL config with 24-bit colour for OpenGL";
            return made;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    // Requests OpenGL 3.2 with the core profile.
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // An invalid share context is ignored, and the new context then shares with none.
    EGLContext shareContext = (share != nullptr && share->isValid()) ? share->mContext : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, shareContext, attributes);
    if (context == EGL_NO_CONTEXT) {
        made->mError = "an OpenGL 3.2 core context could not be created: " + eglErrorText(eglGetError());
        return made;
    }
    made->mContext = context;
    // Only contexts that were created reach the registry, so failed objects never count as live or
    // current.
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    registry()[context] = made;
    return made;
}

PlatformGLContext::~PlatformGLContext() {
    // Objects whose creation failed own no EGL context.
    if (mContext == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto found = registry().find(mContext);
        // The check on this keeps an entry that a later object registered for the same handle.
        if (found != registry().end() && found->second == this) registry().erase(found);
    }
    // A context still current somewhere lives on in EGL until released there.
    eglDestroyContext(mDisplay, mContext);
}

GLContextBinding PlatformGLContext::binding() const {
    GLContextBinding binding;
    // Only the display and context are filled, so the binding carries no surfaces.
    if (mContext != nullptr) {
        binding.display = mDisplay;
        binding.context = mContext;
    }
    return binding;
}

bool PlatformGLContext::makeCurrentContext() {
    // A failed object returns false without touching the current context.
    if (!isValid()) return false;
    return setCurrentContextBinding(binding());
}

PlatformGLContext* PlatformGLContext::currentContext() {
    bindOpenGLAPI();
    EGLContext context = eglGetCurrentContext();
    // Null both when nothing is current and when the current context was not created here.
    if (context == EGL_NO_CONTEXT) return nullptr;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto found = registry().find(context);
    return found == registry().end() ? nullptr : found->second;
}

void PlatformGLContext::failNextCreation(const std::string& reason) {
    std::lock_guard<std::mutex> lock(gFailureMutex);
    // An empty reason is replaced with a fixed text, because an empty pending reason means no
    // injection.
    gNextFailure = reason.empty() ? std::string("creation refused") : reason;
}

bool PlatformGLContext::isLive(const PlatformGLContext* context, std::uint64_t serial) {
    if (context == nullptr) return false;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    // The registry is searched by value. Matching the serial as well tells a deleted object apart
    // from a new one at the same address.
    for (const auto& entry : registry())
        if (entry.second == context) return context->mSerial == serial;
    return false;
}

} // namespace Tavrolin::Fill
