#pragma once
// The login window: its texts, scenes, pages and timings.

namespace velmo::sdk {

struct LoginWindowTexts {
    static constexpr const char* kStoryboard = "QxUserShow";
    static constexpr const char* kLoginScene = "QxLoginVC";
    static constexpr const char* kNoticeScene = "QxNoticeVC";
    // The agreement pages are the user centre's web page.
    static constexpr const char* kWebStoryboard = "QxSuTabBarVC";
    static constexpr const char* kWebScene = "QxSuWebVC";

    static constexpr const char* kRegisteredWithPicture = "注册成功，已截图";
    // Asked before the new account's picture goes to the shared album.
    static constexpr const char* kConsentTitle = "提示";
    static constexpr const char* kConsentMessage = "是否将账号密码截图 保存到相册？";
    static constexpr const char* kConsentSave = "保存";
    static constexpr const char* kConsentSkip = "不保存";

    static constexpr const char* kRegisterFailedCode = "-8";

    // Tab buttons carry the page number plus this.
    static constexpr int kTabTagBase = 10;
    static constexpr float kPageWidth = 300;
    static constexpr float kPanelDrop = 600;
    static constexpr float kPanelCorner = 8;
    static constexpr float kDimAlpha = 0.5f;

    static constexpr double kChainDelay = 1;         // login reply → real name or notice
    static constexpr double kPictureLoginDelay = 1;  // picture saved → login
    static constexpr double kFadeIn = 0.5;
    static constexpr double kDropIn = 0.5;
    static constexpr float kDropInDamping = 0.6f;
    static constexpr float kDropInVelocity = 0.8f;
    static constexpr double kDropOut = 0.3;
    static constexpr float kDropOutDamping = 0.75f;
    static constexpr double kFadeOut = 0.3;
};

}  // namespace velmo::sdk
