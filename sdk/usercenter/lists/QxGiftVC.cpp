/*
 * Shows the game's gift packs in a table inside a shadowed card, filtered by three type buttons.
 * viewDidLoad captions the buttons, selects oneBtn, wires the table and loads. Each type tap moves
 * the highlight and reloads. loadData posts the type, the game and the user, and a generation
 * counter lets only the newest reply change the list. The table's height follows the row count,
 * capped by the card, and each cell calls loadData again after a successful receive.
 */
#include "sdk/usercenter/lists/QxGiftVC.h"

#include <algorithm>

#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxGiftCell.h"

namespace velmo::sdk {

using namespace platform;

void QxGiftVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->layer().setBackgroundColor(UIColor::clearColor());
    // Each type's caption goes to the button with its tag inside btnsView; a tag that is missing
    // is skipped.
    if (auto buttons = btnsView.lock()) {
        for (const GiftTexts::Type& type : GiftTexts::kTypes) {
            if (auto* button = layoutViewAs<UIButton>(buttons->viewWithTag(type.tag)))
                button->setTitle(type.caption, UIControlStateNormal);
        }
    }
    if (auto first = oneBtn.lock()) {
        // nowBtn is a plain pointer to the view oneBtn holds; loadData reads its tag for "lx".
        nowBtn = first.get();
        first->setSelected(true);
        first->layer().setBackgroundColor(colorWithHexString(GiftTexts::kBrand));
    }
    if (auto table = tableView.lock()) {
        // The controller is both the data source and the delegate, so the rows come from
        // dataSource.
        table->setDataSource(this);
        table->setTableDelegate(this);
        useRowCell(*table, GiftTexts::kCell);
        table->setRowHeight(GiftTexts::kRowHeight);
    }
    layOut();
    loadData();
}

void QxGiftVC::layOut() {
    auto card = giftView.lock();
    auto table = tableView.lock();
    if (card)
        setShadowWithRadius(*card, 10);
    if (card && table) {
        // Never taller than the card has room for: a long list scrolls inside it.
        float room = std::max(0.0f, card->bounds().size.height - table->frame().origin.y);
        setHeight(*table, std::min(tableViewH, room));
    }
}

void QxGiftVC::doBtnClick(UIControl& control) {
    auto* button = static_cast<UIButton*>(&control);
    // Tapping the type already selected sends no request.
    if (button == nowBtn)
        return;
    button->layer().setBackgroundColor(colorWithHexString(GiftTexts::kBrand));
    button->setSelected(true);
    if (nowBtn) {
        nowBtn->layer().setBackgroundColor(UIColor::clearColor());
        nowBtn->setSelected(false);
    }
    nowBtn = button;
    // The old rows stay on screen until the new type's reply arrives.
    loadData();
}

void QxGiftVC::loadData() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // lx is the selected tag minus the first type's: tag 12 sends 2, and with no button selected
    // it sends 0.
    Value::Dictionary parameters{{"lx", Value(int64_t(nowBtn ? nowBtn->tag() - GiftTexts::kTypes[0].tag : 0))}};
    SdkRequest::put(parameters, "appid", vale->appID());
    SdkRequest::put(parameters, "gid", vale->gameID());
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "xiaohao_id", vale->xiaohao_id);
    // Each request takes the next generation, and a reply whose number is no longer current is
    // dropped. Example: tapping 11 then 12 sends generations 1 then 2, so a late reply to 1 is
    // ignored.
    uint64_t sent = ++generation;
    BVMTmxNetTool::sharedTool().PostWithURLString(
        GiftTexts::kListPath, parameters,
        weakly(*this,
               [sent](QxGiftVC& self, const ReplyField& reply) {
                   if (sent != self.generation)
                       return;
                   if (!reply || !reply->array()) {
                       // An error object or anything else in place of the list: the rows stay,
                       // and the refusal says the object's message or "服务器错误".
                       BVMMessage::showMessage(judgeReply(reply).refusal(), *self.view());
                       return;
                   }
                   self.dataSource = objectRows(reply, "gifts");
                   // Five rows make 600 points; layOut then caps this by the card.
                   self.tableViewH = float(self.dataSource.size()) * GiftTexts::kRowHeight;
                   self.layOut();
                   if (auto table = self.tableView.lock())
                       table->reloadData();
               }),
        weakly(*this, [sent](QxGiftVC& self, const URLError&) {
            // A failure of a superseded request shows nothing.
            if (sent == self.generation)
                BVMMessage::showMessage(std::string(SdkRequest::kServerError), *self.view());
        }));
}

void QxGiftVC::configureCell(UITableViewCell& cell, const ListRow& row, size_t) {
    if (auto* gift = layoutViewAs<QxGiftCell>(&cell)) {
        gift->setDic(row);
        // Set again each time a cell is configured, so a reused cell still reloads this list.
        gift->doRefrsh = weakly(*this, [](QxGiftVC& self) { self.loadData(); });
    }
}

void QxGiftVC::registerLayoutClass() {
    // The outlet, constant and action names must match the layout file's, or the member stays
    // unset.
    UILayoutRegistry::shared()
        .registerController<QxGiftVC>("QxGiftVC", "UIViewController")
        .outlet("giftView", &QxGiftVC::giftView)
        .outlet("btnsView", &QxGiftVC::btnsView)
        .outlet("oneBtn", &QxGiftVC::oneBtn)
        .outlet("tableView", &QxGiftVC::tableView)
        .constant("tableViewH", &QxGiftVC::tableViewH)
        .action("doBtnClick", &QxGiftVC::doBtnClick);
}

}  // namespace velmo::sdk
