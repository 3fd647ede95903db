/*
 * Loads, decodes and derives UIImage pictures and draws them in image views. Files are read whole
 * and decoded by stb_image into 8-bit RGBA. The scale comes from an @2x or @3x suffix, and a name
 * without one is also looked up with those suffixes. Turned, resizable and re-moded images are new
 * images made from the source, which stays as it was. An image view holds one image, and each
 * setter asks for a redraw over its bounds in its content mode, tinted only for template images.
 */
#include "platform/uikit/UIImageView.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

// ---- UIImage --------------------------------------------------------------------------------------

namespace {

// Where the file name's extension starts (its end when it has none).
size_t extensionAt(const std::string& path) {
    // A dot before the last slash belongs to a folder name: "a.b/c" has no extension and gives its
    // length.
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
}

}  // namespace

float UIImage::scaleOfFileName(const std::string& path) {
    size_t end = extensionAt(path);
    // "...@2x" and "...@3x": the pixels a point the picture was drawn for.
    if (end >= 3 && path[end - 3] == '@' && path[end - 1] == 'x' && (path[end - 2] == '2' || path[end - 2] == '3'))
        return float(path[end - 2] - '0');
    // Anything else, such as "@4x" or no suffix, is one pixel a point.
    return 1;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    std::string bytes;
    std::string found = path;
    bool read = readFileText(path, bytes);
    // As UIKit finds it: a name without a scale stands for its "@2x" or "@3x" file too, the
    // screen's own scale first.
    if (!read && scaleOfFileName(path) == 1) {
        size_t end = extensionAt(path);
        int screen = int(std::lround(UIScreen::mainScale()));
        const int order[] = {screen, 2, 3};
        for (size_t i = 0; i < std::size(order) && !read; ++i) {
            // Each file once: the screen's own scale is not read again in its turn.
            if (order[i] < 2 || order[i] > 3 || (i > 0 && order[i] == screen))
                continue;
            // The suffix goes before the extension, or at the end when there is none.
            found = path.substr(0, end) + "@" + std::to_string(order[i]) + "x" + path.substr(end);
            read = readFileText(found, bytes);
        }
    }
    if (!read) {
        // The log names the path asked for, not the last variant tried.
        systemLog("UIImage: cannot read a picture from %s (no such file)", path.c_str());
        return nullptr;
    }
    std::shared_ptr<UIImage> image = imageWithData(bytes, found);
    // The scale is taken from the file actually read.
    if (image)
        image->pixelScale = scaleOfFileName(found);
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithData(std::string_view bytes, std::string_view source) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // A length too large for stb's int counts as none, so it is logged as no bytes.
    int length = bytes.size() > size_t(INT_MAX) ? 0 : int(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Only the header is read first, so a picture over kMaxPixels is refused before its pixels are
    // allocated.
    if (length == 0 || !stbi_info_from_memory(data, length, &width, &height, &channels)) {
        systemLog("UIImage: cannot read a picture from %.*s (%s)", int(source.size()), source.data(),
                  length == 0 ? "no bytes" : stbi_failure_reason());
        return nullptr;
    }
    // The product is taken in 64 bits so that large dimensions cannot overflow it.
    if (int64_t(width) * int64_t(height) > kMaxPixels) {
        systemLog("UIImage: %.*s is %dx%d pixels, more than a picture here may have", int(source.size()),
                  source.data(), width, height);
        return nullptr;
    }
    // The last argument asks stb for 4 channels whatever the file holds, so the buffer is width ×
    // height × 4 bytes.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        systemLog("UIImage: cannot decode %.*s (%s)", int(source.size()), source.data(), stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> rgba(pixels, pixels + size_t(width) * size_t(height) * 4);
    // The pixels are copied into a vector and stb's buffer is freed at once.
    stbi_image_free(pixels);
    return imageWithRGBA(width, height, std::move(rgba));
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    std::string folder = Bundle::resourcePath();
    // A name with a slash is refused, so only files directly in the resource folder are found.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
        systemLog("UIImage: no picture named \"%s\" in the bundle", name.c_str());
        return nullptr;
    }
    return imageWithContentsOfFile(folder + "/" + name);
}

std::shared_ptr<UIImage> UIImage::imageWithRGBA(int width, int height, std::vector<uint8_t> rgba, float scale) {
    // !(scale > 0) also rejects NaN. The size check makes the buffer match the dimensions exactly.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4 || !(scale > 0) ||
        !std::isfinite(scale))
        return nullptr;
    auto image = std::make_shared<UIImage>();
    image->pixelWidth = width;
    image->pixelHeight = height;
    image->shared->rgba = std::move(rgba);
    image->pixelScale = scale;
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithOrientation(UIImageOrientation orientation) const {
    int w = pixelWidth, h = pixelHeight;
    // A quarter turn swaps width and height.
    bool quarter = orientation == UIImageOrientation::Left || orientation == UIImageOrientation::Right;
    int outW = quarter ? h : w, outH = quarter ? w : h;
    const std::vector<uint8_t>& in = rgba();
    std::vector<uint8_t> out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Where the pixel (x, y) lands once turned.
            int tx = x, ty = y;
            switch (orientation) {
            case UIImageOrientation::Up: break;
            case UIImageOrientation::Down: tx = w - 1 - x; ty = h - 1 - y; break;
            // In a 2 × 3 picture turned Right, pixel (0, 0) lands at (2, 0) of the 3-wide result.
            case UIImageOrientation::Right: tx = h - 1 - y; ty = x; break;
            case UIImageOrientation::Left: tx = y; ty = w - 1 - x; break;
            }
            std::copy_n(&in[(size_t(y) * size_t(w) + size_t(x)) * 4], 4, &out[(size_t(ty) * size_t(outW) + size_t(tx)) * 4]);
        }
    }
    // The result keeps the source's scale.
    return imageWithRGBA(outW, outH, std::move(out), pixelScale);
}

std::shared_ptr<UIImage> UIImage::imageWithColor(UIColor color) {
    // A one-point picture at scale 1, filled with the colour; null when the renderer cannot be
    // made.
    std::unique_ptr<UIGraphicsImageRenderer> renderer = UIGraphicsImageRenderer::make(CGSize{1, 1}, 1);
    if (!renderer)
        return nullptr;
    // The context is a temporary, destroyed at the end of this statement, before image() reads the
    // pixels.
    renderer->makeContext()->fillRect(CGRectMake(0, 0, 1, 1), color);
    return renderer->image();
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets capInsets, UIImageResizingMode mode) const {
    auto variant = std::make_shared<UIImage>(*this);
    CGSize points = size();
    // Non-finite insets become 0, and each inset is clamped to the image's side in points.
    auto cut = [](float value, float limit) { return std::isfinite(value) ? std::clamp(value, 0.0f, limit) : 0.0f; };
    UIEdgeInsets caps{cut(capInsets.top, points.height), cut(capInsets.left, points.width),
                      cut(capInsets.bottom, points.height), cut(capInsets.right, points.width)};
    // Two caps that overlap share the image between them.
    if (float across = caps.left + caps.right; across > points.width) {
        // Overlapping caps are scaled to fit: at width 10 with left 8 and right 6, left becomes 8
        // × 10 / 14 ≈ 5.71 and right the remaining 4.29.
        caps.left *= points.width / across;
        caps.right = points.width - caps.left;
    }
    if (float down = caps.top + caps.bottom; down > points.height) {
        caps.top *= points.height / down;
        caps.bottom = points.height - caps.top;
    }
    variant->caps = caps;
    variant->resizing = mode;
    return variant;
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    // Only the copy's rendering mode changes; the source keeps its own.
    auto variant = std::make_shared<UIImage>(*this);
    variant->rendering = mode;
    return variant;
}

// ---- UIImageView ----------------------------------------------------------------------------------

void UIImageView::setImage(std::shared_ptr<UIImage> value) {
    // Setting the same pointer again skips the redraw.
    if (value == shown)
        return;
    shown = std::move(value);
    setNeedsDisplay();
}

void UIImageView::setContentMode(UIViewContentMode value) {
    mode = value;
    setNeedsDisplay();
}

void UIImageView::setTintColor(UIColor value) {
    tint = value;
    setNeedsDisplay();
}

void UIImageView::drawRect(UIGraphicsContext& context, CGRect rect) {
    if (!shown)
        return;
    // The tint is applied only to images marked AlwaysTemplate; others draw in their own colours
    // whatever the tint.
    if (shown->renderingMode() == UIImageRenderingMode::AlwaysTemplate)
        context.drawImage(*shown, bounds(), mode, tint);
    else
        context.drawImage(*shown, bounds(), mode);
}

}  // namespace velmo::platform
