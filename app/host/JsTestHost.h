#pragma once
// JavaScript test files run inside the running game (`velmo --headless --js-test file.js ...`):
// the runtime boots as for any game (the built-in scripts of the runtime mode), then the files are
// evaluated in order as the page's scripts would be, with one more global, VelmoTestHost:
//   advance(seconds)  one display frame of the runtime after the clock moved by exactly
//                     `seconds`; answers what "onTick" answered in it (whether animation frames
//                     ran)
//   print(text)       writes a line to standard output
//   finish(p, f)      writes "p passed, f failed" and records the result
//   loadPage(path)    hands a local page to the document (its URL is its path); false when
//                     the runtime has no document
//   collectGarbage()  a full collection now
//   threadCpuMs()     the main thread's processor time in milliseconds, for benchmarks that
//                     must tell the thread's own work from the wall clock (GL's threads)
//   drawCalls()       the GL draw calls made so far in this display frame
//   displayListCounts()  { nodes, filters, bitmapData, renderTargets, stageChildren }: what the
//                     display list holds now
//   displayListBuildMs()  the main thread's processor ms of the display list's last frame build
//   residentKiB()     the process's resident memory in KiB
//   peakResidentKiB() the most resident memory the process had since the last call (or its start),
//                     in KiB; each call starts the count again from the memory resident now
//   renderContexts()  how many canvas contexts (2D and WebGL) exist now
//   onFrame           set by the test library while a test waits over frames: after the files,
//                     frames run one by one, each followed by a call of onFrame in a turn of its
//                     own, for as long as it stays set
// The run passes only when the built-in scripts and every file evaluated without a script error
// and finish reported at least one pass and no failure. One run per process, on the main thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace velmo {
class NativeContext;
class VelmoNativePlayer_ios;
}

namespace velmo::host {

class JsTestHost {
public:
    // `step` runs one display frame after moving the host's clock by the given seconds.
    // Constructed before the game starts: script errors of the boot are counted from here.
    explicit JsTestHost(std::function<void(double seconds)> step);
    ~JsTestHost();
    JsTestHost(const JsTestHost&) = delete;
    JsTestHost& operator=(const JsTestHost&) = delete;

    // Installs VelmoTestHost in the player's script world and evaluates the files in order (a
    // file that cannot be read ends the run). False, with the reason, when the run cannot go on.
    bool run(VelmoNativePlayer_ios& player, const std::vector<std::string>& files, std::string& error);
    // 0 when the run passed (see the top of this file), else 1.
    int exitStatus() const;

    // -- For VelmoTestHost's functions.
    bool advance(double seconds);
    // The running player's context; null before run.
    NativeContext* context() const;
    void finish(double passed, double failed);

private:
    std::function<void(double)> step;
    VelmoNativePlayer_ios* player = nullptr;
    platform::NotificationCenter::ObserverId errorObserver = 0;
    int bootErrors = 0;
    bool booted = false;
    bool filesOk = true;
    bool finished = false;
    double passed = 0, failed = 0;
};

}  // namespace velmo::host
