/*
 * Defines the path table and reads the server settings. Each settings accessor reads
 * platform::Settings on every call rather than keeping a copy, and url() forms a request address
 * by plain concatenation of the base URL and a path. The table lists paths with the transport that
 * reaches each one; the named path constants in the header repeat some of these strings, and
 * nothing in the code ties the two together, so a change to one must be made to the other.
 */
#include "sdk/core/net/SdkApiPathTable.h"

#include "platform/foundation/Settings.h"

namespace velmo::sdk {

using Via = SdkApiPathTable::Via;

// The declared size is 65 here and in the header: a longer initializer does not compile, while a
// shorter one compiles and leaves the trailing entries value-initialized, with a null path and a
// Via of 0 that matches no enumerator.
const std::array<SdkApiPathTable::Path, 65> SdkApiPathTable::kPaths = {{
    {"Index/adddllog", Via::Plain},
    {"login/oneRegister", Via::Encoded},
    {"Login/telregister", Via::Encoded},
    {"Login/auto_login", Via::Encoded},
    {"Sdkhome/forgetpassword", Via::Encoded},
    {"Sdkhome/yzm", Via::Plain},
    {"login/dologin", Via::Encoded},
    {"login/register", Via::Encoded},
    {"login/idcheck", Via::Encoded},
    {"Sdkmsg/getmsg", Via::Encoded},
    {"User/setRole", Via::Encoded},
    {"loginxiao/xiaohao", Via::Encoded},
    {"Sdkhome/myxiaohao", Via::Encoded},
    {"loginxiao/addxiaohao", Via::Encoded},
    {"login/logout", Via::Encoded},
    {"login/setTime", Via::Encoded},
    {"sdkhomexiao/index", Via::Encoded},
    {"Mynews/news", Via::Plain},
    {"Wxh5ptb/wxpay", Via::Encoded},
    {"Alipay/alipay", Via::Encoded},
    {"Sdkhome/editxiaohao", Via::Encoded},
    {"Sdkhome/bdtel", Via::Encoded},
    {"Sdkhome/jiebang", Via::Encoded},
    {"Userexpand/getptblog", Via::Plain},
    {"Userexpand/payptblog", Via::Plain},
    {"Sdkhome/getdjqlog", Via::Plain},
    {"Sdkhome/paydjqlog", Via::Plain},
    {"Sdkhome/getstarcoinlog", Via::Plain},
    {"Sdkhome/paystarcoinlog", Via::Plain},
    {"Sdkhome/bookinglist", Via::Plain},
    {"Sdkhome/mybookinglist", Via::Plain},
    {"Sdkdetailxiao/couponlists", Via::Plain},
    {"Sdkhomexiao/mycoupon", Via::Plain},
    {"Sdkdetailxiao/record", Via::Plain},
    {"Sdkdetailxiao/allRecord", Via::Plain},
    {"Sdkdetailxiao/getcoupon", Via::Encoded},
    {"Sdkdetailxiao/getcouponall", Via::Encoded},
    {"Sdkdetail/fuli", Via::Plain},
    {"Sdkdetail/gameActivity", Via::Plain},
    {"Sdkdetail1/card", Via::Plain},
    {"Card1/receive", Via::Encoded},
    {"Server/lists2", Via::Plain},
    {"Sdkdetail/gonglue", Via::Plain},
    {"Sdkcomments/get", Via::Plain},
    {"Sdkcomments/listscomments", Via::Plain},
    {"Sdkcomments/commit", Via::Plain},
    {"Sdkcomments/good", Via::Plain},
    {"Mynews/listnews", Via::Plain},
    {"payxiao/getcoupons", Via::Encoded},
    {"PayBillion/getPayWayios", Via::Encoded},
    {"Ttbpay/getDJQ", Via::Encoded},
    {"TtbpayBillion/djqpay", Via::Encoded},
    {"TtbpayBillion/starcoinpay", Via::Encoded},
    {"TtbpayBillion/ttbnew", Via::Encoded},
    {"Ttbpay/getRUD", Via::Encoded},
    {"Service/getkefu", Via::Encoded},
    {"pay/payRecords", Via::Encoded},
    {"H5pay/pay", Via::Encoded},
    {"Wxh5Billion/h5pay", Via::Encoded},
    {"Wxh5otherBillion/h5pay", Via::Encoded},
    {"AlipayappBillion/apppay", Via::Encoded},
    {"AlipayappotherBillion/apppay", Via::Encoded},
    {"Pay/getUserSuccess", Via::Encoded},
    {"Agreement/xieyi", Via::Web},
    {"User/yinsi", Via::Web},
}};

// An absent setting gives "", so url() then yields the bare path; SdkHTTPClient::send finds no
// "://" in such a URL and logs it as "(no base URL)".
std::string SdkApiPathTable::baseUrl() { return platform::Settings::getString(kBaseUrlSetting); }
std::string SdkApiPathTable::boxScheme() { return platform::Settings::getString(kBoxSchemeSetting); }
std::string SdkApiPathTable::referer() { return platform::Settings::getString(kRefererSetting); }
std::string SdkApiPathTable::boxWebPage() { return platform::Settings::getString(kBoxWebPageSetting); }

// Example: a base URL ending in "/api/" and the path "login/dologin" give a URL ending in
// "/api/login/dologin"; a base ending in "/api" would give "/apilogin/dologin".
std::string SdkApiPathTable::url(std::string_view path) { return baseUrl() + std::string(path); }

}  // namespace velmo::sdk
