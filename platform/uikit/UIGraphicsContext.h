#pragma once
// Stands for the drawing a UIKit view does in drawRect: through the current graphics context
// (UIGraphicsGetCurrentContext and its CoreGraphics calls: save and restore the state, translate,
// scale and rotate, set the alpha, clip to a rectangle, fill and stroke rectangles and
// UIBezierPath's rounded rectangles, draw an image) and for NSString's drawing and measuring
// (drawInRect:withAttributes:, boundingRectWithSize:options:attributes:context:), which is how
// labels and buttons put text on the screen.
//
// Kept: the operations the views draw with, in points with y growing downwards, source-over
// compositing, antialiased edges, a state stack, linear gradients and the layers' blurred
// shadows. Left out until a view needs it: paths of any other shape than rounded rectangles,
// patterns, dashes and blend modes; attributed text keeps one paragraph style per call, its runs
// changing font, colour and strikethrough (NSAttributedString.h).
//
// A context draws over a picture of the screen (UIGraphicsPictureRenderer below), as the views of
// the shell draw over the game's picture when the host composes the screen. The picture is 8-bit
// RGBA, not premultiplied, top row first; the renderer turns it into the drawing format once when
// it opens and back once when it closes, so views can draw any number of things in between.
//
// Main thread only: the text layout keeps one font context for the thread that draws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace velmo::platform {

class UIImage;

// How an image fills a rectangle (UIKit's UIViewContentMode, the scaling modes only).
enum class UIViewContentMode {
    ScaleToFill = 0,      // stretched over the whole rectangle
    ScaleAspectFit = 1,   // as large as fits, centred, the rest left as it was
    ScaleAspectFill = 2,  // as small as covers, centred, cut to the rectangle
};

// Which corners of a rectangle are rounded (UIKit's UIRectCorner bits).
enum UIRectCorner : unsigned {
    UIRectCornerTopLeft = 1u << 0,
    UIRectCornerTopRight = 1u << 1,
    UIRectCornerBottomLeft = 1u << 2,
    UIRectCornerBottomRight = 1u << 3,
    UIRectCornerAllCorners = 0xfu,
};

// The one path shape the views fill, clip and mask with: a rectangle whose chosen corners are
// rounded (UIBezierPath's bezierPathWithRect: and
// bezierPathWithRoundedRect:byRoundingCorners:cornerRadii:, the radii's width taken).
struct UIBezierPath {
    CGRect rect;
    float cornerRadius = 0;
    unsigned corners = UIRectCornerAllCorners;

    bool operator==(const UIBezierPath&) const = default;
    static UIBezierPath bezierPathWithRect(CGRect rect) { return UIBezierPath{rect, 0, UIRectCornerAllCorners}; }
    static UIBezierPath bezierPathWithRoundedRect(CGRect rect, unsigned corners, CGSize radii) {
        return UIBezierPath{rect, radii.width, corners};
    }
};

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2 };

// UIKit's line break modes. Text wraps at word boundaries (falling back to characters inside a
// word longer than the line) except with CharWrapping; the truncating modes put an ellipsis into
// the last line shown when the text needs more lines than it may have; Clipping cuts it off.
enum class NSLineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

// What NSString's attribute dictionary and a label's paragraph style say about a text run.
struct UITextAttributes {
    UIFont font;
    UIColor color{0, 0, 0, 1};
    NSTextAlignment alignment = NSTextAlignment::Left;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
    int numberOfLines = 0;  // 0: as many lines as the text needs
    // Points added between lines (NSParagraphStyle's lineSpacing); 0 or less adds none.
    float lineSpacing = 0;
};

// The size the text takes when laid out no wider than `width` points (no limit when `width` is 0
// or less: one line per paragraph), at most `numberOfLines` lines: the widest line's width and
// the lines' height. Text drawn with the same attributes in a rectangle of that size shows whole.
// Bytes that are not UTF-8 count as U+FFFD. The empty text measures (0, one line's height).
CGSize boundingSizeOfText(std::string_view utf8, float width, const UITextAttributes& attributes);
// Loads what laying text out in `font` needs (fontconfig's configuration and caches, the font's
// faces, its size's match) on a worker thread, so that the first text measure of the main thread,
// which a start makes in that font, need not; the first layout waits for it. Call it once, early,
// after the environment is set (fontconfig reads it); later calls do nothing.
void prepareTextInBackground(const UIFont& font = UIFont{});
// The threads the text library starts during that preparation (its font configuration's load, the
// font's match and sort), which it takes from the reserved threads
// (platform/foundation/ReservedThreads.h) while any is left: reserve as many more before the GL
// driver's load, or their start waits for that load.
constexpr int kTextPreparationThreads = 3;
// Returns once that preparation is done (at once when it was never started). Any thread.
void awaitTextPreparation();
// The same for an attributed text, whose runs may change the font.
CGSize boundingSizeOfAttributedText(const NSAttributedString& text, float width, const UITextAttributes& attributes);
// Where a caret before byte `index` of the text stands when the text is laid out as
// boundingSizeOfText lays it: zero wide and the line's height, from the layout's top left. An
// index past the end stands at the end.
CGRect caretRectInText(std::string_view utf8, size_t index, float width, const UITextAttributes& attributes);
// The byte index of the caret position nearest to `point` (from the layout's top left) in the
// text laid out so: a boundary between whole characters as the caret moves (an emoji sequence or
// a flag is one), on the line the point's height falls in (the first or last line beyond them),
// before or after the character under the point, whichever half it falls in.
size_t caretIndexAtPoint(std::string_view utf8, CGPoint point, float width, const UITextAttributes& attributes);

class UIGraphicsContext {
public:
    virtual ~UIGraphicsContext() = default;

    // The state stack: the transform, the clip and the alpha. A restore without a save is
    // ignored with a log line.
    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;

    // Changes the transform for what is drawn after, as CGContextTranslateCTM, ScaleCTM and
    // RotateCTM do (radians; positive turns x towards y, clockwise on the screen).
    virtual void translateBy(float dx, float dy) = 0;
    virtual void scaleBy(float sx, float sy) = 0;
    virtual void rotateBy(float radians) = 0;
    // Applies `transform` before the current one, as CGContextConcatCTM: what is drawn after is
    // placed by the transform first. A transform with numbers that are not finite is ignored.
    virtual void concatCTM(CGAffineTransform transform) = 0;

    // Multiplies the alpha of everything drawn after (0..1, clamped), as CGContextSetAlpha.
    virtual void setAlpha(float alpha) = 0;

    // Narrows the clip to the rectangle, or to the rounded rectangle, in the current transform.
    virtual void clipToRect(CGRect rect) = 0;
    virtual void clipToRoundedRect(CGRect rect, float cornerRadius,
                                   unsigned corners = UIRectCornerAllCorners) = 0;

    // Rectangles and rounded rectangles (the radius is clamped to half the shorter side, as
    // UIBezierPath does). Strokes are centred on the outline, as CGContextStrokeRect draws: a
    // line of width 2 along a rectangle's edge covers one point inside and one outside it.
    virtual void fillRect(CGRect rect, UIColor color) = 0;
    virtual void strokeRect(CGRect rect, UIColor color, float lineWidth) = 0;
    virtual void fillRoundedRect(CGRect rect, float cornerRadius, UIColor color,
                                 unsigned corners = UIRectCornerAllCorners) = 0;
    virtual void strokeRoundedRect(CGRect rect, float cornerRadius, UIColor color, float lineWidth,
                                   unsigned corners = UIRectCornerAllCorners) = 0;

    // The image scaled into the rectangle as `mode` says, smoothly filtered, edges clamped. Under a
    // transform that only moves and scales, it covers the whole pixels nearest to its place and
    // is resized once for that size (ImageResampling.h), so drawing it again costs a copy. A
    // resizable image keeps its caps at their size in points (all of them shrunk alike where the
    // place is smaller than two caps) and stretches the parts between. With a tint, the image's
    // alpha is painted in the tint colour (a template image).
    virtual void drawImage(const UIImage& image, CGRect rect, UIViewContentMode mode = UIViewContentMode::ScaleToFill,
                           std::optional<UIColor> tint = std::nullopt) = 0;

    // The text laid out in the rectangle's width from its top edge (as boundingSizeOfText
    // measures it) and cut to the rectangle. Bytes that are not UTF-8 draw as U+FFFD.
    virtual void drawText(std::string_view utf8, CGRect rect, const UITextAttributes& attributes) = 0;
    // The same with the text's runs over the attributes (their font and colour where they set one).
    virtual void drawAttributedText(const NSAttributedString& text, CGRect rect, const UITextAttributes& attributes) = 0;

    // A linear gradient over the colours in order, evenly spread, from `start` to `end` and
    // extended past both (CGContextDrawLinearGradient with both extend options), filling the clip.
    virtual void drawLinearGradient(const std::vector<UIColor>& colors, CGPoint start, CGPoint end) = 0;

    // A layer's shadow: the shape's alpha, blurred by `blurRadius` points (a Gaussian of about
    // half that deviation, as Core Animation's shadowRadius), moved by `offset`, painted in
    // `color` (whose alpha carries the shadow's opacity). The shape itself is not painted.
    // `shapeFilledNext` says the caller paints the shape over it at once in an opaque colour (a
    // layer's opaque background): the shadow may then leave out the pixels that paint hides.
    virtual void drawShadow(const UIBezierPath& shape, UIColor color, float blurRadius, CGSize offset,
                            bool shapeFilledNext = false) = 0;
};

// A picture of the screen that views draw themselves over: 8-bit RGBA, top row first.
struct UIScreenPicture {
    uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
};

// Stands for UIGraphicsImageRenderer, drawing over a picture that already exists instead of a new
// image. Opening converts the picture to the drawing format; closing (destruction) converts it
// back. Contexts it makes draw into the picture and must be gone before it closes.
class UIGraphicsPictureRenderer {
public:
    // `points` is the size in points that the whole picture shows (a point is picture.width /
    // points.width pixels across). Null, with the picture untouched, when the picture or the
    // size is empty.
    static std::unique_ptr<UIGraphicsPictureRenderer> open(UIScreenPicture& picture, CGSize points);

    virtual ~UIGraphicsPictureRenderer() = default;

    // A fresh context (identity state, alpha 1) whose user space is `frame`, given in the
    // picture's points: its (0, 0) is the frame's top left corner, and it is clipped to the frame.
    virtual std::unique_ptr<UIGraphicsContext> makeContext(CGRect frame) = 0;
};

// Stands for UIGraphicsImageRenderer: a picture of its own, `points` at `scale` pixels a point,
// clear at first, that contexts draw into; it holds premultiplied, native-endian ARGB words (the
// drawing's own format), which is what the windows keep between compositions.
class UIGraphicsImageRenderer {
public:
    // Null, with a log line, when the size is empty, not finite or larger than a picture here
    // may be (UIImage::kMaxPixels).
    static std::unique_ptr<UIGraphicsImageRenderer> make(CGSize points, float scale);

    virtual ~UIGraphicsImageRenderer() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual CGSize points() const = 0;
    // Makes every pixel clear again.
    virtual void clear() = 0;
    // A fresh context whose user space is the picture's points, top left at (0, 0).
    virtual std::unique_ptr<UIGraphicsContext> makeContext() = 0;
    // The pixels, row by row with no padding; valid until the renderer goes.
    virtual const uint32_t* words() const = 0;
    // Blends the picture over `picture` (of the same pixel size; nothing happens otherwise).
    virtual void blendOver(UIScreenPicture& picture) const = 0;
    // A PNG of the picture; false, with a log line, when it cannot be written.
    virtual bool writePNG(const std::string& path) const = 0;
    // The picture encoded as a PNG (UIImagePNGRepresentation); empty, with a log line, when it
    // cannot be encoded.
    virtual std::string pngData() const = 0;
    // The picture as an image (straight RGBA) at the renderer's scale.
    virtual std::shared_ptr<UIImage> image() const = 0;
};

}  // namespace velmo::platform
