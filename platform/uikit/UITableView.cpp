/*
 * Lays out a plain table and the cells it shows. A cell has a content view, an optional text
 * label, and a drawn selection fill and separator. measure asks the data source and delegate for
 * every section's header and row heights, stores tops and heights in sections, and sets the
 * content size. placeCells walks only the rows that cross the visible band, gets their cells,
 * places them, and sizes rows still marked estimated through sizeRow and restackAfter. shown pairs
 * each on-screen cell with its index path, and cells that leave the band go back to the reuse
 * pool. Scrolling, layout and reloads all lead to placeCells, which the placing flag guards
 * against re-entry.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// UIKit's plain-table looks: the pressed row's grey and the hairline between rows.
constexpr UIColor kSelectedGrey = UIColor::colorWithRed(217.0f / 255, 217.0f / 255, 217.0f / 255, 1);
constexpr UIColor kSeparatorGrey = UIColor::colorWithRed(200.0f / 255, 199.0f / 255, 204.0f / 255, 1);
constexpr float kSeparatorWidth = 0.5f;

}  // namespace

// ---- UITableViewCell -----------------------------------------------------------------------------

UITableViewCell::UITableViewCell(std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)),
      identifier(std::move(reuseIdentifier)),
      content(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44))) {
    layer().setBackgroundColor(UIColor::whiteColor());
    // The content follows the cell's size at once, as UIKit's does: a cell made from a layout file
    // takes the layout's size before its subviews come, so that they stretch only with the row.
    content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Subviews are expected in the content view, which heightThatFits measures.
    addSubview(content);
}

UILabel& UITableViewCell::textLabel() {
    // The label is made on first use, inside the content view, and layout is requested so
    // layoutSubviews gives it a frame.
    if (!title) {
        title = std::make_shared<UILabel>();
        content->addSubview(title);
        setNeedsLayout();
    }
    return *title;
}

void UITableViewCell::setSelected(bool value, bool animated) {
    if (selected == value)
        return;
    // Only a real change triggers a redraw.
    selected = value;
    setNeedsDisplay();
}

void UITableViewCell::layoutSubviews() {
    content->setFrame(bounds());
    // The label is inset 15 points on each side: a 320-wide cell gives it x 15 and width 290.
    if (title)
        title->setFrame(CGRectMake(15, 0, std::max(0.0f, bounds().size.width - 30), bounds().size.height));
}

// Sets the width, lays out, and returns the lowest bottom among the content view's subviews. The
// cell's own height does not count, and a cell with no subviews in its content measures 0. The new
// width stays on the cell.
float UITableViewCell::heightThatFits(float width) {
    CGRect f = frame();
    setFrame(CGRectMake(f.origin.x, f.origin.y, width, f.size.height));
    layoutIfNeeded();
    float bottom = 0;
    for (const auto& child : content->subviews())
        bottom = std::max(bottom, child->frame().maxY());
    return bottom;
}

void UITableViewCell::drawRect(UIGraphicsContext& context, CGRect rect) {
    CGRect b = bounds();
    if (selected && selectionStyle != UITableViewCellSelectionStyle::None)
        context.fillRect(b, kSelectedGrey);
    // With separatorLeft 15 on a 320 by 44 cell, the line fills x 15 to 320 and y 43.5 to 44.
    if (separator && b.size.width > separatorLeft)
        context.fillRect(CGRectMake(b.origin.x + separatorLeft, b.maxY() - kSeparatorWidth, b.size.width - separatorLeft,
                                    kSeparatorWidth),
                         kSeparatorGrey);
}

// ---- Delegate defaults ---------------------------------------------------------------------------

float UITableViewDelegate::heightForRowAtIndexPath(UITableView& table, NSIndexPath path) { return table.rowHeight(); }

// Both defaults return the table's own fixed heights, so a delegate overrides only what it needs.
float UITableViewDelegate::heightForHeaderInSection(UITableView& table, int section) {
    return table.sectionHeaderHeight();
}

// ---- UITableView ---------------------------------------------------------------------------------

UITableView::UITableView(CGRect frame) : UIScrollView(frame) { setAlwaysBounceVertical(true); }

UITableView::~UITableView() = default;

void UITableView::setTableDelegate(UITableViewDelegate* value) {
    // The table delegate also becomes the scroll delegate, so it receives the scroll callbacks.
    tableDelegateRef = value;
    setDelegate(value);
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    if (tableHeader)
        tableHeader->removeFromSuperview();
    tableHeader = std::move(view);
    if (tableHeader)
        addSubview(tableHeader);
    // The header's height moves every row, so all heights are measured again.
    measured = false;
    placeCells();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    if (tableFooter)
        tableFooter->removeFromSuperview();
    tableFooter = std::move(view);
    if (tableFooter)
        addSubview(tableFooter);
    measured = false;
    placeCells();
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                                NSIndexPath path) {
    // The pool is tried first. Failing that, a missing registration is logged once per identifier,
    // kept in unmade, and a plain cell is made.
    if (std::shared_ptr<UITableViewCell> cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    if (!reuse.isRegistered(identifier) && unmade.insert(identifier).second)
        systemLog("UITableView: no cell registered as \"%s\" (row %d of section %d); its rows are plain cells",
                  identifier.c_str(), path.row, path.section);
    reuse.countMade();
    return std::make_shared<UITableViewCell>(identifier);
}

float UITableView::askedHeight(float value, const char* what, NSIndexPath path) const {
    // Negative, NaN and infinite heights become 0 with a log line.
    if (std::isfinite(value) && value >= 0)
        return value;
    systemLog("UITableView: %s %g of section %d row %d taken as 0", what, double(value), path.section, path.row);
    return 0;
}

void UITableView::reloadData() {
    for (Shown& s : shown)
        recycle(s);
    shown.clear();
    for (auto& [section, header] : headers)
        header->removeFromSuperview();
    headers.clear();
    measured = false;
    // Rows that their cells already sized are asked again instead of keeping their heights.
    keepSizes = false;
    placeCells();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, bool) {
    // Only the listed rows lose their cells; other shown cells stay where they are.
    std::vector<Shown> kept;
    for (Shown& s : shown) {
        if (std::find(paths.begin(), paths.end(), s.path) != paths.end())
            recycle(s);
        else
            kept.push_back(std::move(s));
    }
    shown = std::move(kept);
    // Those rows are sized again when in sight; the others keep their heights.
    for (NSIndexPath path : paths) {
        if (path.section >= 0 && path.row >= 0 && path.row < numberOfRowsInSection(path.section))
            sections[size_t(path.section)].estimated[size_t(path.row)] = 1;
    }
    measured = false;
    placeCells();
}

void UITableView::measure() {
    // The old sections are moved aside. When keep is set, an automatic-height row that its cell
    // already sized (estimated 0) keeps that height, so scrolling back to it does not measure it
    // again.
    std::vector<Section> before = std::move(sections);
    bool keep = keepSizes;
    measured = true;
    // Sizes are kept from now on; only reloadData and a width change clear this.
    keepSizes = true;
    sections.clear();
    float width = bounds().size.width;
    // The table header keeps its own height and is stretched to the table's width at the top.
    float y = tableHeader ? tableHeader->frame().size.height : 0;
    if (tableHeader)
        tableHeader->setFrame(CGRectMake(0, 0, width, y));
    // With no source the count is 0, so the loop below never reaches source.
    int count = source ? source->numberOfSectionsInTableView(*this) : 0;
    if (count < 0) {
        systemLog("UITableView: %d sections taken as 0", count);
        count = 0;
    }
    sections.resize(size_t(count));
    for (int s = 0; s < count; ++s) {
        Section& section = sections[size_t(s)];
        const Section* was = keep && size_t(s) < before.size() ? &before[size_t(s)] : nullptr;
        section.top = y;
        float header = tableDelegateRef ? tableDelegateRef->heightForHeaderInSection(*this, s) : headerHeight;
        // A row of -1 marks the header in the log line.
        section.header = askedHeight(header, "header height", NSIndexPath{s, -1});
        y += section.header;
        int rows = source->numberOfRowsInSection(*this, s);
        if (rows < 0) {
            systemLog("UITableView: %d rows of section %d taken as 0", rows, s);
            rows = 0;
        }
        section.rowTops.resize(size_t(rows));
        section.rowHeights.resize(size_t(rows));
        section.estimated.assign(size_t(rows), 0);
        for (int r = 0; r < rows; ++r) {
            NSIndexPath path{s, r};
            float h = tableDelegateRef ? tableDelegateRef->heightForRowAtIndexPath(*this, path) : fixedRowHeight;
            // An automatic height is, in order: the height kept from an earlier sizing, the
            // estimate, or the cell's measure now. With an estimate of 44, 100 rows lay out as
            // 4400 points until each comes into sight.
            if (h == UITableViewAutomaticDimension) {
                if (was && size_t(r) < was->estimated.size() && !was->estimated[size_t(r)]) {
                    h = was->rowHeights[size_t(r)];
                } else if (estimate > 0 && std::isfinite(estimate)) {
                    h = estimate;
                    section.estimated[size_t(r)] = 1;
                } else {
                    // No estimate: the row's cell says now, then goes back to the pool.
                    std::shared_ptr<UITableViewCell> cell = source->cellForRowAtIndexPath(*this, path);
                    h = cell ? cell->heightThatFits(width) : 0;
                    // The measuring cell goes back to the pool for the next dequeue.
                    reuse.recycle(cell);
                }
            }
            section.rowTops[size_t(r)] = y;
            section.rowHeights[size_t(r)] = askedHeight(h, "row height", path);
            y += section.rowHeights[size_t(r)];
        }
    }
    // The footer keeps its height and sits below the last row.
    if (tableFooter) {
        float h = tableFooter->frame().size.height;
        tableFooter->setFrame(CGRectMake(0, y, width, h));
        y += h;
    }
    // setContentSize leads to didScroll and placeCells; while placeCells is already running, the
    // placing flag stops the nested call.
    setContentSize(CGSize{width, y});
}

void UITableView::sizeRow(NSIndexPath path, UITableViewCell& cell) {
    Section& section = sections[size_t(path.section)];
    size_t r = size_t(path.row);
    // Clearing the mark first lets measure keep this height later.
    section.estimated[r] = 0;
    float h = askedHeight(cell.heightThatFits(bounds().size.width), "row height", path);
    // A row at 1000 estimated at 44 and sized to 80, with the offset at 1200, changes by 36. Rows
    // below move down 36 and the offset becomes 1236, so the content on screen stays where it was.
    float change = h - section.rowHeights[r];
    if (change == 0)
        return;
    section.rowHeights[r] = h;
    // A row coming into sight over the top edge grows or shrinks upwards.
    bool above = section.rowTops[r] < contentOffset().y;
    restackAfter(path);
    if (above) {
        CGRect b = bounds();
        // The bounds are set directly rather than through setContentOffset, so no didScroll runs
        // here; placeCells reads the new edges itself.
        setBounds(CGRect{CGPoint{b.origin.x, b.origin.y + change}, b.size});
    }
}

// Recomputes every top after the changed row, through later sections, and moves their created
// headers and the footer along. Cells are framed afterwards by placeCells.
void UITableView::restackAfter(NSIndexPath path) {
    Section& first = sections[size_t(path.section)];
    float y = first.rowTops[size_t(path.row)] + first.rowHeights[size_t(path.row)];
    for (size_t r = size_t(path.row) + 1; r < first.rowTops.size(); ++r) {
        first.rowTops[r] = y;
        y += first.rowHeights[r];
    }
    for (size_t s = size_t(path.section) + 1; s < sections.size(); ++s) {
        Section& section = sections[s];
        section.top = y;
        y += section.header;
        for (size_t r = 0; r < section.rowTops.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        auto header = headers.find(int(s));
        if (header != headers.end() && header->second)
            header->second->setFrame(CGRectMake(0, section.top, bounds().size.width, section.header));
    }
    if (tableFooter) {
        CGRect f = tableFooter->frame();
        tableFooter->setFrame(CGRectMake(0, y, f.size.width, f.size.height));
        y += f.size.height;
    }
    // Only the height changes; the width stays the table's measured width.
    setContentSize(CGSize{contentSize().width, y});
}

void UITableView::recycle(Shown& s) {
    reuse.recycle(std::move(s.cell));
    // After the move, the entry holds no cell.
    s.cell.reset();
}

void UITableView::placeCells() {
    // Re-entry from setContentSize, setBounds or delegate callbacks returns at once.
    if (placing)
        return;
    placing = true;
    if (!measured)
        measure();
    float width = bounds().size.width;
    float top = contentOffset().y;
    float bottom = top + bounds().size.height;
    // Half-open: a row that ends exactly at the top of sight is out.
    auto crosses = [&](float y, float h) { return y < bottom && y + h > top; };
    // After a reload shrinks the data, shown paths may point past the end.
    auto exists = [&](NSIndexPath path) {
        return path.section < int(sections.size()) && path.row < int(sections[size_t(path.section)].rowTops.size());
    };
    // Rows gone out of sight (or out of the data) go to the pool first, so the rows coming in
    // reuse them.
    auto recycleOutOfSight = [&] {
        std::vector<Shown> kept;
        for (Shown& s : shown) {
            if (exists(s.path) && crosses(sections[size_t(s.path.section)].rowTops[size_t(s.path.row)],
                                          sections[size_t(s.path.section)].rowHeights[size_t(s.path.row)]))
                kept.push_back(std::move(s));
            else
                recycle(s);
        }
        shown = std::move(kept);
    };
    recycleOutOfSight();
    bool resized = false;
    for (int s = 0; s < int(sections.size()); ++s) {
        Section& section = sections[size_t(s)];
        // Headers appear only with a positive height and a delegate. The view is asked for once
        // and cached in headers until reloadData.
        if (section.header > 0 && tableDelegateRef && crosses(section.top, section.header)) {
            std::shared_ptr<UIView>& header = headers[s];
            if (!header)
                header = tableDelegateRef->viewForHeaderInSection(*this, s);
            if (header) {
                header->setFrame(CGRectMake(0, section.top, width, section.header));
                if (header->superview() != this)
                    addSubview(header);
            }
        }
        // The first row whose bottom is below the top of sight.
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), top);
        // upper_bound finds the first row that starts below the top, and the row before it
        // contains the top. With tops 0, 44, 88 and the top at 50, it points at 88, so r is 1.
        size_t r = first == section.rowTops.begin() ? 0 : size_t(first - section.rowTops.begin()) - 1;
        // Tops, heights and the edges of sight may change as rows are sized on the way down.
        for (; r < section.rowTops.size() && section.rowTops[r] < bottom; ++r) {
            NSIndexPath path{s, int(r)};
            if (!crosses(section.rowTops[r], section.rowHeights[r]))
                continue;
            auto at = std::find_if(shown.begin(), shown.end(), [&](const Shown& x) { return x.path == path; });
            UITableViewCell* cell = at == shown.end() ? nullptr : at->cell.get();
            if (!cell) {
                // A source that dequeues gets the cells recycled above.
                std::shared_ptr<UITableViewCell> fresh = source->cellForRowAtIndexPath(*this, path);
                if (!fresh) {
                    systemLog("UITableView: no cell for row %d of section %d", path.row, path.section);
                    continue;
                }
                cell = fresh.get();
                shown.push_back(Shown{path, fresh});
                // Cells stand behind headers and the table's own views.
                insertSubview(fresh, 0);
                // Separator and selection are applied to every new or reused cell, so a reused
                // cell does not keep another row's state.
                cell->separator = separators == UITableViewCellSeparatorStyle::SingleLine;
                cell->setSelected(path == selection);
                if (tableDelegateRef)
                    tableDelegateRef->willDisplayCell(*this, *cell, path);
            }
            if (section.estimated[r]) {
                // Sizing can move this row, the rows after it and the offset, so the edges are
                // read again.
                sizeRow(path, *cell);
                top = contentOffset().y;
                bottom = top + bounds().size.height;
                resized = true;
                // Sized to nothing: its cell goes back at once, for the next row.
                if (!crosses(section.rowTops[r], section.rowHeights[r])) {
                    auto gone = std::find_if(shown.begin(), shown.end(), [&](const Shown& x) { return x.path == path; });
                    recycle(*gone);
                    shown.erase(gone);
                    continue;
                }
            }
            // Cells span the table's width.
            cell->setFrame(CGRectMake(0, section.rowTops[r], width, section.rowHeights[r]));
        }
    }
    // Rows that sizing pushed out of sight.
    if (resized)
        recycleOutOfSight();
    placing = false;
}

int UITableView::numberOfRowsInSection(int section) const {
    // Counts come from the measured sections, not from the source, so they are 0 before the first
    // measure.
    if (section < 0 || section >= int(sections.size()))
        return 0;
    return int(sections[size_t(section)].rowTops.size());
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath path) const {
    // Out-of-range paths give an empty rect.
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return CGRect{};
    const Section& section = sections[size_t(path.section)];
    return CGRectMake(0, section.rowTops[size_t(path.row)], bounds().size.width,
                      section.rowHeights[size_t(path.row)]);
}

NSIndexPath UITableView::indexPathForRowAtPoint(CGPoint point) const {
    // The point is in content coordinates. A point in a header or beyond the last row matches no
    // row: each section's search either finds no row starting above it or a row that ends before
    // it.
    if (point.x < 0 || point.x >= bounds().size.width)
        return NSIndexPath{-1, -1};
    for (int s = 0; s < int(sections.size()); ++s) {
        const Section& section = sections[size_t(s)];
        auto after = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y);
        if (after == section.rowTops.begin())
            continue;
        size_t r = size_t(after - section.rowTops.begin()) - 1;
        if (point.y < section.rowTops[r] + section.rowHeights[r])
            return NSIndexPath{s, int(r)};
    }
    return NSIndexPath{-1, -1};
}

UITableViewCell* UITableView::cellForRowAtIndexPath(NSIndexPath path) const {
    for (const Shown& s : shown) {
        if (s.path == path)
            return s.cell.get();
    }
    return nullptr;
}

// shown is in the order cells were made; sorting gives section order, then row order.
std::vector<UITableViewCell*> UITableView::visibleCells() const {
    std::vector<const Shown*> order;
    for (const Shown& s : shown)
        order.push_back(&s);
    std::sort(order.begin(), order.end(), [](const Shown* a, const Shown* b) {
        return a->path.section != b->path.section ? a->path.section < b->path.section : a->path.row < b->path.row;
    });
    std::vector<UITableViewCell*> cells;
    for (const Shown* s : order)
        cells.push_back(s->cell.get());
    return cells;
}

void UITableView::selectRowAtIndexPath(NSIndexPath path, bool animated) {
    // Out-of-range paths are ignored. The stored selection is also applied to cells made later, in
    // placeCells.
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return;
    if (UITableViewCell* old = cellForRowAtIndexPath(selection))
        old->setSelected(false, animated);
    selection = path;
    if (UITableViewCell* cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath path, bool animated) {
    // Only the selected path can be deselected.
    if (!(path == selection))
        return;
    if (UITableViewCell* cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
    selection = NSIndexPath{-1, -1};
}

void UITableView::scrollToRowAtIndexPath(NSIndexPath path, bool animated) {
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return;
    CGRect row = rectForRowAtIndexPath(path);
    // The row's top is put at the top of sight, within the offset limits. For a row at 2000 in
    // content 2400 high with a 600-high view and no insets, the maximum is 1800, so the row shows
    // 200 points below the top.
    CGPoint offset{contentOffset().x, std::min(row.origin.y, maximumContentOffset().y)};
    setContentOffset(CGPoint{offset.x, std::max(offset.y, minimumContentOffset().y)}, animated);
}

void UITableView::layoutSubviews() {
    // Another width: every self-sized row is sized again.
    if (!sections.empty() && contentSize().width != bounds().size.width) {
        // When the width is unchanged, placeCells reuses the measured layout.
        measured = false;
        keepSizes = false;
    }
    placeCells();
}

void UITableView::didScroll() {
    // Cells are placed before the slots and the delegate hear, so visibleCells and
    // cellForRowAtIndexPath already match the new offset.
    placeCells();
    UIScrollView::didScroll();
}

void UITableView::didTap(CGPoint point) {
    NSIndexPath path = indexPathForRowAtPoint(point);
    // A tap outside every row does nothing.
    if (path.row < 0)
        return;
    NSIndexPath old = selection;
    // Tapping a different row first deselects the old one and tells the delegate. Tapping the
    // selected row again only reports didSelectRowAtIndexPath again.
    if (old.row >= 0 && !(old == path)) {
        deselectRowAtIndexPath(old, false);
        if (tableDelegateRef)
            tableDelegateRef->didDeselectRowAtIndexPath(*this, old);
    }
    selectRowAtIndexPath(path, false);
    if (tableDelegateRef)
        tableDelegateRef->didSelectRowAtIndexPath(*this, path);
}

}  // namespace velmo::platform
