/*
 * Runs the welfare page. viewDidLoad styles the outlet views, lays them out with the starting
 * constants and posts one request. showReply fills the rebate text, the VIP rows behind a fixed
 * header row and the welfare text. It decides from the line and row counts whether each fold
 * button shows, and sets fuliH, fuliBottom, tableViewH and tableViewBottom. layOut turns those
 * constants into frames, stacking the boxes down the scroll view. Both fold buttons change one
 * constant and call layOut again. Outlets are weak, so each step skips views that are gone.
 */
#include "sdk/usercenter/lists/QxWelfareVC.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxWelfareVipCell.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// The box's caption above its contents, and the gaps around the boxes.
constexpr float kCaptionHeight = 40;
// Room kept below the VIP table for its fold button when the table is capped to the page height.
constexpr float kButtonHeight = 30;
constexpr float kGap = 12;

}  // namespace

void QxWelfareVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->layer().setBackgroundColor(UIColor::clearColor());
    setCaptions(*view(), {{WelfareTexts::kRebateCaptionTag, WelfareTexts::kRebateCaption},
                          {WelfareTexts::kWelfareCaptionTag, WelfareTexts::kWelfareCaption},
                          {WelfareTexts::kVipCaptionTag, WelfareTexts::kVipCaption}});
    // Each weak outlet is locked before use; a gone one is skipped.
    if (auto button = fanliBtn.lock()) {
        button->layer().setBorderColor(colorWithHexString(WelfareTexts::kRebateBorder));
        button->setTitle(WelfareTexts::kRebateButton, UIControlStateNormal);
    }
    // For both buttons, not selected means folded (showing kUnfold) and selected means unfolded
    // (showing kFold); the click handlers rely on this.
    for (const auto& fold : {fuliBtn, vipBtn}) {
        if (auto button = fold.lock()) {
            button->setTitle(WelfareTexts::kUnfold, UIControlStateNormal);
            button->setTitle(WelfareTexts::kFold, UIControlStateSelected);
        }
    }
    if (auto box = vipView.lock()) {
        box->layer().setBorderColor(colorWithHexString(WelfareTexts::kVipBorder));
        box->layer().setBorderWidth(1);
    }
    if (auto table = tableView.lock()) {
        // The controller itself supplies the rows and handles row events. dataSource stays empty
        // until showReply.
        table->setDataSource(this);
        table->setTableDelegate(this);
        useRowCell(*table, WelfareTexts::kVipCell);
        table->setRowHeight(WelfareTexts::kVipRowHeight);
    }
    // Folded text and unfolded table until a reply says otherwise.
    if (auto button = vipBtn.lock())
        button->setSelected(true);
    // The first layout uses the zero constants; the reply lays out again.
    layOut();
    loadData();
}

float QxWelfareVC::foldedTextHeight() const {
    auto label = fuliL.lock();
    // Folded height is kFoldedLines times the label's line height, rounded up, e.g. 3 lines of
    // 16.5 points give ceil(49.5) = 50. Without the label it is 0.
    return label ? std::ceil(float(WelfareTexts::kFoldedLines) * label->lineHeight()) : 0;
}

void QxWelfareVC::layOut() {
    if (auto box = fanliView.lock())
        setShadowWithRadius(*box, 10);
    if (auto box = fuliView.lock())
        setShadowWithRadius(*box, 10);
    // No constraint solver: the boxes stack from the constants, as the scene's constraints would.
    float width = view()->bounds().size.width;
    // y runs down the scroll content: each box's top is set to it, then y moves past the box plus
    // kGap.
    float y = kGap;
    // A box ends below its contents: at its button when that shows, else after the scene's gap.
    auto stack = [&](UIView& box, float below, UIView* button, float gap) {
        // `below` is the box's height. Example: a label at 40 with fuliH 60 gives 100; a shown
        // 30-point button moves to 100 and the box becomes 130 tall. With the button hidden and
        // fuliBottom 12, the box is 112.
        if (button && !button->isHidden()) {
            setY(*button, below);
            below = bottom(*button);
        } else {
            below += gap;
        }
        box.setFrame(CGRectMake(box.frame().origin.x, y, box.frame().size.width, below));
        y = bottom(box) + kGap;
    };
    // The rebate box keeps its height; only its top moves.
    if (auto box = fanliView.lock()) {
        setY(*box, y);
        y = bottom(*box) + kGap;
    }
    auto label = fuliL.lock();
    if (auto box = fuliView.lock(); box && label) {
        // The text sits under the caption, as wide as the page less kTextInset and exactly fuliH
        // tall, so a folded text is clipped there.
        label->setFrame(CGRectMake(label->frame().origin.x, kCaptionHeight, width - WelfareTexts::kTextInset, fuliH));
        stack(*box, bottom(*label), fuliBtn.lock().get(), fuliBottom);
    }
    auto table = tableView.lock();
    if (auto box = vipView.lock(); box && table) {
        // Never taller than the page: a long table scrolls inside its box.
        float room = std::max(float(WelfareTexts::kVipRowHeight),
                              view()->bounds().size.height - kCaptionHeight - kButtonHeight);
        // Example with 44-point rows: 10 rows want 440. On a 400-point page the room is 400 − 40 −
        // 30 = 330, so the table is 330 tall and scrolls. The room never drops below one row.
        setHeight(*table, std::min(tableViewH, room));
        setY(*table, kCaptionHeight);
        stack(*box, bottom(*table), vipBtn.lock().get(), tableViewBottom);
    }
    if (auto scroll = scrollView.lock()) {
        scroll->setFrame(view()->bounds());
        // The content ends at the last y, so the scroll view covers every box plus the final gap.
        scroll->setContentSize(CGSize{width, y});
    }
}

void QxWelfareVC::loadData() {
    Value::Dictionary parameters;
    // Only the player's fields are sent. Both answers reach the page through weakly, so they do
    // nothing once it is gone.
    SdkRequest::putPlayer(parameters);
    BVMTmxNetTool::sharedTool().PostWithURLString(
        WelfareTexts::kPath, parameters,
        weakly(*this,
               [](QxWelfareVC& self, const ReplyField& reply) {
                   // A refused reply only shows its refusal on the page; the boxes keep what they
                   // showed.
                   ReplyVerdict verdict = judgeReply(reply);
                   if (!verdict.accepted())
                       return BVMMessage::showMessage(verdict.refusal(), *self.view());
                   self.showReply(ReplyValue::field(reply, "c"));
               }),
        weakly(*this, [](QxWelfareVC& self, const URLError&) {
            // A network failure shows the fixed server-error text and changes nothing else.
            BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
        }));
}

void QxWelfareVC::showReply(const ReplyField& c) {
    showText(fanliL, ReplyValue::text(ReplyValue::field(c, "fanli")).value_or(""));
    // Row 0 is always the header row with the level and top-up captions, and the "vipList" levels
    // follow it. A reply without levels still leaves one row.
    dataSource = {ListRow{{"item1", Value(WelfareTexts::kHeaderLevel)}, {"item2", Value(WelfareTexts::kHeaderTopUp)}}};
    for (ListRow& level : objectRows(ReplyValue::field(c, "vipList"), "VIP levels"))
        dataSource.push_back(std::move(level));
    if (auto label = fuliL.lock()) {
        // The width goes in before the text, so rows and maxHeight are measured at the width
        // layOut will give the label.
        label->w = view()->bounds().size.width - WelfareTexts::kTextInset;
        label->setText(URLEncode::trimmedWhitespaceAndNewlineString(ReplyValue::text(ReplyValue::field(c, "box_content")).value_or("")));
        auto fold = fuliBtn.lock();
        // Text of at most kFoldedLines lines shows whole with its button hidden, e.g. 3 lines
        // against 3. Four or more start folded, with the button shown and not selected.
        if (label->rows < WelfareTexts::kFoldedLines + 1) {
            fuliH = float(label->maxHeight);
            fuliBottom = WelfareTexts::kTextBottom;
            if (fold)
                fold->setHidden(true);
        } else {
            fuliH = foldedTextHeight();
            if (fold) {
                fold->setHidden(false);
                fold->setSelected(false);
            }
        }
    }
    size_t rows = dataSource.size();
    // Full height, header row included: 1 header plus 5 levels at 44 points gives 264.
    tableViewH = float(rows) * WelfareTexts::kVipRowHeight;
    if (auto more = vipBtn.lock()) {
        // With fewer rows than kVipRowsFolded, the button hides and the box ends at the table.
        // Otherwise it shows selected, so the table starts unfolded with every row.
        if (rows < size_t(WelfareTexts::kVipRowsFolded)) {
            tableViewBottom = 0;
            more->setHidden(true);
        } else {
            more->setHidden(false);
            more->setSelected(true);
        }
    }
    // Layout runs before the reload, so the table already has its new height when it reloads.
    layOut();
    if (auto table = tableView.lock())
        table->reloadData();
}

void QxWelfareVC::doFanliBtnClick(UIControl&) {
    if (UITabBarController* tabs = tabBarController())
        tabs->setSelectedIndex(size_t(WelfareTexts::kServiceTab));
}

void QxWelfareVC::showFuliOrClose(UIControl& button) {
    button.setSelected(!button.isSelected());
    auto label = fuliL.lock();
    // Unfolded shows the label's full height. Folded, or a gone label, uses foldedTextHeight.
    fuliH = button.isSelected() && label ? float(label->maxHeight) : foldedTextHeight();
    layOut();
}

void QxWelfareVC::doVipBtnClick(UIControl& button) {
    button.setSelected(!button.isSelected());
    // Unfolded shows every row; folded shows kVipRowsFolded rows, the header counted. layOut still
    // caps either height at the page.
    tableViewH = button.isSelected() ? float(dataSource.size()) * WelfareTexts::kVipRowHeight
                                     : float(WelfareTexts::kVipRowsFolded) * WelfareTexts::kVipRowHeight;
    layOut();
}

void QxWelfareVC::configureCell(UITableViewCell& cell, const ListRow& row, size_t index) {
    if (auto* level = layoutViewAs<QxWelfareVipCell>(&cell)) {
        // Index 0 is the header row that showReply puts first.
        level->setIsFirst(index == 0);
        level->setDic(row);
    }
}

void QxWelfareVC::registerLayoutClass() {
    // Binds each outlet, constraint constant and button action to its member by the name given,
    // under the class name "QxWelfareVC".
    UILayoutRegistry::shared()
        .registerController<QxWelfareVC>("QxWelfareVC", "UIViewController")
        .outlet("scrollView", &QxWelfareVC::scrollView)
        .outlet("fanliView", &QxWelfareVC::fanliView)
        .outlet("fanliL", &QxWelfareVC::fanliL)
        .outlet("fanliBtn", &QxWelfareVC::fanliBtn)
        .outlet("fuliView", &QxWelfareVC::fuliView)
        .outlet("fuliL", &QxWelfareVC::fuliL)
        .outlet("fuliBtn", &QxWelfareVC::fuliBtn)
        .outlet("vipView", &QxWelfareVC::vipView)
        .outlet("tableView", &QxWelfareVC::tableView)
        .outlet("vipBtn", &QxWelfareVC::vipBtn)
        .constant("fuliH", &QxWelfareVC::fuliH)
        .constant("fuliBottom", &QxWelfareVC::fuliBottom)
        .constant("tableViewH", &QxWelfareVC::tableViewH)
        .constant("tableViewBottom", &QxWelfareVC::tableViewBottom)
        .action("doFanliBtnClick", &QxWelfareVC::doFanliBtnClick)
        .action("showFuliOrClose", &QxWelfareVC::showFuliOrClose)
        .action("doVipBtnClick", &QxWelfareVC::doVipBtnClick);
}

}  // namespace velmo::sdk
