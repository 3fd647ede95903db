/*
 * Connects an installed MotionSource to the managers and heading providers whose updates run. A
 * process-wide registry holds the source and weak pointers to running subscriptions, while each
 * manager or provider owns its subscription by shared pointer. A delivery collects the live
 * subscriptions under the registry's mutex, then posts one closure per subscription to the main
 * queue outside the lock; each closure holds its subscription and checks its cancelled mark before
 * calling the handler. Stopping marks the subscription cancelled and drops the owner's reference,
 * so the registry entry expires and is pruned at the next delivery. The process reset empties the
 * registry.
 */
#include "platform/sensors/MotionManager.h"

#include <mutex>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"

namespace velmo::platform {

// A running update: the handler, until its stop marks it cancelled. Queued deliveries hold it
// and look at the mark when they run on the main thread.
struct MotionManager::Subscription {
    MotionKind kind;
    Handler handler;
    // Set by a stop and read by the queued closures; both run on the main thread, so a plain bool
    // is enough.
    bool cancelled = false;
};

struct HeadingProvider::Subscription {
    Handler handler;
    bool cancelled = false;
};

namespace {

// The running subscriptions, reachable from any thread that delivers.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<MotionSource> source;
    // Weak, so a stopped or destroyed owner's subscription disappears from delivery without the
    // registry being told.
    std::vector<std::weak_ptr<MotionManager::Subscription>> motion;
    std::vector<std::weak_ptr<HeadingProvider::Subscription>> heading;
};

Registry& registry() {
    static Registry r;
    // A static local: the reset hook is added once, on the first call, and C++ makes that first
    // initialisation happen on one thread only.
    static const bool registered = ProcessReset::add([] {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.source.reset();
        r.motion.clear();
        r.heading.clear();
    });
    (void)registered;
    return r;
}

// Removes expired entries from the list in place and returns strong references to the rest; the
// caller must hold the registry's mutex. For three entries with one expired, the list shrinks to
// two and two pointers come back.
template <class T>
std::vector<std::shared_ptr<T>> live(std::vector<std::weak_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> out;
    std::erase_if(list, [&](const std::weak_ptr<T>& w) {
        std::shared_ptr<T> s = w.lock();
        if (!s)
            return true;
        out.push_back(std::move(s));
        return false;
    });
    return out;
}

void post(MotionKind kind, const MotionReading* reading, const std::string& error) {
    Registry& r = registry();
    std::vector<std::shared_ptr<MotionManager::Subscription>> targets;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto& s : live(r.motion)) {
            if (s->kind == kind)
                targets.push_back(std::move(s));
        }
    }
    // A null reading marks a failure; the handler then gets null and the description.
    bool failed = !reading;
    // The reading is copied into each closure because the caller's object may be gone by the time
    // the main queue runs it.
    MotionReading value = reading ? *reading : MotionReading();
    for (auto& target : targets) {
        MainQueue::post([target, failed, value, error] {
            if (target->cancelled)
                return;
            target->handler(failed ? nullptr : &value, error);
        });
    }
}

}  // namespace

MotionSource* MotionSource::installed() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.source.get();
}

void MotionSource::install(std::shared_ptr<MotionSource> source) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.source = std::move(source);
}

void MotionSource::deliver(MotionKind kind, const MotionReading& reading) {
    post(kind, &reading, std::string());
}

void MotionSource::fail(MotionKind kind, const std::string& description) {
    post(kind, nullptr, description);
}

void MotionSource::deliverHeading(const HeadingReading& heading) {
    Registry& r = registry();
    std::vector<std::shared_ptr<HeadingProvider::Subscription>> targets;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Every live heading subscription receives the heading; there is no kind to filter by.
        targets = live(r.heading);
    }
    for (auto& target : targets) {
        MainQueue::post([target, heading] {
            if (!target->cancelled)
                target->handler(heading);
        });
    }
}

// ---- MotionManager ----------------------------------------------------------------------------

MotionManager::MotionManager() = default;

// Stopping every kind cancels readings already queued, so none reaches a handler after its manager
// is gone.
MotionManager::~MotionManager() {
    for (int i = 0; i < kMotionKindCount; ++i)
        stopUpdates(MotionKind(i));
}

bool MotionManager::isAvailable(MotionKind kind) const {
    MotionSource* source = MotionSource::installed();
    return source && source->isAvailable(kind);
}

bool MotionManager::isActive(MotionKind kind) const {
    return running[int(kind)] != nullptr;
}

void MotionManager::startUpdates(MotionKind kind, Handler handler) {
    // Returns before anything is counted, so startCount only grows for starts that actually ran.
    if (!isAvailable(kind) || !handler)
        return;
    // Cancels the previous subscription first, so readings queued for the old handler are dropped.
    // Two starts of the gyroscope leave one live subscription and a startCount of 2.
    stopUpdates(kind);
    auto subscription = std::make_shared<Subscription>(Subscription{kind, std::move(handler)});
    running[int(kind)] = subscription;
    ++starts[int(kind)];
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.motion.push_back(subscription);
}

void MotionManager::stopUpdates(MotionKind kind) {
    // Binds by reference so the reset below clears the stored slot itself, not a copy.
    if (std::shared_ptr<Subscription>& s = running[int(kind)]) {
        s->cancelled = true;
        s.reset();
    }
}

// ---- HeadingProvider --------------------------------------------------------------------------

HeadingProvider::HeadingProvider() = default;

HeadingProvider::~HeadingProvider() {
    stopUpdatingHeading();
}

bool HeadingProvider::headingAvailable() {
    MotionSource* source = MotionSource::installed();
    return source && source->isHeadingAvailable();
}

void HeadingProvider::startUpdatingHeading(Handler handler) {
    if (!headingAvailable() || !handler)
        return;
    // As with the motion kinds, a second start cancels the first handler's queued headings before
    // the new one is registered.
    stopUpdatingHeading();
    running = std::make_shared<Subscription>(Subscription{std::move(handler)});
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.heading.push_back(running);
}

void HeadingProvider::stopUpdatingHeading() {
    if (running) {
        running->cancelled = true;
        running.reset();
    }
}

bool HeadingProvider::isUpdating() const {
    return running != nullptr;
}

}  // namespace velmo::platform
