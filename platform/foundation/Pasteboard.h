#pragma once
// Stands for UIPasteboard's general pasteboard, strings only. By default it is a pasteboard of
// this process alone: what the game puts there it can read back, but it is not the desktop's
// clipboard and nothing outside the process sees it. A host that reaches the desktop's clipboard
// (the SDL host) installs a backend, and every read and write then goes there. Leaves out images,
// URLs, items and change counts. Thread-safe.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velmo::platform {

class Pasteboard {
public:
    // Reads the backend's text (nothing when it holds none); writes text and reports success.
    struct Backend {
        std::function<std::optional<std::string>()> read;
        std::function<bool(const std::string&)> write;
    };

    // The general pasteboard; it always exists here.
    static Pasteboard& general();

    // Whether the pasteboard holds a string.
    bool hasStrings() const;
    // The pasteboard's string; nothing when it holds none.
    std::optional<std::string> string() const;
    // Replaces the pasteboard's contents; false when the backend refused.
    bool setString(const std::string& text);

    // Installs a backend (both functions set), or restores the in-process store (empty Backend).
    void setBackend(Backend backend);

private:
    Pasteboard() = default;

    mutable std::mutex mutex;
    std::optional<std::string> text;
    Backend backend;
};

}  // namespace velmo::platform
