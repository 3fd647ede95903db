#include "app/host/DesktopStops.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace velmo::host {

namespace {

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");
const int kStopSignals[] = {SIGTERM, SIGINT};
struct sigaction gOldActions[2] = {};
bool gCaught = false;

void onStopSignal(int signal) {
    if (gStopSignal.exchange(signal) != 0)
        _exit(128 + signal);
}

std::atomic<bool> gDisplayGone{false};

// Xlib calls the error handler, then the display's exit handler, and ends the process unless both
// return; they return, and the display's calls answer nothing from then on.
int onDisplayError(Display*) {
    return 0;
}

void onDisplayExit(Display*, void*) {
    gDisplayGone = true;
}

// A function of a library the process has loaded already (SDL, and the Xlib SDL links).
template <class Function>
Function loadedFunction(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    gStopSignal = 0;
    for (size_t i = 0; i < 2; ++i) {
        sigaction(kStopSignals[i], nullptr, &gOldActions[i]);
        // A program started in the background by a shell without job control ignores SIGINT, so
        // that a Ctrl-C meant for the foreground leaves it running: it keeps ignoring it.
        if (gOldActions[i].sa_handler != SIG_IGN)
            sigaction(kStopSignals[i], &action, nullptr);
    }
    gCaught = true;
}

int stopSignal() {
    return gStopSignal.load();
}

void releaseStopSignals() {
    if (!gCaught)
        return;
    for (size_t i = 0; i < 2; ++i)
        sigaction(kStopSignals[i], &gOldActions[i], nullptr);
    gCaught = false;
}

bool watchXDisplay(SDL_Window* window, std::string& error) {
    gDisplayGone = false;
    auto getInfo = loadedFunction<decltype(&SDL_GetWindowWMInfo)>("libSDL2-2.0.so.0", "SDL_GetWindowWMInfo");
    auto setErrorHandler = loadedFunction<decltype(&XSetIOErrorHandler)>("libX11.so.6", "XSetIOErrorHandler");
    auto setExitHandler = loadedFunction<decltype(&XSetIOErrorExitHandler)>("libX11.so.6", "XSetIOErrorExitHandler");
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!getInfo || !getInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) {
        error = "the window is on no X display";
        return false;
    }
    if (!setErrorHandler || !setExitHandler) {
        error = "Xlib lacks XSetIOErrorExitHandler";
        return false;
    }
    setErrorHandler(&onDisplayError);
    setExitHandler(info.info.x11.display, &onDisplayExit, nullptr);
    return true;
}

bool displayGone() {
    return gDisplayGone.load();
}

}  // namespace velmo::host
