// The notice page and the in-panel web page, and the sub-account choice: its records read from
// replies as they come (rows that are no objects skipped), the "used last" mark, the list, adding
// a sub-account, the login log and its refusal, a long list that makes cells only for the rows in
// sight, and the role cell of the user centre's sub-account page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoginScreenFixture.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UILayoutFile.h"
#include "sdk/account/QxLoginWebView.h"
#include "sdk/account/QxNoticeVC.h"
#include "sdk/account/QxSubView.h"
#include "sdk/account/QxSubViewCell.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::test {
namespace {

using namespace platform;

using Dict = Value::Dictionary;
using Array = Value::Array;

// Builds one sub-account row as the list reply carries it. The username is "xh" followed by the
// id, so row(5, ...) gives "xh5", which the login-log tests expect back. lasttime defaults to the
// text "0", which the lasttime cases count as an unset flag, so rows are unmarked unless a caller
// passes another value.
Value row(int id, const char* nickname, Value lasttime = Value("0")) {
    return Value(Dict{{"id", Value(id)}, {"nickname", Value(nickname)}, {"username", Value(std::string("xh") + std::to_string(id))},
                      {"sign", Value("sig")}, {"login_time", Value("1700000000")}, {"lasttime", std::move(lasttime)}});
}

// Sets the shared user name and installs a host controller as the game's root. Sub-account views
// made by subView then sit in a live hierarchy, and their alerts can be presented through myVC.
class NoticeAndSubAccountTest : public LoginScreenFixture {
protected:
    void SetUp() override {
        LoginScreenFixture::SetUp();
        // "player01" is what the list's name label must show, and what the requests must carry as
        // z and username.
        sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
        host = std::make_shared<UIViewController>();
        // The view is loaded before the host becomes root, so host->view() already exists when
        // subView and the other tests add children to it.
        host->loadViewIfNeeded();
        game->setRootViewController(host);
    }
    void TearDown() override {
        // The root is cleared before the base teardown, so the host made in SetUp is no longer the
        // game's root when the fixture ends.
        game->setRootViewController(nullptr);
        LoginScreenFixture::TearDown();
    }
    // Loads QxSubView from its layout file, gives it a fixed 300x320 frame, points myVC at the
    // host and adds it to the host's view. The frame decides how many rows are in sight in the
    // long-list test.
    std::shared_ptr<sdk::QxSubView> subView() {
        std::shared_ptr<sdk::QxSubView> view = sdk::ViewFromXib<sdk::QxSubView>("QxSubView");
        EXPECT_TRUE(view);
        view->setFrame(CGRectMake(37.5f, 170, 300, 320));
        view->myVC = host;
        host->view()->addSubview(view);
        return view;
    }
    // Walks every row of section 0 through the table's own lookup and skips rows for which it
    // returns null. Each name gets " (last)" when the last-time label is visible, so a two-row
    // list with the second row marked reads {"甲", "乙 (last)"}.
    std::vector<std::string> shownNames(sdk::QxSubView& view) {
        std::vector<std::string> names;
        auto table = view.tableView.lock();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto* cell = static_cast<sdk::QxSubViewCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, r}));
            if (cell)
                names.push_back(cell->nameL.lock()->text() + (cell->lastL.lock()->isHidden() ? "" : " (last)"));
        }
        return names;
    }
    std::shared_ptr<UIViewController> host;
};

// Only an array field yields records. Within it, only dictionary entries become models, in their
// original order. An object, a JSON text, null and an absent field all yield an empty list.
TEST_F(NoticeAndSubAccountTest, ARecordTakesIdAsItsIdAndRowsThatAreNoObjectsAreSkipped) {
    struct Case {
        const char* what;
        sdk::ReplyField data;
        std::vector<std::string> nicknames;
    };
    // In the first case, numbers, texts, null and a nested array sit between two real rows, so
    // just the two nicknames come out, in order.
    const Case cases[] = {
        {"rows", Value(Array{row(7, "甲"), Value(5), Value("x"), Value(nullptr), Value(Array{}), row(8, "乙")}), {"甲", "乙"}},
        {"an object", Value(Dict{{"id", Value(1)}}), {}},
        {"a text", Value("[{\"id\":1}]"), {}},
        {"null", Value(nullptr), {}},
        {"missing", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        std::vector<sdk::QxSubViewModel> models = sdk::QxSubViewModel::modelsFrom(c.data);
        std::vector<std::string> names;
        // A model without a nickname would show as "(none)". No case expects it, so such a model
        // fails the comparison.
        for (const sdk::QxSubViewModel& m : models)
            names.push_back(m.nickname.value_or("(none)"));
        EXPECT_EQ(names, c.nicknames) << c.what;
    }
    // Odd types: the id as text stays the same Value, the numeric username is read as the text
    // "12345", and a null nickname becomes no value rather than an empty string.
    Dict numbers{{"id", Value("9")}, {"username", Value(12345)}, {"nickname", Value(nullptr)}};
    sdk::QxSubViewModel model = sdk::QxSubViewModel::modelWithDictionary(numbers);
    EXPECT_EQ(model.xiaohao_id, Value("9")) << "kept as the server sent it";
    EXPECT_EQ(model.username, "12345");
    EXPECT_EQ(model.nickname, std::nullopt);
}

// "上次登录" marks a row whose `lasttime` reads as a set flag, on the login window's list and on
// the management page alike; a login time, which begins with a digit, reads as one too.
TEST_F(NoticeAndSubAccountTest, ALastTimeMarksTheRowWhenItReadsAsASetFlagOnBothLists) {
    // lasttime set to nullopt means the row carries no lasttime key at all, which is a different
    // input from a JSON null.
    struct Case {
        sdk::ReplyField lasttime;
        bool last;
    };
    // Marked cases: nonzero numbers, true, "YES", "yes", "t", texts starting with a nonzero digit,
    // such as "2" or a date, and texts that reach one of these after leading blanks or tabs.
    // Unmarked cases: "0", 0, false, "NO", empty or blank text, "abc", an array, null and an
    // absent field.
    const Case cases[] = {
        {Value("1"), true},     {Value(1), true},       {Value(1.0), true},   {Value(true), true},
        {Value("YES"), true},   {Value("yes"), true},   {Value("t"), true},   {Value("2"), true},
        {Value(" 1"), true},    {Value("\t y"), true},  {Value("2024-05-01 10:00"), true},
        {Value("0"), false},    {Value(0), false},      {Value(false), false}, {Value("NO"), false},
        {Value(""), false},     {Value("abc"), false},  {Value(" "), false},  {Value(Array{}), false},
        {Value(nullptr), false}, {std::nullopt, false},
    };
    // Row i gets id i+1 and the nickname "号" plus i, so each cell's name label identifies which
    // case it belongs to.
    Array rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Dict entry = *row(int(i + 1), ("号" + std::to_string(i)).c_str()).dictionary();
        // The default "0" from row is erased first, so the absent case really sends a row with no
        // lasttime key.
        entry.erase("lasttime");
        if (cases[i].lasttime)
            entry["lasttime"] = *cases[i].lasttime;
        rows.push_back(Value(entry));
    }
    setReplies({{"loginxiao/xiaohao", Value(Dict{{"code", Value(1)}, {"data", Value(rows)}})}});
    std::shared_ptr<sdk::QxSubView> list = subView();
    list->loadData();
    driver.runDue();
    UITableView& table = *list->tableView.lock();
    ASSERT_EQ(table.numberOfRowsInSection(0), int(std::size(cases)));
    // One management-page cell is reused for every case by giving it a fresh model. This checks
    // that the second list applies the same reading.
    std::shared_ptr<sdk::QxSuSuNameCell> managed = sdk::ViewFromXib<sdk::QxSuSuNameCell>("QxSuSuNameCell");
    ASSERT_TRUE(managed);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string what = c.lasttime ? c.lasttime->toJson() : "missing";
        // Each row as the list makes it (only some stand in sight at once).
        std::shared_ptr<UITableViewCell> made = list->cellForRowAtIndexPath(table, NSIndexPath{0, int(i)});
        // Calling the list's data-source method directly makes a cell for any row, including rows
        // out of sight, which the table's own lookup would not return.
        auto* row = static_cast<sdk::QxSubViewCell*>(made.get());
        ASSERT_NE(row, nullptr) << what;
        EXPECT_EQ(row->nameL.lock()->text(), "号" + std::to_string(i)) << what;
        EXPECT_EQ(!row->lastL.lock()->isHidden(), c.last) << "login list: " << what;
        // Only lasttime is set on the model, so the mark can depend on nothing else.
        auto model = std::make_shared<sdk::QxSuSubNameModel>();
        model->lasttime = c.lasttime;
        managed->setModel(model);
        EXPECT_EQ(!managed->lastL.lock()->isHidden(), c.last) << "management page: " << what;
    }
}

// The role cell takes its open picture from the bundle arrow and prefixes the role, level and zone
// labels. Each tap on its button flips the open state: the button's selected flag, btnBottom, the
// details view and model->isShow all change. Each tap also reports indexPath through
// doRefreshBlock.
TEST_F(NoticeAndSubAccountTest, TheRoleCellOpensAndFoldsOnItsButtonAndReportsItsRowEachTime) {
    // An arrow wider than tall: the open row's picture is it turned a quarter.
    auto arrow = UIGraphicsImageRenderer::make(CGSize{20, 10}, 1);
    ASSERT_TRUE(arrow);
    arrow->makeContext()->fillRect(CGRectMake(0, 0, 20, 10), UIColor::blackColor());
    // The arrow file is written before the cell is made, so loading the cell finds it.
    writeBundleFile("VaVAV.bundle/qx_login_subArrow.png", arrow->pngData());
    std::shared_ptr<sdk::QxSuSuNameCell> cell = sdk::ViewFromXib<sdk::QxSuSuNameCell>("QxSuSuNameCell");
    ASSERT_TRUE(cell);
    std::shared_ptr<UIImage> open = cell->btn.lock()->imageForState(UIControlStateSelected);
    ASSERT_TRUE(open);
    // A 20x10 arrow turned a quarter turn becomes 10 wide and 20 tall.
    EXPECT_EQ(open->size(), (CGSize{10, 20}));
    host->view()->addSubview(cell);
    cell->layoutIfNeeded();  // its content view takes its size, as in a table
    // Row 7 is the value doRefreshBlock must report, so two taps must give {7, 7}.
    cell->indexPath = NSIndexPath{0, 7};
    std::vector<int> reported;
    cell->doRefreshBlock = [&](NSIndexPath path) { reported.push_back(path.row); };
    auto model = std::make_shared<sdk::QxSuSubNameModel>();
    // The nickname contains markup, which must reach the label as plain text.
    model->nickname = "<i>小号</i>";
    model->rolename = "剑客";
    model->rolelevel = "42";
    model->zonename = "一区";
    model->lasttime = Value("0");
    cell->setModel(model);
    EXPECT_EQ(cell->nameL.lock()->text(), "<i>小号</i>");
    EXPECT_TRUE(cell->lastL.lock()->isHidden());
    // Role, level and zone each get a fixed prefix before the model's value.
    EXPECT_EQ(cell->roleL.lock()->text(), "角色名：剑客");
    EXPECT_EQ(cell->levelL.lock()->text(), "等级：42");
    EXPECT_EQ(cell->serverL.lock()->text(), "区服：一区");
    // The background border is 1 wide in the colour from "#6137E7".
    EXPECT_EQ(cell->bgView.lock()->layer().borderWidth(), 1);
    EXPECT_EQ(cell->bgView.lock()->layer().borderColor(), sdk::colorWithHexString("#6137E7"));
    // Folded, open, folded again: the button's state, the constant, the details and the model.
    const std::pair<bool, float> states[] = {{false, 10}, {true, 40}, {false, 10}};
    for (size_t i = 0; i < 3; ++i) {
        // The first pass checks the state left by setModel alone. Each later pass taps once, so
        // the cell goes folded, open, folded.
        if (i > 0) {
            ASSERT_TRUE(driver.tap(*cell->btn.lock())) << driver.lastFailure();
        }
        EXPECT_EQ(cell->btn.lock()->isSelected(), states[i].first) << i;
        EXPECT_EQ(cell->btnBottom, states[i].second) << i;
        EXPECT_EQ(cell->titlesView.lock()->isHidden(), !states[i].first) << i;
        EXPECT_EQ(model->isShow, states[i].first) << i;
    }
    // Two taps give two reports, both carrying row 7 from indexPath.
    EXPECT_EQ(reported, (std::vector<int>{7, 7}));
    // Setting the model again with isShow true must open the cell without a tap, and lasttime 1
    // must show the mark.
    model->lasttime = Value(1);
    model->isShow = true;
    cell->setModel(model);
    EXPECT_FALSE(cell->lastL.lock()->isHidden());
    EXPECT_TRUE(cell->btn.lock()->isSelected()) << "a reused cell shows its model's state";
    EXPECT_FALSE(cell->titlesView.lock()->isHidden());
}

// The name label shows the shared user name. Nicknames with markup, a tab and an entity are shown
// exactly as sent. Exactly one list request goes out, carrying z, c, f and t with the expected
// values.
TEST_F(NoticeAndSubAccountTest, TheListShowsEachSubAccountLiterallyWithTheLastOneMarked) {
    setReplies({{"loginxiao/xiaohao",
                 Value(Dict{{"code", Value(1)},
                            {"headimage", Value("")},
                            {"data", Value(Array{row(1, "<b>甲</b>\t&amp;", Value("0")),
                                                 row(2, "乙", Value(1))})}})}});
    std::shared_ptr<sdk::QxSubView> view = subView();
    view->loadData();
    driver.runDue();
    EXPECT_EQ(view->nameL.lock()->text(), "player01");
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"<b>甲</b>\t&amp;", "乙 (last)"}));
    std::vector<Value> sent = requestsTo("loginxiao/xiaohao");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "z").asString(), "player01");
    EXPECT_EQ(field(sent[0], "c").asString(), "1001");
    EXPECT_EQ(field(sent[0], "f").asString(), "101");
    EXPECT_EQ(field(sent[0], "t").asString(), "ios");
    // Only the type of e inside fields is checked: it must be a string, whatever its value.
    EXPECT_TRUE(member(member(sent[0], "fields"), "e").string());
}

// With no usable rows the list stays empty. The server's msg is toasted even when code is absent
// or data is not an array. A non-JSON reply or a dropped request toasts nothing.
TEST_F(NoticeAndSubAccountTest, AnAccountWithoutSubAccountsShowsTheServersWordAndKeepsTheList) {
    struct Case {
        const char* what;
        Value reply;
        const char* toast;  // null: nothing shown
    };
    const Case cases[] = {
        {"empty", Value(Dict{{"code", Value(1)}, {"msg", Value("请先添加小号")}, {"data", Value(Array{})}}), "请先添加小号"},
        {"data no array", Value(Dict{{"code", Value(1)}, {"msg", Value("无小号")}, {"data", Value("none")}}), "无小号"},
        {"no data", Value(Dict{{"msg", Value("无数据")}}), "无数据"},
        {"no JSON", Value(Dict{{"raw", Value("<html>")}}), nullptr},
        {"dropped", Value(Dict{{"drop", Value(true)}}), nullptr},
    };
    for (const Case& c : cases) {
        setReplies({{"loginxiao/xiaohao", c.reply}});
        std::shared_ptr<sdk::QxSubView> view = subView();
        // The toast count is taken before loading, so each case checks only the toasts it caused.
        size_t toasts = driver.toasts().size();
        view->loadData();
        driver.runDue();
        EXPECT_EQ(driver.toasts().size(), toasts + (c.toast ? 1 : 0)) << c.what;
        if (c.toast) {
            EXPECT_EQ(lastToast(), c.toast) << c.what;
        }
        EXPECT_TRUE(view->dataSource().empty()) << c.what;
        // Each case removes its view, so the next case starts with a fresh one.
        view->removeFromSuperview();
    }
}

// Rejected names: empty, nine digits, and seven digits plus an emoji, so the emoji counts as more
// than one unit. Eight digits and three CJK characters pass.
TEST_F(NoticeAndSubAccountTest, ANewSubAccountNeedsOneToEightUnitsAndTheServersYes) {
    // The two addxiaohao replies are used in order: the first accepts and carries a one-row list,
    // the second refuses with a message.
    setReplies({{"loginxiao/addxiaohao",
                 Value(Array{Value(Dict{{"code", Value(1)}, {"data", Value(Array{row(3, "新号一")})}}),
                             Value(Dict{{"code", Value(0)}, {"msg", Value("小号数量已达上限")}})})}});
    std::shared_ptr<sdk::QxSubView> view = subView();
    struct Case {
        const char* name;
        bool sent;
    };
    // Only the two valid names reach the server, so they use up the two queued replies in that
    // order.
    const Case cases[] = {{"", false}, {"123456789", false}, {"1234567😀", false}, {"12345678", true}, {"新号二", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(driver.tapText("＋ 添加新小号")) << driver.lastFailure();
        UIAlertController* alert = UIAlertController::presentedAlertWithTitle("添加新小号");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->textField()->placeholder(), "名称不能超过8个字符");
        // In the empty case nothing is typed, so the field keeps no text.
        if (*c.name) {
            ASSERT_TRUE(driver.type(*alert->textField(), c.name));
        }
        ASSERT_TRUE(driver.tapAlertButton("确认"));
        if (!c.sent) {
            // A rejected name shows this toast and sends no request.
            EXPECT_EQ(lastToast(), "请输入有效字符") << c.name;
        }
    }
    std::vector<Value> sent = requestsTo("loginxiao/addxiaohao");
    ASSERT_EQ(sent.size(), 2u);
    // The first request carries the eight-digit name as x and the shared user as z.
    EXPECT_EQ(field(sent[0], "x").asString(), "12345678");
    EXPECT_EQ(field(sent[0], "z").asString(), "player01");
    // The accepting reply's data replaces the list with its whole content.
    EXPECT_EQ(shownNames(*view), std::vector<std::string>{"新号一"}) << "the first reply's whole list";
    // The second reply refuses: its msg is toasted and the one row from before stays.
    EXPECT_EQ(lastToast(), "小号数量已达上限") << "a refusal keeps the list";
    EXPECT_EQ(view->dataSource().size(), 1u);
}

// A tap stores the nickname in ShareVale at once and sends a login log. A reply with a set to 0
// shows its b in a "提示" alert and hands nothing on. Confirming that alert removes the view and
// empties its data. The reply with a set to 2 passes the tapped model to loginBlock.
TEST_F(NoticeAndSubAccountTest, ATapStoresTheNicknameAndOnlyAnAcceptedLoginLogHandsTheSubAccountOn) {
    setReplies({{"loginxiao/xiaohao", Value(Dict{{"code", Value(1)}, {"data", Value(Array{row(5, "主号"), row(6, "副号")})}})},
                {"Index/adddllog", Value(Array{Value(Dict{{"a", Value(0)}, {"b", Value("该小号已被封禁")}}),
                                               Value(Dict{{"a", Value(2)}, {"b", Value("ok")}})})}});
    std::shared_ptr<sdk::QxSubView> view = subView();
    std::vector<std::string> handed;
    view->loginBlock = [&](const sdk::QxSubViewModel& model) { handed.push_back(model.username.value_or("")); };
    view->loadData();
    driver.runDue();
    // Taps the second row, "副号", which meets the first queued log reply.
    ASSERT_TRUE(driver.tapRow(*view->tableView.lock(), NSIndexPath{0, 1})) << driver.lastFailure();
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->xiaohao_nickName, "副号");
    ASSERT_NE(UIAlertController::presentedAlertWithTitle("提示"), nullptr);
    EXPECT_EQ(UIAlertController::presentedAlertWithTitle("提示")->message(), "该小号已被封禁");
    EXPECT_TRUE(handed.empty());
    ASSERT_TRUE(driver.tapAlertButton("确定"));
    EXPECT_EQ(view->superview(), nullptr) << "back to the forms";
    EXPECT_TRUE(view->dataSource().empty());

    // The same view is added back and reloaded. The list reply is unchanged, and the tap now meets
    // the second log reply.
    host->view()->addSubview(view);
    view->loadData();
    driver.runDue();
    ASSERT_TRUE(driver.tapRow(*view->tableView.lock(), NSIndexPath{0, 0})) << driver.lastFailure();
    EXPECT_EQ(handed, std::vector<std::string>{"xh5"});
    std::vector<Value> logs = requestsTo("Index/adddllog");
    ASSERT_EQ(logs.size(), 2u);
    // The log goes with transport "P". xh is the row's username, "xh5", and username is the shared
    // user.
    EXPECT_EQ(member(logs[1], "transport").asString(), "P");
    EXPECT_EQ(field(logs[1], "xh").asString(), "xh5");
    EXPECT_EQ(field(logs[1], "username").asString(), "player01");
    EXPECT_EQ(field(logs[1], "gid").asString(), "1001");
    EXPECT_EQ(field(logs[1], "login_device").asString(), "3");
    EXPECT_EQ(field(logs[1], "version").asString(), "4");
}

// A dropped log request and a non-JSON log reply both toast "服务器错误" and never call loginBlock.
TEST_F(NoticeAndSubAccountTest, AFailedLoginLogSaysServerErrorAndHandsNothingOn) {
    for (Value reply : {Value(Dict{{"drop", Value(true)}}), Value(Dict{{"raw", Value("not json")}})}) {
        setReplies({{"loginxiao/xiaohao", Value(Dict{{"code", Value(1)}, {"data", Value(Array{row(5, "主号")})}})},
                    {"Index/adddllog", reply}});
        std::shared_ptr<sdk::QxSubView> view = subView();
        bool handed = false;
        view->loginBlock = [&](const sdk::QxSubViewModel&) { handed = true; };
        view->loadData();
        driver.runDue();
        ASSERT_TRUE(driver.tapRow(*view->tableView.lock(), NSIndexPath{0, 0})) << driver.lastFailure();
        EXPECT_EQ(lastToast(), "服务器错误");
        EXPECT_FALSE(handed);
        view->removeFromSuperview();
    }
}

TEST_F(NoticeAndSubAccountTest, TenThousandSubAccountsScrollWithCellsOnlyForTheRowsInSight) {
    Array rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back(row(i, ("小号" + std::to_string(i)).c_str()));
    setReplies({{"loginxiao/xiaohao", Value(Dict{{"code", Value(1)}, {"data", Value(rows)}})}});
    std::shared_ptr<sdk::QxSubView> view = subView();
    view->loadData();
    driver.runDue();
    auto table = view->tableView.lock();
    ASSERT_EQ(table->numberOfRowsInSection(0), 10000);
    // The bound is the table height divided by 55, plus 2. For a table 275 tall that is 5 + 2 = 7,
    // and the checks below allow up to 9 cells made.
    size_t inSight = size_t(table->bounds().size.height / 55) + 2;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(driver.pull(*table, -120)) << driver.lastFailure();
    driver.advance(2);
    EXPECT_GT(table->contentOffset().y, 100.0f);
    EXPECT_LE(table->cellsMade(), inSight + 2);
    // Jumping straight to the last row without animation must still reuse cells rather than make
    // one for each row passed.
    table->scrollToRowAtIndexPath(NSIndexPath{0, 9999}, false);
    driver.runDue();
    EXPECT_NE(table->cellForRowAtIndexPath(NSIndexPath{0, 9999}), nullptr);
    EXPECT_LE(table->cellsMade(), inSight + 2);
}

// The notice page comes from the QxUserShow storyboard. Its text view is not editable and keeps
// text exactly as set, markup and control characters included. Typing after a tap changes nothing.
// "我知道了" calls noticeHiddenBlock with the page itself and leaves the page in place.
TEST_F(NoticeAndSubAccountTest, TheNoticeShowsItsTextLiterallyAndCannotBeEdited) {
    std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName("QxUserShow", sdk::URLEncode::getBundlePath());
    ASSERT_TRUE(storyboard);
    std::shared_ptr<sdk::QxNoticeVC> notice = storyboard->instantiate<sdk::QxNoticeVC>("QxNoticeVC");
    ASSERT_TRUE(notice);
    host->view()->addSubview(notice->loadViewIfNeeded());
    host->addChildViewController(notice);
    auto text = notice->textView.lock();
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isEditable());
    const std::string content = "<script>alert(1)</script>\n\x01\x1b[31m公告";
    text->setText(content);
    EXPECT_EQ(text->text(), content);
    ASSERT_TRUE(driver.tap(*text));
    // The typed text goes to whatever has focus after the tap. Since the text view is not
    // editable, the content stays as set.
    UIApplication::shared().insertText("x");
    EXPECT_EQ(text->text(), content);
    std::vector<sdk::QxNoticeVC*> closed;
    notice->noticeHiddenBlock = [&](sdk::QxNoticeVC& page) { closed.push_back(&page); };
    ASSERT_TRUE(driver.tapText("我知道了")) << driver.lastFailure();
    EXPECT_EQ(closed, std::vector<sdk::QxNoticeVC*>{notice.get()});
    EXPECT_NE(notice->view()->superview(), nullptr) << "the owner removes it";
}

// setName fills the title. Only http and https addresses load, all into the same web view. Other
// schemes are logged and leave the last request unchanged. moreBtn follows setIsShowMore and opens
// the current address outside only when it parses as a URL. The back button removes the page.
TEST_F(NoticeAndSubAccountTest, TheInPanelPageLoadsOnlyWebAddressesAndOpensOnlyURLsOutside) {
    std::shared_ptr<sdk::QxLoginWebView> page = sdk::ViewFromXib<sdk::QxLoginWebView>("QxLoginWebView");
    ASSERT_TRUE(page);
    host->view()->addSubview(page);
    auto web = page->webView.lock();
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->isOpaque());
    page->setName("防沉迷系统详情");
    EXPECT_EQ(page->titleL.lock()->text(), "防沉迷系统详情");
    page->setUrl(serverUrl() + "Agreement/Information2");
    EXPECT_EQ(web->lastRequest()->url, serverUrl() + "Agreement/Information2");
    // Both the start and the failure of the load are logged.
    EXPECT_TRUE(log.contains("开始加载"));
    EXPECT_TRUE(log.contains("加载失败")) << "the stand-in shows no page";
    page->setUrl("https://example.test/second");
    EXPECT_EQ(web->lastRequest()->url, "https://example.test/second") << "the same web view";
    // Each of these three non-web schemes is refused, so the last request stays the second page.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x"}) {
        page->setUrl(refused);
        EXPECT_EQ(web->lastRequest()->url, "https://example.test/second") << refused;
    }
    EXPECT_TRUE(log.contains("not loading a page whose address is not http(s)"));

    page->setIsShowMore(false);
    EXPECT_TRUE(page->moreBtn.lock()->isHidden());
    page->setIsShowMore(true);
    EXPECT_FALSE(page->moreBtn.lock()->isHidden());
    // "abc" does not parse as a URL, so tapping more opens nothing outside.
    page->setUrl("abc");
    size_t opened = driver.openedURLs().size();
    ASSERT_TRUE(driver.tap(*page->moreBtn.lock()));
    EXPECT_EQ(driver.openedURLs().size(), opened) << "not a URL";
    page->setUrl("https://example.test/more");
    opened = driver.openedURLs().size();
    ASSERT_TRUE(driver.tap(*page->moreBtn.lock()));
    EXPECT_EQ(driver.openedURLs().size(), opened + 1);
    // The back button is found by its accessibility id, not by its text.
    ASSERT_TRUE(driver.tap(*driver.byAccessibilityId("Qx_nav_back"))) << driver.lastFailure();
    EXPECT_EQ(page->superview(), nullptr);
}

}  // namespace
}  // namespace velmo::test
