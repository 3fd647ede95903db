#pragma once
// Stands for the two screen controls a game may set: UIScreen's brightness and UIApplication's
// idle timer. A desktop session's backlight is not the application's to change (the kernel's
// backlight files need privileges), so both are stored here and only reported back; a host that
// can act on them (the SDL host keeping the screen saver off) reads them. Brightness starts at
// 1.0, the level a display shows before anyone dims it. Thread-safe.

namespace velmo::platform {

class ScreenControls {
public:
    // The stored brightness, 0.0 to 1.0.
    static float brightness();
    // Stores the value clamped to 0.0 to 1.0 (NaN is ignored).
    static void setBrightness(float value);

    // Whether the application asked the screen not to dim or lock while it runs.
    static bool isIdleTimerDisabled();
    static void setIdleTimerDisabled(bool disabled);
};

}  // namespace velmo::platform
