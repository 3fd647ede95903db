/*
 * Bridges the shell's aggregation calls to a channel adapter found by class name in the adapter
 * registry. initWithConfig must come first: it reads the bundled configuration, finds the adapter
 * and subscribes to the adapter's init, login, logout and recharge notices. After that the calls
 * forward to the adapter, and the handlers turn each notice into the shell's own notification with
 * a normalised "error". The adapter pointer, the configuration and the signed-in id and nick are
 * the state that calls and handlers share. Until an adapter is found, login, logout and payment
 * answer with failure notices, while role reports and URLs are dropped.
 */
#include "platform/aggregation/ChannelAggregationClient.h"

#include "platform/aggregation/ChannelConfigFile.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// A notice without an "error" entry counts as -1, so the handlers treat it as a failure.
int64_t errorOf(const Notification& n) {
    auto it = n.userInfo.find("error");
    return it == n.userInfo.end() ? -1 : it->second.asInteger();
}

std::string textOf(const Notification& n, const char* key) {
    auto it = n.userInfo.find(key);
    return it == n.userInfo.end() ? std::string() : it->second.asString();
}

// The shell's role values are texts or numbers; the adapter's role takes texts.
ChannelRoleInfo channelRole(const AggregationRoleInfo& role) {
    // Each field goes through asString, since the shell may give numbers where the adapter takes
    // text.
    ChannelRoleInfo out;
    out.serverId = role.serverId.asString();
    out.serverName = role.serverName.asString();
    out.gameRoleName = role.gameRoleName.asString();
    out.gameRoleID = role.gameRoleID.asString();
    out.gameUserLevel = role.gameUserLevel.asString();
    out.vipLevel = role.vipLevel.asString();
    out.gameUserBalance = role.gameUserBalance.asString();
    out.setPartyName(role.partyName);
    return out;
}

}  // namespace

// Observers capture this client, so each is removed here before the object goes away; otherwise a
// later adapter notice would call into a destroyed client.
ChannelAggregationClient::~ChannelAggregationClient() {
    for (NotificationCenter::ObserverId id : observers)
        NotificationCenter::defaultCenter().removeObserver(id);
}

void ChannelAggregationClient::observe(const char* name,
                                       void (ChannelAggregationClient::*handler)(const Notification&)) {
    // The returned id is kept so the destructor can remove the observer; the lambda calls the
    // given member handler on this client.
    observers.push_back(NotificationCenter::defaultCenter().addObserver(
        name, [this, handler](const Notification& n) { (this->*handler)(n); }));
}

void ChannelAggregationClient::initWithConfig(const AggregationInitConfig& config, const Value::Dictionary& launchOptions) {
    productKey = config.productKey;
    configuration = ChannelConfigFile::readBundled();
    // The adapter lookup and the four observers happen only once per client; a second
    // initWithConfig rereads the configuration and restarts the same adapter without doubling the
    // observers.
    if (!adapter) {
        adapter = ChannelAdapterRegistry::defaultChannel(kChannelAdapterClassName);
        // Without an adapter nothing is observed, so the failure is posted here directly; a later
        // initWithConfig tries the lookup again.
        if (!adapter) {
            systemLog("ChannelAggregationClient: no channel adapter class \"%s\"; the channel cannot start",
                      kChannelAdapterClassName);
            postAggregationNotification(kAggregationInitFinishedNotification,
                                        {{"error", -1}, {"msg", "channel adapter missing"}});
            return;
        }
        observe(kChannelInitDidFinishedNotification, &ChannelAggregationClient::onAdapterInit);
        observe(kChannelLoginNotification, &ChannelAggregationClient::onAdapterLogin);
        observe(kChannelLogoutNotification, &ChannelAggregationClient::onAdapterLogout);
        observe(kChannelRechargeResultNotification, &ChannelAggregationClient::onAdapterRecharge);
    }
    // The adapter's answer comes back through onAdapterInit, not through a return value.
    adapter->initWithDictionary(configuration, launchOptions);
}

void ChannelAggregationClient::onAdapterInit(const Notification& n) {
    int64_t error = errorOf(n);
    // Any nonzero adapter error, including a missing one, becomes -1 for the shell.
    postAggregationNotification(kAggregationInitFinishedNotification,
                                {{"error", error == 0 ? 0 : -1}, {"msg", textOf(n, "msg")}});
}

void ChannelAggregationClient::login() {
    if (!adapter) {
        systemLog("ChannelAggregationClient: login before the channel started; refused");
        postAggregationNotification(kAggregationLoginNotification, {{"error", -1}, {"msg", "channel not started"}});
        return;
    }
    adapter->login();
}

void ChannelAggregationClient::onAdapterLogin(const Notification& n) {
    // Read inside the notice: the adapter has stored them just before posting.
    std::string id = adapter->userId();
    std::string nick = adapter->userNick();
    std::string session = adapter->sessionId();
    // A zero error with an empty user id still counts as failed, since there would be no one to
    // sign in.
    if (errorOf(n) != 0 || id.empty()) {
        postAggregationNotification(kAggregationLoginNotification, {{"error", -1}, {"msg", "login failed"}});
        return;
    }
    // No client server stands behind this client: the login is accepted as the adapter gave it.
    adapter->updateUserId(Value(id));
    adapter->updateUserNick(Value(nick));
    adapter->updateUserDict({{"userId", id}, {"userName", nick}});
    signedInId = id;
    signedInNick = nick;
    postAggregationNotification(kAggregationLoginNotification,
                                {{"error", 0}, {"msg", "login success"}, {"user_token", session}});
}

void ChannelAggregationClient::logout() {
    if (!adapter) {
        postAggregationNotification(kAggregationLogoutNotification, {{"error", -1}, {"msg", "channel not started"}});
        return;
    }
    adapter->logout();
}

void ChannelAggregationClient::onAdapterLogout(const Notification& n) {
    // The signed-in user is cleared whatever error the adapter reports.
    signedInId.clear();
    signedInNick.clear();
    postAggregationNotification(kAggregationLogoutNotification,
                                {{"error", errorOf(n) == 0 ? 0 : -1}, {"msg", textOf(n, "msg")}});
}

void ChannelAggregationClient::updateRoleInfo(const AggregationRoleInfo& role, bool isCreate) {
    if (!adapter) {
        systemLog("ChannelAggregationClient: role report before the channel started; dropped");
        return;
    }
    adapter->updateRoleInfoWith(channelRole(role), isCreate);
}

void ChannelAggregationClient::payOrderInfo(const AggregationOrderInfo& order, const AggregationRoleInfo& role) {
    if (!adapter) {
        systemLog("ChannelAggregationClient: payment before the channel started; refused");
        postAggregationNotification(kAggregationRechargeNotification,
                                    {{"error", -400}, {"msg", "channel not started"}, {"cpOrderId", order.cpOrderID}});
        return;
    }
    // Order ids count up from 1 for the life of this client: with product key "12345678" the third
    // payment is "12345678-3".
    std::string orderId = productKey + "-" + std::to_string(++orders);
    ChannelProductInfo product;
    product.goodsID = order.goodsID.asString();
    product.productName = order.productName.asString();
    product.productOrderID = order.cpOrderID.asString();
    // A negative count is clamped to 0 before it becomes unsigned.
    product.count = order.count < 0 ? 0 : uint64_t(order.count);
    product.amount = float(order.amount);
    product.price = float(order.amount);
    product.callbackUrl = order.callbackUrl;
    product.extrasParams = order.extrasParams;
    product.productDesc = order.productDesc.asString();
    // The client order id reaches the adapter in the pay dictionary, while the game's own order id
    // travels as productOrderID.
    adapter->updatePayDict({{"order_id", orderId}});
    adapter->buyOrderId(orderId, product, channelRole(role));
}

// Example: adapter error -32 gives -401, 0 gives 0, and -31 or any other value, including -1 for a
// notice without "error", gives -400.
int ChannelAggregationClient::shellRechargeError(int64_t adapterError) {
    switch (adapterError) {
    case 0:
        return 0;
    case -32:
        return -401;
    default:
        return -400;
    }
}

void ChannelAggregationClient::onAdapterRecharge(const Notification& n) {
    postAggregationNotification(kAggregationRechargeNotification,
                                {{"error", shellRechargeError(errorOf(n))},
                                 {"msg", textOf(n, "msg")},
                                 {"orderId", textOf(n, "orderId")},
                                 {"cpOrderId", textOf(n, "cpOrderId")}});
}

void ChannelAggregationClient::openURL(const std::string& url, const std::string& sourceApplication,
                                       const Value::Dictionary& options) {
    // Before the adapter exists the URL is dropped.
    if (!adapter)
        return;
    // Options take precedence over the source application, which takes precedence over the bare
    // URL; exactly one adapter entry point is called.
    if (!options.empty())
        adapter->openURLWithOptions(url, options);
    else if (!sourceApplication.empty())
        adapter->openURLFromSource(url, sourceApplication);
    else
        adapter->openURL(url);
}

int ChannelAggregationClient::channelType() const {
    // 0 before an adapter is found.
    return adapter ? int(adapter->channelCode().asInteger()) : 0;
}

std::optional<std::string> ChannelAggregationClient::getConfigValue(const std::string& key) const {
    auto it = configuration.find(key);
    // Only text or numeric entries are answered, as text; a nested value or a missing key gives
    // none. The configuration is read at init even when no adapter is found.
    if (it == configuration.end() || !(it->second.string() || it->second.isNumber()))
        return std::nullopt;
    return it->second.asString();
}

void ChannelAggregationClient::optional(const char* selector) const {
    // Nothing is forwarded; the log only records that the adapter could have answered.
    if (adapter && adapter->respondsTo(selector))
        systemLog("ChannelAggregationClient: the adapter answers %s, which this client does not forward", selector);
}

}  // namespace velmo::platform
