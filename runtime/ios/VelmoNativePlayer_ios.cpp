/*
 * Runs the player that a single process-wide instance owns: the native context, the root and GL
 * views, the display-link ticker, the memory monitor and the network listener. Construction makes
 * the context and views. start() then fills the options, sets the work folder, initialises the
 * context and evaluates the built-in scripts for the runtime mode. The ticker then calls update()
 * once per frame. Every call that touches the context holds an EAGLContextScopeGuard over the
 * shared eaglContextScope. reload() swaps in a new context while keeping the views. destroy()
 * tears everything down and deletes the instance.
 */
#include "runtime/ios/VelmoNativePlayer_ios.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StartupMarks.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/context/DocumentHost.h"
#include "runtime/context/TouchSystem.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/ios/MemoryUsageInfo.h"
#include "runtime/ios/NetworkStatusMonitor.h"
#include "runtime/core/Options.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/ios/GamePackage.h"
#include "runtime/engine/builtin/BuiltinScripts.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/ios/VelmoEAGLView.h"
#include "runtime/ios/VelmoRTRootView.h"
#include "runtime/ios/VelmoRenderTicker.h"
#include "runtime/ios/iOSNativeContext.h"

namespace velmo {

namespace {

// The single player; getInstance sets it, and destroy clears it just before deleting the object,
// so existingInstance returns null afterwards.
VelmoNativePlayer_ios* gInstance = nullptr;

// The processor the runtime was built for, as the version line names it.
const char* processorName() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

}  // namespace

VelmoNativePlayer_ios* VelmoNativePlayer_ios::getInstance() {
    if (!gInstance)
        gInstance = new VelmoNativePlayer_ios();
    return gInstance;
}

VelmoNativePlayer_ios* VelmoNativePlayer_ios::existingInstance() {
    return gInstance;
}

// Passing an error_code makes remove_all report failure there instead of throwing; a missing
// folder is simply nothing to remove.
void VelmoNativePlayer_ios::cleanGameCache() {
    std::error_code ignored;
    std::filesystem::remove_all(platform::AppFolders::library() + "/games", ignored);
}

std::string VelmoNativePlayer_ios::getRuntimeVersion(int kind) {
    return kind == 1 ? std::string(kBuildNumber) : std::string(kRuntimeVersion);
}

// The guard lives only in its own block, so only the context's construction runs inside the scope.
// The root view, the GL view and the network listener are made after the guard has ended.
VelmoNativePlayer_ios::VelmoNativePlayer_ios() {
    {
        EAGLContextScopeGuard scope(eaglContextScope);
        makeContext();
    }
    rtRootView = VelmoRTRootView::create();
    eaglView = rtRootView->getGLView();
    // The view gets the context now so that layout before start() can reach it; start() and
    // reload() hand it the context again.
    eaglView->setCtx(context.get());
    networkStateListener = std::make_shared<NetworkStateListener>();
    networkStateListener->init();
}

VelmoNativePlayer_ios::~VelmoNativePlayer_ios() = default;

// Each new context bumps the generation: it is 1 after construction, 2 after the first reload, and
// so on.
void VelmoNativePlayer_ios::makeContext() {
    context = std::make_unique<iOSNativeContext>(this);
    ++contextGeneration;
}

NativeContext* VelmoNativePlayer_ios::getContext() const {
    return context.get();
}

// Without a GL view this falls back to 1.0.
float VelmoNativePlayer_ios::getContentScaleFactor() const {
    return eaglView ? eaglView->contentScaleFactor() : 1.0f;
}

// With no console view set by setJSConsoleView, the line is dropped without any notification.
void VelmoNativePlayer_ios::addJSConsoleLog(const std::string& text) {
    if (!jsConsoleView)
        return;
    platform::NotificationCenter::defaultCenter().post(
        "VelmoJSConsoleEvent",
        platform::Value::Dictionary{{"op", platform::Value("addLog")}, {"value", platform::Value(text)}},
        jsConsoleView.get());
}

void VelmoNativePlayer_ios::addChildView(const std::shared_ptr<platform::UIView>& view) {
    if (rtRootView)
        rtRootView->addChildView(view);
}

void VelmoNativePlayer_ios::addOptions(const std::unordered_map<std::string, std::string>& options) {
    // Each pair goes into the shared Options in turn; unordered_map iteration order is
    // unspecified.
    for (const auto& [key, value] : options)
        Options::shared().set(key, value);
}

void VelmoNativePlayer_ios::setRuntimeInterface(const std::string& name,
                                                std::function<void(const std::string& value)> block) {
    ExternalInterface::registerHandler(name, std::move(block));
}

void VelmoNativePlayer_ios::callVelmoInterface(const std::string& name, const std::string& value) {
    ExternalInterface::callJS(name, value, context.get());
}

// ---- Start ----------------------------------------------------------------------------------------

void VelmoNativePlayer_ios::start() {
    // The observer is added only once; reload() calls start() again, and this check keeps a second
    // observer from being added.
    if (!backgroundObserver)
        backgroundObserver = platform::NotificationCenter::defaultCenter().addObserver(
            platform::UIApplicationDidEnterBackgroundNotification,
            [this](const platform::Notification&) { onDidEnterBackground(); });
    // A fresh memory monitor is made on every start, replacing any previous one.
    memoryUsageInfo = std::make_unique<MemoryUsageInfo>();
    memoryUsageInfo->init();
    // With this set, the first update() requests a clear of the window.
    clearScreenBuffer = true;

    // The application's identity; a value the bundle lacks is left out rather than made up.
    Options& options = Options::shared();
    const std::pair<const char*, const char*> identity[] = {
        {"app.name", "CFBundleName"},
        {"app.id", "CFBundleIdentifier"},
        {"app.verName", "CFBundleShortVersionString"},
        {"app.verCode", "CFBundleVersion"},
    };
    // A key the bundle lacks leaves that option untouched, so a value set earlier, for example
    // through addOptions, survives.
    for (const auto& [option, key] : identity) {
        if (platform::Settings::has(key))
            options.set(option, platform::Settings::getString(key));
    }

    EAGLContextScopeGuard scope(eaglContextScope);
    // Paths must exist before bootScripts, which opens the log file in the work directory.
    setupRuntimePaths(platform::AppFolders::library());
    eaglView->setCtx(context.get());
    context->init();
    // The screen metrics take the scale factor and the view's size in points.
    ScreenMetrics::setViewSize(eaglView->contentScaleFactor(), eaglView->frame().size.width,
                               eaglView->frame().size.height);
    // The window surface takes the view's size now, not at the next layout pass.
    eaglView->setNeedsLayout();
    eaglView->layoutIfNeeded();
    bootScripts();
    // The console button appears only when the "jsConsole" option is true, a console view was
    // supplied and the root view exists.
    if (options.getBool("jsConsole", false) && jsConsoleView && rtRootView)
        rtRootView->jsConsoleCreateButton(jsConsoleView);
    if (options.getInt("transparent", 0) == 1) {
        // Setting "transparent" to 1 zeroes every channel of the view's background colour, alpha
        // included.
        for (float& channel : eaglView->backgroundColor)
            channel = 0;
    }
}

void VelmoNativePlayer_ios::setupRuntimePaths(const std::string& libraryFolder) {
    FileUtils& files = FileUtils::shared();
    // Archives are closed and the file helper is reset first, so a reload does not keep the
    // previous run's key or work folder.
    files.closeArchives();
    files.reset();
    Options& options = Options::shared();
    files.setArchiveKey(options.getString("encKey", ""));
    // The work folder stays inside the application's folders: an empty "cachePath" is none, a
    // relative one is taken from the Library folder, and one that leads out is refused.
    std::string base = libraryFolder;
    std::string asked = options.getString("cachePath", "");
    if (!asked.empty()) {
        std::string inside = platform::pathInside(platform::AppFolders::home(), libraryFolder, asked);
        if (inside.empty())
            Logger::log(LOG_WARNING, "cachePath %s lies outside the application's folders; using %s",
                        asked.c_str(), libraryFolder.c_str());
        else
            base = inside;
    }
    // Ensures a trailing slash before a suffix is appended.
    if (base.empty() || base.back() != '/')
        base += '/';
    // For example, with Library "/L" and no cachePath: mode 0 gives "/L/games"; mode 1 uses "/L/"
    // and loads the package config; mode 2 also points the "Entry" option at kPackageIndexUrl.
    int mode = options.getInt("runtime.mode", 0);
    if (mode == 0)
        base += "games";
    createDirectories(base);
    files.setWorkDirectory(base);
    // Mode 0 needs no package config.
    if (mode == 0)
        return;
    loadGamePackageConfig();
    if (mode == 2)
        options.set("Entry", kPackageIndexUrl);
}

// Boot order: open the log, reset the pending task count, prepare storage or the entry page, log
// the version, and evaluate the built-ins. The document is then told the engine is ready, and the
// frame counters are reset.
void VelmoNativePlayer_ios::bootScripts() {
    Logger::openLogFile(FileUtils::shared().getWorkDirectory(), context->isDebugMode());
    resetPendingTaskCount();
    RuntimeMode mode = context->getMode();
    // Modes without a browser environment select local storage under an empty name; browser modes
    // load the entry page through the network system instead.
    if (!hasBrowserEnvironment(mode)) {
        if (ContextStorage* storage = context->getStorage())
            storage->selectLocalStorage(std::string());
    } else if (ContextNetwork* network = context->getNetwork()) {
        network->loadEntryPage();
    }
    // Logs as "VelmoRuntimeVersion:<version>(<build>) <processor>"; the empty argument fills the
    // second %s.
    Logger::log(LOG_ALWAYS, "VelmoRuntimeVersion:%s(%s%s) %s", kRuntimeVersion, kBuildNumber, "",
                processorName());

    ContextScriptEngine* engine = context->getScriptEngine();
    BuiltinScripts scripts;
    // A damaged stream is refused whole (logged): no cut or garbled script is ever evaluated.
    if (engine && scripts.inflate()) {
        auto evaluate = [&](BuiltinScriptId id) {
            engine->evaluate(std::string_view(scripts.text(id), scripts.length(id)),
                             BuiltinScripts::sourceName(id), 0);
        };
        if (hasBrowserEnvironment(mode)) {
            // The XML parser's script only makes DOMParser, which most games never touch: it is
            // evaluated when a script first uses that name (its text inflated again then).
            engine->evaluateOnFirstUse(
                "DOMParser",
                [] {
                    // The loader runs later, after this function's scripts object is gone, and
                    // captures nothing, so it inflates its own copy. It yields an empty string if
                    // that inflation fails.
                    BuiltinScripts again;
                    return again.inflate() ? std::string(again.text(BuiltinScriptId::ZXMLParser),
                                                         again.length(BuiltinScriptId::ZXMLParser))
                                           : std::string();
                },
                BuiltinScripts::sourceName(BuiltinScriptId::ZXMLParser));
            evaluate(BuiltinScriptId::WebGame);
        }
        if (hasMiniGameAdapter(mode)) {
            evaluate(BuiltinScriptId::WAGame);
            // The plugin loader gets an evaluator that holds the engine pointer by value.
            loadPlugin([engine](std::string_view code, const std::string& sourceName) {
                engine->evaluate(code, sourceName, 0);
            });
            // Only MiniGame mode calls the script function "launch", and it passes no arguments.
            if (mode == RuntimeMode::MiniGame)
                engine->callFunction("launch", {});
        }
    }
    if (hasBrowserEnvironment(mode)) {
        if (ContextDocument* document = context->getDocument())
            document->onScriptEngineReady();
    }
    // Both counters restart here, so the first frame's delta does not span the boot time.
    context->getTickCounter().reset();
    context->getPresentCounter().reset();
    platform::markStartup(platform::StartupMark::BuiltinsDone);
}

// The script is dropped when there is no context or no document host.
void VelmoNativePlayer_ios::evaluateScript(const std::string& code, const std::string& sourceURL) {
    if (!context)
        return;
    EAGLContextScopeGuard scope(eaglContextScope);
    if (DocumentHost* host = context->getDocumentHost())
        host->evaluateScript(code, sourceURL, 0);
}

// ---- The frame --------------------------------------------------------------------------------------

void VelmoNativePlayer_ios::presentWindow() {
    // Does nothing without a context or its GL context.
    if (GLContext* window = context ? context->getGLContext() : nullptr) {
        window->makeCurrent();
        window->present();
        // Content is forgotten once shown, not at the next frame's start: a page's script that
        // drew between frames (while it loaded) has its picture presented by the next frame.
        window->setHasContent(false);
    }
}

// A frame is skipped without a context, while the context is not running, or without a GL context.
void VelmoNativePlayer_ios::update() {
    if (!context)
        return;
    EAGLContextScopeGuard scope(eaglContextScope);
    if (!context->isRunning())
        return;
    GLContext* window = context->getGLContext();
    if (!window)
        return;
    window->makeCurrent();
    // This flag is set again after every presented frame, so a clear is requested on the frame
    // after each present.
    if (clearScreenBuffer) {
        // The clear waits for this frame's or a later frame's first drawing into the window: a
        // page that drew once (even while it loaded, before this first frame) keeps showing it,
        // as a browser does.
        window->requestClear();
        clearScreenBuffer = false;
    }
    {
        // The restore scope sits in its own block, so its construction and destruction both finish
        // before the frame is measured.
        FramebufferRestoreScope restore(window);
    }

    FpsCounter& tickCounter = context->getTickCounter();
    tickCounter.updateNow();
    // The tick counter's last delta, converted to seconds, becomes the frame time that the tick
    // receives.
    context->setFrameSeconds(timevalToSeconds(tickCounter.getLastDelta()));
    bool present = context->tick(float(context->getFrameSeconds()));
    // A completion or the scripts may have stopped the context; a reload keeps it until the
    // next display-link call.
    if (present && context) {
        clearScreenBuffer = true;
        context->getPresentCounter().updateNow();
        presentWindow();
        if (ContextScriptEngine* engine = context->getScriptEngine())
            engine->advanceScriptFrame();
    }
    // Low memory is checked on every frame and passed to the image cache each time, so a false
    // value also clears the cache's low-memory state.
    bool low = memoryUsageInfo && memoryUsageInfo->lowMemory();
    if (low)
        VELMO_LOGW("getMemoryWarning");
    if (ContextImageCache* cache = context->getImageCache())
        cache->setLowMemory(low);
}

// ---- Pause, resume, stop, reload, destroy --------------------------------------------------------

void VelmoNativePlayer_ios::pause() {
    if (!context)
        return;
    // Pauses nest. Counts 0→1 pause the context; 1→2 only count. Each resume undoes one level, and
    // the context resumes only on 1→0.
    int count = context->getPauseCount();
    context->setPauseCount(count + 1);
    if (count > 0)
        return;
    EAGLContextScopeGuard scope(eaglContextScope);
    context->pause();
    if (ContextSensors* sensors = context->getSensors())
        sensors->stop();
}

void VelmoNativePlayer_ios::resume() {
    // A resume with no pending pause is ignored, so the count never drops below zero.
    if (!context || context->getPauseCount() < 1)
        return;
    context->setPauseCount(context->getPauseCount() - 1);
    if (context->getPauseCount() > 0)
        return;
    EAGLContextScopeGuard scope(eaglContextScope);
    context->resume();
    if (ContextSensors* sensors = context->getSensors())
        sensors->restart();
}

void VelmoNativePlayer_ios::stop(bool clearOptions) {
    if (!context)
        return;
    // The GL view gives up the context before the context stops, so the view no longer reaches a
    // stopping context.
    EAGLContextScopeGuard scope(eaglContextScope);
    if (eaglView)
        eaglView->setCtx(nullptr);
    context->stop(clearOptions);
}

// Order: stop the context, keeping the options, and stop the ticker. Present whatever was drawn
// and drop the context. Then make a new context, hand it to the view, mark the view for layout,
// start again and restart the ticker.
void VelmoNativePlayer_ios::reload() {
    EAGLContextScopeGuard scope(eaglContextScope);
    stop(false);
    stopMainLoop();
    if (context) {
        presentWindow();
        context.reset();
    }
    makeContext();
    eaglView->setCtx(context.get());
    eaglView->setNeedsLayout();
    start();
    startMainLoop();
}

void VelmoNativePlayer_ios::destroy() {
    {
        // The guard sits in an inner block so it ends before `delete this` destroys the
        // eaglContextScope it refers to.
        EAGLContextScopeGuard scope(eaglContextScope);
        ExternalInterface::reset();
        auto& center = platform::NotificationCenter::defaultCenter();
        if (backgroundObserver) {
            center.removeObserver(backgroundObserver);
            // Resetting the id to 0 lets a later start() add the observer again.
            backgroundObserver = 0;
        }
        if (context) {
            stop(true);
            stopMainLoop();
            presentWindow();
            if (rtRootView)
                rtRootView->destroy();
            context.reset();
        }
        networkStateListener.reset();
        renderTicker.reset();
    }
    // Only the registered instance deletes itself; nothing may touch this object after that point.
    if (gInstance == this) {
        gInstance = nullptr;
        delete this;
    }
}

// ---- Small forwards ---------------------------------------------------------------------------------

void VelmoNativePlayer_ios::setFPSBoardEnable(bool enable) {
    if (rtRootView)
        rtRootView->setFPSBoardEnable(enable);
}

void VelmoNativePlayer_ios::setLogLevel(int level) {
    Logger::setLevel(level);
}

void VelmoNativePlayer_ios::offsetForKeyBoard(float offset, bool keyboardVisible) {
    if (rtRootView)
        rtRootView->offsetForKeyBoard(offset, keyboardVisible);
}

void VelmoNativePlayer_ios::onDidEnterBackground() {
    if (!context || !context->getTouchSystem())
        return;
    EAGLContextScopeGuard scope(eaglContextScope);
    context->getTouchSystem()->cancelAll();
}

// The ticker is made on first use; stopMainLoop never makes one.
VelmoRenderTicker* VelmoNativePlayer_ios::getDirectorCaller() {
    if (!renderTicker)
        renderTicker = std::make_unique<VelmoRenderTicker>();
    return renderTicker.get();
}

void VelmoNativePlayer_ios::startMainLoop() {
    getDirectorCaller()->startMainLoop(this);
}

void VelmoNativePlayer_ios::stopMainLoop() {
    if (renderTicker)
        renderTicker->stopMainLoop();
}

void VelmoNativePlayer_ios::setAnimationInterval(double seconds) {
    getDirectorCaller()->setAnimationInterval(seconds);
}

std::string VelmoNativePlayer_ios::getNetworkStatus() const {
    if (!networkStateListener)
        return std::string();
    switch (NetworkStatusMonitor::currentStatus()) {
    case ReachableViaWiFi: return "ReachableViaWiFi";
    case ReachableViaWWAN: return "ReachableViaWWAN";
    case NotReachable: return "NotReachable";
    }
    // Reached for any status the switch does not name.
    return "Error";
}

void VelmoNativePlayer_ios::setNetworkStatusChangeCallback(std::function<void(long status)> callback) {
    // Without a listener, the callback is dropped.
    if (networkStateListener)
        NetworkStatusMonitor::setStatusChangeCallback(std::move(callback));
}

// Sets the notch flag, which relays out only if the flag changed, and returns the same root view
// on every call.
std::shared_ptr<VelmoRTRootView> VelmoNativePlayer_ios::createNativeView(bool useNotch) {
    rtRootView->setNotch(useNotch);
    return rtRootView;
}

}  // namespace velmo
