/*
 * Colour, image, frame and measure helpers over platform views, each a free function with no state
 * of its own. The colour readers pull 8-bit or 4-bit channels out of integers or hexadecimal text
 * and scale them to 0–1; the image makers draw a colour or a gradient through the platform
 * renderer; the frame setters read the frame, change one field and write it back, with setRight
 * and setBottom going through setX and setY. The text measures use the system font with a 13-point
 * fallback and the placeholder "无" for missing text.
 */
#include "sdk/core/views/PqExtention.h"

#include <cctype>
#include <cmath>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/uikit/UILabel.h"
#include "sdk/core/URLEncode.h"

namespace velmo::sdk {

using namespace platform;

UIColor fromHexValue(uint64_t value) {
    // Bits 24–31 carry the alpha: 0x80FF0000 gives red at alpha 128/255, about 0.5, while 0xFF0000
    // has a zero alpha byte and comes out opaque.
    uint32_t alphaByte = uint32_t(value >> 24) & 0xff;
    return fromHexValue(value, alphaByte ? float(alphaByte) / 255.0f : 1.0f);
}

UIColor fromHexValue(uint64_t value, float alpha) {
    return UIColor{float((value >> 16) & 0xff) / 255.0f, float((value >> 8) & 0xff) / 255.0f,
                   float(value & 0xff) / 255.0f, alpha};
}

UIColor fromShortHexValue(uint64_t value, float alpha) {
    // Each nibble is over 15: 0xF80 gives red 1, green 8/15 (about 0.53) and blue 0.
    return UIColor{float((value >> 8) & 0xf) / 15.0f, float((value >> 4) & 0xf) / 15.0f, float(value & 0xf) / 15.0f,
                   alpha};
}

namespace {

// The pair's leading hexadecimal digits as a number, as a scanner reads them (0 for none).
int scanPair(std::string_view pair) {
    int value = 0;
    // Scanning stops at the first non-hexadecimal character, so "G1" reads 0 and "1G" reads 1.
    for (char c : pair) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}

}  // namespace

UIColor colorWithHexString(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The length check comes after trimming and upper-casing, and after the prefixes are stripped
    // exactly six digits must remain: "  #ff8000 " becomes "FF8000", red 1, green 128/255, blue 0.
    if (upper.size() < 6)
        return UIColor::clearColor();
    std::string_view digits = upper;
    if (digits.substr(0, 2) == "0X")
        digits.remove_prefix(2);
    if (digits.substr(0, 1) == "#")
        digits.remove_prefix(1);
    if (digits.size() != 6)
        return UIColor::clearColor();
    return UIColor{float(scanPair(digits.substr(0, 2))) / 255.0f, float(scanPair(digits.substr(2, 2))) / 255.0f,
                   float(scanPair(digits.substr(4, 2))) / 255.0f, 1};
}

std::shared_ptr<UIImage> imageWithColor(UIColor color) { return UIImage::imageWithColor(color); }

std::shared_ptr<UIImage> sdkImageNamed(std::string_view name) {
    std::string folder = Bundle::resourcePath();
    // No resource folder, an empty name or a name holding a slash gives null before any file is
    // read.
    if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos)
        return nullptr;
    // As the system's named-image look-up: a name without extension is its ".png" file.
    std::string file(name);
    if (file.find('.') == std::string::npos)
        file += ".png";
    // The file name goes through URLEncode::getImagePath before it is joined to the resource
    // folder with a slash.
    return UIImage::imageWithContentsOfFile(folder + "/" + URLEncode::getImagePath(file));
}

std::shared_ptr<UIImage> gradientColorImageFromColors(const std::vector<UIColor>& colors, unsigned gradientType,
                                                      CGSize size) {
    std::unique_ptr<UIGraphicsImageRenderer> renderer = UIGraphicsImageRenderer::make(size, 1);
    // When the platform makes no renderer, no image is drawn and null is returned.
    if (!renderer)
        return nullptr;
    float w = size.width, h = size.height;
    // The default runs top to bottom; types 1 and 2 change only the end point, and type 3 also
    // moves the start to the top right.
    CGPoint start{0, 0}, end{0, h};
    switch (gradientType) {
    case 1: end = CGPoint{w, 0}; break;
    case 2: end = CGPoint{w, h}; break;
    case 3:
        start = CGPoint{w, 0};
        end = CGPoint{0, h};
        break;
    default: break;
    }
    {
        // The context lives only inside this block, so drawing has ended before the renderer's
        // image is taken.
        std::unique_ptr<UIGraphicsContext> context = renderer->makeContext();
        // An opaque image: black behind whatever the colours leave see-through.
        context->fillRect(CGRect{{0, 0}, size}, UIColor::blackColor());
        context->drawLinearGradient(colors, start, end);
    }
    return renderer->image();
}

float x(const UIView& view) { return view.frame().origin.x; }
float y(const UIView& view) { return view.frame().origin.y; }
float left(const UIView& view) { return x(view); }
float top(const UIView& view) { return y(view); }
float width(const UIView& view) { return view.frame().size.width; }
float height(const UIView& view) { return view.frame().size.height; }
float centerX(const UIView& view) { return view.center().x; }
float centerY(const UIView& view) { return view.center().y; }
CGSize size(const UIView& view) { return view.frame().size; }
CGPoint origin(const UIView& view) { return view.frame().origin; }
void setLeft(UIView& view, float value) { setX(view, value); }
void setTop(UIView& view, float value) { setY(view, value); }

void setSize(UIView& view, CGSize value) {
    CGRect f = view.frame();
    f.size = value;
    view.setFrame(f);
}

void setOrigin(UIView& view, CGPoint value) {
    CGRect f = view.frame();
    f.origin = value;
    view.setFrame(f);
}

void setX(UIView& view, float x) {
    CGRect f = view.frame();
    f.origin.x = x;
    view.setFrame(f);
}

void setY(UIView& view, float y) {
    CGRect f = view.frame();
    f.origin.y = y;
    view.setFrame(f);
}

void setWidth(UIView& view, float width) {
    CGRect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
}

void setHeight(UIView& view, float height) {
    CGRect f = view.frame();
    f.size.height = height;
    view.setFrame(f);
}

void setCenterX(UIView& view, float x) { view.setCenter(CGPoint{x, view.center().y}); }
void setCenterY(UIView& view, float y) { view.setCenter(CGPoint{view.center().x, y}); }
// right and bottom add the size to the origin, and setRight and setBottom subtract it: a
// 50-point-wide view given setRight 200 moves its x to 150.
float right(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
float bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }
void setRight(UIView& view, float value) { setX(view, value - view.frame().size.width); }
void setBottom(UIView& view, float value) { setY(view, value - view.frame().size.height); }

void setLayerBorderWidth(UIView& view, float width, UIColor color) {
    view.layer().setBorderWidth(width);
    view.layer().setBorderColor(color);
}

void setLayerCornerRadius(UIView& view, float radius) {
    view.layer().setCornerRadius(radius);
    // Clipping to the bounds also cuts off a layer shadow drawn outside them, as setShadow's look
    // needs.
    view.setClipsToBounds(true);
}

void setCornerRadius(UIView& view, float radius, unsigned corners) {
    // The mask path is built from the bounds at this call, with only the given corners rounded to
    // the radius.
    view.layer().setMask(UIBezierPath::bezierPathWithRoundedRect(view.bounds(), corners, CGSize{radius, radius}));
}

void setShadow(UIView& view, float cornerRadius, float shadowRadius, CGSize offset) {
    CALayer& layer = view.layer();
    layer.setShadowColor(UIColor::colorWithWhite(230.0f / 255));
    // A shadow shows outside the bounds only while the layer does not mask to them.
    layer.setMasksToBounds(false);
    layer.setCornerRadius(cornerRadius);
    layer.setShadowRadius(shadowRadius);
    layer.setShadowOffset(offset);
    layer.setShadowOpacity(0.9f);
}

float getHeightWithText(const std::optional<std::string>& text, float width, float fontSize) {
    std::string shown = text && !text->empty() ? *text : std::string("无");
    UITextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(fontSize > 0 ? fontSize : 13);
    CGSize size = boundingSizeOfText(shown, width > 0 ? width : 0, attributes);
    // A width of 0 means no wrapping limit; a measured height of 20.3 returns 21.
    return std::ceil(size.height);
}

NSAttributedString getPriceAttribute(const std::string& text, UIFont firstFont) {
    NSAttributedString price(text);
    NSTextRunAttributes first;
    first.font = std::move(firstFont);
    // One byte widens to the whole first character.
    price.addAttributes(first, 0, 1);
    return price;
}

float getLabelHeightByWidth(float width, std::string_view text, UIFont font) {
    // A throwaway label starts with zero height; sizeToFit with unlimited lines grows it to the
    // text wrapped at that width.
    UILabel label(CGRectMake(0, 0, width, 0));
    label.setText(std::string(text));
    label.setFont(font);
    label.setNumberOfLines(0);
    label.sizeToFit();
    return label.frame().size.height;
}

std::string layoutPathOf(std::string_view className) {
    // "Foo" gives the bundle path followed by "/Foo.layout.json".
    return URLEncode::getBundlePath() + "/" + std::string(className) + ".layout.json";
}

}  // namespace velmo::sdk
