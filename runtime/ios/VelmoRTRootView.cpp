/*
 * Fits a container holding the GL view and the host's child views into the safe rect reported by a
 * ScreenAdapter, converting between screen and window coordinates. setFrame, layoutSubviews,
 * orientation and notch changes all funnel into runLayoutSubViews. That method lays out again only
 * when the safe rect, the frame or a force flag says so, then resizes the container, the board
 * view, the GL view and the child views together. The class also builds the FPS board view, the
 * keyboard lift and the script console button.
 */
#include "runtime/ios/VelmoRTRootView.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "runtime/ios/VelmoEAGLView.h"
#include "runtime/ios/iOSNativeContext.h"

namespace velmo {

namespace {

ScreenRect toScreenRect(const platform::CGRect& r) {
    return ScreenRect{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

platform::CGRect toCGRect(const ScreenRect& r) {
    return platform::CGRectMake(r.x, r.y, r.width, r.height);
}

}  // namespace

// The orientation is inferred only from the bounds: wider than tall counts as LandscapeRight,
// anything else as Portrait.
MainScreenState VelmoRTRootView::mainScreen() {
    MainScreenState state;
    state.bounds = toScreenRect(platform::UIScreen::mainBounds());
    platform::CGSize size = platform::UIScreen::mainBounds().size;
    state.orientation = size.width > size.height ? InterfaceOrientation::LandscapeRight
                                                 : InterfaceOrientation::Portrait;
    return state;
}

VelmoRTRootView::VelmoRTRootView()
    : UIView(platform::UIScreen::mainBounds()), adapter(toScreenRect(platform::UIScreen::mainBounds())) {}

// The constructor is private, so the shared_ptr owns the view before any subview is added. The
// container takes the safe-clipped bounds, and the GL view fills it from origin 0.
std::shared_ptr<VelmoRTRootView> VelmoRTRootView::create() {
    std::shared_ptr<VelmoRTRootView> root(new VelmoRTRootView());
    root->adapter.updateSafeRect(false, mainScreen());
    root->containerViewFrame = toCGRect(root->adapter.clipToSafeRect(toScreenRect(root->bounds())));
    root->container = std::make_shared<platform::UIView>(root->containerViewFrame);
    root->addSubview(root->container);
    root->glView = std::make_shared<VelmoEAGLView>(platform::CGRectMake(
        0, 0, root->containerViewFrame.size.width, root->containerViewFrame.size.height));
    root->container->addSubview(root->glView);
    return root;
}

void VelmoRTRootView::destroy() {
    if (glView)
        glView->destroy();
}

// An unchanged frame returns early. Otherwise frameChanged forces the next layout to run, and
// fullScreen is recomputed by comparing the window-space bounds with the screen bounds.
void VelmoRTRootView::setFrame(platform::CGRect newFrame) {
    if (newFrame == frame())
        return;
    frameChanged = true;
    UIView::setFrame(newFrame);
    fullScreen = convertRectToWindow(bounds()) == platform::UIScreen::mainBounds();
    setNeedsLayout();
}

void VelmoRTRootView::layoutSubviews() {
    layoutSubviewsCalled = true;
    runLayoutSubViews(false);
}

// Only a full-screen root view follows the screen's new bounds; the layout then always runs.
void VelmoRTRootView::onOrientationChanged() {
    if (fullScreen)
        UIView::setFrame(platform::UIScreen::mainBounds());
    runLayoutSubViews(true);
}

void VelmoRTRootView::setNotch(bool flag) {
    if (flag == useNotch)
        return;
    useNotch = flag;
    runLayoutSubViews(true);
}

void VelmoRTRootView::runLayoutSubViews(bool force) {
    // The adapter is updated every time, passing true when the view does not cover the screen or
    // the notch flag is set. Layout stops here when the safe rect is unchanged, the frame is
    // unchanged and no force was asked for.
    bool changed = adapter.updateSafeRect(!fullScreen || useNotch, mainScreen());
    if (!changed && !frameChanged && !force)
        return;
    frameChanged = false;
    ScreenRect inWindow = toScreenRect(convertRectToWindow(bounds()));
    // The bounds go into window space, are clipped to the safe rect, and come back into this
    // view's space.
    platform::CGRect rect = convertRectFromWindow(toCGRect(adapter.clipToSafeRect(inWindow)));
    if (!(rect == containerViewFrame)) {
        containerViewFrame = rect;
        iOSNativeContext* context = glView ? glView->getCtx() : nullptr;
        // Text editing ends before the views are resized.
        if (context && context->getTextInput())
            context->getTextInput()->exitEditing();
        container->setFrame(rect);
        if (boardView)
            boardView->setFrame(rect);
        // The GL view and the child views keep origin 0 inside the container and take its size.
        platform::CGRect inner = platform::CGRectMake(0, 0, rect.size.width, rect.size.height);
        glView->setFrame(inner);
        for (auto& view : views)
            view->setFrame(inner);
    }
    // The console view always tracks the whole bounds, even when the container rect is unchanged.
    if (jsConsoleView)
        jsConsoleView->setFrame(bounds());
}

const std::shared_ptr<platform::UIView>& VelmoRTRootView::fpsBoardView() {
    if (!boardView) {
        boardView = std::make_shared<platform::UIView>(containerViewFrame);
        boardView->setUserInteractionEnabled(false);
        addSubview(boardView);
    } else if (subviews().empty() || subviews().back() != boardView) {
        bringSubviewToFront(boardView.get());
    }
    return boardView;
}

void VelmoRTRootView::addChildView(const std::shared_ptr<platform::UIView>& view) {
    if (!view)
        return;
    // A child view fills the container at the container's current size and is remembered, so later
    // layouts resize it.
    view->setFrame(platform::CGRectMake(0, 0, container->frame().size.width,
                                        container->frame().size.height));
    views.push_back(view);
    container->addSubview(view);
}

void VelmoRTRootView::offsetForKeyBoard(float offset, bool keyboardVisible) {
    // The container's origin in window points.
    platform::CGPoint top = container->convertToWindow(platform::CGPoint{0, 0});
    // d is the offset less the container's top in window points. With offset -40 and top 20, d is
    // -60 and the container rises 60 points. When d is not negative or the keyboard is hidden, the
    // container goes back to containerViewFrame.
    float d = offset - top.y;
    platform::CGRect moved = containerViewFrame;
    if (d < 0 && keyboardVisible)
        moved.origin.y += d;
    container->setFrame(moved);
}

}  // namespace velmo

namespace velmo {

void VelmoRTRootView::jsConsoleCreateButton(const std::shared_ptr<platform::UIView>& consoleView) {
    // A second call, or a null console view, leaves the existing button and view in place.
    if (jsConsoleButton || !consoleView)
        return;
    auto button = std::make_shared<platform::UIButton>(platform::CGRectMake(0, 0, 100, 100));
    button->layer().setBackgroundColor(
        platform::UIColor::colorWithRed(0, 0.4156862795352936f, 0.6980392336845398f, 1));
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(platform::UIColor::blackColor());
    button->layer().setCornerRadius(15);
    button->setTitle("JSConsole", platform::UIControlStateNormal);
    button->titleLabel().setFont(platform::UIFont::systemFontOfSize(15));
    button->addTarget([this](platform::UIControl&) { onJsConsoleButton(); }, platform::UIControlEventTouchUpInside);
    jsConsoleView = consoleView;
    jsConsoleView->setFrame(bounds());
    jsConsoleView->setHidden(true);
    addSubview(jsConsoleView);
    addSubview(button);
    jsConsoleButton = button;
    jsConsoleMoveButtonToCorner();
}

void VelmoRTRootView::jsConsoleMoveButtonToCorner() {
    platform::UIView* parent = jsConsoleButton ? jsConsoleButton->superview() : nullptr;
    if (!parent)
        return;
    platform::CGRect frame = jsConsoleButton->frame();
    // The button sits 25 points from the right edge and 15 from the bottom. For example, a 375×667
    // parent with a 100×100 button gives origin (250, 552).
    frame.origin.x = parent->bounds().size.width - frame.size.width - 25;
    frame.origin.y = parent->bounds().size.height - frame.size.height - 15;
    jsConsoleButton->setFrame(frame);
}

void VelmoRTRootView::onJsConsoleButton() {
    // Each tap toggles the console view's visibility.
    if (jsConsoleView)
        jsConsoleView->setHidden(!jsConsoleView->isHidden());
}

}  // namespace velmo
