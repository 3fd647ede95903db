/*
 * Runs the login window from opening to close. loadAlterLoginVCResultSuccess builds a separate
 * window in front of the game with a dimmed backdrop and a panel that drops in; the panel pages
 * between the phone, password and register forms, made on first use. A login request ends in
 * loginSucceeded, which stores the account in ShareVale and starts the chain: after a delay the
 * real-name form or the notice, then the sub-account list, whose choice drops the panel, reports
 * through SuccessBlock and tears the window down. Callbacks reach the controller through weakly
 * rather than holding it.
 */
#include "sdk/account/QxLoginVC.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PhotoAlbum.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UILayoutFile.h"
#include "platform/uikit/UIProgressHUD.h"
#include "platform/uikit/UITextField.h"
#include "sdk/account/LoginWindowTexts.h"
#include "sdk/account/QxLoginRzView.h"
#include "sdk/account/QxLoginWebView.h"
#include "sdk/account/QxNoticeVC.h"
#include "sdk/account/QxPhoneLoginView.h"
#include "sdk/account/QxPwdLoginView.h"
#include "sdk/account/QxQuickLoginView.h"
#include "sdk/account/QxRandomLoginView.h"
#include "sdk/account/QxSubView.h"
#include "sdk/core/URLEncode.h"
#include "sdk/core/api/QxLoginAPI.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/QxNavigationController.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Seconds to nanoseconds for Dispatch::after, rounded to the nearest: 1 s gives 1000000000.
int64_t nanos(double seconds) { return int64_t(seconds * 1e9 + 0.5); }

std::shared_ptr<UIStoryboard> sdkStoryboard(const char* name) {
    return UIStoryboard::storyboardWithName(name, URLEncode::getBundlePath());
}

// Made on first use from the class's own layout, at a frame when one is given.
template <typename T>
const std::shared_ptr<T>& lazyView(std::shared_ptr<T>& slot, const char* className, const CGRect* frame = nullptr) {
    // A failed load leaves the slot null, so the next call tries the layout again; the frame is
    // applied only to a view just made, never to one already held.
    if (!slot) {
        slot = ViewFromXib<T>(className);
        if (slot && frame)
            slot->setFrame(*frame);
    }
    return slot;
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------------

void QxLoginVC::loadAlterLoginVCResultSuccess(LoginWindowSuccess success, CodeFailed failed) {
    // The floating helper button is hidden while the window is up; loginSuccessLogintime shows it
    // again unless it is set to stay hidden.
    BVMHelperBtn::hide();
    std::shared_ptr<UIStoryboard> storyboard = sdkStoryboard(LoginWindowTexts::kStoryboard);
    std::shared_ptr<QxLoginVC> controller =
        storyboard ? storyboard->instantiate<QxLoginVC>(LoginWindowTexts::kLoginScene) : nullptr;
    // When the controller cannot be made, neither block is called, so the caller hears neither
    // success nor failure.
    if (!controller)
        return;  // the storyboard said why in its log line
    controller->SuccessBlock = std::move(success);
    controller->FailedBlock = std::move(failed);

    auto window = std::make_shared<UIWindow>(UIScreen::mainBounds());
    auto navigation = std::make_shared<QxNavigationController>(controller);
    navigation->loadViewIfNeeded();
    window->setRootViewController(navigation);
    // The game stays the key window; this one stands in front of it.
    controller->window = window;
    // The dim view covers the window at index 0, behind the navigation's view, and starts
    // transparent; it fades to kDimAlpha below and back to 0 in goBackToPreviousWindow.
    controller->dim = std::make_shared<UIView>(window->bounds());
    controller->dim->layer().setBackgroundColor(UIColor::blackColor());
    controller->dim->setAlpha(0);
    window->insertSubview(controller->dim, 0);
    UIApplication::shared().orderFront(window.get());
    window->setHidden(false);
    // The appearance calls are made by hand, which takes the controller through viewWillAppear and
    // viewDidAppear, where the panel drops in.
    navigation->beginAppearanceTransition(true, false);
    navigation->endAppearanceTransition();
    std::shared_ptr<UIView> dim = controller->dim;
    UIView::animate(LoginWindowTexts::kFadeIn, [dim] { dim->setAlpha(LoginWindowTexts::kDimAlpha); });
}

void AccountLoginWindow::loadAlterLoginVC(LoginWindowSuccess success, CodeFailed failed) {
    QxLoginVC::loadAlterLoginVCResultSuccess(std::move(success), std::move(failed));
}

// ---- Views made on first use --------------------------------------------------------------------

const std::shared_ptr<QxQuickLoginView>& QxLoginVC::quickView() {
    // The quick-login view is not one of the scroll view's pages, so its frame stays at x 0.
    CGRect frame = CGRectMake(0, 0, LoginWindowTexts::kPageWidth, 270);
    return lazyView(quick, "QxQuickLoginView", &frame);
}

template <typename T>
const std::shared_ptr<T>& QxLoginVC::textForm(std::shared_ptr<T>& slot, const char* className, int pageIndex,
                                              void (QxLoginVC::*request)(const std::string&, const std::string&)) {
    if (!slot) {
        // Pages sit side by side, kPageWidth apart: page 0 at x 0, page 1 at 300, page 2 at 600,
        // matching the three-page content width set in _initScrollView.
        CGRect frame = CGRectMake(LoginWindowTexts::kPageWidth * float(pageIndex), 0, LoginWindowTexts::kPageWidth, 270);
        if (lazyView(slot, className, &frame)) {
            // Both blocks are wired only when the view was just made; request is the member the
            // form's valid input goes to, so this one template serves the phone, password and
            // register pages.
            slot->loginBlock = weakly(*this, [request](QxLoginVC& self, const std::string& a, const std::string& b) {
                (self.*request)(a, b);
            });
            slot->protocolBlock = weakly(*this, [](QxLoginVC& self, const std::string& url, const std::string& title) {
                self.goToProtocalVcWithName(title, url);
            });
        }
    }
    return slot;
}

const std::shared_ptr<QxPhoneLoginView>& QxLoginVC::phoneView() {
    return textForm(phone, "QxPhoneLoginView", 0, &QxLoginVC::phoneLoginWithNumber);
}

const std::shared_ptr<QxPwdLoginView>& QxLoginVC::pwdView() {
    // The panel is handed to the password form only on the call that made it, so later calls leave
    // the form's loginView alone.
    bool made = password != nullptr;
    textForm(password, "QxPwdLoginView", 1, &QxLoginVC::pwdLoginWithName);
    if (!made && password)
        password->loginView = loginView;
    return password;
}

const std::shared_ptr<QxRandomLoginView>& QxLoginVC::randomView() {
    return textForm(registration, "QxRandomLoginView", 2, &QxLoginVC::doRegisterWithName);
}

const std::shared_ptr<QxLoginRzView>& QxLoginVC::rzView() {
    if (!realName) {
        CGRect frame = CGRectMake(0, 0, LoginWindowTexts::kPageWidth, 310);
        // The blocks are set only when the layout loaded; rzBlock hides the panel and moves on to
        // ShowOrHideNotice, which then drives the rest of the chain.
        if (lazyView(realName, "QxLoginRzView", &frame)) {
            realName->rzBlock = weakly(*this, [](QxLoginVC& self) {
                if (auto panel = self.loginView.lock())
                    panel->setHidden(true);
                self.ShowOrHideNotice();
            });
            realName->goToDetail = weakly(*this, [](QxLoginVC& self) { self.goToDetailWebVc(); });
            realName->goToReceive = weakly(*this, [](QxLoginVC& self, const std::string& url) {
                self.goToReceiveWebVcWithUrl(url);
            });
        }
    }
    return realName;
}

const std::shared_ptr<QxSubView>& QxLoginVC::subNameView() {
    // The short-circuit wires the list only on the call that loads it; myVC gives the list a weak
    // link back to this controller.
    if (!subAccounts && lazyView(subAccounts, "QxSubView")) {
        subAccounts->myVC = weak_from_this();
        subAccounts->loginBlock = weakly(*this, [](QxLoginVC& self, const QxSubViewModel& model) {
            self.callBackLoginWithModel(model);
        });
    }
    return subAccounts;
}

const std::shared_ptr<QxLoginWebView>& QxLoginVC::webView() { return lazyView(page, "QxLoginWebView"); }

// ---- Loading and appearing ----------------------------------------------------------------------

void QxLoginVC::viewDidLoad() {
    QxBaseVC::viewDidLoad();
    _initUI();
}

void QxLoginVC::_initUI() {
    // The controller's own view is clear so the window's dim view shows through around the panel.
    view()->layer().setBackgroundColor(UIColor::clearColor());
    // The first tab starts as the shown one, with the indicator centred under it.
    shownTab = oneBtn;
    if (auto tab = oneBtn.lock(); tab && indicator.lock())
        setCenterX(*indicator.lock(), tab->center().x);
    if (auto panel = loginView.lock()) {
        // The panel starts kPanelDrop above its place; viewDidAppear springs it back to the
        // identity transform.
        panel->setTransform(CGAffineTransformMakeTranslation(0, -LoginWindowTexts::kPanelDrop));
        setLayerCornerRadius(*panel, LoginWindowTexts::kPanelCorner);
    }
    _initScrollView();
    // loginSucceeded stores login style 1, so after a successful account login the next window
    // signs in with the stored name and password unless isNotAutoLogin is set; a name or password
    // not stored goes as an empty string.
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // Auto login runs while the window loads, before the panel has dropped in.
    if (vale->loginStyle() == 1 && !vale->isNotAutoLogin())
        pwdLoginWithName(vale->userName().value_or(""), vale->passWord().value_or(""));
}

void QxLoginVC::_initScrollView() {
    auto pages = scrollView.lock();
    if (!pages)
        return;
    // Three pages wide; paging without bounce makes each drag settle on one whole page, which
    // scrollViewDidEndDecelerating maps back to a tab.
    pages->setContentSize(CGSize{3 * LoginWindowTexts::kPageWidth, 0});
    pages->setPagingEnabled(true);
    pages->setBounces(false);
    pages->setDelegate(this);
    // Calling the three accessors here is what makes the forms; one whose layout failed is left
    // out, leaving its page blank.
    for (std::shared_ptr<UIView> form : {std::shared_ptr<UIView>(phoneView()), std::shared_ptr<UIView>(pwdView()),
                                         std::shared_ptr<UIView>(randomView())}) {
        if (form)
            pages->addSubview(form);
    }
}

void QxLoginVC::viewWillAppear(bool animated) {
    QxBaseVC::viewWillAppear(animated);
    // The navigation bar stays hidden while the login controller itself shows.
    hiddenNavBar(true);
}

void QxLoginVC::viewWillDisappear(bool animated) {
    QxBaseVC::viewWillDisappear(animated);
    // A pushed agreement page has a bar.
    hiddenNavBar(false);
}

void QxLoginVC::viewDidAppear(bool animated) {
    QxBaseVC::viewDidAppear(animated);
    std::weak_ptr<UIView> panel = loginView;
    // Springs the panel from its raised start into place; on later appearances, such as a return
    // from an agreement page, the panel is already in place.
    UIView::animateWithSpring(LoginWindowTexts::kDropIn, 0, LoginWindowTexts::kDropInDamping,
                              LoginWindowTexts::kDropInVelocity, 0, [panel] {
                                  if (auto shown = panel.lock())
                                      shown->setTransform(CGAffineTransformIdentity);
                              });
}

// ---- Tabs and pages -----------------------------------------------------------------------------

void QxLoginVC::doTypeBtnClick(UIControl& button) {
    // Tapping the tab already shown does nothing.
    if (static_cast<UIView*>(nowBtn()) == &button)
        return;
    if (auto line = indicator.lock())
        setCenterX(*line, button.center().x);
    // The new tab is selected before the old one is cleared, and only then recorded as the shown
    // tab.
    button.setSelected(true);
    if (UIButton* before = nowBtn())
        before->setSelected(false);
    shownTab = std::static_pointer_cast<UIButton>(button.shared_from_this());
    // Tabs are tagged kTabTagBase plus their page: tag 11 scrolls one scroll-view width, x 300 for
    // a 300-wide view, without animation.
    if (auto pages = scrollView.lock())
        pages->setContentOffset(
            CGPoint{pages->bounds().size.width * float(button.tag() - LoginWindowTexts::kTabTagBase), pages->contentOffset().y},
            false);
}

void QxLoginVC::scrollViewDidEndDecelerating(UIScrollView& view) {
    float width = view.bounds().size.width;
    auto buttons = btnsView.lock();
    if (width <= 0 || !buttons)
        return;
    // The page is the offset divided by the width, truncated: offset 600 over width 300 is page 2,
    // matched to the subview tagged 12; only a UIButton kind is taken, since doTypeBtnClick treats
    // it as a control.
    int shown = int(view.contentOffset().x / width);
    for (const std::shared_ptr<UIView>& tab : buttons->subviews()) {
        if (tab->tag() == shown + LoginWindowTexts::kTabTagBase &&
            UILayoutRegistry::shared().isKindOf(tab->layoutClassName(), layoutTypeTag<UIButton>())) {
            doTypeBtnClick(static_cast<UIControl&>(*tab));
            return;
        }
    }
}

// ---- Requests -----------------------------------------------------------------------------------

void QxLoginVC::pwdLoginWithName(const std::string& userName, const std::string& userPwd) {
    // The busy indicator goes on the panel; loginFailed or the notice step takes it off again.
    if (auto panel = loginView.lock())
        UIProgressHUD::showHUDAddedTo(*panel, true);
    QxLoginAPI::LonginWithUsername(
        userName, userPwd, weakly(*this, [](QxLoginVC& self, const LoginResult& r) { self.loginSucceeded(r); }),
        weakly(*this, [](QxLoginVC& self, const OptionalText& m, const OptionalText& c) { self.loginFailed(m, c); }));
}

void QxLoginVC::phoneLoginWithNumber(const std::string& number, const std::string& code) {
    if (auto panel = loginView.lock())
        UIProgressHUD::showHUDAddedTo(*panel, true);
    QxLoginAPI::doPhoneYzmLoginWithNumber(
        number, code, weakly(*this, [](QxLoginVC& self, const LoginResult& r) { self.loginSucceeded(r); }),
        weakly(*this, [](QxLoginVC& self, const OptionalText& m, const OptionalText& c) { self.loginFailed(m, c); }));
}

void QxLoginVC::quickLogin() {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // Signs in with the stored name and password, each empty when none is stored.
    pwdLoginWithName(vale->userName().value_or(""), vale->passWord().value_or(""));
}

void QxLoginVC::loginSucceeded(const LoginResult& result) {
    OptionalText userName = ReplyValue::text(result.userName);
    OptionalText userPwd = ReplyValue::text(result.urserPwd);
    // Without both there is no account to keep: nothing is stored and the attempt failed.
    if (!userName || userName->empty() || !userPwd || userPwd->empty()) {
        loginFailed(std::string(SdkRequest::kServerError), std::string(SdkRequest::kTransportCode));
        return;
    }
    // Name, password, sid, isRz and login style 1 are stored before the chain starts, and the
    // whole reply is kept in login for the real-name form and the final callback.
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    vale->setUserName(userName);
    vale->setPassWord(userPwd);
    vale->setSid(ReplyValue::text(result.sid));
    vale->setIsRz(ReplyValue::text(result.isck));
    vale->setLoginStyle(1);
    login = std::make_shared<LoginResult>(result);
    initGameView();
}

void QxLoginVC::loginFailed(const OptionalText& replied, const OptionalText& repliedCode) {
    // The message shows on the panel only while the panel exists, but FailedBlock is told either
    // way.
    OptionalText message = failureMessage(replied);
    if (auto panel = loginView.lock()) {
        UIProgressHUD::hideHUDForView(*panel, true);
        BVMMessage::showMessage(message, *panel);
    }
    loginFailedMessage(message, failureCode(repliedCode));
}

void QxLoginVC::loginFailedMessage(const OptionalText& message, const OptionalText& code) {
    callBlock(FailedBlock, message, code);
}

void QxLoginVC::doRegisterWithName(const std::string& newName, const std::string& newPwd) {
    if (auto panel = loginView.lock())
        UIProgressHUD::showHUDAddedTo(*panel, true);
    QxLoginAPI::registerNewWithUsername(
        newName, newPwd,
        weakly(*this,
               [newName, newPwd](QxLoginVC& self, const RegisterResult&) {
                   if (auto panel = self.loginView.lock())
                       UIProgressHUD::hideHUDForView(*panel, true);
                   // The new name and password are kept on the controller because both consent
                   // answers, and the result of saving the picture, log in with them later.
                   self.name = newName;
                   self.pwd = newPwd;
                   // The picture shows the new password: it goes to the shared album only when
                   // the player says so.
                   auto alert = UIAlertController::alertControllerWithTitle(LoginWindowTexts::kConsentTitle,
                                                                            LoginWindowTexts::kConsentMessage);
                   alert->addAction(UIAlertAction{LoginWindowTexts::kConsentSave, UIAlertActionStyle::Default,
                                                  weakly(self, [](QxLoginVC& vc, const UIAlertAction&) {
                                                      vc.saveRegistrationPicture();
                                                  })});
                   alert->addAction(UIAlertAction{LoginWindowTexts::kConsentSkip, UIAlertActionStyle::Cancel,
                                                  weakly(self, [](QxLoginVC& vc, const UIAlertAction&) {
                                                      vc.pwdLoginWithName(vc.name, vc.pwd);
                                                  })});
                   self.presentViewController(alert, true);
               }),
        weakly(*this, [](QxLoginVC& self, const OptionalText& replied) {
            OptionalText message = failureMessage(replied);
            if (auto panel = self.loginView.lock()) {
                UIProgressHUD::hideHUDForView(*panel, true);
                BVMMessage::showMessage(message, *panel);
            }
            // A failed registration reports the fixed kRegisterFailedCode, not a code from the
            // reply.
            self.loginFailedMessage(message, std::string(LoginWindowTexts::kRegisterFailedCode));
        }));
}

void QxLoginVC::saveRegistrationPicture() {
    // The picture the player agreed to is of this window, the panel with the new account and
    // password as it stands: the top window is the game's (the login window is never made the
    // key window), whose GL picture no view drawing holds, so it came out white.
    UIWindow* shown = window.get();
    UIWindow* key = UIApplication::shared().keyWindow();
    std::string png;
    if (shown) {
        // The picture takes the key window's size, falling back to this window's, and is filled
        // white first so transparent areas come out white; this window's views are then drawn over
        // it.
        CGSize size = (key ? key : shown)->bounds().size;
        if (std::unique_ptr<UIGraphicsImageRenderer> picture = UIGraphicsImageRenderer::make(size, UIScreen::mainScale())) {
            std::unique_ptr<UIGraphicsContext> context = picture->makeContext();
            context->fillRect(CGRect{{0, 0}, size}, UIColor::whiteColor());
            drawViewHierarchy(*shown, *context);
            // The context is dropped before the PNG is taken from the renderer.
            context.reset();
            png = picture->pngData();
        }
    }
    // A failed save still logs in, at once and without the message; a successful one shows the
    // message and logs in after kPictureLoginDelay.
    PhotoAlbum::saveImageToSavedPhotosAlbum(png, weakly(*this, [](QxLoginVC& self, const std::optional<std::string>& error) {
        if (error) {
            self.pwdLoginWithName(self.name, self.pwd);
            return;
        }
        BVMMessage::showMessage(std::string(LoginWindowTexts::kRegisteredWithPicture), *self.view());
        Dispatch::after(nanos(LoginWindowTexts::kPictureLoginDelay), DispatchQueue::Main,
                        weakly(self, [](QxLoginVC& vc) { vc.pwdLoginWithName(vc.name, vc.pwd); }));
    }));
}

// ---- The chain ----------------------------------------------------------------------------------

void QxLoginVC::initGameView() {
    // After kChainDelay, a reply whose rz is 1 gets the real-name form in the panel, as long as
    // both the panel and the form exist; anything else goes straight to the notice.
    Dispatch::after(nanos(LoginWindowTexts::kChainDelay), DispatchQueue::Main, weakly(*this, [](QxLoginVC& self) {
        auto panel = self.loginView.lock();
        if (self.login && ReplyValue::intValue(self.login->rz) == 1 && panel && self.rzView()) {
            self.rzView()->setLoginData(self.login);
            panel->addSubview(self.rzView());
            return;
        }
        self.ShowOrHideNotice();
    }));
}

void QxLoginVC::ShowOrHideNotice() {
    QxLoginAPI::GetNoticeWithSuccess(
        weakly(*this,
               [](QxLoginVC& self, const GetNotice& notice) {
                   // The panel is hidden while the notice decides; goToSuNameVC shows it again.
                   auto panel = self.loginView.lock();
                   if (panel) {
                       panel->setHidden(true);
                       UIProgressHUD::hideHUDForView(*panel, true);
                   }
                   std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
                   OptionalText stored = vale->noticeId();
                   OptionalText id = ReplyValue::text(notice.noticeId);
                   // A notice counts as seen only when both the stored and the new id exist and
                   // match, so a reply without an id never counts as seen.
                   bool seen = stored && id && *stored == *id;
                   const std::string* content = notice.content ? notice.content->string() : nullptr;
                   // Status 1 shows every time; any other once per id; a content that is no
                   // text is taken as none.
                   if ((ReplyValue::intValue(Value(notice.status)) != 1 && seen) || !content) {
                       self.goToSuNameVC();
                       return;
                   }
                   std::shared_ptr<UIStoryboard> storyboard = sdkStoryboard(LoginWindowTexts::kStoryboard);
                   std::shared_ptr<QxNoticeVC> page =
                       storyboard ? storyboard->instantiate<QxNoticeVC>(LoginWindowTexts::kNoticeScene) : nullptr;
                   if (!page) {
                       self.goToSuNameVC();
                       return;
                   }
                   // The id is stored only once the page is really shown, so a notice skipped
                   // because its page could not be made is not marked seen.
                   vale->setNoticeId(id);
                   page->noticeHiddenBlock = weakly(self, [](QxLoginVC& vc, QxNoticeVC& shown) {
                       // keep holds the notice controller while it takes its view down and leaves
                       // its parent, either of which may drop the other references to it.
                       std::shared_ptr<UIViewController> keep = shown.shared_from_this();
                       if (shown.view())
                           shown.view()->removeFromSuperview();
                       shown.removeFromParentViewController();
                       vc.goToSuNameVC();
                   });
                   // The page's view is loaded and added before its text view is filled, since
                   // that outlet is set when the view loads.
                   self.view()->addSubview(page->loadViewIfNeeded());
                   if (auto text = page->textView.lock())
                       text->setText(*content);
                   self.addChildViewController(page);
               }),
        weakly(*this, [](QxLoginVC& self, const OptionalText&, const OptionalText&) {
            if (auto panel = self.loginView.lock())
                UIProgressHUD::hideHUDForView(*panel, true);
            self.goToSuNameVC();
        }));
}

void QxLoginVC::goToSuNameVC() {
    auto panel = loginView.lock();
    // Without the panel or the list nothing appears and the chain stops here.
    if (!panel || !subNameView())
        return;
    // loadData runs each time the list is shown; unhiding the panel undoes the hide from the
    // notice step or rzBlock.
    subNameView()->loadData();
    panel->addSubview(subNameView());
    panel->setHidden(false);
}

void QxLoginVC::goToDetailWebVc() {
    if (!webView() || !rzView())
        return;
    // One web view serves both the details page and the reward page; each call resets its name,
    // URL and more button before putting it on the real-name form.
    webView()->setName(SharedTexts::kAntiAddictionTitle);
    webView()->setUrl(SdkApiPathTable::url(SharedTexts::kAntiAddictionPath));
    webView()->setIsShowMore(false);
    rzView()->addSubview(webView());
}

void QxLoginVC::goToReceiveWebVcWithUrl(const std::string& url) {
    if (!webView() || !rzView())
        return;
    webView()->setName(SharedTexts::kRealNameRewardTitle);
    webView()->setUrl(url);
    webView()->setIsShowMore(true);
    rzView()->addSubview(webView());
}

void QxLoginVC::goToProtocalVcWithName(const std::string& title, const std::string& url) {
    std::shared_ptr<UIStoryboard> storyboard = sdkStoryboard(LoginWindowTexts::kWebStoryboard);
    std::shared_ptr<UIViewController> web =
        storyboard ? storyboard->instantiateViewControllerWithIdentifier(LoginWindowTexts::kWebScene) : nullptr;
    UINavigationController* navigation = navigationController();
    if (!web || !navigation)
        return;  // the storyboard said why
    // The page's class is the user centre's; its properties are set by name.
    UILayoutRegistry& registry = UILayoutRegistry::shared();
    // Each property is set through the registry on the scene's class, with the controller passed
    // as the object; a missing or refused property is logged and the page is still pushed.
    const std::pair<const char*, Value> values[] = {
        {"name", Value(title)}, {"url", Value(url)}, {"isShowSuperVc", Value(true)}};
    for (const auto& [key, value] : values) {
        const UILayoutClass::Property* set = registry.property(LoginWindowTexts::kWebScene, key);
        if (!set || !(*set)(UILayoutObject{nullptr, web.get()}, value, UILayoutContext{}))
            systemLog("QxLoginVC: the agreement page takes no %s", key);
    }
    navigation->pushViewController(web, true);
}

// ---- Completion ---------------------------------------------------------------------------------

void QxLoginVC::callBackLoginWithModel(const QxSubViewModel& model) {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    // The chosen sub-account is stored before the panel drops out; the completion reads self.login
    // as it stands when the animation ends.
    vale->setSubUserName(model.username);
    vale->xiaohao_id = model.xiaohao_id;
    std::weak_ptr<UIView> panel = loginView;
    UIView::animateWithSpring(
        LoginWindowTexts::kDropOut, 0, LoginWindowTexts::kDropOutDamping, 0, UIViewAnimationOptionCurveEaseIn,
        [panel] {
            if (auto shown = panel.lock())
                shown->setTransform(CGAffineTransformMakeTranslation(0, LoginWindowTexts::kPanelDrop));
        },
        weakly(*this, [model](QxLoginVC& self, bool) {
            self.loginSuccessLogintime(model.login_time, model.username, model.sign, self.login);
        }));
}

void QxLoginVC::loginSuccessLogintime(const OptionalText& time, const OptionalText& userName, const OptionalText& sign,
                                      const std::shared_ptr<LoginResult>& data) {
    // rzStatus is empty without login data, and the same value is stored as isRz and passed to
    // SuccessBlock.
    OptionalText rzStatus = data ? ReplyValue::text(data->rzStatus) : OptionalText();
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    vale->setIsRz(rzStatus);
    callBlock(SuccessBlock, time, userName, sign, rzStatus);
    // The helper button gets the failure block and the login data, and its timer starts, before
    // the window closes.
    BVMHelperBtn& button = BVMHelperBtn::shared();
    if (!vale->isHideSuspend)
        BVMHelperBtn::show();
    button.setFailedBlock(FailedBlock);
    if (data)
        button.setLoginData(*data);
    button.startTimer();
    goBackToPreviousWindow();
}

void QxLoginVC::goBackToPreviousWindow() {
    std::shared_ptr<UIView> shade = dim;
    UIView::animate(
        LoginWindowTexts::kFadeOut, [shade] { if (shade) shade->setAlpha(0); },
        weakly(*this, [](QxLoginVC& self, bool) {
            // The window keeps this controller: both go once the steps are done.
            std::shared_ptr<UIViewController> keep = self.shared_from_this();
            if (self.window)
                self.window->setHidden(true);
            // The window is moved out of the controller before its root is cleared, so clearing
            // the root lets the navigation and this controller go; keep carries the controller to
            // the end of this step.
            std::shared_ptr<UIWindow> closing = std::move(self.window);
            self.dim.reset();
            if (closing)
                closing->setRootViewController(nullptr);
        }));
}

void QxLoginVC::registerLayoutClass() {
    // The outlet and action names are those the login layout uses; the forms and other views are
    // not outlets but are made in code.
    UILayoutRegistry::shared()
        .registerController<QxLoginVC>("QxLoginVC", "UIViewController")
        .outlet("oneBtn", &QxLoginVC::oneBtn)
        .outlet("indicator", &QxLoginVC::indicator)
        .outlet("scrollView", &QxLoginVC::scrollView)
        .outlet("btnsView", &QxLoginVC::btnsView)
        .outlet("loginView", &QxLoginVC::loginView)
        .action("doTypeBtnClick", &QxLoginVC::doTypeBtnClick);
}

}  // namespace velmo::sdk
