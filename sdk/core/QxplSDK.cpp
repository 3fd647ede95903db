/*
 * Implements the adapter-facing calls by forwarding to the login window, pay centre, login API and
 * shared state, wrapping the screens' text-coded callbacks into integer-coded ones. URLs from all
 * three application callbacks pass through one handler. It checks the scheme, then routes either
 * an Alipay result or a quick login from the configured companion app. Start-up sets the box
 * scheme as the companion scheme before the init utility runs.
 */
#include "sdk/core/QxplSDK.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLComponents.h"
#include "platform/payclient/AlipayClient.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/api/QxLoginAPI.h"
#include "sdk/core/SdkScreens.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/VaVavInitUtil.h"

namespace velmo::sdk {

namespace {

constexpr const char* kSchemePrefix = "QuorixAliPayScheme";
constexpr const char* kQuickLoginMarker = "ZEB_QUICK";

// Both an absent and an empty text count as missing.
bool hasText(const OptionalText& text) {
    return text && !text->empty();
}

// Every separator starts a new part: "a&&b" gives three parts with an empty middle one, and a text
// without the separator gives one part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The one rule of the three URL callbacks; `source` is the opening application when known.
void handleURL(const std::string& url, const std::string& source) {
    std::optional<platform::URLComponents> parts = platform::URLComponents::fromString(url);
    if (!parts)
        return;
    // Without a game ID, the expected scheme ends in "(null)".
    std::string expected = kSchemePrefix + ShareVale::sharedInstance()->gameID().value_or("(null)");
    if (parts->scheme() != expected)
        return;
    std::string host = parts->host().value_or("");
    if (host == "safepay") {
        // The result dictionary is handed to the pay centre; this handler settles nothing itself.
        platform::AlipayClient::defaultService().processOrderWithPaymentResult(
            url, [](const platform::Value::Dictionary& result) { SdkPayCentre::shared().setAlipayResultDic(result); });
        return;
    }
    if (host.find(kQuickLoginMarker) == std::string::npos)
        return;
    // A user name and password may only come from the companion app; a name alone is not taken
    // as a password.
    std::string companion = platform::Settings::getString(QxplSDK::kCompanionAppSetting);
    std::vector<std::string> fields = split(host, '&');
    // Example: host "ZEB_QUICK&ann&pw" splits into three fields, fields[1] the name and fields[2]
    // the password. An empty companion setting refuses every source, including handleOpenURL's
    // empty one.
    if (companion.empty() || source != companion || fields.size() != 3)
        return;
    std::shared_ptr<ShareVale> state = ShareVale::sharedInstance();
    state->setUserName(fields[1]);
    state->setPassWord(fields[2]);
    // Posted after both values are stored, so an observer can read them from ShareVale.
    platform::NotificationCenter::defaultCenter().post(QxplSDK::kQuickLoginNotification);
}

}  // namespace

int64_t QxplSDK::codeValue(const OptionalText& code) {
    // No text gives 0; e.g. "-9" gives -9.
    return code ? ReplyValue::intValue(platform::Value(*code)) : 0;
}

void QxplSDK::didFinishLaunching() {
    // Server replies may send the player to the companion box app: its scheme is the one besides
    // http(s) that outside URLs may open.
    std::string box = SdkApiPathTable::boxScheme();
    box = box.substr(0, box.find(':'));
    if (!box.empty())
        platform::UrlPolicy::shared().setCompanionSchemes({box});
    VaVavInitUtil::sharedInstance().initDidFinishLaunchingWithOptions();
}

void QxplSDK::loadLoginViewResultSuccess(LoginSuccess success, LoginFailed failed) {
    VaVavInitUtil& init = VaVavInitUtil::sharedInstance();
    // An update address that is a URL stops the login: the failure block gets kUpdateCode and
    // kUpdateMessage before the update prompt is shown.
    if (init.updateUrl() && URLEncode::isURL(*init.updateUrl())) {
        callBlock(failed, kUpdateCode, OptionalText(kUpdateMessage));
        init.showAlterView();
        return;
    }
    SdkLoginWindow::shared().loadAlterLoginVC(
        [success = std::move(success)](const OptionalText& time, const OptionalText& name, const OptionalText& sign,
                                       const OptionalText& rz) { callBlock(success, time, name, sign, rz); },
        [failed = std::move(failed)](const OptionalText& message, const OptionalText& code) {
            callBlock(failed, codeValue(code), message);
        });
}

void QxplSDK::LoginOut() {
    BVMHelperBtn::hide();
    BVMHelperBtn& button = BVMHelperBtn::shared();
    // The timer is cancelled and dropped only when one is set.
    if (button.timer()) {
        button.timer()->cancel();
        button.setTimer(nullptr);
    }
    QxLoginAPI::LonginOutSendToService();
    ShareVale::sharedInstance()->setLoginStyle(2);
}

void QxplSDK::SetUserInfoDataWithRoleId(const OptionalText& roleId, const OptionalText& roleName,
                                        const OptionalText& roleLevel, const OptionalText& zoneId,
                                        const OptionalText& zoneName, const OptionalText& attach, RoleResult block) {
    // Fields are checked in order; the first empty one calls the block with 2 and nothing is sent.
    // attach may be absent and becomes "ext": "".
    for (const OptionalText* field : {&roleId, &roleName, &roleLevel, &zoneId, &zoneName})
        if (!hasText(*field)) {
            callBlock(block, int64_t(2));
            return;
        }
    platform::Value::Dictionary info{
        {"roleId", *roleId}, {"roleName", *roleName}, {"roleLevel", *roleLevel},
        {"zoneId", *zoneId}, {"zoneName", *zoneName}, {"ext", attach.value_or("")},
    };
    // The success block gives 1 and the failure block 0; the failure message is dropped.
    QxLoginAPI::SetRoleInfoWithInfoDic(
        info, [block] { callBlock(block, int64_t(1)); }, [block](const OptionalText&) { callBlock(block, int64_t(0)); });
}

void QxplSDK::loadToPayVCWithroleid(const OptionalText& roleId, const OptionalText& money, const OptionalText& serverId,
                                    const OptionalText& productName, const OptionalText& productDesc,
                                    const OptionalText& attach, PaySuccess success, PayFailed failed) {
    // The request takes roleId, serverId, money, attach, name, description, an order unlike the
    // parameters'.
    PayCentreRequest request{roleId, serverId, money, attach, productName, productDesc};
    SdkPayCentre::shared().loadToPayVC(
        request,
        [success = std::move(success)](const OptionalText& status, const OptionalText& amount) {
            callBlock(success, status, amount);
        },
        [failed = std::move(failed)](const OptionalText& error, const OptionalText& code, const OptionalText& amount) {
            callBlock(failed, error, codeValue(code), amount);
        });
}

void QxplSDK::handleOpenURL(const std::string& url) {
    handleURL(url, "");
}

void QxplSDK::openURL(const std::string& url, const std::string& sourceApplication) {
    handleURL(url, sourceApplication);
}

void QxplSDK::openURL(const std::string& url, const platform::Value::Dictionary& options) {
    auto source = options.find(kSourceApplicationKey);
    // A missing source key gives an empty source, which the quick-login check refuses.
    handleURL(url, source == options.end() ? std::string() : source->second.asString());
}

uint32_t QxplSDK::supportedInterfaceOrientationsForWindow() {
    platform::Value entries = platform::Settings::get("UISupportedInterfaceOrientations");
    bool portrait = false, landscape = false;
    if (const platform::Value::Array* list = entries.array())
        for (const platform::Value& entry : *list) {
            std::string text = entry.asString();
            portrait = portrait || text.find("Portrait") != std::string::npos;
            // A single entry may set both flags; entries that mention neither are ignored.
            landscape = landscape || text.find("Left") != std::string::npos || text.find("Right") != std::string::npos;
        }
    if (portrait && landscape)
        return 26;
    // Example: portrait entries only give 2; landscape only, or no array at all, gives 24.
    return portrait ? 2 : 24;
}

}  // namespace velmo::sdk
