#pragma once
// The application delegate: the shell around the runtime. At launch it configures and starts the
// runtime through the facade, registers the 16 message handlers the game talks to, keeps a device
// id, shows the loading image "bg.jpg" until the game reports that it draws, and starts the
// aggregation client, through which every login, logout, role report and payment goes (the shell
// never calls the platform SDK itself). Afterwards it forwards the application's life-cycle, URL,
// remote-notification and user-activity events to the client and pauses the runtime while the
// application is in the background.
//
// A launch without network registers the handlers and waits: the first time the network is
// reachable the rest of the launch runs once, the aggregation client included (a client left
// unstarted could never sign the player in during that run).
//
// Messages: the handlers run from the main queue (ExternalInterface); the client's notifications
// are heard on whatever thread the client posts; messages to the game go through the facade,
// which queues them for the next frame. Main thread otherwise.

#include <memory>
#include <string>
#include <vector>

#include "app/ShellHost.h"
#include "app/ShellRuntime.h"
#include "app/ShellSettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/core/RepeatedLines.h"

namespace velmo {

namespace platform {
struct AggregationOrderInfo;
struct AggregationRoleInfo;
}

class AppDelegate final : public platform::UIApplicationDelegate {
public:
    static constexpr const char* kDeviceIdKey = "UUID";
    static constexpr const char* kLoadingImageName = "bg.jpg";

    // `runtime` is the facade made for this launch; `defaults` holds the device id; the bundle
    // folder holds the loading image; `cachesFolder` is the application's own caches folder.
    AppDelegate(std::unique_ptr<ShellRuntime> runtime, ShellHost& host, ShellSettings settings,
                platform::UserDefaults& defaults, std::string bundleFolder, std::string cachesFolder);
    // The same, owning its host.
    AppDelegate(std::unique_ptr<ShellRuntime> runtime, std::unique_ptr<ShellHost> host, ShellSettings settings,
                platform::UserDefaults& defaults, std::string bundleFolder, std::string cachesFolder);
    // The application's delegate: the real facade (NativeShellRuntime), the UIKit host, the
    // bundle's settings, the standard user defaults, the bundle and the application's own
    // caches folder.
    static std::unique_ptr<AppDelegate> makeForApplication();
    // Destroys the runtime.
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch. False only when the facade refuses the root view controller.
    bool didFinishLaunching(const platform::Value::Dictionary& launchOptions) override;

    // Life cycle: the client first, then the runtime where it takes part.
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;
    void didRegisterForRemoteNotifications(const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(const std::string& error) override;
    // The URL and user-activity callbacks answer YES whatever the client does.
    bool handleOpenURL(const std::string& url) override;
    bool openURL(const std::string& url, const std::string& sourceApplication,
                 const platform::Value::Dictionary& options) override;
    bool continueUserActivity(const std::string& activityType) override;

    void showLoadingView();
    void hideLoadingView();
    bool loadingViewShown() const { return loadingShown; }

    // The caches folder: clear it, or measure it in MiB.
    void removeCache();
    double calculateCache();

    // The stored device id, or empty.
    std::string deviceId() const;

private:
    // Launch steps after the network check (status bar to client start); runs once.
    void continueLaunch();
    void keepDeviceId();

    // Registration of the 16 handlers and the client's observers (ShellMessageHandlers.cpp).
    void setExternalInterfaces();
    void initSdk();
    void observe(const char* name, void (AppDelegate::*observer)(const platform::Notification&));
    void send(const std::string& name, const std::string& value);
    // A RepeatedLines sink: the line to the system log.
    static void writeSystemLine(int, std::string_view line);

    // Handlers with more than a line of work.
    void onState(const std::string& value);
    void openUrlMessage(const std::string& value);
    void initFinish();
    void sendUserInfo(const std::string& value);
    void payView(const std::string& value);

    // The aggregation client's notifications.
    void onClientInitResult(const platform::Notification& n);
    void onClientLoginResult(const platform::Notification& n);
    void onClientLogoutResult(const platform::Notification& n);
    void onClientRechargeResult(const platform::Notification& n);
    void onClientPauseOver(const platform::Notification& n);

    // A callable that runs f(*this, args...) while this delegate lives, and nothing afterwards:
    // handlers and callbacks may be queued past the delegate's end.
    template <class F>
    auto guarded(F f) {
        return [token = std::weak_ptr<AppDelegate*>(alive), f](auto&&... args) {
            if (auto self = token.lock())
                f(**self, std::forward<decltype(args)>(args)...);
        };
    }

    std::unique_ptr<ShellRuntime> native;
    std::unique_ptr<ShellHost> ownedHost;
    ShellHost& host;
    ShellSettings settings;
    platform::UserDefaults& defaults;
    std::string bundleFolder;
    std::string cachesFolder;
    platform::Value::Dictionary launchOptions;
    std::vector<platform::NotificationCenter::ObserverId> observers;
    bool launchContinued = false;
    bool loadingShown = false;
    RepeatedLines errorLines;  // the "Get @onError" and "Get @onJSError" lines
    std::shared_ptr<AppDelegate*> alive;
};

}  // namespace velmo
