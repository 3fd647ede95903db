#include "app/ShellTranscript.h"

#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Value.h"
#include "runtime/core/ExternalInterface.h"

namespace velmo {

ShellTranscript::ShellTranscript(const std::string& path) {
    file = fopen(path.c_str(), "w");
    if (!file) {
        platform::systemLog("ShellTranscript: cannot write %s", path.c_str());
        return;
    }
    observer = platform::NotificationCenter::defaultCenter().addObserver(
        ExternalInterface::kNotificationName, [this](const platform::Notification& n) {
            auto text = [&](const char* key) {
                auto it = n.userInfo.find(key);
                return it == n.userInfo.end() ? std::string() : it->second.asString();
            };
            write(text("op"), text("name"), text("value"), true);
        });
}

ShellTranscript::~ShellTranscript() {
    if (observer)
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
    if (file)
        fclose(file);
}

void ShellTranscript::logLine(std::string_view line) {
    write("log", "", line, false);
}

void ShellTranscript::hostEvent(std::string_view name, std::string_view value) {
    write("host", name, value, true);
}

void ShellTranscript::write(std::string_view op, std::string_view name, std::string_view value, bool withName) {
    platform::Value::Dictionary entry{{"op", op}, {"value", ExternalInterface::valueForLog(value)}};
    if (withName)
        entry.emplace("name", name);
    std::string line = platform::Value(std::move(entry)).toJson();
    line.push_back('\n');
    std::lock_guard<std::mutex> lock(mutex);
    if (!file)
        return;
    fwrite(line.data(), 1, line.size(), file);
    fflush(file);  // a run that ends abruptly still leaves what happened until then
}

}  // namespace velmo
