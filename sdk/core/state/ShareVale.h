#pragma once
// The SDK's one shared state: what the bundle configures (game, app and channel ids), fixed
// request values (phone type, system version, advertising or device id), the signed-in account's
// session, and values screens hand each other in memory. Every screen and request reads it.
//
// Where each value lives:
//   - session values in the standard user defaults under "Qx_" keys, read anew by every getter
//     and synchronized by every setter, so they survive restarts and a dropped singleton;
//   - the password, the session id and the automatic-login token in the keychain ("Qx_pwd",
//     "Qx_sid", "Qx_loginToken"), never in the defaults. Copies an earlier version left in the
//     defaults are moved once: the defaults copy goes only after the keychain gives the value
//     back, so a failed save loses nothing;
//   - configuration read on first use from the bundle's "Qx.plist", the "QxAppInfo/Channel"
//     folder and the Info.plist keys (the settings), then kept;
//   - memory-only values, lost with the singleton.
// The user name, the sub-account name and the balance stay in the defaults, which are readable by
// the user's account only through the file modes of the application's folders.
//
// sharedInstance and distroyInstance may be called from any thread; everything else runs on the
// main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

using OptionalText = std::optional<std::string>;

class ShareVale {
public:
    // Defaults keys of the session values.
    static constexpr const char* kLoginStyleKey = "Qx_LoginStyle";
    static constexpr const char* kUserNameKey = "Qx_username";
    static constexpr const char* kIsRzKey = "Qx_isRz";
    static constexpr const char* kSubUserNameKey = "Qx_subUserName";
    static constexpr const char* kNoticeIdKey = "Qx_noticeId";
    static constexpr const char* kPtbValueKey = "Qx_ptbValue";
    static constexpr const char* kIsNotAutoLoginKey = "Qx_isNotAutoLogin";
    static constexpr const char* kSuHomeCountKey = "Qx_suHomeCount";
    static constexpr const char* kSuGiftCountKey = "Qx_suGiftCount";
    static constexpr const char* kSuCouponCountKey = "Qx_suCouponCount";
    // Keychain keys of the secrets; earlier versions kept them in the defaults under the same keys.
    static constexpr const char* kPassWordKey = "Qx_pwd";
    static constexpr const char* kSidKey = "Qx_sid";
    static constexpr const char* kLoginTokenKey = "Qx_loginToken";
    // The bundle's configuration file and channel folder.
    static constexpr const char* kQxPlistName = "Qx.plist";
    static constexpr const char* kChannelFolder = "QxAppInfo/Channel";
    // What the login requests send as this platform's kind.
    static constexpr const char* kPhoneType = "3";

    // The singleton, made on first call.
    static std::shared_ptr<ShareVale> sharedInstance();
    // Drops the singleton; the next sharedInstance makes a new one that reads its configuration
    // afresh. Holders of the old one keep a working object.
    static void distroyInstance();

    ShareVale() = default;
    ShareVale(const ShareVale&) = delete;
    ShareVale& operator=(const ShareVale&) = delete;

    // ---- Configuration (first use reads, then kept; the setters replace) ------------------------
    const OptionalText& appID();
    void setAppID(OptionalText value);
    const OptionalText& gameID();
    void setGameID(OptionalText value);
    const OptionalText& chanelid();
    void setChanelid(OptionalText value);
    const OptionalText& phoneType();
    void setPhoneType(OptionalText value);
    const OptionalText& version();
    void setVersion(OptionalText value);
    const OptionalText& appKey();
    void setAppKey(OptionalText value);
    const OptionalText& idfaStr();
    void setIdfaStr(OptionalText value);
    // The dictionary of "Qx.plist" (empty when it is missing or unreadable).
    platform::Value::Dictionary getQxPlist() const;

    // ---- Session (user defaults and keychain) ---------------------------------------------------
    // 0 when absent; 1 after a login, 2 after a logout.
    uint64_t loginStyle() const;
    void setLoginStyle(uint64_t value);
    OptionalText userName() const;
    void setUserName(const OptionalText& value);
    // The account the login form offers: `userName`, or after a logout (whose reply clears
    // `userName` whenever it arrives) the last account set in this run. So the form reads the
    // same whether it opens before or after that reply.
    OptionalText formAccount() const;
    OptionalText passWord() const;
    // A value replaces the keychain entry; none deletes it.
    void setPassWord(const OptionalText& value);
    OptionalText noticeId() const;
    void setNoticeId(const OptionalText& value);
    OptionalText ptbValue() const;
    void setPtbValue(const OptionalText& value);
    OptionalText subUserName() const;
    void setSubUserName(const OptionalText& value);
    OptionalText isRz() const;
    void setIsRz(const OptionalText& value);
    OptionalText sid() const;
    void setSid(const OptionalText& value);
    int64_t suHomeCount() const;
    void setSuHomeCount(int64_t value);
    int64_t suGiftCount() const;
    void setSuGiftCount(int64_t value);
    int64_t suCouponCount() const;
    void setSuCouponCount(int64_t value);
    OptionalText loginToken() const;
    void setLoginToken(const OptionalText& value);
    bool isNotAutoLogin() const;
    void setIsNotAutoLogin(bool value);

    // ---- Memory only ----------------------------------------------------------------------------
    OptionalText userID;
    OptionalText productName;
    OptionalText productDesc;
    // The floating helper button is switched off.
    bool isHideSuspend = false;
    // The box-app web address of the last login reply.
    OptionalText iosWapBoxUrl;
    // Id (a number as the server sent it) and nickname of the chosen sub-account.
    std::optional<platform::Value> xiaohao_id;
    OptionalText xiaohao_nickName;

private:
    // A configuration value: read by `load` on first use.
    struct Configured {
        bool loaded = false;
        OptionalText value;
    };
    template <typename Load>
    const OptionalText& configured(Configured& slot, Load load) {
        if (!slot.loaded) {
            slot.value = load();
            slot.loaded = true;
        }
        return slot.value;
    }
    static void replace(Configured& slot, OptionalText value) {
        slot.value = std::move(value);
        slot.loaded = true;
    }

    OptionalText plistText(const char* key) const;
    OptionalText loadChanelid() const;
    OptionalText loadIdfaStr() const;

    // The last non-empty `userName` set in this run.
    OptionalText lastAccount;

    Configured appIDValue;
    Configured gameIDValue;
    Configured chanelidValue;
    Configured phoneTypeValue;
    Configured versionValue;
    Configured appKeyValue;
    Configured idfaStrValue;
};

}  // namespace velmo::sdk
