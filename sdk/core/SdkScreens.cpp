/*
 * Gives each of the three SDK screens a default part that only logs which screen was asked for,
 * and routes shared() and install() through one InstalledService per screen. A default never calls
 * its success or failure blocks, so a caller waiting on them hears nothing until a real part is
 * installed.
 */
#include "sdk/core/SdkScreens.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::sdk {

namespace {

template <typename T>
std::unique_ptr<T> makeDefault() {
    // Handed to each InstalledService as the way to build its default part: a plain instance whose
    // virtual methods only log.
    return std::make_unique<T>();
}

using InstalledLoginWindow = platform::InstalledService<SdkLoginWindow, &makeDefault<SdkLoginWindow>>;
using InstalledPayCentre = platform::InstalledService<SdkPayCentre, &makeDefault<SdkPayCentre>>;
using InstalledUserCentre = platform::InstalledService<SdkUserCentre, &makeDefault<SdkUserCentre>>;

// Installs a part and says which.
template <typename Service, typename T>
void installPart(std::unique_ptr<T> screen, const char* part) {
    // Logged before the move below, while `screen` still tells whether a part or null (back to the
    // default) is being installed.
    platform::systemLog("SDK screens: %s %s", part, screen ? "installed" : "back to the default");
    Service::install(std::move(screen));
}

}  // namespace

void SdkLoginWindow::loadAlterLoginVC(LoginWindowSuccess, CodeFailed) {
    // Neither block is called, so the caller gets no login and no failure.
    platform::systemLog("QxLoginVC: login window requested");
}

SdkLoginWindow& SdkLoginWindow::shared() { return InstalledLoginWindow::get(); }

void SdkLoginWindow::install(std::unique_ptr<SdkLoginWindow> screen) {
    installPart<InstalledLoginWindow>(std::move(screen), "login window");
}

void SdkPayCentre::loadToPayVC(const PayCentreRequest&, PayCentreSuccess, PayCentreFailed) {
    platform::systemLog("QxPayVC: pay centre requested");
}

void SdkPayCentre::setAlipayResultDic(const platform::Value::Dictionary&) {
    // The result is only logged; nothing is settled on it.
    platform::systemLog("QxPayPlug: Alipay result received");
}

SdkPayCentre& SdkPayCentre::shared() { return InstalledPayCentre::get(); }

void SdkPayCentre::install(std::unique_ptr<SdkPayCentre> screen) {
    installPart<InstalledPayCentre>(std::move(screen), "pay centre");
}

void SdkUserCentre::presentUserCenter(std::function<void()>) {
    platform::systemLog("QxSuTabBarVC: user centre requested");
}

SdkUserCentre& SdkUserCentre::shared() { return InstalledUserCentre::get(); }

void SdkUserCentre::install(std::unique_ptr<SdkUserCentre> screen) {
    installPart<InstalledUserCentre>(std::move(screen), "user centre");
}

}  // namespace velmo::sdk
