#pragma once
// Stands for UIImage and UIImageView as the shell uses them: a picture read from a file or from
// the bundle by name, shown in a view that stretches it over its whole frame (UIKit's default
// content mode, scale to fill).
//
// UIImage decodes the file once with stb_image (JPEG, PNG, BMP, GIF's first frame, and the other
// formats stb reads) to 8-bit RGBA at one pixel a point; animation, resizable caps, orientation
// and the "@2x" name variants are left out. A file that cannot be read or decoded gives no image
// and a line in the system log.
//
// UIImageView draws its image through the view's graphics context when the host composes the
// screen (drawOverlayViews in UIView.h), stretched over its bounds. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

class UIImage {
public:
    // Pictures larger than this many pixels are refused rather than decoded (a 64-megapixel
    // picture is already 256 MiB of RGBA; nothing the shell shows comes near it).
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // The file of that name in the application's bundle.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // Pixels already decoded: width × height × 4 bytes, top row first.
    static std::shared_ptr<UIImage> imageWithRGBA(int width, int height, std::vector<uint8_t> rgba, float scale = 1);
    // A one-colour image of 1 × 1 point (UIGraphicsImageRenderer filled with the colour).
    static std::shared_ptr<UIImage> imageWithColor(UIColor color);

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    // Pixels a point: 2 for a picture drawn at the screen's @2x scale.
    float scale() const { return pixelScale; }
    CGSize size() const { return CGSize{float(pixelWidth) / pixelScale, float(pixelHeight) / pixelScale}; }
    const std::vector<uint8_t>& rgba() const { return pixels; }
    // What the drawing keeps with the image between draws (its pixels in the drawing's format,
    // resized copies); the drawing implementation's own type, made on the first draw.
    std::shared_ptr<void>& drawingCache() const { return cache; }

private:
    int pixelWidth = 0;
    int pixelHeight = 0;
    float pixelScale = 1;
    std::vector<uint8_t> pixels;
    mutable std::shared_ptr<void> cache;
};

// As in UIKit, an image view is not interactive unless asked (setUserInteractionEnabled):
// touches go through it to the views below.
class UIImageView : public UIView {
public:
    explicit UIImageView(CGRect frame = {}) : UIView(frame) { setUserInteractionEnabled(false); }

    void setImage(std::shared_ptr<UIImage> value);
    const std::shared_ptr<UIImage>& image() const { return shown; }
    // Scale to fill by default.
    UIViewContentMode contentMode() const { return mode; }
    void setContentMode(UIViewContentMode value);

    bool hasOverlayContent() const override { return shown != nullptr; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

private:
    std::shared_ptr<UIImage> shown;
    UIViewContentMode mode = UIViewContentMode::ScaleToFill;
};

}  // namespace velmo::platform
