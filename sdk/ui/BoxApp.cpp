/*
 * Opens the box app address stored at login after three checks in turn: that it is present, that
 * the URL policy allows it, and that the system accepts it. The first check that fails logs one
 * line naming the opener and returns false.
 */
#include "sdk/ui/BoxApp.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::sdk {

using platform::UrlPolicy;

bool openBoxApp(const char* opener) {
    const OptionalText& box = ShareVale::sharedInstance()->iosWapBoxUrl;
    // An address that is set but empty counts as missing.
    if (!box || box->empty()) {
        platform::systemLog("%s: no box app address was received at login; nothing is opened", opener);
        return false;
    }
    if (!UrlPolicy::shared().mayOpen(*box)) {
        platform::systemLog("%s: the box app address of the scheme \"%s\" may not be opened; nothing is opened", opener,
                            UrlPolicy::schemeOf(*box).c_str());
        return false;
    }
    if (!platform::UIApplication::shared().openURL(*box)) {
        platform::systemLog("%s: nothing on the system took the box app address; nothing is opened", opener);
        return false;
    }
    return true;
}

}  // namespace velmo::sdk
