#pragma once
// The comment pages' makers, which the user centre's start hands to its table of pages (the
// strategy tab makes its two pages by name). Main thread.

#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

// The makers of "QxStrategyVC" and "QxPingVC".
PageMaker strategyPageMaker();
PageMaker pingPageMaker();

}  // namespace velmo::sdk
