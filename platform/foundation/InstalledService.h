#pragma once
// A process-wide service with one implementation chosen at start-up: the hosts (or a test) install
// one; until then, and again after the process reset that a host's stop runs, callers get the
// service's honest default, made on first use. The stand-ins for closed or platform services
// (the aggregation client, the font source) are reached this way. Main thread only.

#include <memory>
#include <utility>

#include "platform/foundation/ProcessReset.h"

namespace velmo::platform {

template <class Service, std::unique_ptr<Service> (*makeDefault)()>
class InstalledService {
public:
    // The installed service, or the default.
    static Service& get() {
        std::unique_ptr<Service>& service = slot();
        if (!service)
            service = makeDefault();
        return *service;
    }
    // The installed service, or the default once made; null before either (nothing is made).
    static Service* made() { return slot().get(); }
    // Makes `service` the process's; null goes back to the default.
    static void install(std::unique_ptr<Service> service) { slot() = std::move(service); }

private:
    static std::unique_ptr<Service>& slot() {
        static std::unique_ptr<Service> service;
        static const bool registered = ProcessReset::add([] { service.reset(); });
        (void)registered;
        return service;
    }
};

}  // namespace velmo::platform
