#pragma once
// What the aggregation client calls on a channel adapter, and the value objects and notices they
// share. The client finds its adapter by class name (ChannelAdapterRegistry.h), calls the
// selectors below on the adapter's one object, and hears its answers as four notices posted on
// NotificationCenter::defaultCenter(), synchronously, inside the call that caused them: a handler
// may read userId, userNick and sessionId back at once.
//
// The names here (class, selectors, notices, file) are ours: the real client's are fixed by a
// closed package and cannot be checked from here. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace velmo::platform {

inline constexpr const char* kChannelAdapterClassName = "ChannelAdapter";
// The channel configuration file shared by client and adapter, a bundle resource.
inline constexpr const char* kChannelConfigFileName = "ChannelConfigFile.cfg";

inline constexpr const char* kChannelInitDidFinishedNotification = "ChannelInitDidFinishedNotification";
inline constexpr const char* kChannelLoginNotification = "ChannelLoginNotification";
inline constexpr const char* kChannelLogoutNotification = "ChannelLogoutNotification";
inline constexpr const char* kChannelRechargeResultNotification = "ChannelRechargeResultNotification";

// The role as the client fills it. Four properties are stored formatted: a null value becomes "0"
// (fight power, creation time) or the empty text (profession, party name).
struct ChannelRoleInfo {
    std::string serverId, serverName, gameRoleName, gameRoleID, gameUserBalance, vipLevel, gameUserLevel;
    std::string partyName, roleCreatTime, fightPower, profession;

    void setFightPower(const Value& value) { fightPower = formatted(value, "0"); }
    void setRoleCreatTime(const Value& value) { roleCreatTime = formatted(value, "0"); }
    void setProfession(const Value& value) { profession = formatted(value, ""); }
    void setPartyName(const Value& value) { partyName = formatted(value, ""); }

private:
    static std::string formatted(const Value& value, const char* whenNull) {
        return value.isNull() ? whenNull : value.asString();
    }
};

// The product and order as the client fills them; productOrderID is the game's own order id.
struct ChannelProductInfo {
    std::string goodsID, productName, productOrderID;
    uint64_t count = 0;
    float amount = 0;
    std::string callbackUrl, extrasParams;
    float price = 0;
    std::string quantifier, productDesc;
};

class ChannelAdapterInterface {
public:
    virtual ~ChannelAdapterInterface() = default;

    // Whether the adapter answers an optional selector (tool bar, user centre, forum, pause,
    // life-cycle and notification events, ...). The client asks before every optional call.
    virtual bool respondsTo(std::string_view selector) const { return false; }

    // initWithDictionary:application:didFinishLaunchingWithOptions: answered by the init notice.
    virtual int initWithDictionary(const Value::Dictionary& config, const Value::Dictionary& launchOptions) = 0;
    virtual std::string channelVersion() const = 0;
    // The channel code as configured (a text, or a number from a property list); null when the
    // configuration names none.
    virtual Value channelCode() const = 0;
    virtual std::string channelName() const = 0;
    virtual std::string frameworkVersion() const = 0;
    virtual int loginCheckLevel() const = 0;

    // Answered by the login or the logout notice.
    virtual int login() = 0;
    // Answered by the logout notice.
    virtual int logout() = 0;
    virtual int isLogined(const std::function<void(bool)>& block) const = 0;
    virtual std::string userId() const = 0;
    virtual std::string userNick() const = 0;
    virtual std::string sessionId() const = 0;
    // After the client's own server accepted the login.
    virtual void updateUserId(const Value& userId) = 0;
    virtual void updateUserNick(const Value& userNick) = 0;
    virtual void updateUserDict(const Value::Dictionary& userDict) = 0;
    virtual Value::Dictionary realNameInfo() const = 0;

    virtual void updateRoleInfoWith(const ChannelRoleInfo& role, bool isCreate) = 0;
    // updatePayDict: then buyOrderId:productInfo:roleInfo:, answered by the recharge notice.
    virtual void updatePayDict(const Value::Dictionary& payDict) = 0;
    virtual int buyOrderId(const std::string& orderId, const ChannelProductInfo& product, const ChannelRoleInfo& role) = 0;

    // openURL:sourceApplication:application:annotation:, openURL:application:,
    // openURL:application:options:.
    virtual int openURLFromSource(const std::string& url, const std::string& sourceApplication) = 0;
    virtual int openURL(const std::string& url) = 0;
    virtual int openURLWithOptions(const std::string& url, const Value::Dictionary& options) = 0;
    virtual uint32_t supportedInterfaceOrientationsForWindow() const = 0;
};

// The adapters of the process by class name: the client makes its adapter by name, as it loads
// the class by name on the device. An entry gives the adapter's one object (its defaultChannel).
class ChannelAdapterRegistry {
public:
    using DefaultChannel = ChannelAdapterInterface& (*)();
    // A null entry forgets the class.
    static void registerClass(const std::string& className, DefaultChannel defaultChannel);
    // Null when no class of that name was registered.
    static ChannelAdapterInterface* defaultChannel(const std::string& className);
};

}  // namespace velmo::platform
