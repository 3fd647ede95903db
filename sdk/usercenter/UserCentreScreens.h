#pragma once
// The user centre's start, the one place its library registers what it offers: its classes, its
// lists' and its comment pages' join the layout registry (the storyboard and layout files name
// them), the emoji keyboard's data manager is registered, the pages made by name are handed to the
// table of pages, and the tab bar is installed as the user-centre part of the SDK's screens, so
// the floating button's tap presents it. Main thread, at the SDK's start.

#include <functional>

#include "sdk/core/SdkScreens.h"

namespace velmo::sdk {

void registerUserCentreClasses();
// Registers the classes and installs the user centre.
void installUserCentre();

// The user centre as the floating button reaches it: a new tab bar, full screen, presented from
// the top window's root controller.
class UserCentreScreen : public SdkUserCentre {
public:
    void presentUserCenter(std::function<void()> logoutBlock) override;
};

}  // namespace velmo::sdk
