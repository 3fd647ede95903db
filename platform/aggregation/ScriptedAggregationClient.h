#pragma once
// A fake aggregation client for tests and the headless host: it answers as a JSON script tells it
// and records every call it receives. It is a test double, never installed unless a host is told
// to (--fake-aggregation FILE): what it reports is what the script says, not what a service saw.
//
// The script is one JSON object; every member is optional:
//
//   "init", "login", "logout", "pay": the user information of the notification that answers the
//       call (init finished, login, logout, recharge). An object answers every call alike; an
//       array answers successive calls with successive entries, the last one repeating. A call
//       without an entry is recorded and never answered, as a client whose server stays silent.
//       A login entry may carry "userId" and "userNick": with "error" 0 they become the signed-in
//       user (cleared again by a logout answered with "error" 0); they are not posted. A pay
//       answer gets the order's "cpOrderId" unless the entry names one.
//   "pauseOver": true posts the pause-over notification after the init answer.
//   "channelType": an integer (default 0).
//   "config": an object of configuration values, read by getConfigValue (strings, or numbers as
//       text).
//
// Example: {"init": {"error": 0, "msg": "ok"}, "channelType": 7, "config": {"cq": "qx01"},
//           "login": {"error": 0, "userId": "10001", "userNick": "Ann", "user_token": "t1"}}

#include <string>
#include <vector>

#include "platform/aggregation/AggregationClient.h"

namespace velmo::platform {

class ScriptedAggregationClient final : public AggregationClient {
public:
    explicit ScriptedAggregationClient(Value::Dictionary script);
    // Reads the script from a file; null (with a line in the system log saying why) when the file
    // cannot be read or holds no JSON object.
    static std::unique_ptr<ScriptedAggregationClient> fromFile(const std::string& path);

    void initWithConfig(const AggregationInitConfig& config, const Value::Dictionary& launchOptions) override;
    void applicationWillResignActive() override { calls.push_back("applicationWillResignActive"); }
    void applicationDidEnterBackground() override { calls.push_back("applicationDidEnterBackground"); }
    void applicationWillEnterForeground() override { calls.push_back("applicationWillEnterForeground"); }
    void applicationDidBecomeActive() override { calls.push_back("applicationDidBecomeActive"); }
    void applicationWillTerminate() override { calls.push_back("applicationWillTerminate"); }
    void openURL(const std::string& url, const std::string& sourceApplication, const Value::Dictionary& options) override;
    void login() override;
    void logout() override;
    void updateRoleInfo(const AggregationRoleInfo& role, bool isCreate) override;
    void payOrderInfo(const AggregationOrderInfo& order, const AggregationRoleInfo& role) override;
    void showToolBar(bool visible) override;
    void hideToolBar() override;
    std::string userId() const override { return signedInId; }
    std::string userNick() const override { return signedInNick; }
    int channelType() const override;
    std::optional<std::string> getConfigValue(const std::string& key) const override;

    // Every call received, one line each ("login", "showToolBar 1", "initWithConfig 12345678 ...").
    const std::vector<std::string>& callLog() const { return calls; }
    const AggregationRoleInfo& lastRole() const { return role; }
    const AggregationOrderInfo& lastOrder() const { return order; }
    bool lastRoleWasCreation() const { return roleCreated; }

private:
    // The script's answer to the n-th call of `key`; null when the script has none.
    const Value::Dictionary* answer(const char* key, size_t n) const;

    Value::Dictionary script;
    std::vector<std::string> calls;
    size_t logins = 0, logouts = 0, payments = 0, inits = 0;
    std::string signedInId, signedInNick;
    AggregationRoleInfo role;
    AggregationOrderInfo order;
    bool roleCreated = false;
};

}  // namespace velmo::platform
