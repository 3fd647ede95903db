#pragma once
// One button that hands the login to the platform's companion app: its quick-login URL when the
// app is there, its web page with the channel id otherwise. The answer comes back through the
// application's URL callback, which the facade handles. Main thread only.

#include "platform/uikit/UIView.h"

namespace velmo::sdk {

class QxQuickLoginView : public platform::UIView {
public:
    using platform::UIView::UIView;
    void doBtnClick();
    static void registerLayoutClass();
};

}  // namespace velmo::sdk
