#include "platform/uikit/UIImageView.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cstring>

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

std::shared_ptr<UIImage> UIImage::imageWithRGBA(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return nullptr;
    auto image = std::make_shared<UIImage>();
    image->pixelWidth = width;
    image->pixelHeight = height;
    image->pixels = std::move(rgba);
    return image;
}

// ---- UIImageView ----------------------------------------------------------------------------------

void UIImageView::setImage(std::shared_ptr<UIImage> value) {
    if (value == shown)
        return;
    shown = std::move(value);
    scaled.clear();
    scaledWidth = scaledHeight = 0;
}

void UIImageView::drawOverlay(UIScreenPicture& picture, int x, int y, int w, int h) {
    if (!shown || w <= 0 || h <= 0)
        return;
    if (w != scaledWidth || h != scaledHeight) {
        // A view far larger than any screen is drawn only where the picture is; resampling it
        // whole would cost memory for nothing.
        if (int64_t(w) * int64_t(h) > UIImage::kMaxPixels)
            return;
        scaled.resize(size_t(w) * size_t(h) * 4);
        if (!stbir_resize_uint8(shown->rgba().data(), shown->width(), shown->height(), 0, scaled.data(), w, h, 0,
                                4)) {
            scaled.clear();
            scaledWidth = scaledHeight = 0;
            return;
        }
        scaledWidth = w;
        scaledHeight = h;
    }
    int left = std::max(x, 0), right = std::min(x + w, picture.width);
    int top = std::max(y, 0), bottom = std::min(y + h, picture.height);
    for (int row = top; row < bottom; ++row) {
        const uint8_t* src = &scaled[(size_t(row - y) * size_t(w) + size_t(left - x)) * 4];
        uint8_t* dst = &picture.rgba[(size_t(row) * size_t(picture.width) + size_t(left)) * 4];
        for (int column = left; column < right; ++column, src += 4, dst += 4) {
            unsigned a = src[3];
            if (a == 255) {
                memcpy(dst, src, 4);
            } else if (a != 0) {
                for (int c = 0; c < 3; ++c)
                    dst[c] = uint8_t((src[c] * a + dst[c] * (255 - a) + 127) / 255);
                dst[3] = uint8_t(a + (dst[3] * (255 - a) + 127) / 255);
            }
        }
    }
}

}  // namespace velmo::platform
