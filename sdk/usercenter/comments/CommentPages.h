#pragma once
// The comment pages' start: their views join the layout registry (the layout files name them)
// and the built-in emoji's data manager is registered for the kit's emoji keyboard; the strategy
// tab's two pages are made by name through the user centre's page makers. Main thread, at the
// SDK's start.

#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

void registerCommentClasses();
// The makers of "QxStrategyVC" and "QxPingVC".
PageMaker strategyPageMaker();
PageMaker pingPageMaker();

}  // namespace velmo::sdk
