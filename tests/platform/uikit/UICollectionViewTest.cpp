// Collection views in a vertical flow: lines of items spread to both edges, a lone item in the
// middle, cells only in sight and reused, taps through cells, bad counts taken as 0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// One object serves as both data source and delegate: count is what each reload reports, and
// chosen collects the selected rows.
struct Grid : UICollectionViewDataSource, UICollectionViewDelegate {
    int count = 100;
    std::vector<int> chosen;
    int numberOfItemsInSection(UICollectionView&, int) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath path) override {
        // Cells come from the "gift" factory registered in the test. The row tag lets a reused
        // cell be told apart from the one it replaced.
        auto cell = view.dequeueReusableCellWithReuseIdentifier("gift", path);
        cell->setTag(path.row);
        return cell;
    }
    void didSelectItemAtIndexPath(UICollectionView&, NSIndexPath path) override { chosen.push_back(path.row); }
};

TEST(UICollectionViewTest, LinesSpreadToTheEdgesAndCellsAreReusedOutOfSight) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 440));
    UICollectionViewFlowLayout flow;
    flow.itemSize = CGSize{90, 90};
    flow.sectionInset = UIEdgeInsetsMake(10, 10, 10, 10);
    auto grid = std::make_shared<UICollectionView>(CGRectMake(0, 0, 320, 440), flow);
    window->addSubview(grid);
    Grid data;
    grid->registerClass("gift", [] { return std::make_shared<UICollectionViewCell>(); });
    grid->setDataSource(&data);
    grid->setCollectionDelegate(&data);

    data.count = 7;
    grid->reloadData();
    // Worked example: 320 minus the 10-point insets on each side leaves 300. Three 90-point items
    // take 270, and the remaining 30 splits into two 15-point gaps, so x is 10, 115 and 220. Lines
    // start at y 10, 110 and 210.
    EXPECT_EQ(grid->layoutFrameForItemAtIndexPath(NSIndexPath{0, 0}), CGRectMake(10, 10, 90, 90));
    EXPECT_EQ(grid->layoutFrameForItemAtIndexPath(NSIndexPath{0, 2}), CGRectMake(220, 10, 90, 90))
        << "three in a line, spread to the right inset";
    // Seven items make lines of 3, 3 and 1. The lone last item is centred at x = (320 - 90) / 2 =
    // 115.
    EXPECT_EQ(grid->layoutFrameForItemAtIndexPath(NSIndexPath{0, 4}), CGRectMake(115, 110, 90, 90));
    EXPECT_EQ(grid->layoutFrameForItemAtIndexPath(NSIndexPath{0, 6}), CGRectMake(115, 210, 90, 90))
        << "a lone item in the middle";
    // Height: 10 top inset + 3 × 90 + 2 gaps of 10 + 10 bottom inset = 310.
    EXPECT_EQ(grid->contentSize(), (CGSize{320, 310}));

    data.count = 100;  // 34 lines
    grid->reloadData();
    size_t inSight = grid->visibleCells().size();
    // In a 440-point view, lines start at y 10, 110, 210, 310 and 410: five lines of three items,
    // 15 cells.
    EXPECT_EQ(inSight, 15u);
    for (float y = 0; y <= grid->maximumContentOffset().y; y += 30)
        grid->setContentOffset(CGPoint{0, y});
    // Scrolling 30 points at a time through all the content must reuse cells that leave sight
    // rather than make new ones.
    EXPECT_LE(grid->cellsMade(), inSight + 3) << "one line more than in sight";

    grid->setContentOffset(CGPoint{0, 0});
    // The point (150, 150) lies in item 4 (x 115–205, y 110–200). The second tap, at x 105, falls
    // in the gap between items 3 and 4 and selects nothing.
    window->sendTouches(UITouchPhase::Began, {UITouch(1, CGPoint{150, 150}, 1)});
    window->sendTouches(UITouchPhase::Ended, {UITouch(1, CGPoint{150, 150}, 1.1)});
    window->sendTouches(UITouchPhase::Began, {UITouch(2, CGPoint{105, 150}, 2)});  // between items
    window->sendTouches(UITouchPhase::Ended, {UITouch(2, CGPoint{105, 150}, 2.1)});
    EXPECT_EQ(data.chosen, (std::vector<int>{4}));

    std::vector<std::string> logged;
    setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    // A negative count is logged once and taken as 0.
    data.count = -3;
    grid->reloadData();
    setSystemLogSink(nullptr);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(grid->visibleCells().empty());
    EXPECT_EQ(logged.size(), 1u);
}

}  // namespace
}  // namespace velmo::test
