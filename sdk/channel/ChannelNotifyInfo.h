#pragma once
// The payloads of the adapter's four notices and how each is posted: the name from its state, the
// user information from its values ("error" as a 32-bit number), no sender object. Posting is
// synchronous, on NotificationCenter::defaultCenter(). Main thread.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

struct ChannelInitNotifyInfo {
    int64_t state = 1;
    std::string message = "init message";

    // Both give state 1 and "init message".
    static ChannelInitNotifyInfo info() { return {}; }
    static ChannelInitNotifyInfo successInfo() { return {}; }
    const char* getNotifyName() const;
    // {"error": 0, "msg": "channel init success"} for state 1; -1 and "channel init fail" else.
    platform::Value::Dictionary getNotifyDic() const;
    void post() const;
};

struct ChannelLoginNotifyInfo {
    int64_t state = 1;  // 1 login, 2 logout
    std::string uid, userNick, sessionId, message;

    // State 1 (or 2) with the three ids empty.
    static ChannelLoginNotifyInfo info() { return {}; }
    static ChannelLoginNotifyInfo zhuxiaoInfo() { return {2, "", "", "", ""}; }
    // The login notice for state 1, the logout notice for any other.
    const char* getNotifyName() const;
    // Login: {"error": 0, "msg": "login success"} with "userId" and "sessionId" when not empty;
    // logout: {"error": 0, "msg": "logout"}.
    platform::Value::Dictionary getNotifyDic() const;
    void post() const;
};

struct ChannelRechargeNotiInfo {
    int64_t state = 1;  // 1 paid, 2 cancelled, 3 failed
    std::string message = "recharge message";
    std::string packageOrderID, cpOrderID, channelSDKOrderID;

    static ChannelRechargeNotiInfo info() { return {}; }
    const char* getNotifyName() const;
    // "error" 0 for state 1, -32 for state 2, -31 for any other.
    platform::Value::Dictionary getNotifyDic() const;
    void post() const;
};

}  // namespace velmo::sdk
