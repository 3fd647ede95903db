#pragma once
// The two hosts of `velmo`, and UIApplicationMain, which picks one. Both run the application (the
// delegate the factory makes) through HostSession; they differ in their screen, clock and event
// source.
//   headless: EGL without a window (a device's display), pictures captured in memory (frame
//             dumps as PNG), a fixed 60 Hz stepped clock or the real one (frames paced at 60 Hz
//             on it), scripted input, --frames N; no other program is ever started (URLs are
//             refused) and alerts go to the log.
//   desktop:  an SDL2 window whose surface shows the screen's picture; the display link follows
//             the clock at 60 Hz (DisplayPacer.h), or a stepped clock as fast as frames are drawn;
//             the mouse is touch 0, focus is active/inactive, minimising is the background;
//             alerts are SDL message boxes, URLs go to xdg-open, the pasteboard is the desktop's
//             clipboard.
// Each returns the process exit code, with the same verdict on the game's start
// (StartVerdict.h).

#include "app/host/HostOptions.h"
#include "app/host/HostSession.h"

namespace velmo::host {

int runHeadless(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate);
// The headless screen's size in pixels (its points times its scale); false when it is over the
// cap on a picture's sides or pixels, which the headless host refuses to run with.
bool headlessScreenPixels(const HostOptions& options, int64_t& wide, int64_t& high);
int runDesktop(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate);

// The program's entry, as UIKit's: reads the command line (and a game folder's velmo.json),
// picks the desktop host when there is a display (or as asked) and the headless one otherwise,
// and runs the application until the host ends. Returns the exit code.
int UIApplicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate);

}  // namespace velmo::host
