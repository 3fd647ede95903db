#pragma once
// What the shell uses of the runtime facade, VelmoNativeIOS: its configuration switches, attaching
// the game view to the root view controller, ExternalInterface registration and calls, the
// network state, starting the game once, pause, resume and destroy. The program implements it over
// the facade; tests implement it with a recorder, so the launch can be checked without a GL view.

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/core/ExternalInterface.h"
#include "runtime/ios/VelmoNativeConfig.h"

namespace velmo {


class ShellRuntime {
public:
    virtual ~ShellRuntime() = default;

    virtual void applyConfig(const VelmoNativeConfig& config) = 0;
    // Makes the root view controller around the facade's game view and hands it to the facade's
    // initWithViewController:. False when the facade refuses it.
    virtual bool attachRootViewController() = 0;
    virtual void setExternalInterface(const std::string& name, ExternalInterface::Handler handler) = 0;
    // Dropped by the facade until the game started.
    virtual void callExternalInterface(const std::string& name, const std::string& value) = 0;
    // "ReachableViaWiFi", "ReachableViaWWAN", "NotReachable", "Error", or empty without a listener.
    virtual std::string getNetworkState() = 0;
    // The callback gets the state text read again at each change; it may run on any thread.
    virtual void setNetworkStatusChangeCallback(std::function<void(const std::string& state)> callback) = 0;
    // Only the first call starts the game.
    virtual void startGame(const std::string& entryUrl) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void destroy() = 0;
};

}  // namespace velmo
