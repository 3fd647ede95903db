/*
 * Builds, runs and tears down the native context. init detects debug mode, makes the script engine
 * and the text input, then createSubsystems makes and initialises each system from the shared
 * factories in a fixed order. Each tick flushes held-back touches, runs completions, the script
 * tick, audio, timers, presentation and the starting-to-running switch, and its result decides
 * whether the player presents. Pause, resume and stop fan out only to the systems that exist. Stop
 * deletes them in a fixed order, and the destructor deletes whatever remains.
 */
#include "runtime/context/NativeContext.h"

#include <sys/stat.h>

#include <utility>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/StartupMarks.h"
#include "runtime/context/AsyncTaskSystem.h"
#include "runtime/context/DocumentHost.h"
#include "runtime/context/ImageSystem.h"
#include "runtime/context/MediaSystem.h"
#include "runtime/context/TouchSystem.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

NativeContextFactories& NativeContextFactories::shared() {
    static NativeContextFactories factories;
    // The static flag runs ProcessReset::add only on the first call, so the lambda that empties
    // the factories is registered once per process.
    static const bool registered =
        platform::ProcessReset::add([] { factories = NativeContextFactories(); });
    (void)registered;
    return factories;
}

NativeContext::NativeContext() {
    tickCounter.reset();
    presentCounter.reset();
}

NativeContext::~NativeContext() {
    // The window GL context goes first, while the systems that may still own GL objects are
    // gone already (stop) or hold none.
    glContext.reset();
    // The context's ScreenMetrics binding is dropped here. mainCanvas is only cleared, since the
    // canvas is not owned.
    ScreenMetrics::unbind(this);
    mainCanvas = nullptr;
    fpsBoard.reset();
    network.reset();
    document.reset();
    documentHost.reset();
    textInput.reset();
    touchSystem.reset();
    mediaSystem.reset();
    imageSystem.reset();
    asyncTaskSystem.reset();
    // What only stop deletes, in case a caller skipped it (the player never does).
    splash.reset();
    scriptEngine.reset();
    timers.reset();
    imageCache.reset();
    displayList.reset();
    fonts.reset();
    storage.reset();
    fileSystem.reset();
}

void NativeContext::setWindowGLContext(std::function<std::unique_ptr<GLContext>()> make) {
    // The maker is only stored here; getGLContext calls it at first use.
    makeWindowGLContext = std::move(make);
}

GLContext* NativeContext::getGLContext() {
    if (!glContext && makeWindowGLContext) {
        // std::exchange clears the maker before calling it, so it runs at most once. A null result
        // is not retried, because later calls find no maker.
        glContext = std::exchange(makeWindowGLContext, nullptr)();
        // Kept, since the platform form may hold it, but handed to no one: GL calls without a
        // current context would be dropped in silence and the game run on, drawing nothing.
        if (glContext && !glContext->drawingEAGLContext()) {
            glFailed = true;
            VELMO_LOGE("GL: the window has no GL context (the driver gave none); nothing can be drawn");
        }
    }
    // Once glFailed is set, every caller gets null, even though glContext stays alive until the
    // destructor.
    return glFailed ? nullptr : glContext.get();
}

bool NativeContext::invokeCallback(const std::string& json) {
    // Without an engine or without the script global, the message is dropped and false is
    // returned.
    return scriptEngine && scriptEngine->hasScriptGlobal() && scriptEngine->invokeCallback(json);
}

// ---- Start ----------------------------------------------------------------------------------------

void NativeContext::detectDebugMode() {
    std::string documents = platform::AppFolders::documents();
    struct stat info {};
    // Debug mode needs a directory, not a file, named velmo_internal. A failed stat or a
    // non-directory returns with debugMode left false.
    if (stat((documents + "/velmo_internal").c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    debugMode = true;
    Logger::setLevel(LOG_DEBUG);
    FileUtils::shared().setWorkDirectory(documents + "/games");
    VELMO_LOGW("debug mode : true");
}

void NativeContext::init() {
    NativeContextFactories& make = NativeContextFactories::shared();
    // Debug mode is settled before any system is made, so its log level and work directory are
    // already set when they start.
    detectDebugMode();
    scriptEngine = make.scriptEngine ? make.scriptEngine(*this) : nullptr;
    textInput = make.textInput ? make.textInput(*this) : nullptr;
    createSubsystems();
}

void NativeContext::createSubsystems() {
    NativeContextFactories& make = NativeContextFactories::shared();
    ScreenMetrics::reset(this);

    fileSystem = make.fileSystem ? make.fileSystem(*this) : nullptr;
    // The mode comes from the option runtime.mode, with 0 when it is unset.
    mode = runtimeModeFromOption(Options::shared().getInt("runtime.mode", 0));
    if (hasMiniGameAdapter(mode)) {
        // A package game has no page to wait for: it is starting as soon as the context is.
        setState(kStateStarting);
        if (fileSystem)
            fileSystem->initRoots();
    }

    // Each factory-made system below may be null when its factory is empty. Only the five made
    // with make_unique always exist after this step.
    asyncTaskSystem = std::make_unique<AsyncTaskSystem>(this);
    timers = make.timers ? make.timers(*this) : nullptr;
    imageSystem = std::make_unique<ImageSystem>(this);
    mediaSystem = std::make_unique<MediaSystem>(this);
    touchSystem = std::make_unique<TouchSystem>(this);
    // The previous document goes before documentHost is replaced, and the new document is made
    // with a reference to the new host.
    document.reset();
    documentHost = std::make_unique<DocumentHost>(this);
    document = make.document ? make.document(*this, *documentHost) : nullptr;
    network = make.network ? make.network(*this) : nullptr;
    storage = make.storage ? make.storage(*this) : nullptr;
    fonts = make.fonts ? make.fonts(*this) : nullptr;
    displayList = make.displayList ? make.displayList(*this) : nullptr;

    // Results are not consulted: a system that failed stays and does nothing.
    asyncTaskSystem->init();
    if (timers)
        timers->init();
    imageSystem->init();
    mediaSystem->init();
    touchSystem->init();
    if (textInput)
        textInput->create();
    if (network)
        network->init();

    imageCache = make.imageCache ? make.imageCache(*this) : nullptr;
    // running is set before the script engine initialises. The clock starts only after that init,
    // so the onTick time is measured from then.
    running = true;
    GLStateShadow::resetDrawCalls();
    if (scriptEngine)
        scriptEngine->init();
    clock.start();
    splash = make.splash ? make.splash(*this) : nullptr;
    fpsBoard = make.fpsBoard ? make.fpsBoard(*this) : nullptr;
}

// ---- The frame ----------------------------------------------------------------------------------

bool NativeContext::tick(float dt) {
    // frames counts every call, including the ticks that return early below.
    ++frames;
    if (touchSystem)
        touchSystem->flushPendingMoves();
    updateFpsBoard();
    if (scriptEngine)
        scriptEngine->tickPendingReject(true);
    // A waiting reload ends the tick while running, before completions or scripts. A paused
    // context with a reload waiting still runs its completions.
    if (running && reloadRequested)
        return true;
    if (asyncTaskSystem)
        asyncTaskSystem->update(dt);
    // A completion may have paused or stopped the context.
    if (!running)
        return true;
    // ranFrame is false only when onTick was called and returned false. Without an engine or
    // velmo_native it is true.
    bool ranFrame = sendTickEvent();
    if (mediaSystem)
        mediaSystem->update(dt);
    if (timers)
        timers->update(dt);
    presentFrame();
    // This may make the window GL context if presentFrame did not. It is null when none is
    // provided or when it failed.
    GLContext* window = getGLContext();
    if (splash && window)
        splash->draw(window, dt);
    // A video shows over the game: the window is presented every tick while it does.
    bool overlay = mediaSystem && window && mediaSystem->drawOverlay(window);
    bool content = window && window->getHasContent();
    // A page that drew once while it loaded, and idles since, shows that picture: it runs too.
    if (state == kStateStarting && (content || (window && window->hasDrawnPicture()))) {
        setState(kStateRunning);
        if (splash)
            splash->finish();
    }
    if (overlay)
        return true;
    // Example: an attached window, state running, onTick returned true and no content gives false,
    // so the last picture stays. A detached window or any other state gives true.
    if (window && window->getAttached() && state == kStateRunning)
        return content || !ranFrame;
    return true;
}

void NativeContext::updateFpsBoard() {
    // The shell hears once per process that the game presents frames, board or no board.
    static bool gameStartedSent = false;
    if (!gameStartedSent && presentCounter.getRoundedFps() >= 1) {
        gameStartedSent = true;
        // The native tick rate is sent only in debug mode; otherwise the value is -1.
        int nativeRate = debugMode ? tickCounter.getRoundedFps() : -1;
        ExternalInterface::callNative("@velmoGameStarted", std::to_string(nativeRate));
    }
    if (fpsBoard)
        fpsBoard->update(*this);
}

bool NativeContext::sendTickEvent() {
    // Without an engine or the script global, no onTick is called and the frame counts as run.
    if (!scriptEngine || !scriptEngine->hasScriptGlobal())
        return true;
    return scriptEngine->callFunction("onTick", {clock.now()});
}

bool NativeContext::callJSFunction(const char* name, double value) {
    return scriptEngine ? scriptEngine->callFunction(name, {value}) : false;
}

void NativeContext::dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                                  const float* ys) {
    if (scriptEngine)
        scriptEngine->dispatchTouch(type, count, ids, xs, ys);
}

void NativeContext::enableConsole(bool on) {
    if (scriptEngine)
        scriptEngine->enableConsole(on);
}

bool NativeContext::adoptMainCanvas(HTMLCanvasElement* canvas) {
    // A context that already has a main canvas refuses the offer and changes nothing. With none,
    // true comes back even when the canvas is null or is left unadopted because native rendering
    // started.
    if (mainCanvas)
        return false;
    if (canvas && !nativeRenderStarted) {
        canvas->isMain = true;
        mainCanvas = canvas;
    }
    return true;
}

void NativeContext::makeMainCanvas(HTMLCanvasElement* canvas) {
    // Unlike adoptMainCanvas, this replaces any current main canvas, clearing its mark first. A
    // null canvas leaves the context with none.
    if (mainCanvas)
        mainCanvas->isMain = false;
    mainCanvas = canvas;
    if (canvas) {
        canvas->isMain = true;
        canvas->added = true;
    }
}

void NativeContext::canvasDestroyed(HTMLCanvasElement* canvas) {
    // Any other destroyed canvas is ignored. The main pointer must be cleared here because the
    // canvas is not owned.
    if (mainCanvas == canvas)
        mainCanvas = nullptr;
}

void NativeContext::presentFrame() {
    // Without a main canvas the window GL context is not requested, so it is not made here.
    // endFrame runs only when the canvas prepared a frame.
    GLContext* window = mainCanvas ? getGLContext() : nullptr;
    if (!window || !mainCanvas->prepareFrame())
        return;
    window->endFrame();
}

// ---- State ----------------------------------------------------------------------------------------

void NativeContext::setState(RuntimeState newState, const std::string& failureJson) {
    // A repeated state is ignored, so the shell hears of each change once. Only running, starting
    // and load-failed notify.
    if (newState == state)
        return;
    state = newState;
    switch (newState) {
    case kStateRunning:
        platform::markStartup(platform::StartupMark::FirstFrame);
        ExternalInterface::notifyState("running");
        break;
    case kStateStarting:
        ExternalInterface::notifyState("starting");
        break;
    case kStateLoadFailed:
        // The failure JSON is stored even when empty, replacing any earlier one. An empty text
        // notifies with no value.
        loadFailure = failureJson;
        ExternalInterface::notifyLoadError(failureJson.empty() ? std::nullopt
                                                               : std::optional<std::string_view>(failureJson));
        break;
    default:
        break;
    }
}

void NativeContext::noteStartFailure(const std::string& what, const std::string& url) {
    // An empty what leaves startFailure empty, so a later failure can still be recorded.
    if (state == kStateRunning || state == kStateStopped || !startFailure.empty())
        return;
    startFailure = what;
    startFailureUrl = url;
}

void NativeContext::requestReload(const std::string& url) {
    // Only the flag and the option are set here, and nothing here clears the flag. tick ends early
    // while the flag is set and the context runs.
    reloadRequested = true;
    if (!url.empty())
        Options::shared().set("Entry", url);
}

// ---- Pause, resume, stop ------------------------------------------------------------------------

void NativeContext::pause() {
    // running goes false first, so later ticks stop right after running completions.
    running = false;
    if (network)
        network->pauseRequests();
    if (mediaSystem)
        mediaSystem->pause();
    if (scriptEngine)
        scriptEngine->callFunction("onPause", {});
    if (splash)
        splash->pause();
}

void NativeContext::resume() {
    running = true;
    if (network)
        network->resumeRequests();
    if (mediaSystem)
        mediaSystem->resume();
    if (scriptEngine)
        scriptEngine->callFunction("onResume", {});
    if (splash)
        splash->resume();
    // The first frame after a resume must not count the paused time.
    tickCounter.reset();
    // Both counters restart, like at construction.
    presentCounter.reset();
}

void NativeContext::destroyScriptSide() {
    // The splash goes before the script engine, destroyContext runs before the engine is deleted,
    // and the timers go last.
    splash.reset();
    if (scriptEngine) {
        scriptEngine->destroyContext();
        scriptEngine.reset();
    }
    timers.reset();
}

void NativeContext::stop(bool clearOptions) {
    // The state is written directly, not through setState, so the shell is not notified. Any later
    // noteStartFailure call is ignored.
    state = kStateStopped;
    running = false;
    // The script side goes first, so no script runs while the systems below are deleted.
    destroyScriptSide();
    if (network) {
        network->stop();
        network.reset();
    }
    if (document) {
        document->reset();
        document.reset();
    }
    documentHost.reset();
    touchSystem.reset();
    mediaSystem.reset();
    textInput.reset();
    // Shuts the pool down: queued completions never run against the systems gone above.
    asyncTaskSystem.reset();
    if (displayList) {
        // destroy runs only when native rendering was enabled; the display list is deleted either
        // way.
        if (nativeRenderEnabled)
            displayList->destroy();
        displayList.reset();
    }
    imageCache.reset();
    if (fonts) {
        fonts->clear();
        fonts.reset();
    }
    releaseOffscreenTarget();
    Logger::closeLogFile();
    if (storage) {
        storage->stop();
        storage.reset();
    }
    imageSystem.reset();
    fileSystem.reset();
    // Clearing also drops options set earlier, such as the Entry written by requestReload.
    if (clearOptions)
        Options::shared().clear();
}

}  // namespace velmo
