#pragma once
// The command line of `velmo`, shared by both hosts.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmo::host {

struct HostOptions {
    enum class Kind { Automatic, Headless, Desktop };
    Kind kind = Kind::Automatic;
    // Display frames to run; 0 runs until the window closes (desktop) or 180 (headless).
    int frames = 0;
    float widthPoints = 375, heightPoints = 667;
    float scale = 0;  // 0: the host's choice (headless 2, desktop the window's)
    bool realClock = false;  // headless: the wall clock, frames paced at 60 Hz, instead of fixed steps
    // desktop: fixed 60 Hz steps instead of the system clock and the display's vertical blank,
    // so a window shows frame N exactly as a headless run does
    bool steppedClock = false;
    // headless, stepped clock: before each frame, wait (bounded) until the SDK's requests have
    // been answered, so that a reply reaches the screens on the same frame on any machine
    bool awaitTransfers = false;
    std::string inputPath;       // scripted input (JSON)
    std::string transcriptPath;  // every shell message, one JSON object a line
    // desktop: one line a frame, "<frame> <seconds> <shown>": when the frame ended on the
    // process's monotonic clock, and 1 when it was presented to the window (0 when hidden)
    std::string frameTimesPath;
    std::vector<std::pair<int, std::string>> frameDumps;  // after frame N, PNG at path
    // the screens' layout check with this exceptions table (app/host/LayoutCheck.h), each fault a
    // log line: headless on each dumped frame, in a window on the screens at rest
    std::string layoutCheckPath;
    std::string entryScript;  // local entry script, evaluated after the built-in scripts
    std::string entryUrl;     // the game's entry URL: the shell's setting "shell.entryUrl"
    std::string fakeAggregationPath;  // the scripted aggregation client's JSON script
    // The network state at the launch ("ReachableViaWiFi", "ReachableViaWWAN", "NotReachable");
    // empty: the host's choice (headless reachable by Wi-Fi, desktop the machine's routes).
    std::string networkState;
    std::string sampleFolder; // a folder with velmo.json: {"entryScript", "options"}
    std::string entryPageFolder;  // the folder that answers entryUrl (the game folder's entryPage)
    // JavaScript test files, evaluated in order once the game runs (app/host/JsTestHost.h);
    // headless only. With tests, --frames counts the frames run after them (default none).
    std::vector<std::string> jsTests;
    std::string audioOutPath;  // headless: the sound mix as a WAV file
    // headless: the moments of the start (platform/foundation/StartupMarks.h), written at the end
    std::string startupMarksPath;
    // The mini-game adapter's messages to the shell reach recording handlers, so the transcript
    // holds them (this shell handles none of them).
    bool recordAdapterMessages = false;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::pair<std::string, std::string>> settings;
    // The FPS board over the game (the shell leaves it off): frame rates, draw calls, recent errors.
    bool fpsBoard = false;
    bool printVersion = false;
    bool printHelp = false;  // --help or -h: the usage on standard output
};

// The reachability flags that mean a network state text; false for an unknown text.
bool reachabilityFlagsForState(const std::string& state, uint32_t& flags);

// The option "rasterThreads": how many workers the software rasteriser starts, 0 to 16 (0 draws
// on the threads that make GL calls); -1, one a core, when it is not given.
// False, with the reason in `error` and `count` -1, for a value that is not such a count.
bool rasterThreadsOption(const HostOptions& options, int& count, std::string& error);

// Fills `options` from argv. False, with the reason in `error`, on a malformed line.
bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
// The synopsis, printed with a command-line error.
const char* hostUsage();
// --help: the synopsis, then one line for each option, runtime option and group of settings,
// what it does and its default.
std::string hostHelp();

}  // namespace velmo::host
