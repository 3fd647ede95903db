// The lists whose rows size themselves from their contents (the reviews, a review's replies, the
// activities) with 10,000 rows from their loopback server: a reload configures the rows in sight
// only, so only their pictures are asked for, and a drag asks for the pictures of the rows it
// brings into sight (none below), each once. The pictures are counted in the server's journal.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "ListScreenFixture.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/comments/QxPingModel.h"
#include "sdk/usercenter/comments/QxPingTwoVC.h"
#include "sdk/usercenter/comments/QxPingVC.h"

namespace velmo::test {
namespace {

using namespace platform;

constexpr int kRows = 10000;

struct SelfSizedList {
    const char* name;
    const char* path;
    // The key of a row's picture and of its text.
    const char* pictureKey;
    const char* textKey;
    // The reply's rows inside "c" with "a" 1 (the comment lists), or at the top level.
    bool wrapped;
    std::function<std::shared_ptr<sdk::QxRefreshViewController>()> make;
};

void PrintTo(const SelfSizedList& list, std::ostream* out) { *out << list.name; }

// A list reply of kRows rows, row i with the picture "{base}pic/<i>.png" and a text of one to three
// lines; written as text, as 10,000 values are quicker built that way.
std::string replyText(const SelfSizedList& list) {
    std::string rows;
    rows.reserve(size_t(kRows) * 160);
    for (int i = 0; i < kRows; ++i) {
        std::string text = "第" + std::to_string(i) + "条";
        for (int line = 0; line < i % 3; ++line)
            text += "，画面精致，剧情也不错，值得一玩再玩，推荐给朋友们";
        rows += std::string(i ? "," : "") + "{\"id\": " + std::to_string(i + 1) + ", \"full_name\": \"玩家\", \"" +
                list.textKey + "\": \"" + text + "\", \"" + list.pictureKey + "\": \"{base}pic/" + std::to_string(i) +
                ".png\", \"createtime\": \"2026-12-15\", \"post_date\": \"2026-12-15\"}";
    }
    std::string pages = "\"lists\": [" + rows + "], \"now_page\": 1, \"total_page\": 1";
    return list.wrapped ? "{\"a\": 1, \"b\": \"ok\", \"c\": {" + pages + "}}" : "{" + pages + "}";
}

class SelfSizedRowsTest : public ListScreenFixture, public ::testing::WithParamInterface<SelfSizedList> {
protected:
    // The rows whose pictures were asked for.
    std::set<int> picturesAsked() const {
        std::set<int> rows;
        for (const Value& entry : journal()) {
            std::string path = member(entry, "path").asString();
            if (path.rfind("pic/", 0) == 0)
                rows.insert(std::stoi(path.substr(4)));
        }
        return rows;
    }
    size_t pictureRequests() const {
        size_t count = 0;
        for (const Value& entry : journal())
            count += member(entry, "path").asString().rfind("pic/", 0) == 0;
        return count;
    }
    // The rows shown now.
    static std::set<int> rowsInSight(UITableView& table) {
        std::set<int> rows;
        CGRect sight = table.bounds();
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
            CGRect rect = table.rectForRowAtIndexPath(NSIndexPath{0, row});
            if (rect.origin.y >= sight.maxY())
                break;
            if (rect.maxY() > sight.minY() && table.cellForRowAtIndexPath(NSIndexPath{0, row}))
                rows.insert(row);
        }
        return rows;
    }
};

TEST_P(SelfSizedRowsTest, ARowIsConfiguredAndItsPictureAskedForOnlyInSight) {
    const SelfSizedList& list = GetParam();
    Value reply;
    ASSERT_TRUE(Value::fromJson(replyText(list), reply));
    setReplies({{list.path, reply}});
    std::shared_ptr<sdk::QxRefreshViewController> page = list.make();
    showInNavigation(page);
    driver.advance(1);
    ASSERT_EQ(page->dataSource.size(), size_t(kRows));
    UITableView& table = *page->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), kRows);
    std::set<int> shown = rowsInSight(table);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 12u);
    EXPECT_EQ(picturesAsked(), shown) << "the pictures of the rows in sight, no other";
    EXPECT_EQ(pictureRequests(), shown.size());
    EXPECT_EQ(table.cellsMade(), shown.size()) << "a cell for each row in sight, none to measure the rest";

    // A finger draws the list up: the rows it brings into sight are configured as they come.
    CGRect sight = table.convertRectToWindow(table.bounds());
    CGPoint from{sight.midX(), sight.maxY() - 20};
    driver.drag(from, CGPoint{from.x, sight.minY() + 20});
    driver.advance(1);
    std::set<int> now = rowsInSight(table);
    ASSERT_FALSE(now.empty());
    int last = *now.rbegin();
    EXPECT_GT(last, *shown.rbegin()) << "the list moved";
    std::set<int> asked = picturesAsked();
    EXPECT_EQ(*asked.rbegin(), last) << "no row below sight";
    for (int row : now)
        EXPECT_EQ(asked.count(row), 1u) << row << " in sight";
    EXPECT_EQ(pictureRequests(), asked.size()) << "each row's picture asked for once";
}

std::shared_ptr<sdk::QxRefreshViewController> makeReplies() {
    auto replies = std::make_shared<sdk::QxPingTwoVC>();
    replies->headModel = sdk::QxPingModel::fromReply(Value(Value::Dictionary{{"id", Value(9)}, {"content", Value("评论")}}));
    return replies;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SelfSizedRowsTest,
    ::testing::Values(
        SelfSizedList{"Reviews", "Sdkcomments/get", "avatar", "content", true,
                      [] { return std::make_shared<sdk::QxPingVC>(); }},
        SelfSizedList{"Replies", "Sdkcomments/listscomments", "avatar", "content", true, makeReplies},
        SelfSizedList{"Activities", "Sdkdetail/gameActivity", "pic1", "post_title", false,
                      [] {
                          return std::static_pointer_cast<sdk::QxRefreshViewController>(
                              sdk::UserCentrePages::make("QxActivityVC", {}, "the self-sized rows test"));
                      }}),
    [](const ::testing::TestParamInfo<SelfSizedList>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::test
