/*
 * Runs one game session for a host. start configures the process from HostOptions: scripted input,
 * the entry script, the transcript and log sink, the aggregation client, settings, runtime
 * options, the network state and the screen. It then launches the application and sets up the game
 * if it has already started. runFrame drives each frame: it applies the input events that are due,
 * sets up a newly created runtime context, lays out the windows and ticks animations, pages and
 * the display link. The runtime is always reached through the player singleton instead of a stored
 * pointer. setUpGeneration makes set-up happen once per context, and toastsShown makes each new
 * toast reach the transcript once. stop, also called by the destructor, tears the session down.
 */
#include "app/host/HostSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "app/ShellTranscript.h"
#include "app/host/RuntimeSystems.h"
#include "platform/aggregation/ChannelAggregationClient.h"
#include "platform/aggregation/ScriptedAggregationClient.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/NetworkReachability.h"
#include "platform/sensors/MotionManager.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/DisplayPacer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UIWebView.h"
#include "runtime/context/DocumentHost.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/ios/VelmoEAGLView.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"
#include "runtime/ios/VelmoRTRootView.h"
#include "runtime/media/MediaSystems.h"
#include "runtime/net/Network.h"
#include "sdk/account/AccountScreens.h"
#include "sdk/channel/ChannelAdapter.h"
#include "sdk/core/views/QxUpdateView.h"
#include "sdk/pay/PayScreens.h"
#include "sdk/usercenter/UserCentreScreens.h"

namespace velmo::host {

// Recognises the runtime's script-error report: a notification whose "op" is "callnative" and
// whose "name" is "@onJSError". With `text` non-null it also copies "value", or an empty string
// when that field is absent. A null `text` only tests.
bool isScriptErrorReport(const platform::Notification& notification, std::string* text) {
    auto op = notification.userInfo.find("op");
    auto name = notification.userInfo.find("name");
    if (op == notification.userInfo.end() || op->second.asString() != "callnative" ||
        name == notification.userInfo.end() || name->second.asString() != "@onJSError")
        return false;
    if (text) {
        auto value = notification.userInfo.find("value");
        *text = value == notification.userInfo.end() ? std::string() : value->second.asString();
    }
    return true;
}

void waitForDisplayFrame(platform::DisplayPacer& pacer) {
    // Steady-clock nanoseconds become seconds for the pacer, which returns how long to wait before
    // the next frame; a zero or negative wait sleeps not at all.
    double now = double(platform::Clock::system().steadyNanos()) / 1e9;
    if (double wait = pacer.waitBeforeFrame(now); wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

namespace {

// The mini-game adapter's messages to the shell.
constexpr const char* kAdapterMessages[] = {
    "RTObjCreate", "RTObjMsg", "RTObjDestroy", "RTGlobalCallback", "exitRuntime",
};

// Handlers that do nothing: a message that finds a handler is announced, and the transcript
// records what is announced.
void registerRecordingAdapterHandlers() {
    // Registers an empty handler under each of the five adapter message names.
    for (const char* name : kAdapterMessages)
        ExternalInterface::registerHandler(name, [](const std::string&) {});
}

}  // namespace

HostSession::HostSession() = default;

// A session that goes out of scope still terminates the application, resets process state and
// closes its transcript.
HostSession::~HostSession() {
    stop();
}

// Nothing is owned here: this is null before the application creates a player and after stop
// destroys it.
VelmoNativePlayer_ios* HostSession::player() const {
    return VelmoNativePlayer_ios::existingInstance();
}

// The steps run in a fixed order and return at the first failure. Whatever earlier steps installed
// (a motion source, a log sink, an aggregation client) stays in place until stop.
bool HostSession::start(const HostOptions& options, platform::EAGLPresentTarget* target,
                        const ApplicationDelegateFactory& makeDelegate, std::string& error) {
    screen = target;
    if (!options.inputPath.empty()) {
        ByteBuffer text = readWholeFile(options.inputPath);
        if (!text.data()) {
            error = "cannot read the input file " + options.inputPath;
            return false;
        }
        // The file's bytes are copied into a string because parseInputEvents takes text. Events
        // are kept in `input` and consumed in order by runFrame.
        if (!parseInputEvents(std::string(reinterpret_cast<const char*>(text.data()), text.size()),
                              input, error))
            return false;
        // Sensor events stand for the device's motion hardware, which the desktop lacks: the
        // file's readings are the one source then.
        for (const InputEvent& event : input) {
            // One sensor event is enough to install the scripted motion source, installed once.
            if (event.type == InputEvent::Type::Sensor) {
                platform::MotionSource::install(std::make_shared<platform::ScriptedMotionSource>());
                break;
            }
        }
    }
    // An entry script or JS tests replace the entry page, which changes the network set-up below,
    // set-up of a browser-environment game, and waitForEntryPage.
    standsForPage = !options.entryScript.empty() || !options.jsTests.empty();
    fpsBoard = options.fpsBoard;
    if (!options.entryScript.empty()) {
        ByteBuffer code = readWholeFile(options.entryScript);
        if (!code.data()) {
            error = "cannot read the entry script " + options.entryScript;
            return false;
        }
        entryScript.assign(reinterpret_cast<const char*>(code.data()), code.size());
        entryScriptName = options.entryScript;
    }
    if (!options.transcriptPath.empty()) {
        transcript = std::make_unique<ShellTranscript>(options.transcriptPath);
        if (!transcript->ok()) {
            error = "cannot write the transcript " + options.transcriptPath;
            return false;
        }
        ShellTranscript* record = transcript.get();
        // Every log line goes both to the transcript and to the console. The raw pointer stays
        // valid because stop clears this sink before it destroys the transcript.
        platform::setSystemLogSink([record](std::string_view line) {
            record->logLine(line);
            platform::systemLogToConsole(line);
        });
    }
    if (!options.fakeAggregationPath.empty()) {
        auto client = platform::ScriptedAggregationClient::fromFile(options.fakeAggregationPath);
        if (!client) {
            error = "cannot use the fake aggregation client's script " + options.fakeAggregationPath;
            return false;
        }
        platform::AggregationClient::install(std::move(client));
    }
    // Settings are overridden before the aggregation.client check, so --setting
    // aggregation.client=channel selects the channel client.
    for (const auto& [key, value] : options.settings)
        platform::Settings::override(key, value);
    // The channel adapter's client when the settings choose it; the fake client's script wins.
    if (options.fakeAggregationPath.empty() &&
        platform::Settings::getString(platform::ChannelAggregationClient::kSetting) ==
            platform::ChannelAggregationClient::kSettingValue) {
        sdk::registerChannelAdapter();
        installSdkScreens();
        platform::AggregationClient::install(std::make_unique<platform::ChannelAggregationClient>());
    }
    // Applied after the --setting pairs, so --entry beats --setting shell.entryUrl.
    if (!options.entryUrl.empty())
        platform::Settings::override("shell.entryUrl", options.entryUrl);
    // The device's runtime options, under those the shell's start sets.
    for (const auto& [key, value] : options.options)
        Options::shared().set(key, value);
    // The text was checked during parsing, so the result of the mapping is not checked again.
    if (!options.networkState.empty()) {
        uint32_t flags = 0;
        reachabilityFlagsForState(options.networkState, flags);
        platform::NetworkReachability::internet().injectFlags(flags);
        // Draining the main queue delivers the injected change now, not on the first frame.
        platform::MainQueue::drain();  // a monitor from an earlier run hears the change now
    }

    // The runtime's factories must be configured before launch creates the runtime.
    useRuntimeSystems(NativeContextFactories::shared());
    // The entry script is the page: nothing is downloaded for it.
    if (standsForPage)
        useNetworkWithoutEntryPage(NativeContextFactories::shared());

    if (options.recordAdapterMessages)
        registerRecordingAdapterHandlers();

    // A scale of 0 is passed on and leaves the choice to the screen set-up.
    platform::UIScreen::setMain(options.widthPoints, options.heightPoints, options.scale);
    auto& application = platform::UIApplication::shared();
    // Without a factory the application launches with no delegate.
    delegate = makeDelegate ? makeDelegate() : nullptr;
    application.setDelegate(delegate.get());
    if (!application.launch({})) {
        error = "the application did not finish launching";
        return false;
    }
    // The player exists only if launching created one, and only then can its layer be pointed at
    // the host's present target.
    if (player())
        player()->getGLView()->getLayer().setPresentTarget(screen);
    application.becomeActive();
    // The window's layout gives the views their sizes before the first frame.
    if (platform::UIWindow* window = application.keyWindow())
        window->layoutIfNeeded();
    // A game that is already running after launch is set up now; otherwise runFrame does it once a
    // context appears.
    if (gameStarted() && !setUpStartedGame(error))
        return false;
    return true;
}

// This and the following queries answer false when there is no player or context yet.
bool HostSession::windowGLFailed() const {
    VelmoNativePlayer_ios* p = player();
    NativeContext* context = p ? p->getContext() : nullptr;
    return context && context->windowGLFailed();
}

bool HostSession::entryPageFailed(std::string& reason) const {
    VelmoNativePlayer_ios* p = player();
    NativeContext* context = p ? p->getContext() : nullptr;
    if (!context || context->getState() != kStateLoadFailed)
        return false;
    reason = context->getLoadFailure();
    return true;
}

bool HostSession::gameRan() const {
    VelmoNativePlayer_ios* p = player();
    NativeContext* context = p ? p->getContext() : nullptr;
    return context && context->getState() == kStateRunning;
}

bool HostSession::startFailure(std::string& what, std::string& url) const {
    VelmoNativePlayer_ios* p = player();
    NativeContext* context = p ? p->getContext() : nullptr;
    if (!context || context->getStartFailure().empty())
        return false;
    what = context->getStartFailure();
    url = context->getStartFailureUrl();
    return true;
}

bool HostSession::gameStarted() const {
    VelmoNativePlayer_ios* p = player();
    NativeContext* context = p ? p->getContext() : nullptr;
    // A paused context still counts as started.
    return context && (context->isRunning() || context->getPauseCount() > 0);
}

// The generation is recorded first, so runFrame will not repeat set-up for this context even when
// this call fails. Callers check gameStarted first, so `p` is not null here.
bool HostSession::setUpStartedGame(std::string& error) {
    VelmoNativePlayer_ios* p = player();
    setUpGeneration = p->getContextGeneration();
    NativeContext* started = p->getContext();
    if (fpsBoard)
        p->setFPSBoardEnable(true);
    // The "Entry" runtime option, or an empty string when it is unset, is what chooses
    // localStorage.
    if (standsForPage && started && hasBrowserEnvironment(started->getMode())) {
        // No page arrives: the game's storage is chosen as its arrival would choose it.
        if (ContextStorage* storage = started->getStorage())
            storage->selectLocalStorage(Options::shared().getString("Entry", std::string()));
    }
    if (entryScript.empty())
        return true;
    // The entry script stands for the page: evaluated after the built-in scripts, then the page
    // counts as loaded. The engine reports what it throws to the shell as it happens.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Counts every script-error report and keeps the text of the first. The observer is removed
    // right after the evaluation, so only reports made during it are counted.
    auto observer = center.addObserver(ExternalInterface::kNotificationName, [this](const platform::Notification& n) {
        std::string text;
        if (isScriptErrorReport(n, &text) && entryErrors++ == 0)
            firstEntryError = text;
    });
    p->evaluateScript(entryScript, entryScriptName);
    center.removeObserver(observer);
    // The context is looked up again after the evaluation. Only a page-mode game is told its
    // document loaded, and the call is made inside the player's EAGL context.
    if (NativeContext* context = p->getContext(); context && context->getMode() == RuntimeMode::Page) {
        p->enterEAGLContext();
        if (DocumentHost* host = context->getDocumentHost())
            host->onDocumentLoaded();
        p->exitEAGLContext();
    }
    return true;
}

// One touch per call, sent to the application with the given phase and point.
void HostSession::sendTouch(platform::UITouchPhase phase, uint64_t id, float x, float y,
                            double timestamp) {
    platform::UIApplication::shared().sendTouches(phase, {platform::UITouch(id, platform::CGPoint{x, y}, timestamp)});
}

// `timestamp` is used only by touch events; each event type maps to one application, runtime or
// platform call.
void HostSession::apply(const InputEvent& event, double timestamp) {
    auto& application = platform::UIApplication::shared();
    switch (event.type) {
    case InputEvent::Type::TouchBegan:
        sendTouch(platform::UITouchPhase::Began, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::TouchMoved:
        sendTouch(platform::UITouchPhase::Moved, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::TouchEnded:
        sendTouch(platform::UITouchPhase::Ended, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::TouchCancelled:
        sendTouch(platform::UITouchPhase::Cancelled, event.id, event.x, event.y, timestamp);
        break;
    // The runtime's own pause and resume, beside the application's life cycle.
    case InputEvent::Type::Pause:
        // Without a started game there is nothing to pause, and the player may not exist.
        if (gameStarted())
            player()->pause();
        break;
    case InputEvent::Type::Resume:
        if (gameStarted())
            player()->resume();
        break;
    case InputEvent::Type::Activate: application.becomeActive(); break;
    case InputEvent::Type::Resign: application.resignActive(); break;
    // The delegate pauses and resumes the runtime for the background.
    case InputEvent::Type::Background: application.enterBackground(); break;
    // Returning to the foreground also makes the application active, as the system does in that
    // order.
    case InputEvent::Type::Foreground:
        application.enterForeground();
        application.becomeActive();
        break;
    case InputEvent::Type::MemoryWarning: application.receiveMemoryWarning(); break;
    // Keyboard input goes to the first responder; without one it is dropped, as a keyboard is
    // only up while a view edits.
    case InputEvent::Type::Text: application.insertText(event.text); break;
    case InputEvent::Type::Key:
        switch (event.key) {
        // Escape closes the shown video; the context passed may be null when there is no player.
        case InputEvent::Key::Escape: dismissShownVideo(player() ? player()->getContext() : nullptr); break;
        case InputEvent::Key::Return: application.insertText("\n"); break;
        case InputEvent::Key::Backspace: application.deleteBackward(); break;
        case InputEvent::Key::Delete: application.deleteForward(); break;
        case InputEvent::Key::Left: application.moveCaret(platform::UITextMove::Left, event.shift); break;
        case InputEvent::Key::Right: application.moveCaret(platform::UITextMove::Right, event.shift); break;
        case InputEvent::Key::Home: application.moveCaret(platform::UITextMove::LineStart, event.shift); break;
        case InputEvent::Key::End: application.moveCaret(platform::UITextMove::LineEnd, event.shift); break;
        case InputEvent::Key::Up: application.moveCaret(platform::UITextMove::Up, event.shift); break;
        case InputEvent::Key::Down: application.moveCaret(platform::UITextMove::Down, event.shift); break;
        }
        break;
    case InputEvent::Type::Compose: application.setMarkedText(event.text); break;
    // Posts a keyboard frame change with the event's rectangle and animation duration.
    case InputEvent::Type::KeyboardFrame:
        platform::postKeyboardFrameChange(
            {platform::CGRectMake(event.x, event.y, event.width, event.height), event.duration});
        break;
    case InputEvent::Type::Sensor: deliverSensorEvent(event); break;
    case InputEvent::Type::ShellMessage: deliverShellMessage(event.text); break;
    case InputEvent::Type::OpenURL:
        // As the system hands a URL to the application: its delegate decides what it means.
        if (platform::UIApplicationDelegate* delegate = application.delegate())
            delegate->openURL(event.text, event.source, platform::Value::Dictionary{});
        else
            platform::systemLog("velmo: no application delegate takes the opened URL");
        break;
    case InputEvent::Type::Network:
        platform::NetworkReachability::internet().injectFlags(event.reachability);
        break;
    }
}

// Waits, up to `limitSeconds` on the steady clock, while a running browser-environment game is
// still in its initial state, that is, waiting for its entry page. Each pass runs the runtime's
// main-thread tasks inside its EAGL context, drains the main queue and sleeps 1 ms. It returns at
// once when a script stands for the page, or when there is no context.
void HostSession::waitForEntryPage(double limitSeconds) {
    auto waiting = [this] {
        VelmoNativePlayer_ios* p = player();
        NativeContext* context = p ? p->getContext() : nullptr;
        return !standsForPage && context && context->isRunning() && hasBrowserEnvironment(context->getMode()) &&
               context->getState() == kStateInitial;
    };
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (waiting() && std::chrono::steady_clock::now() < limit) {
        player()->enterEAGLContext();
        TaskPool::runMainThreadTasks();
        player()->exitEAGLContext();
        platform::MainQueue::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HostSession::deliverSensorEvent(const InputEvent& event) {
    // A compass reading is the heading's three values; a compass event marked failed is dropped.
    // Any other sensor number is taken as a MotionKind and delivers either its three values or a
    // failure with the event's text.
    if (event.sensor == InputEvent::kCompassSensor) {
        if (!event.failed)
            platform::MotionSource::deliverHeading({event.values[0], event.values[1], event.values[2]});
        return;
    }
    auto kind = platform::MotionKind(event.sensor);
    if (event.failed)
        platform::MotionSource::fail(kind, event.text);
    else
        platform::MotionSource::deliver(kind, {event.values[0], event.values[1], event.values[2]});
}

void HostSession::deliverShellMessage(const std::string& json) {
    // Dropped when no game runs, since there is no context to call back.
    if (!gameStarted())
        return;
    // Announced as a message of the shell's by name and value when the text has them, so the
    // transcript shows the answer beside the request it answers; a malformed text goes as it is.
    std::string name;
    // For {"functionName":"pay","value":{"a":1}} the name is "pay" and the value is the object's
    // JSON text; a string value is used as it is, and a missing value is empty. Malformed text, or
    // text without a string functionName, is announced with an empty name and the whole text as
    // the value.
    std::string value = json;
    platform::Value doc;
    if (platform::Value::fromJson(json, doc, nullptr) && doc.dictionary()) {
        const auto& fields = *doc.dictionary();
        auto fn = fields.find("functionName");
        auto v = fields.find("value");
        if (fn != fields.end() && fn->second.string()) {
            name = *fn->second.string();
            value = v == fields.end() ? std::string() : v->second.string() ? *v->second.string() : v->second.toJson();
        }
    }
    // The announcement goes before the callback, so the transcript records the message ahead of
    // anything the game does in reply. The context always receives the original text.
    ExternalInterface::postNotification("calljs", name, value);
    player()->enterEAGLContext();
    if (NativeContext* context = player()->getContext())
        context->invokeCallback(json);
    player()->exitEAGLContext();
}

// The order matters. The transcript frame is set first so everything below is stamped with it.
// Queued work is drained before input, and input before set-up and layout. The display link fires
// last, after views are laid out, and toasts are read after the frame has drawn.
void HostSession::runFrame(int frame, double timestamp) {
    if (transcript)
        transcript->setFrame(frame);
    platform::MainQueue::drain();
    // Every event whose frame is at or before this one is applied, so events for frames already
    // past run together on the next call.
    while (nextInput < input.size() && input[nextInput].frame <= frame)
        apply(input[nextInput++], timestamp);
    std::string error;
    // A new context generation means the runtime was recreated, so it is set up again; a failure
    // is only logged and the frame goes on.
    if (gameStarted() && player()->getContextGeneration() != setUpGeneration && !setUpStartedGame(error))
        platform::systemLog("velmo: %s", error.c_str());
    for (platform::UIWindow* window : platform::UIApplication::shared().windows())
        window->layoutIfNeeded();
    platform::UIView::tickAnimations();
    platform::UIWebView::tickPages();
    platform::CADisplayLink::displayDidRefresh(timestamp);
    if (transcript)
        recordToasts();
}

namespace {

// The text a toast shows: its labels' texts, in order.
std::string toastText(const platform::UIView& view) {
    // Depth-first, concatenated with no separator between labels.
    std::string text = view.accessibilityLabel();
    for (const std::shared_ptr<platform::UIView>& child : view.subviews())
        text += toastText(*child);
    return text;
}

void findToasts(platform::UIView& view, std::vector<std::shared_ptr<platform::UIView>>& out) {
    // The search does not descend into a toast, so a toast nested in another is not reported
    // separately.
    if (view.accessibilityIdentifier() == "toast") {
        out.push_back(view.shared_from_this());
        return;
    }
    for (const std::shared_ptr<platform::UIView>& child : view.subviews())
        findToasts(*child, out);
}

}  // namespace

void HostSession::recordHostEvent(const std::string& name, const std::string& value) {
    if (transcript)
        transcript->hostEvent(name, value);
}

// A toast is reported when it was not on screen at the previous call, so one that stays up is
// written once. The list is replaced each time, which means a view that goes away and comes back
// is reported again. Weak pointers keep old toasts from being held alive.
void HostSession::recordToasts() {
    std::vector<std::shared_ptr<platform::UIView>> now;
    for (platform::UIWindow* window : platform::UIApplication::shared().windows())
        findToasts(*window, now);
    for (const std::shared_ptr<platform::UIView>& toast : now) {
        bool known = std::any_of(toastsShown.begin(), toastsShown.end(),
                                 [&](const std::weak_ptr<platform::UIView>& seen) { return seen.lock() == toast; });
        if (!known)
            transcript->hostEvent("toast", toastText(*toast));
    }
    toastsShown.assign(now.begin(), now.end());
}

void HostSession::catchUpScreen(platform::EAGLCaptureBuffer& screen) {
    // Does nothing until the player and its GL view exist.
    if (player() && player()->getGLView())
        screen.catchUp(player()->getGLView()->getLayer());
}

void HostSession::composeScreen(const platform::EAGLCaptureBuffer& presented, std::vector<uint8_t>& rgba,
                                int& width, int& height) const {
    // The presented picture is used when it has a size; otherwise the picture is opaque black at
    // the screen's pixel size. 375x667 points at scale 2 gives 750x1334 pixels, or 4002000 bytes.
    // The windows are composed over either picture.
    if (presented.width() > 0 && presented.height() > 0) {
        width = presented.width();
        height = presented.height();
        rgba = presented.pixels();
    } else {
        screenPixels(width, height);
        rgba.assign(size_t(width) * size_t(height) * 4, 0);
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
    }
    platform::UIScreenPicture picture{rgba.data(), width, height};
    platform::UIApplication::shared().composeWindows(picture);
}

void HostSession::screenPixels(int& width, int& height) {
    platform::CGRect bounds = platform::UIScreen::mainBounds();
    float scale = platform::UIScreen::mainScale();
    // Truncated, not rounded: 375 points at scale 1.5 gives 562 pixels.
    width = int(bounds.size.width * scale);
    height = int(bounds.size.height * scale);
}

// Keeps the current scale. Without a key window only the screen changes. Otherwise the window and
// its root view take the new frame and the root view is told the orientation changed before
// layout.
void HostSession::resize(float widthPoints, float heightPoints) {
    platform::UIScreen::setMain(widthPoints, heightPoints, platform::UIScreen::mainScale());
    platform::UIWindow* window = platform::UIApplication::shared().keyWindow();
    if (!window)
        return;
    window->setFrame(platform::CGRectMake(0, 0, widthPoints, heightPoints));
    if (window->rootViewController() && window->rootViewController()->view())
        window->rootViewController()->view()->setFrame(window->bounds());
    if (player() && player()->getRootView())
        player()->getRootView()->onOrientationChanged();
    window->layoutIfNeeded();
}

// Terminates while the delegate is still set, so the application can notify it. Process state is
// reset after the runtime is gone. The log sink is cleared before the transcript closes. The
// result tells whether the transcript was written; it is true when there was none.
bool HostSession::stop() {
    auto& application = platform::UIApplication::shared();
    if (delegate) {
        application.terminate();
        application.setDelegate(nullptr);
        delegate.reset();  // the shell destroys the runtime
    }
    platform::ProcessReset::runAll();
    bool written = true;
    if (transcript) {
        platform::setSystemLogSink(nullptr);
        written = transcript->close();
        transcript.reset();
    }
    // Cleared so that the next start compares generations from zero.
    setUpGeneration = 0;
    return written;
}

// Registers the update prompt's layout class and installs the account, pay and user-centre
// screens; start calls it when the channel aggregation client is chosen.
void installSdkScreens() {
    // The core's one screen of its own, the update prompt, with the screens' layout classes.
    sdk::QxUpdateView::registerLayoutClass();
    sdk::installAccountScreens();
    sdk::installPayScreens();
    sdk::installUserCentre();
}

}  // namespace velmo::host
