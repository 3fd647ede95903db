#pragma once
// Stands where the shell stands on the ExternalInterface channel: registers handlers under the
// runtime's own message names and records each message as the channel announces it ("callnative",
// posted synchronously when the message finds its handler), in the order sent. The handlers
// themselves do nothing and stay registered (a later recorder replaces them).

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "runtime/core/ExternalInterface.h"

namespace velmo::test {

class ShellMessageRecorder {
public:
    using Message = std::pair<std::string, std::string>;
    using Sink = std::function<void(const std::string& name, const std::string& value)>;

    // The runtime's messages to the shell.
    static constexpr std::initializer_list<const char*> kRuntimeMessages = {
        "@onState", "@onError", "@onJSError", "@enableConsole", "@velmoGameStarted"};

    // Records into `messages`, and also hands each message to `sink` when one is given.
    explicit ShellMessageRecorder(Sink sink = nullptr,
                                  std::initializer_list<const char*> names = kRuntimeMessages)
        : sink(std::move(sink)) {
        for (const char* name : names)
            ExternalInterface::registerHandler(name, [](const std::string&) {});
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            ExternalInterface::kNotificationName, [this](const platform::Notification& n) {
                if (text(n, "op") != "callnative")
                    return;
                messages.emplace_back(text(n, "name"), text(n, "value"));
                if (this->sink)
                    this->sink(messages.back().first, messages.back().second);
            });
    }
    ~ShellMessageRecorder() {
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
    }
    ShellMessageRecorder(const ShellMessageRecorder&) = delete;
    ShellMessageRecorder& operator=(const ShellMessageRecorder&) = delete;

    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const Message& m : messages)
            n += m.first == name;
        return n;
    }

    std::vector<Message> messages;

private:
    static std::string text(const platform::Notification& n, const char* key) {
        auto it = n.userInfo.find(key);
        return it == n.userInfo.end() ? std::string() : it->second.asString();
    }

    Sink sink;
    platform::NotificationCenter::ObserverId observer = 0;
};

}  // namespace velmo::test
