#pragma once
// The shell's runtime over the real facade, VelmoNativeIOS: the switches go to the facade's
// configuration, the root view controller is a ViewController around the facade's game view,
// and ExternalInterface, the network state, the game's start, pause, resume and destroy are the
// facade's own. The facade is made with this object, as the shell's launch makes it first. With
// the option "jsConsole" on, the shell gives the player its script console view.

#include <memory>

#include "app/ShellRuntime.h"
#include "app/ViewController.h"
#include "runtime/ios/VelmoNativeIOS.h"

namespace velmo {

class NativeShellRuntime final : public ShellRuntime {
public:
    NativeShellRuntime();
    ~NativeShellRuntime() override;

    void applyConfig(const VelmoNativeConfig& config) override;
    bool attachRootViewController() override;
    void setExternalInterface(const std::string& name, ExternalInterface::Handler handler) override;
    void callExternalInterface(const std::string& name, const std::string& value) override;
    std::string getNetworkState() override;
    void setNetworkStatusChangeCallback(std::function<void(const std::string& state)> callback) override;
    void startGame(const std::string& entryUrl) override;
    void pause() override;
    void resume() override;
    void destroy() override;

    // Null until attachRootViewController.
    const std::shared_ptr<ViewController>& viewController() const { return controller; }
    VelmoNativeIOS& facade() { return native; }

private:
    VelmoNativeIOS native;
    std::shared_ptr<ViewController> controller;
    std::shared_ptr<platform::UIView> console;
};

}  // namespace velmo
