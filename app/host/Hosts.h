#pragma once
// The two hosts of `velmo`. Both run the same runtime through HostSession; they differ in their
// screen, clock and event source.
//   headless: EGL on Mesa's surfaceless platform, pictures captured in memory (frame dumps as
//             PNG), a fixed 60 Hz stepped clock or the real one, scripted input, --frames N.
//   desktop:  an SDL2 window with a GLES2 context; the display link follows vsync, the mouse is
//             touch 0, focus is active/inactive, minimising is the background.
// Each returns the process exit code.

#include "app/host/HostOptions.h"

namespace velmo::host {

int runHeadless(const HostOptions& options);
int runDesktop(const HostOptions& options);

}  // namespace velmo::host
