/*
 * Writes the ExternalInterface channel's notifications and ShellHost's events to a file, one JSON
 * line each, through two observers added in the constructor and removed in the destructor. Every
 * line, whether it comes from an observer, logLine or hostEvent, passes through write, which reads
 * the frame under the mutex and flushes. A failed write or close sticks in `failed`, which close
 * reports.
 */
#include "app/ShellTranscript.h"

#include "app/ShellHost.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Value.h"
#include "runtime/core/ExternalInterface.h"

namespace velmo {

ShellTranscript::ShellTranscript(const std::string& path) {
    file = fopen(path.c_str(), "w");
    // When the file cannot be opened no observer is added, so both ids stay 0 and the destructor
    // removes nothing.
    if (!file) {
        platform::systemLog("ShellTranscript: cannot write %s", path.c_str());
        return;
    }
    // A missing key records an empty string, not "(null)".
    auto text = [](const platform::Notification& n, const char* key) {
        auto it = n.userInfo.find(key);
        return it == n.userInfo.end() ? std::string() : it->second.asString();
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    observer = center.addObserver(ExternalInterface::kNotificationName, [this, text](const platform::Notification& n) {
        // The line's op is the notification's own "op" member.
        write(text(n, "op"), text(n, "name"), text(n, "value"), true);
    });
    hostObserver = center.addObserver(ShellHost::kEventNotification, [this, text](const platform::Notification& n) {
        hostEvent(text(n, "name"), text(n, "value"));
    });
}

ShellTranscript::~ShellTranscript() {
    // Observers go first, so no later notification reaches this object while the file closes.
    if (observer)
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
    if (hostObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(hostObserver);
    close();
}

bool ShellTranscript::close() {
    std::lock_guard<std::mutex> lock(mutex);
    // The file is nulled whether or not fclose fails, so a second close only repeats the first
    // result.
    if (file && fclose(file) != 0)
        failed = true;
    file = nullptr;
    return !failed;
}

void ShellTranscript::logLine(std::string_view line) {
    write("log", "", line, false);
}

void ShellTranscript::hostEvent(std::string_view name, std::string_view value) {
    write("host", name, value, true);
}

void ShellTranscript::setFrame(int value) {
    std::lock_guard<std::mutex> lock(mutex);
    frame = value;
}

void ShellTranscript::write(std::string_view op, std::string_view name, std::string_view value, bool withName) {
    // The entry is built before the lock; only the frame, which setFrame may change from another
    // thread, is read under it.
    platform::Value::Dictionary entry{{"op", op}, {"value", ExternalInterface::valueForLog(value)}};
    if (withName)
        entry.emplace("name", name);
    std::lock_guard<std::mutex> lock(mutex);
    // -1 until setFrame is called; any negative value set later leaves the frame out again.
    if (frame >= 0)
        entry.emplace("frame", frame);
    std::string line = platform::Value(std::move(entry)).toJson();
    line.push_back('\n');
    // After close, or when the open failed, the line is built and then dropped.
    if (!file)
        return;
    // A run that ends abruptly still leaves what happened until then (the flush); a line that
    // does not reach the file makes the transcript failed.
    if (fwrite(line.data(), 1, line.size(), file) != line.size() || fflush(file) != 0)
        failed = true;
}

}  // namespace velmo
