/*
 * Plays back a JSON script as a fake aggregation client. Each call is appended to the call log,
 * and init, login, logout and payment each take their next scripted entry by a per-call counter
 * and post it as the matching notification. Entries lose their private userId and userNick members
 * before posting; a successful login entry sets the signed-in user and a successful logout clears
 * it. Role and order arguments are only stored for tests to inspect.
 */
#include "platform/aggregation/ScriptedAggregationClient.h"

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// Members the fake keeps for itself rather than posting.
bool isPrivateMember(const std::string& key) {
    return key == "userId" || key == "userNick";
}

bool succeeded(const Value::Dictionary& entry) {
    auto error = entry.find("error");
    // An entry without "error" counts as not successful, so it never changes the signed-in user.
    return error != entry.end() && error->second.asInteger() == 0;
}

std::string text(const Value::Dictionary& entry, const char* key) {
    auto it = entry.find(key);
    return it == entry.end() ? std::string() : it->second.asString();
}

Value::Dictionary postable(const Value::Dictionary& entry) {
    Value::Dictionary info;
    // Every other member, "error" and "msg" included, is posted as given.
    for (const auto& [key, value] : entry)
        if (!isPrivateMember(key))
            info.emplace(key, value);
    return info;
}

}  // namespace

ScriptedAggregationClient::ScriptedAggregationClient(Value::Dictionary script) : script(std::move(script)) {}

std::unique_ptr<ScriptedAggregationClient> ScriptedAggregationClient::fromFile(const std::string& path) {
    std::string text;
    if (!readFileText(path, text)) {
        systemLog("ScriptedAggregationClient: cannot read %s", path.c_str());
        return nullptr;
    }
    Value parsed;
    // Any JSON that is not an object, such as an array at the top, is refused.
    if (!Value::fromJson(text, parsed) || !parsed.dictionary()) {
        systemLog("ScriptedAggregationClient: %s holds no JSON object", path.c_str());
        return nullptr;
    }
    return std::make_unique<ScriptedAggregationClient>(*parsed.dictionary());
}

const Value::Dictionary* ScriptedAggregationClient::answer(const char* key, size_t n) const {
    auto it = script.find(key);
    if (it == script.end())
        return nullptr;
    // Example: a list of two entries answers call 0 with the first, and calls 1 and after with the
    // second; an empty list answers nothing.
    if (const Value::Array* list = it->second.array()) {
        if (list->empty())
            return nullptr;
        return (*list)[n < list->size() ? n : list->size() - 1].dictionary();
    }
    // A single object answers every call; any other value answers nothing.
    return it->second.dictionary();
}

void ScriptedAggregationClient::initWithConfig(const AggregationInitConfig& config, const Value::Dictionary&) {
    calls.push_back("initWithConfig " + config.productKey + " " + config.productCode);
    // Counters are post-incremented, so the first call asks for entry 0.
    if (const Value::Dictionary* entry = answer("init", inits++))
        postAggregationNotification(kAggregationInitFinishedNotification, postable(*entry));
    auto pause = script.find("pauseOver");
    // The pause-over notice goes out even when the script has no init answer.
    if (pause != script.end() && pause->second.asBool())
        postAggregationNotification(kAggregationPauseOverNotification, {{"error", 0}, {"msg", "pause over"}});
}

void ScriptedAggregationClient::openURL(const std::string& url, const std::string& sourceApplication,
                                        const Value::Dictionary&) {
    calls.push_back("openURL " + url + (sourceApplication.empty() ? "" : " " + sourceApplication));
}

void ScriptedAggregationClient::login() {
    calls.push_back("login");
    if (const Value::Dictionary* entry = answer("login", logins++)) {
        // A failed login entry is still posted but leaves the previous signed-in user in place.
        if (succeeded(*entry)) {
            signedInId = text(*entry, "userId");
            signedInNick = text(*entry, "userNick");
        }
        postAggregationNotification(kAggregationLoginNotification, postable(*entry));
    }
}

void ScriptedAggregationClient::logout() {
    calls.push_back("logout");
    if (const Value::Dictionary* entry = answer("logout", logouts++)) {
        if (succeeded(*entry)) {
            signedInId.clear();
            signedInNick.clear();
        }
        postAggregationNotification(kAggregationLogoutNotification, postable(*entry));
    }
}

void ScriptedAggregationClient::updateRoleInfo(const AggregationRoleInfo& info, bool isCreate) {
    calls.push_back(std::string("updateRoleInfo ") + (isCreate ? "create" : "update"));
    role = info;
    roleCreated = isCreate;
}

void ScriptedAggregationClient::payOrderInfo(const AggregationOrderInfo& info, const AggregationRoleInfo& payer) {
    calls.push_back("payOrderInfo " + info.cpOrderID.asString());
    // Order and payer are stored before the answer is looked up, so they are kept even when the
    // script stays silent.
    order = info;
    role = payer;
    const Value::Dictionary* entry = answer("pay", payments++);
    if (!entry)
        return;
    Value::Dictionary userInfo = postable(*entry);
    userInfo.emplace("cpOrderId", info.cpOrderID);  // kept when the entry names one
    postAggregationNotification(kAggregationRechargeNotification, std::move(userInfo));
}

void ScriptedAggregationClient::showToolBar(bool visible) {
    calls.push_back(std::string("showToolBar ") + (visible ? "1" : "0"));
}

void ScriptedAggregationClient::hideToolBar() {
    calls.push_back("hideToolBar");
}

int ScriptedAggregationClient::channelType() const {
    auto it = script.find("channelType");
    return it == script.end() ? 0 : int(it->second.asInteger());
}

std::optional<std::string> ScriptedAggregationClient::getConfigValue(const std::string& key) const {
    auto config = script.find("config");
    // A "config" member that is not an object means no values at all; within it only strings and
    // numbers are answered, as text.
    if (config == script.end() || !config->second.dictionary())
        return std::nullopt;
    const Value::Dictionary& values = *config->second.dictionary();
    auto it = values.find(key);
    if (it == values.end() || !(it->second.string() || it->second.isNumber()))
        return std::nullopt;
    return it->second.asString();
}

}  // namespace velmo::platform
