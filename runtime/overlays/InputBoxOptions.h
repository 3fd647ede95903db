#pragma once
// The options text of a box's show and of setBound, as the scripts send them (JSON, script
// pixels). Text that is no JSON object gives no values: zeros, empty texts, and no length limit.
// Non-finite numbers read as 0. Pure.

#include <string>

namespace velmo {

struct InputBoxOptions {
    std::string inputType;
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;
    int fontColor = 0;  // 0xRRGGBB
    double fontSize = 0;
    int maxLength = -1;  // absent: no limit
    int returnType = 0;
    std::string textAlign;

    static InputBoxOptions parse(const std::string& json);
};

struct BoundOptions {
    double y = 0, height = 0;
    static BoundOptions parse(const std::string& json);
};

}  // namespace velmo
