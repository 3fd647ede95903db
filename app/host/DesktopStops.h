#pragma once
// What ends a desktop run besides its window's close: SIGTERM or SIGINT, and the X display going
// away (its server ended, the connection broke). Each ends the frame loop, so the run stops as
// after a close: the runtime is torn down and the process-wide resets run. Main thread.

#include <SDL.h>

#include <string>

namespace velmo::host {

// SIGTERM and SIGINT from here on ask the run to stop (stopSignal); a second one ends the process
// at once, for a frame that never comes back to look at the first.
void catchStopSignals();
// The signal that asked the run to stop, or 0.
int stopSignal();
// The handlers the process had before catchStopSignals.
void releaseStopSignals();

// Watches the X display the window is on: when its connection breaks, Xlib no longer ends the
// process from inside the window's calls, and displayGone() turns true. False, with the reason,
// when the window is on no X display or Xlib's handlers cannot be set; the run goes on unwatched.
bool watchXDisplay(SDL_Window* window, std::string& error);
bool displayGone();

}  // namespace velmo::host
