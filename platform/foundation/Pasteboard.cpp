/*
 * Reads and writes one string, either in the in-process optional or, once a backend with both
 * functions is installed, through that backend. The mutex serialises every access, the backend
 * calls included.
 */
#include "platform/foundation/Pasteboard.h"

#include <utility>

namespace velmo::platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard* board = new Pasteboard;
    return *board;
}

bool Pasteboard::hasStrings() const {
    return string().has_value();
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard<std::mutex> lock(mutex);
    return backend.read ? backend.read() : text;
}

bool Pasteboard::setString(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (backend.write)
        return backend.write(value);
    text = value;
    return true;
}

void Pasteboard::setBackend(Backend replacement) {
    std::lock_guard<std::mutex> lock(mutex);
    // A backend missing either function clears any installed one rather than being half used.
    if (replacement.read && replacement.write)
        backend = std::move(replacement);
    else
        backend = Backend{};
}

}  // namespace velmo::platform
