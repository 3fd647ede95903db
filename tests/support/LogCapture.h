#pragma once
// Collects the runtime's log lines while it lives (it diverts the system log sink), for tests
// that check what was logged.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/SystemLog.h"

namespace velmo::test {

class LogCapture {
public:
    LogCapture() {
        platform::setSystemLogSink([this](std::string_view line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.emplace_back(line);
        });
    }
    ~LogCapture() { platform::setSystemLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many lines hold `text`.
    size_t count(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    bool contains(std::string_view text) { return count(text) != 0; }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace velmo::test
