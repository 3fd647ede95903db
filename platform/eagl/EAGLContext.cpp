#include "platform/eagl/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <malloc.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EGLDeviceChoice.h"
#include "platform/foundation/BackgroundPreparation.h"
#include "platform/foundation/StartupMarks.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

// What the contexts of one share group have in common: their EGL contexts (a new member is made
// sharing with any of them) and which shared renderbuffer took its storage from which layer.
struct EAGLShareState {
    std::vector<EGLContext> members;
    std::unordered_map<uint32_t, CAEAGLLayer*> layerStorage;
};

namespace {

// The calls of a context's hand-over of its work to the next context made current
// (EAGLContext::handOverWork): EGL 1.5's fences, or the same calls of EGL_KHR_fence_sync with
// EGL_KHR_wait_sync. All null where the display offers neither.
struct EGLFences {
    EGLSync (*create)(EGLDisplay) = nullptr;
    // The current context's later work waits in the driver; the thread goes on.
    EGLBoolean (*wait)(EGLDisplay, EGLSync) = nullptr;
    // The thread waits.
    void (*clientWait)(EGLDisplay, EGLSync) = nullptr;
    void (*destroy)(EGLDisplay, EGLSync) = nullptr;
};

struct EGLFenceCallsKHR {
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLWAITSYNCKHRPROC wait = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
} gFencesKHR;

EGLFences fencesOf(EGLDisplay display, EGLint major, EGLint minor) {
    EGLFences fences;
    if (major > 1 || (major == 1 && minor >= 5)) {
        fences.create = [](EGLDisplay d) { return eglCreateSync(d, EGL_SYNC_FENCE, nullptr); };
        fences.wait = [](EGLDisplay d, EGLSync s) { return eglWaitSync(d, s, 0); };
        fences.clientWait = [](EGLDisplay d, EGLSync s) { eglClientWaitSync(d, s, 0, EGL_FOREVER); };
        fences.destroy = [](EGLDisplay d, EGLSync s) { eglDestroySync(d, s); };
        return fences;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!glExtensionListHas(extensions, "EGL_KHR_fence_sync") || !glExtensionListHas(extensions, "EGL_KHR_wait_sync"))
        return fences;
    gFencesKHR.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    gFencesKHR.wait = reinterpret_cast<PFNEGLWAITSYNCKHRPROC>(eglGetProcAddress("eglWaitSyncKHR"));
    gFencesKHR.clientWait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    gFencesKHR.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    if (!gFencesKHR.create || !gFencesKHR.wait || !gFencesKHR.clientWait || !gFencesKHR.destroy)
        return fences;
    fences.create = [](EGLDisplay d) { return EGLSync(gFencesKHR.create(d, EGL_SYNC_FENCE_KHR, nullptr)); };
    fences.wait = [](EGLDisplay d, EGLSync s) { return EGLBoolean(gFencesKHR.wait(d, s, 0) == EGL_TRUE); };
    fences.clientWait = [](EGLDisplay d, EGLSync s) { gFencesKHR.clientWait(d, s, 0, EGL_FOREVER_KHR); };
    fences.destroy = [](EGLDisplay d, EGLSync s) { gFencesKHR.destroy(d, s); };
    return fences;
}

struct EGLSetup {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLFences fences;
    bool ready = false;
};

// Initialises `display` and finds the one configuration the runtime draws with; false, with a log
// line and the display terminated again, when it cannot serve.
bool setUpDisplay(EGLSetup& s, EGLDisplay display) {
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        systemLog("EAGL: eglInitialize failed (0x%X)", eglGetError());
        return false;
    }
    markStartup(StartupMark::DriverLoaded);
    if (!glExtensionListHas(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        systemLog("EAGL: the EGL display cannot make contexts current without a surface");
        eglTerminate(display);
        return false;
    }
    // eglChooseConfig sorts deeper colour first (10-10-10-2 before 8-8-8-8): walk them all and
    // take the exact format the device's layer and depth-stencil buffer have.
    EGLint count = 0;
    eglGetConfigs(display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(size_t(std::max(count, 0)));
    eglGetConfigs(display, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        auto attr = [&](EGLint name) {
            EGLint value = -1;
            eglGetConfigAttrib(display, config, name, &value);
            return value;
        };
        if (attr(EGL_RED_SIZE) == 8 && attr(EGL_GREEN_SIZE) == 8 && attr(EGL_BLUE_SIZE) == 8 &&
            attr(EGL_ALPHA_SIZE) == 8 && attr(EGL_DEPTH_SIZE) == 24 && attr(EGL_STENCIL_SIZE) == 8 &&
            attr(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER && (attr(EGL_RENDERABLE_TYPE) & EGL_OPENGL_ES2_BIT)) {
            s.display = display;
            s.config = config;
            s.fences = fencesOf(display, major, minor);
            s.ready = true;
            return true;
        }
    }
    systemLog("EAGL: no RGBA8 depth-24 stencil-8 ES 2 configuration among %d", count);
    eglTerminate(display);
    return false;
}

// The display of one of the driver's devices, which no other library of the process asks for.
// EGL hands out one display per platform and native display, and any holder may terminate it:
// WebKitGTK's web context, when it is made, opens the surfaceless platform's default display
// (the same handle), looks at it and terminates it, which leaves every context of the game
// unusable (eglMakeCurrent: EGL_BAD_DISPLAY). The device is chosen as EGLDeviceChoice.h says.
// False when the EGL has no devices (`listed` false) or none of them could be set up.
bool setUpDeviceDisplay(EGLSetup& s, bool& listed) {
    listed = false;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!glExtensionListHas(clientExtensions, "EGL_EXT_platform_device") ||
        !glExtensionListHas(clientExtensions, "EGL_EXT_device_enumeration") || !queryDevices || !queryDeviceString)
        return false;
    EGLint count = 0;
    if (!queryDevices(0, nullptr, &count) || count <= 0)
        return false;
    std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
    if (!queryDevices(count, devices.data(), &count) || count <= 0)
        return false;
    devices.resize(size_t(count));
    listed = true;
    const char* forced = getenv("LIBGL_ALWAYS_SOFTWARE");
    bool softwareOnly = forced && *forced && strcmp(forced, "0") != 0 && strcasecmp(forced, "false") != 0;
    std::vector<bool> software;
    for (EGLDeviceEXT device : devices)
        software.push_back(glExtensionListHas(queryDeviceString(device, EGL_EXTENSIONS), "EGL_MESA_device_software"));
    return openFirstUsableDevice(software, softwareOnly, [&](size_t i) {
               EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
               if (display == EGL_NO_DISPLAY) {
                   systemLog("EAGL: no display for EGL device %zu (0x%X)", i, eglGetError());
                   return false;
               }
               return setUpDisplay(s, display);
           }) >= 0;
}

// The one display of the process, opened on first use and kept until exit (terminating it while
// a host or a late destructor still holds a context would pull the driver out from under them).
// Where EGL has no devices to enumerate, or none of them can be set up, the surfaceless
// platform's default display stands in.
const EGLSetup& eglSetup() {
    static const EGLSetup setup = [] {
        EGLSetup s;
        bool listed = false;
        if (setUpDeviceDisplay(s, listed))
            return s;
        if (listed)
            systemLog("EAGL: no EGL device could be set up; the surfaceless display stands in");
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                                   reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
        if (display == EGL_NO_DISPLAY)
            systemLog("EAGL: no EGL device or surfaceless display (0x%X)", eglGetError());
        else
            setUpDisplay(s, display);
        return s;
    }();
    return setup;
}

// Mesa answers a request for ES 2 with its newest ES version unless told otherwise; the runtime
// is written against ES 2.0 rules (error cases, formats), as the device gives them. A value the
// user set wins. Set on the calling thread before any EGL call (a worker must not read the
// environment while it changes).
void requestES2() {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
}

// The worker of prepareInBackground; joined by the first context made, or at exit when none is.
BackgroundPreparation& driverPreparation() {
    static BackgroundPreparation preparation;
    return preparation;
}

// A context of the process's one configuration for ES 2, sharing with `share` (none: a new share
// group); EGL_NO_CONTEXT when EGL refuses.
EGLContext newEGLContext(const EGLSetup& setup, EGLContext share) {
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    return eglCreateContext(setup.display, setup.config, share, attribs);
}

// The first context of a new share group, made by prepareInBackground's worker once the driver
// is up: making a context is the driver's next largest cost after its load (its pipe, its state
// tracker, its built-in shaders), and no GL call comes with it, so the thread that uses the
// context need not be the one that made it. The first create without a group takes it.
std::atomic<EGLContext> gPreparedContext{EGL_NO_CONTEXT};

// A context handed from one worker of the start to another once: set once (later sets change
// nothing), waited for by any thread. EGL_NO_CONTEXT when there is none to give.
class ContextSignal {
public:
    void set(EGLContext value) {
        std::lock_guard<std::mutex> lock(mutex);
        if (isSet)
            return;
        isSet = true;
        context = value;
        changed.notify_all();
    }
    EGLContext await() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return isSet; });
        return context;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool isSet = false;
    EGLContext context = EGL_NO_CONTEXT;
};
// What the two workers of prepareInBackground tell each other: the first context made (the
// member's worker makes its context beside the first one's `withContext`), then that step done
// (its objects' names come first), then the member's `reserve` done (its names come before any
// the first context's user makes).
struct PreparationSignals {
    ContextSignal firstMade, firstPrepared, memberReserved;
};
PreparationSignals& signals() {
    static PreparationSignals all;
    return all;
}

// The worker that makes the second member of the first context's group, and the context it made
// with the first context it shares with (written by the worker, read once it was joined).
BackgroundPreparation& memberPreparation() {
    static BackgroundPreparation preparation;
    return preparation;
}
std::atomic<EGLContext> gPreparedMember{EGL_NO_CONTEXT};
std::atomic<EGLContext> gPreparedMemberShares{EGL_NO_CONTEXT};

// The display of the process, ready or not, once any preparation has finished. The bound API is
// the thread's own: each thread that makes contexts binds ES once.
const EGLSetup& preparedSetup() {
    markStartup(StartupMark::GLAsked);
    driverPreparation().await();
    markStartup(StartupMark::GLReady);
    requestES2();
    const EGLSetup& setup = eglSetup();
    thread_local bool boundES = false;
    if (setup.ready && !boundES) {
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            systemLog("EAGL: eglBindAPI(OpenGL ES) failed (0x%X)", eglGetError());
            static const EGLSetup unusable;
            return unusable;
        }
        boundES = true;
    }
    return setup;
}

thread_local std::shared_ptr<EAGLContext> tCurrent;
// The fence a context handed its work over with, until the next context made current on this
// thread has waited for it (EAGLContext::handOverWork).
thread_local EGLSync tHandOver = EGL_NO_SYNC;

// The hand-over no context needs to wait for: the work after it is the same context's, or none.
void dropHandOver() {
    if (tHandOver == EGL_NO_SYNC)
        return;
    const EGLSetup& setup = eglSetup();
    setup.fences.destroy(setup.display, tHandOver);
    tHandOver = EGL_NO_SYNC;
}

// The context just made current waits in the driver for the work handed over before it; where the
// driver refuses that wait, the thread waits for the work to be done instead.
void awaitHandOver() {
    if (tHandOver == EGL_NO_SYNC)
        return;
    const EGLSetup& setup = eglSetup();
    if (!setup.fences.wait(setup.display, tHandOver))
        setup.fences.clientWait(setup.display, tHandOver);
    dropHandOver();
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The bound renderbuffer read through the pair of framebuffer and pack state it needs; the
// caller's bindings are put back when it ends.
class RenderbufferReader final : public EAGLPresentedFrame {
public:
    bool readRGBA(uint8_t* rgba) const override {
        if (!rgba || width <= 0 || height <= 0)
            return false;
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        if (glGetError() != GL_NO_ERROR)
            return false;
        // GL hands the bottom row first; screens and image files want the top row first.
        size_t row = size_t(width) * 4;
        std::vector<uint8_t> tmp(row);
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* a = rgba + size_t(y) * row;
            uint8_t* b = rgba + size_t(height - 1 - y) * row;
            memcpy(tmp.data(), a, row);
            memcpy(a, b, row);
            memcpy(b, tmp.data(), row);
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<EAGLContext> EAGLContext::create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup) {
    if (api != kEAGLRenderingAPIOpenGLES2) {
        systemLog("EAGL: rendering API %d is not available", int(api));
        return nullptr;
    }
    const EGLSetup& setup = preparedSetup();
    if (!setup.ready)
        return nullptr;
    std::shared_ptr<EAGLShareState> state =
        sharegroup && sharegroup->shareState() ? sharegroup->shareState()
                                               : std::make_shared<EAGLShareState>();
    EGLContext share = state->members.empty() ? EGL_NO_CONTEXT : state->members.front();
    EGLContext context = EGL_NO_CONTEXT;
    if (share == EGL_NO_CONTEXT) {
        context = gPreparedContext.exchange(EGL_NO_CONTEXT);
    } else {
        memberPreparation().await();
        if (gPreparedMemberShares.load() == share)
            context = gPreparedMember.exchange(EGL_NO_CONTEXT);
    }
    if (context == EGL_NO_CONTEXT)
        context = newEGLContext(setup, share);
    if (context == EGL_NO_CONTEXT) {
        systemLog("EAGL: eglCreateContext failed (0x%X)", eglGetError());
        return nullptr;
    }
    state->members.push_back(context);
    std::shared_ptr<EAGLContext> made(new EAGLContext());
    made->eglContext = context;
    made->group = EAGLSharegroup(std::move(state));
    return made;
}

void EAGLContext::keepDriverStoresInHeap() {
    // Mesa's software driver gives every glBufferData a new store from malloc and frees the old
    // one once it is drawn. With glibc's sliding thresholds, stores of a few hundred KiB (a frame's
    // vertices) were mapped and unmapped, or the heap's top trimmed and grown again, every frame:
    // page faults and TLB shootdowns inside the GL calls on the main thread, 40-70 ms a frame for
    // 10,000 sprites on a loaded machine instead of 3. Fixed thresholds keep such stores in the
    // heap for the next frame. The driver also records each draw whose state changed (a texture,
    // a uniform) into a 64 KiB block of its own, and frees a whole recorded batch, over 30 MiB,
    // at once when it has been drawn: a trim threshold below that gave the batch's memory
    // back and faulted it in again several times a frame (2,000 sprites: 10-30 ms a frame
    // depending on where the heap's live blocks happened to lie, instead of a steady 8-10).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void EAGLContext::prepareInBackground(std::function<void(void* eglContextHandle)> withContext,
                                      EAGLMemberPreparation member) {
    bool withMember = member.reserve || member.work;
    // Started first, so that neither thread's start waits for the driver's load (the loader's lock).
    if (withMember) {
        memberPreparation().start(requestES2, [member = std::move(member)] {
            // Whatever happens, the first context is not held for it.
            struct Release {
                ~Release() { signals().memberReserved.set(EGL_NO_CONTEXT); }
            } release;
            EGLContext first = signals().firstMade.await();
            if (first == EGL_NO_CONTEXT || !eglBindAPI(EGL_OPENGL_ES_API))
                return;
            const EGLSetup& setup = eglSetup();
            EGLContext made = newEGLContext(setup, first);
            if (made == EGL_NO_CONTEXT)
                return;
            if (eglMakeCurrent(setup.display, EGL_NO_SURFACE, EGL_NO_SURFACE, made)) {
                signals().firstPrepared.await();
                if (member.reserve)
                    member.reserve(made);
                signals().memberReserved.set(made);
                if (member.work)
                    member.work(made);
                eglMakeCurrent(setup.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            } else {
                systemLog("EAGL: eglMakeCurrent on the driver's worker failed (0x%X)", eglGetError());
            }
            gPreparedMemberShares = first;
            gPreparedMember = made;
        });
    }
    driverPreparation().start(requestES2, [withContext = std::move(withContext), withMember] {
        // Whatever happens, the member's worker hears of it.
        struct Publish {
            ~Publish() {
                signals().firstMade.set(EGL_NO_CONTEXT);
                signals().firstPrepared.set(EGL_NO_CONTEXT);
            }
        } publish;
        const EGLSetup& setup = eglSetup();
        if (!setup.ready || !eglBindAPI(EGL_OPENGL_ES_API))
            return;
        EGLContext context = newEGLContext(setup, EGL_NO_CONTEXT);
        signals().firstMade.set(context);
        if (context != EGL_NO_CONTEXT && withContext) {
            if (eglMakeCurrent(setup.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                withContext(context);
                // Released here, so that the thread that takes it can make it current.
                eglMakeCurrent(setup.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            } else {
                systemLog("EAGL: eglMakeCurrent on the driver's worker failed (0x%X)", eglGetError());
            }
        }
        signals().firstPrepared.set(context);
        if (withMember)
            signals().memberReserved.await();
        gPreparedContext = context;
        markStartup(StartupMark::DriverReady);
    });
}

void EAGLContext::setDriverEnvironment() {
    requestES2();
}

int EAGLContext::earlyDriverWaits() {
    return driverPreparation().earlyWaits();
}

EAGLContext::~EAGLContext() {
    // Never current here: the current context is held by its thread.
    if (!eglContext)
        return;
    const std::shared_ptr<EAGLShareState>& state = group.shareState();
    state->members.erase(std::find(state->members.begin(), state->members.end(), eglContext));
    if (state->members.empty())
        state->layerStorage.clear();  // the renderbuffers went with the last context
    eglDestroyContext(eglSetup().display, eglContext);
}

bool EAGLContext::setCurrentContext(std::shared_ptr<EAGLContext> context) {
    if (context == tCurrent && (!context || eglGetCurrentContext() == context->eglContext)) {
        dropHandOver();
        return true;
    }
    // Held until the switch is done: releasing the last reference destroys the context.
    std::shared_ptr<EAGLContext> previous = std::move(tCurrent);
    if (!context) {
        dropHandOver();
        if (previous)
            eglMakeCurrent(eglSetup().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return true;
    }
    if (!eglMakeCurrent(eglSetup().display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->eglContext)) {
        systemLog("EAGL: eglMakeCurrent failed (0x%X)", eglGetError());
        dropHandOver();
        return false;
    }
    tCurrent = context;
    awaitHandOver();
    return true;
}

void EAGLContext::handOverWork() {
    const EGLSetup& setup = eglSetup();
    EGLSync fence = setup.fences.create ? setup.fences.create(setup.display) : EGL_NO_SYNC;
    if (fence == EGL_NO_SYNC) {
        glFinish();
        return;
    }
    // Sent to the driver now: a context that waits for a fence still in this one's queue could
    // wait for ever.
    glFlush();
    dropHandOver();
    tHandOver = fence;
}

const std::shared_ptr<EAGLContext>& EAGLContext::currentContext() {
    return tCurrent;
}

bool EAGLContext::renderbufferStorageFromDrawable(uint32_t target, CAEAGLLayer* layer) {
    if (tCurrent.get() != this || target != GL_RENDERBUFFER || !layer)
        return false;
    GLuint renderbuffer = GLuint(glInteger(GL_RENDERBUFFER_BINDING));
    int width = layer->drawableWidth();
    int height = layer->drawableHeight();
    if (renderbuffer == 0 || width <= 0 || height <= 0)
        return false;
    GLint limit = glInteger(GL_MAX_RENDERBUFFER_SIZE);
    if (width > limit || height > limit)
        return false;
    if (!glExtensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                            "GL_OES_rgb8_rgba8"))
        return false;
    // Storage already of the drawable's size and format is kept (its contents are undefined
    // either way): the driver zeroes megabytes for every new store, and storage made ahead on the
    // driver's worker is taken as it is.
    if (!glBoundRenderbufferHas(GL_RGBA8_OES, width, height))
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    // Success is read from the storage itself, so no GL error of the caller is consumed.
    GLint madeWidth = 0, madeHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &madeWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &madeHeight);
    if (madeWidth != width || madeHeight != height)
        return false;

    forgetLayer(layer);
    const std::shared_ptr<EAGLShareState>& state = group.shareState();
    state->layerStorage[renderbuffer] = layer;  // replaces a layer that had this renderbuffer
    layer->storageGroup = state;
    layer->storageRenderbuffer = renderbuffer;
    return true;
}

namespace {

// Hands `use` the renderbuffer's picture through this context's read framebuffer (made on first
// use); the caller's framebuffer binding and pack alignment are as they were after. False when the
// renderbuffer cannot be read as a colour attachment.
bool readRenderbuffer(GLuint renderbuffer, GLuint& readFramebuffer,
                      const std::function<void(const EAGLPresentedFrame&)>& use) {
    RenderbufferReader frame;
    GLint savedRenderbuffer = glInteger(GL_RENDERBUFFER_BINDING);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &frame.width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &frame.height);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(savedRenderbuffer));
    GLint savedFramebuffer = glInteger(GL_FRAMEBUFFER_BINDING);
    GLint savedPackAlignment = glInteger(GL_PACK_ALIGNMENT);
    if (readFramebuffer == 0)
        glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        use(frame);
        glPixelStorei(GL_PACK_ALIGNMENT, savedPackAlignment);
    }
    // Detached so that the layer's storage is not kept alive by this framebuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
    return complete;
}

}  // namespace

bool EAGLContext::presentRenderbuffer(uint32_t target) {
    if (tCurrent.get() != this || target != GL_RENDERBUFFER)
        return false;
    GLuint renderbuffer = GLuint(glInteger(GL_RENDERBUFFER_BINDING));
    const std::shared_ptr<EAGLShareState>& state = group.shareState();
    auto found = state->layerStorage.find(renderbuffer);
    if (renderbuffer == 0 || found == state->layerStorage.end())
        return false;
    CAEAGLLayer* layer = found->second;
    // A present hands the frame's commands to the renderer, as on iOS: without it a game whose
    // frames are not read back (headless, uncaptured) queues draws without end, and the driver's
    // memory with them.
    glFlush();
    EAGLPresentTarget* screen = layer->getPresentTarget();
    if (!screen)
        return true;  // a layer on no screen: the picture goes nowhere, as offscreen on iOS
    return readRenderbuffer(renderbuffer, readFramebuffer,
                            [&](const EAGLPresentedFrame& frame) { screen->layerDidPresent(*layer, frame); });
}

bool EAGLContext::readShownPicture(const CAEAGLLayer& layer,
                                   const std::function<void(const EAGLPresentedFrame&)>& use) {
    std::shared_ptr<EAGLShareState> state = layer.storageGroup.lock();
    if (!state || layer.storageRenderbuffer == 0 || state->members.empty())
        return false;
    // Read with the thread's context when it is of the layer's group; otherwise with a member of
    // the group for the read only, and the thread's context (or none) current again after.
    std::shared_ptr<EAGLContext> kept = tCurrent;
    bool member = kept && kept->group.shareState() == state;
    const EGLSetup& setup = eglSetup();
    EGLContext reader = member ? EGLContext(kept->eglContext) : state->members.front();
    if (!member) {
        if (!eglMakeCurrent(setup.display, EGL_NO_SURFACE, EGL_NO_SURFACE, reader)) {
            systemLog("EAGL: eglMakeCurrent for a read of the layer failed (0x%X)", eglGetError());
            tCurrent.reset();
            setCurrentContext(kept);
            return false;
        }
    }
    // A framebuffer of its own for the one read: framebuffers are not shared, and the member
    // context's objects belong to its owner.
    GLuint framebuffer = 0;
    bool read = readRenderbuffer(GLuint(layer.storageRenderbuffer), framebuffer, use);
    glDeleteFramebuffers(1, &framebuffer);
    if (!member) {
        eglMakeCurrent(setup.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // Made current again from scratch: the thread's record said it was current all along.
        tCurrent.reset();
        setCurrentContext(kept);
    }
    return read;
}

void EAGLContext::forgetLayer(CAEAGLLayer* layer) {
    if (auto state = layer->storageGroup.lock()) {
        auto it = state->layerStorage.find(layer->storageRenderbuffer);
        if (it != state->layerStorage.end() && it->second == layer)
            state->layerStorage.erase(it);
    }
    layer->storageGroup.reset();
    layer->storageRenderbuffer = 0;
}

void* EAGLGetProcAddress(const char* name) {
    return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

bool glBoundRenderbufferHas(uint32_t internalFormat, int width, int height) {
    GLint format = 0, madeWidth = 0, madeHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &madeWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &madeHeight);
    return uint32_t(format) == internalFormat && madeWidth == width && madeHeight == height && width > 0 &&
           height > 0;
}

bool glExtensionListHas(const char* list, const char* name) {
    if (!list || !name || !*name)
        return false;
    size_t length = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += length) {
        bool startsWord = p == list || p[-1] == ' ';
        bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

}  // namespace velmo::platform
