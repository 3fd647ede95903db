/*
 * Builds the blocking notice in one call: a translucent cover with the given frame, holding a
 * centred 300 by 300 white panel with a title and a wrapped red message.
 */
#include "sdk/core/views/QxGameOverView.h"

#include "platform/uikit/UILabel.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using platform::CGRect;
using platform::UIColor;
using platform::UIFont;
using platform::UILabel;

std::shared_ptr<QxGameOverView> QxGameOverView::make(CGRect frame) {
    auto view = std::make_shared<QxGameOverView>(frame);
    // Black at 20% opacity, so the game stays visible under the cover.
    view->layer().setBackgroundColor(UIColor::colorWithWhite(0, 0.2f));

    auto panel = std::make_shared<platform::UIView>(CGRect{{0, 0}, {300, 300}});
    // The panel is centred on the middle of the given frame's size.
    panel->setCenter(platform::CGPoint{frame.size.width / 2, frame.size.height / 2});
    panel->layer().setBackgroundColor(UIColor::whiteColor());
    setLayerCornerRadius(*panel, 8);
    view->addSubview(panel);

    auto title = std::make_shared<UILabel>();
    title->setText(kTitle);
    title->setFont(UIFont::systemFontOfSize(18));
    title->setTextColor(UIColor::blackColor());
    title->sizeToFit();
    CGRect titleFrame = title->frame();
    // Centred across the 300-wide panel and 15 points from its top: a title 120 wide lands at x
    // 90.
    title->setFrame(CGRect{{(300 - titleFrame.size.width) / 2, 15}, titleFrame.size});
    panel->addSubview(title);

    auto message = std::make_shared<UILabel>(CGRect{{25, 100}, {250, 100}});
    // Zero lines lets the message wrap over as many lines as its 250 by 100 box holds.
    message->setNumberOfLines(0);
    message->setTextAlignment(platform::NSTextAlignment::Center);
    message->setTextColor(UIColor::redColor());
    message->setFont(UIFont::systemFontOfSize(16));
    message->setText(kMessage);
    panel->addSubview(message);
    return view;
}

}  // namespace velmo::sdk
