/*
 * Shows the game's strategy articles as a list driven by QxRefreshViewController. The page builds
 * its request again from the current ShareVale for each load, and the base class fetches the rows
 * into dataSource. configureCell hands each row's dictionary to a QxStrategyCell, and a selection
 * opens that row's "openurl". An empty first page brings up the placeholder.
 */
#include "sdk/usercenter/comments/QxStrategyVC.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/WebImageLoader.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/UserCentrePages.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Returns an empty string when the article is not a dictionary, the key is missing or the value
// has no text; the default iterator is never compared, because d is checked first.
std::string textOf(const Value& article, const char* key) {
    const Value::Dictionary* d = article.dictionary();
    auto it = d ? d->find(key) : Value::Dictionary::const_iterator();
    return d && it != d->end() ? ReplyValue::text(ReplyField(it->second)).value_or("") : std::string();
}

}  // namespace

void QxStrategyCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxStrategyCell>("QxStrategyCell", "UITableViewCell")
        .outlet("bgView", &QxStrategyCell::bgView)
        .outlet("nameL", &QxStrategyCell::nameL)
        .outlet("timeL", &QxStrategyCell::timeL)
        .outlet("picView", &QxStrategyCell::picView);
}

void QxStrategyCell::setDic(Value value) {
    dic = std::move(value);
    // Set on every fill, so rows never highlight.
    selectionStyle = UITableViewCellSelectionStyle::None;
    if (auto label = nameL.lock())
        label->setText(textOf(dic, "post_title"));
    if (auto label = timeL.lock())
        label->setText("发布时间：" + textOf(dic, "post_date"));
    if (auto picture = picView.lock())
        setGameIconWithUrlStr(picture, textOf(dic, "pic1"), "");
}

void QxStrategyCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    auto card = bgView.lock();
    if (!card)
        return;
    CGSize size = bounds().size;
    // The card is inset 16 at the sides and 8 at the top and bottom; the picture spans the card's
    // width at its top and keeps the height from its layout file.
    card->setFrame(CGRect{16, 8, size.width - 32, size.height - 16});
    if (auto picture = picView.lock())
        picture->setFrame(CGRect{0, 0, size.width - 32, picture->frame().size.height});
    setShadowWithRadius(*card, 10);
}

const std::shared_ptr<UIView>& QxStrategyVC::tempView() { return emptyPicture(kEmptyText); }

void QxStrategyVC::viewDidLoad() {
    QxRefreshViewController::viewDidLoad();
    view()->layer().setBackgroundColor(UIColor::clearColor());
    // The row height is fixed at kRowHeight, since this cell has no height measure.
    useRowCell(*tableView(), QxStrategyCell::kIdentifier);
    tableView()->setRowHeight(QxStrategyCell::kRowHeight);
    tableView()->layer().setBackgroundColor(UIColor::clearColor());
    // Laid out before the first load so the placeholder is already centred if the list comes back
    // empty.
    layoutPage();
    // Loads the first page right away.
    tableViewDidTriggerHeaderRefresh();
}

void QxStrategyVC::layoutPage() {
    CGSize size = view()->bounds().size;
    tableView()->setFrame(CGRect{0, 0, size.width, size.height});
    tableView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tempView()->setCenter(tableView()->center());
}

QxRefreshViewController::ListQuery QxStrategyVC::query() const {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // Built again on each call, so each load uses the current user, game and channel; "type" is
    // set directly rather than through SdkRequest::put.
    ListQuery q{kListPath, {}, ListReplyLayout::topLevelLists()};
    SdkRequest::put(q.parameters, "username", vale->userName());
    SdkRequest::put(q.parameters, "gid", vale->gameID());
    SdkRequest::put(q.parameters, "cpsId", vale->chanelid());
    q.parameters["type"] = Value("ios");
    SdkRequest::put(q.parameters, "appid", vale->appID());
    return q;
}

void QxStrategyVC::tableViewDidTriggerHeaderRefresh() { reloadList(query()); }

void QxStrategyVC::tableViewDidTriggerFooterRefresh() { loadMoreList(query()); }

void QxStrategyVC::listDidLoad(bool isHeader) {
    // Only a first page decides whether the list is empty; later pages only add rows.
    if (isHeader)
        showEmptyPictureIfEmpty(kEmptyText);
}

void QxStrategyVC::configureCell(UITableViewCell& cell, const Value& row, size_t) {
    // A cell that is not a QxStrategyCell is left as it is.
    if (auto* article = layoutViewAs<QxStrategyCell>(&cell))
        article->setDic(row);
}

void QxStrategyVC::didSelectRowAtIndexPath(UITableView&, NSIndexPath path) {
    // Ignores a tap on a row past the end of dataSource, for example after a reload shrank it.
    if (size_t(path.row) >= dataSource.size())
        return;
    openUserCentreWebPage(this, "", textOf(dataSource[size_t(path.row)], "openurl"), "QxStrategyVC");
}

}  // namespace velmo::sdk
