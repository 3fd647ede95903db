#pragma once
// The bars of a phone's screen that the screens' sizes are counted with: a status bar and a
// navigation bar above (64 points, 88 on a screen with a home indicator) and the home indicator's
// strip below (34 points). Here a page's view starts under its navigation bar and ends at its tab
// bar (or the screen's foot), so a position given from the screen's top lies barsAbove() higher
// in the view. Main thread.

namespace velmo::sdk {

// Whether the key window keeps a bottom safe area (a home indicator).
bool hasHomeIndicator();
// 88 with a home indicator, else 64.
float barsAbove();

}  // namespace velmo::sdk
