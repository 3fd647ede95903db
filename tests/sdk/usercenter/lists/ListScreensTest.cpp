// The list screens as a player meets them, each made by its name in the user centre's table of
// pages and answered by its own loopback server: what each asks for, what it shows, the controls
// we lay out, and replies to an earlier tab, side or filter dropped.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ListScreenFixture.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIRefreshControls.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/QxSuWebVC.h"
#include "sdk/usercenter/comments/QxPingVC.h"
#include "sdk/usercenter/lists/QxActivityVC.h"
#include "sdk/usercenter/lists/QxGiftCell.h"
#include "sdk/usercenter/lists/QxGiftVC.h"
#include "sdk/usercenter/lists/QxServerVC.h"
#include "sdk/usercenter/lists/QxSuBillCell.h"
#include "sdk/usercenter/lists/QxSuBillVC.h"
#include "sdk/usercenter/lists/QxSuCouponSubView.h"
#include "sdk/usercenter/lists/QxSuCouponVC.h"
#include "sdk/usercenter/lists/QxSuMyCouponCell.h"
#include "sdk/usercenter/lists/QxSuMyCouponVC.h"
#include "sdk/usercenter/lists/QxSuOrderVC.h"
#include "sdk/usercenter/lists/QxUserMsgCell.h"
#include "sdk/usercenter/lists/QxUserMsgVC.h"
#include "sdk/usercenter/lists/QxWelfareVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

// Helpers for the list-screen tests below: they build reply rows, read a column back out of a
// page's data source, find and tap views by tag, check whether a view is really on screen, and
// report a table's refresh footer as a short string.
class ListScreensTest : public ListScreenFixture {
protected:
    // Read from text: GCC 12 warns falsely about a loop of moved dictionaries.
    static Array rows(const std::string& key, const std::string& prefix, int count) {
        // Builds JSON array text with numbering from 1. For key gamename, prefix g and count 2 it
        // gives [{"gamename": "g1"},{"gamename": "g2"}]. A count of 0 gives just the empty
        // brackets.
        std::string text = "[";
        for (int i = 1; i <= count; ++i)
            text += std::string(i > 1 ? "," : "") + "{\"" + key + "\": \"" + prefix + std::to_string(i) + "\"}";
        Value out;
        // A parse failure is recorded as a test failure but does not stop the test, and the caller
        // then gets an empty array.
        EXPECT_TRUE(Value::fromJson(text + "]", out));
        // If the parsed value is not an array, an empty array is returned rather than a null.
        return out.array() ? *out.array() : Array();
    }
    // Returns one string per shown row, in row order, taken from the named member. The tests
    // compare it against expected names such as g1, g2, h1.
    static std::vector<std::string> column(const std::vector<Value>& shown, const std::string& key) {
        std::vector<std::string> out;
        for (const Value& row : shown)
            out.push_back(member(row, key).asString());
        return out;
    }
    // Searches only under this page's root view, so a matching tag on another page is not found.
    // Returns null when absent.
    UIView* inPage(UIViewController& page, int tag) { return page.view()->viewWithTag(tag); }
    // Whether the view is in a window with none of its holders hidden.
    static bool shownOnScreen(UIView* view) {
        // A view with no window never counts as shown, even if nothing above it is hidden.
        if (!view || !view->window())
            return false;
        // Walks from the view itself up through each superview. One hidden holder anywhere on the
        // way is enough to hide it.
        for (; view; view = view->superview()) {
            if (view->isHidden())
                return false;
        }
        return true;
    }
    // Fails the test with the tag, and the driver's last failure text, when the view is missing or
    // the driver refuses the tap.
    void tapTag(UIViewController& page, int tag) {
        UIView* target = inPage(page, tag);
        ASSERT_NE(target, nullptr) << tag;
        ASSERT_TRUE(driver.tap(*target)) << tag << ": " << driver.lastFailure();
    }
    // Reduces the footer to one of four strings: none without a footer, the footer's own
    // no-more-data title, refreshing, or idle for any other state.
    static std::string footerState(UITableView& table) {
        UIRefreshAutoFooter* footer = table.refreshFooter();
        if (!footer)
            return "none";
        if (footer->state() == UIRefreshState::NoMoreData)
            return footer->titleForState(UIRefreshState::NoMoreData);
        return footer->state() == UIRefreshState::Refreshing ? "refreshing" : "idle";
    }
};

// Wraps rows in the paged reply shape used below for the coupon, booking, activity and server
// lists: lists plus now_page and total_page, with no a/b/c envelope around them.
Value topLevel(Array lists, int now, int total) {
    return Value(Dict{{"lists", Value(std::move(lists))}, {"now_page", Value(now)}, {"total_page", Value(total)}});
}

TEST_F(ListScreensTest, MyCouponsTabsSendTheirStatusAndAReplyToATabLeftIsDropped) {
    // Each tab's own reply: the two tabs asked at once below may reach the server in either order.
    Dict replies;
    // Each key joins the path with the sent status, so the reply a page gets depends only on which
    // tab asked. Status 1, 2 and 0 carry the names usable, used and unusable.
    for (auto [status, name] : {std::pair{"1", "usable"}, {"2", "used"}, {"0", "unusable"}})
        replies[std::string("Sdkhomexiao/mycoupon status=") + status] =
            topLevel(Array{Value(Dict{{"gamename", Value(name)}, {"coupon_money", Value("5")}})}, 1, 1);
    setReplies(replies);
    // The two backgrounds are written in different colours, red for Bg0 and blue for Bg1. A cell's
    // picture then tells which was chosen: byte 2 of the first pixel is blue, byte 0 is red.
    writePicture("qx_tab_myCouponBg0.png", CGSize{250, 90}, UIColor{1, 0, 0, 1});
    writePicture("qx_tab_myCouponBg1.png", CGSize{250, 90}, UIColor{0, 0, 1, 1});
    auto page = std::make_shared<sdk::QxSuMyCouponVC>();
    showInNavigation(page);
    // Opening the page sends the first request, for status 1, and its reply is shown within this
    // tenth of a second.
    driver.advance(0.1);
    auto* first = static_cast<sdk::QxSuMyCouponCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(first, nullptr);
    // The name label shows the row's gamename followed by a word that depends on the tab.
    EXPECT_EQ(first->nameL.lock()->text(), "usable可用");
    EXPECT_EQ(first->bgPic.lock()->image()->rgba()[2], 255) << "the usable tab's background";
    EXPECT_EQ(page->topView()->frame().origin.y, 0) << "right under the navigation bar";
    EXPECT_EQ(page->tableView()->frame().origin.y, 45);

    // The current tab is disabled, and asked in code it sends nothing.
    UIControl* current = page->nowBtn();
    ASSERT_NE(current, nullptr);
    // The driver will not tap the disabled current tab. Calling btnClick directly then shows that
    // the handler itself ignores the current tab, because the request count stays at one.
    EXPECT_FALSE(driver.tap(*current));
    page->btnClick(*current);
    driver.advance(0.3);
    EXPECT_EQ(requestsTo("Sdkhomexiao/mycoupon").size(), 1u);
    // "已使用" then at once "不可用": the first tab's reply comes back too, and is dropped.
    page->btnClick(*static_cast<UIControl*>(inPage(*page, 11)));
    page->btnClick(*static_cast<UIControl*>(inPage(*page, 12)));
    driver.advance(0.3);
    std::vector<std::string> statuses = sentValues("Sdkhomexiao/mycoupon", "status");
    // Three requests: the opening one and one for each of the two clicks. The ignored click on the
    // current tab adds none.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], "1");
    // Compared as a set, because the order in which the two later requests are recorded is not
    // fixed.
    EXPECT_EQ(std::set<std::string>(statuses.begin() + 1, statuses.end()), (std::set<std::string>{"2", "0"}));
    EXPECT_EQ(sentValues("Sdkhomexiao/mycoupon", "pagecode"), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(sentValues("Sdkhomexiao/mycoupon", "xiaohao_id"), (std::vector<std::string>{"<none>", "<none>", "<none>"}));
    // Only the reply for the last-clicked tab is kept. The status-2 reply is discarded whichever
    // order the two arrive in.
    ASSERT_EQ(page->dataSource.size(), 1u);
    EXPECT_EQ(member(page->dataSource[0], "gamename").asString(), "unusable");
    auto* shown = static_cast<sdk::QxSuMyCouponCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->bgPic.lock()->image()->rgba()[0], 255) << "the other tabs' background";
    EXPECT_EQ(page->status, "0");
    // With now_page equal to total_page, the footer switches to its no-more-data title.
    EXPECT_EQ(footerState(*page->tableView()), "已全部加载完毕");
}

// Builds the bill page through the user centre's page table by name, passing the two flags as page
// arguments. The cast takes the page made for that name to be a QxSuBillVC.
std::shared_ptr<sdk::QxSuBillVC> billsFor(bool isPtb, bool isStars) {
    sdk::PageArguments arguments;
    arguments.values["isPtb"] = Value(isPtb);
    arguments.values["isStars"] = Value(isStars);
    return std::static_pointer_cast<sdk::QxSuBillVC>(sdk::UserCentrePages::make("QxSuBillVC", arguments, "test"));
}

// A bill reply in the a/b/c envelope: a is 1, b is a message, and c holds the paged lists with one
// row whose money is the given text.
Value billPage(const char* money) {
    return Value(Dict{{"a", Value(1)},
                      {"b", Value("ok")},
                      {"c", Value(Dict{{"lists", Value(Array{Value(Dict{{"time", Value("05-01")}, {"remark", Value("r")}, {"money", Value(money)}})})},
                                       {"now_page", Value(1)},
                                       {"total_page", Value(1)}})}});
}

TEST_F(ListScreensTest, VoucherBillsSendTheirPathsAndScreensAndKeepEachRowsSign) {
    auto page = billsFor(false, false);
    ASSERT_TRUE(page);
    showInNavigation(page);
    driver.advance(0.1);
    EXPECT_EQ(page->navTitleL->text(), "代金券明细");
    EXPECT_EQ(page->showL.lock()->text(), "代金券");
    EXPECT_EQ(page->menu()->title(), "后台代充");
    EXPECT_FALSE(page->menu()->isHidden());

    // Opens the menu from its title area, taps the option whose title matches, and fails if no
    // option matched. Each step is given 0.3 seconds of simulated time.
    auto choose = [&](const std::string& title) {
        ASSERT_TRUE(driver.tap(page->menu()->titleArea())) << driver.lastFailure();
        driver.advance(0.3);
        ASSERT_TRUE(page->menu()->isOpen());
        bool tapped = false;
        for (const std::shared_ptr<UIButton>& button : page->menu()->optionButtons()) {
            if (button->currentTitle() == title) {
                ASSERT_TRUE(driver.tap(*button)) << driver.lastFailure();
                tapped = true;
            }
        }
        ASSERT_TRUE(tapped) << title;
        driver.advance(0.3);
    };
    // Each of the four choices below sends its own request after the opening one, five requests in
    // all.
    choose("渠道代充");
    tapTag(*page, 11);  // spending
    driver.advance(0.3);
    EXPECT_EQ(page->menu()->title(), "游戏充值");
    choose("代理撤回");
    tapTag(*page, 10);  // income again
    driver.advance(0.3);
    // Returning to income resets the menu to its first income option instead of keeping the option
    // chosen earlier.
    EXPECT_EQ(page->menu()->title(), "后台代充") << "the first income option again";
    const std::vector<std::string> paths{"Sdkhome/getdjqlog", "Sdkhome/getdjqlog", "Sdkhome/paydjqlog", "Sdkhome/paydjqlog",
                                         "Sdkhome/getdjqlog"};
    std::vector<std::string> asked, screens;
    // Walks every request recorded so far, in the order sent.
    for (const Value& entry : journal()) {
        asked.push_back(member(entry, "path").asString());
        screens.push_back(textOf(field(entry, "screen")));
        EXPECT_EQ(textOf(field(entry, "type")), "ios");
        EXPECT_EQ(textOf(field(entry, "username")), "player01");
    }
    EXPECT_EQ(asked, paths);
    // The screen value differs between the opening request (0) and the return to income (1), even
    // though the menu shows the same title both times.
    EXPECT_EQ(screens, (std::vector<std::string>{"0", "3", "1", "2", "1"}));

    // Spending asked, then income at once: the spending reply comes back first and is dropped;
    // the rows shown carry the income sign whatever button is current when they are drawn.
    setReplies({{"Sdkhome/paydjqlog", billPage("7")}, {"Sdkhome/getdjqlog", billPage("9")}});
    auto& income = *static_cast<UIControl*>(inPage(*page, 10));
    auto& spending = *static_cast<UIControl*>(inPage(*page, 11));
    // Called directly with no time between the calls, so both requests are outstanding together.
    page->doTypeBtnClick(spending);
    page->doTypeBtnClick(income);
    driver.advance(0.3);
    auto* row = static_cast<sdk::QxSuBillCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    // +9 is the income reply, drawn with the income sign.
    EXPECT_EQ(row->numL.lock()->text(), "+9");
    page->doTypeBtnClick(spending);
    // The reload draws the row again before the spending reply lands, so the sign must come from
    // the rows' own type, not from the button now current.
    page->tableView()->reloadData();  // drawn again while the spending reply is on its way
    row = static_cast<sdk::QxSuBillCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->numL.lock()->text(), "+9") << "listed as income";
    driver.advance(0.3);
    row = static_cast<sdk::QxSuBillCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    // Once the spending reply arrives, its row replaces the income row and shows the minus sign.
    EXPECT_EQ(row->numL.lock()->text(), "-7");
}

TEST_F(ListScreensTest, PlatformCoinBillsNeverShowTheMenuAndStarCoinOnlyOnIncome) {
    auto coin = billsFor(true, true);
    ASSERT_TRUE(coin);
    showInNavigation(coin);
    driver.advance(0.1);
    // The menu counts as shown only when it has options, sits in a view hierarchy and is not
    // hidden. Any one of these failing makes it hidden.
    auto menuShown = [](sdk::QxSuBillVC& page) {
        return !page.menuArr.empty() && page.menu()->superview() && !page.menu()->isHidden();
    };
    EXPECT_FALSE(menuShown(*coin));
    EXPECT_EQ(coin->showL.lock()->text(), "平台币");
    tapTag(*coin, 11);
    driver.advance(0.3);
    EXPECT_FALSE(menuShown(*coin));
    tapTag(*coin, 10);
    driver.advance(0.3);
    EXPECT_FALSE(menuShown(*coin));
    // Platform coin bills use the Userexpand paths. Income was asked on opening and again on
    // returning, each with its own screen value; spending was asked once.
    EXPECT_EQ(sentValues("Userexpand/getptblog", "screen"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(sentValues("Userexpand/payptblog", "screen"), (std::vector<std::string>{"1"}));

    resetServer();
    // isPtb false with isStars true gives the star coin bills. Their menu shows on income and goes
    // away on spending.
    auto stars = billsFor(false, true);
    showInNavigation(stars);
    driver.advance(0.1);
    EXPECT_TRUE(menuShown(*stars));
    EXPECT_EQ(stars->menu()->title(), "后台发放");
    tapTag(*stars, 11);
    driver.advance(0.3);
    EXPECT_FALSE(menuShown(*stars));
    EXPECT_EQ(requestsTo("Sdkhome/paystarcoinlog").size(), 1u);
}

// The message list reply puts the rows straight under c and uses nowpage/allnum for paging, unlike
// the now_page/total_page shape built by topLevel.
Value messages(Array list, int now, int all) {
    return Value(Dict{{"a", Value(1)}, {"b", Value("ok")}, {"c", Value(std::move(list))}, {"nowpage", Value(now)}, {"allnum", Value(all)}});
}

TEST_F(ListScreensTest, ReadingAnUnreadMessageChangesItsDotAndTheBadgeOnlyOnceTheServerAccepts) {
    // The list holds one unread row (status 0), one read row and one item that is no object.
    // Mynews/news answers twice in turn: refused (a 0), then accepted (a 1).
    setReplies({{"Mynews/listnews",
                 messages(Array{Value(Dict{{"id", Value(7)}, {"status", Value("0")}, {"title", Value("新")}, {"url", Value("https://example.invalid/7")}}),
                                Value(Dict{{"id", Value(8)}, {"status", Value("1")}, {"title", Value("旧")}}), Value("not a row")},
                          1, 1)},
                {"Mynews/news", Value(Array{Value(Dict{{"a", Value(0)}}), Value(Dict{{"a", Value(1)}})})}});
    int badge = 0;
    sdk::PageArguments arguments;
    // The counter stands in for the caller's refresh. It shows how often the page runs the refresh
    // block.
    arguments.blocks["refreshBlock"] = [&] { ++badge; };
    auto page = openPage<sdk::QxUserMsgVC>("QxUserMsgVC", arguments);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->navTitleL->text(), "消息中心");
    ASSERT_EQ(page->dataSource.size(), 2u) << "the row that is no object is skipped";
    EXPECT_EQ(footerState(*page->tableView()), "已全部加载完毕");
    // True when the row's cell exists and its unread dot is visible. A missing cell reads as no
    // dot.
    auto dot = [&](int row) {
        auto* cell = static_cast<sdk::QxUserMsgCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
        return cell && !cell->pointView.lock()->isHidden();
    };
    EXPECT_TRUE(dot(0));
    EXPECT_FALSE(dot(1));
    // A read message sends nothing.
    ASSERT_TRUE(driver.tapRow(*page->tableView(), NSIndexPath{0, 1})) << driver.lastFailure();
    driver.advance(0.3);
    EXPECT_TRUE(requestsTo("Mynews/news").empty());
    // The first read is refused: the dot and the badge stay; the second is accepted.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Selected in code, so that the reply has not come when the row is looked at.
        page->didSelectRowAtIndexPath(*page->tableView(), NSIndexPath{0, 0});
        EXPECT_TRUE(dot(0)) << "not before the reply";
        EXPECT_EQ(badge, 0);
        driver.advance(0.3);
        // Attempt 0 is refused, so the dot stays and the badge stays at 0. Attempt 1 is accepted,
        // so the dot is hidden and the badge rises to 1.
        EXPECT_EQ(dot(0), attempt == 0) << attempt;
        EXPECT_EQ(badge, attempt) << attempt;
    }
    // Both reads send the unread row's id, 7, and the signed-in username.
    EXPECT_EQ(sentValues("Mynews/news", "id"), (std::vector<std::string>{"7", "7"}));
    EXPECT_EQ(sentValues("Mynews/news", "username"), (std::vector<std::string>{"player01", "player01"}));
    // Only one page of messages was asked for; reading a message does not reload the list.
    EXPECT_EQ(sentValues("Mynews/listnews", "pagecode"), (std::vector<std::string>{"1"}));
}

// A message opened twice before its read is answered: whatever the two answers, the badge drops
// at most once and the dot goes with the first acceptance. Two messages without an id are two
// reads; answers that come after the list closed still lower the badge.
TEST_F(ListScreensTest, AMessageOpenedTwiceBeforeTheReplyLowersTheBadgeOnce) {
    // drops is the number of refresh-block calls expected once both answers are in.
    struct Case {
        const char* what;
        int first, second;  // the two answers' "a"
        int drops;
        bool withoutIds = false;  // two messages without an "id", the first and then the second opened
        bool closedFirst = false;  // the list closed before the answers come
    };
    // With ids, two opens of one message lower the badge once unless both are refused. Without
    // ids, each open counts on its own, so two acceptances give two drops.
    const Case cases[] = {
        {"both accepted", 1, 1, 1},
        {"refused, then accepted", 0, 1, 1},
        {"accepted, then refused", 1, 0, 1},
        {"both refused", 0, 0, 0},
        {"two messages without an id", 1, 1, 2, true},
        {"answered after the list closed", 1, 1, 1, false, true},
    };
    for (const Case& c : cases) {
        // Builds an unread row. withoutIds leaves out the id, so the two rows cannot be told apart
        // by id.
        auto message = [&c](int id, const char* title) {
            Dict row{{"status", Value("0")}, {"title", Value(title)}, {"url", Value("https://example.invalid/7")}};
            if (!c.withoutIds)
                row["id"] = Value(id);
            return Value(row);
        };
        setReplies({{"Mynews/listnews", messages(Array{message(7, "新"), message(8, "又一条")}, 1, 1)},
                    {"Mynews/news", Value(Array{Value(Dict{{"a", Value(c.first)}}), Value(Dict{{"a", Value(c.second)}})})}});
        int badge = 0;
        sdk::PageArguments arguments;
        arguments.blocks["refreshBlock"] = [&] { ++badge; };
        auto page = openPage<sdk::QxUserMsgVC>("QxUserMsgVC", arguments);
        ASSERT_TRUE(page);
        // Counts the reads already sent, so the check below sees exactly the two from this case.
        size_t sent = requestsTo("Mynews/news").size();
        // Opened, back, opened again, all before the first answer.
        page->didSelectRowAtIndexPath(*page->tableView(), NSIndexPath{0, 0});
        // Without ids the second open is of the second row; otherwise row 0 is opened again.
        page->didSelectRowAtIndexPath(*page->tableView(), NSIndexPath{0, c.withoutIds ? 1 : 0});
        // The weak reference shows whether closing really frees the page.
        std::weak_ptr<sdk::QxUserMsgVC> shown = page;
        // Closing drops the presenter, the root and the test's own reference. 0.1 seconds are
        // given for teardown before the answers are due.
        if (c.closedFirst) {
            presenter->dismissViewControllerAnimated(false);
            host->setRootViewController(nullptr);
            presenter.reset();
            page.reset();
            driver.advance(0.1);
            ASSERT_TRUE(shown.expired()) << c.what << ": the list is gone";
        }
        // The answers arrive within this half second, which comes after the close when closedFirst
        // is set.
        driver.advance(0.5);
        // Both reads were sent, even though the second open came before the first answer.
        EXPECT_EQ(requestsTo("Mynews/news").size(), sent + 2) << c.what;
        EXPECT_EQ(badge, c.drops) << c.what;
        // The page is gone, so there are no cells left to check.
        if (c.closedFirst)
            continue;
        for (int row = 0; row < (c.withoutIds ? 2 : 1); ++row) {
            auto* cell = static_cast<sdk::QxUserMsgCell*>(page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
            ASSERT_NE(cell, nullptr) << c.what;
            // Each opened row's dot is hidden once at least one read was accepted, and stays
            // visible when none was.
            EXPECT_EQ(cell->pointView.lock()->isHidden(), c.drops >= 1) << c.what << ": the dot of row " << row;
        }
        // Clears the root before the next case opens its own page.
        host->setRootViewController(nullptr);
    }
}

// A message's row, selected by the tap that opened its page, is no longer selected once the page
// is closed and the list shows again.
TEST_F(ListScreensTest, AMessageRowIsDeselectedWhenItsPageCloses) {
    setReplies({{"Mynews/listnews",
                 messages(Array{Value(Dict{{"id", Value(8)}, {"status", Value("1")}, {"title", Value("旧")},
                                           {"url", Value("https://example.invalid/8")}})},
                          1, 1)}});
    auto page = openPage<sdk::QxUserMsgVC>("QxUserMsgVC");
    ASSERT_TRUE(page);
    UITableView& table = *page->tableView();
    // Tapping a row that has a url pushes that message's page onto the navigation stack.
    ASSERT_TRUE(driver.tapRow(table, NSIndexPath{0, 0})) << driver.lastFailure();
    driver.advance(1);
    UINavigationController* navigation = page->navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2u) << "the message's page";
    auto& web = static_cast<sdk::QxSuWebVC&>(*navigation->viewControllers().back());
    // Goes back through the web page's own back button, then gives a second for the pop.
    ASSERT_TRUE(driver.tap(*web.backBtn())) << driver.lastFailure();
    driver.advance(1);
    ASSERT_EQ(navigation->topViewController(), page.get());
    // {-1, -1} is how the table reports that no row is selected.
    EXPECT_EQ(table.indexPathForSelectedRow(), (NSIndexPath{-1, -1}));
    UITableViewCell* cell = table.cellForRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isSelected()) << "no grey row left behind";
}

// Coupon list reply: the rows sit under c.data rather than lists, and the reply carries no paging
// keys.
Value couponList(Array data) {
    return Value(Dict{{"a", Value(1)}, {"b", Value("ok")}, {"c", Value(Dict{{"data", Value(std::move(data))}})}});
}

// A coupon-centre row. is_get 1 marks it as already received.
Value centreCoupon(int cid, const char* isGet) {
    return Value(Dict{{"cid", Value(cid)}, {"gamename", Value("星际")}, {"coupon_money", Value("5")}, {"pay_money", Value("50")},
                      {"is_get", Value(isGet)}});
}

TEST_F(ListScreensTest, TheCouponCentreReceivesOneWithoutAReloadAndAllByEmptyingItsRows) {
    // getcoupon answers twice in turn: first a refusal with its own words, then an acceptance.
    setReplies({{"Sdkdetailxiao/couponlists", couponList(Array{centreCoupon(1, "0"), centreCoupon(2, "1"), centreCoupon(3, "0")})},
                {"Sdkdetailxiao/getcoupon", Value(Array{Value(Dict{{"a", Value(0)}, {"b", Value("已领完")}}), Value(Dict{{"a", Value(1)}, {"b", Value("ok")}})})}});
    auto page = openPage<sdk::QxSuCouponVC>("QxSuCouponVC");
    ASSERT_TRUE(page);
    UITableView& table = *page->tableView();
    // 67 points is the table's origin within the page's view, which itself begins 64 points down
    // the screen.
    EXPECT_EQ(table.frame().origin.y, 131 - 64) << "131 from the screen's top";
    // The height leaves 72 points below the table, after the 67 above it.
    EXPECT_EQ(table.frame().size.height, page->view()->bounds().size.height - (131 - 64) - 72);
    ASSERT_EQ(page->dataSource.size(), 3u);
    // Row 1 came back already received, so it stays in the data source but is drawn at height 0.
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath{0, 1}).size.height, 0) << "a received coupon takes no room";
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath{0, 2}).size.height, 110);
    EXPECT_EQ(footerState(table), "已全部加载完毕");
    // Refused, then received: only then is the row at height 0, and the list is not asked again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(driver.tapRow(table, NSIndexPath{0, 0})) << driver.lastFailure();
        driver.advance(0.3);
        // The refusal shows the server's own words; success shows a fixed message.
        EXPECT_EQ(lastToast(), attempt == 0 ? "已领完" : "领取成功");
        EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath{0, 0}).size.height, attempt == 0 ? 110 : 0);
    }
    // Receiving one coupon changes its row in place, without asking for the list again.
    EXPECT_EQ(requestsTo("Sdkdetailxiao/couponlists").size(), 1u);
    std::vector<Value> sent = requestsTo("Sdkdetailxiao/getcoupon");
    ASSERT_EQ(sent.size(), 2u);
    // The first request names coupon 1, the tapped row's cid.
    EXPECT_EQ(textOf(field(sent[0], "cid")), "1");
    EXPECT_EQ(member(sent[0], "transport").asString(), "E");
    // Receive all: the rows go here, the server is not asked for the list again.
    tapTag(*page, 40);
    driver.advance(0.3);
    EXPECT_EQ(lastToast(), "领取成功");
    EXPECT_TRUE(page->dataSource.empty());
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    EXPECT_EQ(requestsTo("Sdkdetailxiao/couponlists").size(), 1u);
    // Receive all sends the game's gid, the same 1001 seen on other requests in this file.
    EXPECT_EQ(sentValues("Sdkdetailxiao/getcouponall", "gid"), (std::vector<std::string>{"1001"}));
}

// A coupon names itself by a whole "cid" other than 0 (0 is every coupon to the server): one
// without offers no picker of its own, and its tap sends nothing and says why in one line.
TEST_F(ListScreensTest, ACouponWithoutItsOwnIdOffersNoPickerAndItsTapSendsNothing) {
    struct Case {
        const char* what;
        std::optional<Value> cid;
        const char* sent;  // the "cid" received by a tap, "" for none
    };
    // Only a whole number other than 0, given as a number or as text, counts as the coupon's own
    // id. Missing, zero, non-numeric and fractional values do not.
    const Case cases[] = {
        {"missing", std::nullopt, ""},
        {"the text 0", Value("0"), ""},
        {"the number 0", Value(0), ""},
        {"no number", Value("abc"), ""},
        {"a fraction", Value(2.5), ""},
        {"5", Value(5), "5"},
        {"the text 7", Value("7"), "7"},
    };
    // Each case becomes one coupon row, named after its case so that a failure tells which case it
    // was.
    Array coupons;
    for (const Case& c : cases) {
        Dict coupon{{"gamename", Value(c.what)}, {"coupon_money", Value("5")}, {"pay_money", Value("50")}, {"is_get", Value("0")}};
        if (c.cid)
            coupon["cid"] = *c.cid;
        coupons.push_back(Value(std::move(coupon)));
    }
    // The record path answers with an empty sub-account list, which is enough for the picker to
    // open.
    setReplies({{"Sdkdetailxiao/couponlists", couponList(coupons)},
                {"Sdkdetailxiao/getcoupon", Value(Dict{{"a", Value(0)}, {"b", Value("已领完")}})},
                {"Sdkdetailxiao/record", Value(Dict{{"a", Value(1)}, {"b", Value("ok")}, {"c", Value(Array{})}})}});
    auto page = openPage<sdk::QxSuCouponVC>("QxSuCouponVC");
    ASSERT_TRUE(page);
    UITableView& table = *page->tableView();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case& c = cases[row];
        // Scrolls each row into view first, since cells are made only for rows in sight.
        table.scrollToRowAtIndexPath(NSIndexPath{0, row}, false);
        driver.advance(0.1);
        UITableViewCell* cell = table.cellForRowAtIndexPath(NSIndexPath{0, row});
        ASSERT_NE(cell, nullptr) << c.what;
        // Tag 20 inside a cell is that coupon's own picker control.
        UIView* pick = cell->viewWithTag(20);
        ASSERT_NE(pick, nullptr) << c.what;
        // A case whose expected cid is empty is one without an id of its own.
        bool own = *c.sent != 0;
        EXPECT_EQ(!pick->isHidden(), own) << c.what << ": a picker of its own";
        size_t sent = requestsTo("Sdkdetailxiao/getcoupon").size();
        // Counts the log line before the tap, so exactly one more is expected for each tap on an
        // id-less coupon.
        size_t lines = log.count("has no id of its own");
        ASSERT_TRUE(driver.tapRow(table, NSIndexPath{0, row})) << driver.lastFailure();
        driver.advance(0.3);
        std::vector<std::string> cids = sentValues("Sdkdetailxiao/getcoupon", "cid");
        // An id-less coupon's tap sends no request at all.
        EXPECT_EQ(cids.size(), sent + (own ? 1 : 0)) << c.what;
        if (own) {
            EXPECT_EQ(cids.back(), c.sent) << c.what;
            // Tapping the picker control asks for the sub-account record of that coupon's own cid.
            ASSERT_TRUE(driver.tap(*pick)) << driver.lastFailure();
            driver.advance(0.3);
            EXPECT_EQ(sentValues("Sdkdetailxiao/record", "cid").back(), c.sent) << c.what;
            auto* picker = static_cast<sdk::QxSuCouponSubView*>(driver.byClassName("QxSuCouponSubView"));
            ASSERT_NE(picker, nullptr) << c.what;
            // Closes the picker so it does not cover the next row's tap.
            picker->doClose();
        }
        EXPECT_EQ(log.count("has no id of its own"), lines + (own ? 0 : 1)) << c.what;
    }
    // allRecord is the all-coupons record request, and none of the id-less rows fell back to it.
    EXPECT_TRUE(requestsTo("Sdkdetailxiao/allRecord").empty()) << "no coupon's button became every coupon's";
}

TEST_F(ListScreensTest, ThePickerAsksAndReceivesForAllCouponsOrForOne) {
    // Two sub-accounts, ids 71 and 72, used by both picker routes.
    Value subs(Dict{{"a", Value(1)},
                    {"b", Value("ok")},
                    {"c", Value(Array{Value(Dict{{"id", Value(71)}, {"nickname", Value("小号一")}, {"status", Value("未领")}}),
                                      Value(Dict{{"id", Value(72)}, {"nickname", Value("小号二")}, {"status", Value("已领")}})})}});
    setReplies({{"Sdkdetailxiao/couponlists", couponList(Array{centreCoupon(5, "0")})},
                {"Sdkdetailxiao/allRecord", subs},
                {"Sdkdetailxiao/record", subs},
                {"Sdkdetailxiao/getcouponall", Value(Dict{{"a", Value(1)}, {"b", Value("全部领取成功")}})},
                {"Sdkdetailxiao/getcoupon", Value(Dict{{"a", Value(1)}, {"b", Value("领取成功")}})}});
    auto page = openPage<sdk::QxSuCouponVC>("QxSuCouponVC");
    ASSERT_TRUE(page);
    struct Case {
        const char* opener;  // our control that offers the picker
        const char* recordPath;
        const char* receivePath;
        const char* cid;
        bool gid;
    };
    // All coupons: opened by tag 41, cid 0, and a gid on receive. One coupon: opened by its cell's
    // tag-20 control, its cid 5, and no gid.
    const Case cases[] = {{"all", "Sdkdetailxiao/allRecord", "Sdkdetailxiao/getcouponall", "0", true},
                          {"one", "Sdkdetailxiao/record", "Sdkdetailxiao/getcoupon", "5", false}};
    for (const Case& c : cases) {
        if (std::string(c.opener) == "all") {
            tapTag(*page, 41);
        } else {
            UITableViewCell* cell = page->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
            ASSERT_NE(cell, nullptr);
            UIView* pick = cell->viewWithTag(20);
            ASSERT_NE(pick, nullptr);
            ASSERT_TRUE(driver.tap(*pick)) << driver.lastFailure();
        }
        driver.advance(0.3);
        auto* picker = static_cast<sdk::QxSuCouponSubView*>(driver.byClassName("QxSuCouponSubView"));
        ASSERT_NE(picker, nullptr) << c.opener;
        // The record request names cid 0 for all coupons and the coupon's own 5 for one.
        EXPECT_EQ(sentValues(c.recordPath, "cid").back(), c.cid);
        ASSERT_EQ(picker->dataSource.size(), 2u);
        // Receiving before choosing is refused here, with nothing sent.
        tapTag(*page, 31);
        driver.advance(0.1);
        EXPECT_EQ(lastToast(), "请选择要领取的小号");
        // The empty-request check applies only to the all case.
        EXPECT_TRUE(requestsTo(c.receivePath).empty() || std::string(c.opener) == "one");
        auto collection = picker->collectionView.lock();
        ASSERT_TRUE(collection);
        UIView* second = collection->cellForItemAtIndexPath(NSIndexPath{0, 1});
        ASSERT_NE(second, nullptr);
        // Chooses the second sub-account, id 72, which the receive below must send.
        ASSERT_TRUE(driver.tap(*second)) << driver.lastFailure();
        tapTag(*page, 31);
        driver.advance(0.3);
        std::vector<Value> sent = requestsTo(c.receivePath);
        ASSERT_FALSE(sent.empty()) << c.receivePath;
        EXPECT_EQ(textOf(field(sent.back(), "xiaohao_id")), "72");
        EXPECT_EQ(textOf(field(sent.back(), "cid")), c.cid);
        EXPECT_EQ(!field(sent.back(), "gid").isNull(), c.gid) << c.receivePath;
        // An accepted reply closes the picker, so none is found afterwards.
        EXPECT_EQ(driver.byClassName("QxSuCouponSubView"), nullptr) << "closed with its backdrop after \"a\" 1";
    }
}

TEST_F(ListScreensTest, TheBoxPagesOpenOnlyThroughTheUrlPolicy) {
    struct Case {
        const char* url;
        bool opened;
    };
    // An https URL opens; a file URL and an empty string do not.
    const Case cases[] = {{"https://box.example.invalid/app", true}, {"file:///etc/passwd", false}, {"", false}};
    for (const Case& c : cases) {
        // The shared box URL is set before each case's pages are opened.
        sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string(c.url);
        size_t before = driver.openedURLs().size();
        size_t lines = log.count("nothing is opened");
        auto centre = openPage<sdk::QxSuCouponVC>("QxSuCouponVC");
        ASSERT_TRUE(centre);
        // Tag 42 on the coupon centre goes to the box URL.
        tapTag(*centre, 42);
        EXPECT_EQ(driver.openedURLs().size(), before + (c.opened ? 1 : 0)) << c.url;
        // A tap that opens nothing says why, in one line.
        EXPECT_EQ(log.count("nothing is opened"), lines + (c.opened ? 0 : 1)) << c.url;
        // A booking row's tap also goes to the box URL, so a valid URL is opened twice in all.
        setReplies({{"Sdkhome/bookinglist", topLevel(Array{Value(Dict{{"id", Value(1)}, {"gamename", Value("甲")}})}, 1, 1)}});
        auto bookings = openPage<sdk::QxSuOrderVC>("QxSuOrderVC");
        ASSERT_TRUE(bookings);
        ASSERT_TRUE(driver.tapRow(*bookings->tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
        EXPECT_EQ(driver.openedURLs().size(), before + (c.opened ? 2 : 0)) << c.url;
        EXPECT_EQ(log.count("nothing is opened"), lines + (c.opened ? 0 : 2)) << c.url;
        if (c.opened) {
            EXPECT_EQ(driver.openedURLs().back(), c.url);
        }
    }
    // Resets the shared URL so that later tests do not inherit it.
    sdk::ShareVale::sharedInstance()->iosWapBoxUrl.reset();
}

TEST_F(ListScreensTest, BookingsPageThroughTheirListAndPushMyBookings) {
    // Two replies answered in turn: page 1 of 2 with g1 and g2, then page 2 of 2 with h1.
    setReplies({{"Sdkhome/bookinglist", Value(Array{topLevel(rows("gamename", "g", 2), 1, 2), topLevel(rows("gamename", "h", 1), 2, 2)})}});
    auto page = openPage<sdk::QxSuOrderVC>("QxSuOrderVC");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->navTitleL->text(), "游戏预约");
    // After page 1 of 2 the footer is idle, since more pages remain.
    EXPECT_EQ(footerState(*page->tableView()), "idle");
    // Starting the footer's refresh asks for page 2 and appends its rows to the first two.
    page->tableView()->refreshFooter()->beginRefreshing();
    driver.advance(0.3);
    EXPECT_EQ(column(page->dataSource, "gamename"), (std::vector<std::string>{"g1", "g2", "h1"}));
    EXPECT_EQ(footerState(*page->tableView()), "已全部加载完毕");
    EXPECT_EQ(sentValues("Sdkhome/bookinglist", "pagecode"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(sentValues("Sdkhome/bookinglist", "type"), (std::vector<std::string>{"ios", "ios"}));
    // The my-bookings entry pushes a page that asks mybookinglist once. 0.6 seconds allow for the
    // push and its request.
    ASSERT_TRUE(driver.tapText("我的预约")) << driver.lastFailure();
    driver.advance(0.6);
    EXPECT_EQ(requestsTo("Sdkhome/mybookinglist").size(), 1u);
}

TEST_F(ListScreensTest, ActivitiesShowThePlaceholderForAnEmptyListUntilAPullBringsRows) {
    // Four replies in turn: an empty list, a reply without lists, page 1 of 3 with two rows, then
    // page 2 claiming 9 pages with one row.
    setReplies({{"Sdkdetail/gameActivity", Value(Array{topLevel(Array{}, 1, 1), Value(Dict{{"now_page", Value(1)}}),
                                                       topLevel(rows("post_title", "a", 2), 1, 3),
                                                       topLevel(rows("post_title", "b", 1), 2, 9)})}});
    auto page = openPage<sdk::QxActivityVC>("QxActivityVC");
    ASSERT_TRUE(page);
    // The placeholder counts as shown when it is a direct subview of the page's view.
    auto placeholderShown = [&] { return page->tempView()->superview() == page->view().get(); };
    // The "all loaded" line is there only beside rows, never over the picture.
    auto allLoadedShown = [&] { return shownOnScreen(driver.byText("已全部加载完毕")); };
    ASSERT_TRUE(placeholderShown());
    EXPECT_FALSE(allLoadedShown());
    // The placeholder sits centred on the table.
    EXPECT_EQ(page->tempView()->center(), page->tableView()->center());
    EXPECT_NE(driver.byText("此游戏暂无活动，敬请期待哦~"), nullptr);
    UIView& header = *page->tableView()->refreshHeader();
    EXPECT_EQ(header.accessibilityIdentifier(), "refresh_header");
    // A reply without "lists" keeps it; one with rows takes it away.
    for (bool rowsCome : {false, true}) {
        // A pull of 120 points triggers the header refresh, which asks for page 1 again.
        ASSERT_TRUE(driver.pull(*page->tableView(), 120)) << driver.lastFailure();
        driver.advance(1.0);
        EXPECT_EQ(placeholderShown(), !rowsCome);
        EXPECT_FALSE(allLoadedShown()) << "pages remain after the rows";
    }
    // The total comes from the pull's page-1 reply, 3, not from the footer reply's 9.
    EXPECT_EQ(page->totalPage, 3);
    page->tableView()->refreshFooter()->beginRefreshing();
    driver.advance(0.3);
    EXPECT_EQ(column(page->dataSource, "post_title"), (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(page->totalPage, 3) << "a footer load never touches the page total";
    // Pagecode 1 is sent on opening and on both pulls, then 2 for the footer load.
    EXPECT_EQ(sentValues("Sdkdetail/gameActivity", "pagecode"), (std::vector<std::string>{"1", "1", "1", "2"}));
}

TEST_F(ListScreensTest, ServersShowTheDynamicExplanationOnlyWhenTheReplySaysSo) {
    for (bool dynamic : {true, false}) {
        // A dynamic reply carries no rows and auto 1; a fixed one carries two rows and auto 0.
        Value reply = topLevel(rows("servername", "s", dynamic ? 0 : 2), 1, 1);
        Dict withAuto = *reply.dictionary();
        withAuto["auto"] = Value(dynamic ? "1" : "0");
        setReplies({{"Server/lists2", Value(withAuto)}});
        auto page = openPage<sdk::QxServerVC>("QxServerVC");
        ASSERT_TRUE(page);
        // The explanation is the table's header view, present only when auto is 1.
        EXPECT_EQ(page->tableView()->tableHeaderView() != nullptr, dynamic);
        EXPECT_EQ(page->dataSource.size(), dynamic ? 0u : 2u);
        EXPECT_EQ(footerState(*page->tableView()), "已全部加载完毕");
    }
    // Both opens ask for the game's list by gid, without a username.
    EXPECT_EQ(sentValues("Server/lists2", "gid"), (std::vector<std::string>{"1001", "1001"}));
    EXPECT_EQ(sentValues("Server/lists2", "username"), (std::vector<std::string>{"<none>", "<none>"})) << "the game's list";
}

TEST_F(ListScreensTest, GiftsKeepTheirRowsWhenTheReplyIsNoListAndSendNoSubAccountWithoutOne) {
    Array gifts{Value(Dict{{"id", Value(1)}, {"name", Value("甲")}, {"status", Value(0)}}),
                Value(Dict{{"id", Value(2)}, {"name", Value("乙")}, {"status", Value(1)}, {"code", Value("C2")}})};
    // The first reply is the gift array itself. The second, for the type switch, is an error
    // object with a 0.
    setReplies({{"Sdkdetail1/card", Value(Array{Value(gifts), Value(Dict{{"a", Value(0)}, {"b", Value("错误")}})})}});
    auto page = openPage<sdk::QxGiftVC>("QxGiftVC");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->dataSource.size(), 2u);
    // tableViewH is the height the page chose, and the table's frame follows it.
    EXPECT_EQ(page->tableViewH, 240);
    EXPECT_EQ(page->tableView.lock()->frame().size.height, 240);
    tapTag(*page, 10);  // the current type sends nothing
    driver.advance(0.3);
    EXPECT_EQ(requestsTo("Sdkdetail1/card").size(), 1u);
    tapTag(*page, 12);
    driver.advance(0.3);
    EXPECT_EQ(lastToast(), "错误") << "the error object's own words";
    EXPECT_EQ(page->dataSource.size(), 2u) << "the rows stay";
    // lx carries the gift type: 0 on opening and 2 for tag 12.
    EXPECT_EQ(sentValues("Sdkdetail1/card", "lx"), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(sentValues("Sdkdetail1/card", "xiaohao_id"), (std::vector<std::string>{"<none>", "<none>"}));
    EXPECT_EQ(static_cast<UIButton*>(inPage(*page, 10))->currentTitle(), "全部");
}

// Welfare reply with the given number of VIP rows (item1 VIPn, item2 n*100), a fanli text and the
// box_content text.
Value welfare(int levels, const std::string& text) {
    Array vip;
    for (int i = 1; i <= levels; ++i)
        vip.push_back(Value(Dict{{"item1", Value("VIP" + std::to_string(i))}, {"item2", Value(i * 100)}}));
    return Value(Dict{{"a", Value(1)},
                      {"b", Value("ok")},
                      {"c", Value(Dict{{"fanli", Value("充值返利")}, {"vipList", Value(vip)}, {"box_content", Value(text)}})}});
}

// One refusal rule over the requests of the welfare, gift and coupon pages and the comment bar
// (the paged lists have theirs in the paging suite): a reply that is no object, an object without
// its code, or a refusal without words is said as "服务器错误"; an object's own message is said
// as it stands.
TEST_F(ListScreensTest, OneRefusalRuleOverTheWelfareGiftCouponAndCommentRequests) {
    Value subs(Dict{{"a", Value(1)}, {"b", Value("ok")},
                    {"c", Value(Array{Value(Dict{{"id", Value(71)}, {"nickname", Value("小号一")}, {"status", Value("未领")}})})}});
    Value gift(Dict{{"id", Value(31)}, {"name", Value("新手礼包")}, {"status", Value("0")}});
    // Two shapes of reply that are no object: raw JSON text of an array, or an array value under
    // reply.
    Value plainNoObject(Dict{{"raw", Value("[1,2]")}, {"contentType", Value("application/json")}});
    Value encodedNoObject(Dict{{"reply", Value(Array{Value(1), Value(2)})}});
    struct Page {
        const char* what;
        const char* path;
        Value noObject;
        // Opens the page and makes the request, each time afresh.
        std::function<void()> ask;
    };
    // Taps a view that must exist, then waits half a second for the request and its toast.
    auto tap = [this](UIView* view) {
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(driver.tap(*view)) << driver.lastFailure();
        driver.advance(0.5);
    };
    // Opens the coupon centre afresh. A failed open is recorded, and the empty pointer is still
    // returned for the caller to check.
    auto centre = [this] {
        auto page = openPage<sdk::QxSuCouponVC>("QxSuCouponVC");
        EXPECT_TRUE(page);
        return page;
    };
    const Page pages[] = {
        {"the welfare page", "Sdkdetail/fuli", plainNoObject, [&] { openPage<sdk::QxWelfareVC>("QxWelfareVC"); }},
        // The gift list answers an array: what stands in its place is no list.
        {"the gift list", "Sdkdetail1/card", Value(Dict{{"raw", Value("\"busy\"")}, {"contentType", Value("application/json")}}),
         [&] { openPage<sdk::QxGiftVC>("QxGiftVC"); }},
        {"a gift received", "Card1/receive", encodedNoObject,
         [&] {
             auto page = openPage<sdk::QxGiftVC>("QxGiftVC");
             ASSERT_TRUE(page);
             // Looks for the receive button by its text among this gift page's own views only.
             tap(driver.find([&](UIView& v) { return ScreenDriver::textOf(v) == "领取" && v.isDescendantOfView(page->view().get()); }));
         }},
        {"a coupon received", "Sdkdetailxiao/getcoupon", encodedNoObject,
         [&] {
             auto page = centre();
             ASSERT_TRUE(page);
             ASSERT_TRUE(driver.tapRow(*page->tableView(), NSIndexPath{0, 0})) << driver.lastFailure();
             driver.advance(0.5);
         }},
        {"all coupons received", "Sdkdetailxiao/getcouponall", encodedNoObject,
         [&] {
             auto page = centre();
             ASSERT_TRUE(page);
             tap(page->view()->viewWithTag(40));
         }},
        {"the picker's sub-accounts", "Sdkdetailxiao/allRecord", plainNoObject,
         [&] {
             auto page = centre();
             ASSERT_TRUE(page);
             tap(page->view()->viewWithTag(41));
         }},
        {"the picker's receive", "Sdkdetailxiao/getcouponall", encodedNoObject,
         [&] {
             auto page = centre();
             ASSERT_TRUE(page);
             tap(page->view()->viewWithTag(41));
             auto* picker = static_cast<sdk::QxSuCouponSubView*>(driver.byClassName("QxSuCouponSubView"));
             ASSERT_NE(picker, nullptr);
             // Picks the first sub-account before receiving, so that the receive is actually sent.
             tap(picker->collectionView.lock()->cellForItemAtIndexPath(NSIndexPath{0, 0}));
             tap(page->view()->viewWithTag(31));
         }},
        {"a review posted", "Sdkcomments/commit", plainNoObject,
         [&] {
             // The comment page is shown directly in navigation, not through the page table, and
             // its send button posts the review.
             auto page = std::make_shared<sdk::QxPingVC>();
             showInNavigation(page);
             driver.advance(0.5);
             tap(&page->inputView()->sendBtn());
         }},
    };
    struct Reply {
        const char* what;
        std::optional<Value> reply;  // none: the page's own reply that is no object
        const char* said;
    };
    const Reply replies[] = {
        {"no object", std::nullopt, "服务器错误"},
        {"an object without its code", Value(Dict{}), "服务器错误"},
        {"no code but a message", Value(Dict{{"b", Value("维护中")}}), "维护中"},
        {"refused without words", Value(Dict{{"a", Value(0)}, {"b", Value("")}}), "服务器错误"},
    };
    for (const Page& page : pages) {
        for (const Reply& reply : replies) {
            // The gift list is one reply that is an array (a list of replies is answered in turn).
            Dict table{{"Sdkdetailxiao/couponlists", couponList(Array{centreCoupon(5, "0")})},
                       {"Sdkdetail1/card", Value(Array{Value(Array{gift})})},
                       {"Sdkdetailxiao/allRecord", subs}};
            // The base replies let each page reach its request: a coupon list, one gift and one
            // sub-account. The page's own path is then overwritten by the case's reply.
            table[page.path] = reply.reply ? *reply.reply : page.noObject;
            setReplies(table);
            // Exactly one toast per request, so a refusal is neither said twice nor left unsaid.
            size_t before = driver.toasts().size();
            page.ask();
            EXPECT_EQ(driver.toasts().size(), before + 1) << page.what << ", " << reply.what;
            EXPECT_EQ(lastToast(), reply.said) << page.what << ", " << reply.what;
            // Clears the root so the next case starts without the previous page.
            if (host)
                host->setRootViewController(nullptr);
        }
    }
}

TEST_F(ListScreensTest, TheWelfarePageSizesItsVipTableAndFoldsItsTextByTheirLengths) {
    struct Case {
        int levels;
        int lines;
        float tableHeight;
        bool vipButton;
        bool textButton;
    };
    // The table takes 44 points per data-source row (levels + 1 rows): 44, 132 and 176. Text of 3
    // or 1 lines needs no fold button; text of 4 lines does.
    const Case cases[] = {{0, 3, 44, false, false}, {2, 4, 132, false, true}, {3, 1, 176, true, false}};
    // The welfare text as the server sends it: a paragraph that the page's width wraps, with no
    // line breaks of its own. A line holds so many of one character, read off the page's label.
    setReplies({{"Sdkdetail/fuli", welfare(0, "星")}});
    // A probe page with a one-character text, used to measure that character's width in the label.
    auto probe = openPage<sdk::QxWelfareVC>("QxWelfareVC");
    ASSERT_TRUE(probe);
    float glyph = probe->fuliL.lock()->sizeThatFits(CGSize{1000, 1000}).width;
    ASSERT_GT(glyph, 0);
    // The number of characters that fit on one line of the label's width. It must be over 4, so
    // that half a line is at least two characters.
    int perLine = int(probe->fuliL.lock()->w / glyph);
    ASSERT_GT(perLine, 4);
    for (const Case& c : cases) {
        // Half a line into its last line; blanks before it and line breaks after it are trimmed.
        std::string text = "  ";
        // For 4 lines at 20 per line: 3 full lines of 60 characters plus 10 more, so 70 characters
        // wrap into 4 rows.
        for (int i = 0; i < perLine * (c.lines - 1) + perLine / 2; ++i)
            text += "星";
        // The trailing line breaks are there to check that they are trimmed.
        setReplies({{"Sdkdetail/fuli", welfare(c.levels, text + "\n\n")}});
        auto page = openPage<sdk::QxWelfareVC>("QxWelfareVC");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->dataSource.size(), size_t(c.levels + 1)) << c.levels;
        EXPECT_EQ(page->tableViewH, c.tableHeight);
        EXPECT_EQ(page->tableView.lock()->frame().size.height, c.tableHeight);
        EXPECT_EQ(!page->vipBtn.lock()->isHidden(), c.vipButton) << c.levels;
        EXPECT_EQ(!page->fuliBtn.lock()->isHidden(), c.textButton) << c.lines;
        auto label = page->fuliL.lock();
        // That character is three bytes in UTF-8, so the first three bytes being one such
        // character shows that the leading blanks were trimmed.
        EXPECT_EQ(label->text().substr(0, 3), "星") << "trimmed";
        EXPECT_EQ(label->text().find('\n'), std::string::npos) << "trimmed";
        EXPECT_EQ(label->rows, c.lines);
        float line = label->lineHeight();
        // Folded text shows three lines, rounded up; text that needs no fold button shows its
        // whole height.
        EXPECT_NEAR(page->fuliH, c.textButton ? std::ceil(3 * line) : float(label->maxHeight), 0.01f);
        EXPECT_EQ(page->fanliL.lock()->text(), "充值返利");
        if (c.vipButton) {
            EXPECT_TRUE(page->vipBtn.lock()->isSelected()) << "starts unfolded";
            ASSERT_TRUE(driver.tap(*page->vipBtn.lock())) << driver.lastFailure();
            EXPECT_EQ(page->tableViewH, 176);
        }
        if (c.textButton) {
            ASSERT_TRUE(driver.tap(*page->fuliBtn.lock())) << driver.lastFailure();
            // Unfolding gives the text its whole height.
            EXPECT_EQ(page->fuliH, float(label->maxHeight));
        }
    }
    // Four opens in all: the probe and the three cases, each asking by the game's gid.
    EXPECT_EQ(sentValues("Sdkdetail/fuli", "gid"), (std::vector<std::string>{"1001", "1001", "1001", "1001"}));
}

TEST_F(ListScreensTest, AHundredThousandServersScrollWithCellsOnlyInSight) {
    // Written as text: the reply is large and its rows alike.
    std::string text = "{\"now_page\": 1, \"total_page\": 1, \"lists\": [";
    // The rows are named s0 to s99999, all with the same day.
    for (int i = 0; i < 100000; ++i)
        text += std::string(i ? "," : "") + "{\"servername\": \"s" + std::to_string(i) + "\", \"day\": \"05-01\"}";
    text += "]}";
    // Sent as raw JSON text with its content type, the same way as the other raw replies in this
    // file.
    setReplies({{"Server/lists2", Value(Dict{{"raw", Value(text)}, {"contentType", Value("application/json")}})}});
    auto page = openPage<sdk::QxServerVC>("QxServerVC");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->dataSource.size(), 100000u);
    UITableView& table = *page->tableView();
    // cellsMade counts the cells created so far. Fewer than 40 means only the rows in sight were
    // built.
    size_t made = table.cellsMade();
    EXPECT_LT(made, 40u);
    // Scrolls near the end, at 44 points per row, to row 99990.
    table.setContentOffset(CGPoint{0, 44.0f * 99990});
    driver.advance(0.1);
    // The count stays under 60 after the jump, so the rows passed over were never built.
    EXPECT_LT(table.cellsMade(), 60u);
    std::vector<UITableViewCell*> visible = table.visibleCells();
    ASSERT_FALSE(visible.empty());
}

}  // namespace
}  // namespace velmo::test
