/*
 * Manages the sub-account list. `loadData` fetches the list and replaces `dataSource` with a model
 * per reply row, and the table reads `dataSource` for its row count, cells and heights. Adding and
 * renaming each open the sub-name dialog. They post the entered name and, on success, fetch the
 * whole list again rather than editing rows in place. The mine page fills `iconUrl` and
 * `logoutBlock` before pushing this controller. Failures are reported through `toast`, which needs
 * a loaded view.
 */
#include "sdk/usercenter/QxSuSubNameVC.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UIProgressHUD.h"
#include "sdk/account/SubAccountTexts.h"
#include "sdk/account/SubNameDialog.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/SharedTexts.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/ListTable.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// The same identifier registers the cell's layout and dequeues it, so the two uses must stay
// equal.
constexpr const char* kCell = "QxSuSuNameCell";

// A missing key gives an empty text. A present key is converted by `ReplyValue::text`.
OptionalText textField(const Value::Dictionary& row, const char* key) {
    auto found = row.find(key);
    return found == row.end() ? OptionalText() : ReplyValue::text(ReplyField(found->second));
}

}  // namespace

// Five fields are stored as text. `lasttime` is kept as the raw `Value`, and only when the row has
// that key.
std::shared_ptr<QxSuSubNameModel> QxSuSubNameVC::modelWithDictionary(const Value::Dictionary& row) {
    auto model = std::make_shared<QxSuSubNameModel>();
    model->username = textField(row, "username");
    model->nickname = textField(row, "nickname");
    model->rolename = textField(row, "rolename");
    model->rolelevel = textField(row, "rolelevel");
    model->zonename = textField(row, "zonename");
    auto last = row.find("lasttime");
    if (last != row.end())
        model->lasttime = last->second;
    return model;
}

// The table gets its registration and data source before `loadData` runs, so the reply's
// `reloadData` uses them. `iconUrl` has already been set by the pusher.
void QxSuSubNameVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    navigationItem().title = "小号管理";
    if (auto icon = iconView.lock())
        setGameIconWithUrlStr(icon, iconUrl, SharedTexts::kNoPicture);
    if (auto label = nameL.lock())
        label->setText(ShareVale::sharedInstance()->userName().value_or(""));
    if (auto table = tableView.lock()) {
        table->registerNib(kCell, layoutPathOf(kCell));
        table->setDataSource(this);
        table->setTableDelegate(this);
    }
    loadData();
}

void QxSuSubNameVC::loadData() {
    Value::Dictionary parameters;
    SdkRequest::putPlayer(parameters);
    NetWorkManager::sharedInstance().PostCouponURL(
        kListPath, parameters,
        weakly(*this,
               [](QxSuSubNameVC& self, const ReplyField& reply) {
                   // A reply that is not an object shows the server error. An `"a"` other than 1
                   // returns silently and leaves the current rows shown.
                   if (!replyObject(reply)) {
                       self.toast(SdkRequest::kServerError);
                       return;
                   }
                   if (ReplyValue::intValue(ReplyValue::field(reply, "a")) != 1)
                       return;
                   // "c" that is no list gives no rows; rows that are no objects are skipped.
                   self.dataSource.clear();
                   ReplyField rows = ReplyValue::field(reply, "c");
                   if (rows && rows->array()) {
                       for (const Value& row : *rows->array()) {
                           if (row.dictionary())
                               self.dataSource.push_back(modelWithDictionary(*row.dictionary()));
                       }
                   }
                   // This reload makes the table call `numberOfRowsInSection`, which reads the new
                   // size of `dataSource`.
                   if (auto table = self.tableView.lock())
                       table->reloadData();
               }),
        weakly(*this, [](QxSuSubNameVC& self, const URLError&) { self.toast(SdkRequest::kServerError); }));
}

// The name the dialog returns goes to `addSubNameWithName`, which posts it.
void QxSuSubNameVC::addSubName() {
    presentSubNameDialog(*this, SubAccountTexts::kAddTitle, view(),
                         weakly(*this, [](QxSuSubNameVC& self, const std::string& name) { self.addSubNameWithName(name); }));
}

void QxSuSubNameVC::addSubNameWithName(const std::string& name) {
    // The progress indicator is hidden in each reply branch and in the failure callback, so it
    // never stays up.
    UIProgressHUD::showHUDAddedTo(*view(), true);
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"x", Value(name)}};
    SdkRequest::put(parameters, "z", vale->userName());
    SdkRequest::put(parameters, "c", vale->gameID());
    SdkRequest::put(parameters, "e", vale->chanelid());
    SdkRequest::put(parameters, "f", vale->appID());
    NetWorkManager::sharedInstance().PostCouponURL(
        SubAccountTexts::kAddPath, parameters,
        weakly(*this,
               [](QxSuSubNameVC& self, const ReplyField& reply) {
                   UIProgressHUD::hideHUDForView(*self.view(), true);
                   if (!replyObject(reply)) {
                       self.toast(SdkRequest::kServerError);
                   } else if (ReplyValue::intValue(ReplyValue::field(reply, "code")) == 1) {
                       self.loadData();
                   } else {
                       // The server's message is appended to a fixed prefix.
                       self.toast("小号" + ReplyValue::description(ReplyValue::field(reply, "msg")));
                   }
               }),
        weakly(*this, [](QxSuSubNameVC& self, const URLError&) { UIProgressHUD::hideHUDForView(*self.view(), true); }));
}

// The lambda captures the model's `shared_ptr`, so the model stays alive even if the list is
// replaced before the dialog returns.
void QxSuSubNameVC::showEditSubnameAlterWithModel(const std::shared_ptr<QxSuSubNameModel>& model) {
    presentSubNameDialog(*this, "修改小号昵称", view(),
                         weakly(*this, [model](QxSuSubNameVC& self, const std::string& name) {
                             self.doEditSubNameWithModel(model, name);
                         }));
}

void QxSuSubNameVC::doEditSubNameWithModel(const std::shared_ptr<QxSuSubNameModel>& model, const std::string& nickname) {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"nickname", Value(nickname)}};
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "gid", vale->gameID());
    SdkRequest::put(parameters, "appid", vale->appID());
    // When no model is given, the parameter is passed as an empty text.
    SdkRequest::put(parameters, "xiaohao", model ? model->username : OptionalText());
    NetWorkManager::sharedInstance().PostCouponURL(
        kRenamePath, parameters,
        weakly(*this,
               [](QxSuSubNameVC& self, const ReplyField& reply) {
                   // A non-object reply shows the error; `"a"` equal to 1 refreshes the list.
                   // Otherwise `"b"` is shown only when it is text, and any other failure passes
                   // silently.
                   if (!replyObject(reply))
                       self.toast(SdkRequest::kServerError);
                   else if (ReplyValue::intValue(ReplyValue::field(reply, "a")) == 1)
                       self.loadData();
                   else if (std::optional<std::string> message = ReplyValue::text(ReplyValue::field(reply, "b")))
                       self.toast(*message);
               }),
        weakly(*this, [](QxSuSubNameVC& self, const URLError&) { self.toast(SdkRequest::kServerError); }));
}

// `logoutBlock` is set by the mine page, which chains it to its own logout, so this path ends in
// the tab bar's logout.
void QxSuSubNameVC::doLogout() {
    if (logoutBlock)
        logoutBlock();
}

std::shared_ptr<UITableViewCell> QxSuSubNameVC::cellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kCell, path);
    // A plain cell (the bundle lacks the row's layout) keeps the identifier too: the class tells.
    auto* row = layoutViewAs<QxSuSuNameCell>(cell.get());
    // A row outside `dataSource` also returns the cell unfilled instead of indexing past the end.
    if (!row || path.row < 0 || size_t(path.row) >= dataSource.size())
        return cell;
    // The cell keeps its own index path so the refresh block reloads exactly that row.
    row->indexPath = path;
    row->setModel(dataSource[size_t(path.row)]);
    // Reloading the row makes the table ask `heightForRowAtIndexPath` again, which reads the
    // model's `isShow`, so an unfolded row grows from 66 to 96.
    row->doRefreshBlock = weakly(*this, [](QxSuSubNameVC& self, NSIndexPath at) {
        if (auto shown = self.tableView.lock())
            shown->reloadRowsAtIndexPaths({at}, false);
    });
    return cell;
}

float QxSuSubNameVC::heightForRowAtIndexPath(UITableView&, NSIndexPath path) {
    // A negative row becomes a huge `size_t`, fails the bound check and gets the closed height of
    // 66.
    size_t row = size_t(path.row);
    return row < dataSource.size() && dataSource[row]->isShow ? kOpenRowHeight : kRowHeight;
}

void QxSuSubNameVC::didSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    // The tap only opens the alert: the row is not left grey behind it and after it.
    table.deselectRowAtIndexPath(path, true);
    // The dialog renames the tapped row's sub-account. A row past the list opens nothing.
    if (size_t(path.row) < dataSource.size())
        showEditSubnameAlterWithModel(dataSource[size_t(path.row)]);
}

void QxSuSubNameVC::toast(const std::string& text) {
    // Messages go onto this controller's view; with no view, the text is dropped.
    if (view())
        BVMMessage::showMessage(text, *view());
}

void QxSuSubNameVC::registerLayoutClass() {
    // These names tie the layout file's outlets and actions to the members and methods, so they
    // must match the layout's names exactly.
    UILayoutRegistry::shared()
        .registerController<QxSuSubNameVC>("QxSuSubNameVC", "UIViewController")
        .outlet("iconView", &QxSuSubNameVC::iconView)
        .outlet("nameL", &QxSuSubNameVC::nameL)
        .outlet("tableView", &QxSuSubNameVC::tableView)
        .action("addSubName", &QxSuSubNameVC::addSubName)
        .action("doLogout", &QxSuSubNameVC::doLogout);
}

}  // namespace velmo::sdk
