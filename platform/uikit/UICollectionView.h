#pragma once
// Stands for UICollectionView with a vertical flow layout, as the SDK's grids use it: items of a
// fixed or per-item size placed in lines from the left, lines from the top, within the section's
// insets; a line of several items spreads them to both edges (UIKit's flow justifies its lines), a
// lone item stands in the middle. Cells are made only for items in sight and reused by
// identifier, as the table view's. Horizontal flow, supplementary views, custom layouts and item
// animations are left out. Negative counts and sizes are taken as 0, with a log line. Main thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"

namespace velmo::platform {

class UICollectionViewCell : public UIView {
public:
    explicit UICollectionViewCell(CGRect frame = {});
    const std::string& reuseIdentifier() const { return identifier; }
    void setReuseIdentifier(std::string value) { identifier = std::move(value); }
    UIView& contentView() { return *content; }
    bool isSelected() const { return selected; }
    virtual void setSelected(bool value);
    virtual void prepareForReuse() {}
    void layoutSubviews() override;

private:
    std::string identifier;
    std::shared_ptr<UIView> content;
    bool selected = false;
};

struct UICollectionViewFlowLayout {
    CGSize itemSize{50, 50};
    float minimumLineSpacing = 10;
    float minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
};

class UICollectionView;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(UICollectionView& view) { return 1; }
    virtual int numberOfItemsInSection(UICollectionView& view, int section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath path) = 0;
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    // The layout's item size by default.
    virtual CGSize sizeForItemAtIndexPath(UICollectionView& view, NSIndexPath path);
    virtual void didSelectItemAtIndexPath(UICollectionView& view, NSIndexPath path) {}
};

class UICollectionView : public UIScrollView {
public:
    explicit UICollectionView(CGRect frame = {}, UICollectionViewFlowLayout layout = {});

    UICollectionViewFlowLayout& layout() { return flow; }
    void setDataSource(UICollectionViewDataSource* value) { source = value; }
    void setCollectionDelegate(UICollectionViewDelegate* value) {
        collectionDelegate = value;
        setDelegate(value);
    }
    void registerClass(const std::string& identifier, std::function<std::shared_ptr<UICollectionViewCell>()> make) {
        reuse.registerClass(identifier, std::move(make));
    }
    void registerNib(const std::string& identifier, const std::string& layoutPath) {
        reuse.registerNib(identifier, layoutPath);
    }
    // Never null: an unregistered identifier gets a plain cell and a log line.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                NSIndexPath path);

    void reloadData();
    int numberOfItemsInSection(int section) const;
    // The item's frame in the content; empty for an item that does not exist.
    CGRect layoutFrameForItemAtIndexPath(NSIndexPath path) const;
    NSIndexPath indexPathForItemAtPoint(CGPoint point) const;
    UICollectionViewCell* cellForItemAtIndexPath(NSIndexPath path) const;
    std::vector<UICollectionViewCell*> visibleCells() const;
    size_t cellsMade() const { return reuse.cellsMade(); }
    void layoutSubviews() override;

protected:
    void didScroll() override;
    void didTap(CGPoint point) override;

private:
    struct Item {
        NSIndexPath path;
        CGRect frame;
        std::shared_ptr<UICollectionViewCell> cell;
    };
    void measure();
    void placeCells();

    UICollectionViewFlowLayout flow;
    UICollectionViewDataSource* source = nullptr;
    UICollectionViewDelegate* collectionDelegate = nullptr;
    std::vector<int> counts;
    std::vector<Item> items;  // in order: by section, then item
    UIReusableCells<UICollectionViewCell> reuse;
    bool measured = false;
    bool placing = false;
};

}  // namespace velmo::platform
