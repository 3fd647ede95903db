#pragma once
// The forced-update prompt: a white rounded panel with a title, a line asking the player to
// update and one button, which opens the update address through the URL policy (http(s) and the
// configured companion schemes only: the address comes from a server reply). It has no way to
// close. The layout is built here in code. Main thread.

#include <memory>

#include "platform/uikit/UIButton.h"

namespace velmo::sdk {

class QxUpdateView : public platform::UIView {
public:
    static constexpr float kWidth = 280;
    static constexpr float kHeight = 190;
    static constexpr const char* kTitle = "版本更新";
    static constexpr const char* kMessage = "发现新版本，请更新到最新版本后继续游戏。";
    static constexpr const char* kButtonTitle = "立即更新";

    static std::shared_ptr<QxUpdateView> make();
    // The button's action: opens VaVavInitUtil's update address.
    void goToUrl();
    platform::UIButton& button() { return *updateButton; }

    QxUpdateView() : UIView(platform::CGRect{{0, 0}, {kWidth, kHeight}}) {}

private:
    std::shared_ptr<platform::UIButton> updateButton;
};

}  // namespace velmo::sdk
