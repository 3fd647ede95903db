#include "sdk/usercenter/UserCentreClose.h"

#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMHelperBtn.h"

namespace velmo::sdk {

void closeUserCentre(platform::UIViewController& page) {
    auto done = [] {
        if (!ShareVale::sharedInstance()->isHideSuspend)
            BVMHelperBtn::show();
    };
    // As UIKit does for a presented controller and its children, the controller that presented
    // the user centre takes the dismissal (the tab bar's own refusal of dismissals is for what is
    // sent to it).
    for (platform::UIViewController* at = &page; at; at = at->parentViewController()) {
        if (platform::UIViewController* presenter = at->presentingViewController()) {
            presenter->dismissViewControllerAnimated(true, done);
            return;
        }
    }
    page.dismissViewControllerAnimated(true, done);
}

}  // namespace velmo::sdk
