// The shell's side of the conversation with the game: the 16 message handlers, the four messages
// it sends to the game ("onInitializeComplete", "onUserInfo", "onLogout", "sendToJS") and what it
// does with the aggregation client's notifications. No payment result ever reaches the game.

#include <cinttypes>

#include "app/AppDelegate.h"
#include "platform/aggregation/AggregationClient.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/Url.h"

namespace velmo {

using platform::AggregationClient;
using platform::AggregationOrderInfo;
using platform::AggregationRoleInfo;
using platform::Value;
using platform::systemLog;

namespace {

// Title and button text for every alert raised here: the game's @onShowDialog and a failed login.
constexpr const char* kAlertTitle = "提示";
constexpr const char* kAlertButton = "确定";

// The role properties and the keys they come from in a role report and in a payment.
struct RoleField {
    // A pointer to member, so one table drives both the role report and the payment: fillRole
    // assigns through `role.*property` without naming each field.
    Value AggregationRoleInfo::*property;
    const char* reportKey;
    const char* payKey;
};
// The two key sets differ only for the server id ("zone_id" in a report, "server_id" in a
// payment); the other seven properties read the same key in both.
constexpr RoleField kRoleFields[] = {
    {&AggregationRoleInfo::serverId, "zone_id", "server_id"},
    {&AggregationRoleInfo::serverName, "server_name", "server_name"},
    {&AggregationRoleInfo::gameRoleName, "role_name", "role_name"},
    {&AggregationRoleInfo::gameRoleID, "role_id", "role_id"},
    {&AggregationRoleInfo::gameUserLevel, "role_level", "role_level"},
    {&AggregationRoleInfo::vipLevel, "vip_level", "vip_level"},
    {&AggregationRoleInfo::gameUserBalance, "money_yb", "money_yb"},
    {&AggregationRoleInfo::partyName, "party_name", "party_name"},
};

// The game's JSON text as an object; none for anything else.
std::optional<Value::Dictionary> jsonObject(const std::string& text) {
    Value parsed;
    // Valid JSON that is not an object (an array, a string, a number) also gives none, since only
    // a dictionary is returned.
    if (!Value::fromJson(text, parsed) || !parsed.dictionary())
        return std::nullopt;
    return *parsed.dictionary();
}

const Value* member(const Value::Dictionary& json, const char* key) {
    auto it = json.find(key);
    // An absent member and a JSON null are treated alike: both give a null pointer, so no caller
    // copies a null into a role or an order.
    return it == json.end() || it->second.isNull() ? nullptr : &it->second;
}

// Fills the role from the game's JSON, each value passed on as the game gave it; returns how many
// properties were set.
int fillRole(AggregationRoleInfo& role, const Value::Dictionary& json, bool payment) {
    // The count lets sendUserInfo refuse an object that names none of the eight keys:
    // {"data_type":1} gives 0, {"role_id":7} gives 1.
    int set = 0;
    for (const RoleField& f : kRoleFields)
        if (const Value* v = member(json, payment ? f.payKey : f.reportKey)) {
            role.*f.property = *v;
            ++set;
        }
    return set;
}

bool isPresentText(const Value* v) {
    // A number counts whatever its value, zero included; a string only when non-empty, so
    // {"order_id":""} is refused while {"order_id":0} passes.
    return v && (v->isNumber() || (v->string() && !v->string()->empty()));
}

int notificationError(const platform::Notification& n) {
    auto it = n.userInfo.find("error");
    // A notification without an "error" entry counts as success (0).
    return it == n.userInfo.end() ? 0 : int(it->second.asInteger());
}

std::string userInfoText(const platform::Notification& n, const char* key) {
    auto it = n.userInfo.find(key);
    // "(null)" marks an absent key in the recharge log lines, so it reads differently from an
    // empty id.
    return it == n.userInfo.end() ? "(null)" : it->second.asString();
}

// Only web pages leave the game: an http or https URL with a host and without blanks or control
// characters.
bool isOpenableWebUrl(const std::string& text) {
    // Checked on the raw bytes before parsing: space, every control character and DEL refuse the
    // text; bytes above 0x7f pass, since `c` is unsigned.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f)
            return false;
    Url url(text);
    // Refused when there is no host and also when the host is empty, as in a URL with three
    // slashes after the scheme.
    if (!url.isValid() || !url.host() || !*url.host())
        return false;
    std::string scheme = url.scheme();
    return scheme == "http" || scheme == "https";
}

}  // namespace

// The integer argument is ignored; the line goes out as text, not as a format, so a '%' in the
// game's error is written as it stands.
void AppDelegate::writeSystemLine(int, std::string_view line) {
    platform::systemLogText(line);
}

// Every message to the game goes through here: "onInitializeComplete", "onUserInfo", "onLogout"
// and "sendToJS".
void AppDelegate::send(const std::string& name, const std::string& value) {
    native->callExternalInterface(name, value);
}

// The lambda gets the AppDelegate as `self` from guarded and applies the member pointer to it;
// each observer id is appended to `observers`.
void AppDelegate::observe(const char* name, void (AppDelegate::*observer)(const platform::Notification&)) {
    observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, guarded([observer](AppDelegate& self, const platform::Notification& n) { (self.*observer)(n); })));
}

// Sixteen handlers in all. @reportInfo and @onClickPay are registered without the "Get" log line,
// so they log only when sendUserInfo or payView refuses the value.
void AppDelegate::setExternalInterfaces() {
    // A handler that logs "Get <name>: <value>" and then runs `action`.
    auto logged = [this](const char* name, auto action) {
        // The tag is built once and captured by copy; the game's value is passed as the argument
        // to its single "%s", never as format text.
        std::string tag = std::string("Get ") + name + ": %s";
        native->setExternalInterface(name, guarded([tag, action](AppDelegate& self, const std::string& value) {
            systemLog(tag.c_str(), value.c_str());
            action(self, value);
        }));
    };
    // For messages that are accepted but ignored (@adJustData, @restartApp, @onTips): they still
    // get their "Get" line.
    auto nothing = [](AppDelegate&, const std::string&) {};
    // The game's error reports log the same way, but a script that throws every frame would
    // write its error without end: repeats within a second are summed up in one line.
    auto loggedError = [this](const char* name) {
        std::string tag = std::string("Get ") + name + ": ";
        native->setExternalInterface(name, guarded([tag](AppDelegate& self, const std::string& value) {
            self.errorLines.write(0, tag + value, writeSystemLine);
        }));
    };

    // Echoes the value back to the game as "sendToJS" after logging it through "%s".
    native->setExternalInterface("sendToNative", guarded([](AppDelegate& self, const std::string& value) {
        systemLog("%s", value.c_str());
        self.send("sendToJS", "Native get message: " + value);
    }));
    logged("@onState", [](AppDelegate& self, const std::string& v) { self.onState(v); });
    loggedError("@onError");
    loggedError("@onJSError");
    logged("@cleanCache", [](AppDelegate& self, const std::string&) { self.removeCache(); });
    // The game gets "onLogout" at once, without waiting for the client; if the client then posts
    // its logout notification without an error, onClientLogoutResult sends "onLogout" a second
    // time.
    logged("@SwitchAccount", [](AppDelegate& self, const std::string&) {
        AggregationClient::defaultInstance().logout();
        self.send("onLogout", "");
        AggregationClient::defaultInstance().hideToolBar();
    });
    logged("@openUrl", [](AppDelegate& self, const std::string& v) { self.openUrlMessage(v); });
    logged("@onCopy", [](AppDelegate& self, const std::string& v) { self.host.setPasteboardString(v); });
    logged("@adJustData", nothing);
    native->setExternalInterface("@reportInfo", guarded([](AppDelegate& self, const std::string& v) { self.sendUserInfo(v); }));
    logged("@initializationSDK", [](AppDelegate& self, const std::string&) { self.initFinish(); });
    logged("@restartApp", nothing);
    native->setExternalInterface("@onClickPay", guarded([](AppDelegate& self, const std::string& v) { self.payView(v); }));
    // No reply is sent here; the answer, if any, is the login notification that initSdk observes.
    logged("@onClickLogin", [](AppDelegate&, const std::string&) { AggregationClient::defaultInstance().login(); });
    logged("@onTips", nothing);
    logged("@onShowDialog", [](AppDelegate& self, const std::string& v) { self.host.showAlert(kAlertTitle, v, kAlertButton); });
}

// onClientInitResult is not among the four observers. Each call appends four more observers, so
// calling this twice would run every handler twice.
void AppDelegate::initSdk() {
    observe(platform::kAggregationLoginNotification, &AppDelegate::onClientLoginResult);
    observe(platform::kAggregationLogoutNotification, &AppDelegate::onClientLogoutResult);
    observe(platform::kAggregationRechargeNotification, &AppDelegate::onClientRechargeResult);
    observe(platform::kAggregationPauseOverNotification, &AppDelegate::onClientPauseOver);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void AppDelegate::onState(const std::string& value) {
    Value parsed;
    if (!Value::fromJson(value, parsed)) {
        systemLog("onState message failed to analyze");
        return;
    }
    const Value::Dictionary* json = parsed.dictionary();
    const Value* state = json ? member(*json, "state") : nullptr;
    // Invalid JSON is logged; valid JSON without a string "state" (an array, {"state":1}) is
    // dropped silently, and any state text other than the two below is ignored.
    if (!state || !state->string())
        return;
    if (*state->string() == "starting") {
        systemLog("Engine starting");
    } else if (*state->string() == "running") {
        systemLog("Engine is rendering");
        // The loading view stays up until the engine reports that it renders.
        hideLoadingView();
    }
}

void AppDelegate::openUrlMessage(const std::string& value) {
    // A mailto or file URL, or text with a space in it, is logged and never handed to the host.
    if (!isOpenableWebUrl(value)) {
        systemLog("@openUrl refused: only http and https URLs are opened (%s)", value.c_str());
        return;
    }
    host.openUrl(value);
}

void AppDelegate::initFinish() {
    // Fixed values go out as JSON strings; the other three come from ShellSettings, so an absent
    // setting reaches the game as an empty string.
    Value::Dictionary reply{
        {"code", "0"},
        {"agent_id", settings.agentWord},
        {"channelId", settings.gameShortName},
        {"pfID", "10000"},
        {"host", settings.gameHost},
        {"gameVersion", "1.0.0"},
    };
    send("onInitializeComplete", Value(std::move(reply)).toJson());
}

void AppDelegate::sendUserInfo(const std::string& value) {
    std::optional<Value::Dictionary> json = jsonObject(value);
    AggregationRoleInfo role;
    // Refused when the text is no JSON object or sets no role property; a single known key is
    // enough to pass.
    if (!json || fillRole(role, *json, false) == 0) {
        systemLog("@reportInfo refused: the role is no JSON object with role members (%s)", value.c_str());
        return;
    }
    // Uses find, not member: a "data_type" of any value, JSON null included, makes this an update,
    // and only its absence means creation.
    bool isCreate = json->find("data_type") == json->end();
    AggregationClient::defaultInstance().updateRoleInfo(role, isCreate);
}

void AppDelegate::payView(const std::string& value) {
    std::optional<Value::Dictionary> json = jsonObject(value);
    if (!json || !isPresentText(member(*json, "order_id"))) {
        systemLog("@onClickPay refused: the order is no JSON object with an \"order_id\" (%s)", value.c_str());
        return;
    }
    AggregationRoleInfo role;
    // The count is ignored here: an order without any role keys goes through with an empty role.
    fillRole(role, *json, true);
    AggregationOrderInfo order;
    // The one "goods_desc" value fills both the goods id and the product description.
    if (const Value* v = member(*json, "goods_desc")) {
        order.goodsID = *v;
        order.productDesc = *v;
    }
    if (const Value* v = member(*json, "goods_name2"))
        order.productName = *v;
    // member cannot be null here, because isPresentText already checked "order_id".
    order.cpOrderID = *member(*json, "order_id");
    if (const Value* v = member(*json, "count"))
        order.count = v->asInteger();
    if (const Value* v = member(*json, "amount"))
        order.amount = v->asDouble();
    // The callback URL always comes from the settings, whatever the game sends.
    order.callbackUrl = settings.paymentCallbackUrl;
    // The game's "ProdId" and "ItemId" go out as "pid" and "iid" beside "pfid", as JSON text:
    // {"ProdId":5} adds "pid" 5.
    Value::Dictionary extras{{"pfid", "10000"}};
    if (const Value* v = member(*json, "ProdId"))
        extras.emplace("pid", *v);
    if (const Value* v = member(*json, "ItemId"))
        extras.emplace("iid", *v);
    order.extrasParams = Value(std::move(extras)).toJson();
    AggregationClient::defaultInstance().payOrderInfo(order, role);
}

// ---------------------------------------------------------------------------------------------
// The aggregation client's notifications

void AppDelegate::onClientInitResult(const platform::Notification& n) {
    // Only logs; no code shown here registers this handler.
    systemLog(notificationError(n) == 0 ? "初始化成功" : "渠道初始化失败");
}

void AppDelegate::onClientLoginResult(const platform::Notification& n) {
    if (notificationError(n) != 0) {
        // A failed login only alerts the player; the game gets no "onUserInfo".
        host.showAlert(kAlertTitle, "登录失败", kAlertButton);
        return;
    }
    AggregationClient& client = AggregationClient::defaultInstance();
    // The client's "cq" value when it has one, else the channel type as decimal text. With
    // agentWord "agg", channel "qx01" and user id "10001" the uid is "agg_qx01_10001".
    std::string channel = client.getConfigValue("cq").value_or(std::to_string(client.channelType()));
    Value::Dictionary info{
        {"uid", settings.agentWord + "_" + channel + "_" + client.userId()},
        {"channelId", channel},
    };
    // Optional members are added only when non-empty; the token is copied as the notification gave
    // it, and a null token is left out.
    if (std::string nick = client.userNick(); !nick.empty())
        info.emplace("userName", nick);
    if (auto token = n.userInfo.find("user_token"); token != n.userInfo.end() && !token->second.isNull())
        info.emplace("token", token->second);
    if (std::string device = deviceId(); !device.empty())
        info.emplace("deviceId", device);
    send("onUserInfo", Value(std::move(info)).toJson());
    // The toolbar appears only after the game has been told who logged in.
    client.showToolBar(true);
}

void AppDelegate::onClientLogoutResult(const platform::Notification& n) {
    systemLog("onClientLogoutResult:");
    // On failure the game is not told; it stays logged in as far as this code goes.
    if (notificationError(n) == 0) {
        send("onLogout", "");
        systemLog("注销成功");
    } else {
        systemLog("注销失败");
    }
}

void AppDelegate::onClientRechargeResult(const platform::Notification& n) {
    int error = notificationError(n);
    std::string orderId = userInfoText(n, "orderId");
    std::string cpOrderId = userInfoText(n, "cpOrderId");
    // Any error other than 0, -400 or -401 leaves no log line.
    if (error == 0)
        systemLog("充值成功数据：%s,%s", orderId.c_str(), cpOrderId.c_str());
    else if (error == -400 || error == -401)
        systemLog("充值失败数据%s,%s", orderId.c_str(), cpOrderId.c_str());
}

void AppDelegate::onClientPauseOver(const platform::Notification&) {
    systemLog("onClientPauseOver: the pause-over notification arrived");
}

}  // namespace velmo
