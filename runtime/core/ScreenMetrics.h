#pragma once
// The process-wide sizes that map the game's main canvas onto the screen: the GL view in points
// and pixels, the device pixel ratio, the main canvas's size, the style box the scripts give the
// canvas (left, top, width, height and a 2D transform), and the scale and offset derived from
// them. A canvas pixel (x, y) lands on the surface pixel (scaleX * x + offsetX,
// scaleY * y + offsetY): the canvas is stretched to its style box, the box is placed at
// (left + tx, top + ty) in points, and points become pixels; GL, which counts rows up from the
// bottom, takes the box's bottom edge (boxBottom). The window GL context places canvas
// viewports with it, the drawing-buffer present places the picture with it, WebGL and
// the renderers read it. A style transform that rotates or skews is not stored: it asks the
// native context to refit its view to the rotated aspect instead. Main thread only.

namespace velmo {

// What the metrics need of the native context they are bound to.
class ScreenMetricsOwner {
public:
    // Refits the game's view to the screen for a rotated stage.
    virtual void fitViewToScreen(int width, int height) = 0;

protected:
    ~ScreenMetricsOwner() = default;
};

struct ScreenMetricsValues {
    int windowWidth = 0, windowHeight = 0;    // the GL view in points
    int surfaceWidth = 0, surfaceHeight = 0;  // the GL view's drawable in pixels
    int canvasWidth = 1, canvasHeight = 1;
    int styleLeft = 0, styleTop = 0;
    // The style box's size: the canvas's own size until a style size is set, as a page's
    // canvas without a CSS size shows at its own size, whatever it is resized to.
    int styleWidth = 0, styleHeight = 0;
    bool styleWidthSet = false, styleHeightSet = false;
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    float devicePixelRatio = 1;
    float canvasScaleX = 1, canvasScaleY = 1;  // for the display-list renderer
    float scaleX = 1, scaleY = 1;
    float offsetX = 0, offsetY = 0;
    // The bottom edge of the canvas's box in surface pixels, counted up from the surface's bottom
    // as GL counts rows: the box hangs from its top (offsetY below the surface's top), as a
    // browser places a canvas, whether or not it fits the surface.
    float boxBottom = 0;
    bool dirty = false;        // some setter ran; recompute does nothing before that
    bool transformed = false;  // a scale-and-translate style transform was given
};

class ScreenMetrics {
public:
    // Sets every value to its start and binds `context` (null: none). Each native context does
    // this when it builds its systems.
    static void reset(ScreenMetricsOwner* context);
    // Called by a context going away, so no refit reaches it later.
    static void unbind(ScreenMetricsOwner* context);

    static const ScreenMetricsValues& values() { return v; }
    static int getWindowWidth() { return v.windowWidth; }
    static int getWindowHeight() { return v.windowHeight; }
    static int getSurfaceWidth() { return v.surfaceWidth; }
    static int getSurfaceHeight() { return v.surfaceHeight; }
    static float getCanvasStyleLeft() { return float(v.styleLeft); }
    static float getCanvasStyleTop() { return float(v.styleTop); }
    static float getCanvasStyleWidth() { return float(v.styleWidth); }
    static float getCanvasStyleHeight() { return float(v.styleHeight); }
    static float getDevicePixelRatio() { return v.devicePixelRatio; }
    static float getCanvasScaleX() { return v.canvasScaleX; }
    static float getCanvasScaleY() { return v.canvasScaleY; }
    static float getScaleX() { return v.scaleX; }
    static float getScaleY() { return v.scaleY; }
    static float getOffsetX() { return v.offsetX; }
    static float getOffsetY() { return v.offsetY; }
    static float getBoxBottom() { return v.boxBottom; }

    // Setters: each marks the values dirty and recomputes.
    static void setCanvasWidth(int width);
    static void setCanvasHeight(int height);
    static void setCanvasStyleLeft(int x);
    static void setCanvasStyleTop(int y);
    static void setCanvasStyleWidth(int width);    // stores the absolute value
    static void setCanvasStyleHeight(int height);  // stores the absolute value
    // Scale and translation (b and c both 0) are stored and size the style box from the canvas;
    // anything else stores nothing and posts to the main-thread list a refit of the bound
    // context's view with the current window size (run by a later frame's completions).
    static void setCanvasStyleTransform(float a, float b, float c, float d, float tx, float ty);
    // factor has no effect; the display-list renderer takes x and y.
    static void setCanvasScaleFactor(float factor, float x, float y);
    // The GL view's size: `scale` pixels per point, width and height in points. The surface is
    // (int)(width * scale) by (int)(height * scale) pixels and the window the surface divided
    // back by the scale. A scale that is not positive is refused (logged, false), values
    // unchanged.
    static bool setViewSize(float scale, float width, float height);
    // The GL view's frame changed from (oldWidth, oldHeight) to (newWidth, newHeight) points.
    // When the whole-point width or height differs, takes the new size (setViewSize) and returns
    // true (unless the scale is refused): the scripts are to be told ("onResize" with the new whole-point size). A change in
    // one dimension counts: a window resized only in width or height must re-place the canvas.
    static bool viewFrameChanged(float scale, float oldWidth, float oldHeight, float newWidth,
                                 float newHeight);

    // Derives scale and offset; nothing before the first setter. An axis whose window size is 0
    // (no view yet) keeps scale 1 and offset 0 rather than dividing by zero.
    static void recompute();

private:
    static ScreenMetricsValues v;
    static ScreenMetricsOwner* owner;
};

// The screen's shape as the system information reports it: the portrait screen size in points,
// recorded once per process, and the cutout the game covers. The screen adapter of the platform
// layer measures them and publishes them here; they outlive contexts (reset by the process reset).
struct ScreenShape {
    float portraitWidth = 0, portraitHeight = 0;
    bool hasNotch = false;
    float notchSize = 0;
};
const ScreenShape& screenShape();
// Records the portrait size unless one was recorded already.
void recordScreenPortraitSize(float width, float height);
void recordScreenNotch(float size);
// Back to the values at process start.
void resetScreenShape();

// The notch values for the system information.
inline bool getHasNotch() { return screenShape().hasNotch; }
inline float getNotchOffset() { return 0.0f; }
inline float getNotchSize() { return screenShape().notchSize; }
inline float getScreenPortraitWidth() { return screenShape().portraitWidth; }
inline float getScreenPortraitHeight() { return screenShape().portraitHeight; }

// Truncates toward zero like a C cast, but maps NaN to 0 and clamps to the int range (a cast
// of an out-of-range float is undefined).
int truncateToInt(float value);

}  // namespace velmo
