/*
 * Shows the player's messages in a refreshable table and marks them read. Every refresh, first
 * page or next, posts the current user name and channel to the list path. Each cell's model is
 * rebuilt from its row in dataSource. A tap opens the message's page and, for an unread one, posts
 * the read. An accepted answer is counted once through a key in the shared readIds set, rewrites
 * that row's status to "1" if the page still lives, and calls refreshBlock.
 */
#include "sdk/usercenter/lists/QxUserMsgVC.h"

#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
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
    // Loads the first page at once, without waiting for a pull.
    tableViewDidTriggerHeaderRefresh();
}

// Built anew for each request, so the user name and channel are read from ShareVale at that
// moment.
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
    // An index outside dataSource, or a row that is not a dictionary, gives a default-constructed
    // model instead of an out-of-range read.
    const ListRow* row = path.row >= 0 && size_t(path.row) < rows.size() ? rows[size_t(path.row)].dictionary() : nullptr;
    return row ? QxUserMsgModel::modelWithDictionary(*row) : QxUserMsgModel();
}

}  // namespace

void QxUserMsgVC::configureCell(UITableViewCell& cell, const Value&, size_t index) {
    // Cells of another class are left alone. The row is looked up again by index, and the passed
    // row value is not used.
    if (auto* message = layoutViewAs<QxUserMsgCell>(&cell))
        message->setModel(messageAt(dataSource, NSIndexPath::indexPathForRow(int(index), 0)));
}

void QxUserMsgVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    // With 5 rows, a tap reported for row 5 opens nothing and posts no read.
    if (path.row < 0 || size_t(path.row) >= dataSource.size())
        return;
    QxUserMsgModel message = messageAt(dataSource, path);
    // A missing title or url becomes an empty string. The page opens before the read is posted,
    // whatever that request's outcome.
    openUserCentreWebPage(this, message.title.value_or(""), message.url.value_or(""), "QxUserMsgVC");
    if (!message.isRead())
        readNewsWithModel(message, path);
}

void QxUserMsgVC::readNewsWithModel(const QxUserMsgModel& model, NSIndexPath path) {
    Value::Dictionary parameters;
    SdkRequest::put(parameters, "id", model.msgId);
    SdkRequest::put(parameters, "username", ShareVale::sharedInstance()->userName());
    ReplyField id = model.msgId;
    // The once-only key: a message with an id is keyed by "id " plus the id's description, one
    // without by its row, e.g. "row 3". The prefixes keep the two kinds apart.
    std::string key = id ? "id " + ReplyValue::description(id) : "row " + std::to_string(path.row);
    // The badge is the mine page's: it drops even when the answer comes after the list closed.
    std::function<void()> lowerBadge = refreshBlock;
    // The answer holds the page only weakly, so a closed list is not kept alive by a pending read.
    std::weak_ptr<UIViewController> page = weak_from_this();
    BVMTmxNetTool::sharedTool().PostWithURLString(
        MessageTexts::kReadPath, parameters,
        [page, id, key, row = path.row, lowerBadge, read = readIds](const ReplyField& reply) {
            // An answer that is not an object, or whose "a" is not 1, leaves no key, so opening
            // the message again posts the read again.
            if (!replyObject(reply) || ReplyValue::intValue(ReplyValue::field(reply, "a")) != 1)
                return;
            // A message opened again before the first read was answered is read once: the second
            // answer changes neither its row nor the badge.
            if (!read->insert(key).second)
                return;
            // The cast holds because `page` was taken from this QxUserMsgVC.
            if (std::shared_ptr<UIViewController> shown = page.lock())
                static_cast<QxUserMsgVC&>(*shown).showRead(id, row);
            callBlock(lowerBadge);
        },
        [](const URLError&) {});
}

void QxUserMsgVC::showRead(const ReplyField& id, int row) {
    // The row may have moved or gone with a reload meanwhile: a message is found by its id, one
    // without an id at the row it was opened from while that row still has none.
    for (size_t i = 0; i < dataSource.size(); ++i) {
        const Value::Dictionary* entry = dataSource[i].dictionary();
        // Example: no id and row 3 — only entry 3 qualifies, and only while it too has no id. With
        // an id, the first entry carrying that id wins, wherever it is now.
        if (!entry || rowField(*entry, "id") != id || (!id && int(i) != row))
            continue;
        // The dictionary is copied, its "status" replaced and written back as a new Value, so the
        // other fields stay as the server sent them.
        Value::Dictionary read = *entry;
        read["status"] = Value("1");
        dataSource[i] = Value(std::move(read));
        // Only this row is redrawn, without animation. Its rebuilt model now reads as read.
        tableView()->reloadRowsAtIndexPaths({NSIndexPath{0, int(i)}}, false);
        return;
    }
}

}  // namespace velmo::sdk
