#pragma once
// Leaving the user centre from one of its pages (the mine page's back, a tab's web page, the
// welfare and strategy containers): the page's navigation controller asks for the dismissal, and
// once the user centre is gone the floating button comes back unless the player switched it off
// in this run. Main thread only.

#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

void closeUserCentre(platform::UIViewController& page);

}  // namespace velmo::sdk
