#pragma once
// The SDK's public face, called by the channel adapter only: start-up, the login window (or the
// forced-update prompt), logout, the role report, the pay centre, the application's URL
// callbacks and the orientation mask. It keeps no state of its own (ShareVale does) and turns the
// screens' blocks, whose codes are texts, into the adapter's, whose codes are integers
// (intValue: "-9" is -9, a text that is no number 0).
//
// URL callbacks take URLs of the scheme "QuorixAliPayScheme<game id>" only (compared exactly):
//   - host "safepay": the Alipay client reads the result and hands it to QxPayPlug, which settles
//     nothing on it alone (any application may open the scheme);
//   - a host holding "ZEB_QUICK": the companion app's quick login "ZEB_QUICK&<user>&<password>",
//     exactly three parts, taken only from the application named by the setting
//     "sdk.companionAppId" (any other source, or a URL without one, is refused); the name and
//     the password are stored and "SendQuickLogin" is posted. Neither is ever logged.
// Other schemes and hosts are ignored. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/Value.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

class QxplSDK {
public:
    static constexpr const char* kUpdateMessage = "SDK需要更新";
    static constexpr int64_t kUpdateCode = -10;
    static constexpr const char* kQuickLoginNotification = "SendQuickLogin";
    static constexpr const char* kCompanionAppSetting = "sdk.companionAppId";
    static constexpr const char* kSourceApplicationKey = "UIApplicationOpenURLOptionsSourceApplicationKey";

    using LoginSuccess = std::function<void(const OptionalText& loginTime, const OptionalText& userName,
                                            const OptionalText& sign, const OptionalText& rzStatus)>;
    using LoginFailed = std::function<void(int64_t code, const OptionalText& message)>;
    using RoleResult = std::function<void(int64_t code)>;
    using PaySuccess = std::function<void(const OptionalText& status, const OptionalText& money)>;
    using PayFailed = std::function<void(const OptionalText& error, int64_t code, const OptionalText& money)>;

    static void didFinishLaunching();
    static void loadLoginViewResultSuccess(LoginSuccess success, LoginFailed failed);
    static void LoginOut();
    // 2 at once (nothing sent) when a field is empty; else 1 or 0 from "User/setRole".
    static void SetUserInfoDataWithRoleId(const OptionalText& roleId, const OptionalText& roleName,
                                          const OptionalText& roleLevel, const OptionalText& zoneId,
                                          const OptionalText& zoneName, const OptionalText& attach, RoleResult block);
    static void loadToPayVCWithroleid(const OptionalText& roleId, const OptionalText& money,
                                      const OptionalText& serverId, const OptionalText& productName,
                                      const OptionalText& productDesc, const OptionalText& attach,
                                      PaySuccess success, PayFailed failed);
    // application:handleOpenURL: (no source application is known).
    static void handleOpenURL(const std::string& url);
    // application:openURL:sourceApplication:annotation:
    static void openURL(const std::string& url, const std::string& sourceApplication);
    // application:openURL:options: (the source application under kSourceApplicationKey).
    static void openURL(const std::string& url, const platform::Value::Dictionary& options);
    // 26 portrait and landscape, 2 portrait only, 24 otherwise, from the settings' array
    // "UISupportedInterfaceOrientations".
    static uint32_t supportedInterfaceOrientationsForWindow();

    // A code text's integer value.
    static int64_t codeValue(const OptionalText& code);
};

}  // namespace velmo::sdk
