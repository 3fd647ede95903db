/*
 * Picks bar heights from the key window's bottom safe area, or the screen's when no window is key.
 */
#include "sdk/ui/ScreenBars.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::sdk {

using namespace platform;

bool hasHomeIndicator() {
    UIWindow* key = UIApplication::shared().keyWindow();
    return (key ? key->safeAreaInsets() : UIScreen::safeAreaInsets()).bottom > 0;
}

float barsAbove() { return hasHomeIndicator() ? 88 : 64; }

}  // namespace velmo::sdk
