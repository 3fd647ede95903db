// The paging of every user-centre list, one suite over a table of lists: what each reload and
// load-more asks for ("pagecode"), what the rows, counters and footer become from the replies of
// its layout, the failures and refusals (a page is committed only from a reply that names it), and
// replies of an earlier request generation dropped. Then the base's own parts: the header and
// footer slots, the completion step's turn, and a long list with cells only in sight.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserCentreFixture.h"
#include "platform/uikit/UIRefreshControls.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/comments/CommentPages.h"
#include "sdk/usercenter/comments/QxPingTwoVC.h"
#include "sdk/usercenter/comments/QxPingVC.h"
#include "sdk/usercenter/comments/QxStrategyVC.h"
#include "sdk/usercenter/lists/ListScreens.h"
#include "sdk/usercenter/lists/QxSuMyCouponVC.h"
#include "sdk/usercenter/lists/QxSuOrderVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

// How a list's replies are laid out on the wire (the suite writes them itself).
enum class Wire { TopLevelLists, WrappedLists, WrappedRows, SinglePage };

// A list of the test's own on the base: it pages through its path, one text row per reply row.
class TestList : public sdk::QxRefreshViewController {
public:
    TestList(std::string path, sdk::ListReplyLayout layout, bool encoded)
        : query{std::move(path), {{"username", Value("player01")}}, std::move(layout), encoded} {}
    void viewDidLoad() override {
        sdk::QxRefreshViewController::viewDidLoad();
        tableView()->setFrame(view()->bounds());
        tableView()->setRowHeight(44);
        tableView()->registerClass("TestListCell", [] { return std::make_shared<UITableViewCell>("TestListCell"); });
        setShowRefreshHeader(true);
        tableViewDidTriggerHeaderRefresh();
    }
    void tableViewDidTriggerHeaderRefresh() override { reloadList(query); }
    void tableViewDidTriggerFooterRefresh() override { loadMoreList(query); }
    int numberOfRowsInSection(UITableView&, int) override { return int(dataSource.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("TestListCell", path);
        const Dict* row = dataSource[size_t(path.row)].dictionary();
        auto title = row ? row->find("title") : Dict::const_iterator();
        cell->textLabel().setText(row && title != row->end() ? title->second.asString() : "");
        return cell;
    }

    ListQuery query;
};

// One paged list: how to make it, where it asks, and how its replies are laid out. The lists of
// the user centre each add a row here.
struct PagedListRow {
    const char* name;
    const char* path;
    Wire wire;
    // The rows' key of a single-page list ("c/data": the key "data" inside "c").
    const char* rowsKey;
    // Asked on the encoded transport (whose bodies no raw reply can fake).
    bool encoded;
    std::function<std::shared_ptr<sdk::QxRefreshViewController>()> make;
    // The key that names the account ("" for a list that names none).
    const char* accountKey = "username";
};

void PrintTo(const PagedListRow& row, std::ostream* out) { *out << row.name; }

// A list of the user centre made by its name in the table of pages.
std::shared_ptr<sdk::QxRefreshViewController> listPage(const char* name) {
    return std::static_pointer_cast<sdk::QxRefreshViewController>(sdk::UserCentrePages::make(name, {}, "the paging suite"));
}

std::vector<PagedListRow> pagedListRows() {
    return {
        {"TestTopLevel", "Sdkdetail/gonglue", Wire::TopLevelLists, "", false,
         [] { return std::make_shared<TestList>("Sdkdetail/gonglue", sdk::ListReplyLayout::topLevelLists(), false); }},
        {"TestWrappedLists", "Sdkdetailxiao/couponlists", Wire::WrappedLists, "", false,
         [] { return std::make_shared<TestList>("Sdkdetailxiao/couponlists", sdk::ListReplyLayout::wrappedLists(), false); }},
        {"TestWrappedRows", "Mynews/listnews", Wire::WrappedRows, "", false,
         [] { return std::make_shared<TestList>("Mynews/listnews", sdk::ListReplyLayout::wrappedRows(), false); }},
        {"TestSinglePageEncoded", "Sdkhome/myxiaohao", Wire::SinglePage, "c", true,
         [] { return std::make_shared<TestList>("Sdkhome/myxiaohao", sdk::ListReplyLayout::singlePage("c"), true); }},
        // ---- The user centre's lists.
        {"MyCoupons", "Sdkhomexiao/mycoupon", Wire::TopLevelLists, "", false,
         [] { return std::make_shared<sdk::QxSuMyCouponVC>(); }},
        {"CouponCentre", "Sdkdetailxiao/couponlists", Wire::SinglePage, "c/data", false,
         [] { return listPage("QxSuCouponVC"); }},
        {"VoucherBills", "Sdkhome/getdjqlog", Wire::WrappedLists, "", false, [] { return listPage("QxSuBillVC"); }},
        {"Messages", "Mynews/listnews", Wire::WrappedRows, "", false, [] { return listPage("QxUserMsgVC"); }},
        {"Activities", "Sdkdetail/gameActivity", Wire::TopLevelLists, "", false, [] { return listPage("QxActivityVC"); }},
        {"Servers", "Server/lists2", Wire::TopLevelLists, "", false, [] { return listPage("QxServerVC"); }, ""},
        {"Bookings", "Sdkhome/bookinglist", Wire::TopLevelLists, "", false, [] { return listPage("QxSuOrderVC"); }},
        {"MyBookings", "Sdkhome/mybookinglist", Wire::TopLevelLists, "", false,
         [] { return std::make_shared<sdk::QxSuMyOrderVC>(); }},
        // The comment pages (their cells' classes registered by the user centre's start, which the
        // fixture runs).
        {"QxStrategyVC", "Sdkdetail/gonglue", Wire::TopLevelLists, "", false,
         [] { return std::make_shared<sdk::QxStrategyVC>(); }},
        {"QxPingVC", "Sdkcomments/get", Wire::WrappedLists, "", false, [] { return std::make_shared<sdk::QxPingVC>(); }},
        {"QxPingTwoVC", "Sdkcomments/listscomments", Wire::WrappedLists, "", false,
         [] {
             auto replies = std::make_shared<sdk::QxPingTwoVC>();
             replies->headModel = sdk::QxPingModel::fromReply(Value(Dict{{"id", Value(9)}, {"content", Value("评论")}}));
             return replies;
         }},
    };
}

// `count` rows titled "<prefix>1" ... .
Array rowsOf(const std::string& prefix, int count) {
    Array rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        Dict row;
        row["title"] = Value(prefix + std::to_string(i));
        rows.emplace_back(std::move(row));
    }
    return rows;
}

// A reply of the wire layout; a page left empty is left out.
Value replyOf(const PagedListRow& list, Array rows, std::optional<Value> now, std::optional<Value> last, int code = 1) {
    auto pages = [&](Dict& into, const char* nowKey, const char* lastKey) {
        if (now)
            into[nowKey] = *now;
        if (last)
            into[lastKey] = *last;
    };
    switch (list.wire) {
    case Wire::TopLevelLists: {
        Dict d{{"lists", Value(std::move(rows))}};
        pages(d, "now_page", "total_page");
        return Value(d);
    }
    case Wire::WrappedLists: {
        Dict c{{"lists", Value(std::move(rows))}};
        pages(c, "now_page", "total_page");
        return Value(Dict{{"a", Value(code)}, {"b", Value("列表暂不可用")}, {"c", Value(c)}});
    }
    case Wire::WrappedRows: {
        Dict d{{"a", Value(code)}, {"b", Value("列表暂不可用")}, {"c", Value(std::move(rows))}};
        pages(d, "nowpage", "allnum");
        return Value(d);
    }
    case Wire::SinglePage: {
        // The rows under their key, or under a key inside it ("c/data").
        std::string key = list.rowsKey;
        size_t slash = key.find('/');
        Value held(std::move(rows));
        if (slash != std::string::npos)
            held = Value(Dict{{key.substr(slash + 1), std::move(held)}});
        return Value(Dict{{"a", Value(code)}, {"b", Value("列表暂不可用")}, {key.substr(0, slash), std::move(held)}});
    }
    }
    return Value();
}

class PagingTest : public UserCentreFixture, public ::testing::WithParamInterface<PagedListRow> {
protected:
    const PagedListRow& list() const { return GetParam(); }
    bool singlePage() const { return list().wire == Wire::SinglePage; }
    bool coded() const { return list().wire != Wire::TopLevelLists; }
    Value page(int rows, int now, int last, const std::string& prefix = "r") {
        return replyOf(list(), rowsOf(prefix + std::to_string(now) + "-", rows), Value(now), Value(last));
    }
    // Opens the list with these replies of its path queued; its first load is answered.
    std::shared_ptr<sdk::QxRefreshViewController> open(Array replies) {
        setReplies({{list().path, Value(std::move(replies))}});
        shown = list().make();
        showInNavigation(shown);
        driver.advance(0.1);
        return shown;
    }
    std::vector<std::string> pagecodes() const {
        std::vector<std::string> out;
        for (const Value& entry : requestsTo(list().path))
            out.push_back(textOf(field(entry, "pagecode")));
        return out;
    }
    UIRefreshAutoFooter* footer() { return shown->tableView()->refreshFooter(); }
    std::string footerState() {
        if (!footer())
            return "none";
        switch (footer()->state()) {
        case UIRefreshState::NoMoreData:
            return footer()->titleForState(UIRefreshState::NoMoreData);
        case UIRefreshState::Refreshing:
            return "refreshing";
        default:
            return "idle";
        }
    }
    void loadMore() {
        ASSERT_NE(footer(), nullptr);
        footer()->beginRefreshing();
        driver.advance(0.1);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const Value& row : shown->dataSource)
            out.push_back(member(row, "title").asString());
        return out;
    }

    std::shared_ptr<sdk::QxRefreshViewController> shown;
};

TEST_P(PagingTest, PagesThroughToTheLastAndTheFooterSaysAllIsLoaded) {
    int last = singlePage() ? 1 : 3;
    Array replies;
    for (int p = 1; p <= last; ++p)
        replies.push_back(page(2, p, last));
    open(replies);
    EXPECT_EQ(shown->dataSource.size(), 2u);
    EXPECT_EQ(shown->page, 1);
    EXPECT_EQ(shown->totalPage, last);
    for (int p = 2; p <= last; ++p) {
        EXPECT_EQ(footerState(), "idle") << "page " << p - 1 << " of " << last;
        loadMore();
    }
    EXPECT_EQ(footerState(), "已全部加载完毕");
    std::vector<std::string> asked;
    for (int p = 1; p <= last; ++p)
        asked.push_back(std::to_string(p));
    EXPECT_EQ(pagecodes(), asked);
    EXPECT_EQ(shown->dataSource.size(), size_t(2 * last));
    EXPECT_EQ(titles().back(), "r" + std::to_string(last) + "-2") << "rows appended in reply order";
    EXPECT_EQ(shown->tableView()->numberOfRowsInSection(0), 2 * last);
    if (*list().accountKey) {
        EXPECT_EQ(member(requestsTo(list().path).front(), "fields").dictionary()->count(list().accountKey), 1u);
    }

    // A reload starts again from page 1 and leaves the no-more-data state when pages remain.
    setReplies({{list().path, page(1, 1, last + 1)}});
    shown->tableViewDidTriggerHeaderRefresh();
    driver.advance(0.1);
    EXPECT_EQ(pagecodes().back(), "1");
    EXPECT_EQ(shown->dataSource.size(), 1u);
    if (!singlePage()) {
        EXPECT_EQ(footerState(), "idle");
    }
}

TEST_P(PagingTest, AFailedOrRefusedLoadMoreKeepsThePageSoThatPageIsAskedAgain) {
    if (singlePage())
        GTEST_SKIP() << "a single page never loads more";
    struct Case {
        const char* what;
        Value reply;
        const char* toast;  // "" for none
    };
    std::vector<Case> cases = {
        {"dropped connection", Value(Dict{{"drop", Value(true)}}), ""},
        {"status 500", Value(Dict{{"raw", Value("down")}, {"status", Value(500)}}), ""},
        {"no JSON", Value(Dict{{"raw", Value("<html>busy</html>")}}), list().encoded ? "" : "服务器错误"},
        {"JSON but no object", Value(Dict{{"raw", Value("[1,2]")}, {"contentType", Value("application/json")}}),
         list().encoded ? "" : "服务器错误"},
        {"a bare number", Value(Dict{{"raw", Value("42")}, {"contentType", Value("application/json")}}),
         list().encoded ? "" : "服务器错误"},
        {"a bare text", Value(Dict{{"raw", Value("\"busy\"")}, {"contentType", Value("application/json")}}),
         list().encoded ? "" : "服务器错误"},
        {"null", Value(Dict{{"raw", Value("null")}, {"contentType", Value("application/json")}}),
         list().encoded ? "" : "服务器错误"},
        {"no current page", replyOf(list(), rowsOf("x", 2), std::nullopt, Value(3)), ""},
        {"a current page that is no number", replyOf(list(), rowsOf("x", 2), Value("two"), Value(3)), ""},
    };
    if (coded()) {
        cases.push_back({"refused", replyOf(list(), rowsOf("x", 2), Value(2), Value(3), 0), "列表暂不可用"});
        // The refusal rule: an object without its code is refused, in its words or the failure's.
        cases.push_back({"no code, a message", Value(Dict{{"b", Value("维护中")}}), "维护中"});
        cases.push_back({"no code, no message", Value(Dict{}), "服务器错误"});
    }
    open({page(2, 1, 3)});
    for (const Case& c : cases) {
        size_t toastsBefore = driver.toasts().size();
        setReplies({{list().path, c.reply}});
        loadMore();
        EXPECT_EQ(shown->page, 1) << c.what;
        EXPECT_EQ(shown->totalPage, 3) << c.what;
        EXPECT_EQ(shown->dataSource.size(), 2u) << c.what << ": rows kept";
        EXPECT_EQ(footerState(), "idle") << c.what << ": the refreshing ended";
        EXPECT_EQ(pagecodes().back(), "2") << c.what;
        if (*c.toast) {
            EXPECT_EQ(lastToast(), c.toast) << c.what;
        } else {
            EXPECT_EQ(driver.toasts().size(), toastsBefore) << c.what << ": no word of its own";
        }
    }
    setReplies({{list().path, page(2, 2, 3)}});
    loadMore();
    EXPECT_EQ(pagecodes().back(), "2") << "the page that failed is asked again";
    EXPECT_EQ(shown->page, 2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"r1-1", "r1-2", "r2-1", "r2-2"})) << "no page skipped or doubled";
}

TEST_P(PagingTest, AFailedOrRefusedReloadKeepsRowsAndCountersAndEndsTheHeader) {
    struct Case {
        const char* what;
        Value reply;
        const char* toast;
    };
    std::vector<Case> cases = {
        {"dropped connection", Value(Dict{{"drop", Value(true)}}), ""},
        // A body the list cannot read, whatever it holds, is the server's error on both transports.
        {"no JSON", Value(Dict{{"raw", Value("oops")}}), "服务器错误"},
        {"JSON but no object", Value(Dict{{"raw", Value("[1,2]")}, {"contentType", Value("application/json")}}),
         "服务器错误"},
        {"a bare number", Value(Dict{{"raw", Value("42")}, {"contentType", Value("application/json")}}), "服务器错误"},
        {"a bare text", Value(Dict{{"raw", Value("\"busy\"")}, {"contentType", Value("application/json")}}),
         "服务器错误"},
        {"null", Value(Dict{{"raw", Value("null")}, {"contentType", Value("application/json")}}), "服务器错误"},
    };
    if (coded()) {
        cases.push_back({"refused", replyOf(list(), rowsOf("x", 5), Value(1), Value(9), 0), "列表暂不可用"});
        cases.push_back({"no code, a message", Value(Dict{{"b", Value("维护中")}}), "维护中"});
        cases.push_back({"no code, no message", Value(Dict{}), "服务器错误"});
        cases.push_back({"a code that is an object", Value(Dict{{"a", Value(Dict{})}, {"b", Value("")}}), "服务器错误"});
    }
    open({page(2, 1, singlePage() ? 1 : 3)});
    for (const Case& c : cases) {
        size_t toastsBefore = driver.toasts().size();
        setReplies({{list().path, c.reply}});
        // A list without the pull-down header reloads in code.
        if (UIRefreshHeader* header = shown->tableView()->refreshHeader()) {
            header->beginRefreshing();
            EXPECT_TRUE(shown->isHeaderRefreshing());
        } else {
            shown->tableViewDidTriggerHeaderRefresh();
        }
        driver.advance(0.1);
        EXPECT_FALSE(shown->isHeaderRefreshing()) << c.what;
        EXPECT_EQ(shown->dataSource.size(), 2u) << c.what;
        EXPECT_EQ(shown->page, 1) << c.what;
        EXPECT_EQ(footerState(), singlePage() ? "已全部加载完毕" : "idle") << c.what;
        if (*c.toast) {
            EXPECT_EQ(lastToast(), c.toast) << c.what;
        } else {
            EXPECT_EQ(driver.toasts().size(), toastsBefore) << c.what;
        }
    }
}

TEST_P(PagingTest, RepliesOfAnEarlierGenerationAreDropped) {
    int last = singlePage() ? 1 : 3;
    open({page(2, 1, last, "first")});
    // A reload answered but not yet handed over, then another: the first one's reply is stale.
    setReplies({{list().path, Value(Array{page(5, 1, 9, "stale"), page(1, 1, last, "fresh")})}});
    shown->tableViewDidTriggerHeaderRefresh();
    waitForReplies();
    shown->tableViewDidTriggerHeaderRefresh();
    driver.advance(0.1);
    EXPECT_EQ(titles(), std::vector<std::string>{"fresh1-1"});
    EXPECT_EQ(shown->totalPage, last) << "the stale reply's counters never landed";
    if (singlePage())
        return;
    // A load-more overtaken by a reload (a new tab, filter or sort) is given up.
    setReplies({{list().path, Value(Array{page(4, 2, 3, "stale"), page(2, 1, 3, "tab")})}});
    footer()->beginRefreshing();
    waitForReplies();
    shown->tableViewDidTriggerHeaderRefresh();
    EXPECT_EQ(footerState(), "idle") << "the overtaken load-more's spinner ends with it";
    driver.advance(0.1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"tab1-1", "tab1-2"}));
    EXPECT_EQ(shown->page, 1);
    EXPECT_EQ(pagecodes(), (std::vector<std::string>{"1", "1", "1", "2", "1"}));
}

TEST_P(PagingTest, BadRowsAndPagesOfAReply) {
    Array rows = rowsOf("ok", 2);
    rows.insert(rows.begin() + 1, Value("a text"));
    rows.push_back(Value(7));
    rows.push_back(Value(nullptr));
    rows.push_back(Value(Array{Value(1)}));
    // No last page: read as 0, so there is nothing more to load.
    open({replyOf(list(), rows, Value(1), std::nullopt)});
    EXPECT_EQ(titles(), (std::vector<std::string>{"ok1", "ok2"})) << "rows that are no objects are skipped";
    if (!singlePage()) {
        EXPECT_EQ(shown->totalPage, 0);
        EXPECT_EQ(footerState(), "已全部加载完毕");
        // A reply whose rows are no array, and whose pages are texts of numbers.
        Value odd = replyOf(list(), {}, Value("2"), Value("4"));
        setReplies({{list().path, odd}});
        shown->tableViewDidTriggerHeaderRefresh();
        driver.advance(0.1);
        EXPECT_TRUE(shown->dataSource.empty());
        EXPECT_EQ(shown->page, 2);
        EXPECT_EQ(shown->totalPage, 4);
        EXPECT_EQ(footerState(), "idle");
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PagingTest, ::testing::ValuesIn(pagedListRows()),
                         [](const ::testing::TestParamInfo<PagedListRow>& info) { return std::string(info.param.name); });

// ---- The base's own parts, on the test list.

class RefreshBaseTest : public UserCentreFixture {};

TEST_F(RefreshBaseTest, HeaderAndFooterSlotsFollowTheirFlags) {
    auto list = std::make_shared<TestList>("Sdkdetail/gonglue", sdk::ListReplyLayout::topLevelLists(), false);
    list->loadViewIfNeeded();
    waitForReplies();
    UITableView& table = *list->tableView();
    UIRefreshHeader* first = table.refreshHeader();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessibilityIdentifier(), "refresh_header");
    EXPECT_TRUE(first->stateLabel().isHidden());
    list->setShowRefreshHeader(true);
    EXPECT_EQ(table.refreshHeader(), first) << "a second YES installs nothing new";
    list->setShowRefreshHeader(false);
    EXPECT_EQ(table.refreshHeader(), nullptr);
    size_t asked = requestsTo("Sdkdetail/gonglue").size();
    list->autoTriggerHeaderRefresh();
    waitForReplies();
    EXPECT_EQ(requestsTo("Sdkdetail/gonglue").size(), asked) << "no header, no reload";
    list->setShowRefreshHeader(true);
    list->autoTriggerHeaderRefresh();
    waitForReplies();
    EXPECT_EQ(requestsTo("Sdkdetail/gonglue").size(), asked + 1);
    EXPECT_EQ(table.tableFooterView(), list->defaultFooterView());
    EXPECT_EQ(list->navigationItem().titleView, list->navTitleL);
}

TEST_F(RefreshBaseTest, TheCompletionStepRunsOnTheMainQueuesNextTurn) {
    auto list = std::make_shared<TestList>("Sdkdetail/gonglue", sdk::ListReplyLayout::topLevelLists(), false);
    list->loadViewIfNeeded();
    list->setShowRefreshFooter(true);
    list->page = 2;
    list->totalPage = 2;
    list->tableView()->refreshFooter()->beginRefreshing();
    list->tableViewDidFinishTriggerHeader(false, true);
    EXPECT_TRUE(list->isFooterRefreshing()) << "nothing yet";
    driver.runDue();
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), UIRefreshState::NoMoreData);
}

TEST_F(RefreshBaseTest, AHundredThousandRowsScrollWithCellsOnlyInSight) {
    Array rows = rowsOf("row", 100000);
    setReplies({{"Sdkdetail/gonglue", Value(Dict{{"lists", Value(rows)}, {"now_page", Value(1)}, {"total_page", Value(1)}})}});
    auto list = std::make_shared<TestList>("Sdkdetail/gonglue", sdk::ListReplyLayout::topLevelLists(), false);
    showInNavigation(list);
    driver.advance(0.1);
    ASSERT_EQ(list->dataSource.size(), 100000u);
    UITableView& table = *list->tableView();
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(99999, 0), false);
    driver.runDue();
    EXPECT_NE(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(99999, 0)), nullptr);
    EXPECT_LE(table.cellsMade(), 40u) << "cells are made for the rows in sight only";
}

}  // namespace
}  // namespace velmo::test
