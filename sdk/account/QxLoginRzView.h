#pragma once
// The real-name form of the login window (in its panel) and of the mine page (on a cover). When
// the login reply makes the check mandatory the close button is hidden and the submit button
// spans the form; a link opens the anti-addiction details, and the box app's page opens outside
// the SDK. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "sdk/account/RealNameForm.h"

namespace velmo::sdk {

class QxLoginRzView : public RealNameForm {
public:
    // The submit button, placed at rzBtnLeft from the left.
    std::weak_ptr<platform::UIButton> rzBtn;
    float rzBtnLeft = 0;
    std::function<void()> goToDetail;
    // Kept for the owner; the form itself never runs it.
    std::function<void(const std::string& url)> goToReceive;

    void awakeFromNib();
    void setLoginData(std::shared_ptr<LoginResult> data) override;
    void showDetail();
    // Opens the box app's page from the login reply outside the SDK, when the URL policy allows.
    void doReceive();
    void layoutSubviews() override;

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
