/*
 * Holds the mine page's fixed texts, request paths, colour strings, offsets, a toast delay and
 * view tags as constexpr static members of one struct, so callers read them without an instance.
 */
#pragma once
// The mine page's words, paths and numbers.

namespace velmo::sdk {

struct MinePageTexts {
    static constexpr const char* kIndexPath = "sdkhomexiao/index";
    static constexpr const char* kTitleLevelsPath = "Agreement/tx";

    static constexpr const char* kNoNickname = "昵称";
    static constexpr const char* kAccount = "账号：";
    static constexpr const char* kSubAccount = "小号名：";
    static constexpr const char* kCopied = "账号复制成功";
    static constexpr const char* kChangePhone = "更换手机号";
    static constexpr const char* kBindPhone = "手机绑定";
    static constexpr const char* kGoBind = "去绑定";
    static constexpr const char* kVerified = "已认证";
    static constexpr const char* kNotVerified = "未认证";
    static constexpr const char* kGrey = "#999999";
    static constexpr const char* kBannerColour = "#6036E7";
    static constexpr const char* kBindFirst = "请先绑定手机号";
    static constexpr const char* kBound = "绑定成功";
    static constexpr const char* kUnbound = "解绑成功";
    static constexpr const char* kVerifiedNow = "认证成功";
    static constexpr const char* kAlertTitle = "温馨提示";
    static constexpr const char* kAlertMessage = "确定关闭悬浮窗？关闭后需要重新启动游戏才能显示悬浮窗";
    static constexpr const char* kChatTitle = "智能客服";
    static constexpr const char* kTitleLevels = "用户头衔等级说明";
    // A printf-style format whose %s takes the count already turned into text.
    static constexpr const char* kCouponCount = "共%s张";

    static constexpr float kVipBadgeLeft = 60;
    static constexpr float kNoVipBadgeLeft = 5;
    static constexpr double kCopyToastDelay = 0.1;
    // Four tags with distinct values, 10 to 13, so each view can be found on its own by its tag.
    static constexpr int kBoxTag = 10, kMessagesTag = 11, kChatTag = 12, kBookingsTag = 13;
};

}  // namespace velmo::sdk
