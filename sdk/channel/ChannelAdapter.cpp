/*
 * Implements the aggregation client's channel interface on top of the SDK. The adapter object
 * holds no data. Session facts live in the cooperater (login flag, ids, configuration, order) and
 * the helper (window guard, real-name status), reached through the two accessors below. Login,
 * logout and pay turn the SDK's callbacks into the client's notices, role upload only logs its
 * result, and the URL and orientation calls go straight to QxplSDK. registerChannelAdapter must
 * run before the client looks the class up by name.
 */
#include "sdk/channel/ChannelAdapter.h"

#include <cstdio>

#include "platform/aggregation/ChannelConfigFile.h"
#include "platform/foundation/SystemLog.h"
#include "sdk/channel/ChannelAdapterCooperater.h"
#include "sdk/channel/ChannelAdapterHelper.h"
#include "sdk/core/QxplSDK.h"

namespace velmo::sdk {

using platform::Value;

namespace {

ChannelAdapterCooperater& cooperater() {
    return ChannelAdapterCooperater::defaultCooperater();
}

ChannelAdapterHelper& helper() {
    return ChannelAdapterHelper::sharedInstance();
}

platform::ChannelAdapterInterface& defaultChannelInterface() {
    return ChannelAdapter::defaultChannel();
}

// Points into `config`, so the result is valid only while that dictionary lives; it is null when
// the key is absent.
const Value* channelType(const Value::Dictionary& config) {
    auto it = config.find("channel_type");
    return it == config.end() ? nullptr : &it->second;
}

// The session ends (from the user centre or the client): the logout notice empties the stored
// ids and tells the client.
void signedOut() {
    // Clearing the guard lets the next login open a window. An rzStatus of "0" makes realNameInfo
    // report unverified with age -1, and state 2 is the logout notice.
    helper().hasShowLogin = false;
    helper().rzStatus = "0";
    cooperater().isLogin = false;
    ChannelLoginNotifyInfo info = ChannelLoginNotifyInfo::info();
    info.state = 2;
    cooperater().loginStateChange(info);
}

// Known codes map to fixed texts. Any other code is written into `other` and its c_str is
// returned, so the caller must keep `other` alive while using the text; for example, 5 gives "5".
const char* roleResultText(int64_t code, std::string& other) {
    switch (code) {
    case 1:
        return "提交成功";
    case 2:
        return "信息不全";
    case 0:
        return "服务连接失败";
    default:
        other = std::to_string(code);
        return other.c_str();
    }
}

}  // namespace

void registerChannelAdapter() {
    platform::ChannelAdapterRegistry::registerClass(platform::kChannelAdapterClassName, &defaultChannelInterface);
}

ChannelAdapter& ChannelAdapter::defaultChannel() {
    static ChannelAdapter adapter;  // stateless: its state is the cooperater's and the helper's
    // Touches the shared cooperater, so it exists once the adapter is first handed out.
    cooperater();
    return adapter;
}

// Launch options are ignored. The init notice reports state 1 right after the SDK is started, and
// the call always returns 0.
int ChannelAdapter::initWithDictionary(const Value::Dictionary& config, const Value::Dictionary&) {
    cooperater().channelCfgDic = config;
    QxplSDK::didFinishLaunching();
    ChannelInitNotifyInfo info = ChannelInitNotifyInfo::info();
    info.state = 1;
    info.post();
    return 0;
}

Value ChannelAdapter::channelCode() const {
    const Value::Dictionary& handed = cooperater().channelCfgDic;
    // The handed configuration wins only when it is non-empty and its "channel_type" is present
    // and not null. Otherwise the bundle file decides: an empty file gives "977", and a file
    // without the key gives a null Value.
    if (const Value* code = channelType(handed); !handed.empty() && code && !code->isNull())
        return *code;
    Value::Dictionary file = findConfigDict();
    if (file.empty())
        return Value(kDefaultChannelCode);
    const Value* code = channelType(file);
    return code ? *code : Value();
}

Value::Dictionary ChannelAdapter::findConfigDict() {
    return platform::ChannelConfigFile::readBundled();
}

std::optional<std::string> ChannelAdapter::DES128DecryptData(std::string_view data, std::string_view key) {
    return platform::ChannelConfigFile::decrypt(data, key);
}

int ChannelAdapter::login() {
    // While a window is open, a second login returns 0 and opens nothing.
    if (helper().hasShowLogin)
        return 0;
    helper().hasShowLogin = true;
    QxplSDK::loadLoginViewResultSuccess(
        [](const OptionalText&, const OptionalText& userName, const OptionalText& sign, const OptionalText& rz) {
            // Success clears the guard and keeps rz for realNameInfo. Both uid and nick carry the
            // user name.
            helper().hasShowLogin = false;
            helper().rzStatus = rz;
            ChannelLoginNotifyInfo info = ChannelLoginNotifyInfo::info();
            info.uid = userName.value_or("");
            info.userNick = userName.value_or("");
            info.sessionId = sign.value_or("");
            info.state = 1;
            cooperater().loginStateChange(info);
        },
        [](int64_t code, const OptionalText&) {
            // Other failures leave the window open for another try; -10 (forced update) keeps
            // hasShowLogin, so no later login opens anything while the update prompt stands.
            if (code == -9)
                signedOut();
        });
    return 0;
}

int ChannelAdapter::logout() {
    // The SDK session ends first, then the stored state is cleared and the logout notice posted.
    QxplSDK::LoginOut();
    signedOut();
    return 0;
}

int ChannelAdapter::isLogined(const std::function<void(bool)>& block) const {
    // The answer is given synchronously, and a null block is simply skipped.
    if (block)
        block(cooperater().isLogin);
    return 0;
}

std::string ChannelAdapter::userId() const {
    return cooperater().userId;
}

std::string ChannelAdapter::userNick() const {
    return cooperater().userNick;
}

std::string ChannelAdapter::sessionId() const {
    return cooperater().sessionId;
}

void ChannelAdapter::updateUserId(const Value& userId) {
    // A non-string or empty value keeps the previous id; the same holds for the nick below.
    if (const std::string* text = userId.string(); text && !text->empty())
        cooperater().userId = *text;
}

void ChannelAdapter::updateUserNick(const Value& userNick) {
    if (const std::string* text = userNick.string(); text && !text->empty())
        cooperater().userNick = *text;
}

void ChannelAdapter::updateUserDict(const Value::Dictionary& userDict) {
    cooperater().userDict = userDict;
}

void ChannelAdapter::updatePayDict(const Value::Dictionary& payDict) {
    cooperater().payDict = payDict;
}

Value::Dictionary ChannelAdapter::realNameInfo() const {
    const std::optional<std::string>& rz = helper().rzStatus;
    // The stored status is read as an integer, and an absent status counts as 0. 0 gives realName
    // false and age -1, 2 gives age 10, and any other value gives age 20; for example, "1" gives
    // realName true and age 20.
    int64_t s = rz ? Value(*rz).asInteger() : 0;
    int64_t age = s == 0 ? -1 : s == 2 ? 10 : 20;
    return {{"realName", s != 0}, {"age", age}, {"realResumeGame", true}, {"other", ""}};
}

void ChannelAdapter::updateRoleInfoWith(const ChannelRoleInfo& role, bool) {
    // isCreate is ignored, the sixth argument is always empty, and the result code is only logged.
    QxplSDK::SetUserInfoDataWithRoleId(role.gameRoleID, role.gameRoleName, role.gameUserLevel, role.serverId,
                                       role.serverName, std::string(), [](int64_t code) {
                                           std::string other;
                                           platform::systemLog("渠道上传角色信息：%s", roleResultText(code, other));
                                       });
}

int ChannelAdapter::buyOrderId(const std::string& orderId, const ChannelProductInfo& product, const ChannelRoleInfo& role) {
    ChannelAdapterCooperater& session = cooperater();
    session.orderId = orderId;
    session.productInfo = product;
    session.roleInfo = role;
    char money[64];
    // Two decimals; for example, an amount of 6 is sent as "6.00".
    snprintf(money, sizeof money, "%.2f", double(product.amount));
    // Captures copies of both order ids so the notice stays valid after this call returns. Success
    // posts state 1 and failure posts state 3.
    auto notice = [orderId, cpOrderId = product.productOrderID](int64_t state) {
        ChannelRechargeNotiInfo info = ChannelRechargeNotiInfo::info();
        info.packageOrderID = orderId;
        info.cpOrderID = cpOrderId;
        info.state = state;
        info.post();
    };
    QxplSDK::loadToPayVCWithroleid(
        role.gameRoleID, std::string(money), role.serverId, product.productName, product.productDesc, orderId,
        [notice](const OptionalText&, const OptionalText&) { notice(1); },
        [notice](const OptionalText&, int64_t, const OptionalText&) { notice(3); });
    return 0;
}

int ChannelAdapter::openURLFromSource(const std::string& url, const std::string& sourceApplication) {
    QxplSDK::openURL(url, sourceApplication);
    return 0;
}

int ChannelAdapter::openURL(const std::string& url) {
    QxplSDK::handleOpenURL(url);
    return 0;
}

int ChannelAdapter::openURLWithOptions(const std::string& url, const Value::Dictionary& options) {
    QxplSDK::openURL(url, options);
    return 0;
}

uint32_t ChannelAdapter::supportedInterfaceOrientationsForWindow() const {
    return QxplSDK::supportedInterfaceOrientationsForWindow();
}

// Splits on '&', and each piece maps the text before its first '=' to the text after its last. For
// example, "a=1&b=c=d&e" gives a "1", b "d", e "e", because a piece with no '=' is its own key and
// value. Since the loop runs while start <= size, an empty text or a trailing '&' adds the key ""
// with value "". A repeated key keeps its last value.
Value::Dictionary ChannelAdapter::praramsDicFromAtEqualStr(const std::string& text) {
    Value::Dictionary params;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        size_t first = piece.find('=');
        size_t last = piece.rfind('=');
        std::string key = piece.substr(0, first);
        std::string value = last == std::string::npos ? piece : piece.substr(last + 1);
        params.insert_or_assign(key, Value(value));
        start = end + 1;
    }
    return params;
}

}  // namespace velmo::sdk
