/*
 * Keeps the adapter's flag holder as one lazily made instance; a process reset assigns a
 * default-built helper through the lambda registered on first call.
 */
#include "sdk/channel/ChannelAdapterHelper.h"

#include "platform/foundation/ProcessReset.h"

namespace velmo::sdk {

ChannelAdapterHelper& ChannelAdapterHelper::sharedInstance() {
    static ChannelAdapterHelper helper;
    static const bool registered = platform::ProcessReset::add([] { helper = ChannelAdapterHelper(); });
    (void)registered;
    return helper;
}

}  // namespace velmo::sdk
