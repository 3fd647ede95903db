#pragma once
// Stands for NSNotificationCenter: named notifications with a user-info dictionary, posted to
// the observers of that name (or of every name), synchronously on the posting thread, in the
// order the observers were added. Keeps block observers (addObserverForName:object:queue:
// usingBlock: without a queue) and removal by the token that adding returned. The sender object
// travels as an opaque pointer for the observer to compare; the filter by it and delivery on a
// queue are left out (an observer that needs the main thread posts to MainQueue itself).
//
// An observer removed while a notification is being delivered is not called after the removal
// returns on that thread; one added during a delivery first hears the next post. Thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace velmo::platform {

struct Notification {
    std::string name;
    Value::Dictionary userInfo;
    const void* object = nullptr;  // the sender, when the poster names one
};

class NotificationCenter {
public:
    using ObserverId = uint64_t;
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes notifications of `name`, or every notification when the name is empty. Returns
    // the token for removeObserver (never 0).
    ObserverId addObserver(const std::string& name, Block block);
    // Unknown or already removed tokens are ignored.
    void removeObserver(ObserverId id);
    void post(const std::string& name, Value::Dictionary userInfo = {}, const void* object = nullptr);

private:
    struct Entry;
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    ObserverId nextId = 1;
};

}  // namespace velmo::platform
