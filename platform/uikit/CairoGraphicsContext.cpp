// UIGraphicsContext and UIGraphicsPictureRenderer on cairo: the picture becomes a cairo image
// surface over its own memory (converted in place to cairo's premultiplied native-endian words
// when the renderer opens and back when it closes), and each context is a cairo context on it.
// Text goes through pango (PangoTextLayout.h).

#include <cairo.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/foundation/ProcessReset.h"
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

// ---- Shadows ------------------------------------------------------------------------------------

// Blurred shadow masks kept by everything that shapes their bytes: a layer's shadow is the same
// from one redraw to the next unless its shape, blur or place on the pixel grid changes, and
// blurring it was most of what redrawing a shadowed card cost. A few masks are kept, the least
// recently used going first.
class ShadowMasks {
public:
    struct Key {
        double matrix[6];  // user space to the mask's pixels
        float rect[4];     // the shape, moved by the offset
        float cornerRadius;
        unsigned corners;
        double sigma;
        int width, height;
        bool operator==(const Key&) const = default;
    };

    static ShadowMasks& shared() {
        static ShadowMasks masks;
        static const bool registered = ProcessReset::add([] { masks.clear(); });
        (void)registered;
        return masks;
    }

    // A new reference to the mask made for the key, or null.
    cairo_surface_t* find(const Key& key) {
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
        if (found == entries.end())
            return nullptr;
        std::rotate(entries.begin(), found, found + 1);
        return cairo_surface_reference(entries.front().mask);
    }

    // Keeps a reference to the mask.
    void add(const Key& key, cairo_surface_t* mask) {
        if (entries.size() == kKept) {
            cairo_surface_destroy(entries.back().mask);
            entries.pop_back();
        }
        entries.insert(entries.begin(), Entry{key, cairo_surface_reference(mask)});
    }

    void clear() {
        for (Entry& e : entries)
            cairo_surface_destroy(e.mask);
        entries.clear();
    }

private:
    static constexpr size_t kKept = 8;
    struct Entry {
        Key key;
        cairo_surface_t* mask;
    };
    std::vector<Entry> entries;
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

    void drawImage(const UIImage& image, CGRect rect, UIViewContentMode mode, std::optional<UIColor> tint) override {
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
        imageTint = tint;
        UIEdgeInsets caps = image.capInsets();
        if (caps.top > 0 || caps.left > 0 || caps.bottom > 0 || caps.right > 0)
            drawCapped(pixels, image, placed);
        else if (!drawResized(pixels, placed))
            drawScaled(pixels, placed);
        imageTint.reset();
        cairo_restore(cr);
    }

    void drawText(std::string_view utf8, CGRect rect, const UITextAttributes& attributes) override {
        showText(utf8, nullptr, rect, attributes);
    }

    void drawAttributedText(const NSAttributedString& text, CGRect rect, const UITextAttributes& attributes) override {
        showText(text.string(), &text.runs(), rect, attributes);
    }

private:
    void showText(std::string_view utf8, const std::vector<NSAttributedRun>* runs, CGRect rect,
                  const UITextAttributes& attributes) {
        if (!drawable(rect) || utf8.empty())
            return;
        rect = standardized(rect);
        const State& state = states.back();
        if (state.collapsed || state.alpha == 0)
            return;
        PangoTextLayout layout = layOutText(utf8, rect.size.width, attributes, runs, state.alpha);
        if (!layout)
            return;
        if (!setSource(attributes.color)) {
            // Runs with a colour of their own show even where the text's own colour is clear.
            if (!runs || runs->empty())
                return;
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
        }
        cairo_save(cr);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr);
        drawTextLayout(cr, layout.get(), rect.origin, attributes.numberOfLines);
        cairo_restore(cr);
    }

public:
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

    void drawShadow(const UIBezierPath& shape, UIColor color, float blurRadius, CGSize offset,
                    bool shapeFilledNext) override {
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
        // Everything the blurred mask depends on: the same key makes the same bytes.
        CGRect shifted = CGRectOffset(rect, offset.width, offset.height);
        ShadowMasks::Key key{{m.xx, m.yx, m.xy, m.yy, m.x0 - left, m.y0 - top},
                             {shifted.origin.x, shifted.origin.y, shifted.size.width, shifted.size.height},
                             finite(shape.cornerRadius) ? shape.cornerRadius : 0.0f,
                             shape.corners,
                             sigma,
                             right - left,
                             bottom - top};
        cairo_surface_t* mask = ShadowMasks::shared().find(key);
        if (!mask) {
            mask = cairo_image_surface_create(CAIRO_FORMAT_A8, key.width, key.height);
            cairo_t* mc = cairo_create(mask);
            cairo_matrix_t local = m;
            local.x0 = key.matrix[4];
            local.y0 = key.matrix[5];
            cairo_set_matrix(mc, &local);
            roundedRectPath(mc, shifted, key.cornerRadius, key.corners);
            cairo_fill(mc);
            cairo_destroy(mc);
            cairo_surface_flush(mask);
            blurAlpha(cairo_image_surface_get_data(mask), key.width, key.height, cairo_image_surface_get_stride(mask),
                      sigma);
            cairo_surface_mark_dirty(mask);
            ShadowMasks::shared().add(key, mask);
        }
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source(cr, source);
        PixelBox hidden = shapeFilledNext ? pixelsInside(shape, m) : PixelBox{};
        if (hidden.empty()) {
            cairo_mask_surface(cr, mask, left, top);
        } else {
            // Only the band around the shape's inside shows: the opaque fill that follows covers the
            // rest. Four bands (above, below, left, right of it), each a whole-pixel clip.
            const PixelBox bands[] = {{left, top, right, hidden.top},
                                      {left, hidden.bottom, right, bottom},
                                      {left, hidden.top, hidden.left, hidden.bottom},
                                      {hidden.right, hidden.top, right, hidden.bottom}};
            for (const PixelBox& band : bands) {
                if (band.empty())
                    continue;
                cairo_save(cr);
                cairo_rectangle(cr, band.left, band.top, band.right - band.left, band.bottom - band.top);
                cairo_clip(cr);
                cairo_mask_surface(cr, mask, left, top);
                cairo_restore(cr);
            }
        }
        cairo_restore(cr);
        cairo_surface_destroy(mask);
        cairo_pattern_destroy(source);
    }

private:
    struct PixelBox {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right <= left || bottom <= top; }
    };

    // The whole device pixels that a fill of the shape with an opaque colour covers entirely, as
    // far as a rectangle inside its rounded corners tells: none unless the transform only moves and
    // scales and nothing lowers the fill's alpha.
    PixelBox pixelsInside(const UIBezierPath& shape, const cairo_matrix_t& m) const {
        const State& state = states.back();
        if (state.alpha < 1 || state.collapsed || m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
            return {};
        CGRect rect = standardized(shape.rect);
        double radius = std::clamp(double(finite(shape.cornerRadius) ? shape.cornerRadius : 0), 0.0,
                                   std::min(rect.size.width, rect.size.height) / 2.0);
        double x0 = m.xx * (rect.origin.x + radius) + m.x0, x1 = m.xx * (rect.origin.x + rect.size.width - radius) + m.x0;
        double y0 = m.yy * (rect.origin.y + radius) + m.y0, y1 = m.yy * (rect.origin.y + rect.size.height - radius) + m.y0;
        constexpr double kFar = 1 << 30;
        if (std::max({std::abs(x0), std::abs(x1), std::abs(y0), std::abs(y1)}) > kFar)
            return {};
        // One pixel in from each side: the fill's antialiased edge is left to blend over the shadow.
        return PixelBox{int(std::ceil(x0)) + 1, int(std::ceil(y0)) + 1, int(std::floor(x1)) - 1,
                        int(std::floor(y1)) - 1};
    }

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
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_matrix_t place;
        cairo_matrix_init_translate(&place, -double(left), -double(top));
        cairo_pattern_set_matrix(pattern, &place);
        showImage(pattern);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
        return true;
    }

    // Any other transform: cairo scales the image as it draws, with its own smooth filter.
    void drawScaled(ImagePixels& pixels, CGRect placed) {
        drawPiece(pixels, CGRect{{0, 0}, {float(pixels.width), float(pixels.height)}}, placed);
    }

    // The part `source` (whole pixels) of the image scaled onto `target` (in user space), cut to
    // it. A part is sampled alone: its edge repeats rather than blend with its neighbours.
    void drawPiece(ImagePixels& pixels, CGRect source, CGRect target) {
        if (!drawable(source) || !drawable(target))
            return;
        cairo_surface_t* surface = pixels.surface(pixels.premultiplied, pixels.width, pixels.height);
        if (source.size.width != float(pixels.width) || source.size.height != float(pixels.height)) {
            cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, source.origin.x, source.origin.y,
                                                                       source.size.width, source.size.height);
            cairo_surface_destroy(surface);
            surface = part;
            source.origin = CGPoint{0, 0};
        }
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        // From user space to the image's pixels.
        double sx = source.size.width / double(target.size.width), sy = source.size.height / double(target.size.height);
        cairo_matrix_t place;
        cairo_matrix_init(&place, sx, 0, 0, sy, source.origin.x - target.origin.x * sx,
                          source.origin.y - target.origin.y * sy);
        cairo_pattern_set_matrix(pattern, &place);
        // Pixels past the edges repeat the edge rather than fade to nothing.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_save(cr);
        cairo_rectangle(cr, target.origin.x, target.origin.y, target.size.width, target.size.height);
        cairo_clip(cr);
        showImage(pattern);
        cairo_restore(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
    }

    // A resizable image: nine pieces, the corners at their size, the edges stretched along
    // themselves, the middle both ways.
    void drawCapped(ImagePixels& pixels, const UIImage& image, CGRect placed) {
        UIEdgeInsets caps = image.capInsets();
        float scale = image.scale();
        // Where the place is smaller than two caps, both shrink alike.
        float fitX = std::min(1.0f, placed.size.width / std::max(caps.left + caps.right, 1e-6f));
        float fitY = std::min(1.0f, placed.size.height / std::max(caps.top + caps.bottom, 1e-6f));
        // The caps in whole pixels of the image.
        float sourceX[4] = {0, std::round(caps.left * scale), float(pixels.width) - std::round(caps.right * scale),
                            float(pixels.width)};
        float sourceY[4] = {0, std::round(caps.top * scale), float(pixels.height) - std::round(caps.bottom * scale),
                            float(pixels.height)};
        float targetX[4] = {placed.minX(), placed.minX() + caps.left * fitX, placed.maxX() - caps.right * fitX,
                            placed.maxX()};
        float targetY[4] = {placed.minY(), placed.minY() + caps.top * fitY, placed.maxY() - caps.bottom * fitY,
                            placed.maxY()};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                CGRect source{{sourceX[column], sourceY[row]},
                              {sourceX[column + 1] - sourceX[column], sourceY[row + 1] - sourceY[row]}};
                CGRect target{{targetX[column], targetY[row]},
                              {targetX[column + 1] - targetX[column], targetY[row + 1] - targetY[row]}};
                if (source.size.width > 0 && source.size.height > 0)
                    drawPiece(pixels, source, target);
            }
        }
    }

    // Paints an image pattern: as it is, or its alpha in the tint colour; with the state's alpha.
    void showImage(cairo_pattern_t* pattern) {
        float alpha = states.back().alpha;
        if (!imageTint) {
            cairo_set_source(cr, pattern);
            cairo_paint_with_alpha(cr, alpha);
            return;
        }
        const UIColor& c = *imageTint;
        cairo_set_source_rgba(cr, clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha) * alpha);
        cairo_mask(cr, pattern);
    }

    void stroke(float lineWidth) {
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);  // CoreGraphics' default join
        cairo_stroke(cr);
    }

    cairo_t* cr;
    int& liveContexts;
    std::vector<State> states{State{}};
    std::optional<UIColor> imageTint;  // while an image is drawn as a template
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
        // Through cairo rather than by hand: cairo then knows the picture is clear, and paints the
        // first thing drawn over it (a window's backdrop, often the whole picture) as a plain
        // copy instead of blending it, which comes out the same.
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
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

    std::string pngData() const override {
        cairo_surface_flush(surface);
        std::string bytes;
        cairo_status_t status = cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
                return CAIRO_STATUS_SUCCESS;
            },
            &bytes);
        if (status != CAIRO_STATUS_SUCCESS) {
            systemLog("UIGraphicsImageRenderer: cannot encode a PNG (%s)", cairo_status_to_string(status));
            return {};
        }
        return bytes;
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
