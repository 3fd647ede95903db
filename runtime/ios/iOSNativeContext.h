#pragma once
// The platform form of the native context that the player makes: it gives the window GL context
// (made at the runtime's first GL work, inside the player's GL context scope like every call into
// the runtime), keeps the player and the device sensors, and refits the game's view for a rotated
// stage. The serial queue the
// device form keeps for socket callbacks is not made here: the socket client posts to the
// main-thread list from its own thread.

#include <memory>
#include <string>

#include "runtime/context/NativeContext.h"

namespace velmo::platform {
class CAEAGLLayer;
class UIView;
}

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
    // The window GL context this form made (the base keeps it as a GLContext); null until the
    // runtime's first GL work makes it.
    IOSWindowGLContext* getWindowGLContext() const { return window; }
    // What the GL view's layout asks of the window: storage for its renderbuffers from `layer`,
    // at once when the window GL context exists, else right after it is made, so that a layout
    // does not wait for the GL driver and GL sees the calls in the order it always did.
    void attachLayerSurface(platform::CAEAGLLayer* layer);
    ContextSensors* getSensors() const override { return sensors.get(); }
    // The player's root view and its board container, scale and keyboard offset.
    std::shared_ptr<platform::UIView> getRootView() const override;
    std::shared_ptr<platform::UIView> getFpsBoardContainer() const override;
    float getContentScaleFactor() const override;
    void offsetForKeyBoard(float offset, bool keyboardVisible) override;

private:
    VelmoNativePlayer_ios* player;
    IOSWindowGLContext* window = nullptr;  // owned by the base as its window GL context
    platform::CAEAGLLayer* pendingSurface = nullptr;  // laid out before the window was made
    std::unique_ptr<ContextSensors> sensors;
};

}  // namespace velmo
