#pragma once
// How a review shows: the reviews list's row (QxPingCell, a card with a like button and a reward
// ribbon), the replies page's header (QxPingTwoHead, the same without the card) and a reply's row
// (QxPingTwoCell: author, time, text and badges). Each loads from its layout file of the same
// name in the SDK bundle; one rule shows a review in all three (showReview).
//
// Liking (the list's row and the header): the button turns off while the request runs and on
// again after a refusal or a failure, so two quick taps send one request and add one; an
// accepted like adds one to the model (the list's own row object), which keeps the button off
// wherever the review shows again. Bundle images come from integers clamped to the images
// shipped (PingImages). Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/usercenter/comments/QxPingModel.h"

namespace velmo::sdk {

// The views a review shows through; the like and ribbon parts are null in a reply's row.
struct ReviewOutlets {
    std::shared_ptr<platform::UIImageView> iconView, vipPic, payPic;
    std::shared_ptr<platform::UILabel> nameL, timeL, showL;
    float* payPicLeft = nullptr;
    std::shared_ptr<platform::UILabel> count, goldL;
    std::shared_ptr<platform::UIImageView> likeIcon, goldPic;
    std::shared_ptr<platform::UIButton> goodBtn;
    std::shared_ptr<platform::UIView> goldView;
};

struct ReviewDisplay {
    // The title badge's leading space without and with a VIP badge before it.
    static constexpr float kBadgeAloneLeft = 5;
    static constexpr float kBadgeAfterVipLeft = 60;
    static void show(const ReviewOutlets& views, QxPingModel& model);
    // The ribbon's picture and text run across the corner; a tap on the title badge runs `badgeTap`.
    static void awake(const ReviewOutlets& views, std::function<void()> badgeTap);
    // Lays the author's line out: the VIP badge after the name, the title badge payPicLeft after it.
    static void layoutAuthorLine(const ReviewOutlets& views);
    // The like of the review shown by `views`: see above. `shownModel` tells whether the views
    // still show that review when the reply comes (a reused row shows another).
    static void like(const std::shared_ptr<QxPingModel>& model, const ReviewOutlets& views,
                     std::function<bool(const QxPingModel&)> stillShown, std::function<void()> reshow);
    // The title badge's explanation page, over `from`'s navigation controller.
    static void openTitleBadgePage(platform::UIViewController* from);
};

class QxPingCell : public platform::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "QxPingCell";
    // A row's height until it is sized in sight: its layout file's.
    static constexpr float kEstimatedHeight = 150;
    std::weak_ptr<platform::UIView> bgView;
    std::weak_ptr<platform::UIImageView> iconView, goodIcon, goldPicView, vipPic, payPic;
    std::weak_ptr<platform::UILabel> nameL, timeL, showL, numberL, goldL;
    std::weak_ptr<platform::UIButton> goodBtn;
    std::weak_ptr<platform::UIView> goldView;
    float payPicLeft = ReviewDisplay::kBadgeAloneLeft;
    std::shared_ptr<QxPingModel> model;
    std::weak_ptr<platform::UIViewController> myVC;

    void awakeFromNib();
    void setModel(std::shared_ptr<QxPingModel> value);
    void doGoodBtnClick();
    void goToWebVc();
    void layoutSubviews() override;
    float heightThatFits(float width) override;
    ReviewOutlets outlets();

    static void registerLayoutClass();
};

class QxPingTwoHead : public platform::UIView {
public:
    std::weak_ptr<platform::UIImageView> iconView, vipPic, payPic, goodPic, goldPic;
    std::weak_ptr<platform::UILabel> nameL, timeL, showL, goodL, goldL;
    std::weak_ptr<platform::UIView> goldView;
    std::weak_ptr<platform::UIButton> goodBtn;
    float payPicLeft = ReviewDisplay::kBadgeAloneLeft;
    std::shared_ptr<QxPingModel> model;
    std::weak_ptr<platform::UIViewController> myVC;

    void awakeFromNib();
    void setModel(std::shared_ptr<QxPingModel> value);
    void doGoodBtnClick();
    void goToWebVc();
    void layoutSubviews() override;
    ReviewOutlets outlets();

    static void registerLayoutClass();
};

class QxPingTwoCell : public platform::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "QxPingTwoCell";
    static constexpr float kEstimatedHeight = 80;
    std::weak_ptr<platform::UIImageView> iconView, vipPic, payPic;
    std::weak_ptr<platform::UILabel> nameL, timeL, showL;
    float payPicLeft = ReviewDisplay::kBadgeAloneLeft;
    std::shared_ptr<QxPingModel> model;
    std::weak_ptr<platform::UIViewController> myVC;

    void awakeFromNib();
    void setModel(std::shared_ptr<QxPingModel> value);
    void goToWebVc();
    void layoutSubviews() override;
    float heightThatFits(float width) override;
    ReviewOutlets outlets();

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
