#pragma once
// Stands for EAGL (EAGLContext, EAGLSharegroup) on Linux. It keeps what the runtime uses of it:
// OpenGL ES 2.0 contexts, all of one share group when asked (textures, buffers, programs,
// shaders and renderbuffers are shared; framebuffers are not, as in ES 2.0), a per-thread current
// context, renderbuffer storage taken from a layer (CAEAGLLayer.h) and the present of that
// renderbuffer to the layer's screen. It stands on EGL: one display for the process, of one of the
// driver's devices (a display no other library asks for, so none can terminate it), the 8-bit
// RGBA / depth 24 / stencil 8 configuration picked by walking the configurations, and contexts
// made current with no surface (drawing goes to framebuffer objects). It leaves out the other
// rendering APIs (ES 1 and 3), multithreaded contexts, retained backing and the other colour
// formats: a request for them fails.

#include <cstdint>
#include <functional>
#include <memory>

namespace velmo::platform {

class CAEAGLLayer;
class EAGLPresentedFrame;
struct EAGLShareState;

enum EAGLRenderingAPI : int {
    kEAGLRenderingAPIOpenGLES2 = 2,
};

// The objects shared by the contexts made in it. Held by every member context; lives while any
// member does.
class EAGLSharegroup {
public:
    explicit EAGLSharegroup(std::shared_ptr<EAGLShareState> state) : state(std::move(state)) {}
    const std::shared_ptr<EAGLShareState>& shareState() const { return state; }

private:
    std::shared_ptr<EAGLShareState> state;
};

// What prepareInBackground's second worker does with the second context of the first one's share
// group: GL work tied to that context's first draws, and the driver's once-a-process work (its
// compiler's tables, its code generator) if it comes first, beside the first context's
// hand-over rather than before it.
struct EAGLMemberPreparation {
    // Runs first, once the first context's `withContext` is done; the first context is handed out
    // only after it returns. Objects of the share group made here take their names before any the
    // first context's user makes (GL gives the lowest free name), so names stay the same from run
    // to run.
    std::function<void(void* eglContextHandle)> reserve;
    // Runs next, while the first context may be in use on another thread: it makes and deletes
    // no objects of the share group, and leaves the context's bindings and state as a new
    // context has them.
    std::function<void(void* eglContextHandle)> work;
};

// Contexts are counted, as EAGL's objects are: the thread holds a reference to its current
// context, so a context is never destroyed while current, and whoever remembers a context (a
// context scope) keeps it alive.
class EAGLContext {
public:
    // A new context of `api` in `sharegroup` (a new group when null). Null when the API is not
    // ES 2.0 or EGL cannot give a context (the reason is logged).
    static std::shared_ptr<EAGLContext> create(EAGLRenderingAPI api,
                                               EAGLSharegroup* sharegroup = nullptr);
    // Loads and initialises EGL and the driver on a worker thread, and makes there the EGL
    // context the first `create` of a new share group will hand out. Loading the driver and its
    // shader compiler is the largest single cost of a start, making a context the next, and
    // nothing the main thread does before its first GL context needs either: the first `create`
    // is the one place that waits for the worker, and goes on on its own thread. `withContext`
    // runs on the worker with that context current (its `eglContextHandle` given), before it is
    // handed out: objects made ahead for the context's first user are off the main thread's
    // path; it must leave the context's bindings and state as it found them. With `member`, a
    // second worker makes a context of that context's share group meanwhile and runs `member`'s
    // steps with it current (EAGLMemberPreparation); the group's first new member (`create` with
    // that group) waits for that worker and takes that context. Call it once, early, after the
    // environment the driver reads is set (its shader cache folder); later calls do nothing.
    static void prepareInBackground(std::function<void(void* eglContextHandle)> withContext = {},
                                    EAGLMemberPreparation member = {});
    // Sets the environment the driver reads (contexts of ES 2.0 unless the user chose): done by
    // prepareInBackground and the first `create` too, but a program that starts other threads
    // reading the environment before the driver's worker calls it first (setenv beside a reading
    // thread may free the table the reader walks).
    static void setDriverEnvironment();
    // How many times a thread asked for a context before the worker was done, and waited.
    static int earlyDriverWaits();
    // Sets the process's allocator so the software driver's per-upload stores stay in the heap
    // (see the definition). Call it once, early, before the first GL work; programs that measure
    // GL work call it too, so their figures are the program's.
    static void keepDriverStoresInHeap();
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    // Makes `context` current on this thread (null: none). False when EGL refuses;
    // then no context is current.
    static bool setCurrentContext(std::shared_ptr<EAGLContext> context);
    static const std::shared_ptr<EAGLContext>& currentContext();
    // Hands the current context's GL work so far to the driver with a fence that the next context
    // made current on this thread waits for in the driver before its own work: that context sees
    // what this one drew, as GL ES guarantees only after a finish or a waited fence. A driver that
    // waits on the GPU leaves the thread free (Mesa's llvmpipe waits on the waiting thread). Where
    // the driver has no fences (EGL 1.5, or EGL_KHR_fence_sync with EGL_KHR_wait_sync), the thread
    // waits here for the work to be done (glFinish).
    static void handOverWork();

    EAGLRenderingAPI API() const { return kEAGLRenderingAPIOpenGLES2; }
    EAGLSharegroup* sharegroup() { return &group; }

    // Gives the renderbuffer bound to GL_RENDERBUFFER (this context current) colour storage of
    // the layer's drawable size, 8-bit RGBA, and ties it to the layer. False for a target other
    // than GL_RENDERBUFFER, no bound renderbuffer, an empty layer or a GL failure.
    bool renderbufferStorageFromDrawable(uint32_t target, CAEAGLLayer* layer);
    // Shows the renderbuffer bound to GL_RENDERBUFFER on its layer's screen (this context
    // current): the layer's present target receives the picture. False when the bound
    // renderbuffer has no layer storage or cannot be read. GL bindings are as they were after.
    bool presentRenderbuffer(uint32_t target);
    // Hands `use` the picture the layer shows, read from its drawable: the picture presented last,
    // which the drawable holds until something draws into it again (the runtime draws into the
    // window only in frames it presents). For a screen that keeps only the presents it was asked
    // to read (the headless capture) and is asked for the picture of a frame without a present.
    // Reads with the thread's context when it is of the layer's group, else with a member of the
    // group for the read only; the thread's current context is the same after. False when the
    // layer has no storage or the read fails.
    static bool readShownPicture(const CAEAGLLayer& layer,
                                 const std::function<void(const EAGLPresentedFrame&)>& use);

    // The EGL context handle, for tests and hosts that need it.
    void* eglContextHandle() const { return eglContext; }

private:
    friend class CAEAGLLayer;
    EAGLContext() : group(nullptr) {}
    // Unties the layer from the renderbuffer that took its storage.
    static void forgetLayer(CAEAGLLayer* layer);

    void* eglContext = nullptr;
    EAGLSharegroup group;
    uint32_t readFramebuffer = 0;  // ours, for reading a presented renderbuffer; per context
};

// GL entry points outside the core (OES/EXT functions are not exported by the GL library);
// a non-null result does not mean the driver supports it: ask glExtensionListHas.
void* EAGLGetProcAddress(const char* name);
// The bound renderbuffer already has storage of this internal format and size (current context).
bool glBoundRenderbufferHas(uint32_t internalFormat, int width, int height);

// Whether the space-separated GL extension list holds `name` as a whole word.
bool glExtensionListHas(const char* list, const char* name);

}  // namespace velmo::platform
