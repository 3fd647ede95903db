/*
 * Makes the update prompt from its layout file. The layout class, with its button outlet and
 * goToUrl action, is registered the first time a prompt is made. The address is not stored: a
 * source function is kept and called when the button is tapped.
 */
#include "sdk/core/views/QxUpdateView.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

std::shared_ptr<QxUpdateView> QxUpdateView::make(AddressSource address) {
    // The core has no screens' start of its own: the class is registered when first needed.
    if (!platform::UILayoutRegistry::shared().find("QxUpdateView"))
        registerLayoutClass();
    std::shared_ptr<QxUpdateView> view = ViewFromXib<QxUpdateView>("QxUpdateView");
    // A layout that loads without its button outlet is refused as well, because button()
    // dereferences that outlet.
    if (!view || !view->updateButton.lock()) {
        platform::systemLog("QxUpdateView: the bundle has no usable layout for the update prompt; none is shown");
        return nullptr;
    }
    view->address = std::move(address);
    return view;
}

void QxUpdateView::goToUrl() {
    // With no source, or a source that gives nothing, an empty text is passed to the URL policy.
    std::optional<std::string> url = address ? address() : std::nullopt;
    platform::UrlPolicy::shared().open(url.value_or(""));
}

void QxUpdateView::registerLayoutClass() {
    platform::UILayoutRegistry::shared()
        .registerView<QxUpdateView>("QxUpdateView", "UIView")
        .outlet("updateButton", &QxUpdateView::updateButton)
        .action("goToUrl", &QxUpdateView::goToUrl);
}

}  // namespace velmo::sdk
