#pragma once
// The floating helper button over the game after a login, and the online-time report it runs.
// The button is half hidden on the right edge; the player drags it (a drag starts only after a
// first move and 30 points from its centre) and on release it snaps to the nearest edge, half
// hidden again, or stays where it is in the middle of the screen. A tap opens the user centre.
// Every 120 s after startTimer (the tick at the start itself is skipped) it reports the online
// time ("login/setTime"); when the server answers that a minor's play time is used up, the
// reports stop and QxGameOverView covers the game for good.
//
// The timer ticks on the global queue and does its work on the main queue, where the tick count
// lives. A second startTimer cancels the running timer first, so no orphan timer reports on (or
// stops the game) after a logout. The user centre's logout cancels the timer, puts the login
// style to 2 and tells the server before the login window's failed block hears "-9", so the next
// login does not sign the old account in again and no report follows the logout.
// Main thread.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/DispatchTimerSource.h"
#include "platform/uikit/UIButton.h"
#include "sdk/core/api/ReplyModels.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

class BVMHelperBtn : public platform::UIButton {
public:
    static constexpr double kReportInterval = 120;
    static constexpr float kZone = 60;
    static constexpr float kDragStart = 30;
    static constexpr float kSpeed = 600;  // points a second
    // btnAnimations and checkingDirection's answers.
    enum Direction : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3, kNone = 4 };

    // The singleton, made on first call over the top window (put back by the process reset).
    static BVMHelperBtn& shared();
    // Whether the singleton was made.
    static bool exists();
    static void show();
    static void hide();

    void startTimer();
    void setFailedBlock(CodeFailed block) { failedBlock = std::move(block); }
    void setLoginData(LoginResult data) { loginData = std::move(data); }
    const std::shared_ptr<platform::DispatchTimerSource>& timer() const { return reportTimer; }
    void setTimer(std::shared_ptr<platform::DispatchTimerSource> value) { reportTimer = std::move(value); }

    int32_t status() const { return statusValue; }
    // Runs the inset check.
    void setStatus(int32_t value);
    int32_t btnAnimations() const { return lastDirection; }
    int32_t screenFlag() const { return portrait; }
    bool isMoving() const { return moving; }
    // The window size recorded when the button was made.
    platform::CGSize recordedWindow() const { return platform::CGSize{W, H}; }

    void touchesMoved(const platform::UITouchSet& touches) override;
    // Touch-up-inside.
    void endDo();
    int32_t checkingDirection() const;
    void startAnimation(int32_t direction);
    void starMoveToCenter(platform::CGPoint point);
    void moveWhenTouchToChangesStatus();
    void recordScreenStatus();
    void doShowHelperVC();

    BVMHelperBtn();

private:
    void init();
    void showImage(const char* name, platform::UIEdgeInsets insets);
    // The user centre's logout block.
    void userCenterLogout();
    void cancelTimer();

    float W = 0, H = 0;
    int32_t statusValue = 0;
    double angle = 0;
    int32_t lastDirection = kNone;
    int32_t portrait = 0;
    bool moving = false;
    int32_t touchCount = 0;
    std::shared_ptr<platform::DispatchTimerSource> reportTimer;
    CodeFailed failedBlock;
    std::optional<LoginResult> loginData;
};

}  // namespace velmo::sdk
