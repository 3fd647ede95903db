/*
 * Keeps one list of added links and fires them when the host calls displayDidRefresh: addToRunLoop
 * registers a link once, each frame counts frames per link and calls the targets that are due,
 * then drops links that are gone or invalidated.
 */
#include "platform/uikit/CADisplayLink.h"

#include <algorithm>
#include <vector>

namespace velmo::platform {

namespace {

// The run loop's links; weak, so a link dropped by its owner simply stops.
std::vector<std::weak_ptr<CADisplayLink>>& runLoop() {
    static std::vector<std::weak_ptr<CADisplayLink>> links;
    return links;
}

}  // namespace

std::shared_ptr<CADisplayLink> CADisplayLink::create(Target target) {
    return std::shared_ptr<CADisplayLink>(new CADisplayLink(std::move(target)));
}

CADisplayLink::~CADisplayLink() = default;

void CADisplayLink::addToRunLoop() {
    if (!valid || added)
        return;
    added = true;
    // weak_from_this works because create always puts the link in a shared_ptr; the list never
    // keeps a link alive.
    runLoop().push_back(weak_from_this());
}

void CADisplayLink::invalidate() {
    valid = false;
}

void CADisplayLink::displayDidRefresh(double timestamp) {
    auto& links = runLoop();
    // Targets may add or invalidate links: walk a copy of what is there now.
    std::vector<std::shared_ptr<CADisplayLink>> walk;
    walk.reserve(links.size());
    for (auto& weak : links) {
        // A link added by a target during this frame is not in the copy, so it first counts frames
        // on the next call.
        if (auto link = weak.lock(); link && link->valid)
            walk.push_back(std::move(link));
    }
    for (auto& link : walk) {
        if (!link->valid)
            continue;
        // With frameInterval 2, the first frame raises framesSeen to 1 and is skipped; the second
        // reaches 2, fires and restarts the count.
        if (++link->framesSeen < link->frameInterval)
            continue;
        link->framesSeen = 0;
        link->frameTime = timestamp;
        link->target(*link);
    }
    // Pruning after the walk also drops links invalidated inside targets.
    links.erase(std::remove_if(links.begin(), links.end(),
                               [](const std::weak_ptr<CADisplayLink>& weak) {
                                   auto link = weak.lock();
                                   return !link || !link->valid;
                               }),
                links.end());
}

size_t CADisplayLink::activeCount() {
    size_t count = 0;
    for (auto& weak : runLoop()) {
        if (auto link = weak.lock(); link && link->valid)
            ++count;
    }
    return count;
}

}  // namespace velmo::platform
