#pragma once
// The safe rect that the root view fits its container into, and the notch values the native
// API reports. On a device with a cutout (a bottom safe-area inset) only the cutout's side is
// inset: the top in portrait, the left or right in landscape; the bottom inset (the home
// indicator) only tells that there is a cutout. When the game covers the cutout itself, nothing
// is inset and the cutout's size is recorded instead. The screen's state comes from the view
// layer (the stand-in for the main screen, the status bar and the first window); a host without
// a cutout gives no insets. Also here: the frame that refits the game's view for a rotated stage.
// Main thread only.

namespace velmo {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct EdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
};

// As the status bar reports it; landscape right has the home side on the right.
enum class InterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

struct MainScreenState {
    ScreenRect bounds;
    InterfaceOrientation orientation = InterfaceOrientation::Portrait;
    bool hasSafeAreaInsets = false;  // a window exists and the system reports insets
    EdgeInsets safeAreaInsets;
};

class ScreenAdapter {
public:
    explicit ScreenAdapter(const ScreenRect& screenBounds) : safeRect(screenBounds) {}

    // Recomputes the safe rect; true when it changed. The first call of the process records the
    // portrait screen size, whatever the orientation then, and a covered cutout its size (both
    // published through the screen metrics' screen shape).
    bool updateSafeRect(bool cutoutUsed, const MainScreenState& screen);
    // The part of `rect` inside the safe rect, or `rect` itself when they do not overlap.
    ScreenRect clipToSafeRect(const ScreenRect& rect) const;
    const ScreenRect& getSafeRect() const { return safeRect; }

    // The view's frame on a screen of width by height points for a rotated stage: it keeps the
    // screen's width (portrait) or height (landscape), takes the inverted aspect, centred.
    static ScreenRect fitViewFrame(float screenWidth, float screenHeight);

    // Back to the values at process start (tests).
    static void resetNotchValues();

private:
    ScreenRect safeRect;
};

}  // namespace velmo
