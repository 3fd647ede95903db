// UIGraphicsContext and UIGraphicsPictureRenderer on cairo: the picture becomes a cairo image
// surface over its own memory (converted in place to cairo's premultiplied native-endian words
// when the renderer opens and back when it closes), and each context is a cairo context on it.
// Text goes through pango (PangoTextLayout.h).

#include <cairo.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/ImageResampling.h"
#include "platform/uikit/PangoTextLayout.h"
#include "platform/uikit/PremultipliedPixels.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UIImageView.h"

namespace velmo::platform {

namespace {

bool finite(float value) { return std::isfinite(value); }
bool finite(CGRect r) {
    return finite(r.origin.x) && finite(r.origin.y) && finite(r.size.width) && finite(r.size.height);
}

// The same rectangle with a width and height that are not negative, as CGRectStandardize gives.
CGRect standardized(CGRect r) {
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool drawable(CGRect r) { return finite(r) && r.size.width != 0 && r.size.height != 0; }

float clamp01(float value) { return std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f); }

// A rectangle whose chosen corners are quarter circles, clockwise from the top left.
void roundedRectPath(cairo_t* cr, CGRect rect, float cornerRadius, unsigned corners) {
    CGRect r = standardized(rect);
    double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    double radius = std::clamp(double(cornerRadius), 0.0, std::min(r.size.width, r.size.height) / 2.0);
    if (!(radius > 0))
        corners = 0;
    cairo_new_path(cr);
    if (corners & UIRectCornerTopLeft)
        cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 1.5 * M_PI);
    else
        cairo_move_to(cr, x0, y0);
    if (corners & UIRectCornerTopRight)
        cairo_arc(cr, x1 - radius, y0 + radius, radius, 1.5 * M_PI, 2 * M_PI);
    else
        cairo_line_to(cr, x1, y0);
    if (corners & UIRectCornerBottomRight)
        cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, 0.5 * M_PI);
    else
        cairo_line_to(cr, x1, y1);
    if (corners & UIRectCornerBottomLeft)
        cairo_arc(cr, x0 + radius, y1 - radius, radius, 0.5 * M_PI, M_PI);
    else
        cairo_line_to(cr, x0, y1);
    cairo_close_path(cr);
}

// Where an image of `size` goes inside `rect` for a content mode.
CGRect placedImage(CGSize size, CGRect rect, UIViewContentMode mode) {
    if (mode == UIViewContentMode::ScaleToFill)
        return rect;
    float sx = rect.size.width / size.width, sy = rect.size.height / size.height;
    float scale = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
    CGSize placed{size.width * scale, size.height * scale};
    return CGRect{{rect.origin.x + (rect.size.width - placed.width) / 2,
                   rect.origin.y + (rect.size.height - placed.height) / 2},
                  placed};
}

// What the drawing keeps with an image (UIImage::drawingCache): its pixels premultiplied, and a
// copy resized to the pixels it last covered, which a frame that draws it again only copies.
struct ImagePixels {
    int width = 0, height = 0;
    bool opaque = false;
    std::vector<uint32_t> premultiplied;
    std::vector<uint32_t> resized;
    int resizedWidth = 0, resizedHeight = 0;

    static ImagePixels& of(const UIImage& image) {
        std::shared_ptr<void>& cache = image.drawingCache();
        if (!cache) {
            auto made = std::make_shared<ImagePixels>();
            made->width = image.width();
            made->height = image.height();
            made->premultiplied.resize(size_t(made->width) * size_t(made->height));
            made->opaque = premultiplyRGBA(image.rgba().data(), made->premultiplied.data(), made->premultiplied.size());
            cache = made;
        }
        return *static_cast<ImagePixels*>(cache.get());
    }

    // The image's words at w × h pixels (resized once per size); null when they cannot be made.
    const std::vector<uint32_t>* at(int w, int h) {
        if (w == width && h == height)
            return &premultiplied;
        if (w != resizedWidth || h != resizedHeight) {
            resized.resize(size_t(w) * size_t(h));
            resizedWidth = w;
            resizedHeight = h;
            if (!resampleImage(premultiplied.data(), width, height, opaque, resized.data(), w, h)) {
                resized.clear();
                resizedWidth = resizedHeight = 0;
                return nullptr;
            }
        }
        return &resized;
    }

    // A cairo surface over the words, without a copy (cairo only reads a source). An opaque
    // image is handed over as such, so that cairo copies rather than blends it.
    cairo_surface_t* surface(const std::vector<uint32_t>& words, int w, int h) const {
        return cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(words.data())),
            opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h, w * 4);
    }
};

// ---- The context ----------------------------------------------------------------------------------

class CairoGraphicsContext final : public UIGraphicsContext {
public:
    CairoGraphicsContext(cairo_t* cr, int& liveContexts) : cr(cr), liveContexts(liveContexts) {
        ++liveContexts;
    }
    ~CairoGraphicsContext() override {
        cairo_destroy(cr);
        --liveContexts;
    }

    void saveGState() override {
        cairo_save(cr);
        states.push_back(states.back());
    }

    void restoreGState() override {
        if (states.size() == 1) {
            systemLog("UIGraphicsContext: restoreGState without a saved state");
            return;
        }
        cairo_restore(cr);
        states.pop_back();
    }

    void translateBy(float dx, float dy) override {
        if (finite(dx) && finite(dy))
            cairo_translate(cr, dx, dy);
    }

    void scaleBy(float sx, float sy) override {
        // A scale to nothing (or to no number) shows nothing until the state is restored, as in
        // CoreGraphics; cairo would refuse the matrix and stop drawing altogether.
        if (sx == 0 || sy == 0 || !finite(sx) || !finite(sy))
            states.back().collapsed = true;
        else
            cairo_scale(cr, sx, sy);
    }

    void rotateBy(float radians) override {
        if (finite(radians))
            cairo_rotate(cr, radians);
    }

    void concatCTM(CGAffineTransform t) override {
        if (!finite(t.a) || !finite(t.b) || !finite(t.c) || !finite(t.d) || !finite(t.tx) || !finite(t.ty))
            return;
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr, &matrix);
    }

    void setAlpha(float alpha) override { states.back().alpha = clamp01(alpha); }

    void clipToRect(CGRect rect) override {
        if (!finite(rect))
            return;
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr);
    }

    void clipToRoundedRect(CGRect rect, float cornerRadius, unsigned corners) override {
        if (!finite(rect))
            return;
        roundedRectPath(cr, rect, finite(cornerRadius) ? cornerRadius : 0, corners);
        cairo_clip(cr);
    }

    void fillRect(CGRect rect, UIColor color) override {
        if (!drawable(rect) || !setSource(color))
            return;
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(cr);
    }

    void strokeRect(CGRect rect, UIColor color, float lineWidth) override {
        if (!drawable(rect) || !(lineWidth > 0) || !finite(lineWidth) || !setSource(color))
            return;
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        stroke(lineWidth);
    }

    void fillRoundedRect(CGRect rect, float cornerRadius, UIColor color, unsigned corners) override {
        if (!drawable(rect) || !setSource(color))
            return;
        roundedRectPath(cr, rect, finite(cornerRadius) ? cornerRadius : 0, corners);
        cairo_fill(cr);
    }

    void strokeRoundedRect(CGRect rect, float cornerRadius, UIColor color, float lineWidth,
                           unsigned corners) override {
        if (!drawable(rect) || !(lineWidth > 0) || !finite(lineWidth) || !setSource(color))
            return;
        roundedRectPath(cr, rect, finite(cornerRadius) ? cornerRadius : 0, corners);
        stroke(lineWidth);
    }

    void drawImage(const UIImage& image, CGRect rect, UIViewContentMode mode) override {
        const State& state = states.back();
        if (!drawable(rect) || state.collapsed || state.alpha == 0)
            return;
        rect = standardized(rect);
        CGRect placed = placedImage(image.size(), rect, mode);
        if (!drawable(placed))
            return;
        ImagePixels& pixels = ImagePixels::of(image);
        cairo_save(cr);
        CGRect shown = mode == UIViewContentMode::ScaleAspectFill ? rect : placed;
        cairo_rectangle(cr, shown.origin.x, shown.origin.y, shown.size.width, shown.size.height);
        cairo_clip(cr);
        if (!drawResized(pixels, placed))
            drawScaled(pixels, placed);
        cairo_restore(cr);
    }

    void drawText(std::string_view utf8, CGRect rect, const UITextAttributes& attributes) override {
        if (!drawable(rect) || utf8.empty())
            return;
        rect = standardized(rect);
        PangoTextLayout layout = layOutText(utf8, rect.size.width, attributes);
        if (!layout || !setSource(attributes.color))
            return;
        cairo_save(cr);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr);
        drawTextLayout(cr, layout.get(), rect.origin, attributes.numberOfLines);
        cairo_restore(cr);
    }

    void drawLinearGradient(const std::vector<UIColor>& colors, CGPoint start, CGPoint end) override {
        const State& state = states.back();
        if (colors.empty() || state.collapsed || state.alpha == 0 || !finite(start.x) || !finite(start.y) ||
            !finite(end.x) || !finite(end.y))
            return;
        cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        for (size_t i = 0; i < colors.size(); ++i) {
            double offset = colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1);
            const UIColor& c = colors[i];
            cairo_pattern_add_color_stop_rgba(pattern, offset, clamp01(c.red), clamp01(c.green), clamp01(c.blue),
                                              clamp01(c.alpha));
        }
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, state.alpha);
        cairo_pattern_destroy(pattern);
    }

    void drawShadow(const UIBezierPath& shape, UIColor color, float blurRadius, CGSize offset) override {
        CGRect rect = standardized(shape.rect);
        if (!drawable(rect) || !finite(blurRadius) || !finite(offset.width) || !finite(offset.height) ||
            !setSource(color))
            return;
        cairo_pattern_t* source = cairo_get_source(cr);
        cairo_pattern_reference(source);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        double deviceScale = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
        double sigma = std::max(0.0, double(blurRadius)) / 2 * deviceScale;
        int margin = int(std::ceil(3 * sigma)) + 1;
        // The shape's box on the device, moved by the offset and grown by the blur's reach, cut
        // to the clip: only that much is drawn and blurred.
        double x0 = rect.origin.x + offset.width, y0 = rect.origin.y + offset.height;
        double x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
        cairo_user_to_device(cr, &x0, &y0);
        cairo_user_to_device(cr, &x1, &y1);
        double cx0, cy0, cx1, cy1;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        cairo_restore(cr);
        int left = int(std::floor(std::max(std::min(x0, x1) - margin, cx0 - margin)));
        int top = int(std::floor(std::max(std::min(y0, y1) - margin, cy0 - margin)));
        int right = int(std::ceil(std::min(std::max(x0, x1) + margin, cx1 + margin)));
        int bottom = int(std::ceil(std::min(std::max(y0, y1) + margin, cy1 + margin)));
        if (right <= left || bottom <= top || int64_t(right - left) * int64_t(bottom - top) > UIImage::kMaxPixels) {
            cairo_pattern_destroy(source);
            return;
        }
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
        cairo_t* mc = cairo_create(mask);
        cairo_translate(mc, -left, -top);
        cairo_transform(mc, &m);
        roundedRectPath(mc, CGRectOffset(rect, offset.width, offset.height),
                        finite(shape.cornerRadius) ? shape.cornerRadius : 0, shape.corners);
        cairo_fill(mc);
        cairo_destroy(mc);
        cairo_surface_flush(mask);
        blurAlpha(cairo_image_surface_get_data(mask), right - left, bottom - top,
                  cairo_image_surface_get_stride(mask), sigma);
        cairo_surface_mark_dirty(mask);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source(cr, source);
        cairo_mask_surface(cr, mask, left, top);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
        cairo_pattern_destroy(source);
    }

private:
    // Three box blurs in each direction, which come close to a Gaussian of deviation `sigma`.
    // Rows slide a window along themselves; columns slide one window per column down the rows
    // together, so that both passes read memory in order.
    static void blurAlpha(uint8_t* data, int width, int height, int stride, double sigma) {
        int radius = int(std::lround(sigma));
        if (radius < 1)
            return;
        int window = 2 * radius + 1;
        std::vector<uint8_t> line(static_cast<size_t>(width));
        std::vector<uint8_t> source(size_t(width) * size_t(height));
        std::vector<int> sums(static_cast<size_t>(width));
        for (int round = 0; round < 3; ++round) {
            for (int y = 0; y < height; ++y) {
                uint8_t* row = data + ptrdiff_t(y) * stride;
                std::copy(row, row + width, line.begin());
                int sum = 0;
                for (int i = 0; i <= radius && i < width; ++i)
                    sum += line[size_t(i)];
                for (int x = 0; x < width; ++x) {
                    row[x] = uint8_t((sum + window / 2) / window);
                    int out = x - radius, in = x + radius + 1;
                    sum -= out >= 0 ? line[size_t(out)] : 0;
                    sum += in < width ? line[size_t(in)] : 0;
                }
            }
            for (int y = 0; y < height; ++y)
                std::copy(data + ptrdiff_t(y) * stride, data + ptrdiff_t(y) * stride + width,
                          source.begin() + ptrdiff_t(y) * width);
            std::fill(sums.begin(), sums.end(), 0);
            for (int y = 0; y <= radius && y < height; ++y)
                for (int x = 0; x < width; ++x)
                    sums[size_t(x)] += source[size_t(y) * size_t(width) + size_t(x)];
            for (int y = 0; y < height; ++y) {
                uint8_t* row = data + ptrdiff_t(y) * stride;
                for (int x = 0; x < width; ++x)
                    row[x] = uint8_t((sums[size_t(x)] + window / 2) / window);
                int out = y - radius, in = y + radius + 1;
                if (out >= 0) {
                    const uint8_t* gone = &source[size_t(out) * size_t(width)];
                    for (int x = 0; x < width; ++x)
                        sums[size_t(x)] -= gone[x];
                }
                if (in < height) {
                    const uint8_t* next = &source[size_t(in) * size_t(width)];
                    for (int x = 0; x < width; ++x)
                        sums[size_t(x)] += next[x];
                }
            }
        }
    }

    struct State {
        float alpha = 1;
        bool collapsed = false;
    };

    // Sets the colour with the state's alpha as the source; false when nothing would show.
    bool setSource(UIColor color) {
        const State& state = states.back();
        float alpha = clamp01(color.alpha) * state.alpha;
        if (state.collapsed || alpha == 0)
            return false;
        cairo_set_source_rgba(cr, clamp01(color.red), clamp01(color.green), clamp01(color.blue), alpha);
        return true;
    }

    // Under a transform that only scales (by positive factors) and moves, the image goes to the
    // whole pixels nearest to its place, resized once to that size and then only copied; false
    // under any other transform or when the copy would be larger than any picture we decode.
    bool drawResized(ImagePixels& pixels, CGRect placed) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
            return false;
        double x0 = m.xx * placed.origin.x + m.x0, x1 = m.xx * (placed.origin.x + placed.size.width) + m.x0;
        double y0 = m.yy * placed.origin.y + m.y0, y1 = m.yy * (placed.origin.y + placed.size.height) + m.y0;
        constexpr double kFar = 1 << 30;  // pixels, far past any picture
        if (std::max({std::abs(x0), std::abs(x1), std::abs(y0), std::abs(y1)}) > kFar)
            return false;
        long left = std::lround(x0), top = std::lround(y0);
        long width = std::lround(x1) - left, height = std::lround(y1) - top;
        if (width <= 0 || height <= 0)
            return true;  // less than half a pixel: nothing shows
        const std::vector<uint32_t>* words = nullptr;
        if (int64_t(width) * int64_t(height) > UIImage::kMaxPixels || !(words = pixels.at(int(width), int(height))))
            return false;
        cairo_surface_t* surface = pixels.surface(*words, int(width), int(height));
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, surface, double(left), double(top));
        cairo_paint_with_alpha(cr, states.back().alpha);
        cairo_surface_destroy(surface);
        return true;
    }

    // Any other transform: cairo scales the image as it draws, with its own smooth filter.
    void drawScaled(ImagePixels& pixels, CGRect placed) {
        cairo_surface_t* surface = pixels.surface(pixels.premultiplied, pixels.width, pixels.height);
        cairo_translate(cr, placed.origin.x, placed.origin.y);
        cairo_scale(cr, placed.size.width / float(pixels.width), placed.size.height / float(pixels.height));
        cairo_set_source_surface(cr, surface, 0, 0);
        // Pixels past the edges repeat the edge rather than fade to nothing.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, states.back().alpha);
        cairo_surface_destroy(surface);
    }

    void stroke(float lineWidth) {
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);  // CoreGraphics' default join
        cairo_stroke(cr);
    }

    cairo_t* cr;
    int& liveContexts;
    std::vector<State> states{State{}};
};

// ---- The renderer ---------------------------------------------------------------------------------

class CairoPictureRenderer final : public UIGraphicsPictureRenderer {
public:
    CairoPictureRenderer(UIScreenPicture picture, CGSize points, cairo_surface_t* surface)
        : picture(picture), points(points), surface(surface) {}

    ~CairoPictureRenderer() override {
        assert(liveContexts == 0 && "contexts must be gone before their renderer closes");
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        unpremultiplyToRGBA(reinterpret_cast<const uint32_t*>(picture.rgba), picture.rgba,
                            size_t(picture.width) * size_t(picture.height));
    }

    std::unique_ptr<UIGraphicsContext> makeContext(CGRect frame) override {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, picture.width / double(points.width), picture.height / double(points.height));
        auto context = std::make_unique<CairoGraphicsContext>(cr, liveContexts);
        context->translateBy(frame.origin.x, frame.origin.y);
        context->clipToRect(CGRect{{0, 0}, frame.size});
        return context;
    }

private:
    UIScreenPicture picture;
    CGSize points;
    cairo_surface_t* surface;
    int liveContexts = 0;
};

// ---- A picture of its own -------------------------------------------------------------------------

class CairoImageRenderer final : public UIGraphicsImageRenderer {
public:
    CairoImageRenderer(cairo_surface_t* surface, CGSize size, float scale) : surface(surface), size(size), scale(scale) {}
    ~CairoImageRenderer() override {
        assert(liveContexts == 0 && "contexts must be gone before their renderer");
        cairo_surface_destroy(surface);
    }

    int pixelWidth() const override { return cairo_image_surface_get_width(surface); }
    int pixelHeight() const override { return cairo_image_surface_get_height(surface); }
    CGSize points() const override { return size; }

    void clear() override {
        cairo_surface_flush(surface);
        memset(cairo_image_surface_get_data(surface), 0,
               size_t(cairo_image_surface_get_stride(surface)) * size_t(pixelHeight()));
        cairo_surface_mark_dirty(surface);
    }

    std::unique_ptr<UIGraphicsContext> makeContext() override {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, pixelWidth() / double(size.width), pixelHeight() / double(size.height));
        return std::make_unique<CairoGraphicsContext>(cr, liveContexts);
    }

    const uint32_t* words() const override {
        cairo_surface_flush(surface);
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    }

    void blendOver(UIScreenPicture& picture) const override {
        if (picture.rgba && picture.width == pixelWidth() && picture.height == pixelHeight())
            blendPremultipliedOverRGBA(words(), picture.rgba, size_t(picture.width) * size_t(picture.height));
    }

    bool writePNG(const std::string& path) const override {
        cairo_surface_flush(surface);
        cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            systemLog("UIGraphicsImageRenderer: cannot write %s (%s)", path.c_str(), cairo_status_to_string(status));
            return false;
        }
        return true;
    }

    std::shared_ptr<UIImage> image() const override {
        size_t count = size_t(pixelWidth()) * size_t(pixelHeight());
        std::vector<uint8_t> rgba(count * 4);
        unpremultiplyToRGBA(words(), rgba.data(), count);
        return UIImage::imageWithRGBA(pixelWidth(), pixelHeight(), std::move(rgba), scale);
    }

private:
    cairo_surface_t* surface;
    CGSize size;
    float scale;
    int liveContexts = 0;
};

}  // namespace

std::unique_ptr<UIGraphicsImageRenderer> UIGraphicsImageRenderer::make(CGSize points, float scale) {
    double w = std::ceil(double(points.width) * scale), h = std::ceil(double(points.height) * scale);
    if (!finite(points.width) || !finite(points.height) || !finite(scale) || !(w >= 1) || !(h >= 1) ||
        w * h > double(UIImage::kMaxPixels)) {
        systemLog("UIGraphicsImageRenderer: no picture of %gx%g points at scale %g", double(points.width),
                  double(points.height), double(scale));
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        systemLog("UIGraphicsImageRenderer: cannot make a %gx%g picture (%s)", w, h,
                  cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoImageRenderer>(surface, points, scale);
}

std::unique_ptr<UIGraphicsPictureRenderer> UIGraphicsPictureRenderer::open(UIScreenPicture& picture,
                                                                           CGSize points) {
    if (!picture.rgba || picture.width <= 0 || picture.height <= 0 || !(points.width > 0) ||
        !(points.height > 0) || !finite(points.width) || !finite(points.height))
        return nullptr;
    // Cairo reads and writes the picture as 32-bit words, four bytes a pixel with no padding.
    if (reinterpret_cast<uintptr_t>(picture.rgba) % alignof(uint32_t) != 0 ||
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.width) != int64_t(picture.width) * 4) {
        systemLog("UIGraphicsContext: a %dx%d picture cannot be drawn over in place", picture.width,
                  picture.height);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(picture.rgba, CAIRO_FORMAT_ARGB32, picture.width,
                                                                   picture.height, picture.width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        systemLog("UIGraphicsContext: cannot draw over a %dx%d picture (%s)", picture.width, picture.height,
                  cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    premultiplyRGBA(picture.rgba, reinterpret_cast<uint32_t*>(picture.rgba),
                    size_t(picture.width) * size_t(picture.height));
    return std::make_unique<CairoPictureRenderer>(picture, points, surface);
}

}  // namespace velmo::platform
