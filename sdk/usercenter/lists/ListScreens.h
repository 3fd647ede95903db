#pragma once
// The list screens' page makers, which the user centre's start hands to its table of pages (the
// mine page and the welfare container open the lists by name). Main thread.

#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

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
