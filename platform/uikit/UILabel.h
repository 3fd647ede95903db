#pragma once
// Stands for UILabel: text in one font and colour, aligned, wrapped or cut to its number of lines,
// drawn centred vertically in the label's bounds as UIKit draws it, and measured by
// sizeThatFits the way the text is drawn (boundingSizeOfText in UIGraphicsContext.h). An
// attributed text's runs change the font, colour and strikethrough of their ranges (the label's
// own look fills in the rest). Shadows, adjusting the font to the width and highlighting are left
// out. A label takes no touches unless asked. Main thread only.

#include <string>

#include "platform/uikit/UITextStyled.h"

namespace velmo::platform {

class UILabel : public UITextStyled<UIView> {
public:
    explicit UILabel(CGRect frame = {});

    const std::string& text() const { return shown; }
    std::string accessibilityLabel() const override { return shown; }
    // UTF-8; bytes that are not become U+FFFD when drawn and measured.
    // Setting the text drops an attributed text's runs, as in UIKit.
    void setText(std::string value);
    // The text with its runs (none when set as plain text); setting it sets the text too.
    const NSAttributedString& attributedText() const { return attributed; }
    void setAttributedText(NSAttributedString value);
    // 1 by default; 0 for as many as the text needs.
    int numberOfLines() const { return attributes.numberOfLines; }
    void setNumberOfLines(int value);
    NSLineBreakMode lineBreakMode() const { return attributes.lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode value);

    // The size the text needs: within `size.width` when the label may wrap (numberOfLines other
    // than 1) and the width is positive, on one line otherwise; rounded up to whole points.
    CGSize sizeThatFits(CGSize size) const;
    // Takes sizeThatFits of the current bounds' size, keeping the origin.
    void sizeToFit();
    // The size with no width limit.
    CGSize intrinsicContentSize() const { return sizeThatFits(CGSize{0, 0}); }

    // The height of one line of its text as drawn (0 without text): a label shorter than this
    // cuts its glyphs.
    float lineHeight() const;
    const UILabel* asLabel() const override { return this; }

    bool hasOverlayContent() const override { return !shown.empty(); }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

private:
    CGSize measure(float width) const;
    // At most `lines` lines (0: all).
    CGSize measureLines(float width, int lines) const;

    std::string shown;
    NSAttributedString attributed;
};

}  // namespace velmo::platform
