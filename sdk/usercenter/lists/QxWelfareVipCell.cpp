/*
 * Fills a row of the VIP table. setDic keeps the row and writes its "item1" and "item2" into the
 * level and top-up labels found by tag. setIsFirst gives both labels header or plain colours and
 * font weight. A label missing from the cell is skipped.
 */
#include "sdk/usercenter/lists/QxWelfareVipCell.h"

#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxWelfareVipCell::setDic(const ListRow& value) {
    dic = value;
    if (UILabel* label = labelWithTag(*this, WelfareTexts::kLevelTag))
        label->setText(rowText(dic, "item1"));
    if (UILabel* label = labelWithTag(*this, WelfareTexts::kTopUpTag))
        label->setText(rowText(dic, "item2"));
}

// Both branches set every style, so a reused header cell turns plain again.
void QxWelfareVipCell::setIsFirst(bool value) {
    isFirst = value;
    for (int tag : {WelfareTexts::kLevelTag, WelfareTexts::kTopUpTag}) {
        UILabel* label = labelWithTag(*this, tag);
        if (!label)
            continue;
        label->layer().setBackgroundColor(colorWithHexString(value ? WelfareTexts::kHeaderBackground : WelfareTexts::kRowBackground));
        label->setTextColor(colorWithHexString(value ? WelfareTexts::kHeaderText : WelfareTexts::kRowText));
        label->setFont(UIFont::systemFontOfSize(WelfareTexts::kVipFont, value ? UIFontWeight::Semibold : UIFontWeight::Regular));
    }
}

void QxWelfareVipCell::registerLayoutClass() {
    UILayoutRegistry::shared().registerView<QxWelfareVipCell>("QxWelfareVipCell", "UITableViewCell");
}

}  // namespace velmo::sdk
