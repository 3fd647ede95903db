#pragma once
// The SDK server's constants: the SDK version, the four server settings, the box app's page word,
// and the 65 paths relative to the base URL. A request URL is the base URL followed by the path,
// joined by plain concatenation: the base URL must end in "/", and a path that begins with "/"
// gives "//". Paths are case-sensitive ("login/" and "Login/" are different server modules).
//
// The settings (platform::Settings, the program's --setting overrides them):
//   "sdk.baseUrl"     the API's base URL; https, or http on 127.0.0.1 or localhost only
//                     (SdkHTTPClient refuses any other);
//   "sdk.boxScheme"   the URL scheme of the platform's companion box app;
//   "sdk.referer"     the Referer of the web and WeChat payment page (the host followed by "://");
//   "sdk.boxWebPage"  the box app's web page, opened when the app is missing.
// Any thread.

#include <array>
#include <string>
#include <string_view>

namespace velmo::sdk {

struct SdkApiPathTable {
    // How a path is reached: the encoded transport, the plain one, or a web page.
    enum class Via : char { Encoded = 'E', Plain = 'P', Web = 'W' };
    struct Path {
        const char* path;
        Via via;
    };

    static constexpr const char* kVersion = "4";
    static constexpr const char* kFanliURL = "fanliURL";
    static constexpr const char* kBaseUrlSetting = "sdk.baseUrl";
    static constexpr const char* kBoxSchemeSetting = "sdk.boxScheme";
    static constexpr const char* kRefererSetting = "sdk.referer";
    static constexpr const char* kBoxWebPageSetting = "sdk.boxWebPage";

    // The settings' texts ("" when absent).
    static std::string baseUrl();
    static std::string boxScheme();
    static std::string referer();
    static std::string boxWebPage();
    // The base URL followed by the path.
    static std::string url(std::string_view path);

    // The paths of the account and pay calls.
    static constexpr const char* kIndexAdddllog = "Index/adddllog";
    static constexpr const char* kLoginOneRegister = "login/oneRegister";
    static constexpr const char* kLoginTelregister = "Login/telregister";
    static constexpr const char* kLoginAutoLogin = "Login/auto_login";
    static constexpr const char* kSdkhomeYzm = "Sdkhome/yzm";
    static constexpr const char* kLoginDologin = "login/dologin";
    static constexpr const char* kLoginRegister = "login/register";
    static constexpr const char* kLoginIdcheck = "login/idcheck";
    static constexpr const char* kSdkmsgGetmsg = "Sdkmsg/getmsg";
    static constexpr const char* kUserSetRole = "User/setRole";
    static constexpr const char* kLoginLogout = "login/logout";
    static constexpr const char* kLoginSetTime = "login/setTime";
    static constexpr const char* kWxh5ptbWxpay = "Wxh5ptb/wxpay";
    static constexpr const char* kAlipayAlipay = "Alipay/alipay";
    static constexpr const char* kPayBillionGetPayWayios = "PayBillion/getPayWayios";
    static constexpr const char* kTtbpayGetDJQ = "Ttbpay/getDJQ";
    static constexpr const char* kTtbpayBillionDjqpay = "TtbpayBillion/djqpay";
    static constexpr const char* kTtbpayBillionStarcoinpay = "TtbpayBillion/starcoinpay";
    static constexpr const char* kTtbpayBillionTtbnew = "TtbpayBillion/ttbnew";
    static constexpr const char* kTtbpayGetRUD = "Ttbpay/getRUD";
    static constexpr const char* kServiceGetkefu = "Service/getkefu";
    static constexpr const char* kPayPayRecords = "pay/payRecords";
    static constexpr const char* kH5payPay = "H5pay/pay";
    static constexpr const char* kWxh5BillionH5pay = "Wxh5Billion/h5pay";
    static constexpr const char* kWxh5otherBillionH5pay = "Wxh5otherBillion/h5pay";
    static constexpr const char* kAlipayappBillionApppay = "AlipayappBillion/apppay";
    static constexpr const char* kAlipayappotherBillionApppay = "AlipayappotherBillion/apppay";
    // The game-details query posts to the base URL followed by this letter; no server module of
    // that name is known.
    static constexpr const char* kGameDetail = "d";

    // Every path in table order, with its transport.
    static const std::array<Path, 65> kPaths;
};

}  // namespace velmo::sdk
