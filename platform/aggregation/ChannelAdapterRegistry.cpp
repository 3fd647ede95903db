/*
 * Keeps a process-wide table from class name to a function yielding that class's default channel
 * adapter, which the aggregation client looks up by name when it starts.
 */
#include <map>

#include "platform/aggregation/ChannelAdapterInterface.h"

namespace velmo::platform {

namespace {

// Classes are registered for the process (as classes are loaded): no reset.
std::map<std::string, ChannelAdapterRegistry::DefaultChannel, std::less<>>& classes() {
    static std::map<std::string, ChannelAdapterRegistry::DefaultChannel, std::less<>> table;
    return table;
}

}  // namespace

void ChannelAdapterRegistry::registerClass(const std::string& className, DefaultChannel defaultChannel) {
    // An empty function unregisters the name; registering a name again replaces its function.
    if (defaultChannel)
        classes().insert_or_assign(className, defaultChannel);
    else
        classes().erase(className);
}

ChannelAdapterInterface* ChannelAdapterRegistry::defaultChannel(const std::string& className) {
    auto it = classes().find(className);
    return it == classes().end() ? nullptr : &it->second();
}

}  // namespace velmo::platform
