#pragma once
// The user centre's tab bar: its tabs, their pictures, its pages' paths, and the setting
// "sdk.kefuChatUrl", the customer-service chat page the mine page opens. The task page's sign is
// made with "sdk.signAppKey" (SdkSettings); neither the key nor the address that carries the sign
// is logged.

namespace velmo::sdk {

struct TabBarTexts {
    static constexpr const char* kKefuChatUrlSetting = "sdk.kefuChatUrl";

    static constexpr const char* kStoryboard = "QxSuTabBarVC";
    static constexpr const char* kTaskPath = "Agreement/rw";
    static constexpr const char* kServicePath = "sdkservicesdk/sdk_kefu_index";
    static constexpr const char* kSignFormat = "username=%s&appkey=%s&logintime=%s";
    static constexpr const char* kSelectedColour = "#4988FD";

    struct Tab {
        const char* title;
        const char* image;
        const char* selectedImage;
    };
    static constexpr Tab kTabs[] = {
        {"我的", "qx_tabbar_one0", "qx_tabbar_one1"},
        {"福利", "qx_tabbar_two0", "qx_tabbar_two1"},
        {"任务", "qx_tabbar_three0", "qx_tabbar_three1"},
        {"攻略", "qx_tabbar_four0", "qx_tabbar_four1"},
        {"客服", "qx_tabbar_five0", "qx_tabbar_five1"},
    };
};

}  // namespace velmo::sdk
