/*
 * Wraps the process's native player, taken once at construction. Each forwarded call checks that
 * the player is still set; pause, resume and script calls also need a started game. The shell
 * fills the config and options first, and startGame merges them into one option map, hands it
 * over, then starts the player and its main loop. destroy clears the network callback and drops
 * the player, so every later call returns early.
 */
#include "runtime/ios/VelmoNativeIOS.h"

#include <cinttypes>
#include <cstdio>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "runtime/core/Options.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"
#include "runtime/ios/VelmoRTRootView.h"

namespace velmo {

VelmoNativeIOS::VelmoNativeIOS() : player(VelmoNativePlayer_ios::getInstance()) {}

VelmoNativeIOS::~VelmoNativeIOS() {
    // The process's network monitor outlives this object: its callback must not reach it.
    if (player)
        player->setNetworkStatusChangeCallback(nullptr);
    // Only a window this object made is removed; a window found in the application is left in
    // place.
    if (ownWindow)
        platform::UIApplication::shared().removeWindow(ownWindow.get());
}

std::shared_ptr<VelmoRTRootView> VelmoNativeIOS::createEAGLView() {
    // The cutout switch is read here, so useCutout must be set in the config before the view is
    // made.
    return player ? player->createNativeView(configValue.useCutout) : nullptr;
}

bool VelmoNativeIOS::initWithViewController(std::shared_ptr<platform::UIViewController> controller) {
    auto& application = platform::UIApplication::shared();
    platform::UIWindow* window = nullptr;
    // The window is searched in order: the controller's view's window, then the application's
    // first window, and only then a new one on the main screen's bounds.
    if (controller && controller->view())
        window = controller->view()->window();
    if (!window && !application.windows().empty())
        window = application.windows().front();
    if (!window) {
        ownWindow = std::make_shared<platform::UIWindow>(platform::UIScreen::mainBounds());
        ownWindow->setRootViewController(controller);
        ownWindow->makeKeyAndVisible();
    } else {
        // An existing root controller is kept; the shell's controller is still stored below either
        // way.
        if (!window->rootViewController())
            window->setRootViewController(controller);
        if (application.keyWindow() != window)
            window->makeKeyAndVisible();
    }
    viewController = std::move(controller);
    return true;
}

std::string VelmoNativeIOS::getRuntimeVersion() const {
    return VelmoNativePlayer_ios::getRuntimeVersion(0);
}

void VelmoNativeIOS::setOption(const std::string& value, const std::string& key) {
    options[key] = value;
}

void VelmoNativeIOS::setViewOption(const std::shared_ptr<platform::UIView>& view,
                                   const std::string& key) {
    if (!player)
        return;
    if (key == "jsConsole.view")
        player->setJSConsoleView(view);
    else if (key == "view.childView")
        player->addChildView(view);
}

void VelmoNativeIOS::startGame(const std::string& entryUrl) {
    if (gameStarted || !player)
        return;
    // A copy, so the pending options stay as the shell set them, while the config's entries below
    // overwrite same-named keys.
    std::unordered_map<std::string, std::string> all = options;
    char number[32];
    // A mini-game (modes 1 and 2) starts from its package, which the device's options name when
    // they set "Entry"; the shell's entry URL is a page game's page.
    Options& device = Options::shared();
    // In mode 0, or when the device has no "Entry", the shell's URL is used. Otherwise no Entry is
    // set here, so one set with setOption stays.
    if (device.getInt("runtime.mode", 0) == 0 || !device.has("Entry"))
        all["Entry"] = entryUrl;
    snprintf(number, sizeof number, "%d", configValue.fpsLogTime);
    all["fps.logTime"] = number;
    all["nativeRender"] = configValue.disableNativeRender ? "NO" : "YES";
    all["nativeGLBatch"] = configValue.enableGLBatch ? "YES" : "NO";
    // Seconds become milliseconds: a time-out of 15 is passed as "15000", and the default 0 stays
    // "0".
    snprintf(number, sizeof number, "%" PRIu64, configValue.loadingTimeout * 1000);
    all["loadingTimeout"] = number;
    all["preloadPath"] = configValue.preloadPath;
    all["transparent"] = configValue.transparentGameView ? "1" : "0";
    player->addOptions(all);
    // The cache is cleared after the options are handed over and before the player starts.
    if (configValue.clearCache)
        VelmoNativePlayer_ios::cleanGameCache();
    player->start();
    // The FPS board switch follows start, and the main loop begins before gameStarted is set.
    player->setFPSBoardEnable(configValue.showFPS);
    player->startMainLoop();
    gameStarted = true;
}

void VelmoNativeIOS::pause() {
    if (gameStarted && player)
        player->pause();
}

void VelmoNativeIOS::resume() {
    if (gameStarted && player)
        player->resume();
}

void VelmoNativeIOS::destroy() {
    if (player) {
        player->setNetworkStatusChangeCallback(nullptr);
        player->destroy();
    }
    player = nullptr;
}

void VelmoNativeIOS::setFPSBoardEnable(bool enable) {
    if (player)
        player->setFPSBoardEnable(enable);
}

void VelmoNativeIOS::setExternalInterface(const std::string& name, Callback callback) {
    if (player)
        player->setRuntimeInterface(name, std::move(callback));
}

void VelmoNativeIOS::callExternalInterface(const std::string& name, const std::string& value) {
    if (gameStarted && player)
        player->callVelmoInterface(name, value);
}

std::string VelmoNativeIOS::getNetworkState() const {
    return player ? player->getNetworkStatus() : std::string();
}

void VelmoNativeIOS::setNetworkStatusChangeCallback(std::function<void(const std::string& state)> callback) {
    if (!player)
        return;
    if (!callback) {
        player->setNetworkStatusChangeCallback(nullptr);
        return;
    }
    // The status the monitor passes is ignored. The wrapper captures this object, which is why the
    // destructor and destroy clear it from the player.
    player->setNetworkStatusChangeCallback([this, callback = std::move(callback)](long) { callback(getNetworkState()); });
}

}  // namespace velmo
