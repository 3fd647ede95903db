/*
 * Shared behaviour of the small account forms: field-to-field return-key navigation, editing ended
 * by touches on the form, and toasts shown on the form itself.
 */
#include "sdk/account/QxFormView.h"

#include "sdk/core/views/BVMMessage.h"

namespace velmo::sdk {

using namespace platform;

bool QxFormView::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    std::vector<std::weak_ptr<UITextField>> chain = fieldChain();
    // The loop stops one short of the end, so the last field only loses focus; a field not in the
    // chain, or a next field that is gone, leaves focus nowhere.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (chain[i].lock().get() == &field) {
            if (auto next = chain[i + 1].lock())
                next->becomeFirstResponder();
            break;
        }
    }
    return true;
}

void QxFormView::touchesBegan(const UITouchSet& touches) {
    endEditing(true);
    UIView::touchesBegan(touches);
}

void QxFormView::toast(const OptionalText& message) { BVMMessage::showMessage(message, *this); }

void QxFormView::becomeFieldsDelegate() {
    for (const std::weak_ptr<UITextField>& field : fieldChain()) {
        if (auto shown = field.lock())
            shown->setDelegate(this);
    }
}

}  // namespace velmo::sdk
