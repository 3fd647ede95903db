/*
 * Builds each notice's name and user information from its payload's state and posts them through
 * one helper to the default notification center. The init and recharge names are fixed, and the
 * login payload picks the login or logout name by its state.
 */
#include "sdk/channel/ChannelNotifyInfo.h"

#include "platform/aggregation/ChannelAdapterInterface.h"
#include "platform/foundation/NotificationCenter.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// Shared by all three post methods; no sender object is passed.
void postNotice(const char* name, Value::Dictionary userInfo) {
    platform::NotificationCenter::defaultCenter().post(name, std::move(userInfo));
}

}  // namespace

const char* ChannelInitNotifyInfo::getNotifyName() const {
    return platform::kChannelInitDidFinishedNotification;
}

Value::Dictionary ChannelInitNotifyInfo::getNotifyDic() const {
    if (state == 1)
        return {{"error", 0}, {"msg", "channel init success"}};
    return {{"error", -1}, {"msg", "channel init fail"}};
}

void ChannelInitNotifyInfo::post() const {
    postNotice(getNotifyName(), getNotifyDic());
}

const char* ChannelLoginNotifyInfo::getNotifyName() const {
    return state == 1 ? platform::kChannelLoginNotification : platform::kChannelLogoutNotification;
}

Value::Dictionary ChannelLoginNotifyInfo::getNotifyDic() const {
    // Any state other than 1, including 2 or 0, gives the logout dictionary without ids.
    if (state != 1)
        return {{"error", 0}, {"msg", "logout"}};
    Value::Dictionary info{{"error", 0}, {"msg", "login success"}};
    // Empty ids are left out, so a login with an empty uid and session carries only "error" and
    // "msg".
    if (!uid.empty())
        info.emplace("userId", uid);
    if (!sessionId.empty())
        info.emplace("sessionId", sessionId);
    return info;
}

void ChannelLoginNotifyInfo::post() const {
    postNotice(getNotifyName(), getNotifyDic());
}

const char* ChannelRechargeNotiInfo::getNotifyName() const {
    return platform::kChannelRechargeResultNotification;
}

Value::Dictionary ChannelRechargeNotiInfo::getNotifyDic() const {
    // Example: state 1 gives 0, state 2 gives -32, and state 3 or 0 gives -31.
    int error = state == 1 ? 0 : state == 2 ? -32 : -31;
    return {{"msg", message},
            {"orderId", packageOrderID},
            {"cpOrderId", cpOrderID},
            {"sdkOrderId", channelSDKOrderID},
            {"error", error}};
}

void ChannelRechargeNotiInfo::post() const {
    postNotice(getNotifyName(), getNotifyDic());
}

}  // namespace velmo::sdk
