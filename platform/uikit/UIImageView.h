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
// UIImageView draws over the screen's picture when the host composes it (drawOverlayViews in
// UIView.h): the image is resampled to the view's size in pixels once and kept until the size
// or the image changes, then blended over the picture (source over). Main thread.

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
    static std::shared_ptr<UIImage> imageWithRGBA(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    CGSize size() const { return CGSize{float(pixelWidth), float(pixelHeight)}; }
    const std::vector<uint8_t>& rgba() const { return pixels; }

private:
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::vector<uint8_t> pixels;
};

class UIImageView : public UIView {
public:
    explicit UIImageView(CGRect frame = {}) : UIView(frame) {}

    void setImage(std::shared_ptr<UIImage> value);
    const std::shared_ptr<UIImage>& image() const { return shown; }

    bool hasOverlayContent() const override { return shown != nullptr; }
    void drawOverlay(UIScreenPicture& picture, int x, int y, int w, int h) override;

private:
    std::shared_ptr<UIImage> shown;
    // The image resampled to the size it was last drawn at.
    std::vector<uint8_t> scaled;
    int scaledWidth = 0;
    int scaledHeight = 0;
};

}  // namespace velmo::platform
