#pragma once
// The coupon centre's sub-account picker: the account's sub-accounts for one coupon (`cid` with
// a non-zero number) or for all of them ("0"), one to choose, and the receive for the chosen one.
// Its owner sets `cid`, shows it on a backdrop and calls loadData; closing takes the backdrop
// away with it. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UICollectionView.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

class QxSuCouponSubView : public platform::UIView,
                          public platform::UICollectionViewDataSource,
                          public platform::UICollectionViewDelegate {
public:
    std::weak_ptr<platform::UICollectionView> collectionView;
    std::vector<ListRow> dataSource;
    std::optional<ListRow> selectDic;
    std::string cid;

    void awakeFromNib();
    void loadData();
    void doGet();
    void doClose();

    int numberOfItemsInSection(platform::UICollectionView& view, int section) override;
    std::shared_ptr<platform::UICollectionViewCell> cellForItemAtIndexPath(platform::UICollectionView& view,
                                                                           platform::NSIndexPath path) override;
    void didSelectItemAtIndexPath(platform::UICollectionView& view, platform::NSIndexPath path) override;

    static void registerLayoutClass();

private:
    bool forOneCoupon() const;
};

}  // namespace velmo::sdk
