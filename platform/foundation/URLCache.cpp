/*
 * Keeps the one shared URLCache value in a function-local static, which ProcessReset puts back to
 * its defaults once the first use has registered it.
 */
#include "platform/foundation/URLCache.h"

#include "platform/foundation/ProcessReset.h"

namespace velmo::platform {

namespace {

URLCache& current() {
    static URLCache cache;
    static const bool registered = ProcessReset::add([] { cache = URLCache(); });
    (void)registered;
    return cache;
}

}  // namespace

const URLCache& URLCache::shared() {
    return current();
}

void URLCache::setShared(URLCache cache) {
    current() = std::move(cache);
}

}  // namespace velmo::platform
