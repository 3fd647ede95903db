/*
 * Shows a review model in three kinds of view: a list row, the replies page's header and a reply's
 * row, all through one shared routine. Each view turns its weak outlets into a ReviewOutlets
 * bundle of strong pointers (outlets()), and ReviewDisplay fills, lays out and likes through that
 * bundle, skipping any part that is null. setModel stores the model and shows it, and
 * layoutSubviews sizes the text and then the author's line. A like posts to the server, and its
 * reply updates the model and redraws the view only if the view still shows that same model. The
 * layout registry connects the outlets, the constant payPicLeft and the actions by name when each
 * view loads.
 */
#include "sdk/usercenter/comments/QxPingViews.h"

#include <cmath>
#include <cstdio>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/SharedTexts.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Used only for the ribbon's −π/4 turn in awake.
constexpr float kPi = 3.14159265358979f;
// The text's top in the list's card, in the header and in a reply's row.
constexpr float kCardTextTop = 62;
// kCardMargin is both the card's side margin in the cell and the text's side margin inside the
// card, so the text is four margins narrower than the cell.
constexpr float kCardMargin = 12;
constexpr float kCardInset = 6;
constexpr float kLikeRow = 24;
// Also the reply text's left edge, so a reply's text starts 54 in and 54 down.
constexpr float kReplyTextTop = 54;

// An empty name clears the image instead of looking up a bundle image; a null view is ignored.
void showImage(const std::shared_ptr<UIImageView>& view, const std::string& name) {
    if (view)
        view->setImage(name.empty() ? nullptr : sdkImageNamed(name));
}

// Measures with a first snprintf call and writes with a second; the string's size leaves out the
// terminator, and size()+1 lets snprintf write it into the slot std::string keeps after its data.
// A negative size from the measuring call gives an empty string.
std::string formatted(const char* format, const std::string& value) {
    int size = snprintf(nullptr, 0, format, value.c_str());
    std::string line(size_t(size > 0 ? size : 0), '\0');
    snprintf(line.data(), line.size() + 1, format, value.c_str());
    return line;
}

// The label's height for its text at its width (as many lines as it needs).
float textHeight(const std::shared_ptr<UILabel>& label, float width) {
    // A zero height leaves the height unbounded, so the result is the wrapped text's full height;
    // a missing label counts as zero.
    return label ? label->sizeThatFits(CGSize{width, 0}).height : 0;
}


// What the three views share, by the outlet names they all have.
template <typename T>
UILayoutClassBuilder<T> registerReviewView(const char* name, const char* superName) {
    // Returns the builder by value so each view can chain its own outlets and actions after the
    // common ones.
    UILayoutClassBuilder<T> builder = UILayoutRegistry::shared().registerView<T>(name, superName);
    builder.outlet("iconView", &T::iconView)
        .outlet("nameL", &T::nameL)
        .outlet("timeL", &T::timeL)
        .outlet("showL", &T::showL)
        .outlet("vipPic", &T::vipPic)
        .outlet("payPic", &T::payPic)
        .constant("payPicLeft", &T::payPicLeft)
        .awakeFromNib(&T::awakeFromNib);
    return builder;
}

// Locks the author-line outlets into strong pointers; payPicLeft points into the view itself, so
// the bundle must not outlive the view. The like, count and ribbon parts stay null here.
template <typename T>
ReviewOutlets authorOutlets(T& view) {
    ReviewOutlets v;
    v.iconView = view.iconView.lock();
    v.vipPic = view.vipPic.lock();
    v.payPic = view.payPic.lock();
    v.nameL = view.nameL.lock();
    v.timeL = view.timeL.lock();
    v.showL = view.showL.lock();
    v.payPicLeft = &view.payPicLeft;
    return v;
}

// The model is stored even when null, and a null model leaves the old texts on screen; layout is
// requested every time because the text's height may have changed.
template <typename T>
void showModel(T& view, std::shared_ptr<QxPingModel> value) {
    view.model = std::move(value);
    if (view.model)
        ReviewDisplay::show(view.outlets(), *view.model);
    view.setNeedsLayout();
}

// The title badge's tap runs the view's goToWebVc.
template <typename T>
void awakeView(T& view) {
    ReviewDisplay::awake(view.outlets(), weakly(view, [](T& self) { self.goToWebVc(); }));
}

// The like of the review the view shows; the view shows the outcome while it still shows that review.
template <typename T>
void likeShown(T& view) {
    // Keeps only a weak pointer to the view, so a pending request does not hold it; the cast to T
    // holds because the pointer comes from this view's own weak_from_this.
    std::weak_ptr<UIView> weak = view.weak_from_this();
    auto shown = [weak]() { return std::static_pointer_cast<T>(weak.lock()); };
    ReviewDisplay::like(
        view.model, view.outlets(),
        [shown](const QxPingModel& liked) {
            // Compares addresses, so a reused row that now holds another model yields false and is
            // not repainted by this reply.
            auto self = shown();
            return self && self->model.get() == &liked;
        },
        [shown] {
            if (auto self = shown())
                showModel(*self, self->model);
        });
}

}  // namespace

// ---- One rule for the three views

void ReviewDisplay::show(const ReviewOutlets& v, QxPingModel& model) {
    // Each outlet is optional; a reply's row has no count, like or ribbon parts, so those steps
    // are skipped for it.
    if (v.iconView)
        setGameIconWithUrlStr(v.iconView, model.avatar.value_or(""), SharedTexts::kNoPicture);
    if (v.nameL)
        v.nameL->setText(model.full_name.value_or(""));
    if (v.timeL)
        v.timeL->setText(model.createtime.value_or(""));
    if (v.showL)
        v.showL->setText(model.content.value_or(""));
    if (v.count)
        v.count->setText(std::to_string(model.likes()));
    showImage(v.likeIcon, PingImages::likeIcon(model.isLiked()));
    // The button is on only for a review that is neither liked nor waiting for a like reply, which
    // keeps a second tap from sending a second request.
    if (v.goodBtn)
        v.goodBtn->setEnabled(!model.isLiked() && !model.likeInFlight);
    // When the ribbon image name for the level is empty, the whole ribbon is hidden and its
    // picture and text are left untouched.
    if (v.goldView) {
        int32_t level = model.ribbonLevel();
        std::string ribbon = PingImages::ribbon(level);
        v.goldView->setHidden(ribbon.empty());
        if (!ribbon.empty()) {
            showImage(v.goldPic, ribbon);
            if (v.goldL) {
                v.goldL->setText(formatted("奖励%s金币", ReplyValue::description(model.goldcoin).c_str()));
                v.goldL->setTextColor(colorWithHexString(PingImages::ribbonColor(level)));
            }
        }
    }
    if (v.vipPic) {
        v.vipPic->setHidden(!model.hasVipBadge());
        if (model.hasVipBadge())
            setGameIconWithUrlStr(v.vipPic, *model.vippic, "");
    }
    if (v.payPic) {
        v.payPic->setHidden(!model.hasTitleBadge());
        if (model.hasTitleBadge()) {
            // The title badge's leading space depends on whether the VIP badge is showing, so the
            // VIP step must run first; when the title badge is hidden, the view keeps its previous
            // payPicLeft.
            if (v.payPicLeft)
                *v.payPicLeft = v.vipPic && !v.vipPic->isHidden() ? kBadgeAfterVipLeft : kBadgeAloneLeft;
            setGameIconWithUrlStr(v.payPic, model.titleBadgeUrl().value_or(""), "");
        }
    }
    // Laid out at once so the badges follow the new name's width without waiting for
    // layoutSubviews.
    layoutAuthorLine(v);
}

void ReviewDisplay::awake(const ReviewOutlets& v, std::function<void()> badgeTap) {
    // A −π/4 (−45°) rotation, shared by the ribbon's picture and its text.
    CGAffineTransform turned = CGAffineTransformMakeRotation(-kPi / 4);
    if (v.goldPic)
        v.goldPic->setTransform(turned);
    if (v.goldL)
        v.goldL->setTransform(turned);
    if (v.payPic) {
        // Image views take no touches unless this is enabled, so the tap recognizer needs it.
        v.payPic->setUserInteractionEnabled(true);
        v.payPic->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([badgeTap](UITapGestureRecognizer&) { badgeTap(); }));
    }
}

void ReviewDisplay::layoutAuthorLine(const ReviewOutlets& v) {
    if (!v.nameL)
        return;
    CGRect name = v.nameL->frame();
    // The width comes from the name's natural one-line size, capped at 150. Example: a name at x
    // 60 with a natural width of 200 gets width 150 and anchor 210, the VIP badge goes to 215, and
    // the title badge goes to 270 after a visible VIP badge or to 215 without one.
    float nameWidth = std::min(v.nameL->sizeThatFits(CGSize{0, 0}).width, 150.0f);
    v.nameL->setFrame(CGRect{name.origin, CGSize{nameWidth, name.size.height}});
    float anchor = name.origin.x + nameWidth;
    // The VIP badge is placed even when it is hidden; payPicLeft already accounts for whether it
    // shows.
    if (v.vipPic) {
        CGRect vip = v.vipPic->frame();
        v.vipPic->setFrame(CGRect{anchor + kBadgeAloneLeft, vip.origin.y, vip.size.width, vip.size.height});
    }
    if (v.payPic && v.payPicLeft) {
        CGRect pay = v.payPic->frame();
        v.payPic->setFrame(CGRect{anchor + *v.payPicLeft, pay.origin.y, pay.size.width, pay.size.height});
    }
}

void ReviewDisplay::like(const std::shared_ptr<QxPingModel>& model, const ReviewOutlets& views,
                         std::function<bool(const QxPingModel&)> stillShown, std::function<void()> reshow) {
    // Ignores a missing model, an already liked review and a like still in flight, so repeated
    // taps send one request.
    if (!model || model->isLiked() || model->likeInFlight)
        return;
    // Set before the request so any reshow of this model keeps the button off until the reply
    // comes.
    model->likeInFlight = true;
    if (views.goodBtn)
        views.goodBtn->setEnabled(false);
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "appid", vale->appID());
    SdkRequest::put(parameters, "comments_id", model->Id);
    // The like's reply reaches the review whatever shows it by then; the views only when they
    // still show that review.
    auto settle = [model, stillShown, reshow](bool accepted) {
        // Clearing the flag first lets a refused or failed like be tried again, since show turns
        // the button back on only for a model that is not liked and not in flight.
        model->likeInFlight = false;
        if (accepted)
            model->markLiked();
        if (stillShown(*model))
            reshow();
    };
    BVMTmxNetTool::sharedTool().PostWithURLString(
        "Sdkcomments/good", parameters,
        [settle](const ReplyField& reply) {
            // Accepted only when the reply is an object whose "a" field reads as 1; any other
            // reply, or a network error, counts as refused.
            settle(replyObject(reply) && ReplyValue::intValue(ReplyValue::field(reply, "a")) == 1);
        },
        [settle](const URLError&) { settle(false); });
}

void ReviewDisplay::openTitleBadgePage(UIViewController* from) {
    // The page's address is the API base URL plus the agreement path.
    openUserCentreWebPage(from, "用户头衔等级说明", SdkApiPathTable::baseUrl() + "Agreement/tx", "QxPingCell");
}

// ---- The list's row


void QxPingCell::registerLayoutClass() {
    // Adds the card, like and ribbon outlets and the like action to the common author outlets.
    registerReviewView<QxPingCell>("QxPingCell", "UITableViewCell")
        .outlet("bgView", &QxPingCell::bgView)
        .outlet("goodBtn", &QxPingCell::goodBtn)
        .outlet("numberL", &QxPingCell::numberL)
        .outlet("goodIcon", &QxPingCell::goodIcon)
        .outlet("goldView", &QxPingCell::goldView)
        .outlet("goldL", &QxPingCell::goldL)
        .outlet("goldPicView", &QxPingCell::goldPicView)
        .action("doGoodBtnClick", &QxPingCell::doGoodBtnClick);
}

// Maps this row's own outlet names onto the bundle's count, like and ribbon parts.
ReviewOutlets QxPingCell::outlets() {
    ReviewOutlets v = authorOutlets(*this);
    v.count = numberL.lock();
    v.goldL = goldL.lock();
    v.likeIcon = goodIcon.lock();
    v.goldPic = goldPicView.lock();
    v.goodBtn = goodBtn.lock();
    v.goldView = goldView.lock();
    return v;
}

void QxPingCell::awakeFromNib() {
    // Rows do not highlight when tapped.
    selectionStyle = UITableViewCellSelectionStyle::None;
    awakeView(*this);
}

void QxPingCell::setModel(std::shared_ptr<QxPingModel> value) { showModel(*this, std::move(value)); }

void QxPingCell::doGoodBtnClick() { likeShown(*this); }

void QxPingCell::goToWebVc() { ReviewDisplay::openTitleBadgePage(myVC.lock().get()); }

// Matches layoutSubviews: the text width is the cell's width less two card margins and two text
// margins. Example: a width of 375 gives a text width of 327 and a height of 6 + 62 + text + 8 +
// 24 + 12 + 6, that is 118 plus the text's height.
float QxPingCell::heightThatFits(float width) {
    float textWidth = width - 2 * kCardMargin - 2 * kCardMargin;
    return kCardInset + kCardTextTop + textHeight(showL.lock(), textWidth) + 8 + kLikeRow + kCardMargin + kCardInset;
}

void QxPingCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGSize size = bounds().size;
    auto card = bgView.lock();
    if (!card)
        return;
    // The card sits kCardMargin in from the sides and kCardInset from the top and bottom, and its
    // shadow is set again on each layout.
    card->setFrame(CGRect{kCardMargin, kCardInset, size.width - 2 * kCardMargin, size.height - 2 * kCardInset});
    setShadowWithRadius(*card, 10);
    CGSize inside = card->bounds().size;
    float textWidth = inside.width - 2 * kCardMargin;
    float shownHeight = 0;
    if (auto text = showL.lock()) {
        shownHeight = textHeight(text, textWidth);
        text->setFrame(CGRect{kCardMargin, kCardTextTop, textWidth, shownHeight});
    }
    if (auto like = goodBtn.lock())
        like->setFrame(CGRect{kCardMargin, kCardTextTop + shownHeight + 8, like->frame().size.width, kLikeRow});
    if (auto ribbon = goldView.lock()) {
        CGSize corner = ribbon->frame().size;
        // The ribbon keeps its size and is pinned to the card's bottom-right corner.
        ribbon->setFrame(CGRect{inside.width - corner.width, inside.height - corner.height, corner.width, corner.height});
    }
    ReviewDisplay::layoutAuthorLine(outlets());
}

// ---- The replies page's header

void QxPingTwoHead::registerLayoutClass() {
    registerReviewView<QxPingTwoHead>("QxPingTwoHead", "UIView")
        .outlet("goodL", &QxPingTwoHead::goodL)
        .outlet("goodPic", &QxPingTwoHead::goodPic)
        .outlet("goldView", &QxPingTwoHead::goldView)
        .outlet("goldL", &QxPingTwoHead::goldL)
        .outlet("goldPic", &QxPingTwoHead::goldPic)
        .outlet("goodBtn", &QxPingTwoHead::goodBtn)
        .action("doGoodBtnClick", &QxPingTwoHead::doGoodBtnClick);
}

ReviewOutlets QxPingTwoHead::outlets() {
    ReviewOutlets v = authorOutlets(*this);
    v.count = goodL.lock();
    v.goldL = goldL.lock();
    v.likeIcon = goodPic.lock();
    v.goldPic = goldPic.lock();
    v.goodBtn = goodBtn.lock();
    v.goldView = goldView.lock();
    return v;
}

void QxPingTwoHead::awakeFromNib() { awakeView(*this); }

void QxPingTwoHead::setModel(std::shared_ptr<QxPingModel> value) { showModel(*this, std::move(value)); }

void QxPingTwoHead::doGoodBtnClick() { likeShown(*this); }

void QxPingTwoHead::goToWebVc() { ReviewDisplay::openTitleBadgePage(myVC.lock().get()); }

void QxPingTwoHead::layoutSubviews() {
    CGSize size = bounds().size;
    // With no card, the text keeps 16 on each side and the vertical position it has from its
    // layout file.
    float textWidth = size.width - 32;
    float shownHeight = 0;
    if (auto text = showL.lock()) {
        shownHeight = textHeight(text, textWidth);
        text->setFrame(CGRect{16, text->frame().origin.y, textWidth, shownHeight});
    }
    if (auto like = goodBtn.lock()) {
        CGRect f = like->frame();
        // The like button's bottom sits 35 (10 plus 25) above the header's bottom, and the
        // ribbon's bottom sits 10 above it.
        like->setFrame(CGRect{16, size.height - 10 - f.size.height - 25, f.size.width, f.size.height});
    }
    if (auto ribbon = goldView.lock()) {
        CGSize corner = ribbon->frame().size;
        ribbon->setFrame(CGRect{size.width - corner.width, size.height - 10 - corner.height, corner.width, corner.height});
    }
    ReviewDisplay::layoutAuthorLine(outlets());
}

// ---- A reply's row

void QxPingTwoCell::registerLayoutClass() { registerReviewView<QxPingTwoCell>("QxPingTwoCell", "UITableViewCell"); }

// A reply's row has only the author line and the text, so the like and ribbon parts stay null.
ReviewOutlets QxPingTwoCell::outlets() { return authorOutlets(*this); }

void QxPingTwoCell::awakeFromNib() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    awakeView(*this);
}

void QxPingTwoCell::setModel(std::shared_ptr<QxPingModel> value) { showModel(*this, std::move(value)); }

void QxPingTwoCell::goToWebVc() { ReviewDisplay::openTitleBadgePage(myVC.lock().get()); }

float QxPingTwoCell::heightThatFits(float width) {
    // The text starts kReplyTextTop from the left and leaves 16 on the right. Example: a width of
    // 375 gives a text width of 305 and a height of 54 + text + 12.
    return kReplyTextTop + textHeight(showL.lock(), width - kReplyTextTop - 16) + kCardMargin;
}

void QxPingTwoCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    float textWidth = bounds().size.width - kReplyTextTop - 16;
    if (auto text = showL.lock())
        text->setFrame(CGRect{kReplyTextTop, kReplyTextTop, textWidth, textHeight(text, textWidth)});
    ReviewDisplay::layoutAuthorLine(outlets());
}

}  // namespace velmo::sdk
