// Table views: cells asked for only in sight and reused by identifier, fixed, per-row and
// self-sized heights with headers, taps that select (drags do not), clamped bad counts, cells from
// a layout file, and the table-rows golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

struct Rows : UITableViewDataSource, UITableViewDelegate {
    std::vector<int> counts{1000};
    std::vector<std::string> calls;
    float height = 44;
    float header = 0;
    int prepared = 0;
    std::string identifier = "row";
    int numberOfSectionsInTableView(UITableView&) override { return int(counts.size()); }
    int numberOfRowsInSection(UITableView&, int section) override { return counts[size_t(section)]; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        auto cell = table.dequeueReusableCellWithIdentifier(identifier, path);
        cell->textLabel().setText("第" + std::to_string(path.row + 1) + "行");
        return cell;
    }
    float heightForRowAtIndexPath(UITableView& table, NSIndexPath path) override { return height; }
    float heightForHeaderInSection(UITableView&, int) override { return header; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, int section) override {
        auto label = std::make_shared<UILabel>();
        label->setText("分组 " + std::to_string(section + 1));
        label->layer().setBackgroundColor(UIColor::colorWithWhite(0.94f));
        return label;
    }
    void didSelectRowAtIndexPath(UITableView&, NSIndexPath path) override {
        calls.push_back("select " + std::to_string(path.row));
    }
    void didDeselectRowAtIndexPath(UITableView&, NSIndexPath path) override {
        calls.push_back("deselect " + std::to_string(path.row));
    }
};

struct CountingCell : UITableViewCell {
    using UITableViewCell::UITableViewCell;
    int* prepared = nullptr;
    void prepareForReuse() override { ++*prepared; }
};

class UITableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setCurrent(&clock);
        window->addSubview(table);
        table->registerClass("row", [this] {
            auto cell = std::make_shared<CountingCell>("row");
            cell->prepared = &rows.prepared;
            return cell;
        });
        table->setDataSource(&rows);
        table->setTableDelegate(&rows);
    }
    void TearDown() override {
        clock.advanceMicros(10'000'000);
        UIView::tickAnimations();
        Clock::setCurrent(nullptr);
        setSystemLogSink(nullptr);
    }
    SteppedClock clock;
    Rows rows;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 440));
    std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
};

TEST_F(UITableViewTest, AThousandRowsKeepAtMostTheVisibleRowsAndTwoCells) {
    table->reloadData();
    EXPECT_EQ(table->contentSize(), (CGSize{320, 44000}));
    EXPECT_EQ(table->visibleCells().size(), 10u);
    // Down through every row, a third of a row at a time, then straight back to the top.
    for (float y = 0; y <= 44000 - 440; y += 14.5f)
        table->setContentOffset(CGPoint{0, y});
    table->setContentOffset(CGPoint{0, 44000 - 440});
    EXPECT_LE(table->cellsMade(), 10u + 2u);
    UITableViewCell* last = table->cellForRowAtIndexPath(NSIndexPath{0, 999});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->textLabel().text(), "第1000行");
    EXPECT_EQ(last->frame(), CGRectMake(0, 43956, 320, 44));
    EXPECT_GT(rows.prepared, 900) << "cells come back through prepareForReuse";
    table->setContentOffset(CGPoint{0, 0});
    EXPECT_EQ(table->visibleCells().front()->textLabel().text(), "第1行");
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath{0, 999}), nullptr) << "out of sight";
    EXPECT_LE(table->cellsMade(), 12u);
}

TEST_F(UITableViewTest, HeightsHeadersAndBadCountsFromTheDataSource) {
    std::vector<std::string> logged;
    setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    rows.counts = {2, 3};
    rows.header = 30;
    table->setTableFooterView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 20)));
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{1, 0}), CGRectMake(0, 30 + 88 + 30, 320, 44));
    EXPECT_EQ(table->contentSize().height, 60 + 5 * 44 + 20) << "headers, rows and the footer";
    EXPECT_EQ(table->tableFooterView()->frame(), CGRectMake(0, 280, 320, 20));
    EXPECT_EQ(table->indexPathForRowAtPoint(CGPoint{10, 150}), (NSIndexPath{1, 0}));
    EXPECT_EQ(table->indexPathForRowAtPoint(CGPoint{10, 130}), (NSIndexPath{-1, -1})) << "a header is no row";

    // Self-sized rows: each cell says how tall it is at the table's width.
    struct TallCell : UITableViewCell {
        using UITableViewCell::UITableViewCell;
        float heightThatFits(float width) override { return width / 4; }
    };
    table->registerClass("tall", [] { return std::make_shared<TallCell>("tall"); });
    rows.identifier = "tall";
    rows.height = UITableViewAutomaticDimension;
    rows.header = 0;
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 1}), CGRectMake(0, 80, 320, 80));

    // Negative counts and heights are taken as 0, each with a line.
    rows.counts = {-4, 2};
    rows.height = -10;
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_EQ(table->contentSize().height, 20) << "the footer only";
    EXPECT_EQ(logged.size(), 3u);
}

TEST_F(UITableViewTest, ATapSelectsTheRowADragDoesNotAndCodeTellsNoDelegate) {
    table->reloadData();
    auto tap = [&](uint64_t id, CGPoint at, CGPoint end) {
        window->sendTouches(UITouchPhase::Began, {UITouch(id, at, 1)});
        window->sendTouches(UITouchPhase::Moved, {UITouch(id, end, 1.5)});
        window->sendTouches(UITouchPhase::Ended, {UITouch(id, end, 2)});
    };
    tap(1, CGPoint{100, 100}, CGPoint{101, 101});  // row 2, through the cell's label and content
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath{0, 2})->isSelected());
    tap(2, CGPoint{100, 10}, CGPoint{100, 10});
    EXPECT_EQ(rows.calls, (std::vector<std::string>{"select 2", "deselect 2", "select 0"}));
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath{0, 2})->isSelected());

    tap(3, CGPoint{100, 300}, CGPoint{100, 100});  // a drag
    EXPECT_EQ(table->contentOffset().y, 200);
    EXPECT_EQ(rows.calls.size(), 3u) << "a drag selects nothing";

    table->selectRowAtIndexPath(NSIndexPath{0, 7}, false);
    table->deselectRowAtIndexPath(NSIndexPath{0, 7}, false);
    EXPECT_EQ(rows.calls.size(), 3u);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{-1, -1}));
    table->scrollToRowAtIndexPath(NSIndexPath{0, 999}, false);
    EXPECT_EQ(table->contentOffset().y, 44000 - 440) << "no further than the end";
}

// A layout file's cell takes the layout's size before its subviews come: a card that stretches
// with the row stands as far in from the row's edges as the layout says, at any row's size.
TEST_F(UITableViewTest, CellsFromALayoutFileHaveTheirSubviewsInTheContentView) {
    TempDir dir;
    std::ofstream(dir / "QxSubViewCell.layout.json") << R"({"objects": [{"class": "UITableViewCell",
        "frame": [0, 0, 375, 96], "subviews": [{"class": "UILabel", "tag": 5, "frame": [15, 0, 200, 55]},
        {"class": "UIView", "tag": 6, "frame": [15, 5, 345, 86], "autoresizing": ["flexibleWidth", "flexibleHeight"]}]}]})";
    table->registerNib("row", dir / "QxSubViewCell.layout.json");
    rows.height = 66;
    table->reloadData();
    UITableViewCell* cell = table->visibleCells().front();
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->viewWithTag(5));
    EXPECT_EQ(cell->viewWithTag(5)->superview(), &cell->contentView());
    EXPECT_EQ(cell->reuseIdentifier(), "row");
    window->layoutIfNeeded();
    EXPECT_EQ(cell->viewWithTag(6)->frame(), CGRectMake(15, 5, 290, 56)) << "15 in from each side, 5 above and below";
}

// Self-sized rows stand at the estimate until in sight: a reload of 10,000 asks for the cells in
// sight only, each once, and sizes their rows; rows coming in below are sized as they come,
// rows coming in over the top edge grow upwards so the rows in sight stay put; a reloaded row
// is sized again, the others keep their heights; without an estimate every row is sized.
TEST_F(UITableViewTest, SelfSizedRowsAreSizedWhenTheyComeIntoSight) {
    // Row r is 60 + (r % 3) * 20 points tall; the data source counts how often each is asked.
    struct SizedCell : UITableViewCell {
        using UITableViewCell::UITableViewCell;
        float height = 0;
        float heightThatFits(float) override { return height; }
    };
    struct Sized : UITableViewDataSource, UITableViewDelegate {
        std::vector<int> asked = std::vector<int>(10000);
        int numberOfRowsInSection(UITableView&, int) override { return int(asked.size()); }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
            auto cell = std::static_pointer_cast<SizedCell>(table.dequeueReusableCellWithIdentifier("sized", path));
            cell->height = 60 + float(path.row % 3) * 20;
            ++asked[size_t(path.row)];
            return cell;
        }
        int askedRows() const { return int(std::count_if(asked.begin(), asked.end(), [](int n) { return n > 0; })); }
    };
    Sized sized;
    table->registerClass("sized", [] { return std::make_shared<SizedCell>("sized"); });
    table->setDataSource(&sized);
    table->setTableDelegate(&sized);
    table->setRowHeight(UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(100);
    table->reloadData();
    // 60 + 80 + 100 + 60 + 80 + 100 = 480 > 440: six rows in sight.
    EXPECT_EQ(sized.askedRows(), 6);
    EXPECT_EQ(*std::max_element(sized.asked.begin(), sized.asked.end()), 1) << "each asked once";
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 5}), CGRectMake(0, 380, 320, 100));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 6}), CGRectMake(0, 480, 320, 100)) << "the estimate";
    EXPECT_EQ(table->contentSize().height, 480 + 9994 * 100);

    // Down by a row at a time: each row is sized as it comes in, and only then.
    for (int step = 0; step < 20; ++step)
        table->setContentOffset(CGPoint{0, table->contentOffset().y + 60});
    float offset = table->contentOffset().y;
    EXPECT_EQ(offset, 1200);
    NSIndexPath last = table->indexPathForRowAtPoint(CGPoint{10, offset + 439});
    EXPECT_EQ(sized.askedRows(), last.row + 1) << "no row below sight";
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 15}), CGRectMake(0, 1200, 320, 60)) << "5 × 240 above it";

    // Straight to row 5,000, then up by a row: the row coming in over the top edge is sized and
    // the rows below it stay where they stood on the screen.
    table->scrollToRowAtIndexPath(NSIndexPath{0, 5000}, false);
    float top = table->contentOffset().y;
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 5000}).origin.y, top) << "sized where it stood";
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 5000}).size.height, 60 + (5000 % 3) * 20);
    table->setContentOffset(CGPoint{0, top - 10});
    CGRect above = table->rectForRowAtIndexPath(NSIndexPath{0, 4999});
    EXPECT_EQ(above.size.height, 60 + (4999 % 3) * 20);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 5000}).origin.y - table->contentOffset().y, 10)
        << "row 5,000 still 10 points down the screen";
    EXPECT_EQ(above.maxY(), table->rectForRowAtIndexPath(NSIndexPath{0, 5000}).origin.y);

    // A reloaded row is sized again; the rows around it keep their heights, unasked.
    int before = sized.askedRows();
    std::vector<int> asked = sized.asked;
    table->reloadRowsAtIndexPaths({NSIndexPath{0, 5000}}, false);
    EXPECT_EQ(sized.asked[5000], asked[5000] + 1);
    EXPECT_EQ(sized.askedRows(), before);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 15}), CGRectMake(0, 1200, 320, 60));

    // Without an estimate a reload sizes every row.
    table->setEstimatedRowHeight(0);
    table->reloadData();
    EXPECT_EQ(sized.askedRows(), 10000);
    EXPECT_EQ(table->contentSize().height, 3334 * 60 + 3333 * 80 + 3333 * 100);
    table->setDataSource(&rows);
    table->setTableDelegate(&rows);
}

// Touches on a row's plain views go up to the row as UIKit's responder chain takes them; a
// badge's tap recogniser takes its tap from the row, unless it does not cancel touches in view.
TEST_F(UITableViewTest, ATapOnARowsCardSelectsTheRowUnlessABadgesRecogniserTakesIt) {
    rows.counts = {3};
    table->reloadData();
    UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath{0, 1});
    ASSERT_TRUE(cell);
    auto card = std::make_shared<UIView>(CGRectMake(10, 2, 300, 40));
    auto badge = std::make_shared<UIImageView>(CGRectMake(250, 5, 40, 30));
    badge->setUserInteractionEnabled(true);
    int badgeTaps = 0;
    auto recognizer = std::make_shared<UITapGestureRecognizer>([&](UITapGestureRecognizer&) { ++badgeTaps; });
    badge->addGestureRecognizer(recognizer);
    card->addSubview(badge);
    cell->contentView().addSubview(card);
    auto tap = [&](uint64_t id, CGPoint at) {
        window->sendTouches(UITouchPhase::Began, {UITouch(id, at, 1)});
        window->sendTouches(UITouchPhase::Ended, {UITouch(id, at, 1.1f)});
    };
    tap(1, CGPoint{100, 66});
    EXPECT_EQ(rows.calls, (std::vector<std::string>{"select 1"})) << "through the card";
    tap(2, CGPoint{270, 66});
    EXPECT_EQ(badgeTaps, 1);
    EXPECT_EQ(rows.calls.size(), 1u) << "the badge took its tap";
    recognizer->setCancelsTouchesInView(false);
    tap(3, CGPoint{270, 66});
    EXPECT_EQ(badgeTaps, 2);
    EXPECT_EQ(rows.calls, (std::vector<std::string>{"select 1", "select 1"}))
        << "a recogniser that cancels nothing leaves the row its tap";
}

// Per-channel tolerance 2; text in the system's Noto Sans CJK SC.
TEST_F(UITableViewTest, GoldenTableRows) {
    rows.counts = {3, 2};
    rows.header = 28;
    rows.height = 48;
    table->setFrame(CGRectMake(0, 0, 240, 300));
    table->reloadData();
    table->selectRowAtIndexPath(NSIndexPath{0, 1}, false);
    auto renderer = UIGraphicsImageRenderer::make(CGSize{240, 300}, 2);
    {
        auto context = renderer->makeContext();
        table->layoutIfNeeded();
        drawViewHierarchy(*table, *context);
    }
    std::shared_ptr<UIImage> picture = renderer->image();
    EXPECT_TRUE(matchesGolden(Picture{picture->width(), picture->height(), picture->rgba()}, "uikit_table_rows.png", 2));
}

}  // namespace
}  // namespace velmo::test
