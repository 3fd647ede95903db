#include "app/host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/eagl/RasterThreads.h"
#include "platform/net/NetworkReachability.h"

namespace velmo::host {

namespace {

bool splitKeyValue(const std::string& text, std::pair<std::string, std::string>& out) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    out = {text.substr(0, eq), text.substr(eq + 1)};
    return true;
}

// Decimal digits only: no sign, blanks or junk after them, and no more than `limit`.
bool parseCount(std::string_view text, int limit, int& out) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    long long value = strtoll(std::string(text).c_str(), nullptr, 10);
    if (value > limit)
        return false;
    out = int(value);
    return true;
}

bool parsePositive(const char* text, int& out) {
    return parseCount(text, 100000000, out);
}

// "WxH": two counts of 1 to 8192.
bool parseSize(std::string_view text, int& width, int& height) {
    size_t x = text.find('x');
    return x != std::string_view::npos && parseCount(text.substr(0, x), 8192, width) &&
           parseCount(text.substr(x + 1), 8192, height) && width >= 1 && height >= 1;
}

// A decimal number, whole text.
bool parseNumber(const char* text, float& out) {
    char* end = nullptr;
    errno = 0;
    out = strtof(text, &end);
    return end != text && !*end && errno == 0;
}

}  // namespace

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
    count = -1;
    const std::string* given = nullptr;
    for (const auto& [key, value] : options.options)
        if (key == "rasterThreads")
            given = &value;  // the last one given wins
    if (!given)
        return true;
    int parsed = 0;
    if (!parseCount(*given, platform::kMaxRasterThreads, parsed)) {
        error = "the option rasterThreads wants a count of 0 to " +
                std::to_string(platform::kMaxRasterThreads) + ", not \"" + *given + "\"";
        return false;
    }
    count = parsed;
    return true;
}

const char* hostUsage() {
    return "usage: velmo [--headless | --desktop] [--frames N] [--size WxH] [--scale S]\n"
           "             [--real-clock | --stepped-clock] [--input file.json] [--transcript file]\n"
           "             [--dump-frame N:file.png]... [--game folder] [--entry-script file.js]\n"
           "             [--entry URL] [--fake-aggregation file.json]\n"
           "             [--network ReachableViaWiFi|ReachableViaWWAN|NotReachable]\n"
           "             [--option key=value]... [--setting key=value]... [--audio-out file.wav]\n"
           "             [--record-adapter-messages] [--await-transfers] [--startup-marks file]\n"
           "             [--frame-times file] [--check-layout file.json] [--version] [--help]\n"
           "       velmo --headless --js-test file.js... [--mode N] [--frames N] [options above]\n";
}

bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        } else if (arg == "--version") {
            options.printVersion = true;
        } else if (arg == "--help" || arg == "-h") {
            options.printHelp = true;
        } else if (arg == "--frames") {
            const char* v = next("a count");
            if (!v || !parsePositive(v, options.frames)) {
                error = "--frames wants a count of frames";
                return false;
            }
        } else if (arg == "--size") {
            const char* v = next("WxH");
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
            if (!v || !parseNumber(v, s) || !(s >= 0.5f && s <= 4.0f)) {
                error = "--scale wants 0.5 to 4";
                return false;
            }
            options.scale = s;
        } else if (arg == "--network") {
            const char* v = next("a network state");
            uint32_t flags = 0;
            if (!v || !reachabilityFlagsForState(v, flags)) {
                error = "--network wants ReachableViaWiFi, ReachableViaWWAN or NotReachable";
                return false;
            }
            options.networkState = v;
        } else if (arg == "--input" || arg == "--transcript" || arg == "--entry-script" ||
                   arg == "--entry" || arg == "--game" || arg == "--fake-aggregation" ||
                   arg == "--js-test" || arg == "--audio-out" || arg == "--startup-marks" ||
                   arg == "--frame-times" || arg == "--check-layout") {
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
            int mode = 0;
            if (!v || !parsePositive(v, mode)) {
                error = "--mode wants a runtime mode (0, 1 or 2)";
                return false;
            }
            options.options.emplace_back("runtime.mode", v);
        } else if (arg == "--dump-frame") {
            const char* v = next("N:file.png");
            const char* colon = v ? strchr(v, ':') : nullptr;
            int frame = 0;
            if (!colon || !parsePositive(std::string(v, colon).c_str(), frame) || !colon[1]) {
                error = "--dump-frame wants N:file.png";
                return false;
            }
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
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}

}  // namespace velmo::host
