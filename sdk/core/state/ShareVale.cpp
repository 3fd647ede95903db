#include "sdk/core/state/ShareVale.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/foundation/AdSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "sdk/core/state/QxKeyChain.h"
#include "sdk/core/state/SdkStorage.h"
#include "sdk/core/URLEncode.h"

namespace velmo::sdk {

using platform::Value;

namespace {

std::mutex gInstanceMutex;
std::shared_ptr<ShareVale> gInstance;

// ---- user defaults -------------------------------------------------------------------------------

OptionalText defaultsText(const char* key) {
    return SdkStorage::defaults().stringForKey(key);
}

// Stores the value (none removes the key) and writes the defaults at once.
void setDefaults(const char* key, Value value) {
    platform::UserDefaults& defaults = SdkStorage::defaults();
    defaults.setObject(key, std::move(value));
    defaults.synchronize();
}

void setDefaultsText(const char* key, const OptionalText& value) {
    setDefaults(key, value ? Value(*value) : Value());
}

// ---- keychain secrets ----------------------------------------------------------------------------

OptionalText keychainText(const char* key) {
    std::optional<Value> stored = QxKeyChain::load(key);
    if (stored && stored->string())
        return *stored->string();
    return std::nullopt;
}

// The secret under key: the keychain's, else a copy an earlier version left in the defaults,
// moved to the keychain. The defaults copy is removed only when the keychain gives the value back.
OptionalText secret(const char* key) {
    if (OptionalText stored = keychainText(key))
        return stored;
    OptionalText legacy = defaultsText(key);
    if (!legacy)
        return std::nullopt;
    if (QxKeyChain::save(key, Value(*legacy)) && keychainText(key) == legacy) {
        platform::UserDefaults& defaults = SdkStorage::defaults();
        defaults.removeObjectForKey(key);
        defaults.synchronize();
    }
    return legacy;
}

// A value replaces the keychain item, none deletes it. A save that fails deletes the item instead:
// the earlier account's secret left in place would be answered for the new account (an automatic
// login pairing one user's name with another's password). A copy left in the defaults by an
// earlier version is stale either way and goes too (it would otherwise come back through secret()).
void setSecret(const char* key, const OptionalText& value) {
    if (!value || !QxKeyChain::save(key, Value(*value)))
        QxKeyChain::deleteKeyData(key);
    platform::UserDefaults& defaults = SdkStorage::defaults();
    if (!defaults.objectForKey(key).isNull()) {
        defaults.removeObjectForKey(key);
        defaults.synchronize();
    }
}

}  // namespace

std::shared_ptr<ShareVale> ShareVale::sharedInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // A host that stops drops the shared state with the rest of the process's state.
    static const bool registered = platform::ProcessReset::add(&ShareVale::distroyInstance);
    (void)registered;
    if (!gInstance)
        gInstance = std::make_shared<ShareVale>();
    return gInstance;
}

void ShareVale::distroyInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstance.reset();
}

// ---- configuration -------------------------------------------------------------------------------

Value::Dictionary ShareVale::getQxPlist() const {
    return platform::PropertyList::readDictionaryFile(platform::Bundle::resourcePath() + "/" + kQxPlistName);
}

// A text of Qx.plist; a number stands as its decimal text, other kinds as none.
OptionalText ShareVale::plistText(const char* key) const {
    Value::Dictionary plist = getQxPlist();
    auto it = plist.find(key);
    if (it == plist.end() || !(it->second.string() || it->second.isNumber()))
        return std::nullopt;
    return it->second.asString();
}

// The first entry (sorted by name: the listing order of a folder is not fixed) of the channel
// folder's sub-paths, else the Info.plist "channel" text, else QUORIX_AGENT without blanks and
// line feeds.
OptionalText ShareVale::loadChanelid() const {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(platform::Bundle::resourcePath()) / kChannelFolder;
    if (std::filesystem::is_directory(folder, ec)) {
        std::vector<std::string> subpaths;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            subpaths.push_back(it->path().lexically_relative(folder).string());
        if (!subpaths.empty()) {
            std::string first = *std::min_element(subpaths.begin(), subpaths.end());
            if (!first.empty())
                return first;
        }
    }
    Value channel = platform::Settings::get("channel");
    if (const std::string* text = channel.string(); text && !text->empty())
        return *text;
    OptionalText agent = plistText("QUORIX_AGENT");
    if (agent)
        agent->erase(std::remove_if(agent->begin(), agent->end(), [](char c) { return c == ' ' || c == '\n'; }),
                     agent->end());
    return agent;
}

// The advertising identifier while tracking is allowed, else the device id.
OptionalText ShareVale::loadIdfaStr() const {
    if (platform::ASIdentifierManager::isAdvertisingTrackingEnabled())
        return platform::ASIdentifierManager::advertisingIdentifier();
    return URLEncode::createUUID();
}

const OptionalText& ShareVale::appID() {
    return configured(appIDValue, [this] { return plistText("QUORIX_APPID"); });
}
void ShareVale::setAppID(OptionalText value) { replace(appIDValue, std::move(value)); }

const OptionalText& ShareVale::gameID() {
    return configured(gameIDValue, [this] { return plistText("QUORIX_GAMEID"); });
}
void ShareVale::setGameID(OptionalText value) { replace(gameIDValue, std::move(value)); }

const OptionalText& ShareVale::chanelid() {
    return configured(chanelidValue, [this] { return loadChanelid(); });
}
void ShareVale::setChanelid(OptionalText value) { replace(chanelidValue, std::move(value)); }

const OptionalText& ShareVale::phoneType() {
    return configured(phoneTypeValue, [] { return OptionalText(kPhoneType); });
}
void ShareVale::setPhoneType(OptionalText value) { replace(phoneTypeValue, std::move(value)); }

const OptionalText& ShareVale::version() {
    return configured(versionValue, [] { return OptionalText(platform::DeviceInfo::systemVersion()); });
}
void ShareVale::setVersion(OptionalText value) { replace(versionValue, std::move(value)); }

const OptionalText& ShareVale::appKey() {
    return configured(appKeyValue, [this] { return plistText("QUORIX_APPKEY"); });
}
void ShareVale::setAppKey(OptionalText value) { replace(appKeyValue, std::move(value)); }

const OptionalText& ShareVale::idfaStr() {
    return configured(idfaStrValue, [this] { return loadIdfaStr(); });
}
void ShareVale::setIdfaStr(OptionalText value) { replace(idfaStrValue, std::move(value)); }

// ---- session -------------------------------------------------------------------------------------

uint64_t ShareVale::loginStyle() const {
    return uint64_t(SdkStorage::defaults().integerForKey(kLoginStyleKey));
}
void ShareVale::setLoginStyle(uint64_t value) { setDefaults(kLoginStyleKey, Value(int64_t(value))); }

OptionalText ShareVale::userName() const { return defaultsText(kUserNameKey); }
void ShareVale::setUserName(const OptionalText& value) {
    if (value && !value->empty())
        lastAccount = value;
    setDefaultsText(kUserNameKey, value);
}
OptionalText ShareVale::formAccount() const {
    OptionalText name = userName();
    return name && !name->empty() ? name : lastAccount;
}

OptionalText ShareVale::passWord() const { return secret(kPassWordKey); }
void ShareVale::setPassWord(const OptionalText& value) { setSecret(kPassWordKey, value); }

OptionalText ShareVale::noticeId() const { return defaultsText(kNoticeIdKey); }
void ShareVale::setNoticeId(const OptionalText& value) { setDefaultsText(kNoticeIdKey, value); }

OptionalText ShareVale::ptbValue() const { return defaultsText(kPtbValueKey); }
void ShareVale::setPtbValue(const OptionalText& value) { setDefaultsText(kPtbValueKey, value); }

OptionalText ShareVale::subUserName() const { return defaultsText(kSubUserNameKey); }
void ShareVale::setSubUserName(const OptionalText& value) { setDefaultsText(kSubUserNameKey, value); }

OptionalText ShareVale::isRz() const { return defaultsText(kIsRzKey); }
void ShareVale::setIsRz(const OptionalText& value) { setDefaultsText(kIsRzKey, value); }

OptionalText ShareVale::sid() const { return secret(kSidKey); }
void ShareVale::setSid(const OptionalText& value) { setSecret(kSidKey, value); }

int64_t ShareVale::suHomeCount() const { return SdkStorage::defaults().integerForKey(kSuHomeCountKey); }
void ShareVale::setSuHomeCount(int64_t value) { setDefaults(kSuHomeCountKey, Value(value)); }

int64_t ShareVale::suGiftCount() const { return SdkStorage::defaults().integerForKey(kSuGiftCountKey); }
void ShareVale::setSuGiftCount(int64_t value) { setDefaults(kSuGiftCountKey, Value(value)); }

int64_t ShareVale::suCouponCount() const { return SdkStorage::defaults().integerForKey(kSuCouponCountKey); }
void ShareVale::setSuCouponCount(int64_t value) { setDefaults(kSuCouponCountKey, Value(value)); }

OptionalText ShareVale::loginToken() const { return secret(kLoginTokenKey); }
void ShareVale::setLoginToken(const OptionalText& value) { setSecret(kLoginTokenKey, value); }

bool ShareVale::isNotAutoLogin() const { return SdkStorage::defaults().boolForKey(kIsNotAutoLoginKey); }
void ShareVale::setIsNotAutoLogin(bool value) { setDefaults(kIsNotAutoLoginKey, Value(value)); }

}  // namespace velmo::sdk
