#pragma once
// The runtime facade: the one object through which the application shell embeds the runtime. It
// holds the shell's switches (VelmoNativeConfig), collects options, attaches the runtime's view to
// a window, starts the game once with an entry URL, and forwards pause, resume, destroy, the
// ExternalInterface registrations and calls, the FPS board switch and the network state to the
// player. Before the game started, pause, resume and calls to the scripts are dropped; only the
// first startGame counts. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "runtime/ios/VelmoNativeConfig.h"

namespace velmo::platform {
class UIView;
class UIViewController;
class UIWindow;
}  // namespace velmo::platform

namespace velmo {

class VelmoNativePlayer_ios;
class VelmoRTRootView;


class VelmoNativeIOS {
public:
    VelmoNativeIOS();
    ~VelmoNativeIOS();
    VelmoNativeIOS(const VelmoNativeIOS&) = delete;
    VelmoNativeIOS& operator=(const VelmoNativeIOS&) = delete;

    VelmoNativeConfig& config() { return configValue; }
    // The root view for the shell's view controller.
    std::shared_ptr<VelmoRTRootView> createEAGLView();
    // Finds or makes the window the controller's view lives in; returns true.
    bool initWithViewController(std::shared_ptr<platform::UIViewController> controller);
    const std::shared_ptr<platform::UIViewController>& getRootViewController() const {
        return viewController;
    }
    const std::shared_ptr<platform::UIWindow>& window() const { return ownWindow; }
    std::string getRuntimeVersion() const;

    // "jsConsole.view" and "view.childView" take a view; setViewOption hands it over. Every other
    // key is an option for startGame.
    void setOption(const std::string& value, const std::string& key);
    void setViewOption(const std::shared_ptr<platform::UIView>& view, const std::string& key);
    // Only the first call: the options (the config's switches override same-named ones), the
    // cache clear, the player's start, the FPS board switch, the display link.
    void startGame(const std::string& entryUrl);
    bool isGameStarted() const { return gameStarted; }
    void pause();
    void resume();
    void destroy();
    void setFPSBoardEnable(bool enable);

    // The ExternalInterface: a handler for messages from the scripts (allowed before the game
    // started), and a message to the scripts (dropped until the game started).
    using Callback = std::function<void(const std::string& value)>;
    void setExternalInterface(const std::string& name, Callback callback);
    void callExternalInterface(const std::string& name, const std::string& value);

    // The player's network status text ("ReachableViaWiFi", "ReachableViaWWAN", "NotReachable",
    // "Error", or the empty string without a listener).
    std::string getNetworkState() const;
    // At every change of the network status the callback receives the state read again with
    // getNetworkState (not the status the monitor passed). Removed again by destroy.
    void setNetworkStatusChangeCallback(std::function<void(const std::string& state)> callback);

    const std::unordered_map<std::string, std::string>& pendingOptions() const { return options; }

private:
    std::shared_ptr<platform::UIViewController> viewController;
    bool gameStarted = false;
    std::unordered_map<std::string, std::string> options;
    VelmoNativePlayer_ios* player;
    std::shared_ptr<platform::UIWindow> ownWindow;
    VelmoNativeConfig configValue;
};

}  // namespace velmo
