#include "sdk/core/SdkScreens.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::sdk {

namespace {

std::unique_ptr<SdkScreens> makeDefaultScreens() {
    return std::make_unique<SdkScreens>();
}

using InstalledScreens = platform::InstalledService<SdkScreens, &makeDefaultScreens>;

}  // namespace

void SdkScreens::loadAlterLoginVC(LoginWindowSuccess, CodeFailed) {
    platform::systemLog("QxLoginVC: login window requested");
}

void SdkScreens::loadToPayVC(const PayCentreRequest&, PayCentreSuccess, PayCentreFailed) {
    platform::systemLog("QxPayVC: pay centre requested");
}

void SdkScreens::setAlipayResultDic(const platform::Value::Dictionary&) {
    platform::systemLog("QxPayPlug: Alipay result received");
}

void SdkScreens::presentUserCenter(std::function<void()>) {
    platform::systemLog("QxSuTabBarVC: user centre requested");
}

SdkScreens& SdkScreens::shared() {
    return InstalledScreens::get();
}

void SdkScreens::install(std::unique_ptr<SdkScreens> screens) {
    InstalledScreens::install(std::move(screens));
}

}  // namespace velmo::sdk
