#include "platform/uikit/UIImageView.h"

#include <stb_image.h>

#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

// ---- UIImage --------------------------------------------------------------------------------------

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(path.c_str(), &width, &height, &channels)) {
        systemLog("UIImage: cannot read a picture from %s (%s)", path.c_str(), stbi_failure_reason());
        return nullptr;
    }
    if (int64_t(width) * int64_t(height) > kMaxPixels) {
        systemLog("UIImage: %s is %dx%d pixels, more than a picture here may have", path.c_str(), width, height);
        return nullptr;
    }
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) {
        systemLog("UIImage: cannot decode %s (%s)", path.c_str(), stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> rgba(data, data + size_t(width) * size_t(height) * 4);
    stbi_image_free(data);
    return imageWithRGBA(width, height, std::move(rgba));
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    std::string folder = Bundle::resourcePath();
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
        systemLog("UIImage: no picture named \"%s\" in the bundle", name.c_str());
        return nullptr;
    }
    return imageWithContentsOfFile(folder + "/" + name);
}

std::shared_ptr<UIImage> UIImage::imageWithRGBA(int width, int height, std::vector<uint8_t> rgba, float scale) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4 || !(scale > 0) ||
        !std::isfinite(scale))
        return nullptr;
    auto image = std::make_shared<UIImage>();
    image->pixelWidth = width;
    image->pixelHeight = height;
    image->pixels = std::move(rgba);
    image->pixelScale = scale;
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithColor(UIColor color) {
    std::unique_ptr<UIGraphicsImageRenderer> renderer = UIGraphicsImageRenderer::make(CGSize{1, 1}, 1);
    if (!renderer)
        return nullptr;
    renderer->makeContext()->fillRect(CGRectMake(0, 0, 1, 1), color);
    return renderer->image();
}

// ---- UIImageView ----------------------------------------------------------------------------------

void UIImageView::setImage(std::shared_ptr<UIImage> value) {
    if (value == shown)
        return;
    shown = std::move(value);
    setNeedsDisplay();
}

void UIImageView::setContentMode(UIViewContentMode value) {
    mode = value;
    setNeedsDisplay();
}

void UIImageView::drawRect(UIGraphicsContext& context, CGRect rect) {
    if (shown)
        context.drawImage(*shown, bounds(), mode);
}

}  // namespace velmo::platform
