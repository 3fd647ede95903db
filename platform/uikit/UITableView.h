#pragma once
// Stands for UITableView as the SDK's lists use it: one column of rows in sections, cells asked of
// a data source only for the rows in sight and reused by identifier (registered classes or
// layout files), fixed, per-row and self-sized heights, section headers, table header and footer
// views, reloads and selection by tap or by code. A plain-style table: headers scroll with their
// rows; editing, index titles, row animations and prefetching are left out.
//
// Cells in sight are the rows crossing the bounds; a cell leaving sight goes to the reuse pool of
// its identifier (prepareForReuse runs when it is dequeued again). A self-sized row stands at the
// estimated height until it comes into sight; then the cell made to show it says its height, so a
// reload asks for the cells in sight only, however many rows there are. A row sized above the top
// of sight (scrolling up) moves the offset by its change, so what is in sight stays put. Negative
// counts and heights from the data source or delegate are taken as 0, with a log line. Main
// thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIReusableCells.h"
#include "platform/uikit/UIScrollView.h"

namespace velmo::platform {

struct NSIndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const NSIndexPath&) const = default;
    static NSIndexPath indexPathForRow(int row, int section) { return NSIndexPath{section, row}; }
};

// The rows' height asks each cell how tall it wants to be at the table's width.
inline constexpr float UITableViewAutomaticDimension = -1;

enum class UITableViewCellSelectionStyle { None = 0, Default = 3 };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine = 1 };

class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return identifier; }
    void setReuseIdentifier(std::string value) { identifier = std::move(value); }
    // Where the cell's subviews go; it fills the cell.
    UIView& contentView() { return *content; }
    // The standard cell's title, made on first use (left aligned, 15 points in from the left).
    UILabel& textLabel();
    bool isSelected() const { return selected; }
    virtual void setSelected(bool value, bool animated = false);
    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyle::Default;
    // The height the cell wants at `width` for self-sizing rows: by default the lowest bottom
    // edge of the content view's subviews, once laid out at that width.
    virtual float heightThatFits(float width);
    // Called when the table hands the cell out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    bool hasOverlayContent() const override { return true; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

private:
    friend class UITableView;
    std::string identifier;
    std::shared_ptr<UIView> content;
    std::shared_ptr<UILabel> title;
    bool selected = false;
    bool separator = true;
    float separatorLeft = 15;
};

class UITableView;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(UITableView& table) { return 1; }
    virtual int numberOfRowsInSection(UITableView& table, int section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) = 0;
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // The table's rowHeight and sectionHeaderHeight by default.
    virtual float heightForRowAtIndexPath(UITableView& table, NSIndexPath path);
    virtual float heightForHeaderInSection(UITableView& table, int section);
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) { return nullptr; }
    virtual void willDisplayCell(UITableView& table, UITableViewCell& cell, NSIndexPath path) {}
    virtual void didSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {}
    virtual void didDeselectRowAtIndexPath(UITableView& table, NSIndexPath path) {}
};

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = {});
    ~UITableView() override;

    void setDataSource(UITableViewDataSource* value) { source = value; }
    UITableViewDataSource* dataSource() const { return source; }
    // Also the scroll view's delegate, as UIKit's table delegate is.
    void setTableDelegate(UITableViewDelegate* value);
    UITableViewDelegate* tableDelegate() const { return tableDelegateRef; }

    // 44 by default; UITableViewAutomaticDimension sizes each row by its cell.
    float rowHeight() const { return fixedRowHeight; }
    void setRowHeight(float value) { fixedRowHeight = value; }
    // The height a self-sized row stands at until it is first in sight (44 by default); 0 sizes
    // every self-sized row at each reload instead, as UIKit does without estimates.
    float estimatedRowHeight() const { return estimate; }
    void setEstimatedRowHeight(float value) { estimate = value; }
    float sectionHeaderHeight() const { return headerHeight; }
    void setSectionHeaderHeight(float value) { headerHeight = value; }
    UITableViewCellSeparatorStyle separatorStyle() const { return separators; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle value) { separators = value; }
    // Views above the first section and below the last; their heights are their own.
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeader; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooter; }

    // Cells for an identifier: made by `make`, or read from a layout file whose last top-level
    // object is a cell.
    void registerClass(const std::string& identifier, std::function<std::shared_ptr<UITableViewCell>()> make) {
        reuse.registerClass(identifier, std::move(make));
    }
    void registerNib(const std::string& identifier, const std::string& layoutPath) {
        reuse.registerNib(identifier, layoutPath);
    }
    // A pooled cell of the identifier, else a new one from its registration; null when there is
    // neither (UIKit's form without an index path).
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier) {
        return reuse.dequeue(identifier);
    }
    // The same, never null: an identifier without cells gets plain cells, with one log line (the
    // layout file's reader logs why a registered one made none).
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                       NSIndexPath path);

    // Asks the data source and delegate again for counts and heights and every cell in sight.
    void reloadData();
    // Asks the data source again for the rows' heights and the shown ones' cells; rows that are
    // not shown come fresh when they are. Paths outside the table are skipped.
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, bool animated);
    int numberOfSections() const { return int(sections.size()); }
    int numberOfRowsInSection(int section) const;
    CGRect rectForRowAtIndexPath(NSIndexPath path) const;
    // The row at a point of the content; {-1, -1} when none.
    NSIndexPath indexPathForRowAtPoint(CGPoint point) const;
    // The cell shown for the row, null when the row is out of sight.
    UITableViewCell* cellForRowAtIndexPath(NSIndexPath path) const;
    std::vector<UITableViewCell*> visibleCells() const;
    // How many cells the table has made (the reuse pool keeps this small).
    size_t cellsMade() const { return reuse.cellsMade(); }

    // Selection by code tells no delegate, as in UIKit; a tap selects and tells didSelect.
    void selectRowAtIndexPath(NSIndexPath path, bool animated);
    void deselectRowAtIndexPath(NSIndexPath path, bool animated);
    // {-1, -1} when none.
    NSIndexPath indexPathForSelectedRow() const { return selection; }
    void scrollToRowAtIndexPath(NSIndexPath path, bool animated);

    void layoutSubviews() override;

protected:
    void didScroll() override;
    void didTap(CGPoint point) override;

private:
    struct Section {
        float top = 0;        // the header's top
        float header = 0;     // the header's height
        std::vector<float> rowTops;
        std::vector<float> rowHeights;
        // 1 where the height is the estimate of a self-sized row not sized yet.
        std::vector<uint8_t> estimated;
    };
    struct Shown {
        NSIndexPath path;
        std::shared_ptr<UITableViewCell> cell;
    };
    float askedHeight(float value, const char* what, NSIndexPath path) const;
    void measure();
    // The row's height from its cell, and the rows after it moved by the change.
    void sizeRow(NSIndexPath path, UITableViewCell& cell);
    // Tops of the rows after `path`, of the later sections, the footer and the content size, from
    // the heights.
    void restackAfter(NSIndexPath path);
    void placeCells();
    void recycle(Shown& shown);

    UITableViewDataSource* source = nullptr;
    UITableViewDelegate* tableDelegateRef = nullptr;
    float fixedRowHeight = 44;
    float estimate = 44;
    float headerHeight = 0;
    UITableViewCellSeparatorStyle separators = UITableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<UIView> tableHeader;
    std::shared_ptr<UIView> tableFooter;
    std::vector<Section> sections;
    bool measured = false;
    // Whether the next measure keeps the heights rows were sized to (not after a reload or a
    // change of width).
    bool keepSizes = false;
    bool placing = false;
    std::vector<Shown> shown;
    std::map<int, std::shared_ptr<UIView>> headers;
    UIReusableCells<UITableViewCell> reuse;
    // Identifiers already logged as having no registration.
    std::set<std::string> unmade;
    NSIndexPath selection{-1, -1};
};

}  // namespace velmo::platform
