#pragma once
// The result notice through which the Alipay, WeChat and free payments end: the status, a
// button back to the game and one to the rebate page. Either button ends the payment with the
// notice's result. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "sdk/pay/QxPayPlug.h"

namespace velmo::sdk {

class QxPayNoticeView : public platform::UIView {
public:
    using Block = std::function<void(const std::optional<PayError>& error, const std::string& status)>;

    std::weak_ptr<platform::UILabel> statusL;
    // None when the payment succeeded.
    std::optional<PayError> payError;
    std::string payStatus;
    Block goToGameBlock;
    Block goToApplyBlock;

    void awakeFromNib();
    // Back to the game: the notice goes, then its block runs.
    void doCancel();
    // The rebate page: the block runs (it removes the cover that holds the notice).
    void doGo();

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
