#pragma once
// The process-wide player: owns the native context, the root view and the GL view, the GL context
// scope, the memory monitor and the display-link ticker. It starts the runtime (the application's
// identity into the options, the folders, the context's systems, the screen metrics, the built-in
// scripts of the runtime mode), runs one frame per display-link call (update), presents the
// window, and pauses (nested), resumes, stops, reloads and destroys the runtime.
//
// A frame (update): clear the window after a presented frame, put the window's framebuffer,
// viewport and scissor back, measure the frame, tick the context, and when the tick asks for it
// present, count the presented frame and release natives handed to scripts 5 presented frames
// ago; then hand the low-memory state to the texture cache. Every call into the runtime is
// bracketed by the GL context scope. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/foundation/NotificationCenter.h"
#include "runtime/ios/EAGLContextScope.h"

namespace velmo::platform {
class UIView;
}

namespace velmo {

class MemoryUsageInfo;
class NativeContext;
class NetworkStateListener;
class VelmoEAGLView;
class VelmoRTRootView;
class VelmoRenderTicker;
class iOSNativeContext;

class VelmoNativePlayer_ios {
public:
    static constexpr const char* kRuntimeVersion = "1.1.2";
    static constexpr const char* kBuildNumber = "24082931";
    // The placeholder address of a package's own index page (runtime mode 2); the resource
    // locator answers it from the package.
    static constexpr const char* kPackageIndexUrl = "http://velmo.package/index.html";

    // The player, made on the first call.
    static VelmoNativePlayer_ios* getInstance();
    // The player when one exists; never makes one.
    static VelmoNativePlayer_ios* existingInstance();
    // Does nothing: destroy drops the instance.
    static void destroyInstance() {}
    // Removes "games" in the Library folder with everything in it; errors ignored.
    static void cleanGameCache();
    // 1: the build number; anything else: the version.
    static std::string getRuntimeVersion(int kind);

    void setJSConsoleView(std::shared_ptr<platform::UIView> view) { jsConsoleView = std::move(view); }
    // Console lines for the on-screen script console (posted as "VelmoJSConsoleEvent").
    void addJSConsoleLog(const std::string& text);
    void addChildView(const std::shared_ptr<platform::UIView>& view);
    void addOptions(const std::unordered_map<std::string, std::string>& options);
    // ExternalInterface: registers the handler under the name; sends a message to the scripts
    // of this player's context (delivered during a later tick).
    void setRuntimeInterface(const std::string& name, std::function<void(const std::string& value)> block);
    void callVelmoInterface(const std::string& name, const std::string& value);

    void start();
    void update();
    void pause();
    void resume();
    void stop(bool clearOptions);
    void reload();
    void destroy();

    NativeContext* getContext() const;
    // Counts the native contexts this player made: a reload's new context has a new number.
    uint64_t getContextGeneration() const { return contextGeneration; }
    float getContentScaleFactor() const;
    const std::shared_ptr<VelmoEAGLView>& getGLView() const { return eaglView; }
    const std::shared_ptr<VelmoRTRootView>& getRootView() const { return rtRootView; }
    void setFPSBoardEnable(bool enable);
    void setLogLevel(int level);
    void offsetForKeyBoard(float offset, bool keyboardVisible);
    // The application went to the background: every finger down is cancelled.
    void onDidEnterBackground();
    VelmoRenderTicker* getDirectorCaller();
    void startMainLoop();
    void stopMainLoop();
    void setAnimationInterval(double seconds);
    std::shared_ptr<VelmoRTRootView> createNativeView(bool useNotch);
    // The network status as text: "ReachableViaWiFi", "ReachableViaWWAN", "NotReachable"
    // ("Error" for anything else); the empty string without a network-state listener.
    std::string getNetworkStatus() const;
    // Installs the function as the network status monitor's change callback (with a listener).
    void setNetworkStatusChangeCallback(std::function<void(long status)> callback);
    void enterEAGLContext() { eaglContextScope.enterNativeContext(); }
    void exitEAGLContext() { eaglContextScope.exitNativeContext(); }

    // Local scripts the host evaluates after the built-in scripts (until a page loader exists).
    // Evaluated in the scope, as a page's inline script; errors are the engine's to report.
    void evaluateScript(const std::string& code, const std::string& sourceURL);

private:
    VelmoNativePlayer_ios();
    ~VelmoNativePlayer_ios();
    void makeContext();
    void setupRuntimePaths(const std::string& libraryFolder);
    void bootScripts();
    void presentWindow();

    std::unique_ptr<iOSNativeContext> context;
    std::shared_ptr<VelmoEAGLView> eaglView;
    std::shared_ptr<VelmoRTRootView> rtRootView;
    EAGLContextScope eaglContextScope;
    std::shared_ptr<platform::UIView> jsConsoleView;
    std::unique_ptr<MemoryUsageInfo> memoryUsageInfo;
    std::unique_ptr<VelmoRenderTicker> renderTicker;
    std::shared_ptr<NetworkStateListener> networkStateListener;
    bool clearScreenBuffer = false;
    uint64_t contextGeneration = 0;
    platform::NotificationCenter::ObserverId backgroundObserver = 0;
};

}  // namespace velmo
