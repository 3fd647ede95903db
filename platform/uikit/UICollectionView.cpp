/*
 * Lays out a vertical flow grid and makes cells only for items whose frames cross the visible
 * area. measure asks the data source for section and item counts and the delegate for sizes. It
 * then breaks each section into lines and stores every item's path and final frame in items.
 * placeCells measures when needed, recycles cells that left sight and asks the data source for
 * cells that came into it. reloadData, a width change seen by layoutSubviews, and scrolling all
 * lead to placeCells, while the query methods only read items and counts as the last measure left
 * them.
 */
#include "platform/uikit/UICollectionView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

UICollectionViewCell::UICollectionViewCell(CGRect frame)
    : UIView(frame), content(std::make_shared<UIView>(CGRect{{0, 0}, frame.size})) {
    // As a table's cell: the content takes the cell's size before a layout file's subviews come.
    content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(content);
}

// Redraws only on a real change, so setting the same value again does nothing.
void UICollectionViewCell::setSelected(bool value) {
    if (selected == value)
        return;
    selected = value;
    setNeedsDisplay();
}

// The content view is set to fill the cell on every layout, whatever the autoresizing did.
void UICollectionViewCell::layoutSubviews() { content->setFrame(bounds()); }

// Returns the layout's itemSize, so a delegate that does not override this measures the same as
// having no delegate.
CGSize UICollectionViewDelegate::sizeForItemAtIndexPath(UICollectionView& view, NSIndexPath path) {
    return view.layout().itemSize;
}

UICollectionView::UICollectionView(CGRect frame, UICollectionViewFlowLayout layout)
    : UIScrollView(frame), flow(layout) {}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, NSIndexPath path) {
    // The path is used only by the log line below.
    if (std::shared_ptr<UICollectionViewCell> cell = reuse.dequeue(identifier))
        return cell;
    systemLog("UICollectionView: no cell registered as \"%s\" (item %d of section %d)", identifier.c_str(),
              path.row, path.section);
    // The fallback cell is reported to the pool's count, which cellsMade returns.
    reuse.countMade();
    auto cell = std::make_shared<UICollectionViewCell>();
    cell->setReuseIdentifier(identifier);
    return cell;
}

void UICollectionView::reloadData() {
    // Every live cell goes back to the pool before items is dropped; clearing measured makes
    // placeCells ask the data source again.
    for (Item& item : items)
        reuse.recycle(std::move(item.cell));
    items.clear();
    measured = false;
    placeCells();
}

void UICollectionView::measure() {
    measured = true;
    // Reached with cells already placed (a width change), so they are recycled before items is
    // rebuilt.
    for (Item& item : items)
        reuse.recycle(std::move(item.cell));
    items.clear();
    counts.clear();
    float width = bounds().size.width;
    // No data source gives no sections and a content height of 0.
    int sections = source ? source->numberOfSectionsInCollectionView(*this) : 0;
    if (sections < 0) {
        systemLog("UICollectionView: %d sections taken as 0", sections);
        sections = 0;
    }
    float y = 0;
    for (int s = 0; s < sections; ++s) {
        int count = source->numberOfItemsInSection(*this, s);
        if (count < 0) {
            systemLog("UICollectionView: %d items of section %d taken as 0", count, s);
            count = 0;
        }
        counts.push_back(count);
        const UIEdgeInsets& inset = flow.sectionInset;
        // Never negative, so a view narrower than its insets still gets lines, since each line
        // always takes its first item.
        float lineWidth = std::max(0.0f, width - inset.left - inset.right);
        y += inset.top;
        size_t first = items.size();
        for (int i = 0; i < count; ++i) {
            NSIndexPath path{s, i};
            CGSize size = collectionDelegate ? collectionDelegate->sizeForItemAtIndexPath(*this, path) : flow.itemSize;
            // The negated comparisons also catch NaN; a bad component becomes 0 and a good one is
            // kept, e.g. {-5, 20} becomes {0, 20}.
            if (!(size.width >= 0) || !(size.height >= 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) {
                systemLog("UICollectionView: the size of item %d of section %d taken as 0", i, s);
                size = CGSize{std::isfinite(size.width) ? std::max(0.0f, size.width) : 0,
                              std::isfinite(size.height) ? std::max(0.0f, size.height) : 0};
            }
            // Only the size is known here; the origin is set once the item's line is placed.
            items.push_back(Item{path, CGRect{{0, 0}, size}, nullptr});
        }
        // Lines: as many items as fit with the least spacing, then spread to both edges.
        size_t at = first;
        bool firstLine = true;
        while (at < items.size()) {
            size_t end = at;
            float used = 0;
            while (end < items.size()) {
                float next = used + (end > at ? flow.minimumInteritemSpacing : 0) + items[end].frame.size.width;
                // The first item of a line is taken even when wider than lineWidth, so every pass
                // of the outer loop moves at forward.
                if (end > at && next > lineWidth)
                    break;
                used = next;
                ++end;
            }
            // Line spacing goes only between lines; the first line of a section sits right under
            // the top inset.
            if (!firstLine)
                y += flow.minimumLineSpacing;
            firstLine = false;
            float lineHeight = 0;
            size_t n = end - at;
            float widths = 0;
            for (size_t k = at; k < end; ++k) {
                widths += items[k].frame.size.width;
                lineHeight = std::max(lineHeight, items[k].frame.size.height);
            }
            // Spreads a line to both edges: lineWidth 300 and three items 50 wide give gap max(10,
            // 150 / 2) = 75, so the items start at 0, 125 and 250 and the last ends at 300.
            float gap = n > 1 ? std::max(flow.minimumInteritemSpacing, (lineWidth - widths) / float(n - 1)) : 0;
            // A lone item is centred: width 100 in a line of 300 starts 100 in; one wider than the
            // line starts at the left inset.
            float x = inset.left + (n == 1 ? std::max(0.0f, (lineWidth - widths) / 2) : 0);
            for (size_t k = at; k < end; ++k) {
                // Items shorter than the line stand in its middle.
                CGSize size = items[k].frame.size;
                // E.g. lineHeight 60 and an item 40 high puts it 10 below the line's top.
                items[k].frame = CGRectMake(x, y + (lineHeight - size.height) / 2, size.width, size.height);
                x += size.width + gap;
            }
            y += lineHeight;
            at = end;
        }
        y += inset.bottom;
    }
    // The content width is the view's width, which layoutSubviews compares to spot a width change.
    setContentSize(CGSize{width, y});
}

void UICollectionView::placeCells() {
    // A call reached again while placing, through the data source or the views changed here,
    // returns at once.
    if (placing)
        return;
    placing = true;
    if (!measured)
        measure();
    // The visible rect in content coordinates; only vertical overlap is tested, as the flow is
    // vertical.
    CGRect sight{contentOffset(), bounds().size};
    // Cells leaving sight go back to the pool first, so the data source can dequeue them for items
    // coming in.
    for (Item& item : items) {
        // The comparisons are strict: an item whose bottom is exactly at the top of sight counts
        // as out of sight.
        bool inSight = item.frame.maxY() > sight.minY() && item.frame.minY() < sight.maxY();
        if (!inSight && item.cell)
            reuse.recycle(std::move(item.cell));
    }
    for (Item& item : items) {
        bool inSight = item.frame.maxY() > sight.minY() && item.frame.minY() < sight.maxY();
        if (!inSight || item.cell)
            continue;
        item.cell = source->cellForItemAtIndexPath(*this, item.path);
        // The item keeps no cell and is asked for again on the next placeCells.
        if (!item.cell) {
            systemLog("UICollectionView: no cell for item %d of section %d", item.path.row, item.path.section);
            continue;
        }
        item.cell->setFrame(item.frame);
        // Index 0 puts the cell below the view's other subviews.
        insertSubview(item.cell, 0);
    }
    placing = false;
}

int UICollectionView::numberOfItemsInSection(int section) const {
    // Out-of-range sections read as 0; the counts are those of the last measure.
    return section >= 0 && section < int(counts.size()) ? counts[size_t(section)] : 0;
}

// A linear search over items; an unknown path gives an empty rect.
CGRect UICollectionView::layoutFrameForItemAtIndexPath(NSIndexPath path) const {
    for (const Item& item : items) {
        if (item.path == path)
            return item.frame;
    }
    return CGRect{};
}

// The first item in order whose frame holds the point; {-1, -1} when none does.
NSIndexPath UICollectionView::indexPathForItemAtPoint(CGPoint point) const {
    for (const Item& item : items) {
        if (item.frame.contains(point))
            return item.path;
    }
    return NSIndexPath{-1, -1};
}

// Null for an item out of sight, with no cell, or that does not exist.
UICollectionViewCell* UICollectionView::cellForItemAtIndexPath(NSIndexPath path) const {
    for (const Item& item : items) {
        if (item.path == path)
            return item.cell.get();
    }
    return nullptr;
}

// Cells in the order of items, by section and then item.
std::vector<UICollectionViewCell*> UICollectionView::visibleCells() const {
    std::vector<UICollectionViewCell*> cells;
    for (const Item& item : items) {
        if (item.cell)
            cells.push_back(item.cell.get());
    }
    return cells;
}

void UICollectionView::layoutSubviews() {
    // Line breaking depends on the width, so only a width change measures again; other changes
    // only re-place cells.
    if (contentSize().width != bounds().size.width)
        measured = false;
    placeCells();
}

void UICollectionView::didScroll() {
    // Cells are placed before UIScrollView's own handling of the scroll.
    placeCells();
    UIScrollView::didScroll();
}

void UICollectionView::didTap(CGPoint point) {
    NSIndexPath path = indexPathForItemAtPoint(point);
    // Row -1 means the tap hit no item, e.g. a gap or an inset, and selects nothing.
    if (path.row >= 0 && collectionDelegate)
        collectionDelegate->didSelectItemAtIndexPath(*this, path);
}

}  // namespace velmo::platform
