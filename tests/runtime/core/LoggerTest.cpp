/*
 * Checks the runtime logger's level threshold, its level names and per-thread numbering, when it
 * writes a log file, and how it collapses script errors that repeat every frame. The fixture sends
 * every console line through the system log sink into a vector, so each test can inspect exactly
 * what was printed. Before and after each test it resets the level to WARNING, closes any open
 * file and clears the shared options, so no test inherits another's state. Console lines read
 * ":<thread number>:<level name>:<text>". File lines read "[date time.millis]<level name>:<text>".
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"

using velmo::Logger;
using velmo::Options;

namespace {

struct LoggerTest : ::testing::Test {
    // Guards the captured lines because the sink can be called from a worker thread, as in the
    // thread-announcement test.
    std::mutex mutex;
    std::vector<std::string> lines;

    void SetUp() override {
        // Installed anew for each test and removed in TearDown, so a later test never writes into
        // a destroyed fixture's vector.
        velmo::platform::setSystemLogSink([this](std::string_view line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.emplace_back(line);
        });
        Logger::setLevel(velmo::LOG_WARNING);
        Logger::closeLogFile();
        Options::shared().clear();
    }
    void TearDown() override {
        velmo::platform::setSystemLogSink(nullptr);
        Logger::closeLogFile();
        Logger::setLevel(velmo::LOG_WARNING);
        Options::shared().clear();
    }
};

TEST_F(LoggerTest, ThresholdDropsBelowButScriptLinesAlwaysPass) {
    // The number is taken before the lines are cleared, so anything this thread emits on first use
    // is not among the lines checked.
    int n = Logger::threadNumber();
    lines.clear();
    Logger::log(velmo::LOG_INFO, "hidden %d", 1);
    // Arguments of a dropped message are never read: a bad pointer here would crash otherwise.
    Logger::log(velmo::LOG_DEBUG, "%s", reinterpret_cast<const char*>(16));
    EXPECT_TRUE(lines.empty());
    // Level 1 is JS:INFO, which is below the WARNING threshold, yet it is written: script lines
    // bypass the threshold.
    Logger::logJS(1, "from console.log");
    Logger::log(velmo::LOG_ERROR, "bad %s %d", "thing", 7);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ":" + std::to_string(n) + ":JS:INFO:from console.log");
    EXPECT_EQ(lines[1], ":" + std::to_string(n) + ":ERROR:bad thing 7");
    // Lowering the threshold to DEBUG makes native debug lines visible from the next call on.
    Logger::setLevel(velmo::LOG_DEBUG);
    Logger::log(velmo::LOG_DEBUG, "now visible");
    EXPECT_EQ(lines.back(), ":" + std::to_string(n) + ":DEBUG:now visible");
}

TEST_F(LoggerTest, LevelNames) {
    const char* expected[] = {"DEBUG",    "INFO",    "WARNING",    "ERROR",   "ALWAYS",
                              "JS:DEBUG", "JS:INFO", "JS:WARNING", "JS:ERROR"};
    // Indexes 0 to 4 are native levels and 5 to 8 are script levels, so logJS level js prints the
    // name at index 5 + js.
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(Logger::levelName(i), expected[i]);
    for (int js = 0; js < 4; ++js) {
        lines.clear();
        Logger::logJS(js, "x");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(std::string(":") + expected[5 + js] + ":x"), std::string::npos);
    }
}

TEST_F(LoggerTest, NewThreadAnnouncesItselfFirst) {
    Logger::threadNumber();
    lines.clear();
    // The worker's single log call yields three lines: its attach announcement, the message, and a
    // destroy announcement when the thread ends.
    std::thread worker([] { Logger::log(velmo::LOG_ERROR, "from worker"); });
    worker.join();
    ASSERT_GE(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, std::regex(R"(:(\d+):VelmoNative:thread_attached)"))) << lines[0];
    EXPECT_EQ(lines[1], ":" + m[1].str() + ":ERROR:from worker");
    EXPECT_EQ(lines.back(), ":" + m[1].str() + ":VelmoNative:thread_destroyed");
    // The worker was numbered after the main thread, so its number is larger: numbers rise in
    // order of first use.
    EXPECT_GT(std::stoi(m[1].str()), Logger::threadNumber());
}

TEST_F(LoggerTest, LongMessagesAreKeptWhole) {
    // 5000 characters, so a message longer than a fixed-size buffer must come out untruncated; the
    // check reads the last 5001 characters, the text plus "!".
    std::string big(5000, 'x');
    Logger::log(velmo::LOG_ERROR, "%s!", big.c_str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().size() - 5001), big + "!");
}

TEST_F(LoggerTest, FileSinkOnlyForExactlyTrue) {
    velmo::test::TempDir tmp;
    std::string work = tmp.path() + "/work/";
    // Only the exact string "true" enables the file, even though the boolean option getter would
    // accept "TRUE", "1" and "yes".
    for (const char* value : {"TRUE", "1", "yes", ""}) {
        Options::shared().set("logToFile", value);
        Logger::openLogFile(work, false);
        EXPECT_FALSE(Logger::fileSinkOn()) << "logToFile=\"" << value << "\"";
    }
    Options::shared().set("logToFile", "true");
    Logger::openLogFile(work, false);
    ASSERT_TRUE(Logger::fileSinkOn());
    // Outside debug mode the file sits at the work directory plus "log/log.txt".
    EXPECT_EQ(Logger::filePath(), work + "log/log.txt");
    Logger::log(velmo::LOG_WARNING, "to file %d", 3);
    // Below the WARNING threshold, so it reaches neither the console nor the file; the regex below
    // requires exactly two lines.
    Logger::log(velmo::LOG_INFO, "dropped");
    Logger::logJS(3, "js error");
    std::string text = velmo::test::fileContents(work + "log/log.txt");
    // File lines carry a millisecond timestamp in place of the console's thread-number prefix.
    std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]WARNING:to file 3\n)"
                    R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]JS:ERROR:js error\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    Logger::closeLogFile();
    EXPECT_FALSE(Logger::fileSinkOn());
    // Closing turns the sink off and empties the reported path.
    EXPECT_EQ(Logger::filePath(), "");
}

TEST_F(LoggerTest, DebugModeWritesATimeStampedFileUnderDocuments) {
    velmo::test::TempDir tmp;
    Options::shared().set("logToFile", "true");  // debug mode wins over the option
    Logger::openLogFile(tmp.path() + "/work/", true);
    ASSERT_TRUE(Logger::fileSinkOn());
    std::string path = Logger::filePath();
    std::string folder = velmo::getDocumentsDirectory() + "/games/log/";
    ASSERT_EQ(path.substr(0, folder.size()), folder);
    // In debug mode the name is the open time as YYYYMMDD_HH-MM-SS followed by "-log.txt", and the
    // given work directory is not used.
    EXPECT_TRUE(std::regex_match(path.substr(folder.size()), std::regex("\\d{8}_\\d{2}-\\d{2}-\\d{2}-log\\.txt")))
        << path;
    Logger::log(velmo::LOG_ERROR, "debug line");
    EXPECT_NE(velmo::test::fileContents(path).find("]ERROR:debug line\n"), std::string::npos);
}

TEST_F(LoggerTest, UnwritableLogFolderLosesLinesQuietly) {
    Options::shared().set("logToFile", "true");
    // The folder cannot be created, so the file never opens, yet the console sink keeps receiving
    // lines.
    Logger::openLogFile("/proc/velmo-no-such/", false);
    Logger::log(velmo::LOG_ERROR, "still on the console");
    EXPECT_EQ(lines.back().substr(lines.back().find(":ERROR:")), ":ERROR:still on the console");
}

// A script that throws every frame: its error lines are written once a second with a count,
// other levels as they come; the counts still open go out when the log closes, into the file too.
TEST_F(LoggerTest, ErrorsRepeatingEveryFrameCollapseToALineASecond) {
    // A stepped clock makes the one-second windows exact: each frame advances 20,000 µs, so 50
    // frames make one second.
    velmo::platform::SteppedClock clock;
    velmo::platform::Clock::setCurrent(&clock);
    velmo::test::TempDir tmp;
    Options::shared().set("logToFile", "true");
    Logger::openLogFile(tmp.path() + "/", false);
    Logger::threadNumber();
    lines.clear();
    // Each window writes its first error in full, counts the next 49, and writes the count when
    // the next window opens. The window opened at frame 100 holds frames 100 to 124, so its count
    // of 24 is written only by closeLogFile.
    for (int frame = 0; frame < 125; ++frame) {  // 2.5 seconds at 50 frames a second
        Logger::logJS(3, "unhandled error event");
        Logger::logRepeating(velmo::LOG_ERROR, "JS Error: %s", "Error: boom\n    at loop (game.js:1:63)");
        Logger::log(velmo::LOG_WARNING, "a warning");
        clock.advanceMicros(20000);
    }
    Logger::closeLogFile();
    // Puts the real clock back so later tests are not affected by the stepped one.
    velmo::platform::Clock::setCurrent(nullptr);

    std::vector<std::string> errors;
    size_t warnings = 0;
    for (const std::string& line : lines) {
        if (line.find(":WARNING:a warning") != std::string::npos)
            ++warnings;
        else
            errors.push_back(line.substr(line.find(':', 1) + 1));
    }
    EXPECT_EQ(warnings, 125u);
    // Frames 0, 50 and 100 open a window.
    const std::vector<std::string> expected = {
        "JS:ERROR:unhandled error event",
        "ERROR:JS Error: Error: boom\n    at loop (game.js:1:63)",
        "JS:ERROR:unhandled error event (repeated 49 times)",
        "ERROR:JS Error: Error: boom (repeated 49 times)",
        "JS:ERROR:unhandled error event",
        "ERROR:JS Error: Error: boom\n    at loop (game.js:1:63)",
        "JS:ERROR:unhandled error event (repeated 49 times)",
        "ERROR:JS Error: Error: boom (repeated 49 times)",
        "JS:ERROR:unhandled error event",
        "ERROR:JS Error: Error: boom\n    at loop (game.js:1:63)",
        "JS:ERROR:unhandled error event (repeated 24 times)",
        "ERROR:JS Error: Error: boom (repeated 24 times)",
    };
    EXPECT_EQ(errors, expected);
    std::string file = velmo::test::fileContents(tmp.path() + "/log/log.txt");
    // The count written at close also reaches the file, because the flush happens before the file
    // is closed.
    EXPECT_NE(file.find("]ERROR:JS Error: Error: boom (repeated 24 times)\n"), std::string::npos) << file;
}

TEST_F(LoggerTest, OnlyScriptErrorsOfTheSameLevelAndTextCountAsARepeat) {
    Logger::threadNumber();
    lines.clear();
    Logger::logRepeating(velmo::LOG_ERROR, "same");
    Logger::logJS(3, "same");                        // another level: written
    Logger::logRepeating(velmo::LOG_ERROR, "same ");  // another text: written
    Logger::logRepeating(velmo::LOG_ERROR, "same");   // a repeat: counted
    Logger::logJS(3, "same");                        // a repeat: counted
    for (int i = 0; i < 2; ++i) {
        Logger::log(velmo::LOG_ERROR, "native");  // the runtime's own lines: written each time
        Logger::logJS(1, "info");                 // console.log: written each time
    }
    // Seven lines: the first three calls, then two native ERROR lines and two JS:INFO lines; the
    // two exact repeats are only counted.
    ASSERT_EQ(lines.size(), 7u);
    Logger::flushRepeats();
    ASSERT_EQ(lines.size(), 9u);
    // flushRepeats writes one count line for each text and level that was repeated, here the
    // native ERROR count and then the JS:ERROR count.
    EXPECT_NE(lines[7].find(":ERROR:same (repeated 1 times)"), std::string::npos) << lines[7];
    EXPECT_NE(lines[8].find(":JS:ERROR:same (repeated 1 times)"), std::string::npos) << lines[8];
    // A repeating call below the threshold is dropped before any counting.
    Logger::logRepeating(velmo::LOG_INFO, "below the threshold");
    EXPECT_EQ(lines.size(), 9u);
}

}  // namespace
