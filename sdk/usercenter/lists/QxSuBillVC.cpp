/*
 * Lists one currency's bills, the currency chosen by isPtb and isStars. Two side buttons pick the
 * side: oneBtn is income and any other is spending. When the side has options, a drop-down filter
 * appears. Side and filter set url and flag, and each change calls
 * tableViewDidTriggerHeaderRefresh, which records the side asked for and reloads page one.
 * listDidLoad copies that side into listedIncome once a first page lands. configureCell signs
 * every row by listedIncome, so shown rows keep the sign they were loaded with, even right after a
 * switch.
 */
#include "sdk/usercenter/lists/QxSuBillVC.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxSuBillCell.h"

namespace velmo::sdk {

using namespace platform;

// Built once on the first call; the data source and delegate are this controller, so the options
// shown come from menuArr.
const std::shared_ptr<UIDropdownMenu>& QxSuBillVC::menu() {
    if (dropdown)
        return dropdown;
    dropdown = std::make_shared<UIDropdownMenu>(CGRectMake(0, 0, 100, BillTexts::kOptionHeight));
    dropdown->setDataSource(this);
    dropdown->setDelegate(this);
    dropdown->layer().setBackgroundColor(UIColor::clearColor());
    // The starting title is the voucher income side's first option; viewDidLoad and showSide
    // replace it when their side has options.
    dropdown->setTitle(billSide(BillCurrency::Voucher, true).options[0]);
    dropdown->titleLabel().setFont(UIFont::boldSystemFontOfSize(12));
    dropdown->titleLabel().setTextColor(UIColor::darkGrayColor());
    dropdown->titleLabel().setTextAlignment(NSTextAlignment::Left);
    dropdown->setTitleEdgeInsets(UIEdgeInsetsMake(0, 15, 0, 0));
    dropdown->setArrowImage(sdkImageNamed(BillTexts::kArrow));
    dropdown->setArrowSize(CGSize{15, 15});
    dropdown->optionFont = UIFont::systemFontOfSize(12);
    dropdown->optionTextColor = UIColor::darkGrayColor();
    dropdown->optionBackgroundColor = UIColor::whiteColor();
    dropdown->optionSeparatorColor = UIColor::colorWithWhite(240.0f / 255);
    dropdown->optionTextAlignment = NSTextAlignment::Center;
    dropdown->optionIconSize = CGSize{1, 1};
    return dropdown;
}

void QxSuBillVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    float grey = 250.0f / 255;
    view()->layer().setBackgroundColor(UIColor{grey, grey, grey, 1});
    const BillCurrencyRow& row = billRow(currency());
    showText(showL, row.name);
    navTitleL->setText(row.title);
    navTitleL->sizeToFit();
    // The view opens on the income side, so url and menuArr start from it, matching onIncome's
    // answer when nowBtn is unset.
    url = row.income.path;
    menuArr.assign(row.income.options.begin(), row.income.options.end());
    if (auto one = oneBtn.lock())
        nowBtn = one.get();
    setCaptions(*view(), {{BillTexts::kIncomeTag, BillTexts::kIncomeCaption}, {BillTexts::kSpendingTag, BillTexts::kSpendingCaption}});
    // Without income options, no menu is made here; showSide may still add one later for a side
    // that has options.
    if (!menuArr.empty()) {
        menu()->setTitle(menuArr.front());
        if (auto strip = bgView.lock())
            strip->addSubview(menu());
    }
    tableView()->layer().setBackgroundColor(UIColor::clearColor());
    useRowCell(*tableView(), BillTexts::kCell);
    tableView()->setRowHeight(BillTexts::kRowHeight);
    layOut();
    tableViewDidTriggerHeaderRefresh();
}

void QxSuBillVC::layOut() {
    // The indicator bar is centred under the chosen button.
    if (auto bar = indicator.lock(); bar && nowBtn)
        setCenterX(*bar, nowBtn->frame().origin.x + nowBtn->frame().size.width / 2);
    auto strip = bgView.lock();
    // The table starts 5 points below the filter strip, or at listTop() when the strip outlet is
    // gone.
    float top = strip ? bottom(*strip) + 5 : listTop();
    CGSize size = view()->bounds().size;
    tableView()->setFrame(CGRectMake(16, top, size.width - 32, size.height - top));
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

bool QxSuBillVC::onIncome() const {
    auto one = oneBtn.lock();
    // With no button chosen yet, the income side is assumed.
    return !nowBtn || (one && nowBtn == one.get());
}

void QxSuBillVC::doTypeBtnClick(UIControl& control) {
    auto* button = static_cast<UIButton*>(&control);
    // Tapping the already chosen button does nothing, so no duplicate request is sent.
    if (button == nowBtn)
        return;
    nowBtn = button;
    layOut();
    showSide(onIncome());
    // flag 1 is the first filter option, the same value that choosing option 0 in the menu gives.
    flag = 1;
    tableViewDidTriggerHeaderRefresh();
}

void QxSuBillVC::showSide(bool income) {
    const BillSide& side = billSide(currency(), income);
    url = side.path;
    // A side without options hides an existing menu. A side with options refills menuArr, resets
    // the title to its first option, and adds the menu to the strip if it is not there yet.
    bool menuShown = !side.options.empty();
    if (dropdown)
        dropdown->setHidden(!menuShown);
    if (menuShown) {
        menuArr.assign(side.options.begin(), side.options.end());
        menu()->setTitle(menuArr.front());
        if (!menu()->superview()) {
            if (auto strip = bgView.lock())
                strip->addSubview(menu());
        }
    }
}

QxRefreshViewController::ListQuery QxSuBillVC::query() const {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // flag travels as "screen": 0 until a side switch or option choice, then the chosen option's
    // 1-based index.
    Value::Dictionary parameters{{"type", Value("ios")}, {"screen", Value(flag)}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "appid", vale->appID());
    return ListQuery{url, std::move(parameters), ListReplyLayout::wrappedLists()};
}

void QxSuBillVC::tableViewDidTriggerHeaderRefresh() {
    // Recorded before the request so that listDidLoad signs the new page by the side it was asked
    // for, not by whatever side is chosen when it lands.
    askedIncome = onIncome();
    reloadList(query());
}

void QxSuBillVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxSuBillVC::listDidLoad(bool isHeader) {
    // Footer pages keep the sign of the first page they follow.
    if (isHeader)
        listedIncome = askedIncome;
}

void QxSuBillVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    if (auto* bill = layoutViewAs<QxSuBillCell>(&cell)) {
        if (row.dictionary())
            bill->setDic(*row.dictionary());
        // Called after setDic so the sign is joined to this row's money.
        bill->setIsGet(listedIncome);
    }
}

int QxSuBillVC::numberOfOptionsInDropdownMenu(UIDropdownMenu&) { return int(menuArr.size()); }
float QxSuBillVC::heightForOptionAtIndex(UIDropdownMenu&, int) { return BillTexts::kOptionHeight; }
std::string QxSuBillVC::titleForOptionAtIndex(UIDropdownMenu&, int index) {
    // Out-of-range indexes get an empty title.
    return index >= 0 && size_t(index) < menuArr.size() ? menuArr[size_t(index)] : std::string();
}

void QxSuBillVC::didSelectOptionAtIndex(UIDropdownMenu&, int index, const std::string&) {
    // Option indexes are 0-based and "screen" is 1-based: option 2 sends 3.
    flag = index + 1;
    tableViewDidTriggerHeaderRefresh();
}

void QxSuBillVC::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerController<QxSuBillVC>("QxSuBillVC", "UIViewController")
        .outlet("bgView", &QxSuBillVC::bgView)
        .outlet("oneBtn", &QxSuBillVC::oneBtn)
        .outlet("indicator", &QxSuBillVC::indicator)
        .outlet("showL", &QxSuBillVC::showL)
        .action("doTypeBtnClick", &QxSuBillVC::doTypeBtnClick);
}

}  // namespace velmo::sdk
