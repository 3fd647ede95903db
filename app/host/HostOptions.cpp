/*
 * Turns the `velmo` command line into a HostOptions, and builds the usage and help texts from
 * three tables of option lines. parseHostOptions walks argv once, and a local `next` takes the
 * value that follows a flag. The first malformed argument ends the walk, with the reason in
 * `error`. Single flags overwrite their field, so the last one given wins; --js-test,
 * --dump-frame, --option and --setting append in the order given. The small parsers reject any
 * text that is not wholly valid, and reachabilityFlagsForState and rasterThreadsOption are also
 * used after parsing to turn stored texts into values.
 */
#include "app/host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/eagl/RasterThreads.h"
#include "platform/net/NetworkReachability.h"

namespace velmo::host {

namespace {

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". The key must not be empty
// ("=x" fails), but the value may be ("a=" gives an empty value).
bool splitKeyValue(const std::string& text, std::pair<std::string, std::string>& out) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    out = {text.substr(0, eq), text.substr(eq + 1)};
    return true;
}

// Decimal digits only: no sign, blanks or junk after them, and no more than `limit`.
bool parseCount(std::string_view text, int limit, int& out) {
    // The cap of ten digits keeps strtoll well inside long long before the limit is compared, so
    // an overlong text fails instead of overflowing. Leading zeros pass: "0012" gives 12. Zero
    // passes whenever the limit allows it.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // strtoll needs a NUL-terminated string and a string_view need not end in one, hence the copy.
    long long value = strtoll(std::string(text).c_str(), nullptr, 10);
    if (value > limit)
        return false;
    out = int(value);
    return true;
}

// Accepts 0 through 100000000, zero included.
bool parsePositive(const char* text, int& out) {
    return parseCount(text, 100000000, out);
}

// "WxH": two counts of 1 to 8192.
bool parseSize(std::string_view text, int& width, int& height) {
    // Splits at the first 'x': "375x667" gives 375 and 667, while "10x20x30" fails because "20x30"
    // holds a non-digit. The checks of at least 1 reject "0x5". On failure `width` may already
    // have been written, which is why the caller passes locals.
    size_t x = text.find('x');
    return x != std::string_view::npos && parseCount(text.substr(0, x), 8192, width) &&
           parseCount(text.substr(x + 1), 8192, height) && width >= 1 && height >= 1;
}

// A decimal number, whole text.
bool parseNumber(const char* text, float& out) {
    // `end` shows how much strtof consumed: nothing consumed fails, and text left over after the
    // number fails.
    char* end = nullptr;
    // Cleared first so an ERANGE set by this call is not confused with an older one; an
    // out-of-range value then fails.
    errno = 0;
    out = strtof(text, &end);
    return end != text && !*end && errno == 0;
}

}  // namespace

// Maps the three state names to reachability flags: NotReachable is no flags, Wi-Fi is reachable
// only, and WWAN adds the WWAN bit. An unknown name returns false and leaves `flags` untouched.
bool reachabilityFlagsForState(const std::string& state, uint32_t& flags) {
    if (state == "NotReachable")
        flags = 0;
    else if (state == "ReachableViaWiFi")
        flags = platform::kReachabilityReachable;
    else if (state == "ReachableViaWWAN")
        flags = platform::kReachabilityReachable | platform::kReachabilityIsWWAN;
    else
        return false;
    return true;
}

bool rasterThreadsOption(const HostOptions& options, int& count, std::string& error) {
    // Set before any check, so both "not given" and a rejected value leave -1.
    count = -1;
    const std::string* given = nullptr;
    // Scans every pair instead of stopping at the first match, so a later --option rasterThreads
    // overrides an earlier one.
    for (const auto& [key, value] : options.options)
        if (key == "rasterThreads")
            given = &value;  // the last one given wins
    if (!given)
        return true;
    int parsed = 0;
    // The limit is platform::kMaxRasterThreads, so "0" passes and a count above the limit, a sign
    // or blanks fail.
    if (!parseCount(*given, platform::kMaxRasterThreads, parsed)) {
        error = "the option rasterThreads wants a count of 0 to " +
                std::to_string(platform::kMaxRasterThreads) + ", not \"" + *given + "\"";
        return false;
    }
    count = parsed;
    return true;
}

// A fixed synopsis for printing beside a command-line error; hostHelp builds the long form
// instead.
const char* hostUsage() {
    return "usage: velmo [--headless | --desktop] [--frames N] [--size WxH] [--scale S]\n"
           "             [--real-clock | --stepped-clock] [--input file.json] [--transcript file]\n"
           "             [--dump-frame N:file.png]... [--game folder] [--entry-script file.js]\n"
           "             [--entry URL] [--fake-aggregation file.json]\n"
           "             [--network ReachableViaWiFi|ReachableViaWWAN|NotReachable]\n"
           "             [--option key=value]... [--setting key=value]... [--audio-out file.wav]\n"
           "             [--record-adapter-messages] [--await-transfers] [--startup-marks file]\n"
           "             [--frame-times file] [--check-layout file.json] [--fps] [--version] [--help]\n"
           "       velmo --headless --js-test file.js... [--mode N] [--frames N] [options above]\n";
}

namespace {

// One help row: the option as it is typed, and its explanation.
struct HelpLine {
    const char* name;
    const char* text;  // what it does, then its default
};

// One line for each option of the command line, as docs/USAGE.md lists them.
constexpr HelpLine kHostLines[] = {
    {"--headless", "no window: pictures in memory, a 60 Hz stepped clock (default: without DISPLAY)"},
    {"--desktop", "a window: the mouse is the finger, the keys type (default: with DISPLAY)"},
    {"--frames N", "frames to run (default: headless 180, a window until it is closed)"},
    {"--size WxH", "the screen in points, 1 to 8192 each (default 375x667)"},
    {"--scale S", "pixels per point, 0.5 to 4 (default: headless 2, a window 1)"},
    {"--real-clock", "headless: the wall clock, frames 60 a second on it, instead of 60 Hz steps (default off)"},
    {"--stepped-clock", "a window: 60 Hz steps, frame N as a headless run draws it (default off)"},
    {"--input file.json", "scripted touches, keys, text, sensors, shell messages by frame (default none)"},
    {"--transcript file", "every message between game and shell and the log, JSON lines (default none)"},
    {"--dump-frame N:file.png", "the screen after frame N, repeatable (default: headless, the last one to tmp/)"},
    {"--game folder", "a game folder with its velmo.json (default: the page of shell.entryUrl)"},
    {"--entry URL", "a page game's entry page (default: the setting shell.entryUrl)"},
    {"--entry-script file.js", "a script evaluated in place of a page (default none)"},
    {"--mode N", "0 page game, 1 mini-game, 2 mini-game in the browser environment (default 0)"},
    {"--option key=value", "a runtime option, repeatable (below)"},
    {"--setting key=value", "overrides a shell setting for the run, repeatable (below)"},
    {"--fake-aggregation file.json", "a scripted aggregation client (default: the setting aggregation.client)"},
    {"--network STATE", "ReachableViaWiFi|ReachableViaWWAN|NotReachable at launch (default: the machine's)"},
    {"--audio-out file.wav", "headless: keep the sound mix (default: mixed in memory only)"},
    {"--record-adapter-messages", "the mini-game adapter's messages go to the transcript (default off)"},
    {"--await-transfers", "headless: each frame waits up to 15 s for the requests in flight (default off)"},
    {"--startup-marks file", "the moments of the start, one \"name nanoseconds\" line each (default none)"},
    {"--frame-times file", "a window: one \"frame seconds shown\" line a frame (default none)"},
    {"--check-layout file.json", "the layout check on dumped frames, or a window at rest; its exceptions (default off)"},
    {"--fps", "the FPS board at the top left from the first frame: frame rates, draw calls, errors (default off)"},
    {"--js-test file.js", "headless: a JavaScript test file run in the game, repeatable (default none)"},
    {"--version", "prints the version"},
    {"--help, -h", "prints this text"},
};

// One line for each runtime option (--option key=value, or a game folder's "options").
constexpr HelpLine kOptionLines[] = {
    {"runtime.mode", "0 page game, 1 mini-game, 2 mini-game in the browser environment (default 0)"},
    {"Entry", "modes 1 and 2: the game's zip package (default: the shell's entry URL)"},
    {"nativeGLBatch", "batch mode for WebGL and 2D canvas calls (default off)"},
    {"rasterThreads", "the software rasteriser's workers, 0 to 16 (default: one a core)"},
    {"webglDriverTextureUnits", "WebGL reports the driver's texture units instead of 8 (default off)"},
    {"scriptTurnLimitMs", "a longer script turn is stopped with an ERROR line (default 10000)"},
    {"scriptTurnMemoryMiB", "a script turn growing the process more is stopped; 0 off (default 512)"},
    {"graphicsAllocationMiB", "MiB one graphics call may allocate; 0 no bound (default 256)"},
    {"nativeMemoryCollectMiB", "a full collection after this much native memory; 0 off (default 16)"},
    {"velmo.logo", "the splash logo: 1 at start, 2 after each resume, 3 both (default none)"},
    {"jsConsole", "the \"JSConsole\" button that shows the script console (default off)"},
    {"jsConsole.noLogcat", "the scripts' console lines stay out of the log (default off)"},
    {"localStorageDb", "localStorage in this SQLite file (default: the user-defaults suite)"},
    {"wx.identification", "modes 1 and 2: the game's storage identifier (default none)"},
    {"wx.packHost", "modes 1 and 2: where subpackages come from, a template (default none)"},
    {"wx.gameId", "fills \"{{GAME_ID}}\" in wx.packHost (default none)"},
    {"wx.pluginPath", "a zip package whose plugin.js runs before the game (default none)"},
    {"defaultOrientation", "1: the package's game.json does not turn the status bar (default: it does)"},
    {"cachePath", "the work folder, relative to the Library folder (default games)"},
    {"encKey", "the RC4 key of packages opened through loadArchive (default: plain zip)"},
    {"preloadPath", "a folder answering the game's URLs first (default: shell.preloadPath)"},
    {"assetsRoot", "the bundle's asset root searched in mode 0 (default game/)"},
    {"defaultTimeout", "idle milliseconds before a request fails (default: a day)"},
    {"requestDeadline", "seconds a whole request may take (default 120)"},
    {"syncRequestDeadlineMs", "milliseconds a synchronous request may take (default 5000)"},
    {"responseSizeLimitMiB", "decoded MiB a response may hold, 0 no bound (default 128)"},
    {"httpCacheEntryLimitMiB", "MiB past which the HTTP cache keeps no body, 0 no limit (default 64)"},
    {"unzipSizeLimitMiB", "MiB one unzip may inflate to in all (default 512)"},
    {"webSocketBacklogMessages", "a socket's messages waiting for the game before it stops reading, 0 no bound (default 1000)"},
    {"webSocketBacklogMiB", "the same in MiB of their bytes, 0 no bound (default 8)"},
    {"logToFile", "\"true\": the log also goes to log/log.txt in the work folder (default off)"},
    {"systemLanguage", "the language getSystemInfo reports (default zh)"},
    {"velmo.frameworkVersion", "the version the FPS board shows beside the runtime's (default none)"},
};

// One line for each group of shell settings (--setting key=value over app/bundle/settings.json).
constexpr HelpLine kSettingLines[] = {
    {"CFBundle*", "the application's name, identifier (its home), version, build (default: the bundle's)"},
    {"developmentBuild", "true: console calls also reach the engine's inspector (default false)"},
    {"shell.*", "the game's page and server, the aggregation keys, time-outs (default: the bundle's)"},
    {"aggregation.client", "\"channel\": the SDK signs the player in (default: none, the closed client's place)"},
    {"sdk.*", "the SDK's deployment: sdk.baseUrl, the body's table, keys (default: the bundle's)"},
    {"UISupportedInterfaceOrientations", "the orientation mask the SDK reports (default portrait)"},
    {"net.extraCaFile", "a PEM file whose authorities wss also trusts (default none)"},
    {"adSupport.*", "trackingEnabled, advertisingIdentifier: the ad identifier's stand-in (default off)"},
    {"alipay.fakeResult", "the status the Alipay stand-in answers each order with, 9000 paid (default none)"},
};

// Pads each indented name to column 30 so the texts line up. "  --headless" is 12 characters and
// gets 18 spaces. A name of 30 or more characters gets a single space: "
// UISupportedInterfaceOrientations" is 34 and gets one.
void appendLines(std::string& out, const char* heading, std::span<const HelpLine> lines) {
    out += heading;
    for (const HelpLine& line : lines) {
        std::string name = std::string("  ") + line.name;
        out += name;
        out.append(name.size() < 30 ? 30 - name.size() : 1, ' ');
        out += line.text;
        out += '\n';
    }
}

}  // namespace

// The synopsis comes first, then the host options, runtime options and settings, each under its
// heading and in table order.
std::string hostHelp() {
    std::string out =
        "usage: velmo [options]   a game: in a window when DISPLAY is set, else headless\n"
        "       velmo --headless --js-test file.js... [options]\n";
    appendLines(out, "\nOptions:\n", kHostLines);
    appendLines(out, "\nRuntime options (--option key=value):\n", kOptionLines);
    appendLines(out, "\nSettings (--setting key=value over app/bundle/settings.json):\n", kSettingLines);
    out += "\nEvery option, setting, input event and environment variable: docs/USAGE.md\n";
    return out;
}

// Index 0, the program name, is skipped. Fields the command line does not name keep whatever the
// caller put in `options`.
bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves `i` past the value it returns, so the loop's own increment lands on the following
        // flag. At the end of argv it sets "<flag> needs <what>" and returns null; most callers
        // then replace that text with their own.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--headless") {
            options.kind = HostOptions::Kind::Headless;
        } else if (arg == "--desktop") {
            options.kind = HostOptions::Kind::Desktop;
        } else if (arg == "--real-clock") {
            options.realClock = true;
        } else if (arg == "--stepped-clock") {
            options.steppedClock = true;
        } else if (arg == "--record-adapter-messages") {
            options.recordAdapterMessages = true;
        } else if (arg == "--await-transfers") {
            options.awaitTransfers = true;
        } else if (arg == "--fps") {
            options.fpsBoard = true;
        } else if (arg == "--version") {
            options.printVersion = true;
        } else if (arg == "--help" || arg == "-h") {
            options.printHelp = true;
        } else if (arg == "--frames") {
            const char* v = next("a count");
            // 0 passes here, and a zero frame count means the host's own default.
            if (!v || !parsePositive(v, options.frames)) {
                error = "--frames wants a count of frames";
                return false;
            }
        } else if (arg == "--size") {
            const char* v = next("WxH");
            // Locals, so a bad --size leaves the stored size unchanged.
            int w = 0, h = 0;
            if (!v || !parseSize(v, w, h)) {
                error = "--size wants WxH in points (1 to 8192)";
                return false;
            }
            options.widthPoints = float(w);
            options.heightPoints = float(h);
        } else if (arg == "--scale") {
            const char* v = next("a scale");
            float s = 0;
            // Written as a negated range test, so a NaN, which fails both comparisons, is rejected
            // too.
            if (!v || !parseNumber(v, s) || !(s >= 0.5f && s <= 4.0f)) {
                error = "--scale wants 0.5 to 4";
                return false;
            }
            options.scale = s;
        } else if (arg == "--network") {
            const char* v = next("a network state");
            uint32_t flags = 0;
            // Only checks that the name is known: the flags are thrown away and the text is
            // stored, to be mapped again when the session starts.
            if (!v || !reachabilityFlagsForState(v, flags)) {
                error = "--network wants ReachableViaWiFi, ReachableViaWWAN or NotReachable";
                return false;
            }
            options.networkState = v;
        } else if (arg == "--input" || arg == "--transcript" || arg == "--entry-script" ||
                   arg == "--entry" || arg == "--game" || arg == "--fake-aggregation" ||
                   arg == "--js-test" || arg == "--audio-out" || arg == "--startup-marks" ||
                   arg == "--frame-times" || arg == "--check-layout") {
            // Every flag in this group takes one text. A missing value keeps the "needs a value"
            // error from `next`. Only --js-test accumulates; the rest overwrite.
            const char* v = next("a value");
            if (!v)
                return false;
            if (arg == "--fake-aggregation")
                options.fakeAggregationPath = v;
            else if (arg == "--js-test")
                options.jsTests.push_back(v);
            else if (arg == "--audio-out")
                options.audioOutPath = v;
            else if (arg == "--startup-marks")
                options.startupMarksPath = v;
            else if (arg == "--check-layout")
                options.layoutCheckPath = v;
            else if (arg == "--input")
                options.inputPath = v;
            else if (arg == "--transcript")
                options.transcriptPath = v;
            else if (arg == "--frame-times")
                options.frameTimesPath = v;
            else if (arg == "--entry-script")
                options.entryScript = v;
            else if (arg == "--game")
                options.sampleFolder = v;
            else
                options.entryUrl = v;
        } else if (arg == "--mode") {
            // The runtime mode of the game: the option "runtime.mode".
            const char* v = next("a runtime mode");
            // Any count passes this check, not only 0, 1 or 2. The text is passed on exactly as
            // typed, so "01" stays "01".
            int mode = 0;
            if (!v || !parsePositive(v, mode)) {
                error = "--mode wants a runtime mode (0, 1 or 2)";
                return false;
            }
            // Appended to the runtime options in command-line order, beside any --option pairs.
            options.options.emplace_back("runtime.mode", v);
        } else if (arg == "--dump-frame") {
            const char* v = next("N:file.png");
            // The frame number is whatever comes before the first colon, and the path is the rest:
            // "12:out.png" gives frame 12 and "out.png", and "3:a:b.png" gives frame 3 and
            // "a:b.png".
            const char* colon = v ? strchr(v, ':') : nullptr;
            int frame = 0;
            // `colon[1]` rejects an empty path, as in "12:".
            if (!colon || !parsePositive(std::string(v, colon).c_str(), frame) || !colon[1]) {
                error = "--dump-frame wants N:file.png";
                return false;
            }
            // Repeatable: each dump is kept, in the order given.
            options.frameDumps.emplace_back(frame, colon + 1);
        } else if (arg == "--option" || arg == "--setting") {
            const char* v = next("key=value");
            std::pair<std::string, std::string> kv;
            if (!v || !splitKeyValue(v, kv)) {
                error = arg + " wants key=value";
                return false;
            }
            (arg == "--option" ? options.options : options.settings).push_back(kv);
        } else {
            // Any argument not listed above, including a stray value, ends parsing.
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}

}  // namespace velmo::host
