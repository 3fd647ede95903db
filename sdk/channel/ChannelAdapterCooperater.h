#pragma once
// The adapter's session: the configuration the client handed over, who is signed in, and the
// last order. loginStateChange: writes the session first and posts after, because the client
// reads userId, userNick and sessionId back inside its notice handler. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/aggregation/ChannelAdapterInterface.h"
#include "platform/foundation/Value.h"
#include "sdk/channel/ChannelNotifyInfo.h"

namespace velmo::sdk {

class ChannelAdapterCooperater {
public:
    // The singleton, made on first call (put back by the process reset).
    static ChannelAdapterCooperater& defaultCooperater();

    // State 1 signs in, 2 signs out (each storing the payload's ids and posting its notice); any
    // other state does nothing at all.
    void loginStateChange(const ChannelLoginNotifyInfo& info);
    // The ids and isLogin of the payload, without a notice.
    void updateLoginInfo(const ChannelLoginNotifyInfo& info);

    platform::Value::Dictionary channelCfgDic;
    std::string orderId;
    platform::Value::Dictionary userExtInfo;
    std::optional<platform::ChannelProductInfo> productInfo;
    std::optional<platform::ChannelRoleInfo> roleInfo;
    bool isLogin = false;
    bool isOnLogin = false;
    std::string userId, userNick, sessionId;
    platform::Value::Dictionary userDict;
    platform::Value::Dictionary payDict;
};

}  // namespace velmo::sdk
