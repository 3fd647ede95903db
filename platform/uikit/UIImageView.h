#pragma once
// Stands for UIImage and UIImageView as the shell uses them: a picture read from a file or from
// the bundle by name, shown in a view that stretches it over its whole frame (UIKit's default
// content mode, scale to fill).
//
// UIImage decodes the file once with stb_image (JPEG, PNG, BMP, GIF's first frame, and the other
// formats stb reads) to 8-bit RGBA; a file named "…@2x.png" or "…@3x.png" holds two or three
// pixels a point, others one, and a name without that part finds those files too, as UIKit's
// look-up does. Animation and orientation are left out. A file that cannot be read or decoded gives no image and a line in
// the system log. A resizable variant keeps its cap insets at their size and stretches the part
// between them (the tiling mode is drawn stretched too: no screen tiles); a template variant is
// drawn as its alpha in the image view's tint colour. Variants share the original's pixels.
//
// UIImageView draws its image through the view's graphics context when the host composes the
// screen (drawOverlayViews in UIView.h), stretched over its bounds. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

// How an image is drawn: in its own colours, or as a template (its alpha in the tint colour).
// Automatic draws in its own colours here (no bar or button tints an image).
enum class UIImageRenderingMode { Automatic = 0, AlwaysOriginal = 1, AlwaysTemplate = 2 };
enum class UIImageResizingMode { Tile = 0, Stretch = 1 };

// UIImageOrientation: how the pixels stand against the way they are shown.
enum class UIImageOrientation { Up = 0, Down = 1, Left = 2, Right = 3 };

class UIImage {
public:
    // Pictures larger than this many pixels are refused rather than decoded (a 64-megapixel
    // picture is already 256 MiB of RGBA; nothing the shell shows comes near it).
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    // The file at `path`, or when there is none and its name has no scale, the same name with
    // "@2x" or "@3x" (the screen's scale first); the scale is the file name's.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // 2 or 3 for a file named "…@2x" or "…@3x" (before its extension), else 1.
    static float scaleOfFileName(const std::string& path);
    // A picture from encoded bytes (a download); null, with a log line naming `source`, when they
    // are no picture or a larger one than kMaxPixels.
    static std::shared_ptr<UIImage> imageWithData(std::string_view bytes, std::string_view source);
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
    const std::vector<uint8_t>& rgba() const { return shared->rgba; }
    // What the drawing keeps with the pixels between draws (premultiplied, resized copies); the
    // drawing implementation's own type, made on the first draw and shared by the variants.
    std::shared_ptr<void>& drawingCache() const { return shared->cache; }

    // The same pixels with caps (in points, each cut to the image's size) that keep their size
    // when drawn into any rectangle; what lies between them stretches.
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets capInsets,
                                                         UIImageResizingMode mode = UIImageResizingMode::Tile) const;
    UIEdgeInsets capInsets() const { return caps; }
    UIImageResizingMode resizingMode() const { return resizing; }
    // The picture turned as the orientation says (imageWithCGImage:scale:orientation:): Right a
    // quarter turn clockwise, Left a quarter turn the other way, Down a half turn; Up the same
    // pixels. The pixels are turned here, so the new image's size is the turned one.
    std::shared_ptr<UIImage> imageWithOrientation(UIImageOrientation orientation) const;
    // The same pixels drawn as the mode says.
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
    UIImageRenderingMode renderingMode() const { return rendering; }

private:
    struct Pixels {
        std::vector<uint8_t> rgba;
        std::shared_ptr<void> cache;
    };
    int pixelWidth = 0;
    int pixelHeight = 0;
    float pixelScale = 1;
    std::shared_ptr<Pixels> shared = std::make_shared<Pixels>();
    UIEdgeInsets caps;
    UIImageResizingMode resizing = UIImageResizingMode::Tile;
    UIImageRenderingMode rendering = UIImageRenderingMode::Automatic;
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
    // The colour a template image is drawn in (the system blue unless set, as UIKit's default tint).
    UIColor tintColor() const { return tint; }
    void setTintColor(UIColor value);

    bool hasOverlayContent() const override { return shown != nullptr; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

private:
    std::shared_ptr<UIImage> shown;
    UIViewContentMode mode = UIViewContentMode::ScaleToFill;
    UIColor tint = UIColor::systemBlueColor();
};

}  // namespace velmo::platform
