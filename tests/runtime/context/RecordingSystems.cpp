/*
 * Implements the recording fakes. SystemLog::only filters the shared log by prefix, and each fake
 * system writes one line per call; the script engine also formats touches and call arguments and
 * answers from RecordingOptions. installRecordingSystems fills the shared NativeContextFactories
 * with lambdas that build these fakes around the caller's log and options by reference. It also
 * points a shell message recorder at the same log, and uninstallRecordingSystems puts back an
 * empty factory table and drops the recorder. Install must come before a context is made so its
 * systems are fakes, and the log and options must outlive every context built in between.
 */
#include "RecordingSystems.h"

#include <cstdio>

#include "ShellMessageRecorder.h"

namespace velmo::test {

// Keeps each line at most once, in log order, when it starts with any of the prefixes; rfind from
// position 0 only matches at the start. With {"call"}, "call onTick 0" is kept and "audio update"
// is not.
std::vector<std::string> SystemLog::only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
                // The break stops a line that matches two prefixes from being copied twice.
                break;
            }
        }
    }
    return out;
}

namespace {

// Script engine fake: every call logs a line, and the answers tests steer come from the shared
// RecordingOptions.
class Engine final : public ContextScriptEngine {
public:
    Engine(SystemLog& log, RecordingOptions& options) : log(log), options(options) {}
    ~Engine() override { log.add("engine deleted"); }
    void init() override { log.add("engine init"); }
    void destroyContext() override { log.add("engine destroyContext"); }
    bool evaluate(std::string_view code, const std::string& url, int line) override {
        log.add("evaluate " + url);
        return true;
    }
    bool runScriptFile(const std::string& url) override {
        log.add("runScriptFile " + url);
        return true;
    }
    // Logs "touch <type>", then " <id>@<x>,<y>" per touch with %g; type 2 with id 0 at 20,0 gives
    // "touch 2 0@20,0". onTouch runs after the line is logged, inside the dispatch, so a test can
    // advance the clock as if the scripts took time.
    void dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                       const float* ys) override {
        std::string line = "touch " + std::to_string(type);
        for (int i = 0; i < count; ++i) {
            char item[64];
            snprintf(item, sizeof item, " %llu@%g,%g", static_cast<unsigned long long>(ids[i]),
                     double(xs[i]), double(ys[i]));
            line += item;
        }
        log.add(line);
        if (options.onTouch)
            options.onTouch(type);
    }
    void tickPendingReject(bool run) override { log.add("tickPendingReject"); }
    void enableConsole(bool on) override { log.add(on ? "console on" : "console off"); }
    bool hasScriptGlobal() const override { return options.hasScriptGlobal; }
    // Arguments print with %g, so 18.0 shows as "18". onCall runs after logging, and only onTick
    // returns options.tickResult; every other name returns false.
    bool callFunction(const char* name, std::initializer_list<double> args) override {
        std::string line = std::string("call ") + name;
        for (double a : args) {
            char number[32];
            snprintf(number, sizeof number, " %g", a);
            line += number;
        }
        log.add(line);
        if (options.onCall)
            options.onCall(name);
        return std::string(name) == "onTick" ? options.tickResult : false;
    }
    // Answers with hasScriptGlobal, so turning that option off makes string calls report failure.
    bool callFunctionWithString(const char* name, const std::string& text) override {
        log.add(std::string("call ") + name + " " + text);
        return options.hasScriptGlobal;
    }
    bool invokeCallback(const std::string& json) override {
        log.add("invokeCallback " + json);
        return true;
    }
    void advanceScriptFrame() override { log.add("advanceScriptFrame"); }

private:
    SystemLog& log;
    RecordingOptions& options;
};

// Base for the simpler fakes: it keeps the log and a name and logs "<name> deleted" on
// destruction, which is how a teardown's deletion order shows up in the log.
template <typename Interface>
struct Named : Interface {
    Named(SystemLog& log, std::string name) : log(log), name(std::move(name)) {}
    ~Named() override { log.add(name + " deleted"); }
    SystemLog& log;
    std::string name;
};

// Each fake below logs "<name> <verb>" per call and does nothing else.
struct Timers final : Named<ContextTimers> {
    using Named::Named;
    bool init() override { log.add("timers init"); return true; }
    void update(float) override { log.add("timers update"); }
};
struct Network final : Named<ContextNetwork> {
    using Named::Named;
    bool init() override { log.add("network init"); return true; }
    void loadEntryPage() override { log.add("network loadEntryPage"); }
    void loadScript(const std::string& url, std::function<void(bool, const std::string&)> done) override {
        log.add("network loadScript " + url);
    }
    void pauseRequests() override { log.add("network pause"); }
    void resumeRequests() override { log.add("network resume"); }
    void stop() override { log.add("network stop"); }
};
struct Document final : Named<ContextDocument> {
    using Named::Named;
    void onScriptEngineReady() override { log.add("document ready"); }
    void reset() override { log.add("document reset"); }
};
struct Audio final : Named<ContextAudioEngine> {
    using Named::Named;
    void update() override { log.add("audio update"); }
    void pauseAll() override { log.add("audio pause"); }
    void resumeAll() override { log.add("audio resume"); }
};
struct TextInput final : Named<ContextTextInput> {
    using Named::Named;
    void create() override { log.add("textInput create"); }
    void exitEditing() override { log.add("textInput exit"); }
    // Reports kind 1.
    int kind() const override { return 1; }
};
struct ImageCache final : Named<ContextImageCache> {
    using Named::Named;
    void setLowMemory(bool low) override { log.add(low ? "imageCache low" : "imageCache normal"); }
};
struct Splash final : Named<ContextSplash> {
    using Named::Named;
    void draw(GLContext*, float) override { log.add("splash draw"); }
    void finish() override { log.add("splash finish"); }
    void pause() override { log.add("splash pause"); }
    void resume() override { log.add("splash resume"); }
};
struct FpsBoard final : Named<ContextFpsBoard> {
    using Named::Named;
    void update(NativeContext&) override { log.add("fpsBoard update"); }
};
struct Sensors final : Named<ContextSensors> {
    using Named::Named;
    void stop() override { log.add("sensors stop"); }
    void restart() override { log.add("sensors restart"); }
};

}  // namespace

// Global so it lives from install to uninstall; the runtime's shell messages reach the log only
// while it exists.
std::unique_ptr<ShellMessageRecorder> shellRecorder;

// Every lambda captures by reference, so log and options must outlive any context made before
// uninstall. Each factory call makes a fresh fake, so a second context gets its own systems.
void installRecordingSystems(SystemLog& log, RecordingOptions& options) {
    NativeContextFactories& f = NativeContextFactories::shared();
    f.scriptEngine = [&](NativeContext&) { return std::make_unique<Engine>(log, options); };
    f.timers = [&](NativeContext&) { return std::make_unique<Timers>(log, "timers"); };
    f.network = [&](NativeContext&) { return std::make_unique<Network>(log, "network"); };
    f.document = [&](NativeContext&, DocumentHost&) { return std::make_unique<Document>(log, "document"); };
    f.audioEngine = [&](NativeContext&) { return std::make_unique<Audio>(log, "audio"); };
    f.textInput = [&](NativeContext&) { return std::make_unique<TextInput>(log, "textInput"); };
    f.imageCache = [&](NativeContext&) { return std::make_unique<ImageCache>(log, "imageCache"); };
    f.splash = [&](NativeContext&) { return std::make_unique<Splash>(log, "splash"); };
    f.fpsBoard = [&](NativeContext&) { return std::make_unique<FpsBoard>(log, "fpsBoard"); };
    f.sensors = [&](NativeContext&) { return std::make_unique<Sensors>(log, "sensors"); };
    // Writes each runtime message as "shell <name> <value>", the form tests filter with the
    // "shell" prefix.
    shellRecorder = std::make_unique<ShellMessageRecorder>(
        [&log](const std::string& name, const std::string& value) { log.add("shell " + name + " " + value); });
}

void uninstallRecordingSystems() {
    // Assigning a default table empties every factory; TickSkipsEveryAbsentSystem relies on this
    // to build a context with no systems.
    NativeContextFactories::shared() = NativeContextFactories();
    shellRecorder.reset();
}

}  // namespace velmo::test
