#pragma once
// Stands for UIColor as a value: red, green, blue and alpha from 0 to 1, not premultiplied, in
// the device's RGB space (sRGB here; UIKit's colour spaces, patterns and dynamic colours are left
// out). The default is the clear colour. Components outside 0..1 are clamped when drawn. The
// named colours are UIKit's values (grey is white 0.5, light grey 2/3, dark grey 1/3).

namespace velmo::platform {

struct UIColor {
    float red = 0, green = 0, blue = 0, alpha = 0;

    bool operator==(const UIColor&) const = default;
    bool isClear() const { return !(alpha > 0); }

    static constexpr UIColor colorWithRed(float r, float g, float b, float a = 1) { return UIColor{r, g, b, a}; }
    static constexpr UIColor colorWithWhite(float white, float a = 1) { return UIColor{white, white, white, a}; }
    static constexpr UIColor clearColor() { return UIColor{}; }
    static constexpr UIColor blackColor() { return colorWithWhite(0); }
    static constexpr UIColor whiteColor() { return colorWithWhite(1); }
    static constexpr UIColor grayColor() { return colorWithWhite(0.5f); }
    static constexpr UIColor lightGrayColor() { return colorWithWhite(2.0f / 3); }
    static constexpr UIColor darkGrayColor() { return colorWithWhite(1.0f / 3); }
    static constexpr UIColor redColor() { return UIColor{1, 0, 0, 1}; }
    static constexpr UIColor greenColor() { return UIColor{0, 1, 0, 1}; }
    static constexpr UIColor blueColor() { return UIColor{0, 0, 1, 1}; }
    static constexpr UIColor orangeColor() { return UIColor{1, 0.5f, 0, 1}; }
    // The system tint (buttons of alerts and bars) and the destructive red of alerts.
    static constexpr UIColor systemBlueColor() { return UIColor{0, 122.0f / 255, 1, 1}; }
    static constexpr UIColor systemRedColor() { return UIColor{1, 59.0f / 255, 48.0f / 255, 1}; }

    UIColor colorWithAlphaComponent(float a) const { return UIColor{red, green, blue, a}; }
};

}  // namespace velmo::platform
