#pragma once
// The pay centre's texts, paths, colours and numbers in one table: the messages and labels the
// player sees, the captions of our layout files' making that the screens set in code, and the
// codes the blocks carry.

namespace velmo::sdk {

struct PayTexts {
    // ---- Layout --------------------------------------------------------------------------------
    static constexpr const char* kStoryboard = "QxPayVC";
    static constexpr const char* kPayScene = "QxPayVC";
    static constexpr const char* kCouponsScene = "QxCouponsVC";
    static constexpr const char* kTopUpScene = "QxSuPtbVC";
    static constexpr const char* kPayCell = "QxPayCell";
    static constexpr const char* kCouponsCell = "QxCouponsCell";
    static constexpr const char* kNoticeView = "QxPayNoticeView";

    static constexpr const char* kTitle = "充值中心";
    static constexpr const char* kTitleIcon = "zeb_pay_titleIcon";
    static constexpr float kBackgroundGrey = 250.0f / 255.0f;
    static constexpr float kRowHeight = 50;
    static constexpr float kBillionRowHeight = 42;
    // Room kept between the list and the pay button.
    static constexpr float kListGap = 10;

    // ---- Requests ------------------------------------------------------------------------------
    static constexpr const char* kPayWaysPath = "PayBillion/getPayWayios";

    // ---- Messages ------------------------------------------------------------------------------
    static constexpr const char* kBadAmount = "金额格式异常";
    static constexpr const char* kWayWithoutBillion = "该支付不支持百亿补贴";
    static constexpr const char* kBillionNotForThisWay = "当前支付不支持百亿补贴";
    static constexpr const char* kBillionWithoutCoupon = "百亿补贴不支持抵扣券";
    static constexpr const char* kCancelled = "取消充值";
    static constexpr const char* kCancelledCode = "1";
    // The log line of the pay-way reply (its balances stay out of the log).
    static constexpr const char* kPayWaysLog = "QxPayVC: pay ways answered, code %d, %zu ways";

    // ---- Alipay --------------------------------------------------------------------------------
    // The application's URL scheme for payment returns: this followed by the game id.
    static constexpr const char* kAlipayScheme = "QuorixAliPayScheme";
    static constexpr const char* kAlipayPaid = "9000";
    static constexpr const char* kAlipayCancelled = "6001";
    static constexpr const char* kRecharged = "充值成功";
    static constexpr const char* kRechargeFailed = "充值失败";
    static constexpr const char* kCancelledDomain = "支付失败,用户取消支付";
    static constexpr const char* kFailedDomain = "支付失败";
    // The pay button's title while the Alipay app has the order, and the toast when no app took it.
    static constexpr const char* kAwaitingAlipay = "等待支付宝支付结果...";
    static constexpr const char* kNoAlipayApp = "本机没有支付宝应用，无法支付";

    // ---- The payment page and the result poll --------------------------------------------------
    static constexpr const char* kWeChatTitle = "微信支付";
    static constexpr double kPayPageTimeout = 60;
    static constexpr const char* kWebGone = "web销毁了";
    static constexpr const char* kPollPath = "Pay/getUserSuccess";
    static constexpr double kPollInterval = 2;
    // Requests after the first: 31 in all.
    static constexpr int kPollCount = 30;
    static constexpr const char* kPaying = "支付中...";
    static constexpr const char* kPaid = "支付成功";
    static constexpr const char* kPayFailed = "支付失败";
    static constexpr const char* kNotNotified = "无法通知服务器";
    static constexpr const char* kNotNotifiedCode = "3";
    // The server answers "11" when the order needs no payment.
    static constexpr const char* kNothingToPay = "11";
    static constexpr const char* kFailedCode = "1";
    static constexpr float kCoverAlpha = 0.2f;

    // ---- The coupon picker ---------------------------------------------------------------------
    static constexpr const char* kCouponsPath = "payxiao/getcoupons";
    static constexpr const char* kCouponMinimum = "满%s元可用";
    static constexpr const char* kCouponValidity = "有效期:%s";
    static constexpr const char* kGameCoupon = "专用券";
    static constexpr const char* kAnyGameCoupon = "通用券";
    static constexpr float kCouponRowHeight = 100;
    static constexpr float kCouponsBottomInset = 50;
    static constexpr float kCouponsInset = 10;
    // Landscape on a screen with a home indicator.
    static constexpr float kCouponsLandscapeInset = 40;

    // ---- The platform-coin top-up --------------------------------------------------------------
    static constexpr const char* kTopUpTitle = "平台币充值";
    static constexpr const char* kBalancePath = "Ttbpay/getRUD";
    static constexpr const char* kBadTypedAmount = "请输入有效金额";
    static constexpr const char* kSelectedMark = "zeb_pay_btnSelectedBg.png";
    static constexpr const char* kNormalMark = "zeb_pay_btnNormalBg.png";
    // The preset buttons carry these tags, in the order of the amounts.
    static constexpr int kPresetTagBase = 10;

    // ---- Labels --------------------------------------------------------------------------------
    static constexpr const char* kYuan = "%s元";
    static constexpr const char* kCoins = "%s平台币";
    static constexpr const char* kDiscount = "（%.1f折）";
    static constexpr const char* kSaving = "优惠%.f%%";
    static constexpr const char* kCoinBalance = "（余额:%.f平台币）";
    static constexpr const char* kYuanBalance = "（余额:%.f元）";
    static constexpr const char* kChooseCoupon = "选择抵扣券";
    static constexpr const char* kCouponBlocked = "不可使用";
    static constexpr const char* kCouponChosen = "满%s减%s";
    static constexpr const char* kBrand = "#6137E7";
    static constexpr const char* kBlockedGrey = "#969696";
};

}  // namespace velmo::sdk
