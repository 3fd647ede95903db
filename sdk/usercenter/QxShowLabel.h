#pragma once
// A label that measures its text for a width it is given (w) and publishes the lines the text
// needs (rows, whole lines) and its full height (maxHeight, rounded up), so that its owner can
// show the first lines and unfold the rest. Setting the text makes the label one line high at
// the last frame's origin and width, with no line limit. Main thread only.

#include <string>

#include "platform/uikit/UILabel.h"

namespace velmo::sdk {

class QxShowLabel : public platform::UILabel {
public:
    float w = 0;
    int rows = 0;
    int maxHeight = 0;
    float x = 0, y = 0, width = 0;

    void setFrame(platform::CGRect frame) override;
    void setText(std::string text);
    // One line's height in the label's font.
    float lineHeight() const;

    // Layout files name it (the welfare page's text).
    static void registerLayoutClass();

protected:
    // The text's height wrapped at `width` (no limit when 0 or less).
    virtual float fittingHeight(float width) const;
};

}  // namespace velmo::sdk
