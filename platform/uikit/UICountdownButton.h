#pragma once
// A button that counts down whole seconds for a send-code step: started with a number of seconds,
// it asks its changing callback for the title each second with the seconds left (29 … 1 for 30),
// and once they are gone stops and asks its finished callback for the last title. The seconds are
// read from the process clock, so a late turn of the run loop shows the right count; a count of 0
// or less (negative counts read as 0) finishes at once. Enabling the button is the owner's (the
// SDK's forms disable it while counting). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"

namespace velmo::platform {

class RunLoopTimer;

class UICountdownButton : public UIButton {
public:
    using Changing = std::function<std::string(UICountdownButton& button, int secondsLeft)>;
    using Finished = std::function<std::string(UICountdownButton& button, int seconds)>;

    using UIButton::UIButton;
    ~UICountdownButton() override;

    void setCountdownChanging(Changing callback) { changing = std::move(callback); }
    void setCountdownFinished(Finished callback) { finished = std::move(callback); }

    // Starts again from `seconds` when already counting.
    void startWithSeconds(int seconds);
    // Stops without the finished callback.
    void stop();
    bool isCounting() const { return timer != nullptr; }
    int secondsLeft() const { return left; }

private:
    void tick();
    void finish();

    Changing changing;
    Finished finished;
    std::shared_ptr<RunLoopTimer> timer;
    int64_t startedAt = 0;  // steady nanoseconds
    int total = 0;
    int left = 0;
};

}  // namespace velmo::platform
