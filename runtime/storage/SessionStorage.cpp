#include "runtime/storage/SessionStorage.h"

#include <memory>

#include "platform/foundation/ProcessReset.h"

namespace velmo {

namespace {

// Maps by identifier, each behind its own pointer so that a map's address outlives the registry's
// rehashing (the storage system keeps the current one).
std::unordered_map<std::string, std::unique_ptr<SessionStorage>>& sessionRegistry() {
    static std::unordered_map<std::string, std::unique_ptr<SessionStorage>> maps;
    static const bool registered = platform::ProcessReset::add([] { maps.clear(); });
    (void)registered;
    return maps;
}

}  // namespace

SessionStorage& SessionStorageRegistry::mapFor(const std::string& identifier) {
    std::unique_ptr<SessionStorage>& slot = sessionRegistry()[identifier];
    if (!slot) {
        slot = std::make_unique<SessionStorage>();
        slot->items.max_load_factor(1.0f);
    }
    return *slot;
}

size_t SessionStorageRegistry::count() {
    return sessionRegistry().size();
}

}  // namespace velmo
