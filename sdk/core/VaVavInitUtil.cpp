/*
 * Runs the start-up request and keeps the update address it announces on the singleton; a reply
 * whose address passes isURL puts one update prompt in the key window. The prompt reads the
 * address back through sharedInstance.
 */
#include "sdk/core/VaVavInitUtil.h"

#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLCache.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/core/api/QxPayAPI.h"
#include "sdk/core/views/QxUpdateView.h"
#include "sdk/core/URLEncode.h"

namespace velmo::sdk {

VaVavInitUtil& VaVavInitUtil::sharedInstance() {
    static VaVavInitUtil instance;
    // The reset hook is added once, by this static's initialiser; it assigns a fresh instance,
    // which empties the update address.
    static const bool registered = platform::ProcessReset::add([] { instance = VaVavInitUtil(); });
    (void)registered;
    return instance;
}

void VaVavInitUtil::initDidFinishLaunchingWithOptions() {
    platform::URLCache::setShared({kMemoryCapacity, kDiskCapacity, kDiskPath});
    QxPayAPI::doGetSdkInfo(
        [](const ReplyField& data) {
            VaVavInitUtil& self = sharedInstance();
            // The address is kept even when it fails isURL; only the prompt depends on the check.
            self.update = ReplyValue::text(ReplyValue::field(data, "url"));
            if (self.update && URLEncode::isURL(*self.update))
                self.showAlterView();
        },
        [](const OptionalText& message) { platform::systemLog("errorStr = %s", message.value_or("(null)").c_str()); });
}

void VaVavInitUtil::showAlterView() {
    platform::UIWindow* window = platform::UIApplication::shared().keyWindow();
    if (!window)
        return;
    std::shared_ptr<QxUpdateView> prompt =
        QxUpdateView::make([] { return sharedInstance().updateUrl(); });
    if (!prompt)
        return;
    platform::CGRect screen = platform::UIScreen::mainBounds();
    prompt->setCenter(platform::CGPoint{screen.size.width / 2, screen.size.height / 2});
    window->addSubview(prompt);
}

}  // namespace velmo::sdk
