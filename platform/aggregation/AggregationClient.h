#pragma once
// Stands for the closed channel-aggregation service client: the package through which the game
// shell signs the player in, reports the player's role and starts payments, and which in turn
// drives the game platform's SDK through its channel adapter. This is the surface the shell uses:
// start with a product key and product code, the application's life-cycle, remote-notification,
// URL and user-activity events, login, logout, role report, pay with its role and order objects,
// the tool bar, the signed-in user's id and nick, the channel type and configuration values, and
// five notifications (init finished, login, logout, recharge, pause over) whose user information
// carries "error" (0 for success) and "msg".
//
// The client answers on the notification centre, never through return values, and always after
// the call that caused the answer has returned (the implementations here post from the main
// queue). The process has one client, chosen at start-up by install(); until one is installed,
// defaultInstance() is UnavailableAggregationClient, which reports every login and payment as
// failed: nothing here reports a login or payment it did not see. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::platform {

// Notification names, posted on NotificationCenter::defaultCenter().
inline constexpr const char* kAggregationInitFinishedNotification = "AggregationInitFinishedNotification";
inline constexpr const char* kAggregationLoginNotification = "AggregationLoginNotification";
inline constexpr const char* kAggregationLogoutNotification = "AggregationLogoutNotification";
inline constexpr const char* kAggregationRechargeNotification = "AggregationRechargeNotification";
inline constexpr const char* kAggregationPauseOverNotification = "AggregationPauseOverNotification";

// What the client's start needs: the product key (8 decimal digits) and code (32 decimal digits).
struct AggregationInitConfig {
    std::string productKey;
    std::string productCode;
};

// The role-information value object. Values are kept as the game gave them (text or number); a
// null Value is a property left unset.
struct AggregationRoleInfo {
    Value serverId;
    Value serverName;
    Value gameRoleName;
    Value gameRoleID;
    Value gameUserLevel;
    Value vipLevel;
    Value gameUserBalance;
    Value partyName;
};

// The order-information value object.
struct AggregationOrderInfo {
    Value goodsID;
    Value productDesc;
    Value productName;
    Value cpOrderID;
    int64_t count = 0;
    double amount = 0;
    std::string callbackUrl;
    std::string extrasParams;  // JSON text
};

class AggregationClient {
public:
    // The process's client (the installed one, else the unavailable one).
    static AggregationClient& defaultInstance();
    // Makes `client` the process's client; null goes back to the unavailable one. Start-up only:
    // callers must not hold the previous client across this call.
    static void install(std::unique_ptr<AggregationClient> client);

    virtual ~AggregationClient() = default;

    // Starts the client; its answer is the init-finished notification.
    virtual void initWithConfig(const AggregationInitConfig& config, const Value::Dictionary& launchOptions) = 0;

    // The application's events, forwarded as they happen. The defaults do nothing.
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
    virtual void didRegisterForRemoteNotifications(const std::string& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotifications(const std::string& error) {}
    // A URL given to the application (with its source application and options when the system
    // named them), and a continued user activity.
    virtual void openURL(const std::string& url, const std::string& sourceApplication, const Value::Dictionary& options) {}
    virtual void continueUserActivity(const std::string& activityType) {}

    // Answered by the login (or logout) notification.
    virtual void login() = 0;
    // Answered by the logout notification.
    virtual void logout() = 0;
    virtual void updateRoleInfo(const AggregationRoleInfo& role, bool isCreate) = 0;
    // Answered by the recharge notification.
    virtual void payOrderInfo(const AggregationOrderInfo& order, const AggregationRoleInfo& role) = 0;
    virtual void showToolBar(bool visible) = 0;
    virtual void hideToolBar() = 0;

    // The signed-in user; empty when nobody is.
    virtual std::string userId() const = 0;
    virtual std::string userNick() const = 0;
    virtual int channelType() const = 0;
    // A value of the client's channel configuration; none when the key is absent.
    virtual std::optional<std::string> getConfigValue(const std::string& key) const = 0;
};

// The client of a build that has no aggregation service: every start, login, logout and payment
// is answered with a failure ("error" -1, or -400 for a payment) and a log line.
class UnavailableAggregationClient final : public AggregationClient {
public:
    static constexpr const char* kMessage = "aggregation client unavailable";

    void initWithConfig(const AggregationInitConfig& config, const Value::Dictionary& launchOptions) override;
    void login() override;
    void logout() override;
    void updateRoleInfo(const AggregationRoleInfo& role, bool isCreate) override;
    void payOrderInfo(const AggregationOrderInfo& order, const AggregationRoleInfo& role) override;
    void showToolBar(bool visible) override {}
    void hideToolBar() override {}
    std::string userId() const override { return {}; }
    std::string userNick() const override { return {}; }
    int channelType() const override { return 0; }
    std::optional<std::string> getConfigValue(const std::string& key) const override { return std::nullopt; }
};

// Posts a notification from the main queue, after the current call returned.
void postAggregationNotification(const char* name, Value::Dictionary userInfo);

}  // namespace velmo::platform
