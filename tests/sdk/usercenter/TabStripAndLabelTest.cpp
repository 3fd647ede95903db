// The tab strip (QxTab) and the folding label (QxShowLabel): the strip's items and separators,
// what a tap tells its delegate, selecting by number; the label's rows and full height for its
// width, and its frame when the text comes first.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "sdk/usercenter/QxShowLabel.h"
#include "sdk/usercenter/QxTab.h"

namespace velmo::test {
namespace {

using namespace platform;

// Item and title colours for normal and selected items. selectedItems tells the two looks apart
// only by these, so the selected item colour must differ from the normal one, and likewise for the
// titles.
const UIColor kNormalItem = UIColor::whiteColor();
const UIColor kSelectItem = UIColor::colorWithRed(0.38f, 0.21f, 0.91f);
const UIColor kNormalTitle = UIColor::colorWithRed(0.2f, 0.2f, 0.2f);
const UIColor kSelectTitle = UIColor::whiteColor();

// Records every number the strip reports to its delegate, in call order, so a test can compare
// both the count and the sequence of taps.
struct Taps : sdk::QxTabDelegate {
    void tabDidSelectedItemNumber(sdk::QxTab&, int number) override { numbers.push_back(number); }
    std::vector<int> numbers;
};

// Builds a 300×40 strip at (10, 20). The tests below expect its border and each separator to be 2
// wide, matching the constructor's 2. Titles use font size 14, and `selected` is the item shown
// selected at the start.
std::shared_ptr<sdk::QxTab> strip(const std::vector<std::string>& titles, int selected) {
    auto tab = std::make_shared<sdk::QxTab>(CGRectMake(10, 20, 300, 40), 2, kSelectItem);
    tab->setItemsWithTitle(titles, kNormalItem, kSelectItem, kNormalTitle, kSelectTitle, 14, selected);
    return tab;
}

// Takes subviews whose tag is at least kItemTagBase as the item buttons, in subview order.
// Separators have lower tags and are left out. The cast holds only while every such tagged subview
// is a UIButton.
std::vector<UIButton*> items(sdk::QxTab& tab) {
    std::vector<UIButton*> out;
    for (const std::shared_ptr<UIView>& view : tab.subviews()) {
        if (view->tag() >= sdk::QxTab::kItemTagBase)
            out.push_back(static_cast<UIButton*>(view.get()));
    }
    return out;
}

// The selected items' numbers, by their colours.
std::vector<int> selectedItems(sdk::QxTab& tab) {
    // An item's number is its tag minus kItemTagBase, e.g. tag base+2 gives 2.
    std::vector<int> out;
    for (UIButton* item : items(tab)) {
        bool selectedLook = item->layer().backgroundColor() == kSelectItem;
        // Also checks that the title colour agrees with the background, so an item with only one
        // of the two updated fails here rather than being counted.
        EXPECT_EQ(item->titleColorForState(UIControlStateNormal) == kSelectTitle, selectedLook);
        if (selectedLook)
            out.push_back(item->tag() - sdk::QxTab::kItemTagBase);
    }
    return out;
}

TEST(TabStripTest, ItemsShareTheWidthAndSeparatorsLieOnTheirBorders) {
    struct Case {
        std::vector<std::string> titles;
        std::vector<float> separatorsX;
    };
    // Separators are centred on the borders between items. With 3 items each 100 wide, the borders
    // at 100 and 200 minus half of the 2-wide separator give 99 and 199. With 4 items 75 wide,
    // this gives 74, 149 and 224. One item has no separator.
    const Case cases[] = {
        {{"全部"}, {}},
        {{"可用", "已使用", "不可用"}, {99, 199}},
        {{"a", "b", "c", "d"}, {74, 149, 224}},
    };
    for (const Case& c : cases) {
        auto tab = strip(c.titles, 0);
        std::vector<UIButton*> buttons = items(*tab);
        ASSERT_EQ(buttons.size(), c.titles.size());
        // Item frames are relative to the strip. Example: 300/3 = 100, so items sit at x 0, 100
        // and 200, each taking the full 40 height.
        float width = 300.0f / float(c.titles.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->frame(), CGRectMake(width * float(i), 0, width, 40));
            EXPECT_EQ(buttons[i]->currentTitle(), c.titles[i]);
        }
        std::vector<float> separators;
        const auto& all = tab->subviews();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i]->tag() >= sdk::QxTab::kItemTagBase)
                continue;
            // Every separator must come after all items in subview order, so it is drawn over
            // them.
            EXPECT_GE(i, buttons.size()) << "separators lie on top of the items";
            EXPECT_EQ(all[i]->frame().size, (CGSize{2, 40}));
            separators.push_back(all[i]->frame().origin.x);
        }
        EXPECT_EQ(separators, c.separatorsX) << c.titles.size() << " titles";
    }
    auto tab = strip({"x"}, 0);
    EXPECT_EQ(tab->layer().borderWidth(), 2);
    EXPECT_TRUE(tab->layer().masksToBounds());
}

TEST(TabStripTest, TapsTellTheDelegateEvenOfTheSelectedItemAndSelectingByNumberTellsNothing) {
    // Starts with item 1 selected.
    auto tab = strip({"可用", "已使用", "不可用"}, 1);
    Taps taps;
    tab->delegate = &taps;
    EXPECT_EQ(selectedItems(*tab), std::vector<int>{1});
    tab->clickedButton(*items(*tab)[2]);
    // A second tap on the item that is already selected still notifies the delegate, hence {2, 2}.
    tab->clickedButton(*items(*tab)[2]);
    EXPECT_EQ(taps.numbers, (std::vector<int>{2, 2}));
    EXPECT_EQ(selectedItems(*tab), std::vector<int>{2});
    // Selecting by number changes only the look. The tap count checked below stays at 2.
    tab->setTabStateIndex(0);
    EXPECT_EQ(selectedItems(*tab), std::vector<int>{0});
    // Numbers run 0 to 2 here, so 3 matches no item and none is drawn selected.
    tab->setTabStateIndex(3);
    EXPECT_TRUE(selectedItems(*tab).empty()) << "a number past the last item leaves all normal";
    EXPECT_EQ(taps.numbers.size(), 2u);
    auto empty = std::make_shared<sdk::QxTab>(CGRectMake(0, 0, 300, 40), 1, kSelectItem);
    // With no titles, neither items nor separators are added.
    empty->setItemsWithTitle({}, kNormalItem, kSelectItem, kNormalTitle, kSelectTitle, 14, 0);
    EXPECT_TRUE(empty->subviews().empty());
}

// A label whose text measures a set number of its lines.
struct MeasuredLabel : sdk::QxShowLabel {
    float lines = 0;
    // Ignores the width and returns exactly `lines` line heights, so the test chooses the measured
    // height.
    float fittingHeight(float) const override { return lines * lineHeight(); }
};

TEST(ShowLabelTest, RowsAreWholeLinesAndTheHeightIsRoundedUp) {
    struct Case {
        float lines;
        int rows;
    };
    // Rows drop the fraction (3.9 gives 3, 0.5 gives 0). maxHeight is the height rounded up, e.g.
    // 3.9 × lineHeight taken to the next whole number.
    for (const Case& c : {Case{3.9f, 3}, Case{4.0f, 4}, Case{1, 1}, Case{0.5f, 0}}) {
        MeasuredLabel label;
        label.setFont(UIFont::systemFontOfSize(14));
        label.lines = c.lines;
        // The width to measure at must be set before setText, which does the measuring.
        label.w = 311;
        label.setText("福利");
        EXPECT_EQ(label.rows, c.rows) << c.lines << " line heights";
        EXPECT_EQ(label.maxHeight, int(std::ceil(c.lines * label.lineHeight()))) << c.lines;
    }
}

TEST(ShowLabelTest, TextMeasuredAtItsWidthWithThePinnedFont) {
    sdk::QxShowLabel label;
    // A fixed face keeps the line height steady, so the bounds below hold.
    label.setFont(UIFont::fontWithName("DejaVu Sans", 14));
    label.setFrame(CGRectMake(16, 40, 311, 20));
    label.w = 311;
    for (int lines : {1, 3, 4, 7}) {
        // Latin text only: a fallback face for other scripts would bring its own line height.
        std::string text = "line 1";
        for (int i = 2; i <= lines; ++i)
            text += "\nline " + std::to_string(i);
        label.setText(text);
        EXPECT_EQ(label.rows, lines) << text;
        // maxHeight is n line heights rounded up, so it lies in [n·L, n·L + 1).
        EXPECT_GE(float(label.maxHeight), float(lines) * label.lineHeight());
        EXPECT_LT(float(label.maxHeight), float(lines) * label.lineHeight() + 1);
        // Whatever the text's height, the frame keeps its origin and width and is one line tall.
        EXPECT_EQ(label.frame(), CGRectMake(16, 40, 311, label.lineHeight())) << "one line high where it stood";
        EXPECT_EQ(label.numberOfLines(), 0);
    }
    // Wrapping at a narrower width needs more lines.
    std::string longText(60, 'x');
    label.w = 311;
    label.setText(longText);
    int wide = label.rows;
    // Changing w alone remeasures nothing. The following setText measures again at 80.
    label.w = 80;
    label.setText(longText);
    EXPECT_GT(label.rows, wide);
}

TEST(ShowLabelTest, TextBeforeAnyFrameStandsAtTheOriginOneLineHigh) {
    sdk::QxShowLabel label;
    label.setText("说明");
    // With no frame set, the label sits at the origin with zero width and one line high.
    // lineHeight is positive even though setFont was never called.
    EXPECT_EQ(label.frame(), CGRectMake(0, 0, 0, label.lineHeight()));
    EXPECT_GT(label.lineHeight(), 0);
}

}  // namespace
}  // namespace velmo::test
