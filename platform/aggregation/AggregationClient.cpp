/*
 * Gives the process its aggregation client: the one install() set, or else the one
 * makeUnavailableClient makes, which answers start, login, logout and payment with failure
 * notifications. Those notifications go through the main queue, so each reaches the notification
 * centre only after the call that caused it has returned.
 */
#include "platform/aggregation/AggregationClient.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

std::unique_ptr<AggregationClient> makeUnavailableClient() {
    return std::make_unique<UnavailableAggregationClient>();
}

using InstalledClient = InstalledService<AggregationClient, &makeUnavailableClient>;

}  // namespace

AggregationClient& AggregationClient::defaultInstance() {
    return InstalledClient::get();
}

void AggregationClient::install(std::unique_ptr<AggregationClient> client) {
    InstalledClient::install(std::move(client));
}

void postAggregationNotification(const char* name, Value::Dictionary userInfo) {
    std::string notificationName(name);
    // The name is copied into a string and userInfo is moved into the closure, because the post
    // runs later, when the caller's pointer may no longer be valid.
    MainQueue::post([notificationName, userInfo = std::move(userInfo)]() mutable {
        NotificationCenter::defaultCenter().post(notificationName, std::move(userInfo));
    });
}

void UnavailableAggregationClient::initWithConfig(const AggregationInitConfig&, const Value::Dictionary&) {
    systemLog("AggregationClient: %s; the channel cannot start", kMessage);
    postAggregationNotification(kAggregationInitFinishedNotification, {{"error", -1}, {"msg", kMessage}});
}

void UnavailableAggregationClient::login() {
    systemLog("AggregationClient: %s; login refused", kMessage);
    postAggregationNotification(kAggregationLoginNotification, {{"error", -1}, {"msg", kMessage}});
}

void UnavailableAggregationClient::logout() {
    postAggregationNotification(kAggregationLogoutNotification, {{"error", -1}, {"msg", kMessage}});
}

// Only logs: no notification answers a role report.
void UnavailableAggregationClient::updateRoleInfo(const AggregationRoleInfo&, bool) {
    systemLog("AggregationClient: %s; role report dropped", kMessage);
}

// The recharge failure uses -400 rather than -1 and carries cpOrderId back, so the listener can
// tell which order failed.
void UnavailableAggregationClient::payOrderInfo(const AggregationOrderInfo& order, const AggregationRoleInfo&) {
    systemLog("AggregationClient: %s; payment refused", kMessage);
    postAggregationNotification(kAggregationRechargeNotification,
                                {{"error", -400}, {"msg", kMessage}, {"cpOrderId", order.cpOrderID}});
}

}  // namespace velmo::platform
