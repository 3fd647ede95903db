#pragma once
// The native context: the runtime's root object. It owns every system of the runtime, makes and
// initialises them in a fixed order, runs one frame per display-link call (tick), carries the
// runtime state the shell is told about ("@onState", "@onError"), and tears everything down in a
// fixed order on stop.
//
// One frame (tick), in this order: count it; send the touch moves held back last frame; update
// the FPS board; let the scripts report unhandled rejections; stop here when a reload waits; run
// main-thread completions for at most about 16 ms; stop here when a completion paused or stopped
// the context; "onTick" (the scripts' animation frames and their GL flush); audio; timers;
// present the main canvas into the window; the splash; the starting-to-running switch. The result
// tells the player whether to present the window: while running, a frame in which animation
// frames ran but nothing reached the window is not presented (the last picture stays).
//
// States: 0 initial, 1 the entry page failed, 2 starting, 3 running, 4 stopped. Changes to 1, 2
// and 3 are told to the shell once, when they happen; only the tick moves 2 to 3.
//
// It is also where ExternalInterface delivers the shell's messages to the scripts (through the
// script engine's velmo_native.invokeCallback), and the owner of the main-canvas rule.
//
// Exactly one context exists at a time (`current`). The systems built elsewhere are reached
// through the seams of seams/ and made by NativeContextFactories; a missing one is skipped. The
// platform form (iOSNativeContext) adds the player, the sensors and the window GL context. Main
// thread only, inside the runtime's GL context scope.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/CurrentInstance.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FpsCounter.h"
#include "runtime/core/Performance.h"
#include "runtime/core/RuntimeMode.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/CanvasHost.h"
#include "runtime/graphics/GraphicsHost.h"

namespace velmo::platform {
class UIView;
}

namespace velmo {

class AsyncTaskSystem;
class DocumentHost;
class GLContext;
class HTMLCanvasElement;
class ImageSystem;
class MediaSystem;
class TouchSystem;

enum RuntimeState : int {
    kStateInitial = 0,
    kStateLoadFailed = 1,
    kStateStarting = 2,
    kStateRunning = 3,
    kStateStopped = 4,
};

class NativeContext : public CurrentInstance<NativeContext>,
                      public ScreenMetricsOwner,
                      public GraphicsHost,
                      public CanvasHost,
                      public ScriptMessageTarget {
public:
    // Every member empty, both counters reset, the clock stopped, state 0; becomes `current`.
    NativeContext();
    // Deletes what stop left (the window GL context, the document, the systems still there) and
    // stops being `current`. The player always stops a context before deleting it.
    virtual ~NativeContext();

    using CurrentInstance<NativeContext>::current;

    // Creates and initialises the systems (createSubsystems in the base form).
    virtual void init();
    // Refits the game's view to the screen for a rotated stage; nothing in the base form.
    void fitViewToScreen(int width, int height) override {}

    // One frame; dt is the last frame's length in seconds. True: the player presents.
    bool tick(float dt);
    // The outermost pause and resume (the player keeps the nesting).
    void pause();
    void resume();
    // Tears the systems down in the fixed order; clearOptions also empties the option table.
    void stop(bool clearOptions);

    // Stores the state and tells the shell through the ExternalInterface channel: 3 "@onState"
    // running, 2 "@onState" starting, 1 "@onError" from the failure JSON {url, code} of the
    // entry download (nothing without a text).
    void setState(RuntimeState state, const std::string& failureJson = std::string());
    RuntimeState getState() const { return state; }
    // The failure JSON of the latest load failure ("" when none came with it).
    const std::string& getLoadFailure() const { return loadFailure; }
    // What went wrong first before the game ran (state 3): a page script that did not load, or a
    // script error or rejected promise nobody caught, in one line, with the URL of a script that
    // did not load. Later failures, and any once the game runs, are not kept: a game that never
    // ran is told by the first thing that went wrong.
    void noteStartFailure(const std::string& what, const std::string& url = std::string());
    const std::string& getStartFailure() const { return startFailure; }
    const std::string& getStartFailureUrl() const { return startFailureUrl; }
    // A reload waits; a non-empty url becomes the option "Entry" first.
    void requestReload(const std::string& url);
    bool isReloadRequested() const { return reloadRequested; }
    bool isRunning() const { return running; }

    // "onTick" with the milliseconds of the script clock; true without velmo_native.
    bool sendTickEvent();
    // Calls a velmo_native function with one number; false without an engine.
    bool callJSFunction(const char* name, double value);
    void dispatchTouch(int type, int count, const uint64_t* ids, const float* xs, const float* ys);
    void enableConsole(bool on);

    // ---- What the player does for the runtime (the platform form overrides; nothing here) ------
    // The display link's interval in seconds (1/fps), as the scripts' setFrameRate asks.
    virtual void setAnimationInterval(double seconds) {}
    // One JSON record for the on-screen script console.
    virtual void addJSConsoleLog(const std::string& json) {}
    // The device sensors; none in the base form.
    virtual ContextSensors* getSensors() const { return nullptr; }
    // The player's views for what is drawn over the game (the text boxes and the keyboard bar
    // join the root view, the FPS board a view in front of it while the player shows the board,
    // VelmoRTRootView::fpsBoardView). Asked
    // each time, never kept: the player may make its views again. None in the base form.
    virtual std::shared_ptr<platform::UIView> getRootView() const { return nullptr; }
    virtual std::shared_ptr<platform::UIView> getFpsBoardContainer() const { return nullptr; }
    virtual float getContentScaleFactor() const { return 1; }
    // Moves the game's view by `offset` points so that the keyboard leaves the edited box seen.
    virtual void offsetForKeyBoard(float offset, bool keyboardVisible) {}

    // ---- The main canvas ------------------------------------------------------------------------
    // Hands the main canvas to the window each tick (HTMLCanvasElement::prepareFrame).
    void presentFrame();
    // The canvas shown on the screen; not owned (a canvas that goes tells the context).
    HTMLCanvasElement* getMainCanvas() const { return mainCanvas; }
    // The native API made `canvas` as the main canvas: the previous main canvas loses its mark;
    // the new one is main and counts as added.
    void makeMainCanvas(HTMLCanvasElement* canvas);
    // The first canvas offered becomes the main canvas, unless the display-list renderer draws
    // the screen; true when the context had none.
    bool adoptMainCanvas(HTMLCanvasElement* canvas) override;
    void canvasDestroyed(HTMLCanvasElement* canvas) override;

    // ---- What the canvas contexts need of the context (GraphicsHost) ---------------------------
    GLContext* windowGLContext() override { return getGLContext(); }
    RuntimeMode runtimeMode() const override { return mode; }
    // From the script file system (none: false).
    bool makeTempFilePath(const std::string& extension, std::string& filePath,
                          std::string& scriptPath) override {
        return fileSystem && fileSystem->makeTempFilePath(extension, filePath, scriptPath);
    }

    // ---- Members, for the player, the systems and tests ----------------------------------------
    AsyncTaskSystem* getAsyncTaskSystem() const { return asyncTaskSystem.get(); }
    ContextTimers* getTimers() const { return timers.get(); }
    ImageSystem* getImageSystem() const { return imageSystem.get(); }
    MediaSystem* getMediaSystem() const { return mediaSystem.get(); }
    TouchSystem* getTouchSystem() const { return touchSystem.get(); }
    ContextTextInput* getTextInput() const { return textInput.get(); }
    ContextDocument* getDocument() const { return document.get(); }
    DocumentHost* getDocumentHost() const { return documentHost.get(); }
    ContextNetwork* getNetwork() const { return network.get(); }
    ContextImageCache* getImageCache() const { return imageCache.get(); }
    ContextStorage* getStorage() const { return storage.get(); }
    ContextFileSystem* getFileSystem() const { return fileSystem.get(); }
    ContextFonts* getFonts() const { return fonts.get(); }
    ContextDisplayList* getDisplayList() const { return displayList.get(); }
    // The window GL context, made at the first call (see setWindowGLContext); null when the
    // platform form gives none, or when the driver gave it no context (then for good: see
    // windowGLFailed).
    GLContext* getGLContext();
    // The window's GL context was made without a drawing context underneath (no display, no
    // driver, the driver refused): nothing the game draws can be shown, so the host ends the run.
    bool windowGLFailed() const { return glFailed; }
    ContextSplash* getSplash() const { return splash.get(); }
    ContextScriptEngine* getScriptEngine() const { return scriptEngine.get(); }
    ContextFpsBoard* getFpsBoard() const { return fpsBoard.get(); }
    RuntimeMode getMode() const { return mode; }
    uint32_t getFrames() const { return frames; }
    bool isDebugMode() const override { return debugMode; }
    // A shell message for the scripts; false without a script engine or velmo_native.
    bool invokeCallback(const std::string& json) override;
    FpsCounter& getTickCounter() { return tickCounter; }
    FpsCounter& getPresentCounter() { return presentCounter; }
    Performance& getClock() { return clock; }
    double getFrameSeconds() const { return frameSeconds; }
    void setFrameSeconds(double seconds) { frameSeconds = seconds; }
    bool isNativeRenderEnabled() const { return nativeRenderEnabled; }
    void setNativeRenderEnabled(bool on) { nativeRenderEnabled = on; }
    bool isNativeRenderStarted() const { return nativeRenderStarted; }
    void setNativeRenderStarted(bool on) { nativeRenderStarted = on; }
    int getPauseCount() const { return pauseCount; }
    void setPauseCount(int count) { pauseCount = count; }

protected:
    // Debug mode: the folder "velmo_internal" in the documents folder.
    void detectDebugMode();
    // The base init: metrics, mode, the systems in their order, the engine, the clock, the splash.
    void createSubsystems();
    // The splash, the script engine's world and the engine, the timers.
    void destroyScriptSide();
    // How the window GL context is made. It is made at its first use, the runtime's first GL
    // work, not with the context: the GL driver then loads (EAGLContext::prepareInBackground)
    // while the systems, the script engine and the built-in scripts start, none of which needs
    // GL. Every GL call still follows it, in the order it had, on this thread.
    void setWindowGLContext(std::function<std::unique_ptr<GLContext>()> make);
    // The tick's FPS-board step: "@velmoGameStarted" to the shell once per process, when the
    // first presented-frame rate of 1 or more is measured, then the board when there is one.
    void updateFpsBoard();

    std::unique_ptr<AsyncTaskSystem> asyncTaskSystem;
    std::unique_ptr<ContextTimers> timers;
    std::unique_ptr<ImageSystem> imageSystem;
    std::unique_ptr<MediaSystem> mediaSystem;
    std::unique_ptr<TouchSystem> touchSystem;
    std::unique_ptr<ContextTextInput> textInput;
    std::unique_ptr<DocumentHost> documentHost;
    std::unique_ptr<ContextDocument> document;
    std::unique_ptr<ContextNetwork> network;
    std::unique_ptr<ContextStorage> storage;
    std::unique_ptr<ContextFileSystem> fileSystem;
    std::unique_ptr<ContextFonts> fonts;
    std::unique_ptr<ContextDisplayList> displayList;
    std::unique_ptr<ContextImageCache> imageCache;
    std::unique_ptr<GLContext> glContext;
    std::function<std::unique_ptr<GLContext>()> makeWindowGLContext;
    bool glFailed = false;
    std::unique_ptr<ContextSplash> splash;
    uint32_t frames = 0;
    std::unique_ptr<ContextScriptEngine> scriptEngine;
    RuntimeMode mode = RuntimeMode::Page;
    HTMLCanvasElement* mainCanvas = nullptr;
    std::unique_ptr<ContextFpsBoard> fpsBoard;
    int pauseCount = 0;
    bool running = false;
    bool reloadRequested = false;
    double frameSeconds = 0;
    FpsCounter tickCounter;
    FpsCounter presentCounter;
    Performance clock;
    bool nativeRenderEnabled = false;
    bool nativeRenderStarted = false;
    bool debugMode = false;
    RuntimeState state = kStateInitial;
    std::string loadFailure;
    std::string startFailure;
    std::string startFailureUrl;
};

}  // namespace velmo
