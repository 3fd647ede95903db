#pragma once
// The platform form of the native context that the player makes: it builds the window GL context
// in its constructor (so the player constructs it inside its GL context scope), keeps the player
// and the device sensors, and refits the game's view for a rotated stage. The serial queue the
// device form keeps for socket callbacks is not made here: the socket client posts to the
// main-thread list from its own thread.

#include <memory>
#include <string>

#include "runtime/context/NativeContext.h"

namespace velmo {

class IOSWindowGLContext;
class VelmoNativePlayer_ios;

class iOSNativeContext final : public NativeContext {
public:
    explicit iOSNativeContext(VelmoNativePlayer_ios* player);
    ~iOSNativeContext() override;

    void init() override;
    // The root view controller's view takes the rotated aspect of the main screen, centred.
    void fitViewToScreen(int width, int height) override;

    // The player's display link and script console.
    void setAnimationInterval(double seconds) override;
    void addJSConsoleLog(const std::string& json) override;

    VelmoNativePlayer_ios* getPlayer() const { return player; }
    // The window GL context this form made (the base keeps it as a GLContext).
    IOSWindowGLContext* getWindowGLContext() const { return window; }
    ContextSensors* getSensors() const override { return sensors.get(); }

private:
    VelmoNativePlayer_ios* player;
    IOSWindowGLContext* window = nullptr;  // owned by the base as its window GL context
    std::unique_ptr<ContextSensors> sensors;
};

}  // namespace velmo
