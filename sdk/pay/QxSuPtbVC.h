#pragma once
// Buying platform coins: the player's avatar, name and coin balance, six preset amounts and a
// field for another, and the two ways (Alipay app, WeChat page). A typed amount is read as
// decimal text and taken with at most one decimal place; more is refused, not changed. The
// balance is asked of the server at the start, after an Alipay payment the server confirms, and
// after every return from the WeChat page, and handed to the presenter. No SDK screen presents
// it: its presenter (a screen inside a navigation controller) sets dataDic and doRefreshBlock.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

class QxSuPtbVC : public platform::UIViewController, public platform::UITextFieldDelegate {
public:
    // "avatar" (an image URL) and "money" (the balance shown at the start).
    platform::Value::Dictionary dataDic;
    std::function<void(const std::string& balance)> doRefreshBlock;

    std::weak_ptr<platform::UIImageView> iconView, alipayIcon, wxIcon;
    std::weak_ptr<platform::UILabel> nameL, ptbL;
    std::weak_ptr<platform::UIButton> alipayBtn;
    std::weak_ptr<platform::UIView> aliView, wxView, moneyView, priceView;
    std::weak_ptr<platform::UITextField> priceF;

    const std::vector<std::string>& pricesArr() const { return prices; }
    const std::string& money() const { return amount; }
    platform::UIButton* priceBtn() const { return preset.lock().get(); }
    platform::UIButton* nowBtn() const { return way.lock().get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

    void doSelectedPriceBtn(platform::UIControl& button);
    void payTypeBtnClick(platform::UIControl& button);
    void doPay();
    void paySuccess();
    void doCheckPtb();

    void textFieldDidBeginEditing(platform::UITextField& field) override;
    bool textFieldShouldReturn(platform::UITextField& field) override;

    // A typed amount as it is sent: decimal text with one decimal place ("12.3", "12" → "12.0");
    // none for what is no such amount (empty, "1.2.3", "12.34", zero).
    static std::optional<std::string> typedAmount(const std::string& text);

    static void registerLayoutClass();

private:
    void _initUI();
    void markPreset(platform::UIView* button, bool chosen);
    void payByAlipay();
    void payByWeChat();

    std::vector<std::string> prices;
    std::string amount;
    std::weak_ptr<platform::UIButton> preset;
    std::weak_ptr<platform::UIButton> way;
    bool isLayout = false;
};

}  // namespace velmo::sdk
