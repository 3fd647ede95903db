#include "sdk/usercenter/ListScreens.h"

#include "sdk/usercenter/QxActivityCell.h"
#include "sdk/usercenter/QxGiftCell.h"
#include "sdk/usercenter/QxServerCell.h"
#include "sdk/usercenter/QxSuBillCell.h"
#include "sdk/usercenter/QxSuCouponCell.h"
#include "sdk/usercenter/QxSuMyCouponCell.h"
#include "sdk/usercenter/QxSuOrderCell.h"
#include "sdk/usercenter/QxUserMsgCell.h"
#include "sdk/usercenter/QxWelfareVipCell.h"

namespace velmo::sdk {

void registerListClasses() {
    QxSuMyCouponCell::registerLayoutClass();
    QxSuCouponCell::registerLayoutClass();
    QxSuCouponSubViewCol::registerLayoutClass();
    QxSuBillCell::registerLayoutClass();
    QxUserMsgCell::registerLayoutClass();
    QxWelfareVipCell::registerLayoutClass();
    QxActivityCell::registerLayoutClass();
    QxGiftCell::registerLayoutClass();
    QxServerCell::registerLayoutClass();
    QxSuOrderCell::registerLayoutClass();
}

}  // namespace velmo::sdk
