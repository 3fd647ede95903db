#pragma once
// Pull-to-refresh for scroll views (tables and collections among them): a header above the
// content that a pull down past its height starts, and an automatic footer after the content that
// starts when the user scrolls to the content's end. Each runs its refreshing action once per
// start and shows a state text (the header's may be hidden); the owner ends the refreshing when
// its request is answered. While a header refreshes it stays in view (the top inset grows by its
// height); a footer always takes its height at the content's end. A footer in the no-more-data
// state never starts until it is reset. The scroll view keeps one header and one footer in its
// slots (UIScrollView::setRefreshHeader, setRefreshFooter). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"

namespace velmo::platform {

class UIScrollView;

enum class UIRefreshState { Idle, Pulling, Refreshing, NoMoreData };

// Touches on a control pass to its scroll view: a drag that starts on it moves the content.
class UIRefreshComponent : public UIView {
public:
    using Action = std::function<void()>;
    UIRefreshState state() const { return current; }
    bool isRefreshing() const { return current == UIRefreshState::Refreshing; }
    // Starts as the user would have (the action runs); nothing while refreshing or out of data.
    void beginRefreshing();
    void endRefreshing();
    // The text shown in a state (each has a default).
    void setTitle(std::string title, UIRefreshState state);
    std::string titleForState(UIRefreshState state) const;
    UILabel& stateLabel() { return *label; }

    // The scroll view tells its slots what happened to it.
    virtual void scrollViewDidScroll(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView) {}
    // Placed in (or taken from) the slot of `scrollView`.
    virtual void attach(UIScrollView* scrollView);

protected:
    UIRefreshComponent(float height, Action action);
    void setState(UIRefreshState state);
    // The state changed from `old`: the inset a refreshing header keeps, the texts.
    virtual void stateDidChange(UIRefreshState old);
    UIScrollView* owner = nullptr;

private:
    Action refreshingAction;
    std::shared_ptr<UILabel> label;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::map<UIRefreshState, std::string> titles;
    UIRefreshState current = UIRefreshState::Idle;
};

class UIRefreshHeader : public UIRefreshComponent {
public:
    static constexpr float kHeight = 54;
    explicit UIRefreshHeader(Action action);
    // Hides the state text (the spinner stays).
    void setStateLabelHidden(bool hidden) { stateLabel().setHidden(hidden); }

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView) override;
    void attach(UIScrollView* scrollView) override;

protected:
    void stateDidChange(UIRefreshState old) override;
};

class UIRefreshAutoFooter : public UIRefreshComponent {
public:
    static constexpr float kHeight = 44;
    explicit UIRefreshAutoFooter(Action action);
    // Ends refreshing into the no-more-data state, and back out of it to idle.
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void attach(UIScrollView* scrollView) override;
};

}  // namespace velmo::platform
