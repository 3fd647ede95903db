/*
 * Constants for the coupon screens. They cover the request paths and cell class names of my
 * coupons and the coupon centre, the picker's item sizes and colours, and the background images
 * with their stretch caps. They also hold the "%@" formats and the captions the scene lays out,
 * each group with the tags of the controls that carry them. Nothing here runs: every value is a
 * compile-time constant, and each "%@" in a format takes one argument, in order.
 */
#pragma once
// My coupons, the coupon centre and its sub-account picker: paths, keys, texts, images, colours
// and numbers. Our own captions (the controls the scene lays out) are at the end.

#include <array>

namespace velmo::sdk {

struct CouponTexts {
    // My coupons.
    static constexpr const char* kMyTitle = "我的抵扣券";
    static constexpr const char* kMyListPath = "Sdkhomexiao/mycoupon";
    static constexpr const char* kMyCell = "QxSuMyCouponCell";
    static constexpr float kMyRowHeight = 100;
    static constexpr float kStripHeight = 45;
    static constexpr const char* kIndicatorColor = "#4958A7";
    static constexpr const char* kTabTitleColor = "#959697";
    static constexpr float kTabFont = 15;
    static constexpr float kCurrentTabFont = 16;
    static constexpr int kFirstTabTag = 10;
    struct Tab {
        const char* title;
        const char* status;
    };
    // Three tabs in display order, each pairing a title with a status string; the statuses are
    // "1", "2", "0", not the tab's position, so moving a tab keeps its own status.
    static constexpr std::array<Tab, 3> kTabs{{{"可用", "1"}, {"已使用", "2"}, {"不可用", "0"}}};
    static constexpr const char* kMyBackground0 = "qx_tab_myCouponBg0.png";
    static constexpr const char* kMyBackground1 = "qx_tab_myCouponBg1.png";
    // Cap insets top, left, bottom, right.
    static constexpr std::array<float, 4> kMyBackgroundCaps{0, 226, 0, 18};
    static constexpr const char* kMoneyFormat = "¥%@";
    static constexpr float kMoneySignFont = 20;
    static constexpr const char* kAtLeastFormat = "满%@可用";
    // Two "%@" places, filled in the order the arguments are given.
    static constexpr const char* kOffFormat = "满%@减%@";
    static constexpr const char* kGameFormat = "%@可用";
    static constexpr const char* kEndFormat = "%@到期";

    // The coupon centre.
    static constexpr const char* kCentreTitle = "抵扣券领取";
    static constexpr const char* kCentreListPath = "Sdkdetailxiao/couponlists";
    static constexpr const char* kReceivePath = "Sdkdetailxiao/getcoupon";
    static constexpr const char* kReceiveAllPath = "Sdkdetailxiao/getcouponall";
    static constexpr const char* kRecordPath = "Sdkdetailxiao/record";
    static constexpr const char* kAllRecordPath = "Sdkdetailxiao/allRecord";
    static constexpr const char* kCentreCell = "QxSuCouponCell";
    static constexpr float kCentreRowHeight = 110;
    static constexpr const char* kCentreBackground = "qx_su_couponCellBg.png";
    // Here 36 points on the left and 179 on the right stay fixed, again with none kept at top or
    // bottom.
    static constexpr std::array<float, 4> kCentreBackgroundCaps{0, 36, 0, 179};
    static constexpr const char* kCentreAtLeastFormat = "满%@元可用";
    static constexpr const char* kCentreGameFormat = "适用于《%@》";
    static constexpr const char* kReceived = "领取成功";
    static constexpr const char* kChooseSub = "请选择要领取的小号";
    static constexpr const char* kNotReceived = "未领";

    // The picker.
    static constexpr const char* kPicker = "QxSuCouponSubView";
    static constexpr const char* kPickerCell = "QxSuCouponSubViewCol";
    static constexpr float kPickerItemWidth = 125;
    static constexpr float kPickerItemHeight = 50;
    static constexpr float kPickerItemSpacing = 20;
    static constexpr float kPickerLineSpacing = 10;
    // kTakenText and kChosen hold the same hex as kIndicatorColor but are separate constants, so
    // changing one leaves the others.
    static constexpr const char* kTakenBackground = "#b5bcd5";
    static constexpr const char* kTakenText = "#4958A7";
    static constexpr const char* kChosen = "#4958A7";
    // A colour component on the 0 to 1 scale: 200 / 255 is about 0.784.
    static constexpr float kNotTakenBorderGrey = 200.0f / 255;

    // Our captions.
    static constexpr const char* kReceiveAllCaption = "一键领取";
    static constexpr const char* kPickSubCaption = "选择小号领取";
    static constexpr const char* kBoxCaption = "去盒子领更多";
    static constexpr const char* kPickerTitle = "选择领取的小号";
    static constexpr const char* kPickerReceive = "领取";
    static constexpr const char* kPickerClose = "关闭";
    // Tags of our captions in the scene and in the picker.
    static constexpr int kReceiveAllTag = 40;
    static constexpr int kPickSubTag = 41;
    static constexpr int kBoxTag = 42;
    static constexpr int kPickerTitleTag = 30;
    static constexpr int kPickerReceiveTag = 31;
    static constexpr int kPickerCloseTag = 32;
    // A coupon's own button for the picker, by its tag in the cell.
    static constexpr const char* kPickOneCaption = "选小号";
    // Searched within one cell, so every cell's button can carry the same 20.
    static constexpr int kPickTag = 20;
};

}  // namespace velmo::sdk
