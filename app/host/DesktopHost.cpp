#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/host/DesktopStops.h"
#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "app/host/LayoutCheck.h"
#include "app/host/StartVerdict.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/eagl/EAGLContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/NetworkReachability.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/DisplayPacer.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::host {

namespace {

// Points a scroll view moves for one notch of the mouse wheel.
constexpr float kWheelStep = 40;

// SDL2 and the audio, X11 and Wayland libraries under it are loaded only when a window is asked
// for: linked into the program they cost every headless run about 11 ms of start-up (20 more
// libraries to map and relocate) for nothing. The functions the host calls, by name.
#define VELMO_SDL_FUNCTIONS(X) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_DisableScreenSaver) \
    X(SDL_EnableScreenSaver) \
    X(SDL_FillRect) \
    X(SDL_ConvertPixels) \
    X(SDL_CreateRGBSurfaceWithFormat) \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_FreeSurface) \
    X(SDL_SoftStretchLinear) \
    X(SDL_GetClipboardText) \
    X(SDL_GetError) \
    X(SDL_GetModState) \
    X(SDL_GetTicks) \
    X(SDL_GetTicks64) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowSurface) \
    X(SDL_HasClipboardText) \
    X(SDL_Init) \
    X(SDL_IsScreenSaverEnabled) \
    X(SDL_PollEvent) \
    X(SDL_PumpEvents) \
    X(SDL_Quit) \
    X(SDL_SetClipboardText) \
    X(SDL_SetHint) \
    X(SDL_SetTextInputRect) \
    X(SDL_ShowMessageBox) \
    X(SDL_StartTextInput) \
    X(SDL_StopTextInput) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_free)
struct SDLFunctions {
#define VELMO_SDL_POINTER(name) decltype(&::name) name = nullptr;
    VELMO_SDL_FUNCTIONS(VELMO_SDL_POINTER)
#undef VELMO_SDL_POINTER
};
SDLFunctions sdl;

// Loads the library and every function; false, with the reason, when one is missing.
bool loadSDL(std::string& error) {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "libSDL2-2.0.so.0 cannot be loaded";
        return false;
    }
#define VELMO_SDL_LOAD(name)                                                   \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(library, #name));    \
    if (!sdl.name) {                                                           \
        error = "libSDL2-2.0.so.0 lacks " #name;                               \
        return false;                                                          \
    }
    VELMO_SDL_FUNCTIONS(VELMO_SDL_LOAD)
#undef VELMO_SDL_LOAD
    return true;
}

// Shows a picture of the screen (the runtime's presented picture with the application's views
// over it, composed as the headless host composes it) in the window: converted into the window's
// surface, which SDL hands to the X server. The runtime renders into its own framebuffer exactly
// as headless; a GL pass here would sample the whole picture once more, which on a software
// driver costs several times the copy.
class WindowPresenter {
public:
    WindowPresenter() = default;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;
    ~WindowPresenter() { sdl.SDL_FreeSurface(unstretched); }

    // The picture's top row first. False when the window has no surface or cannot be updated (it
    // is logged).
    bool present(SDL_Window* window, const uint8_t* rgba, int width, int height) {
        SDL_Surface* surface = sdl.SDL_GetWindowSurface(window);
        if (!surface) {
            fprintf(stderr, "velmo: the window has no surface (%s)\n", sdl.SDL_GetError());
            return false;
        }
        if (width <= 0 || height <= 0) {
            sdl.SDL_FillRect(surface, nullptr, 0);
        } else if (width == surface->w && height == surface->h) {
            convert(rgba, width, height, surface);
        } else {
            // A window of another size than the picture (resized by the player, or a scale the
            // window's points do not show): stretched with linear filtering in the window's format.
            if (!unstretched || unstretched->w != width || unstretched->h != height ||
                unstretched->format->format != surface->format->format) {
                sdl.SDL_FreeSurface(unstretched);
                unstretched = sdl.SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, surface->format->format);
            }
            if (unstretched) {
                convert(rgba, width, height, unstretched);
                if (sdl.SDL_SoftStretchLinear(unstretched, nullptr, surface, nullptr) != 0)
                    fprintf(stderr, "velmo: the picture cannot be stretched (%s)\n", sdl.SDL_GetError());
            }
        }
        if (sdl.SDL_UpdateWindowSurface(window) != 0) {
            fprintf(stderr, "velmo: the window cannot be updated (%s)\n", sdl.SDL_GetError());
            return false;
        }
        return true;
    }

private:
    // RGBA into the surface's format. X servers of 24 and 32 bits a pixel give SDL 0x00RRGGBB
    // words, for which red and blue trade places here, two pixels at a time: SDL's general
    // converter takes three times as long for a picture of the sample's size.
    static void convert(const uint8_t* rgba, int width, int height, SDL_Surface* surface) {
        const uint32_t format = surface->format->format;
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
            sdl.SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba, width * 4, format, surface->pixels,
                                  surface->pitch);
            return;
        }
        constexpr uint64_t kGreen = 0x0000ff000000ff00ull, kLow = 0x000000ff000000ffull, kOpaque = 0xff000000ff000000ull;
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = rgba + size_t(y) * size_t(width) * 4;
            uint8_t* to = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
            int x = 0;
            for (; x + 2 <= width; x += 2) {
                uint64_t two;
                memcpy(&two, from + x * 4, 8);
                two = kOpaque | (two & kGreen) | (two & kLow) << 16 | (two >> 16 & kLow);
                memcpy(to + x * 4, &two, 8);
            }
            if (x < width) {
                uint32_t one;
                memcpy(&one, from + x * 4, 4);
                one = 0xff000000u | (one & 0xff00u) | (one & 0xffu) << 16 | (one >> 16 & 0xffu);
                memcpy(to + x * 4, &one, 4);
            }
        }
    }

    // The picture in the window's format before the stretch, kept while its size and format stay.
    SDL_Surface* unstretched = nullptr;
};

// The window's picture as an 8-bit RGBA PNG (top row first).
bool writeWindowPNG(SDL_Window* window, const std::string& path) {
    SDL_Surface* surface = sdl.SDL_GetWindowSurface(window);
    if (!surface)
        return false;
    std::vector<uint8_t> rows(size_t(surface->w) * size_t(surface->h) * 4);
    if (sdl.SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                              SDL_PIXELFORMAT_RGBA32, rows.data(), surface->w * 4) != 0)
        return false;
    return platform::writeRGBAPNG(path, surface->w, surface->h, rows.data());
}

// The desktop's own services for the application: alerts as message boxes (modal: the game
// waits while one is up), the clipboard as the pasteboard. URLs go to xdg-open, the default.
void useDesktopServices(SDL_Window* window) {
    platform::UIAlertView::setPresenter([window](const std::string& title, const std::string& message,
                                                 const std::string& button) {
        SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, button.c_str()}};
        SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, window, title.c_str(), message.c_str(), 1, buttons, nullptr};
        int pressed = 0;
        if (sdl.SDL_ShowMessageBox(&box, &pressed) != 0)
            fprintf(stderr, "velmo: alert %s: %s (no message box: %s)\n", title.c_str(), message.c_str(),
                    sdl.SDL_GetError());
    });
    platform::Pasteboard::general().setBackend({
        []() -> std::optional<std::string> {
            if (!sdl.SDL_HasClipboardText())
                return std::nullopt;
            char* text = sdl.SDL_GetClipboardText();
            std::string value = text ? text : "";
            sdl.SDL_free(text);
            return value;
        },
        [](const std::string& text) { return sdl.SDL_SetClipboardText(text.c_str()) == 0; },
    });
}

// Text input (and the input method's window) is on while a view is the first responder, at
// that view's place. SDL turns a key into text as it reads the key, so a key read while text
// input is off is lost: the state follows the responder as soon as the events that change it
// are applied, and each change is the transcript's host event "firstResponder", so that a
// driver types only once the field it tapped edits, as a player waits for the caret.
struct TextInputState {
    bool on = true;  // SDL starts with text input on
    const platform::UIView* responder = nullptr;
};

void followFirstResponder(TextInputState& state, HostSession& session) {
    platform::UIView* responder = platform::UIView::firstResponder();
    if (responder != state.responder)
        session.recordHostEvent("firstResponder", responder ? "on" : "off");
    state.responder = responder;
    if (!responder) {
        if (state.on)
            sdl.SDL_StopTextInput();
        state.on = false;
        return;
    }
    if (!state.on)
        sdl.SDL_StartTextInput();
    state.on = true;
    platform::CGRect at = responder->convertRectToWindow(responder->bounds());
    SDL_Rect rect{int(at.origin.x), int(at.origin.y), int(at.size.width), int(at.size.height)};
    sdl.SDL_SetTextInputRect(&rect);
}

// The keys that edit the first responder's text beside typing.
std::optional<InputEvent::Key> editingKey(SDL_Keycode code) {
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return InputEvent::Key::Return;
    case SDLK_BACKSPACE: return InputEvent::Key::Backspace;
    case SDLK_DELETE: return InputEvent::Key::Delete;
    case SDLK_LEFT: return InputEvent::Key::Left;
    case SDLK_RIGHT: return InputEvent::Key::Right;
    case SDLK_UP: return InputEvent::Key::Up;
    case SDLK_DOWN: return InputEvent::Key::Down;
    case SDLK_HOME: return InputEvent::Key::Home;
    case SDLK_END: return InputEvent::Key::End;
    default: return std::nullopt;
    }
}

void dropDesktopServices() {
    platform::UIAlertView::setPresenter(nullptr);
    platform::Pasteboard::general().setBackend({});
}

// The layout check in a window, where no frame is known in advance: the screens are looked at
// once they have been at rest for a sixth of a second (no view animation runs, no button is
// held), and every half second while they stay so. Each fault is logged when it appears, not
// again while it stays; each look is the transcript's host event "layoutCheck" with its number
// of faults, so that a driver knows the screen it waits on was looked at.
class LayoutWatch {
public:
    explicit LayoutWatch(const std::vector<LayoutException>& exceptions) : exceptions(exceptions) {}

    void frame(int number, bool held, HostSession& session) {
        if (held || screensAnimating()) {
            restingFrames = 0;
            return;
        }
        if (++restingFrames % kFramesBetweenLooks != kFramesToRest % kFramesBetweenLooks)
            return;
        std::vector<std::string> faults = checkLayout(exceptions);
        for (const std::string& fault : faults)
            if (std::find(shown.begin(), shown.end(), fault) == shown.end())
                platform::systemLog("layout check, frame %d: %s", number, fault.c_str());
        session.recordHostEvent("layoutCheck", std::to_string(faults.size()) + " faults");
        shown = std::move(faults);
    }

private:
    static constexpr int kFramesToRest = 10;
    static constexpr int kFramesBetweenLooks = 30;
    const std::vector<LayoutException>& exceptions;
    int restingFrames = 0;
    std::vector<std::string> shown;  // the faults of the last look
};

// Loads SDL, opens the window at the screen's size in points and watches its display. Null, with
// the reason printed, when there is no window; SDL is shut down again then.
SDL_Window* openWindow(const HostOptions& options) {
    if (std::string error; !loadSDL(error)) {
        fprintf(stderr, "velmo: no desktop window (%s)\n", error.c_str());
        return nullptr;
    }
    // The window's surface is the X server's own image (shared memory), not a texture that SDL
    // draws through a GL renderer of its own: that would sample the whole picture again on a
    // software driver, and its GLX context, current on this thread, would refuse the runtime's
    // EGL contexts.
    sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGTERM and SIGINT are the run's own (DesktopStops.h), not a quit event in SDL's queue.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "velmo: no desktop window (%s)\n", sdl.SDL_GetError());
        return nullptr;
    }
    // Caught before the window shows: whoever waits for the window may signal at once.
    catchStopSignals();
    SDL_Window* window = sdl.SDL_CreateWindow("velmo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              int(options.widthPoints), int(options.heightPoints),
                                              SDL_WINDOW_RESIZABLE);
    if (!window || !sdl.SDL_GetWindowSurface(window)) {
        fprintf(stderr, "velmo: no window surface (%s)\n", sdl.SDL_GetError());
        if (window)
            sdl.SDL_DestroyWindow(window);
        releaseStopSignals();
        sdl.SDL_Quit();
        return nullptr;
    }
    if (std::string unwatched; !watchXDisplay(window, unwatched))
        fprintf(stderr, "velmo: the display is not watched (%s)\n", unwatched.c_str());
    return window;
}

// Says what stopped the run, and closes the window unless its display went away. The status.
int closeWindow(SDL_Window* window, int status) {
    if (int signal = stopSignal())
        fprintf(stderr, "velmo: %s: the run stopped\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    if (displayGone()) {
        fprintf(stderr, "velmo: the display went away: the run stopped\n");
        status = 1;
    }
    releaseStopSignals();
    // With its display gone the window cannot be closed: SDL would wait for ever for the server's
    // answer to the unmap (in SDL_DestroyWindow, and again in SDL_Quit). The process ends next;
    // the window goes with the connection.
    if (displayGone())
        return status;
    sdl.SDL_DestroyWindow(window);
    sdl.SDL_Quit();
    return status;
}

// The game in the window: each frame takes the window's events, runs the application's frame
// and shows the screen, until the window closes, a stop signal comes, the display goes or the
// frames asked for have run.
class WindowRun {
public:
    WindowRun(const HostOptions& options, SDL_Window* window, const std::vector<LayoutException>& layoutExceptions)
        : options(options), window(window), layoutWatch(layoutExceptions) {
        // A stepped clock paces the frames itself: every frame 1/60 s after the last, as fast as
        // they are drawn. Otherwise the display link follows the display: a frame is due 1/60 s
        // after the last was due (DisplayPacer.h).
        if (options.steppedClock)
            platform::Clock::setCurrent(&stepped);
        if (!options.frameTimesPath.empty() && !(frameTimes = fopen(options.frameTimesPath.c_str(), "w")))
            fprintf(stderr, "velmo: cannot write the frame times to %s\n", options.frameTimesPath.c_str());
        useDesktopServices(window);
    }
    ~WindowRun() {
        dropDesktopServices();
        if (frameTimes)
            fclose(frameTimes);
        platform::Clock::setCurrent(nullptr);
        platform::EAGLContext::setCurrentContext(nullptr);
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // Launches the application and runs its frames; the status, with the verdict on the game's
    // start once the window closes or the frames end.
    int run(const ApplicationDelegateFactory& makeDelegate) {
        HostSession session;
        std::string error;
        if (!session.start(options, &screen, makeDelegate, error)) {
            fprintf(stderr, "velmo: %s\n", error.c_str());
            return 2;
        }
        lastRouteCheck = sdl.SDL_GetTicks();
        screenSaverOff = !sdl.SDL_IsScreenSaverEnabled();
        followFirstResponder(textInput, session);
        int frame = 1;
        for (; !quit && (options.frames == 0 || frame <= options.frames); ++frame) {
            if (stopSignal() != 0 || displayGone() || !runFrame(frame, session))
                break;
        }
        bool framesRanOut = !quit && options.frames != 0 && frame > options.frames;
        return std::max(shotFailed ? 1 : 0,
                        judgeStart(options, session, framesRanOut ? RunEnd::FramesRanOut : RunEnd::WindowClosed));
    }

private:
    static double seconds() { return double(platform::Clock::system().steadyNanos()) / 1e9; }

    // One frame at the display's pace. False when the display went away during it.
    bool runFrame(int frame, HostSession& session) {
        if (!options.steppedClock)
            waitForDisplayFrame(pacer);
        double began = seconds();
        double now = options.steppedClock ? double(stepped.steadyNanos()) / 1e9 : double(sdl.SDL_GetTicks64()) / 1000.0;
        SDL_Event event;
        while (sdl.SDL_PollEvent(&event))
            take(event, now, session);
        followTheDesktop();
        session.runFrame(frame, now);
        if (!options.layoutCheckPath.empty())
            layoutWatch.frame(frame, mouseDown, session);
        followFirstResponder(textInput, session);
        // A swap into a window whose display went away can spin inside the driver for minutes:
        // the connection is looked at (events pumped) right before it.
        sdl.SDL_PumpEvents();
        if (displayGone())
            return false;
        bool shown = show(frame, session);
        if (frameTimes) {
            fprintf(frameTimes, "%d %.6f %d\n", frame, began, shown ? 1 : 0);
            fflush(frameTimes);
        }
        if (options.steppedClock)
            stepped.advanceMicros(1000000 / 60);
        return true;
    }

    // One event of the window: the mouse is touch 0, the wheel scrolls, typed text, the input
    // method's composition and the editing keys go to the first responder, focus and minimising
    // are the application's life cycle.
    void take(const SDL_Event& event, double now, HostSession& session) {
        switch (event.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                mouseDown = true;
                session.sendTouch(platform::UITouchPhase::Began, 0, float(event.button.x), float(event.button.y), now);
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown)
                session.sendTouch(platform::UITouchPhase::Moved, 0, float(event.motion.x), float(event.motion.y), now);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && mouseDown) {
                mouseDown = false;
                session.sendTouch(platform::UITouchPhase::Ended, 0, float(event.button.x), float(event.button.y), now);
                followFirstResponder(textInput, session);
            }
            break;
        // The wheel scrolls the scroll view under the pointer, kWheelStep points a notch (up:
        // towards the content's start).
        case SDL_MOUSEWHEEL: {
            float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            platform::UIApplication::shared().scrollWheel(
                platform::CGPoint{float(event.wheel.mouseX), float(event.wheel.mouseY)},
                platform::CGPoint{flip * event.wheel.preciseX * kWheelStep, -flip * event.wheel.preciseY * kWheelStep});
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent typed = InputEvent::of(InputEvent::Type::Text);
            typed.text = event.text.text;
            session.apply(typed, now);
            break;
        }
        case SDL_TEXTEDITING: {
            InputEvent composed = InputEvent::of(InputEvent::Type::Compose);
            composed.text = event.edit.text;
            session.apply(composed, now);
            break;
        }
        case SDL_KEYDOWN: takeKey(event.key.keysym.sym, now, session); break;
        case SDL_WINDOWEVENT: takeWindowEvent(event.window, now, session); break;
        }
    }

    void takeKey(SDL_Keycode code, double now, HostSession& session) {
        if (code == SDLK_v && (sdl.SDL_GetModState() & KMOD_CTRL)) {
            InputEvent pasted = InputEvent::of(InputEvent::Type::Text);
            pasted.text = platform::Pasteboard::general().string().value_or("");
            if (!pasted.text.empty())
                session.apply(pasted, now);
            return;
        }
        if (code == SDLK_ESCAPE) {
            InputEvent key = InputEvent::of(InputEvent::Type::Key);
            key.key = InputEvent::Key::Escape;
            session.apply(key, now);
            return;
        }
        if (std::optional<InputEvent::Key> editing = editingKey(code)) {
            InputEvent key = InputEvent::of(InputEvent::Type::Key);
            key.key = *editing;
            key.shift = (sdl.SDL_GetModState() & KMOD_SHIFT) != 0;
            session.apply(key, now);
        }
    }

    void takeWindowEvent(const SDL_WindowEvent& event, double now, HostSession& session) {
        switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: session.apply(InputEvent::of(InputEvent::Type::Activate), now); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: session.apply(InputEvent::of(InputEvent::Type::Resign), now); break;
        case SDL_WINDOWEVENT_MINIMIZED: session.apply(InputEvent::of(InputEvent::Type::Background), now); break;
        case SDL_WINDOWEVENT_RESTORED: session.apply(InputEvent::of(InputEvent::Type::Foreground), now); break;
        case SDL_WINDOWEVENT_LEAVE:
            if (mouseDown) {
                mouseDown = false;
                session.sendTouch(platform::UITouchPhase::Cancelled, 0, 0, 0, now);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: session.resize(float(event.data1), float(event.data2)); break;
        }
    }

    // The machine's routes and the screen saver follow the application: the kernel's
    // announcements of route changes (without them the table is read again once a second), and
    // the idle timer the game disables.
    void followTheDesktop() {
        if (options.networkState.empty() && !platform::NetworkReachability::internet().takeSystemChanges() &&
            sdl.SDL_GetTicks() - lastRouteCheck >= 1000) {
            lastRouteCheck = sdl.SDL_GetTicks();
            platform::NetworkReachability::internet().refresh();
        }
        if (bool off = platform::UIApplication::shared().isIdleTimerDisabled(); off != screenSaverOff) {
            screenSaverOff = off;
            off ? sdl.SDL_DisableScreenSaver() : sdl.SDL_EnableScreenSaver();
        }
    }

    // Shows what the runtime presented (or the last picture again) with the application's own
    // views over it, and writes the screenshots asked of this frame. A hidden or minimised
    // window shows nothing: false then.
    bool show(int frame, HostSession& session) {
        if (sdl.SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
            return false;
        // The views over the game's picture as headless; without views the presented picture
        // itself.
        const uint8_t* rgba = screen.pixels().data();
        int width = screen.width(), height = screen.height();
        if (platform::UIApplication::shared().hasWindowContent()) {
            session.composeScreen(screen, composed, width, height);
            rgba = composed.data();
        }
        presenter.present(window, rgba, width, height);
        for (const auto& [n, path] : options.frameDumps) {
            if (n == frame && !writeWindowPNG(window, path)) {
                fprintf(stderr, "velmo: cannot write the screenshot %s\n", path.c_str());
                shotFailed = true;
            }
        }
        return true;
    }

    const HostOptions& options;
    SDL_Window* window;
    LayoutWatch layoutWatch;
    platform::SteppedClock stepped;
    platform::DisplayPacer pacer;
    FILE* frameTimes = nullptr;
    WindowPresenter presenter;
    std::vector<uint8_t> composed;  // the screen's picture with the views over it
    platform::EAGLCaptureBuffer screen;
    TextInputState textInput;
    uint32_t lastRouteCheck = 0;
    bool screenSaverOff = false;
    bool quit = false;
    bool mouseDown = false;
    bool shotFailed = false;
};

}  // namespace

int runDesktop(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate) {
    // The layout check's exceptions, read before anything runs: a table that cannot be read ends
    // the run now.
    std::vector<LayoutException> layoutExceptions;
    if (!readLayoutExceptions(options.layoutCheckPath, layoutExceptions))
        return 2;
    SDL_Window* window = openWindow(options);
    if (!window)
        return 2;
    int status = 0;
    {
        WindowRun run(options, window, layoutExceptions);
        status = run.run(makeDelegate);
    }
    return closeWindow(window, status);
}

}  // namespace velmo::host
