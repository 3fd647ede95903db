/*
 * Builds and presents the sub-account name alert. The confirm action holds the alert and the
 * editing view weakly and the callback by value. It does nothing once the view is gone, and
 * otherwise passes a valid name on or shows a toast.
 */
#include "sdk/account/SubNameDialog.h"

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextField.h"
#include "sdk/account/SubAccountTexts.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

void presentSubNameDialog(UIViewController& presenter, const char* title, const std::shared_ptr<UIView>& editing,
                          std::function<void(const std::string& name)> named) {
    std::shared_ptr<UIAlertController> alert = UIAlertController::alertControllerWithTitle(title, "");
    alert->addTextFieldWithConfigurationHandler(
        [](UITextField& field) { field.setPlaceholder(SubAccountTexts::kAddPlaceholder); });
    // Cancel has no handler, so none of this code runs for it.
    alert->addAction(UIAlertAction{SharedTexts::kCancel, UIAlertActionStyle::Destructive, nullptr});
    // Held weakly, so the confirm handler stored in the alert does not keep its own alert alive.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    std::weak_ptr<UIView> weakView = editing;
    alert->addAction(UIAlertAction{
        SubAccountTexts::kConfirmAdd, UIAlertActionStyle::Default, [weakAlert, weakView, named](const UIAlertAction&) {
            std::shared_ptr<UIView> view = weakView.lock();
            if (!view)
                return;
            // Editing ends before the name is read, whether or not the name passes.
            view->endEditing(true);
            auto shown = weakAlert.lock();
            std::shared_ptr<UITextField> field = shown ? shown->textField() : nullptr;
            // A missing alert or field counts as length 0. For example, 0 or 9 units shows the
            // toast, while 1 to 8 units reaches `named`.
            size_t length = field ? field->length() : 0;
            if (length >= 1 && length <= SubAccountTexts::kMaxNameLength)
                named(field->text());
            else
                BVMMessage::showMessage(std::string(SubAccountTexts::kInvalidName), *view);
        }});
    presenter.presentViewController(alert, true);
}

}  // namespace velmo::sdk
