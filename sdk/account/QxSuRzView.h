#pragma once
// The plainer real-name form: the same fields, rules and check, its close button always hidden,
// no details or box-app links. No screen shows it; it is kept, built and tested on its own. Main
// thread only.

#include "sdk/account/RealNameForm.h"

namespace velmo::sdk {

class QxSuRzView : public RealNameForm {
public:
    void awakeFromNib() { becomeFieldsDelegate(); }
    void setLoginData(std::shared_ptr<LoginResult> data) override;

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
