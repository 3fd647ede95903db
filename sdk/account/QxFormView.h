#pragma once
// What the SDK's small account forms share: they are their own text-field delegates, the return
// key moves from one field to the next (the last one just closes the keyboard), a touch on the
// form outside its fields ends editing and goes on to what holds the form (a paging scroll view
// still pages under it), and messages show as toasts on the form. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

class QxFormView : public platform::UIView, public platform::UITextFieldDelegate {
public:
    using platform::UIView::UIView;

    bool textFieldShouldReturn(platform::UITextField& field) override;
    void touchesBegan(const platform::UITouchSet& touches) override;
    // A toast on the form (nothing for no message).
    void toast(const OptionalText& message);

protected:
    // The form's fields in the order the return key walks them.
    virtual std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const = 0;
    // Makes the form the delegate of its fields (each form's awake step does it first).
    void becomeFieldsDelegate();
};

}  // namespace velmo::sdk
