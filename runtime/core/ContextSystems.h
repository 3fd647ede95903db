#pragma once
// What the native context needs of the systems that other parts of the runtime build: the script
// engine, the timers, the network manager, the document parser, the audio engine, the text-input
// box, the texture cache, the splash logo, the FPS board, the sensors and the main canvas. Each is
// a small interface here; the part that builds the system implements it, and the start-up place
// that picks implementations (NativeContextFactories) says how to make it. A system without a
// factory is absent: the tick, pause, resume and stop skip every step that needs it, as they skip
// a system that failed to come up. Tests put recording fakes in the same place.
//
// All of it runs on the main thread, inside the runtime's GL context scope.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

class GLContext;
class NativeContext;
class ScriptFunctionHolder;

// The JavaScriptCore engine as the context drives it.
class ContextScriptEngine {
public:
    virtual ~ContextScriptEngine() = default;
    // Builds the script world (console, velmo_native and the binding groups). Afterwards
    // hasScriptGlobal tells whether velmo_native exists.
    virtual void init() = 0;
    // Drops the script world; nothing script-side runs afterwards.
    virtual void destroyContext() = 0;
    // Evaluates a script; errors are reported by the engine, never returned.
    virtual void evaluate(std::string_view code, const std::string& sourceURL, int startingLine) = 0;
    // Resolves a URL to its local file, reads and evaluates it ("%s does not exist.",
    // "%s is empty." otherwise).
    virtual void runScriptFile(const std::string& url) = 0;
    // "onTouch" with the type and three arrays of `count` numbers.
    virtual void dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                               const float* ys) = 0;
    // Lets the scripts report unhandled promise rejections ("tickPendingReject").
    virtual void tickPendingReject(bool run) = 0;
    virtual void enableConsole(bool on) = 0;
    // Whether velmo_native exists.
    virtual bool hasScriptGlobal() const = 0;
    // Calls the named function of velmo_native with number arguments; the result converted to
    // bool. False without velmo_native or such a function.
    virtual bool callFunction(const char* name, std::initializer_list<double> args) = 0;
    // Calls velmo_native.invokeCallback with one JSON text (a shell message for the scripts).
    virtual bool invokeCallback(const std::string& json) = 0;
    // A frame was presented: natives handed to scripts 5 or more presented frames ago are let go.
    virtual void advanceScriptFrame() = 0;
};

// The scripts' timers, advanced once a tick.
class ContextTimers {
public:
    virtual ~ContextTimers() = default;
    virtual bool init() = 0;
    virtual void update(float dt) = 0;
    // The native API's addTimer and removeTimer: a timer firing after `interval` ms (once, or
    // every interval when repeat) with its id, and its removal. A system that keeps no script
    // timers adds none (0) and finds none.
    virtual uint32_t add(bool repeat, int32_t interval, ScriptFunctionHolder* callback) { return 0; }
    virtual bool remove(uint32_t id) { return false; }
};

// The network manager: requests of the game and the entry page.
class ContextNetwork {
public:
    virtual ~ContextNetwork() = default;
    virtual bool init() = 0;
    // Starts the download of the entry page (the option "Entry"); its completion comes later.
    virtual void loadEntryPage() = 0;
    // Downloads a page script (GET, the default time-out) and reports the local file to `done`;
    // a failure also goes to the shell as "@onError".
    virtual void loadScript(const std::string& url,
                            std::function<void(bool ok, const std::string& url)> done) = 0;
    virtual void pauseRequests() = 0;
    virtual void resumeRequests() = 0;
    // Cancels and frees every request and resets the resource locator.
    virtual void stop() = 0;
};

class DocumentHost;

// The script-visible document and its HTML parser.
class ContextDocument {
public:
    virtual ~ContextDocument() = default;
    // The built-in scripts are in: run a page script that arrived meanwhile and resume parsing.
    virtual void onScriptEngineReady() = 0;
    // Drops the parser and the host.
    virtual void reset() = 0;
};

// The audio engine that the media system holds.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual void update(float dt) = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

// The native text-input box.
class ContextTextInput {
public:
    virtual ~ContextTextInput() = default;
    virtual void create() = 0;
    // Closes an open box (a touch began elsewhere, the layout changed).
    virtual void exitEditing() = 0;
    // The kind of box showing: 3 is the mini-game keyboard bar, which a touch does not close.
    virtual int kind() const = 0;
};

// The texture cache: told every frame whether memory is low.
class ContextImageCache {
public:
    virtual ~ContextImageCache() = default;
    virtual void setLowMemory(bool low) = 0;
};

// The start-up logo, drawn over the window after the main canvas.
class ContextSplash {
public:
    virtual ~ContextSplash() = default;
    virtual void draw(GLContext* window, float dt) = 0;
    virtual void finish() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

// The on-screen FPS board, updated once a tick from the context's counters.
class ContextFpsBoard {
public:
    virtual ~ContextFpsBoard() = default;
    virtual void update(NativeContext& context) = 0;
    // A line for the board's log (the scripts' sendFpsLog, script errors): type 0 info,
    // 1 warning, 2 error. A board without a log drops it.
    virtual void addLog(const std::string& text, int type) {}
};

// The device sensors.
class ContextSensors {
public:
    virtual ~ContextSensors() = default;
    virtual void stop() = 0;
    // Restarts the sensors that were on before the last stop.
    virtual void restart() = 0;
};

// The main canvas as the context presents it each tick.
class MainCanvasPresenter {
public:
    // Runs the canvas's pending add to the document. Then, without a render context, false:
    // nothing is presented this frame. A 2D context flushes its drawing, attaches itself to the
    // window context and hands it its surface texture (flip true); a WebGL context draws straight
    // into the window and hands nothing. True in both cases.
    virtual bool prepareFrame(GLContext* window) = 0;

protected:
    ~MainCanvasPresenter() = default;
};

// How the context makes each system; an empty function leaves the system absent. Set once at
// start-up by the host (and by tests), read by every context's init.
struct NativeContextFactories {
    std::function<std::unique_ptr<ContextScriptEngine>(NativeContext&)> scriptEngine;
    std::function<std::unique_ptr<ContextTimers>(NativeContext&)> timers;
    std::function<std::unique_ptr<ContextNetwork>(NativeContext&)> network;
    std::function<std::unique_ptr<ContextDocument>(NativeContext&, DocumentHost&)> document;
    std::function<std::unique_ptr<AudioEngine>()> audioEngine;
    std::function<std::unique_ptr<ContextTextInput>(NativeContext&)> textInput;
    std::function<std::unique_ptr<ContextImageCache>(NativeContext&)> imageCache;
    std::function<std::unique_ptr<ContextSplash>(NativeContext&)> splash;
    std::function<std::unique_ptr<ContextFpsBoard>(NativeContext&)> fpsBoard;
    std::function<std::unique_ptr<ContextSensors>(NativeContext&)> sensors;

    static NativeContextFactories& shared();
};

}  // namespace velmo
