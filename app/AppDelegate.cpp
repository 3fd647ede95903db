/*
 * Implements the shell's application delegate. didFinishLaunching configures the runtime, attaches
 * its root view controller and registers the message handlers, then runs continueLaunch either at
 * once or, when the network is unreachable, from the first reachable-state callback.
 * continueLaunch starts the game, shows the loading image and starts the aggregation client. Later
 * events are forwarded to that client. The shared `alive` pointer is the token that guarded
 * callbacks check, and the destructor resets it before tearing anything else down.
 */
#include "app/AppDelegate.h"

#include "app/CacheFolder.h"
#include "app/NativeShellRuntime.h"
#include "app/UIKitShellHost.h"
#include "platform/aggregation/AggregationClient.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Uuid.h"
#include "runtime/core/Options.h"
#include "runtime/core/TrustedUrl.h"

namespace velmo {

using platform::AggregationClient;


// `alive` is the only strong owner of the pointer to this delegate; callbacks keep weak copies and
// lock them, so they stop working once the destructor resets it.
AppDelegate::AppDelegate(std::unique_ptr<ShellRuntime> runtime, ShellHost& host, ShellSettings settings,
                         platform::UserDefaults& defaults, std::string bundleFolder, std::string cachesFolder)
    : native(std::move(runtime)),
      host(host),
      settings(std::move(settings)),
      defaults(defaults),
      bundleFolder(std::move(bundleFolder)),
      cachesFolder(std::move(cachesFolder)),
      alive(std::make_shared<AppDelegate*>(this)) {}

// `host` is bound to *ownHost before ownership moves into ownedHost; moving the unique_ptr leaves
// the object in place, so the reference stays valid.
AppDelegate::AppDelegate(std::unique_ptr<ShellRuntime> runtime, std::unique_ptr<ShellHost> ownHost,
                         ShellSettings settings, platform::UserDefaults& defaults, std::string bundleFolder,
                         std::string cachesFolder)
    : AppDelegate(std::move(runtime), *ownHost, std::move(settings), defaults, std::move(bundleFolder),
                  std::move(cachesFolder)) {
    ownedHost = std::move(ownHost);
}

std::unique_ptr<AppDelegate> AppDelegate::makeForApplication() {
    auto runtime = std::make_unique<NativeShellRuntime>();
    NativeShellRuntime* facade = runtime.get();
    // The host lives and dies with the delegate, which owns the runtime too.
    auto host = std::make_unique<UIKitShellHost>([facade]() -> std::shared_ptr<platform::UIView> {
        // Gives null until attachRootViewController has made the controller, so the host has no
        // view to cover before then.
        return facade->viewController() ? facade->viewController()->view() : nullptr;
    });
    return std::make_unique<AppDelegate>(std::move(runtime), std::move(host), ShellSettings::load(),
                                         platform::UserDefaults::standard(), platform::Bundle::resourcePath(),
                                         platform::AppFolders::caches());
}

AppDelegate::~AppDelegate() {
    alive.reset();  // calls still queued for this delegate find it gone
    // Drops the observers added through observe, so the notification centre cannot call into a
    // destroyed delegate.
    for (auto id : observers)
        platform::NotificationCenter::defaultCenter().removeObserver(id);
    if (native)
        native->destroy();
    // Writes the collected error lines to the system log through writeSystemLine before the
    // delegate goes.
    errorLines.flush(writeSystemLine);
}

bool AppDelegate::didFinishLaunching(const platform::Value::Dictionary& options) {
    // Kept for the client's initWithConfig, which may run much later when the launch waits for the
    // network.
    launchOptions = options;
    VelmoNativeConfig config;
    config.showFPS = false;
    config.fpsLogTime = 30;
    config.disableNativeRender = false;
    config.clearCache = false;
    config.loadingTimeout = settings.loadingTimeoutSeconds;
    config.preloadPath = settings.preloadPath;
    config.useCutout = true;
    // Batch mode is the device's choice (the runtime option "nativeGLBatch").
    config.enableGLBatch = Options::shared().getBool("nativeGLBatch", false);
    native->applyConfig(config);
    // On refusal the launch stops before any handler is registered or the game is started.
    if (!native->attachRootViewController())
        return false;
    setExternalInterfaces();

    // The handlers are already registered here, so a launch that waits for the network can still
    // answer the game's messages.
    if (native->getNetworkState() == "NotReachable") {
        // Only the first reachable state counts; the callback may come from any thread.
        native->setNetworkStatusChangeCallback(guarded([](AppDelegate& self, const std::string& state) {
            if (state == "NotReachable")
                return;
            // The callback may run on any thread; continueLaunch is posted to the main queue and
            // runs only if the delegate still exists. Later reachable states post again, but
            // launchContinued turns them into no-ops.
            std::weak_ptr<AppDelegate*> token = self.alive;
            platform::MainQueue::post([token] {
                if (auto self = token.lock())
                    (*self)->continueLaunch();
            });
        }));
        return true;
    }
    continueLaunch();
    return true;
}

void AppDelegate::continueLaunch() {
    // Makes the rest of the launch run once, however many reachable states arrive.
    if (launchContinued)
        return;
    launchContinued = true;
    host.setStatusBarHidden(true);
    host.setIdleTimerDisabled(true);
    keepDeviceId();
    // A refused entry URL only logs; the loading view, SDK setup and client start still follow.
    if (isTrustedEntryUrl(settings.entryUrl))
        native->startGame(settings.entryUrl);
    else
        platform::systemLog("entry URL refused: the game loads over https, or http from this machine only (%s)",
                            settings.entryUrl.c_str());
    showLoadingView();
    initSdk();
    // The observer is added before initWithConfig, so an init-finished notification posted during
    // that call is still heard.
    observe(platform::kAggregationInitFinishedNotification, &AppDelegate::onClientInitResult);
    AggregationClient::defaultInstance().initWithConfig({settings.productKey, settings.productCode}, launchOptions);
}

void AppDelegate::keepDeviceId() {
    // An id already stored is kept, so only the first launch writes one.
    if (!defaults.objectForKey(kDeviceIdKey).isNull())
        return;
    defaults.setObject(kDeviceIdKey, platform::makeUuidString());
    defaults.synchronize();
}

std::string AppDelegate::deviceId() const {
    // With no stored id this gives an empty string, never a null.
    return defaults.stringForKey(kDeviceIdKey).value_or("");
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void AppDelegate::applicationWillResignActive() {
    AggregationClient::defaultInstance().applicationWillResignActive();
}

// The client hears of the background before the runtime pauses; on return to the foreground the
// runtime resumes after the client.
void AppDelegate::applicationDidEnterBackground() {
    AggregationClient::defaultInstance().applicationDidEnterBackground();
    native->pause();
}

void AppDelegate::applicationWillEnterForeground() {
    AggregationClient::defaultInstance().applicationWillEnterForeground();
    native->resume();
}

void AppDelegate::applicationDidBecomeActive() {
    AggregationClient::defaultInstance().applicationDidBecomeActive();
}

void AppDelegate::applicationWillTerminate() {
    AggregationClient::defaultInstance().applicationWillTerminate();
}

void AppDelegate::didRegisterForRemoteNotifications(const std::string& deviceToken) {
    AggregationClient::defaultInstance().didRegisterForRemoteNotifications(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const std::string& error) {
    AggregationClient::defaultInstance().didFailToRegisterForRemoteNotifications(error);
}

bool AppDelegate::handleOpenURL(const std::string& url) {
    // A plain URL open is forwarded with no source application and empty options.
    AggregationClient::defaultInstance().openURL(url, "", {});
    return true;
}

bool AppDelegate::openURL(const std::string& url, const std::string& sourceApplication,
                          const platform::Value::Dictionary& options) {
    AggregationClient::defaultInstance().openURL(url, sourceApplication, options);
    return true;
}

bool AppDelegate::continueUserActivity(const std::string& activityType) {
    AggregationClient::defaultInstance().continueUserActivity(activityType);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading image and caches

void AppDelegate::showLoadingView() {
    // With bundleFolder "/app" the image path is "/app/bg.jpg".
    host.showLoadingImage(bundleFolder + "/" + kLoadingImageName);
    loadingShown = true;
}

void AppDelegate::hideLoadingView() {
    // Calling this when no image is shown does nothing, so repeated calls are harmless.
    if (!loadingShown)
        return;
    host.removeLoadingImage();
    loadingShown = false;
}

void AppDelegate::removeCache() {
    // The count of failed removals is dropped; failures show only in the log.
    removeCacheFolderContents(cachesFolder);
}

double AppDelegate::calculateCache() {
    // For example, 3,145,728 bytes of files gives 3.0.
    return cacheFolderSizeMiB(cachesFolder);
}

}  // namespace velmo
