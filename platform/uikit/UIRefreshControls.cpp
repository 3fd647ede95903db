/*
 * Pull-to-refresh parts share one state machine: setState records the state and calls the virtual
 * stateDidChange, which updates the text and spinner, and the header also adjusts its scroll
 * view's top inset there. The scroll view forwards scroll and drag events to the header and footer
 * through the scrollViewDid hooks. In the header these move it between Idle and Pulling and start
 * refreshing on release; the footer starts once scrolled past the content's end. attach sets owner
 * and changes insets, and each override undoes its inset on the old owner before base attach
 * changes owner.
 */
#include "platform/uikit/UIRefreshControls.h"

#include "platform/uikit/UIScrollView.h"

namespace velmo::platform {

namespace {

// Texts of our own; owners set theirs per state.
const std::map<UIRefreshState, std::string>& headerTitles() {
    // The header has no NoMoreData text, so it shows an empty label in that state.
    static const std::map<UIRefreshState, std::string> titles{
        {UIRefreshState::Idle, "下拉刷新"},
        {UIRefreshState::Pulling, "松开刷新"},
        {UIRefreshState::Refreshing, "刷新中"},
    };
    return titles;
}

const std::map<UIRefreshState, std::string>& footerTitles() {
    // The footer has no Pulling text.
    static const std::map<UIRefreshState, std::string> titles{
        {UIRefreshState::Idle, "上拉加载"},
        {UIRefreshState::Refreshing, "加载中"},
        {UIRefreshState::NoMoreData, "没有更多了"},
    };
    return titles;
}

}  // namespace

// The component starts zero-wide; attach sets its width to the scroll view's width.
UIRefreshComponent::UIRefreshComponent(float height, Action action)
    : UIView(CGRectMake(0, 0, 0, height)), refreshingAction(std::move(action)) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label = std::make_shared<UILabel>(CGRectMake(0, 0, 0, height));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::colorWithWhite(0.4f));
    label->setTextAlignment(NSTextAlignment::Center);
    addSubview(label);
    spinner = std::make_shared<UIActivityIndicatorView>();
    spinner->setCenter(CGPoint{0, height / 2});
    spinner->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(spinner);
}

void UIRefreshComponent::setTitle(std::string title, UIRefreshState state) {
    titles[state] = std::move(title);
    // A text for another state is only stored, and shows when that state is entered.
    if (state == current)
        label->setText(titles[state]);
}

std::string UIRefreshComponent::titleForState(UIRefreshState state) const {
    auto it = titles.find(state);
    return it == titles.end() ? std::string() : it->second;
}

void UIRefreshComponent::beginRefreshing() {
    // This guard makes the action run once per start, and NoMoreData blocks starting until a
    // reset.
    if (current == UIRefreshState::Refreshing || current == UIRefreshState::NoMoreData)
        return;
    // The state is set before the action runs, so an action that calls endRefreshing synchronously
    // returns the component to Idle.
    setState(UIRefreshState::Refreshing);
    if (refreshingAction)
        refreshingAction();
}

void UIRefreshComponent::endRefreshing() {
    if (current == UIRefreshState::Refreshing || current == UIRefreshState::Pulling)
        setState(UIRefreshState::Idle);
}

void UIRefreshComponent::setState(UIRefreshState state) {
    // A repeated state is ignored, so inset changes happen once per real change.
    if (state == current)
        return;
    UIRefreshState old = current;
    current = state;
    stateDidChange(old);
}

void UIRefreshComponent::stateDidChange(UIRefreshState) {
    label->setText(titleForState(current));
    bool spinning = current == UIRefreshState::Refreshing;
    // Beside the text when it shows, in the middle when it is hidden.
    float middle = bounds().size.width / 2;
    // With a width of 375, the middle is 187.5, so the spinner sits at 117.5 when the text shows.
    spinner->setCenter(CGPoint{label->isHidden() ? middle : middle - 70, bounds().size.height / 2});
    if (spinning)
        spinner->startAnimating();
    else
        spinner->stopAnimating();
}

void UIRefreshComponent::attach(UIScrollView* scrollView) {
    owner = scrollView;
    if (!scrollView) {
        removeFromSuperview();
        return;
    }
    CGRect f = frame();
    f.size.width = scrollView->bounds().size.width;
    setFrame(f);
    // shared_from_this requires the component to be owned by a shared_ptr.
    scrollView->addSubview(shared_from_this());
    // Refreshes the text and the spinner position for the new width.
    stateDidChange(current);
}

UIRefreshHeader::UIRefreshHeader(Action action) : UIRefreshComponent(kHeight, std::move(action)) {
    for (const auto& [state, title] : headerTitles())
        setTitle(title, state);
}

void UIRefreshHeader::attach(UIScrollView* scrollView) {
    // Detaching while refreshing gives back the kHeight that stateDidChange added; owner is still
    // the old scroll view because base attach runs afterwards.
    if (!scrollView && owner && isRefreshing()) {
        UIEdgeInsets inset = owner->contentInset();
        inset.top -= kHeight;
        owner->setContentInset(inset);
    }
    if (scrollView)
        setFrame(CGRectMake(0, -kHeight, scrollView->bounds().size.width, kHeight));
    UIRefreshComponent::attach(scrollView);
}

void UIRefreshHeader::scrollViewDidScroll(UIScrollView& scrollView) {
    if (state() != UIRefreshState::Idle && state() != UIRefreshState::Pulling)
        return;
    if (!scrollView.isDragging())
        return;
    // With a top inset of 0, pulling starts at an offset of -54 or lower; with an inset of 64, it
    // starts at -118 or lower.
    bool pastHeader = scrollView.contentOffset().y <= -scrollView.contentInset().top - kHeight;
    setState(pastHeader ? UIRefreshState::Pulling : UIRefreshState::Idle);
}

void UIRefreshHeader::scrollViewDidEndDragging(UIScrollView&) {
    if (state() == UIRefreshState::Pulling)
        beginRefreshing();
}

void UIRefreshHeader::stateDidChange(UIRefreshState old) {
    UIRefreshComponent::stateDidChange(old);
    if (!owner)
        return;
    // A refreshing header stays in view below the content's top inset, and gives the room back.
    UIEdgeInsets inset = owner->contentInset();
    if (state() == UIRefreshState::Refreshing) {
        inset.top += kHeight;
        owner->setContentInset(inset);
        // If the user is not dragging and the header is out of view, the content scrolls to show
        // it: with the inset now 54 and the offset at -20, the offset goes to -54.
        if (!owner->isDragging() && owner->contentOffset().y > -inset.top)
            owner->setContentOffset(CGPoint{owner->contentOffset().x, -inset.top}, true);
    } else if (old == UIRefreshState::Refreshing) {
        inset.top -= kHeight;
        owner->setContentInset(inset);
        // Once the room is removed, content still pulled past the new inset is brought back to it.
        if (owner->contentOffset().y < -inset.top)
            owner->setContentOffset(CGPoint{owner->contentOffset().x, -inset.top}, true);
    }
}

UIRefreshAutoFooter::UIRefreshAutoFooter(Action action) : UIRefreshComponent(kHeight, std::move(action)) {
    for (const auto& [state, title] : footerTitles())
        setTitle(title, state);
}

void UIRefreshAutoFooter::attach(UIScrollView* scrollView) {
    // The footer's room at the content's end is the bottom inset's.
    if (owner) {
        UIEdgeInsets inset = owner->contentInset();
        inset.bottom -= kHeight;
        owner->setContentInset(inset);
    }
    if (scrollView) {
        UIEdgeInsets inset = scrollView->contentInset();
        inset.bottom += kHeight;
        scrollView->setContentInset(inset);
        setFrame(CGRectMake(0, scrollView->contentSize().height, scrollView->bounds().size.width, kHeight));
    }
    UIRefreshComponent::attach(scrollView);
}

void UIRefreshAutoFooter::endRefreshingWithNoMoreData() { setState(UIRefreshState::NoMoreData); }

void UIRefreshAutoFooter::resetNoMoreData() {
    if (state() == UIRefreshState::NoMoreData)
        setState(UIRefreshState::Idle);
}

void UIRefreshAutoFooter::scrollViewDidScroll(UIScrollView& scrollView) {
    CGSize content = scrollView.contentSize();
    // The content size can change, so the footer follows the content's end on each scroll.
    if (frame().origin.y != content.height)
        setFrame(CGRectMake(0, content.height, scrollView.bounds().size.width, kHeight));
    if (state() != UIRefreshState::Idle || isHidden() || content.height <= 0)
        return;
    // Only the user's scrolling starts it, once the whole footer shows.
    if (!scrollView.isDragging() && !scrollView.isDecelerating())
        return;
    // With content 1000 tall and bounds 600 tall, loading starts at an offset y of 444 or more.
    if (scrollView.contentOffset().y + scrollView.bounds().size.height >= content.height + kHeight)
        beginRefreshing();
}

}  // namespace velmo::platform
