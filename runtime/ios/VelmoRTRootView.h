#pragma once
// The root view the shell puts into its view controller: it fits a container view (holding the
// GL view and the host's child views) into the screen's safe area, or the whole screen when the
// game covers the cutout itself, lifts the container when the keyboard would cover an input box,
// and hosts the FPS board switch, the board's view and the script console button. On this platform the host
// reports no cutout and no status bar, so the safe area is the whole screen. The button cannot be
// dragged: the view layer has no pan gestures. Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"
#include "runtime/ios/ScreenAdapter.h"

namespace velmo {

class VelmoEAGLView;

class VelmoRTRootView : public platform::UIView {
public:
    // Made with the main screen's bounds; the container and the GL view inside it.
    static std::shared_ptr<VelmoRTRootView> create();

    void destroy();
    void setFrame(platform::CGRect frame) override;
    void layoutSubviews() override;
    void safeAreaInsetsDidChange() { runLayoutSubViews(true); }
    void onOrientationChanged();
    void runLayoutSubViews(bool force);
    void setNotch(bool useNotch);
    void addChildView(const std::shared_ptr<platform::UIView>& view);
    // offset: the keyboard's top minus the input box's bottom, window points.
    void offsetForKeyBoard(float offset, bool keyboardVisible);
    // Puts the console view (hidden, over the whole root view) and its button in the corner; a
    // second call keeps the first button and view.
    void jsConsoleCreateButton(const std::shared_ptr<platform::UIView>& consoleView);
    void jsConsoleMoveButtonToCorner();
    void onJsConsoleButton();
    const std::shared_ptr<platform::UIView>& jsConsoleViewShown() const { return jsConsoleView; }
    const std::shared_ptr<platform::UIView>& jsConsoleButtonShown() const { return jsConsoleButton; }
    void setFPSBoardEnable(bool enable) { fpsBoardEnabled = enable; }
    bool isFPSBoardEnabled() const { return fpsBoardEnabled; }
    // The view the FPS board draws in: over the container's frame and in front of everything
    // else of the root view, the shell's loading image included, so that the board and the
    // start's errors show from the first frame; it takes no touches. Made at the first call, and
    // brought to the front again by each.
    const std::shared_ptr<platform::UIView>& fpsBoardView();

    const std::shared_ptr<platform::UIView>& containerView() const { return container; }
    const std::shared_ptr<VelmoEAGLView>& getGLView() const { return glView; }
    const ScreenAdapter& getAdapter() const { return adapter; }

private:
    VelmoRTRootView();
    static MainScreenState mainScreen();

    bool useNotch = false;
    bool layoutSubviewsCalled = false;
    bool frameChanged = true;
    bool fullScreen = true;
    bool fpsBoardEnabled = false;
    ScreenAdapter adapter;
    platform::CGRect containerViewFrame;
    std::shared_ptr<platform::UIView> container;
    std::shared_ptr<VelmoEAGLView> glView;
    std::shared_ptr<platform::UIView> boardView;
    std::vector<std::shared_ptr<platform::UIView>> views;
    std::shared_ptr<platform::UIView> jsConsoleView;
    std::shared_ptr<platform::UIView> jsConsoleButton;
};

}  // namespace velmo
