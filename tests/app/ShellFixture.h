/*
 * A test shell: an AppDelegate over RecordingRuntime and RecordingHost, which turn each facade and
 * host call into a string in one shared ShellEvents, while calls into the game's scripts go to
 * `sent` and on through ExternalInterface. ShellTest owns every piece: SetUp resets
 * ExternalInterface and the main queue, opens user defaults in a temporary folder and installs an
 * empty scripted aggregation client. A test may replace the client with useClient, builds the
 * delegate with makeDelegate or launch, then drives it with fromGame and drain. TearDown destroys
 * the delegate before it clears the queue, the installed client and the interface.
 */
#pragma once
// A shell under test: an AppDelegate over a recording facade and host, the scripted aggregation
// client, user defaults and caches in a fresh folder. Everything the shell does to the facade and
// the host lands in one ordered list of events; messages to the game land in `sent`.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "app/AppDelegate.h"
#include "platform/aggregation/ScriptedAggregationClient.h"
#include "platform/foundation/MainQueue.h"
#include "runtime/core/ExternalInterface.h"

namespace velmo::test {

// Shared by the runtime and the host; `events` keeps calls in the order they were made.
struct ShellEvents {
    std::vector<std::string> events;
    std::vector<std::string> sent;  // "<name> <value>"
};

class RecordingRuntime final : public ShellRuntime {
public:
    RecordingRuntime(ShellEvents& log, platform::UserDefaults& defaults) : log(log), defaults(defaults) {}

    // Returned by getNetworkState; makeDelegate sets it from its argument.
    std::string networkState = "ReachableViaWiFi";
    // Returned by attachRootViewController, so a test can make the attach fail.
    bool acceptsViewController = true;
    // Only kept here; nothing in this fixture calls it, so a test calls it to report a network
    // change.
    std::function<void(const std::string&)> networkCallback;

    void applyConfig(const VelmoNativeConfig& c) override {
        log.events.push_back("applyConfig showFPS=" + std::to_string(c.showFPS) + " fpsLogTime=" + std::to_string(c.fpsLogTime) +
                             " disableNativeRender=" + std::to_string(c.disableNativeRender) + " clearCache=" +
                             std::to_string(c.clearCache) + " loadingTimeout=" + std::to_string(c.loadingTimeout) +
                             " useCutout=" + std::to_string(c.useCutout));
    }
    bool attachRootViewController() override {
        log.events.push_back("attachRootViewController");
        return acceptsViewController;
    }
    // Records and also registers the handler, so messages from the game still reach the shell.
    void setExternalInterface(const std::string& name, ExternalInterface::Handler handler) override {
        log.events.push_back("setExternalInterface " + name);
        ExternalInterface::registerHandler(name, std::move(handler));
    }
    // Goes to `sent`, not `events`, and then to the scripts with no callback.
    void callExternalInterface(const std::string& name, const std::string& value) override {
        log.sent.push_back(name + " " + value);
        ExternalInterface::callJS(name, value, nullptr);  // announced as the facade's call is
    }
    std::string getNetworkState() override {
        log.events.push_back("getNetworkState");
        return networkState;
    }
    void setNetworkStatusChangeCallback(std::function<void(const std::string&)> callback) override {
        log.events.push_back("setNetworkStatusChangeCallback");
        networkCallback = std::move(callback);
    }
    void startGame(const std::string& url) override {
        // Notes when the defaults already hold a UUID at the time the game starts.
        log.events.push_back("startGame " + url + (defaults.objectForKey("UUID").isNull() ? "" : " (device id kept)"));
    }
    // Pause and resume name the scripted client's last call, so tests can check their order
    // against the client.
    void pause() override { log.events.push_back("pause after client " + lastClientCall()); }
    void resume() override { log.events.push_back("resume after client " + lastClientCall()); }
    void destroy() override {
        log.events.push_back("destroy");
        ExternalInterface::reset();
    }

private:
    // The cast holds only while the installed default instance is a ScriptedAggregationClient, as
    // useClient installs; an empty call log reads "(none)".
    static std::string lastClientCall() {
        auto& client = static_cast<platform::ScriptedAggregationClient&>(platform::AggregationClient::defaultInstance());
        return client.callLog().empty() ? "(none)" : client.callLog().back();
    }

    // Both are references: the events and defaults must outlive the runtime, which ShellTest's
    // members do.
    ShellEvents& log;
    platform::UserDefaults& defaults;
};

class RecordingHost final : public ShellHost {
public:
    explicit RecordingHost(ShellEvents& log) : log(log) {}
    // Flags are written as 0 or 1 by std::to_string.
    void setStatusBarHidden(bool hidden) override { log.events.push_back("setStatusBarHidden " + std::to_string(hidden)); }
    void setIdleTimerDisabled(bool disabled) override { log.events.push_back("setIdleTimerDisabled " + std::to_string(disabled)); }
    void showLoadingImage(const std::string& path) override { log.events.push_back("showLoadingImage " + path); }
    void removeLoadingImage() override { log.events.push_back("removeLoadingImage"); }
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override {
        log.events.push_back("alert " + title + "|" + message + "|" + button);
    }
    void setPasteboardString(const std::string& text) override { log.events.push_back("pasteboard " + text); }
    void openUrl(const std::string& url) override { log.events.push_back("openUrl " + url); }

private:
    ShellEvents& log;
};

// Fixed settings that each test delegate gets.
inline ShellSettings testSettings() {
    ShellSettings s;
    s.entryUrl = "http://127.0.0.1:8000/index.html";
    s.productKey = "12345678";
    s.productCode = "12345678901234567890123456789012";
    s.agentWord = "agg";
    s.gameShortName = "abcd";
    s.gameHost = "http://game.test";
    s.paymentCallbackUrl = "http://127.0.0.1/pay/notify";
    return s;
}

class ShellTest : public ::testing::Test {
protected:
    TempDir dir;
    LogCapture log;
    ShellEvents record;
    std::unique_ptr<platform::UserDefaults> defaults;
    // Declared after `record`, so it binds to an already built object.
    RecordingHost host{record};
    RecordingRuntime* runtime = nullptr;  // owned by the delegate
    std::unique_ptr<AppDelegate> delegate;
    // Points into the client that AggregationClient owns after install.
    platform::ScriptedAggregationClient* client = nullptr;

    // Clears what an earlier test may have left, before the defaults file and the client are made.
    void SetUp() override {
        ExternalInterface::reset();
        platform::MainQueue::discardAll();
        defaults = std::make_unique<platform::UserDefaults>(dir / "defaults.json");
        useClient("{}");
    }
    // The delegate goes first, while the queue, client and interface it may still use exist.
    void TearDown() override {
        delegate.reset();
        platform::MainQueue::discardAll();
        platform::AggregationClient::install(nullptr);
        ExternalInterface::reset();
    }

    // Fails the test on JSON that does not parse; the script must be a JSON object, whose
    // dictionary the client is built from.
    void useClient(const char* scriptJson) {
        platform::Value script;
        ASSERT_TRUE(platform::Value::fromJson(scriptJson, script)) << scriptJson;
        auto fake = std::make_unique<platform::ScriptedAggregationClient>(*script.dictionary());
        client = fake.get();
        platform::AggregationClient::install(std::move(fake));
    }
    // Makes the delegate; `network` is what the facade reports at launch.
    void makeDelegate(const std::string& network = "ReachableViaWiFi") {
        // The raw pointer is taken before ownership moves into the delegate.
        auto r = std::make_unique<RecordingRuntime>(record, *defaults);
        r->networkState = network;
        runtime = r.get();
        delegate = std::make_unique<AppDelegate>(std::move(r), host, testSettings(), *defaults, dir / "bundle", dir / "Caches");
    }
    void launch(const std::string& network = "ReachableViaWiFi") {
        makeDelegate(network);
        // Launch must succeed with empty options.
        ASSERT_TRUE(delegate->didFinishLaunching({}));
        platform::MainQueue::drain();  // the client's init answer
        // Cleared so a test sees only what happens after launch.
        record.events.clear();
        record.sent.clear();
    }
    // A message from the game's scripts, run as the runtime runs it: parsed, queued, handled.
    void fromGame(const std::string& name, const std::string& value) {
        // Builds the message as the scripts would send it, hands it over with no callback, then
        // drains the handlers and their answers.
        ExternalInterface::toNative(ExternalInterface::messageJson(name, value), nullptr);
        drain();
    }
    // Runs the main queue until it is empty (handlers, then the client's answers).
    static void drain() {
        // At most eight passes, stopping at the first that runs nothing; work a pass queues runs
        // in the next, so a handler whose client answer queues one more step finishes in three
        // passes.
        for (int i = 0; i < 8 && platform::MainQueue::drain() > 0; ++i) {
        }
    }
};

}  // namespace velmo::test
