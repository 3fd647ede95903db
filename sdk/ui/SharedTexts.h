#pragma once
// The texts that more than one screen library shows (the login screens, the pay centre, the user
// centre), each kept once here; every other text stays in its own screen's table.

namespace velmo::sdk {

struct SharedTexts {
    // The log lines of the in-panel web pages: the login window's notice and agreement pages, the
    // payment page and the user centre's web page.
    static constexpr const char* kStartedLoading = "开始加载";
    static constexpr const char* kFailedLoading = "加载失败";

    // A reply whose data is not of the shape the screen reads (the pay ways, the mine page, the
    // gift packs).
    static constexpr const char* kBadData = "数据格式错误";

    // The companion app's web page, "%@?ag=%@" with its page and the channel id: the login
    // window's quick login without the app, and the pay centre's box link.
    static constexpr const char* kBoxPageFormat = "%s?ag=%s";
    // What a game icon or an avatar shows while (or when) the server gives no picture.
    static constexpr const char* kNoPicture = "qx_noPic.png";

    // The phone forms (password recovery, phone unbinding and binding).
    static constexpr const char* kWrongPhone = "请输入正确的手机号";
    static constexpr const char* kNoCode = "请输入验证码";

    // The pages the login window and the mine page both open.
    static constexpr const char* kRealNameRewardTitle = "实名奖励领取";
    static constexpr const char* kAntiAddictionTitle = "防沉迷系统详情";
    static constexpr const char* kAntiAddictionPath = "Agreement/Information2";

    // Alert buttons.
    static constexpr const char* kOK = "确定";
    static constexpr const char* kCancel = "取消";
};

}  // namespace velmo::sdk
