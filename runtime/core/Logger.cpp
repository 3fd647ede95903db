#include "runtime/core/Logger.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

#include "platform/foundation/SystemLog.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Options.h"
#include "runtime/core/RepeatedLines.h"
#include "runtime/core/StringPrintfBuffer.h"

namespace velmo {

namespace {

const char* const kLevelNames[] = {"DEBUG",    "INFO",    "WARNING",    "ERROR",   "ALWAYS",
                                   "JS:DEBUG", "JS:INFO", "JS:WARNING", "JS:ERROR"};
constexpr int kLevelCount = int(sizeof kLevelNames / sizeof kLevelNames[0]);
static_assert(kLevelCount == LOG_JS_ERROR + 1, "one name per level");

std::atomic<int> gThreshold{LOG_WARNING};
std::atomic<bool> gFileOn{false};
std::atomic<int> gThreadCounter{0};
// The path changes only at start and stop (main thread); the mutex keeps a reader on another
// thread from seeing a half-written string.
std::mutex gPathMutex;
std::string gPath;

// The thread-local slot: its destructor reports the thread's end, as the key destructor did.
struct ThreadSlot {
    int number = 0;
    ~ThreadSlot() {
        if (number)
            Logger::writeToConsole(number, "VelmoNative", "thread_destroyed");
    }
};
thread_local ThreadSlot tSlot;

// A script that throws every frame would write its error lines without end; those lines collapse
// (a second's repeats become one summary line).
RepeatedLines gScriptErrorRepeats;

void writeBoth(int level, std::string_view text) {
    std::string line(text);
    const char* name = Logger::levelName(level);
    Logger::writeToConsole(Logger::threadNumber(), name, line.c_str());
    Logger::writeToFile(name, line.c_str());
}

void writeLine(int level, std::string_view text, bool repeating) {
    if (repeating)
        gScriptErrorRepeats.write(level, text, writeBoth);
    else
        writeBoth(level, text);
}

}  // namespace

const char* Logger::levelName(int level) {
    return level >= 0 && level < kLevelCount ? kLevelNames[level] : "?";
}

void Logger::setLevel(int threshold) {
    gThreshold.store(threshold, std::memory_order_relaxed);
}

int Logger::level() {
    return gThreshold.load(std::memory_order_relaxed);
}

int Logger::threadNumber() {
    if (tSlot.number == 0) {
        int number = gThreadCounter.fetch_add(1) + 1;
        writeToConsole(number, "VelmoNative", "thread_attached");
        tSlot.number = number;
    }
    return tSlot.number;
}

void Logger::prepareThread() {
    static_cast<void>(tSlot);
}

void Logger::writeToConsole(int threadNumber, const char* tag, const char* text) {
    platform::systemLog(":%d:%s:%s", threadNumber, tag, text);
}

void Logger::writeToFile(const char* levelName, const char* text) {
    if (!gFileOn.load(std::memory_order_acquire))
        return;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gPathMutex);
        path = gPath;
    }
    FILE* f = fopen(path.c_str(), "ab");
    if (!f)
        return;  // this line is lost; the next one tries again
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    fprintf(f, "[%04d-%02d-%02d %02d:%02d:%02d.%03d]%s:%s\n", local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            int(tv.tv_usec / 1000), levelName, text);
    fclose(f);
}

void Logger::logV(int level, const char* format, va_list args) {
    if (gThreshold.load(std::memory_order_relaxed) > level)
        return;
    InlineStringPrintfBuffer<512> text;
    text.appendFormatV(format, args);
    writeLine(level, text.c_str(), false);
}

void Logger::log(int level, const char* format, ...) {
    if (gThreshold.load(std::memory_order_relaxed) > level)
        return;
    va_list args;
    va_start(args, format);
    logV(level, format, args);
    va_end(args);
}

void Logger::logRepeating(int level, const char* format, ...) {
    if (gThreshold.load(std::memory_order_relaxed) > level)
        return;
    InlineStringPrintfBuffer<512> text;
    va_list args;
    va_start(args, format);
    text.appendFormatV(format, args);
    va_end(args);
    writeLine(level, text.c_str(), true);
}

void Logger::logJS(int jsLevel, const std::string& text) {
    if (jsLevel < 0 || jsLevel > 3)
        jsLevel = 1;
    writeLine(LOG_JS_DEBUG + jsLevel, text, jsLevel == 3);  // console.error: a script's error
}

void Logger::flushRepeats() {
    gScriptErrorRepeats.flush(writeBoth);
}

void Logger::openLogFile(const std::string& workFolder, bool debugMode) {
    if (gFileOn.load())
        return;
    if (debugMode) {
        openDebugLogFile();
        return;
    }
    // The one option compared with exactly "true": "TRUE" or "1" leave the file off.
    if (Options::shared().getString("logToFile", "") != "true")
        return;
    // The folder is best effort: when it cannot be made, lines are lost, nothing else.
    std::string folder = workFolder + "log";
    createDirectories(folder);
    {
        std::lock_guard<std::mutex> lock(gPathMutex);
        gPath = folder + "/log.txt";
    }
    gFileOn.store(true, std::memory_order_release);
}

void Logger::openDebugLogFile() {
    std::string folder = getDocumentsDirectory() + "/games/log";
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d_%H-%M-%S", &local);
    createDirectories(folder);
    {
        std::lock_guard<std::mutex> lock(gPathMutex);
        gPath = folder + "/" + stamp + "-log.txt";
    }
    gFileOn.store(true, std::memory_order_release);
}

void Logger::closeLogFile() {
    flushRepeats();  // the counts of the run belong in its file
    gFileOn.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> lock(gPathMutex);
    gPath.clear();
}

bool Logger::fileSinkOn() {
    return gFileOn.load();
}

std::string Logger::filePath() {
    std::lock_guard<std::mutex> lock(gPathMutex);
    return gPath;
}

}  // namespace velmo
