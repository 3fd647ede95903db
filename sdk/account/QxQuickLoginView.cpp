/*
 * Quick-login button. It builds the companion app's URL from the box scheme and the game id, and
 * opens it when the system reports it can. Otherwise it opens the box web page with the channel
 * id, using the same two-string formatter.
 */
#include "sdk/account/QxQuickLoginView.h"

#include <cstdio>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/account/LoginFormTexts.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Fills a two-string format. The first snprintf only measures; the second writes into the string's
// own buffer, where size plus one covers the terminator. A negative measure gives an empty string.
std::string format2(const char* format, const std::string& a, const std::string& b) {
    int size = snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string text(size_t(size > 0 ? size : 0), '\0');
    snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
    return text;
}

}  // namespace

void QxQuickLoginView::doBtnClick() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    std::string app = format2(LoginFormTexts::kQuickLoginFormat, SdkApiPathTable::boxScheme(),
                              vale->gameID().value_or(""));
    if (UIApplication::shared().canOpenURL(app)) {
        UrlPolicy::shared().open(app);
        return;
    }
    UrlPolicy::shared().open(format2(SharedTexts::kBoxPageFormat, SdkApiPathTable::boxWebPage(),
                                     vale->chanelid().value_or("")));
}

void QxQuickLoginView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxQuickLoginView>("QxQuickLoginView", "UIView")
        .action("doBtnClick", &QxQuickLoginView::doBtnClick);
}

}  // namespace velmo::sdk
