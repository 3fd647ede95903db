#include "app/NativeShellRuntime.h"

#include "app/ScriptConsoleView.h"
#include "runtime/core/Options.h"
#include "runtime/ios/VelmoRTRootView.h"

namespace velmo {

NativeShellRuntime::NativeShellRuntime() = default;
NativeShellRuntime::~NativeShellRuntime() = default;

void NativeShellRuntime::applyConfig(const VelmoNativeConfig& config) {
    native.config() = config;
    // The shell configures no preload folder; one given to the host as the option "preloadPath"
    // (`--option preloadPath=...`) stands in for it, since starting the game sets the option
    // from this configuration.
    if (config.preloadPath.empty())
        native.config().preloadPath = Options::shared().getString("preloadPath", std::string());
}

bool NativeShellRuntime::attachRootViewController() {
    controller = std::make_shared<ViewController>(native.createEAGLView());
    // The console view is the shell's to give; the player shows its button when the game starts.
    if (Options::shared().getBool("jsConsole", false)) {
        console = std::make_shared<ScriptConsoleView>();
        native.setViewOption(console, "jsConsole.view");
    }
    return native.initWithViewController(controller);
}

void NativeShellRuntime::setExternalInterface(const std::string& name, ExternalInterface::Handler handler) {
    native.setExternalInterface(name, std::move(handler));
}

void NativeShellRuntime::callExternalInterface(const std::string& name, const std::string& value) {
    native.callExternalInterface(name, value);
}

std::string NativeShellRuntime::getNetworkState() {
    return native.getNetworkState();
}

void NativeShellRuntime::setNetworkStatusChangeCallback(std::function<void(const std::string& state)> callback) {
    native.setNetworkStatusChangeCallback(std::move(callback));
}

void NativeShellRuntime::startGame(const std::string& entryUrl) {
    native.startGame(entryUrl);
}

void NativeShellRuntime::pause() {
    native.pause();
}

void NativeShellRuntime::resume() {
    native.resume();
}

void NativeShellRuntime::destroy() {
    native.destroy();
}

}  // namespace velmo
