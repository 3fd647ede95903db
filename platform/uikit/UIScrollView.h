#pragma once
// Stands for UIScrollView as the SDK's screens use it: content of `contentSize` seen through the
// view's bounds, whose origin is the content offset; drags that move it, with or without bouncing
// past the edges; paging by the view's size; and the delegate calls of scrolling in UIKit's order
// (willBeginDragging, didScroll for each move, didEndDragging with whether it will decelerate,
// then willBeginDecelerating and didEndDecelerating once the content stands still). Deceleration
// and animated offsets are block animations of the bounds (UIView::animate), so they run on the
// process clock; the model's offset is the final one at once, as UIKit's is for an animated
// setContentOffset. Indicators, zooming and scrolling to the top on a status-bar tap are left out.
//
// Touches reach the scroll view when they hit it or a subview that passes them on (plain views and
// cells do); a drag that starts on a control inside it becomes its own once the finger moves
// past the touch slop, the control's touch cancelled (UIWindow), while a tap stays the control's.
// A drag that starts mainly along an axis the view cannot move on goes to the nearest enclosing
// scroll view that can, as UIKit's nested scroll views do: a sideways swipe over a table inside
// a horizontal pager turns the pager's page. Main thread only.

#include "platform/uikit/UIView.h"

namespace velmo::platform {

class UIScrollView;
class UIRefreshHeader;
class UIRefreshAutoFooter;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView& view) {}
    virtual void scrollViewWillBeginDragging(UIScrollView& view) {}
    virtual void scrollViewDidEndDragging(UIScrollView& view, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView& view) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView& view) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& view) {}
};

class UIScrollView : public UIView {
public:
    explicit UIScrollView(CGRect frame = {});
    ~UIScrollView() override;

    CGPoint contentOffset() const { return bounds().origin; }
    // Moves the content; animated, it slides there over 0.3 s and then tells
    // scrollViewDidEndScrollingAnimation. The offset is taken as given (UIKit does not clamp it).
    void setContentOffset(CGPoint offset, bool animated = false);
    CGSize contentSize() const { return content; }
    void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return inset; }
    void setContentInset(UIEdgeInsets value) { inset = value; }
    // The offsets the content may rest at: from -inset to the content's end less the view's size.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled; }
    void setScrollEnabled(bool value) { scrollEnabled = value; }
    // With bouncing on, a drag moves the content past its edges at half speed and it springs back
    // on release; off, the offset stays within the edges.
    bool bounces() const { return bouncing; }
    void setBounces(bool value) { bouncing = value; }
    // Only moves along an axis whose content is larger than the view, unless asked.
    bool alwaysBounceVertical() const { return bounceVertical; }
    void setAlwaysBounceVertical(bool value) { bounceVertical = value; }
    bool alwaysBounceHorizontal() const { return bounceHorizontal; }
    void setAlwaysBounceHorizontal(bool value) { bounceHorizontal = value; }
    // A released drag stops at a multiple of the view's size: the next page in the direction of
    // a flick, else the nearest one.
    bool isPagingEnabled() const { return paging; }
    void setPagingEnabled(bool value) { paging = value; }
    bool showsVerticalScrollIndicator() const { return verticalIndicator; }
    void setShowsVerticalScrollIndicator(bool value) { verticalIndicator = value; }
    bool showsHorizontalScrollIndicator() const { return horizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool value) { horizontalIndicator = value; }

    bool isDragging() const { return dragging; }
    // Whether a drag along that axis moves the content (scrolling on and room to move, or bouncing
    // asked for).
    bool scrollsAlong(bool horizontal) const { return horizontal ? movesHorizontally() : movesVertically(); }
    // The nearest scroll view from `view` up (itself included) that scrolls along that axis; null
    // when none does: where a wheel's turn or a drag that another view yields goes.
    static UIScrollView* nearestAlong(UIView* view, bool horizontal);
    // A finger must move this far before the content follows it; less is a tap.
    static constexpr float kTouchSlop = 10;
    // A mouse wheel's turn: the content moves by `delta` within its edges, as after a drag that
    // came to rest there (a paging view slides to the next or previous page instead).
    void scrollByWheel(CGPoint delta);
    bool isDecelerating() const { return decelerating; }

    // The pull-to-refresh slots (UIRefreshControls.h): a new one replaces the old, null clears.
    void setRefreshHeader(std::shared_ptr<UIRefreshHeader> header);
    UIRefreshHeader* refreshHeader() const { return header.get(); }
    void setRefreshFooter(std::shared_ptr<UIRefreshAutoFooter> footer);
    UIRefreshAutoFooter* refreshFooter() const { return footer.get(); }

    void setDelegate(UIScrollViewDelegate* value) { scrollDelegate = value; }
    UIScrollViewDelegate* delegate() const { return scrollDelegate; }

    UIScrollView* asScrollView() override { return this; }
    bool passesTouchesUp() const override { return false; }
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

protected:
    // The visible part of the content changed (the offset or the size): table and collection
    // views place their cells here. Tells the delegate by default.
    virtual void didScroll();
    // Whether a touch that ended without moving the content was a tap at `point` (content
    // coordinates) the view takes: table views select rows.
    virtual void didTap(CGPoint point) {}

private:
    // Whether a drag moves the content along that axis.
    bool movesHorizontally() const;
    bool movesVertically() const;
    // The drag of `touch`, which began at lastLocation, handed to the nearest enclosing scroll
    // view that moves along the drag's main axis; false when there is none.
    bool handOver(UITouch& touch, bool horizontal);
    // The enclosing scroll view the touch's drag went to, or null.
    UIView* handedView(const UITouch& touch) const;
    // Where a released drag comes to rest, moving at `velocity` points a second.
    CGPoint restingOffset(CGPoint velocity) const;
    CGPoint clampedOffset(CGPoint offset) const;
    void slideTo(CGPoint offset, double duration, bool deceleration);
    void finishSlide(bool deceleration);

    CGSize content;
    UIEdgeInsets inset;
    std::shared_ptr<UIRefreshHeader> header;
    std::shared_ptr<UIRefreshAutoFooter> footer;
    UIScrollViewDelegate* scrollDelegate = nullptr;
    bool scrollEnabled = true;
    bool bouncing = true;
    bool bounceVertical = false;
    bool bounceHorizontal = false;
    bool paging = false;
    bool verticalIndicator = true;
    bool horizontalIndicator = true;
    bool dragging = false;
    bool decelerating = false;
    bool tracking = false;
    uint64_t trackedTouch = 0;
    // The enclosing scroll view the tracked touch's drag went to, until the touch ends.
    std::weak_ptr<UIView> handedTo;
    CGPoint lastLocation;   // in window points
    double lastTime = 0;
    CGPoint velocity;       // points a second, of the content's offset
    CGPoint dragStartOffset;
    // Counts slides, so a completion of one replaced by a later slide does nothing.
    uint64_t slideGeneration = 0;
};

}  // namespace velmo::platform
