#pragma once
// The runtime's diagnostics. One entry, Logger::log(level, format, ...), drops messages below the
// threshold (WARNING unless lowered) and writes the rest to the console and, when switched on,
// to a log file; script console lines arrive through logJS and are never dropped. Each console
// line carries a small per-thread number; a thread's first line is preceded by "thread_attached".
// A script's error lines (logRepeating, and console.error's JS:ERROR lines) that repeat within a
// second are counted, not written, and then summed up in one line "... (repeated N times)"
// (RepeatedLines): a script that throws every frame must not bury the log.
// Callable from any thread. Logging never fails towards its caller.

#include <cstdarg>
#include <string>

namespace velmo {

enum LogLevel : int {
    LOG_DEBUG = 0,
    LOG_INFO = 1,
    LOG_WARNING = 2,
    LOG_ERROR = 3,
    LOG_ALWAYS = 4,
    LOG_JS_DEBUG = 5,
    LOG_JS_INFO = 6,
    LOG_JS_WARNING = 7,
    LOG_JS_ERROR = 8,
};

class Logger {
public:
    // level 0..4. The format is read only when the message passes the threshold.
    static void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void logV(int level, const char* format, va_list args);
    // The same for a line a script can cause every frame (its errors): a repeat of the same level
    // and text within a second is counted instead of written.
    static void logRepeating(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Script console line, jsLevel 0..3 (debug, info/log, warn, error); written whatever the
    // threshold. Error lines (3) collapse as logRepeating's do.
    static void logJS(int jsLevel, const std::string& text);

    static void setLevel(int threshold);
    static int level();
    static const char* levelName(int level);  // "DEBUG" .. "JS:ERROR"; "?" outside 0..8

    // Turns the file sink on once at start: in debug mode a new time-stamped file under
    // <documents>/games/log; otherwise <workFolder>log/log.txt when the option "logToFile" is
    // exactly "true". workFolder ends with "/". Missing folders are made.
    static void openLogFile(const std::string& workFolder, bool debugMode);
    // <documents>/games/log/<%Y%m%d_%H-%M-%S>-log.txt, a new file for every start.
    static void openDebugLogFile();
    // Writes the repeat counts still pending first.
    static void closeLogFile();
    // Writes the summaries of every repeating line still being counted.
    static void flushRepeats();
    static bool fileSinkOn();
    static std::string filePath();

    static void writeToFile(const char* levelName, const char* text);
    static void writeToConsole(int threadNumber, const char* tag, const char* text);
    // The calling thread's number, taken on its first call (1, 2, ...).
    static int threadNumber();
    // Sets up the calling thread's slot for its number without taking one (nothing is written).
    // The slot's first use registers its end-of-thread report, which takes the loader's lock: a
    // thread that must not wait for that lock later (the main thread while the GL driver loads)
    // calls this first.
    static void prepareThread();
};

}  // namespace velmo

// Short forms used across the runtime.
#define VELMO_LOGD(...) ::velmo::Logger::log(::velmo::LOG_DEBUG, __VA_ARGS__)
#define VELMO_LOGI(...) ::velmo::Logger::log(::velmo::LOG_INFO, __VA_ARGS__)
#define VELMO_LOGW(...) ::velmo::Logger::log(::velmo::LOG_WARNING, __VA_ARGS__)
#define VELMO_LOGE(...) ::velmo::Logger::log(::velmo::LOG_ERROR, __VA_ARGS__)
