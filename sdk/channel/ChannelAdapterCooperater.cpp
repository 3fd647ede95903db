/*
 * Keeps the adapter's session as one lazily made instance and copies a login payload's ids and
 * state into it, either silently or with the payload's notice posted after the fields are written.
 */
#include "sdk/channel/ChannelAdapterCooperater.h"

#include "platform/foundation/ProcessReset.h"

namespace velmo::sdk {

ChannelAdapterCooperater& ChannelAdapterCooperater::defaultCooperater() {
    static ChannelAdapterCooperater cooperater;
    // Registered once, together with the static: a process reset assigns a freshly built
    // cooperater, so every field returns to its default.
    static const bool registered = platform::ProcessReset::add([] { cooperater = ChannelAdapterCooperater(); });
    (void)registered;
    return cooperater;
}

void ChannelAdapterCooperater::updateLoginInfo(const ChannelLoginNotifyInfo& info) {
    userId = info.uid;
    userNick = info.userNick;
    sessionId = info.sessionId;
    isLogin = info.state == 1;
}

void ChannelAdapterCooperater::loginStateChange(const ChannelLoginNotifyInfo& info) {
    if (info.state != 1 && info.state != 2)
        return;
    isLogin = info.state == 1;
    userNick = info.userNick;
    userId = info.uid;
    sessionId = info.sessionId;
    info.post();
}

}  // namespace velmo::sdk
