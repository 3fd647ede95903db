/*
 * Starts the pay screens. Every pay class is registered with the layout registry, then the pay
 * centre's screens are installed.
 */
#include "sdk/pay/PayScreens.h"

#include <memory>

#include "sdk/pay/QxCouponsVC.h"
#include "sdk/pay/QxPayCell.h"
#include "sdk/pay/QxPayNoticeView.h"
#include "sdk/pay/QxPayPlug.h"
#include "sdk/pay/QxPayVC.h"
#include "sdk/pay/QxSuPtbVC.h"

namespace velmo::sdk {

void registerPayClasses() {
    QxPayCell::registerLayoutClass();
    QxPayVC::registerLayoutClass();
    QxPayNoticeView::registerLayoutClass();
    QxCouponsCell::registerLayoutClass();
    QxCouponsVC::registerLayoutClass();
    QxSuPtbVC::registerLayoutClass();
}

void installPayScreens() {
    // The registration has to come first, so that the layouts the installed screens load can
    // resolve their class names.
    registerPayClasses();
    SdkPayCentre::install(std::make_unique<PayCentreScreens>());
}

}  // namespace velmo::sdk
