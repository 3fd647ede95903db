#pragma once
// Collects the system log's lines (NSLog lines and the runtime's console lines) for one test, and
// restores standard error when it goes.

#include <algorithm>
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
            captured.emplace_back(line);
        });
    }
    ~LogCapture() { platform::setSystemLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return captured;
    }
    // Lines holding `text` anywhere.
    size_t count(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex);
        return size_t(std::count_if(captured.begin(), captured.end(),
                                    [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    bool contains(std::string_view text) { return count(text) > 0; }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        captured.clear();
    }

private:
    std::mutex mutex;
    std::vector<std::string> captured;
};

}  // namespace velmo::test
