#include "sdk/usercenter/lists/QxUserMsgVC.h"

#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/UserCentrePages.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/ListTexts.h"
#include "sdk/usercenter/lists/QxUserMsgCell.h"

namespace velmo::sdk {

using namespace platform;

void QxUserMsgVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    navTitleL->setText(MessageTexts::kTitle);
    navTitleL->sizeToFit();
    float top = listTop();
    CGSize size = view()->bounds().size;
    tableView()->setFrame(CGRectMake(0, top, size.width, size.height - top));
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    useRowCell(*tableView(), MessageTexts::kCell);
    tableView()->setRowHeight(MessageTexts::kRowHeight);
    tableViewDidTriggerHeaderRefresh();
}

QxRefreshViewController::ListQuery QxUserMsgVC::query() const {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "channel", vale->chanelid());
    return ListQuery{MessageTexts::kListPath, std::move(parameters), ListReplyLayout::wrappedRows()};
}

void QxUserMsgVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }
void QxUserMsgVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

namespace {

QxUserMsgModel messageAt(const std::vector<Value>& rows, NSIndexPath path) {
    const ListRow* row = path.row >= 0 && size_t(path.row) < rows.size() ? rows[size_t(path.row)].dictionary() : nullptr;
    return row ? QxUserMsgModel::modelWithDictionary(*row) : QxUserMsgModel();
}

}  // namespace

void QxUserMsgVC::configureCell(UITableViewCell& cell, const Value&, size_t index) {
    if (auto* message = layoutViewAs<QxUserMsgCell>(&cell))
        message->setModel(messageAt(dataSource, NSIndexPath::indexPathForRow(int(index), 0)));
}

void QxUserMsgVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= dataSource.size())
        return;
    QxUserMsgModel message = messageAt(dataSource, path);
    openUserCentreWebPage(this, message.title.value_or(""), message.url.value_or(""), "QxUserMsgVC");
    if (!message.isRead())
        readNewsWithModel(message, path);
}

void QxUserMsgVC::readNewsWithModel(const QxUserMsgModel& model, NSIndexPath) {
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "id", model.msgId);
    SdkRequest::put(parameters, "username", ShareVale::sharedInstance()->userName());
    ReplyField id = model.msgId;
    BVMTmxNetTool::sharedTool().PostWithURLString(
        MessageTexts::kReadPath, parameters,
        weakly(*this,
               [id](QxUserMsgVC& self, const ReplyField& reply) {
                   if (!replyObject(reply) || ReplyValue::intValue(ReplyValue::field(reply, "a")) != 1)
                       return;
                   // A message opened again before the first read was answered is read once: the
                   // second answer changes neither its row nor the badge.
                   if (!self.readIds.insert(ReplyValue::description(id)).second)
                       return;
                   // The row may have moved or gone with a reload meanwhile: the message is found
                   // by its id.
                   for (size_t i = 0; i < self.dataSource.size(); ++i) {
                       const Value::Dictionary* row = self.dataSource[i].dictionary();
                       if (!row || rowField(*row, "id") != id)
                           continue;
                       Value::Dictionary read = *row;
                       read["status"] = Value("1");
                       self.dataSource[i] = Value(std::move(read));
                       self.tableView()->reloadRowsAtIndexPaths({NSIndexPath{0, int(i)}}, false);
                       break;
                   }
                   callBlock(self.refreshBlock);
               }),
        [](const URLError&) {});
}

}  // namespace velmo::sdk
