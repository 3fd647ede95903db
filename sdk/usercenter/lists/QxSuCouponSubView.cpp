/*
 * Runs the sub-account picker for a coupon. awakeFromNib sets the captions and the collection
 * view. loadData fetches the sub-accounts for cid, the user picks one, and doGet asks to receive
 * the coupon for it. A nonzero cid uses the single-coupon record and receive paths; zero uses the
 * all-coupons paths, with the game id added. selectDic holds the pick and drives every item's
 * selection look, and doClose takes the picker and its backdrop off screen and empties the list.
 */
#include "sdk/usercenter/lists/QxSuCouponSubView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/usercenter/lists/CouponTexts.h"
#include "sdk/usercenter/lists/ListCells.h"
#include "sdk/usercenter/lists/QxSuCouponCell.h"

namespace velmo::sdk {

using namespace platform;

void QxSuCouponSubView::awakeFromNib() {
    setCaptions(*this, {{CouponTexts::kPickerTitleTag, CouponTexts::kPickerTitle},
                        {CouponTexts::kPickerReceiveTag, CouponTexts::kPickerReceive},
                        {CouponTexts::kPickerCloseTag, CouponTexts::kPickerClose}});
    auto view = collectionView.lock();
    if (!view)
        return;
    UICollectionViewFlowLayout& flow = view->layout();
    flow.itemSize = CGSize{CouponTexts::kPickerItemWidth, CouponTexts::kPickerItemHeight};
    flow.minimumInteritemSpacing = CouponTexts::kPickerItemSpacing;
    flow.minimumLineSpacing = CouponTexts::kPickerLineSpacing;
    view->setShowsVerticalScrollIndicator(false);
    view->registerNib(CouponTexts::kPickerCell, layoutPathOf(CouponTexts::kPickerCell));
    view->setDataSource(this);
    view->setCollectionDelegate(this);
    // The list starts empty, so the grid shows no items until loadData's reply arrives.
    dataSource.clear();
}

// cid is read by the SDK's integer reading; any cid that reads as 0 means every coupon.
bool QxSuCouponSubView::forOneCoupon() const { return ReplyValue::intValue(Value(cid)) != 0; }

void QxSuCouponSubView::loadData() {
    Value::Dictionary parameters{{"cid", Value(cid)}};
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    SdkRequest::put(parameters, "username", vale->userName());
    SdkRequest::put(parameters, "gid", vale->gameID());
    BVMTmxNetTool::sharedTool().PostWithURLString(
        forOneCoupon() ? CouponTexts::kRecordPath : CouponTexts::kAllRecordPath, parameters,
        weakly(*this,
               [](QxSuCouponSubView& self, const ReplyField& reply) {
                   ReplyVerdict verdict = judgeReply(reply);
                   // A refused reply shows its refusal over the picker and keeps the previous
                   // list.
                   if (!verdict.accepted())
                       return BVMMessage::showMessage(verdict.refusal(), self);
                   // Replaces the list with the rows under "c" and redraws; an earlier pick in
                   // selectDic is not cleared.
                   self.dataSource = objectRows(ReplyValue::field(reply, "c"), "sub-accounts");
                   if (auto view = self.collectionView.lock())
                       view->reloadData();
               }),
        weakly(*this, [](QxSuCouponSubView& self, const URLError&) {
            BVMMessage::showMessage(std::string(SdkRequest::kServerError), self);
        }));
}

void QxSuCouponSubView::doGet() {
    // Nothing is sent until an item has been picked.
    if (!selectDic)
        return BVMMessage::showMessage(std::string(CouponTexts::kChooseSub), *this);
    bool one = forOneCoupon();
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    Value::Dictionary parameters{{"cid", Value(cid)}};
    SdkRequest::put(parameters, "username", vale->userName());
    // The sub-account is named by the picked row's "id" as sent.
    SdkRequest::put(parameters, "xiaohao_id", rowField(*selectDic, "id"));
    // The all-coupons receive also names the game.
    if (!one)
        SdkRequest::put(parameters, "gid", vale->gameID());
    NetWorkManager::sharedInstance().PostCouponURL(
        one ? CouponTexts::kReceivePath : CouponTexts::kReceiveAllPath, parameters,
        weakly(*this,
               [](QxSuCouponSubView& self, const ReplyField& reply) {
                   // A reply that is no object is a failed transfer, said over the picker.
                   if (!replyObject(reply))
                       return BVMMessage::showMessage(std::string(SdkRequest::kServerError), self);
                   ReplyVerdict verdict = judgeReply(reply);
                   // Refusals and the success message are shown without the picker as anchor,
                   // unlike the transfer errors, and only success closes the picker.
                   if (!verdict.accepted())
                       return BVMMessage::showMessage(verdict.refusal());
                   BVMMessage::showMessage(verdict.message);
                   self.doClose();
               }),
        weakly(*this, [](QxSuCouponSubView& self, const URLError&) {
            BVMMessage::showMessage(std::string(SdkRequest::kServerError), self);
        }));
}

void QxSuCouponSubView::doClose() {
    // Holds a strong reference so the view outlives removing itself from its superview during this
    // call.
    std::shared_ptr<UIView> keep = shared_from_this();
    // The superview is taken as the backdrop and removed too; this has to come before
    // removeFromSuperview, which clears the superview.
    if (UIView* backdrop = superview())
        backdrop->removeFromSuperview();
    removeFromSuperview();
    // Clearing the pick and the list leaves the view ready for another cid with no stale
    // selection.
    selectDic.reset();
    dataSource.clear();
    if (auto view = collectionView.lock())
        view->reloadData();
}

int QxSuCouponSubView::numberOfItemsInSection(UICollectionView&, int) { return int(dataSource.size()); }

std::shared_ptr<UICollectionViewCell> QxSuCouponSubView::cellForItemAtIndexPath(UICollectionView& view, NSIndexPath path) {
    std::shared_ptr<UICollectionViewCell> cell = view.dequeueReusableCellWithReuseIdentifier(CouponTexts::kPickerCell, path);
    auto* item = layoutViewAs<QxSuCouponSubViewCol>(cell.get());
    // A reused item outside the list's range is returned as it was dequeued.
    if (item && path.row >= 0 && size_t(path.row) < dataSource.size()) {
        item->setDic(dataSource[size_t(path.row)]);
        // Selection is matched by "id", so a reloaded list keeps the picked sub-account marked.
        item->setSelected(selectDic && rowField(*selectDic, "id") == rowField(dataSource[size_t(path.row)], "id"));
    }
    return cell;
}

void QxSuCouponSubView::didSelectItemAtIndexPath(UICollectionView& view, NSIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= dataSource.size())
        return;
    selectDic = dataSource[size_t(path.row)];
    // Only the visible items are restyled here; items scrolled in later get their look from
    // cellForItemAtIndexPath.
    for (UICollectionViewCell* cell : view.visibleCells()) {
        if (auto* item = layoutViewAs<QxSuCouponSubViewCol>(cell))
            item->setSelected(rowField(item->dic, "id") == rowField(*selectDic, "id"));
    }
}

void QxSuCouponSubView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuCouponSubView>("QxSuCouponSubView", "UIView")
        .outlet("collectionView", &QxSuCouponSubView::collectionView)
        .action("doGet", &QxSuCouponSubView::doGet)
        .action("doClose", &QxSuCouponSubView::doClose)
        .awakeFromNib(&QxSuCouponSubView::awakeFromNib);
}

}  // namespace velmo::sdk
