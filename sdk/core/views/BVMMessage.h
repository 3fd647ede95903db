#pragma once
// Toasts and the SDK's top window: BVMMessage shows a short message in a black rounded box two
// thirds of the way down a view, fading out over 2 s after 0.3 s and then removed; toasts do not
// queue, so several shown together overlap. BVMWindowManager picks the window the SDK puts its
// own views over: the key window when it covers the screen, is shown and is opaque, else the
// front-most window that does, else the key window. Main thread only.

#include <optional>
#include <string>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::sdk {

class BVMMessage {
public:
    // A nil message (nullopt) shows nothing.
    static void showMessage(const std::optional<std::string>& message, platform::UIView& superView);
    // The same over BVMWindowManager::topWindow (nothing without a window).
    static void showMessage(const std::optional<std::string>& message);
    // The width of the text on one line in the system font of `fontSize` points (13 when 0 or
    // less); nil and the empty text measure as "无". `height` only bounds the measure box.
    static float getWidthWithText(const std::optional<std::string>& text, float height, float fontSize);
};

class BVMWindowManager {
public:
    static platform::UIWindow* topWindow();
};

}  // namespace velmo::sdk
