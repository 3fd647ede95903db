#include <SDL.h>
#include <dlfcn.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/host/DesktopStops.h"
#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "app/host/LayoutCheck.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/eagl/EAGLContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/NetworkReachability.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/DisplayPacer.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/graphics/DrawingBuffer.h"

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
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SetSwapInterval) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GetClipboardText) \
    X(SDL_GetError) \
    X(SDL_GetModState) \
    X(SDL_GetTicks) \
    X(SDL_GetTicks64) \
    X(SDL_GetWindowFlags) \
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

// The window's own GLES2 context, seen by the runtime's context scope as the host's context.
class SDLHostContext final : public platform::EAGLHostContext {
public:
    SDLHostContext(SDL_Window* window, SDL_GLContext context) : window(window), context(context) {}
    bool makeCurrent() override { return sdl.SDL_GL_MakeCurrent(window, context) == 0; }
    void releaseCurrent() override { sdl.SDL_GL_MakeCurrent(window, nullptr); }

private:
    SDL_Window* window;
    SDL_GLContext context;
};

// Shows the runtime's presented picture (captured into memory) in the window with the
// application's own views over it, in one pass: the game's picture and the views' picture are two
// textures that one draw blends (the views' premultiplied pixels source-over the game's), and the
// views' texture is uploaded again only when a window drew anew. The runtime renders into its own
// framebuffer exactly as headless; the window only shows that picture.
class WindowCompositor {
public:
    bool init() {
        const char* vs =
            "attribute vec2 a_position; attribute vec2 a_coord; varying vec2 v_coord;"
            "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_coord = a_coord; }";
        // The views' words are 0xAARRGGBB in the machine's (little-endian) byte order: uploaded as
        // RGBA bytes they read back as BGRA. The game's picture holds straight alpha, and the
        // result is straight again, as the hosts' blend on the processor gives it.
        plain = link(vs,
                     "precision mediump float; varying vec2 v_coord; uniform sampler2D u_texture;"
                     "void main() { gl_FragColor = texture2D(u_texture, v_coord); }");
        blended = link(vs,
                       "precision mediump float; varying vec2 v_coord; uniform sampler2D u_texture;"
                       "uniform sampler2D u_views;"
                       "void main() { vec4 views = texture2D(u_views, v_coord).bgra;"
                       "vec4 game = texture2D(u_texture, v_coord); float under = game.a * (1.0 - views.a);"
                       "float a = views.a + under;"
                       "gl_FragColor = a > 0.0 ? vec4((views.rgb + game.rgb * under) / a, a) : game; }");
        if (!plain || !blended)
            return false;
        glUseProgram(blended);
        glUniform1i(glGetUniformLocation(blended, "u_texture"), 0);
        glUniform1i(glGetUniformLocation(blended, "u_views"), 1);
        game.make();
        views.make();
        return true;
    }
    // The picture's top row first: texture row 0 is the top, so v = 0 at the top of the screen.
    // With no picture yet the views go over black, at the screen's size in pixels.
    void draw(const uint8_t* rgba, int width, int height, const platform::UIApplication::WindowPictures* windows,
              int viewsWidth, int viewsHeight, int windowWidth, int windowHeight) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
        bool withViews = windows && !windows->layers.empty() && viewsWidth > 0 && viewsHeight > 0;
        if (width <= 0 || height <= 0) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            if (!withViews)
                return;
            static const uint8_t black[] = {0, 0, 0, 255};
            rgba = black;
            width = height = 1;
        }
        glActiveTexture(GL_TEXTURE0);
        game.upload(rgba, width, height, windowWidth, windowHeight);
        if (withViews) {
            glActiveTexture(GL_TEXTURE1);
            if (windows->drawings != shownDrawings || viewsWidth != views.width || viewsHeight != views.height) {
                const uint32_t* words = windows->layers.front().argb;
                if (windows->layers.size() > 1) {
                    merged.assign(size_t(viewsWidth) * size_t(viewsHeight), 0);
                    platform::composeCoveredOverPremultiplied(windows->layers, merged.data(), viewsWidth);
                    words = merged.data();
                }
                views.upload(reinterpret_cast<const uint8_t*>(words), viewsWidth, viewsHeight, windowWidth,
                             windowHeight);
                shownDrawings = windows->drawings;
            } else {
                glBindTexture(GL_TEXTURE_2D, views.name);
            }
            glActiveTexture(GL_TEXTURE0);
        }
        static const float quad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
        glUseProgram(withViews ? blended : plain);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    // A texture that keeps its storage while its picture keeps its size, and samples the nearest
    // pixel where the picture meets the window pixel for pixel (the same pixels as linear there,
    // for less work on a software driver).
    struct Picture {
        GLuint name = 0;
        int width = 0, height = 0;
        GLint filter = 0;
        void make() {
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        void upload(const uint8_t* rgba, int w, int h, int windowWidth, int windowHeight) {
            glBindTexture(GL_TEXTURE_2D, name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            if (w == width && h == height) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                width = w;
                height = h;
            }
            GLint wanted = w == windowWidth && h == windowHeight ? GL_NEAREST : GL_LINEAR;
            if (wanted != filter) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
                filter = wanted;
            }
        }
    };

    static GLuint compile(GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }
    static GLuint link(const char* vs, const char* fs) {
        GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
        GLuint program = v && f ? glCreateProgram() : 0;
        if (program) {
            glAttachShader(program, v);
            glAttachShader(program, f);
            glBindAttribLocation(program, 0, "a_position");
            glBindAttribLocation(program, 1, "a_coord");
            glLinkProgram(program);
        }
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        if (program)
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
        return ok ? program : 0;
    }
    GLuint plain = 0, blended = 0;
    Picture game, views;
    std::vector<uint64_t> shownDrawings;  // of the views' texture
    std::vector<uint32_t> merged;         // several windows' pictures made one
};

// The window's picture as an 8-bit RGBA PNG (top row first).
bool writeWindowPNG(const std::string& path, int width, int height) {
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> flipped(rows.size());
    size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        memcpy(&flipped[size_t(y) * stride], &rows[size_t(height - 1 - y) * stride], stride);
    return platform::writeRGBAPNG(path, width, height, flipped.data());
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

}  // namespace

int runDesktop(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate) {
    // The layout check's exceptions, read before anything runs: a table that cannot be read ends
    // the run now.
    std::vector<LayoutException> layoutExceptions;
    if (!readLayoutExceptions(options.layoutCheckPath, layoutExceptions))
        return 2;
    LayoutWatch layoutWatch(layoutExceptions);
    if (std::string error; !loadSDL(error)) {
        fprintf(stderr, "velmo: no desktop window (%s)\n", error.c_str());
        return 2;
    }
    // GLX and the runtime's EGL contexts do not mix on one thread; EGL for both.
    sdl.SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // SIGTERM and SIGINT are the run's own (DesktopStops.h), not a quit event in SDL's queue.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "velmo: no desktop window (%s)\n", sdl.SDL_GetError());
        return 2;
    }
    // Caught before the window shows: whoever waits for the window may signal at once.
    catchStopSignals();
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = sdl.SDL_CreateWindow(
        "velmo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(options.widthPoints),
        int(options.heightPoints), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext glContext = window ? sdl.SDL_GL_CreateContext(window) : nullptr;
    if (!glContext) {
        fprintf(stderr, "velmo: no GLES2 window context (%s)\n", sdl.SDL_GetError());
        if (window)
            sdl.SDL_DestroyWindow(window);
        releaseStopSignals();
        sdl.SDL_Quit();
        return 2;
    }
    if (std::string unwatched; !watchXDisplay(window, unwatched))
        fprintf(stderr, "velmo: the display is not watched (%s)\n", unwatched.c_str());
    // The display link follows the display: a frame is due 1/60 s after the last was due, and
    // where swapping waits for the vertical blank that wait paces it (DisplayPacer.h).
    // A stepped clock paces the frames itself: every frame 1/60 s after the last, as fast as they
    // are drawn.
    platform::SteppedClock stepped;
    if (options.steppedClock)
        platform::Clock::setCurrent(&stepped);
    sdl.SDL_GL_SetSwapInterval(options.steppedClock ? 0 : 1);
    platform::DisplayPacer pacer;
    auto seconds = [] { return double(platform::Clock::system().steadyNanos()) / 1e9; };
    FILE* frameTimes = nullptr;
    if (!options.frameTimesPath.empty() && !(frameTimes = fopen(options.frameTimesPath.c_str(), "w")))
        fprintf(stderr, "velmo: cannot write the frame times to %s\n", options.frameTimesPath.c_str());
    auto host = platform::EAGLContext::wrapHostContext(std::make_unique<SDLHostContext>(window, glContext));
    platform::EAGLContext::setCurrentContext(host);
    WindowCompositor compositor;
    compositor.init();

    platform::EAGLCaptureBuffer screen;
    useDesktopServices(window);
    int status = 0;
    {
        HostSession session;
        std::string error;
        uint32_t lastRouteCheck = sdl.SDL_GetTicks();
        bool screenSaverOff = !sdl.SDL_IsScreenSaverEnabled();
        if (!session.start(options, &screen, makeDelegate, error)) {
            fprintf(stderr, "velmo: %s\n", error.c_str());
            status = 2;
        } else {
            bool quit = false;
            bool mouseDown = false;
            TextInputState textInput;
            followFirstResponder(textInput, session);
            for (int frame = 1; !quit && (options.frames == 0 || frame <= options.frames); ++frame) {
                if (stopSignal() != 0 || displayGone())
                    break;
                if (double wait = options.steppedClock ? 0 : pacer.waitBeforeFrame(seconds()); wait > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
                double frameBegan = seconds();
                double now = options.steppedClock ? double(stepped.steadyNanos()) / 1e9
                                                  : double(sdl.SDL_GetTicks64()) / 1000.0;
                SDL_Event event;
                while (sdl.SDL_PollEvent(&event)) {
                    switch (event.type) {
                    case SDL_QUIT: quit = true; break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (event.button.button == SDL_BUTTON_LEFT) {
                            mouseDown = true;
                            session.sendTouch(platform::UITouchPhase::Began, 0, float(event.button.x),
                                              float(event.button.y), now);
                        }
                        break;
                    case SDL_MOUSEMOTION:
                        if (mouseDown)
                            session.sendTouch(platform::UITouchPhase::Moved, 0, float(event.motion.x),
                                              float(event.motion.y), now);
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (event.button.button == SDL_BUTTON_LEFT && mouseDown) {
                            mouseDown = false;
                            session.sendTouch(platform::UITouchPhase::Ended, 0, float(event.button.x),
                                              float(event.button.y), now);
                            followFirstResponder(textInput, session);
                        }
                        break;
                    // The wheel scrolls the scroll view under the pointer, kWheelStep points a notch
                    // (up: towards the content's start).
                    case SDL_MOUSEWHEEL: {
                        float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                        platform::UIApplication::shared().scrollWheel(
                            platform::CGPoint{float(event.wheel.mouseX), float(event.wheel.mouseY)},
                            platform::CGPoint{flip * event.wheel.preciseX * kWheelStep, -flip * event.wheel.preciseY * kWheelStep});
                        break;
                    }
                    // Typed text, the input method's composition and the editing keys go to the
                    // first responder.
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
                    case SDL_KEYDOWN:
                        if (event.key.keysym.sym == SDLK_v && (sdl.SDL_GetModState() & KMOD_CTRL)) {
                            InputEvent pasted = InputEvent::of(InputEvent::Type::Text);
                            pasted.text = platform::Pasteboard::general().string().value_or("");
                            if (!pasted.text.empty())
                                session.apply(pasted, now);
                            break;
                        }
                        if (event.key.keysym.sym == SDLK_ESCAPE) {
                            InputEvent key = InputEvent::of(InputEvent::Type::Key);
                            key.key = InputEvent::Key::Escape;
                            session.apply(key, now);
                            break;
                        }
                        if (std::optional<InputEvent::Key> editing = editingKey(event.key.keysym.sym)) {
                            InputEvent key = InputEvent::of(InputEvent::Type::Key);
                            key.key = *editing;
                            key.shift = (sdl.SDL_GetModState() & KMOD_SHIFT) != 0;
                            session.apply(key, now);
                        }
                        break;
                    case SDL_WINDOWEVENT:
                        switch (event.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            session.apply(InputEvent::of(InputEvent::Type::Activate), now);
                            break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            session.apply(InputEvent::of(InputEvent::Type::Resign), now);
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                            session.apply(InputEvent::of(InputEvent::Type::Background), now);
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                            session.apply(InputEvent::of(InputEvent::Type::Foreground), now);
                            break;
                        case SDL_WINDOWEVENT_LEAVE:
                            if (mouseDown) {
                                mouseDown = false;
                                session.sendTouch(platform::UITouchPhase::Cancelled, 0, 0, 0, now);
                            }
                            break;
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            session.resize(float(event.window.data1), float(event.window.data2));
                            break;
                        }
                        break;
                    }
                }
                // The kernel's announcements of route changes; without them the table is read
                // again once a second.
                if (options.networkState.empty() && !platform::NetworkReachability::internet().takeSystemChanges() &&
                    sdl.SDL_GetTicks() - lastRouteCheck >= 1000) {
                    lastRouteCheck = sdl.SDL_GetTicks();
                    platform::NetworkReachability::internet().refresh();
                }
                if (bool off = platform::UIApplication::shared().isIdleTimerDisabled(); off != screenSaverOff) {
                    screenSaverOff = off;
                    off ? sdl.SDL_DisableScreenSaver() : sdl.SDL_EnableScreenSaver();
                }
                session.runFrame(frame, now);
                if (!options.layoutCheckPath.empty())
                    layoutWatch.frame(frame, mouseDown, session);
                followFirstResponder(textInput, session);
                // A swap into a window whose display went away can spin inside the driver for
                // minutes: the connection is looked at (events pumped) right before it.
                sdl.SDL_PumpEvents();
                if (displayGone())
                    break;
                // Back in the window's context: show what the runtime presented (or the last
                // picture again) with the application's own views over it, then wait for the
                // vertical blank. A hidden or minimised window shows nothing.
                bool shown = !(sdl.SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
                if (shown) {
                    platform::EAGLContext::setCurrentContext(host);
                    int width = 0, height = 0;
                    sdl.SDL_GL_GetDrawableSize(window, &width, &height);
                    auto& application = platform::UIApplication::shared();
                    std::optional<platform::UIApplication::WindowPictures> windows;
                    int viewsWidth = screen.width(), viewsHeight = screen.height();
                    if (application.hasWindowContent()) {
                        if (viewsWidth <= 0 || viewsHeight <= 0)
                            HostSession::screenPixels(viewsWidth, viewsHeight);
                        windows = application.windowPictures(viewsWidth, viewsHeight);
                    }
                    compositor.draw(screen.pixels().data(), screen.width(), screen.height(),
                                    windows ? &*windows : nullptr, viewsWidth, viewsHeight, width, height);
                    for (const auto& [n, path] : options.frameDumps) {
                        if (n == frame && !writeWindowPNG(path, width, height)) {
                            fprintf(stderr, "velmo: cannot write the screenshot %s\n", path.c_str());
                            status = 1;
                        }
                    }
                    sdl.SDL_GL_SwapWindow(window);
                }
                if (frameTimes) {
                    fprintf(frameTimes, "%d %.6f %d\n", frame, frameBegan, shown ? 1 : 0);
                    fflush(frameTimes);
                }
                if (options.steppedClock)
                    stepped.advanceMicros(1000000 / 60);
            }
        }
    }
    dropDesktopServices();
    if (frameTimes)
        fclose(frameTimes);
    platform::Clock::setCurrent(nullptr);
    platform::EAGLContext::setCurrentContext(nullptr);
    host.reset();
    if (int signal = stopSignal())
        fprintf(stderr, "velmo: %s: the run stopped\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    if (displayGone()) {
        fprintf(stderr, "velmo: the display went away: the run stopped\n");
        status = 1;
    }
    releaseStopSignals();
    // With its display gone the window cannot be closed: SDL would wait for ever for the server's
    // answer to the unmap (in SDL_DestroyWindow, and again in SDL_Quit). The process ends next;
    // the window and its GL context go with the connection.
    if (displayGone())
        return status;
    sdl.SDL_GL_DeleteContext(glContext);
    sdl.SDL_DestroyWindow(window);
    sdl.SDL_Quit();
    return status;
}

}  // namespace velmo::host
