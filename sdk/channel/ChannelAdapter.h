#pragma once
// The channel adapter: the only door from the aggregation client into the SDK. The client makes
// it by its class name ("ChannelAdapter", registered by registerChannelAdapter), calls it as
// ChannelAdapterInterface says, and hears its answers as four notices posted synchronously
// (ChannelNotifyInfo.h). Its answers:
//   - start: the configuration is kept, the SDK starts (QxplSDK::didFinishLaunching) and the
//     init notice reports success at once, whatever the SDK's start-up later finds;
//   - login: one login window at a time; the window's success becomes the login notice (uid and
//     nick the user name, session id the sign); a user-centre logout (-9) becomes the logout
//     notice without another LoginOut; other failures are left to the window, and a forced
//     update (-10) leaves every later login without effect until the process ends;
//   - pay: the amount as "%.2f", the client's order id as attach; every failure is "error" -31;
//   - channelCode: the handed-over configuration's "channel_type", else the bundle file's, else
//     "977" when the file gives nothing.
// Main thread.

#include <optional>
#include <string>

#include "platform/aggregation/ChannelAdapterInterface.h"

namespace velmo::sdk {

using platform::ChannelProductInfo;
using platform::ChannelRoleInfo;

// Makes "ChannelAdapter" known to the aggregation client by name.
void registerChannelAdapter();

class ChannelAdapter final : public platform::ChannelAdapterInterface {
public:
    static constexpr const char* kChannelName = "斯沃克_iOS";
    static constexpr const char* kChannelVersion = "3.2";
    static constexpr const char* kFrameworkVersion = "v1";
    static constexpr const char* kDefaultChannelCode = "977";

    // The one adapter of the process (made on first call; its state is the cooperater's and the
    // helper's, which the process reset puts back).
    static ChannelAdapter& defaultChannel();

    int initWithDictionary(const platform::Value::Dictionary& config, const platform::Value::Dictionary& launchOptions) override;
    std::string channelVersion() const override { return kChannelVersion; }
    platform::Value channelCode() const override;
    std::string channelName() const override { return kChannelName; }
    std::string frameworkVersion() const override { return kFrameworkVersion; }
    int loginCheckLevel() const override { return 1; }
    std::string appId() const { return ""; }
    std::string appKey() const { return ""; }
    std::string appName() const { return ""; }

    int login() override;
    int logout() override;
    int isLogined(const std::function<void(bool)>& block) const override;
    std::string userId() const override;
    std::string userNick() const override;
    std::string sessionId() const override;
    void updateUserId(const platform::Value& userId) override;
    void updateUserNick(const platform::Value& userNick) override;
    void updateUserDict(const platform::Value::Dictionary& userDict) override;
    platform::Value::Dictionary realNameInfo() const override;

    void updateRoleInfoWith(const ChannelRoleInfo& role, bool isCreate) override;
    void updateRoleInfoWith(const ChannelRoleInfo& role) { updateRoleInfoWith(role, false); }
    void updatePayDict(const platform::Value::Dictionary& payDict) override;
    int buyOrderId(const std::string& orderId, const ChannelProductInfo& product, const ChannelRoleInfo& role) override;

    // The URL category.
    int openURLFromSource(const std::string& url, const std::string& sourceApplication) override;
    int openURL(const std::string& url) override;
    int openURLWithOptions(const std::string& url, const platform::Value::Dictionary& options) override;
    uint32_t supportedInterfaceOrientationsForWindow() const override;

    // The bundle's configuration file (ChannelConfigFile.h).
    static platform::Value::Dictionary findConfigDict();
    // DES128DecryptData:withKey:
    static std::optional<std::string> DES128DecryptData(std::string_view data, std::string_view key);
    // "a=1&b=2" as {"a": "1", "b": "2"}: each piece's last "=" part is the value of its first.
    static platform::Value::Dictionary praramsDicFromAtEqualStr(const std::string& text);
};

}  // namespace velmo::sdk
