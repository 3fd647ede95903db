#pragma once
// The SDK's UI categories: colours from hexadecimal numbers and text, one-colour and gradient
// images, frame accessors and layer looks of views. None keeps state. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILayoutFile.h"

namespace velmo::sdk {

// Colours (its UIColor category). 0xAARRGGBB: an alpha byte of 0 means opaque.
platform::UIColor fromHexValue(uint64_t value);
// 0xRRGGBB with the given alpha; higher bits are ignored.
platform::UIColor fromHexValue(uint64_t value, float alpha);
// 0xRGB, each digit over 15.
platform::UIColor fromShortHexValue(uint64_t value, float alpha = 1);
// "#RRGGBB", "0XRRGGBB" or "RRGGBB", blanks around it and any case; the clear colour for any
// other text. A pair that does not begin with a hexadecimal digit reads as 0.
platform::UIColor colorWithHexString(std::string_view text);

// Images (its UIImage category): the 1 × 1 point colour image, and a linear gradient over an
// opaque image of `size` points at scale 1 along the type's direction (1 left to right, 2 top
// left to bottom right, 3 top right to bottom left, any other top to bottom).
std::shared_ptr<platform::UIImage> imageWithColor(platform::UIColor color);
// sdkImageNamed: an image file of the SDK's resource bundle ("VaVAV.bundle"), or of the main
// bundle when the SDK bundle is missing, a name without extension being its ".png" file; null
// when neither holds it.
std::shared_ptr<platform::UIImage> sdkImageNamed(std::string_view name);
std::shared_ptr<platform::UIImage> gradientColorImageFromColors(const std::vector<platform::UIColor>& colors,
                                                                unsigned gradientType, platform::CGSize size);

// Frame accessors (its UIView category): each getter reads the frame or centre; each setter reads
// it, changes one part and writes it back. left is x and top is y.
float x(const platform::UIView& view);
float y(const platform::UIView& view);
float left(const platform::UIView& view);
float top(const platform::UIView& view);
float width(const platform::UIView& view);
float height(const platform::UIView& view);
float centerX(const platform::UIView& view);
float centerY(const platform::UIView& view);
platform::CGSize size(const platform::UIView& view);
platform::CGPoint origin(const platform::UIView& view);
void setLeft(platform::UIView& view, float left);
void setTop(platform::UIView& view, float top);
void setSize(platform::UIView& view, platform::CGSize size);
void setOrigin(platform::UIView& view, platform::CGPoint origin);
void setX(platform::UIView& view, float x);
void setY(platform::UIView& view, float y);
void setWidth(platform::UIView& view, float width);
void setHeight(platform::UIView& view, float height);
void setCenterX(platform::UIView& view, float x);
void setCenterY(platform::UIView& view, float y);
float right(const platform::UIView& view);
float bottom(const platform::UIView& view);
// The origin moves so that the right (bottom) edge stands at the value; the size stays.
void setRight(platform::UIView& view, float right);
void setBottom(platform::UIView& view, float bottom);

// Layer looks.
void setLayerBorderWidth(platform::UIView& view, float width, platform::UIColor color);
// The corner radius, and the view clips to its bounds.
void setLayerCornerRadius(platform::UIView& view, float radius);
// Only the given corners rounded: a mask of the view's bounds now (a later resize keeps it).
void setCornerRadius(platform::UIView& view, float radius, unsigned corners);
// Opaque grey 230/255, no clipping, opacity 0.9, with the given corner radius, blur and offset.
void setShadow(platform::UIView& view, float cornerRadius, float shadowRadius, platform::CGSize offset);
inline void setShadowWithRadius(platform::UIView& view, float cornerRadius) {
    setShadow(view, cornerRadius, 3, platform::CGSize{0, 0});
}
inline void setShadow(platform::UIView& view) { setShadow(view, 5, 3, platform::CGSize{0, 0}); }

// Measures (the string category's and the label-height category's): the height of the text
// wrapped at `width` in the system font of `fontSize` (13 when 0 or less), rounded up to whole
// points; no text or "" is measured as "无", a negative width as 0 (no limit).
float getHeightWithText(const std::optional<std::string>& text, float width, float fontSize);
// The price label's text: the first character (the currency sign) in `firstFont`, the rest in the
// label's own font. An empty text has nothing to set (no run).
platform::NSAttributedString getPriceAttribute(const std::string& text, platform::UIFont firstFont);
// The height a label of that width, text and font with unlimited lines takes once sized to fit.
float getLabelHeightByWidth(float width, std::string_view text, platform::UIFont font);

// The path of "<className>.layout.json" in the SDK's bundle (the main bundle without one).
std::string layoutPathOf(std::string_view className);
// A view class's own layout (its xib): the file's last top-level object when it is a T; null,
// with a log line, when the file is missing, malformed or ends with another class. The class
// and T are registered (UILayoutRegistry) at the SDK's start.
template <typename T>
std::shared_ptr<T> ViewFromXib(std::string_view className) {
    return platform::UINib::viewFromLayout<T>(layoutPathOf(className));
}

}  // namespace velmo::sdk
