#pragma once
// Stands for UIFont as the views name fonts: a family, a size in points and a weight. The system
// font (an empty family) is Noto Sans CJK SC, which draws Chinese and Latin text alike, as the
// iOS system font does; a named family that fontconfig does not have falls back to its nearest
// match, as UIKit falls back to the system font. Font descriptors, traits other than the weight,
// and dynamic type are left out.

#include <string>
#include <utility>

namespace velmo::platform {

enum class UIFontWeight { Regular, Medium, Semibold, Bold };

struct UIFont {
    std::string familyName;  // empty: the system font
    float pointSize = 17;    // UIKit's label and text default
    UIFontWeight weight = UIFontWeight::Regular;

    bool operator==(const UIFont&) const = default;

    static UIFont systemFontOfSize(float size, UIFontWeight weight = UIFontWeight::Regular) {
        return UIFont{{}, size, weight};
    }
    static UIFont boldSystemFontOfSize(float size) { return systemFontOfSize(size, UIFontWeight::Bold); }
    static UIFont fontWithName(std::string name, float size) {
        return UIFont{std::move(name), size, UIFontWeight::Regular};
    }
};

}  // namespace velmo::platform
