/*
 * Sub-account list for the login panel, acting as its own table data source and delegate. loadData
 * fills rows from the list reply, and addSub asks a dialog for a name and posts it. A row tap
 * posts a login log before loginBlock gets the chosen model. rows is the state shared by these
 * paths and the table callbacks; showRows replaces it and reloads the table. Alerts and the add
 * dialog need myVC set, or they do nothing.
 */
#include "sdk/account/QxSubView.h"

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UIProgressHUD.h"
#include "sdk/account/QxSubViewCell.h"
#include "sdk/account/SubAccountTexts.h"
#include "sdk/account/SubNameDialog.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

void QxSubView::awakeFromNib() {
    auto table = tableView.lock();
    if (!table)
        return;
    // The table background is cleared so the view behind shows, and the cell layout is registered
    // under the same identifier that cellForRowAtIndexPath dequeues with.
    table->layer().setBackgroundColor(UIColor::clearColor());
    table->registerNib(SubAccountTexts::kCellIdentifier, layoutPathOf(SubAccountTexts::kCellIdentifier));
    table->setRowHeight(SubAccountTexts::kRowHeight);
    // The table gets this view as data source and delegate, so row counts and cells come from
    // rows.
    table->setDataSource(this);
    table->setTableDelegate(this);
}

Value::Dictionary QxSubView::listParameters() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // Platform is always sent as ios; the other keys come from shared state: user name as z, game
    // id as c, channel id as e, app id as f.
    Value::Dictionary parameters{{"t", Value("ios")}};
    SdkRequest::put(parameters, "z", vale->userName());
    SdkRequest::put(parameters, "c", vale->gameID());
    SdkRequest::put(parameters, "e", vale->chanelid());
    SdkRequest::put(parameters, "f", vale->appID());
    return parameters;
}

void QxSubView::showRows(const ReplyField& data) {
    // doLogout passes an empty field here to clear the rows.
    rows = QxSubViewModel::modelsFrom(data);
    if (auto table = tableView.lock())
        table->reloadData();
}

void QxSubView::loadData() {
    if (auto label = nameL.lock())
        label->setText(ShareVale::sharedInstance()->userName().value_or(""));
    NetWorkManager::sharedInstance().PostCouponURL(
        SubAccountTexts::kListPath, listParameters(),
        weakly(*this,
               [](QxSubView& self, const ReplyField& reply) {
                   // A reply that is no object is answered as a failed transfer: nothing changes.
                   if (!replyObject(reply))
                       return;
                   ReplyField data = ReplyValue::field(reply, "data");
                   auto icon = self.iconView.lock();
                   // Only a non-empty data list counts as success: the icon loads from headimage,
                   // with the no-picture image as fallback, and the rows are replaced.
                   if (data && data->array() && !data->array()->empty()) {
                       if (icon)
                           setGameIconWithUrlStr(icon, ReplyValue::text(ReplyValue::field(reply, "headimage")).value_or(""),
                                                 SharedTexts::kNoPicture);
                       self.showRows(data);
                       return;
                   }
                   // An empty or missing list keeps the old rows, shows the no-picture icon and
                   // the server's msg text.
                   if (icon)
                       icon->setImage(sdkImageNamed(SharedTexts::kNoPicture));
                   BVMMessage::showMessage(ReplyValue::text(ReplyValue::field(reply, "msg")), self);
               }),
        [](const URLError&) {});
}

void QxSubView::addSub() {
    auto presenter = myVC.lock();
    if (!presenter)
        return;
    // The dialog is presented by myVC over this view, and the chosen name comes back to
    // addSubNameWithName.
    presentSubNameDialog(*presenter, SubAccountTexts::kAddTitle, std::static_pointer_cast<UIView>(shared_from_this()),
                         weakly(*this, [](QxSubView& self, const std::string& name) { self.addSubNameWithName(name); }));
}

void QxSubView::addSubNameWithName(const std::string& name) {
    UIProgressHUD::showHUDAddedTo(*this, true);
    Value::Dictionary parameters = listParameters();
    // The add request is the list request plus the new name under x.
    parameters["x"] = Value(name);
    NetWorkManager::sharedInstance().PostCouponURL(
        SubAccountTexts::kAddPath, parameters,
        weakly(*this,
               [](QxSubView& self, const ReplyField& reply) {
                   UIProgressHUD::hideHUDForView(self, true);
                   // Success needs an object reply whose code is 1, and the returned data then
                   // replaces the rows. A failure shows msg, or the generic server error for a
                   // non-object reply.
                   if (replyObject(reply) && ReplyValue::intValue(ReplyValue::field(reply, "code")) == 1)
                       self.showRows(ReplyValue::field(reply, "data"));
                   else
                       BVMMessage::showMessage(replyObject(reply) ? ReplyValue::text(ReplyValue::field(reply, "msg"))
                                                                  : OptionalText(SdkRequest::kServerError));
               }),
        weakly(*this, [](QxSubView& self, const URLError&) { UIProgressHUD::hideHUDForView(self, true); }));
}

void QxSubView::checkLoginDataWithModel(const QxSubViewModel& model) {
    UIProgressHUD::showHUDAddedTo(*this, true);
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // Version is always sent; the rest identify the account, channel, game, chosen sub-account
    // (xh), device and advertising identifier.
    Value::Dictionary parameters{{"version", Value(SdkApiPathTable::kVersion)}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "cpsId", vale->chanelid());
    SdkRequest::put(parameters, "gid", vale->gameID());
    SdkRequest::put(parameters, "xh", model.username);
    SdkRequest::put(parameters, "login_device", vale->phoneType());
    SdkRequest::put(parameters, "imeil", SdkRequest::advertisingIdentifier());
    // Shared by the non-object reply and the transfer error: both hide the progress view and show
    // the generic server error.
    auto failed = [](QxSubView& self) {
        UIProgressHUD::hideHUDForView(self, true);
        BVMMessage::showMessage(std::string(SdkRequest::kServerError), self);
    };
    BVMTmxNetTool::sharedTool().PostWithURLString(
        SubAccountTexts::kLoginLogPath, parameters,
        weakly(*this,
               [model, failed](QxSubView& self, const ReplyField& reply) {
                   if (!replyObject(reply))
                       return failed(self);
                   UIProgressHUD::hideHUDForView(self, true);
                   // A positive a field hands the model to loginBlock; zero or below shows the
                   // refusal alert with the b text.
                   if (ReplyValue::intValue(ReplyValue::field(reply, "a")) > 0)
                       callBlock(self.loginBlock, model);
                   else
                       self.showAlterWithTitle(ReplyValue::text(ReplyValue::field(reply, "b")));
               }),
        weakly(*this, [failed](QxSubView& self, const URLError&) { failed(self); }));
}

void QxSubView::showAlterWithTitle(const OptionalText& text) {
    auto presenter = myVC.lock();
    if (!presenter)
        return;
    std::shared_ptr<UIAlertController> alert =
        UIAlertController::alertControllerWithTitle(SubAccountTexts::kRefusedTitle, text.value_or(""));
    // The only action is OK, and it logs out: the list empties and the view leaves its superview.
    alert->addAction(UIAlertAction{SharedTexts::kOK, UIAlertActionStyle::Default,
                                   weakly(*this, [](QxSubView& self, const UIAlertAction&) { self.doLogout(); })});
    presenter->presentViewController(alert, true);
}

void QxSubView::doLogout() {
    std::shared_ptr<UIView> keep = shared_from_this();
    showRows(ReplyField());
    removeFromSuperview();
}

int QxSubView::numberOfRowsInSection(UITableView&, int) { return int(rows.size()); }

std::shared_ptr<UITableViewCell> QxSubView::cellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(SubAccountTexts::kCellIdentifier, path);
    // An out-of-range row still returns the dequeued cell, just without filling it.
    if (path.row < 0 || size_t(path.row) >= rows.size())
        return cell;
    const QxSubViewModel& row = rows[size_t(path.row)];
    // The registry made the cell from its layout, whose class is QxSubViewCell.
    if (UILayoutRegistry::shared().isKindOf(cell->layoutClassName(), layoutTypeTag<QxSubViewCell>())) {
        // The class check above makes this cast valid; cells of another class are returned
        // unfilled.
        auto& sub = static_cast<QxSubViewCell&>(*cell);
        if (auto label = sub.nameL.lock())
            label->setText(row.nickname.value_or(""));
        if (auto label = sub.lastL.lock())
            label->setHidden(!isUsedLast(row.lasttime));
    }
    return cell;
}

void QxSubView::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= rows.size())
        return;
    // The nickname goes to shared state before the log request, whatever the server then answers.
    QxSubViewModel row = rows[size_t(path.row)];
    ShareVale::sharedInstance()->xiaohao_nickName = row.nickname;
    checkLoginDataWithModel(row);
}

void QxSubView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSubView>("QxSubView", "UIView")
        .outlet("tableView", &QxSubView::tableView)
        .outlet("nameL", &QxSubView::nameL)
        .outlet("iconView", &QxSubView::iconView)
        .action("addSub", &QxSubView::addSub)
        .awakeFromNib(&QxSubView::awakeFromNib);
}

}  // namespace velmo::sdk
