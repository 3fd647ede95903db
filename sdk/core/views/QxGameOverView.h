#pragma once
// The stop notice of the online-time report: a dimmed cover over the whole window that takes
// every touch, with a white panel telling the player that a minor's play time for the day is
// used up. It has no button and is never removed. Main thread.

#include <memory>

#include "platform/uikit/UIView.h"

namespace velmo::sdk {

class QxGameOverView : public platform::UIView {
public:
    static constexpr const char* kTitle = "防沉迷提示";
    static constexpr const char* kMessage = "根据国家规定，未成年玩家每日在线时间受限。您今天的游戏时间已经到达上限。";

    // initWithFrame:
    static std::shared_ptr<QxGameOverView> make(platform::CGRect frame);
    explicit QxGameOverView(platform::CGRect frame) : UIView(frame) {}
};

}  // namespace velmo::sdk
