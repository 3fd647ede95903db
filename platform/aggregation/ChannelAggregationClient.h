#pragma once
// An aggregation client over a channel adapter, written from what the adapter's side relies on:
// it stands for the closed client and cannot match that client's own class, selector and
// notification names, its server checks or its error mapping. What it does:
//   - start: reads the bundle's channel configuration file, makes the adapter by its class name
//     ("ChannelAdapter"), observes the adapter's four notices and starts the adapter, then
//     answers with its own init-finished notification ("error" 0, or -1 when the adapter is
//     missing or reports a failure);
//   - login: the adapter's login notice is read at once (userId, userNick, sessionId); there is
//     no client server here, so the login is accepted as it is: the adapter hears updateUserId:,
//     updateUserNick: and updateUserDict:, and the shell hears login with "user_token" = the
//     session id;
//   - payment: a client order id ("<product key>-<n>"), updatePayDict: {"order_id"} and
//     buyOrderId:productInfo:roleInfo: with the game's order id as productOrderID; the adapter's
//     "error" 0 stays 0, -31 (failed) becomes -400 and -32 (cancelled) -401, our own mapping;
//   - channelType is the adapter's channelCode as an integer; getConfigValue reads the file.
// Optional selectors (tool bar, life-cycle events) go to the adapter only when it answers them.
// Its own notifications go out from the main queue after the call returns (AggregationClient.h).
// Main thread.

#include <vector>

#include "platform/aggregation/AggregationClient.h"
#include "platform/aggregation/ChannelAdapterInterface.h"
#include "platform/foundation/NotificationCenter.h"

namespace velmo::platform {

class ChannelAggregationClient final : public AggregationClient {
public:
    // The setting and value with which a host chooses this client.
    static constexpr const char* kSetting = "aggregation.client";
    static constexpr const char* kSettingValue = "channel";

    ChannelAggregationClient() = default;
    ~ChannelAggregationClient() override;

    void initWithConfig(const AggregationInitConfig& config, const Value::Dictionary& launchOptions) override;
    void applicationWillResignActive() override { optional("applicationWillResignActive:"); }
    void applicationDidEnterBackground() override { optional("applicationDidEnterBackground:"); }
    void applicationWillEnterForeground() override { optional("applicationWillEnterForeground:"); }
    void applicationDidBecomeActive() override { optional("applicationDidBecomeActive:"); }
    void applicationWillTerminate() override { optional("applicationWillTerminate:"); }
    void openURL(const std::string& url, const std::string& sourceApplication, const Value::Dictionary& options) override;
    void login() override;
    void logout() override;
    void updateRoleInfo(const AggregationRoleInfo& role, bool isCreate) override;
    void payOrderInfo(const AggregationOrderInfo& order, const AggregationRoleInfo& role) override;
    void showToolBar(bool visible) override { optional("showToolBar:"); }
    void hideToolBar() override { optional("hideToolBar"); }
    std::string userId() const override { return signedInId; }
    std::string userNick() const override { return signedInNick; }
    int channelType() const override;
    std::optional<std::string> getConfigValue(const std::string& key) const override;

    // The recharge "error" the shell hears for the adapter's.
    static int shellRechargeError(int64_t adapterError);

private:
    // An optional selector: asked, and (none being answered by the adapters here) dropped.
    void optional(const char* selector) const;
    void observe(const char* name, void (ChannelAggregationClient::*handler)(const Notification&));
    void onAdapterInit(const Notification& n);
    void onAdapterLogin(const Notification& n);
    void onAdapterLogout(const Notification& n);
    void onAdapterRecharge(const Notification& n);

    ChannelAdapterInterface* adapter = nullptr;
    Value::Dictionary configuration;
    std::vector<NotificationCenter::ObserverId> observers;
    std::string productKey;
    uint64_t orders = 0;
    std::string signedInId, signedInNick;
};

}  // namespace velmo::platform
