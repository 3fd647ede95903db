// The resource-request group of the native API: loading, fetching and reading resources through
// the network manager and the resource locator. Not wired yet: until the network manager joins,
// no request is made and no callback is ever called; the requests answer -1 (no running
// download) when they have a callbacks object, as a request answered locally would.

#include "runtime/script/VelmoNative.h"

namespace velmo {

void VelmoNative::loadResource(const std::string&, CoreObject*) {}

int32_t VelmoNative::loadResourceEx(const std::string&, const std::string&, const std::string&,
                                    const ScriptValue&, bool, CoreObject*, uint32_t) {
    return -1;
}

void VelmoNative::loadResourceSync(const std::string&, const std::string&, const std::string&,
                                   const ScriptValue&, bool, CoreObject*, uint32_t) {}

int32_t VelmoNative::httpRequest(const std::string&, const std::string&, const std::string&,
                                 const ScriptValue&, bool, CoreObject*, uint32_t) {
    return -1;
}

void VelmoNative::abortNetworkTask(int32_t) {}
void VelmoNative::readResource(const std::string&, CoreObject*, int32_t, bool) {}

}  // namespace velmo
