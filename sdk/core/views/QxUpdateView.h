#pragma once
// The forced-update prompt: a white rounded panel with a title, a line asking the player to
// update and one button, which opens the update address through the URL policy (http(s) and the
// configured companion schemes only: the address comes from a server reply). It has no way to
// close. The layout is built here in code. The address is read when the button is tapped, from
// whoever made the prompt (the start-up, VaVavInitUtil), so the prompt needs nothing of it.
// Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"

namespace velmo::sdk {

class QxUpdateView : public platform::UIView {
public:
    static constexpr float kWidth = 280;
    static constexpr float kHeight = 190;
    static constexpr const char* kTitle = "版本更新";
    static constexpr const char* kMessage = "发现新版本，请更新到最新版本后继续游戏。";
    static constexpr const char* kButtonTitle = "立即更新";

    // Where the button finds the update address; none opens nothing.
    using AddressSource = std::function<std::optional<std::string>()>;

    static std::shared_ptr<QxUpdateView> make(AddressSource address);
    // The button's action: opens the update address the source gives now.
    void goToUrl();
    platform::UIButton& button() { return *updateButton; }

    QxUpdateView() : UIView(platform::CGRect{{0, 0}, {kWidth, kHeight}}) {}

private:
    std::shared_ptr<platform::UIButton> updateButton;
    AddressSource address;
};

}  // namespace velmo::sdk
