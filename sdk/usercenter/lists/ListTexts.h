/*
 * Constants for the user centre's other list screens, one struct per screen. They hold request
 * paths, cell class names, row heights, hex colours, images and "%@" formats. Where a screen
 * captions its own controls, the captions sit beside the tags of the controls that carry them.
 * Nothing here runs, and QxActivityVC, QxGiftVC and their cells read ActivityTexts and GiftTexts.
 */
#pragma once
// The texts, paths, images, colours and numbers of the bills, messages, the welfare container's
// pages (welfare, activities, gifts, servers) and the bookings. Our own captions are marked.

#include <array>

namespace velmo::sdk {

struct BillTexts {
    static constexpr const char* kCell = "QxSuBillCell";
    static constexpr float kRowHeight = 45;
    static constexpr const char* kIncomeSign = "+";
    static constexpr const char* kSpendingSign = "-";
    static constexpr const char* kArrow = "qx_tab_autoArrow.png";
    static constexpr float kOptionHeight = 30;
    // Our captions of the scene's type buttons.
    static constexpr const char* kIncomeCaption = "收入";
    static constexpr const char* kSpendingCaption = "支出";
    // The type buttons' tags in the scene.
    static constexpr int kIncomeTag = 10;
    static constexpr int kSpendingTag = 11;
};

struct MessageTexts {
    static constexpr const char* kTitle = "消息中心";
    static constexpr const char* kListPath = "Mynews/listnews";
    static constexpr const char* kReadPath = "Mynews/news";
    static constexpr const char* kCell = "QxUserMsgCell";
    static constexpr float kRowHeight = 82;
};

struct WelfareTexts {
    static constexpr const char* kPath = "Sdkdetail/fuli";
    static constexpr const char* kVipCell = "QxWelfareVipCell";
    static constexpr float kVipRowHeight = 44;
    static constexpr int kVipRowsFolded = 4;
    static constexpr const char* kHeaderLevel = "等级";
    static constexpr const char* kHeaderTopUp = "充值";
    static constexpr int kLevelTag = 10;
    static constexpr int kTopUpTag = 11;
    static constexpr const char* kHeaderBackground = "#E2EAFD";
    static constexpr const char* kHeaderText = "#4816CA";
    static constexpr const char* kRowBackground = "#F2F3F1";
    static constexpr const char* kRowText = "#666666";
    static constexpr float kVipFont = 16;
    static constexpr const char* kRebateBorder = "#4816CA";
    static constexpr const char* kVipBorder = "#F08726";
    static constexpr int kFoldedLines = 3;
    static constexpr float kTextInset = 64;
    static constexpr float kTextBottom = 16;
    static constexpr int kServiceTab = 4;
    // Our captions of the page's three boxes and its buttons.
    static constexpr const char* kRebateCaption = "返利";
    static constexpr const char* kWelfareCaption = "福利";
    static constexpr const char* kVipCaption = "VIP等级";
    static constexpr const char* kRebateButton = "申请返利";
    static constexpr const char* kUnfold = "展开";
    static constexpr const char* kFold = "收起";
    static constexpr int kRebateCaptionTag = 50;
    static constexpr int kWelfareCaptionTag = 51;
    static constexpr int kVipCaptionTag = 52;
};

struct ActivityTexts {
    static constexpr const char* kPath = "Sdkdetail/gameActivity";
    static constexpr const char* kCell = "QxActivityCell";
    // A row's height until it is sized in sight: its layout file's.
    static constexpr float kEstimatedRowHeight = 120;
    static constexpr const char* kEmpty = "此游戏暂无活动，敬请期待哦~";
    // One "%@", which QxActivityCell fills with the description of the row's "post_date".
    static constexpr const char* kDateFormat = "发布时间：%@";
};

struct GiftTexts {
    static constexpr const char* kListPath = "Sdkdetail1/card";
    static constexpr const char* kReceivePath = "Card1/receive";
    static constexpr const char* kCell = "QxGiftCell";
    // Also sizes the gifts table: QxGiftVC sets its height to the row count times 120 before
    // capping it by the card.
    static constexpr float kRowHeight = 120;
    static constexpr const char* kCopy = "复制";
    static constexpr const char* kReceive = "领取";
    // Filled by QxGiftCell with the description of a received pack's "code".
    static constexpr const char* kCodeFormat = "礼包码：%@";
    // Filled with the description of "end_time" for a pack not yet received.
    static constexpr const char* kUntilFormat = "有效期至：%@";
    static constexpr const char* kCopied = "复制成功";
    // In seconds: QxGiftCell multiplies it by the nanoseconds per second, so the copied message
    // appears 100,000,000 ns after the copy.
    static constexpr double kCopiedDelay = 0.1;
    // Colour of the selected type button and of the receive button; ServerTexts::kBrand holds the
    // same hex but is its own constant, so changing one leaves the other.
    static constexpr const char* kBrand = "#6137E7";
    // Our type buttons: tag 10 + the "lx" sent.
    struct Type {
        int tag;
        const char* caption;
    };
    // QxGiftVC sends the selected button's tag minus kTypes[0].tag: tag 10 sends "lx" 0, 11 sends
    // 1 and 12 sends 2. The tags must stay consecutive from the first entry for lx to line up.
    static constexpr std::array<Type, 3> kTypes{{{10, "全部"}, {11, "普通礼包"}, {12, "VIP礼包"}}};
};

struct ServerTexts {
    static constexpr const char* kPath = "Server/lists2";
    static constexpr const char* kCell = "QxServerCell";
    static constexpr float kRowHeight = 44;
    static constexpr const char* kOpen = "已开服";
    static constexpr const char* kNotOpen = "未开服";
    static constexpr const char* kBrand = "#6137E7";
    static constexpr const char* kAutoTitle = "开服说明：动态开服";
    static constexpr const char* kAutoText =
        "动态开服即上一区服玩家人数达到要求后自动开启下一区服，请以游戏内具体区服为准";
    static constexpr float kAutoHeight = 80;
};

struct BookingTexts {
    static constexpr const char* kTitle = "游戏预约";
    static constexpr const char* kMyTitle = "我的预约";
    static constexpr const char* kListPath = "Sdkhome/bookinglist";
    static constexpr const char* kMyListPath = "Sdkhome/mybookinglist";
    static constexpr const char* kCell = "QxSuOrderCell";
    static constexpr float kRowHeight = 90;
    static constexpr const char* kPlaceholder = "qx_tab_gamePlace.png";
    // Three "%@" places, filled in order.
    static constexpr const char* kSummaryFormat = "%@ %@ %@人在玩";
    // The spaces around the single "%@" pad the text inside its label.
    static constexpr const char* kTagFormat = " %@ ";
    static constexpr const char* kDiscountFormat = "  %@  ";
    static constexpr int kFirstTagTag = 10;
    static constexpr int kShownTags = 3;
    static constexpr float kDiscountRadius = 7;
    // Top right and bottom left.
    static constexpr unsigned kDiscountCorners = 6;
};

}  // namespace velmo::sdk
