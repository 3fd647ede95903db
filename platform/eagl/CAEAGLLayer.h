#pragma once
// Stands for CAEAGLLayer, the layer whose drawable backs a GL view's colour renderbuffer. It
// keeps the layer's size in points, its contents scale, opacity and drawable properties, and
// where its presented pictures go: a present target that the host gives (the headless capture
// buffer, or the desktop window that draws the captured picture). It leaves out compositing,
// animation and every other layer property; the only colour format is 8-bit RGBA and retained
// backing is not offered (what a game draws after a present starts from undefined contents, as on
// iOS with retained backing off). The layer shows the picture presented last until the next
// present, as Core Animation keeps a layer's contents; a screen that did not read that picture
// when it was presented reads it again with EAGLContext::readShownPicture.

#include <cstdint>
#include <memory>

namespace velmo::platform {

struct EAGLShareState;

// A picture being presented, valid only during EAGLPresentTarget::layerDidPresent.
class EAGLPresentedFrame {
public:
    virtual ~EAGLPresentedFrame() = default;
    int width = 0;
    int height = 0;
    // Copies the picture into `rgba` (width * height * 4 bytes), 8-bit RGBA, top row first.
    virtual bool readRGBA(uint8_t* rgba) const = 0;
};

// Where a layer's presented pictures go: the host's screen.
class EAGLPresentTarget {
public:
    virtual ~EAGLPresentTarget() = default;
    virtual void layerDidPresent(const class CAEAGLLayer& layer,
                                 const EAGLPresentedFrame& frame) = 0;
};

class CAEAGLLayer {
public:
    CAEAGLLayer() = default;
    ~CAEAGLLayer();
    CAEAGLLayer(const CAEAGLLayer&) = delete;
    CAEAGLLayer& operator=(const CAEAGLLayer&) = delete;

    // Size in points; the drawable is (int)(width * scale) by (int)(height * scale) pixels.
    void setBounds(float width, float height) {
        boundsWidth = width;
        boundsHeight = height;
    }
    void setContentsScale(float scale) { contentsScale = scale; }
    float getBoundsWidth() const { return boundsWidth; }
    float getBoundsHeight() const { return boundsHeight; }
    float getContentsScale() const { return contentsScale; }
    // Zero when the size or the scale is not positive.
    int drawableWidth() const;
    int drawableHeight() const;

    void setOpaque(bool value) { opaque = value; }
    bool isOpaque() const { return opaque; }
    // kEAGLDrawablePropertyRetainedBacking and kEAGLDrawablePropertyColorFormat. Only
    // retained backing off and 8-bit RGBA are available; other values are refused (false).
    bool setDrawableProperties(bool retainedBacking, const char* colorFormat);

    // The host's screen for this layer; null drops presented pictures. Not owned.
    void setPresentTarget(EAGLPresentTarget* target) { presentTarget = target; }
    EAGLPresentTarget* getPresentTarget() const { return presentTarget; }

private:
    friend class EAGLContext;
    float boundsWidth = 0;
    float boundsHeight = 0;
    float contentsScale = 1;
    bool opaque = true;
    EAGLPresentTarget* presentTarget = nullptr;
    // The renderbuffer that took its storage from this layer, and its group.
    std::weak_ptr<EAGLShareState> storageGroup;
    uint32_t storageRenderbuffer = 0;
};

inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

}  // namespace velmo::platform
