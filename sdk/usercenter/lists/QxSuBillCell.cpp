/*
 * Fills a bill row: setDic writes time and remark, and setIsGet writes "money" behind an income or
 * spending sign. The amount is read from dic, so setDic must come before setIsGet, or the sign is
 * joined to the previous row's money.
 */
#include "sdk/usercenter/lists/QxSuBillCell.h"

#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxSuBillCell::setDic(const ListRow& value) {
    dic = value;
    showText(timeL, rowText(dic, "time"));
    showText(extL, rowText(dic, "remark"));
}

void QxSuBillCell::setIsGet(bool value) {
    isGet = value;
    showText(numL, fillFormat("%@%@", {value ? BillTexts::kIncomeSign : BillTexts::kSpendingSign,
                                      ReplyValue::description(rowField(dic, "money"))}));
}

void QxSuBillCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuBillCell>("QxSuBillCell", "UITableViewCell")
        .outlet("timeL", &QxSuBillCell::timeL)
        .outlet("numL", &QxSuBillCell::numL)
        .outlet("extL", &QxSuBillCell::extL);
}

}  // namespace velmo::sdk
