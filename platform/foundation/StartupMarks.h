#pragma once
// Moments of the program's start, each kept the first time it is reached (any thread, no lock),
// on the monotonic clock that a parent process's steady clock reads too: the start-up benchmark
// asks the program to write them (`velmo --startup-marks FILE`) and splits its time from the
// fork to "running" into the spans between them. Marking costs one clock read.

#include <cstdint>
#include <string>

namespace velmo::platform {

enum class StartupMark : int {
    Main,             // main entered: the program's libraries are mapped and relocated
    DriverLoaded,     // the GL driver's worker: the display initialised (the driver loaded)
    DriverReady,      // the driver's worker done: first context, warm-up, window buffers
    EngineReady,      // the script engine's global object and bindings made
    BuiltinsDone,     // the built-in scripts evaluated
    GLAsked,          // the main thread asked for its first GL context
    GLReady,          // ... and has it (the wait between is the driver's worker)
    FirstFrame,       // the first frame presented: the runtime says "running"
    Count,
};

void markStartup(StartupMark mark);
// Monotonic nanoseconds of the mark, or 0 while it has not been reached.
int64_t startupMarkNanos(StartupMark mark);
const char* startupMarkName(StartupMark mark);
// One "<name> <nanoseconds>" line per mark reached, in the order above; false when the file
// cannot be written.
bool writeStartupMarks(const std::string& path);

}  // namespace velmo::platform
