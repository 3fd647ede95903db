#pragma once
// The user centre's list screens: their classes join the layout registry (the layout files name
// them), and the page makers the user centre's table of pages names them by. Main thread, at the
// SDK's start.

#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

void registerListClasses();

// The makers. Bills take "isPtb" and "isStars"; messages take the block "refreshBlock".
PageMaker messagesPageMaker();
PageMaker bookingsPageMaker();
PageMaker couponCentrePageMaker();
PageMaker billsPageMaker();
PageMaker welfarePageMaker();
PageMaker activitiesPageMaker();
PageMaker giftsPageMaker();
PageMaker serversPageMaker();

}  // namespace velmo::sdk
