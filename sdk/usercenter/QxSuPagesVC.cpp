/*
 * Builds a paged container once and keeps it: a capsule strip with one button per `Page`, and a
 * horizontally paging scroll view holding one child controller per page in the same order. Button
 * i carries tag `kButtonTagBase + i`, child i sits at `contentOffset.x == i * width`, and the
 * pages are looked up by name. Those three share one index. A tap selects a button and animates
 * the pager to its page. When a scroll stops, `loadShownPage` builds that page's view if it has
 * none yet. When a swipe stops, the matching button is selected. `viewDidLoad` must make the
 * strip, then the children, then the pager.
 */
#include "sdk/usercenter/QxSuPagesVC.h"

#include "platform/uikit/UIApplication.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ScreenBars.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/UserCentreClose.h"
#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

using namespace platform;

// The title is stored as a bare pointer, not copied, so it must live as long as the controller.
// Both subclasses pass string literals.
QxSuPagesVC::QxSuPagesVC(const char* title, std::vector<Page> pages, std::function<float(float)> stripWidth)
    : navigationTitle(title), pageList(std::move(pages)), widthOfStrip(std::move(stripWidth)) {
    navigationItem().title = title;
}

// The strip is built on the first call and cached, so later calls return the same view and never
// rebuild the buttons.
const std::shared_ptr<UIView>& QxSuPagesVC::topView() {
    if (strip)
        return strip;
    float viewWidth = view()->bounds().size.width;
    // For example, the welfare tab on a 375-point view gives a strip 311 wide; the strategy tab's
    // strip is always 240.
    float width = widthOfStrip(viewWidth);
    // 85 (109) points from the screen's top: 21 under the navigation bar, in the view's own terms.
    float top = (hasHomeIndicator() ? 109 : 85) - barsAbove();
    // The strip is centred: a 240-wide strip on a 375-point view starts at x 67.5. The flexible
    // side margins keep it centred when the width changes.
    strip = std::make_shared<UIView>(CGRectMake((viewWidth - width) / 2, top, width, kStripHeight));
    strip->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    strip->layer().setBackgroundColor(UIColor::whiteColor());
    setLayerBorderWidth(*strip, 1, colorWithHexString("6137E7"));
    setLayerCornerRadius(*strip, kStripHeight / 2);
    // The buttons share the width equally: 240 / 2 = 120 points each for strategy, 311 / 4 = 77.75
    // for welfare.
    float buttonWidth = width / float(pageList.size());
    for (size_t i = 0; i < pageList.size(); ++i) {
        auto button = std::make_shared<UIButton>(CGRectMake(buttonWidth * float(i), 0, buttonWidth, kStripHeight));
        // The tag encodes the page index, and `doBtnClick` and `scrollViewDidEndDecelerating`
        // decode it. For example, tag 12 is page 2.
        button->setTag(kButtonTagBase + int(i));
        button->setTitle(pageList[i].stripTitle, UIControlStateNormal);
        button->titleLabel().setFont(UIFont::systemFontOfSize(14));
        button->setTitleColor(colorWithHexString("333333"), UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
        button->setBackgroundImage(imageWithColor(UIColor::whiteColor()), UIControlStateNormal);
        button->setBackgroundImage(imageWithColor(colorWithHexString("6137E7")), UIControlStateSelected);
        button->addTarget(weakly(*this, [](QxSuPagesVC& self, UIControl& tapped) {
                              self.doBtnClick(static_cast<UIButton&>(tapped));
                          }),
                          UIControlEventTouchUpInside);
        // Page 0 starts selected, matching the pager's initial offset of 0, so `nowBtn()` is set
        // from the start.
        if (i == 0) {
            button->setSelected(true);
            selected = button;
        }
        strip->addSubview(button);
    }
    return strip;
}

const std::shared_ptr<UIScrollView>& QxSuPagesVC::scrollView() {
    if (pager)
        return pager;
    CGRect bounds = view()->bounds();
    // The pager starts 21 points below the strip's bottom edge. For example, a strip at y 85 puts
    // the pager at 85 + 36 + 21 = 142.
    float top = topView()->frame().origin.y + kStripHeight + 21;
    // Down to the tab bar's top, where the view ends (the tab bar stands below it): the pages
    // follow the view's size as the tab gives it.
    pager = std::make_shared<UIScrollView>(CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    pager->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The content is one view width per page. A content height of 0 lets it scroll only sideways.
    pager->setContentSize(CGSize{bounds.size.width * float(pageList.size()), 0});
    pager->setPagingEnabled(true);
    pager->setShowsHorizontalScrollIndicator(false);
    pager->layer().setBackgroundColor(UIColor::clearColor());
    pager->setBounces(false);
    // Setting itself as delegate routes both scroll-end callbacks here; they load pages and keep
    // the strip in step.
    pager->setDelegate(this);
    // This builds page 0 right away, provided the children already exist and the view has a width.
    loadShownPage(*pager);
    return pager;
}

const std::shared_ptr<UIButton>& QxSuPagesVC::backBtn() {
    if (!back) {
        back = std::make_shared<UIButton>(CGRectMake(0, 0, 25, 25));
        back->setImage(sdkImageNamed("Qx_nav_back.png"), UIControlStateNormal);
        back->setAccessibilityIdentifier("Qx_nav_back");
        onTap(*back, *this, &QxSuPagesVC::goBack);
    }
    return back;
}

// The order matters. `scrollView()` reads the strip's frame, and its `loadShownPage` only finds
// page 0 if `addVcs` has already added the children.
void QxSuPagesVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    navigationItem().title = navigationTitle;
    navigationItem().leftView = backBtn();
    view()->layer().setBackgroundColor(colorWithHexString("F9F9F9"));
    view()->addSubview(topView());
    addVcs();
    view()->addSubview(scrollView());
}

void QxSuPagesVC::addVcs() {
    // A second call adds nothing, so the children stay one per page and the index match holds.
    if (!childViewControllers().empty())
        return;
    for (const Page& page : pageList)
        addChildViewController(UserCentrePages::makeOrPlaceholder(page.pageName, {}, navigationTitle));
}

// The index is the offset divided by the page width, truncated. At width 375, offset 750 gives 2;
// a mid-swipe offset of 500 gives 1. With no pager or no width, the index is 0.
size_t QxSuPagesVC::shownIndex() const {
    float width = pager ? pager->bounds().size.width : 0;
    return width > 0 ? size_t(pager->contentOffset().x / width) : 0;
}

// Returns a child only once its view has been built and placed in the pager. A page that was never
// visited gets no appearance calls.
UIViewController* QxSuPagesVC::shownChild() const {
    size_t index = shownIndex();
    if (index >= childViewControllers().size())
        return nullptr;
    UIViewController* child = childViewControllers()[index].get();
    return child->isViewLoaded() && child->view()->superview() ? child : nullptr;
}

// A page's view is built at most once. Later visits return at the `isViewLoaded` check and reuse
// the view already in the pager.
void QxSuPagesVC::loadShownPage(UIScrollView& shown) {
    float width = shown.bounds().size.width;
    if (width <= 0)
        return;
    size_t index = size_t(shown.contentOffset().x / width);
    // The pager is made before the pages on the first layout; it loads page 0 once they exist.
    if (index >= childViewControllers().size())
        return;
    const std::shared_ptr<UIViewController>& child = childViewControllers()[index];
    if (child->isViewLoaded())
        return;
    child->loadViewIfNeeded();
    // The page is placed at the current offset, which is `index * width` whenever the pager rests
    // on a page boundary.
    child->view()->setFrame(CGRectMake(shown.contentOffset().x, 0, width, shown.bounds().size.height));
    child->view()->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    shown.addSubview(child->view());
    // Its view entered the window: a page that lays itself out as it appears (the reviews) does.
    if (isAppearing()) {
        // Appearance is forwarded by hand only while the container itself is appearing. Otherwise
        // the container's own later appearance reaches the page through `shownChild`.
        child->beginAppearanceTransition(true, false);
        child->endAppearanceTransition();
    }
}

void QxSuPagesVC::doBtnClick(UIButton& button) {
    // A tap on the button that is already selected returns early, so it neither scrolls nor
    // reloads anything.
    if (&button == nowBtn())
        return;
    button.setSelected(true);
    // The new button is selected before the old one is cleared, and `selected` is then updated to
    // point at the new one.
    if (UIButton* before = nowBtn())
        before->setSelected(false);
    // `selected` is a weak pointer, so it needs the button's `shared_ptr`, which
    // `shared_from_this` recovers from the reference.
    selected = std::static_pointer_cast<UIButton>(button.shared_from_this());
    UIScrollView& shown = *scrollView();
    // This is an animated scroll to the tag's page that keeps the vertical offset. When it ends,
    // `scrollViewDidEndScrollingAnimation` builds the page if needed.
    shown.setContentOffset(
        CGPoint{float(button.tag() - kButtonTagBase) * shown.bounds().size.width, shown.contentOffset().y}, true);
}

void QxSuPagesVC::scrollViewDidEndScrollingAnimation(UIScrollView& shown) { loadShownPage(shown); }

// Called when a finger swipe comes to rest. It loads the page, then selects the button whose tag
// matches the page index.
void QxSuPagesVC::scrollViewDidEndDecelerating(UIScrollView& shown) {
    loadShownPage(shown);
    float width = shown.bounds().size.width;
    if (width <= 0)
        return;
    int tag = kButtonTagBase + int(shown.contentOffset().x / width);
    for (const std::shared_ptr<UIView>& button : topView()->subviews()) {
        if (button->tag() == tag) {
            // If that button is already selected, `doBtnClick` returns at once. Otherwise it
            // re-scrolls to the offset the pager already rests on.
            doBtnClick(static_cast<UIButton&>(*button));
            return;
        }
    }
}

void QxSuPagesVC::goBack() { closeUserCentre(*this); }

// Welfare's strip is 64 points narrower than the view, so it keeps a 32-point margin on each side.
QxSuWelfareVC::QxSuWelfareVC()
    : QxSuPagesVC("福利",
                  {{"福利", "QxWelfareVC"}, {"活动", "QxActivityVC"}, {"礼包", "QxGiftVC"}, {"开服", "QxServerVC"}},
                  [](float viewWidth) { return viewWidth - 64; }) {}

QxSuStrategyVC::QxSuStrategyVC()
    : QxSuPagesVC("攻略", {{"攻略", "QxStrategyVC"}, {"评论", "QxPingVC"}}, [](float) { return 240.0f; }) {}

}  // namespace velmo::sdk
