// Sub-account management (the list with rows that unfold, adding and renaming with the 1 to 8
// character rule, each followed by the list again) and the phone-binding form (its checks in
// order, the code request whatever the number, the masked number handed back).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UserCentreFixture.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UICountdownButton.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/QxSuBangView.h"
#include "sdk/usercenter/QxSuSubNameVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

// Builds one row as the list reply carries it. Only the username and nickname vary; the role,
// level, zone and last-time fields are the same for every row.
Value subAccount(const char* username, const char* nickname) {
    return Value(Dict{{"username", Value(username)}, {"nickname", Value(nickname)}, {"rolename", Value("剑客")},
                      {"rolelevel", Value("52")}, {"zonename", Value("一区")}, {"lasttime", Value("2024-05-01 10:00")}});
}

// Wraps rows in the list reply shape these tests use, with the rows under "c".
// TheListAndItsBadReplies varies the other keys to get the refused, empty and dropped cases.
Value list(Array rows) { return Value(Dict{{"a", Value(1)}, {"b", Value("ok")}, {"c", Value(std::move(rows))}}); }

class SubAccountTest : public UserCentreFixture {
protected:
    // Sets firstList as the reply to the list request before the page is built, because the page
    // asks for its list as it loads. Advancing 0.2 seconds lets that reply arrive and fill the
    // table.
    std::shared_ptr<sdk::QxSuSubNameVC> open(Value firstList) {
        setReplies({{"Sdkhome/myxiaohao", firstList}});
        page = sdk::tabBarScene<sdk::QxSuSubNameVC>("QxSuSubNameVC");
        EXPECT_TRUE(page);
        if (page) {
            showInNavigation(page);
            driver.advance(0.2);
        }
        return page;
    }
    // Reads the nicknames from the page's data source, so it shows what the page parsed from the
    // reply rather than what the table draws. A row without a nickname reads as "(null)".
    std::vector<std::string> nicknames() const {
        std::vector<std::string> out;
        for (const auto& model : page->dataSource)
            out.push_back(model->nickname.value_or("(null)"));
        return out;
    }
    // Types the name into the dialog of that title and confirms it.
    void answerDialog(const char* title, const std::string& name) {
        // Finds the alert by its title, so a dialog that never opened fails here rather than at
        // the button tap.
        UIAlertController* alert = UIAlertController::presentedAlertWithTitle(title);
        ASSERT_NE(alert, nullptr) << title;
        // An empty name types nothing, so the empty-name case confirms the field exactly as the
        // dialog opened it.
        if (!name.empty()) {
            ASSERT_TRUE(driver.type(*alert->textField(), name)) << driver.lastFailure();
        }
        ASSERT_TRUE(driver.tapAlertButton("确认")) << driver.lastFailure();
        // 0.3 seconds covers the add or edit request and, when that succeeds, the list request
        // that follows it.
        driver.advance(0.3);
    }
    std::shared_ptr<sdk::QxSuSubNameVC> page;
};

TEST_F(SubAccountTest, TheListAndItsBadReplies) {
    // The middle entry is a bare string, not a dictionary. The page drops it and keeps the other
    // two rows in reply order.
    open(list({subAccount("xh_1", "主号"), Value("not a row"), subAccount("xh_2", "小号二")}));
    EXPECT_EQ(page->navigationItem().title, "小号管理");
    EXPECT_EQ(nicknames(), (std::vector<std::string>{"主号", "小号二"}));
    // The header shows the account name; the same "player01" is sent as "z" with every added name.
    EXPECT_EQ(page->nameL.lock()->text(), "player01");
    UITableView& table = *page->tableView.lock();
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    std::vector<Value> sent = requestsTo("Sdkhome/myxiaohao");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(textOf(field(sent[0], "gid")), "1001");

    struct Case {
        const char* what;
        Value reply;
        std::vector<std::string> rows;
        const char* toast;
    };
    // The cases run in order against the same page. The refusal comes first, so the rows it must
    // leave are the two from the opening list.
    const Case cases[] = {
        {"refused: the list stays, nothing said", Value(Dict{{"a", Value(0)}, {"b", Value("稍后")}}), {"主号", "小号二"}, ""},
        {"\"c\" no list: no rows", Value(Dict{{"a", Value(1)}, {"c", Value(Dict{})}}), {}, ""},
        {"dropped", Value(Dict{{"drop", Value(true)}}), {}, "服务器错误"},
    };
    for (const Case& c : cases) {
        // The toast count is taken before each reload, so a silent case can prove it added none.
        // lastToast alone would still show an earlier toast.
        size_t toasts = driver.toasts().size();
        setReplies({{"Sdkhome/myxiaohao", c.reply}});
        page->loadData();
        driver.advance(0.2);
        EXPECT_EQ(nicknames(), c.rows) << c.what;
        // An empty toast string marks the cases where nothing may be said.
        if (*c.toast) {
            EXPECT_EQ(lastToast(), c.toast) << c.what;
        } else {
            EXPECT_EQ(driver.toasts().size(), toasts) << c.what;
        }
    }
}

// A bundle without the row's layout file: the list's rows are empty rows, and one line says why.
TEST_F(SubAccountTest, AMissingRowLayoutGivesEmptyRows) {
    // Removes the row's layout file before the page opens, so every cell is built without it. The
    // remove must succeed, or the test proves nothing.
    std::string file = bundlePath() + "/VaVAV.bundle/QxSuSuNameCell.layout.json";
    ASSERT_EQ(std::remove(file.c_str()), 0);
    open(list({subAccount("xh_1", "主号"), subAccount("xh_2", "小号二")}));
    UITableView& table = *page->tableView.lock();
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    ASSERT_FALSE(table.visibleCells().empty());
    for (UITableViewCell* cell : table.visibleCells())
        EXPECT_TRUE(cell->contentView().subviews().empty()) << "an empty row";
    // One log line names the missing layout even though two rows are drawn, so the failure is
    // reported once, not once per cell.
    EXPECT_EQ(log.count("QxSuSuNameCell"), 1u);
}

TEST_F(SubAccountTest, NamesOfOneToEightCharactersAreSentAndTheListComesAgain) {
    open(list({subAccount("xh_1", "主号")}));
    struct Case {
        const char* name;
        bool sent;
    };
    // Length counts characters, not bytes. Eight CJK characters (24 UTF-8 bytes) pass and nine
    // fail. Eight spaces pass because blanks are not trimmed. Nine ASCII letters fail like nine
    // CJK characters, and an empty name fails.
    const Case cases[] = {{"一二三四五六七八", true}, {"一二三四五六七八九", false}, {"", false}, {"        ", true}, {"abcdefghi", false}};
    // Holds how many add requests have gone out so far, so each case expects exactly one new
    // request or none. For example, after the eight-character case it is 1, and the nine-character
    // case still expects 1.
    size_t adds = 0;
    for (const Case& c : cases) {
        // Both replies are reset for each case, so the list that follows an add carries this
        // case's name as its second row.
        setReplies({{"loginxiao/addxiaohao", Value(Dict{{"code", Value(1)}, {"msg", Value("ok")}})},
                    {"Sdkhome/myxiaohao", list({subAccount("xh_1", "主号"), subAccount("xh_9", c.name)})}});
        size_t lists = requestsTo("Sdkhome/myxiaohao").size();
        page->addSubName();
        driver.advance(0.3);
        answerDialog("添加新小号", c.name);
        std::vector<Value> sent = requestsTo("loginxiao/addxiaohao");
        ASSERT_EQ(sent.size(), adds + (c.sent ? 1 : 0)) << "\"" << c.name << "\"";
        if (c.sent) {
            EXPECT_EQ(textOf(field(sent.back(), "x")), c.name);
            EXPECT_EQ(textOf(field(sent.back(), "z")), "player01");
            // A successful add fetches the whole list again rather than appending a row locally.
            // dataSource then holds that reply's two rows.
            EXPECT_EQ(requestsTo("Sdkhome/myxiaohao").size(), lists + 1) << "the whole list again";
            EXPECT_EQ(page->dataSource.size(), 2u);
        } else {
            // A rejected name never reaches the server, and the page gives this toast instead.
            EXPECT_EQ(lastToast(), "请输入有效字符") << "\"" << c.name << "\"";
        }
        adds = sent.size();
    }
    // A reply with "code" 0 makes the page show its own wording, which differs from the reply's
    // "msg" text.
    setReplies({{"loginxiao/addxiaohao", Value(Dict{{"code", Value(0)}, {"msg", Value("名称已存在")}})}});
    page->addSubName();
    driver.advance(0.3);
    answerDialog("添加新小号", "重名");
    EXPECT_EQ(lastToast(), "小号名称已存在");
}

TEST_F(SubAccountTest, RenamingTheTappedRow) {
    open(list({subAccount("xh_1", "主号"), subAccount("xh_2", "小号二")}));
    setReplies({{"Sdkhome/editxiaohao", Value(Dict{{"a", Value(1)}, {"b", Value("ok")}})},
                {"Sdkhome/myxiaohao", list({subAccount("xh_1", "主号"), subAccount("xh_2", "新名字")})}});
    // A tap on the row's card, at its name, as a player taps it: the card hands it to the row.
    ASSERT_TRUE(driver.tapOn("小号二")) << driver.lastFailure();
    driver.advance(0.3);
    EXPECT_EQ(driver.alerts().back(), "修改小号昵称");
    answerDialog("修改小号昵称", "新名字");
    std::vector<Value> sent = requestsTo("Sdkhome/editxiaohao");
    ASSERT_EQ(sent.size(), 1u);
    // The edit request names the row by its username "xh_2", not by the nickname shown on it.
    EXPECT_EQ(textOf(field(sent[0], "xiaohao")), "xh_2");
    EXPECT_EQ(textOf(field(sent[0], "nickname")), "新名字");
    // The new name comes from the list fetched again after the edit.
    EXPECT_EQ(nicknames(), (std::vector<std::string>{"主号", "新名字"}));

    // In the refused round, the toast repeats the reply's text word for word.
    setReplies({{"Sdkhome/editxiaohao", Value(Dict{{"a", Value(0)}, {"b", Value("昵称不可用")}})}});
    // Selects row 0 through the table rather than by tapping the card; both ways open the same
    // rename dialog.
    ASSERT_TRUE(driver.tapRow(*page->tableView.lock(), NSIndexPath::indexPathForRow(0, 0))) << driver.lastFailure();
    driver.advance(0.3);
    answerDialog("修改小号昵称", "x");
    EXPECT_EQ(lastToast(), "昵称不可用");
    // After the dialog closes, no row stays selected; (-1, -1) is the empty index path here.
    EXPECT_EQ(page->tableView.lock()->indexPathForSelectedRow(), (NSIndexPath{-1, -1})) << "no row left grey";
}

// Both dialogs show "取消" on the left and "确认" on the right, as their actions were added; a tap
// on the left one sends nothing, a tap on the right one sends the name.
TEST_F(SubAccountTest, TheDialogsShowCancelOnTheLeftAndConfirmOnTheRight) {
    open(list({subAccount("xh_1", "主号"), subAccount("xh_2", "小号二")}));
    setReplies({{"loginxiao/addxiaohao", Value(Dict{{"code", Value(1)}, {"msg", Value("ok")}})},
                {"Sdkhome/editxiaohao", Value(Dict{{"a", Value(1)}, {"b", Value("ok")}})}});
    struct Case {
        const char* title;
        const char* path;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"添加新小号", "loginxiao/addxiaohao", [&] { page->addSubName(); }},
        {"修改小号昵称", "Sdkhome/editxiaohao", [&] { ASSERT_TRUE(driver.tapOn("小号二")) << driver.lastFailure(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Side 0 taps the left button and side 1 the right. The same number is the count of
        // requests the tap must add.
        for (int side = 0; side < 2; ++side) {
            c.open();
            driver.advance(0.3);
            UIAlertController* alert = UIAlertController::presentedAlertWithTitle(c.title);
            ASSERT_NE(alert, nullptr);
            ASSERT_TRUE(driver.type(*alert->textField(), "新名字")) << driver.lastFailure();
            // The buttons of the card (the controls but its field), left to right.
            std::vector<UIView*> buttons;
            // The card is the alert view's first subview. Its controls other than the text field
            // are taken as its buttons.
            for (const std::shared_ptr<UIView>& v : alert->view()->subviews().front()->subviews())
                if (v->keepsTapsFromRecognizers() && v != alert->textField())
                    buttons.push_back(v.get());
            // Sorting by x gives left-to-right order, whatever order the subviews were added in.
            std::sort(buttons.begin(), buttons.end(),
                      [](UIView* a, UIView* b) { return a->frame().origin.x < b->frame().origin.x; });
            ASSERT_EQ(buttons.size(), 2u);
            EXPECT_EQ(buttons[0]->accessibilityLabel(), "取消");
            EXPECT_EQ(buttons[1]->accessibilityLabel(), "确认");
            EXPECT_EQ(buttons[0]->frame().origin.y, buttons[1]->frame().origin.y) << "side by side";
            size_t sent = requestsTo(c.path).size();
            ASSERT_TRUE(driver.tap(*buttons[size_t(side)])) << driver.lastFailure();
            driver.advance(0.3);
            // Either button closes the dialog.
            EXPECT_EQ(UIAlertController::presentedAlertWithTitle(c.title), nullptr);
            EXPECT_EQ(requestsTo(c.path).size(), sent + size_t(side)) << (side ? "确认" : "取消");
        }
    }
}

// The bordered box stands 15 points in from each side of its 375-point row, 5 above and below,
// folded and unfolded (it grew by the layout's size over the kit's first cell size before); the
// unfolded row's details end inside it.
TEST_F(SubAccountTest, UnfoldingARowChangesOnlyItsHeight) {
    open(list({subAccount("xh_1", "主号"), subAccount("xh_2", "小号二")}));
    UITableView& table = *page->tableView.lock();
    // A folded row is 66 points: the 56-point box plus 5 above and 5 below, as the frame check
    // below shows.
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 66);
    auto row = [&] {
        return static_cast<sdk::QxSuSuNameCell*>(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    };
    EXPECT_EQ(row()->bgView.lock()->frame(), CGRectMake(15, 5, 345, 56));
    // The row's btn toggles unfolding. The state is kept in the model's isShow, not in the cell.
    ASSERT_TRUE(driver.tap(*row()->btn.lock())) << driver.lastFailure();
    driver.advance(0.1);
    // An unfolded row is 96 points (86 + 5 + 5). Row 1 stays at 66, so only the tapped row
    // changes.
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 96);
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 66);
    EXPECT_TRUE(page->dataSource[0]->isShow);
    // The cell spans the full 375 points, which leaves 375 − 2 × 15 = 345 for the box.
    EXPECT_EQ(row()->frame().size.width, 375);
    EXPECT_EQ(row()->bgView.lock()->frame(), CGRectMake(15, 5, 345, 86));
    // The details' last line stands clear of the box's border, not on it.
    UILabel& lastLine = *row()->serverL.lock();
    // Requires at least 5 points between the last label and the box's bottom edge.
    EXPECT_LE(lastLine.convertRectToWindow(lastLine.bounds()).maxY(),
              row()->bgView.lock()->convertRectToWindow(row()->bgView.lock()->bounds()).maxY() - 5);
    ASSERT_TRUE(driver.tap(*row()->btn.lock())) << driver.lastFailure();
    driver.advance(0.1);
    // A second tap folds the row back to 66.
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 66);
}

class BindingTest : public UserCentreFixture {
protected:
    void SetUp() override {
        UserCentreFixture::SetUp();
        // A full-screen cover on the game's view holds the form. The success test expects both to
        // leave the view tree together.
        cover = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
        game->addSubview(cover);
        form = sdk::ViewFromXib<sdk::QxSuBangView>("QxSuBangView");
        ASSERT_TRUE(form);
        cover->addSubview(form);
        // Runs the work already due, so the form is settled before a test fills it in.
        driver.runDue();
    }
    std::shared_ptr<UIView> cover;
    std::shared_ptr<sdk::QxSuBangView> form;
};

TEST_F(BindingTest, ChecksInOrderAndNothingSentUntilBothPass) {
    struct Case {
        const char* phone;
        const char* code;
        const char* toast;
    };
    // The phone is checked first: 10 digits, 12 digits and empty all fail on the number. Only the
    // 11-digit number reaches the code check, where an empty code fails.
    const Case cases[] = {
        {"1381234567", "2468", "请输入正确的手机号"},
        {"138123456789", "2468", "请输入正确的手机号"},
        {"", "", "请输入正确的手机号"},
        {"13812345678", "", "请输入验证码"},
    };
    for (const Case& c : cases) {
        // Each case refills both fields, so no case inherits the previous case's text.
        fill(form->numF, c.phone);
        fill(form->codeF, c.code);
        tapIn(*form, "确认绑定");
        EXPECT_EQ(lastToast(), c.toast) << c.phone << " / " << c.code;
    }
    // No case sent a binding request, and the form is still on its cover.
    EXPECT_TRUE(requestsTo("Sdkhome/bdtel").empty());
    EXPECT_EQ(form->superview(), cover.get());
}

TEST_F(BindingTest, TheCodeIsAskedForWhateverTheNumberHolds) {
    // The code request goes out even with an empty number, and the server's reply decides what is
    // said.
    setReplies({{"Sdkhome/yzm", Value(Dict{{"a", Value(0)}, {"b", Value("手机号格式错误")}})}});
    fill(form->numF, "");
    UICountdownButton& button = *form->codeBtn.lock();
    ASSERT_TRUE(driver.tap(button));
    driver.advance(0.3);
    std::vector<Value> sent = requestsTo("Sdkhome/yzm");
    ASSERT_EQ(sent.size(), 1u);
    // A refused code request leaves the button enabled with its first title, so no countdown has
    // started.
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.currentTitle(), "获取验证码");
    EXPECT_EQ(lastToast(), "手机号格式错误");
}

TEST_F(BindingTest, APassedBindingHandsBackTheMaskedNumberAndGoesWithItsCover) {
    // The two replies are used in order: the first attempt is refused and the second passes.
    setReplies({{"Sdkhome/bdtel", Value(Array{Value(Dict{{"a", Value(0)}, {"b", Value("验证码错误")}}),
                                              Value(Dict{{"a", Value(1)}, {"b", Value("ok")}})})}});
    std::vector<std::string> handed;
    form->backBlock = [&](const std::string& masked) { handed.push_back(masked); };
    fill(form->numF, "13812345678");
    fill(form->codeF, "2468");
    tapIn(*form, "确认绑定");
    driver.advance(0.2);
    EXPECT_EQ(lastToast(), "验证码错误");
    EXPECT_EQ(form->superview(), cover.get()) << "refused: it stays";
    tapIn(*form, "确认绑定");
    driver.advance(0.2);
    // Masking keeps the first three and last four characters: "13812345678" becomes "138" + "****"
    // + "5678".
    EXPECT_EQ(handed, std::vector<std::string>{"138****5678"});
    // On success the form and its cover both leave the view tree, and both fields are emptied.
    EXPECT_EQ(form->superview(), nullptr);
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_EQ(form->numF.lock()->text(), "");
    EXPECT_EQ(form->codeF.lock()->text(), "");
    // Masking counts characters, not bytes. The full-width last digit is multi-byte in UTF-8 but
    // is kept whole among the last four characters.
    EXPECT_EQ(sdk::QxSuBangView::maskedPhone("1381234567８"), "138****567８");
}

}  // namespace
}  // namespace velmo::test
