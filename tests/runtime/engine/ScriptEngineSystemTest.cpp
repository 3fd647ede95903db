// [ScriptEngineSystem] The engine inside a real native context: the context's tick drives
// "onTick", the timers and pending rejections; the native API reaches the context's clock,
// timers and reload; the engine's messages reach the shell through the ExternalInterface channel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShellMessageRecorder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/Options.h"
#include "runtime/engine/ScriptEngineSystem.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ValueWords.h"

namespace velmo::test {
namespace {

// Each test gets a real NativeContext built from the script engine's factories, running on a
// stepped clock installed for the process.
class ScriptEngineSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options::shared().clear();
        platform::Clock::setCurrent(&clock);
        // The factories must be chosen before the context is made; TearDown restores a
        // default-constructed set so later tests do not inherit them.
        useScriptEngine(NativeContextFactories::shared());
        context = std::make_unique<NativeContext>();
        context->init();
    }
    void TearDown() override {
        // A test may already have reset the context, so stop runs only when one remains.
        if (context)
            context->stop(true);
        context.reset();
        NativeContextFactories::shared() = NativeContextFactories();
        platform::Clock::setCurrent(nullptr);
    }

    // The cast relies on the engine installed by useScriptEngine being a ScriptEngineSystem.
    ScriptEngineSystem& system() { return *static_cast<ScriptEngineSystem*>(context->getScriptEngine()); }
    void eval(const std::string& code) { context->getScriptEngine()->evaluate(code, "velmo://test/system.js", 0); }
    std::string value(const std::string& code) {
        ScriptValue v = system().engine().evaluateWithResult(code.data(), code.size(), "velmo://test/value.js");
        return jsValueToUtf8(system().engine().context(), v.rawWord());
    }
    // One frame of the context at 60 Hz on the stepped clock.
    bool frame() {
        // 16667 microseconds per frame, so two frames put the clock at 33.334 ms, the value
        // performanceNow is expected to show.
        clock.advanceMicros(16667);
        return context->tick(1.0f / 60);
    }

    platform::SteppedClock clock;
    std::unique_ptr<NativeContext> context;
    ShellMessageRecorder recorder;
    std::vector<ShellMessageRecorder::Message>& shell = recorder.messages;
};

TEST_F(ScriptEngineSystemTest, TheContextsTickDrivesTheScripts) {
    ASSERT_TRUE(system().hasScriptGlobal());
    eval("var log = [];"
         "velmo_native.tickPendingReject = function () { log.push('reject'); };"
         "velmo_native.onTick = function (ms) { log.push('tick ' + Math.round(ms)); return true; };"
         "velmo_native.addTimer(function () { log.push('timer'); }, 0, false);");
    frame();
    frame();
    // Each frame reports rejections, then runs onTick, then the timers; the zero-delay,
    // non-repeating timer fires once, in the first frame. onTick's millisecond argument rounds
    // 16.667 to 17 and 33.334 to 33.
    EXPECT_EQ(value("log.join()"), "reject,tick 17,timer,reject,tick 33");
    EXPECT_EQ(value("velmo_native.performanceNow()"), "33.334");
    EXPECT_TRUE(context->callJSFunction("onTick", 0));
    // callJSFunction answers false for a function velmo_native does not have.
    EXPECT_FALSE(context->callJSFunction("noSuchFunction", 0));
}

TEST_F(ScriptEngineSystemTest, TheNativeApiReachesTheContext) {
    eval("velmo_native.reload('https://example.test/again.html')");
    EXPECT_TRUE(context->isReloadRequested());
    // The reload URL is stored as the "Entry" option.
    EXPECT_EQ(Options::shared().getString("Entry", ""), "https://example.test/again.html");
    EXPECT_EQ(value("velmo_native.mode"), "0");
    eval("var got = []; velmo_native.invokeCallback = function (json) { got.push(json); };");
    EXPECT_TRUE(system().invokeCallback("{\"functionName\":\"onTips\",\"value\":\"x\"}"));
    EXPECT_EQ(value("got[0]"), "{\"functionName\":\"onTips\",\"value\":\"x\"}");
}

TEST_F(ScriptEngineSystemTest, ScriptMessagesReachTheirHandlerAfterTheScriptCall) {
    std::vector<std::string> received;
    ExternalInterface::registerHandler("@onTips", [&](const std::string& value) { received.push_back(value); });
    eval("velmo_native.sendInfoToPlugin(JSON.stringify({functionName: '@onTips', value: 'hello'}));"
         "velmo_native.sendInfoToPlugin('not json');");
    // The handler runs only once the main queue is drained; the message that is not JSON reaches
    // no handler.
    EXPECT_TRUE(received.empty()) << "never inside the script call";
    platform::MainQueue::drain();
    EXPECT_EQ(received, std::vector<std::string>{"hello"});
    // Handlers are cleared and the queue drained so nothing carries over into later tests.
    ExternalInterface::reset();
    platform::MainQueue::drain();
}

TEST_F(ScriptEngineSystemTest, ScriptErrorsAndTheConsoleSwitchGoToTheShell) {
    eval("throw new Error('to the shell')");
    context->enableConsole(true);
    // Exactly two shell messages are expected, in order: the script error, then the console
    // switch.
    ASSERT_EQ(shell.size(), 2u);
    EXPECT_EQ(shell[0].first, "@onJSError");
    // Only the start of the error text is checked: its message followed by a line feed.
    EXPECT_EQ(shell[0].second.rfind("Error: to the shell\n", 0), 0u);
    EXPECT_EQ(shell[1], (std::pair<std::string, std::string>{"@enableConsole", "true"}));
}

TEST_F(ScriptEngineSystemTest, StopTakesTheScriptWorldAndTimersAway) {
    eval("velmo_native.addTimer(function () {}, 1000, true);");
    context->stop(false);
    EXPECT_EQ(context->getScriptEngine(), nullptr);
    EXPECT_EQ(context->getTimers(), nullptr);
    // After stop, no script objects remain alive; after the context is destroyed, no holders
    // remain.
    EXPECT_EQ(liveScriptObjectCount(), 0u);
    context.reset();
    EXPECT_EQ(ScriptHolder::count(), 0u);
}

}  // namespace
}  // namespace velmo::test
