#pragma once
// What both hosts share: the world the application runs in (the main screen, the settings, the
// network state, the aggregation client, the transcript), the application's launch through its
// delegate (which makes the runtime and starts the game, as UIApplicationMain hands control to
// the delegate), scripted input, one display frame, and the screen as the user sees it. A host
// adds only its screen: where presented pictures go, where time comes from, and where its events
// come from.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/HostOptions.h"
#include "app/host/InputEvents.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::platform {
class DisplayPacer;
class EAGLCaptureBuffer;
class EAGLPresentTarget;
}  // namespace velmo::platform

namespace velmo {
class ShellTranscript;
class VelmoNativePlayer_ios;
}  // namespace velmo

namespace velmo::host {

// Makes the application's delegate; called once per launch, after the host's settings apply.
using ApplicationDelegateFactory = std::function<std::unique_ptr<platform::UIApplicationDelegate>()>;

class HostSession {
public:
    HostSession();
    ~HostSession();

    // Sets the screen and the world, launches the application that `makeDelegate` makes and
    // makes it active; `screen` receives the game view's presented pictures. The entry script is
    // read here and evaluated once the game has started (at once, or when the network comes).
    // False with the reason when the input file, the entry script, the transcript or the fake
    // aggregation client cannot be had.
    bool start(const HostOptions& options, platform::EAGLPresentTarget* screen,
               const ApplicationDelegateFactory& makeDelegate, std::string& error);
    // One display frame at `timestamp` seconds: the main queue, the input of this frame, then
    // the display link.
    void runFrame(int frame, double timestamp);
    // Makes `screen` hold the picture the game view shows: in a frame without a present that is
    // still the last present's, which a screen capturing only some frames may have skipped.
    void catchUpScreen(platform::EAGLCaptureBuffer& screen);
    // The screen as the user sees it: the game view's last captured picture (black before the
    // first) with the application's own views (the loading image) drawn over it, `width` ×
    // `height` pixels of 8-bit RGBA, top row first.
    void composeScreen(const platform::EAGLCaptureBuffer& presented, std::vector<uint8_t>& rgba, int& width,
                       int& height) const;
    // The screen's size in pixels (its bounds at its scale): the size of composeScreen's picture
    // before the first present.
    static void screenPixels(int& width, int& height);
    // Touches and application events from the host's own event source.
    void sendTouch(platform::UITouchPhase phase, uint64_t id, float x, float y, double timestamp);
    void apply(const InputEvent& event, double timestamp);
    // The window changed size, in points.
    void resize(float widthPoints, float heightPoints);
    // A host whose frames are counted (headless, on either clock): while a downloaded entry page
    // is still on its way (the game neither starting nor failed), the completions that arrive are
    // run, so the first counted frame finds the page loaded, however long the download takes in
    // real time. Gives up after `limitSeconds`.
    void waitForEntryPage(double limitSeconds);
    // Whether the entry page's download failed or was refused, which leaves the shell on its
    // loading image; `reason` gets its result text ({"url","path","code"}) when it has one.
    bool entryPageFailed(std::string& reason) const;
    // Whether the game's context runs (or is paused): the shell launched it.
    bool gameStarted() const;
    // Whether the game reached its running state: it drew its first picture, and the shell took
    // its loading image away.
    bool gameRan() const;
    // What failed first before the game ran, in one line (NativeContext::noteStartFailure), and
    // the URL of a script that did not load; false when nothing failed.
    bool startFailure(std::string& what, std::string& url) const;
    // Ends the application. False when the transcript asked for could not be written whole.
    bool stop();
    // A host event in the transcript (when there is one): something the host saw or did.
    void recordHostEvent(const std::string& name, const std::string& value);

    VelmoNativePlayer_ios* player() const;
    // The game's window got no GL context from the driver: the run cannot show anything.
    bool windowGLFailed() const;
    // The errors the entry script raised while it was evaluated (the first one's text).
    int entryScriptErrors() const { return entryErrors; }
    const std::string& firstEntryScriptError() const { return firstEntryError; }

private:
    // The game started (or a reload made a new context): a page's storage is chosen as the page's
    // arrival would choose it, then the entry script, read by start, is evaluated. True: nothing
    // here fails now that the script is read beforehand.
    bool setUpStartedGame(std::string& error);
    void deliverSensorEvent(const InputEvent& event);
    // Hands the text to the scripts' invokeCallback now, announced as the shell's "calljs".
    void deliverShellMessage(const std::string& json);
    // With a transcript: each toast the screens show (a view identified "toast", as assistive
    // tools find it) is recorded once, when it appears, as the host event "toast" with its text.
    void recordToasts();

    std::unique_ptr<platform::UIApplicationDelegate> delegate;
    std::unique_ptr<ShellTranscript> transcript;
    std::vector<std::weak_ptr<platform::UIView>> toastsShown;  // those of the last frame
    platform::EAGLPresentTarget* screen = nullptr;
    std::vector<InputEvent> input;
    size_t nextInput = 0;
    std::string entryScript;
    std::string entryScriptName;
    // An entry script or JavaScript tests stand for the page of a page game.
    bool standsForPage = false;
    // --fps: the board is switched on for each context the game starts in, after the shell's
    // start switched it off.
    bool fpsBoard = false;
    // The player's context the entry script was evaluated in (its generation); a reload's new
    // context gets the entry script again, as a reloaded page runs its scripts again.
    uint64_t setUpGeneration = 0;
    int entryErrors = 0;
    std::string firstEntryError;
};

// Sleeps until the pacer's next display frame is due on the system's monotonic clock: how both
// hosts' real clocks pace their frames at the display's rate (DisplayPacer.h).
void waitForDisplayFrame(platform::DisplayPacer& pacer);

// A message to the shell that reports a script error ("@onJSError"), and its text.
bool isScriptErrorReport(const platform::Notification& notification, std::string* text = nullptr);

// The SDK's screens the program offers, installed where the channel adapter registers: the login
// window the adapter's login opens, the pay centre its pay opens, and the user centre the floating
// button opens, with its pages' views and the emoji keyboard's data manager. Their classes join
// the layout registry here, and only here (the layout-loading test loads the bundle with them).
void installSdkScreens();

}  // namespace velmo::host
