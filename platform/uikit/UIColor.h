#pragma once
// Stands for UIColor as a value: red, green, blue and alpha from 0 to 1, not premultiplied, in
// the device's RGB space (sRGB here; UIKit's colour spaces, patterns and dynamic colours are left
// out). The default is the clear colour. Components outside 0..1 are clamped when drawn.

namespace velmo::platform {

struct UIColor {
    float red = 0, green = 0, blue = 0, alpha = 0;
};

}  // namespace velmo::platform
