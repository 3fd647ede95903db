#pragma once
// Stands for the looks of a view's Core Animation layer, which the SDK's screens set through the
// view's `layer`: background colour, corner radius (and which corners it rounds), border, shadow,
// masks-to-bounds and a shape mask. The layer's geometry, opacity and hidden flag are the view's
// own (UIView holds them); sublayers, contents images and implicit animations are left out, so a
// change shows at the next composition, as inside a transaction with its actions disabled.
//
// How a layer draws (UIView's drawing follows it): the shadow (an alpha mask of the rounded
// bounds, blurred by the shadow radius, moved by the offset, in the shadow colour at the shadow
// opacity), the background in the rounded bounds, the view's own content, the subviews (cut to
// the rounded bounds when masksToBounds is on), and the border last, over the subviews, inside
// the bounds. A mask cuts everything the layer draws, shadow included, to its path.
//
// Main thread only.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGraphicsContext.h"

namespace velmo::platform {

class UIView;

class CALayer {
public:
    explicit CALayer(UIView& owner) : owner(owner) {}
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    UIColor backgroundColor() const { return background; }
    void setBackgroundColor(UIColor value) { set(background, value); }
    float cornerRadius() const { return radius; }
    void setCornerRadius(float value) { set(radius, value > 0 ? value : 0); }
    // UIRectCorner bits of the corners cornerRadius rounds (all by default).
    unsigned maskedCorners() const { return rounded; }
    void setMaskedCorners(unsigned value) { set(rounded, value & UIRectCornerAllCorners); }
    float borderWidth() const { return border; }
    void setBorderWidth(float value) { set(border, value > 0 ? value : 0); }
    UIColor borderColor() const { return borderTint; }
    void setBorderColor(UIColor value) { set(borderTint, value); }
    UIColor shadowColor() const { return shadowTint; }
    void setShadowColor(UIColor value) { set(shadowTint, value); }
    float shadowOpacity() const { return shadowAlpha; }
    void setShadowOpacity(float value) { set(shadowAlpha, value > 0 ? (value < 1 ? value : 1) : 0); }
    CGSize shadowOffset() const { return shadowShift; }
    void setShadowOffset(CGSize value) { set(shadowShift, value); }
    float shadowRadius() const { return shadowBlur; }
    void setShadowRadius(float value) { set(shadowBlur, value > 0 ? value : 0); }
    bool masksToBounds() const { return masks; }
    void setMasksToBounds(bool value) { set(masks, value); }
    // A shape mask in the layer's coordinates (CAShapeLayer's path as a mask); none by default.
    bool hasMask() const { return masked; }
    const UIBezierPath& mask() const { return maskPath; }
    void setMask(UIBezierPath path);
    void removeMask();

    // Whether the layer draws anything of its own (background, border or shadow).
    bool hasLooks() const;

private:
    template <typename T>
    void set(T& field, const T& value) {
        if (!(field == value)) {
            field = value;
            changed();
        }
    }
    void changed();

    UIView& owner;
    UIColor background;
    float radius = 0;
    unsigned rounded = UIRectCornerAllCorners;
    float border = 0;
    UIColor borderTint{0, 0, 0, 1};
    UIColor shadowTint{0, 0, 0, 1};
    float shadowAlpha = 0;
    CGSize shadowShift{0, -3};
    float shadowBlur = 3;
    bool masks = false;
    bool masked = false;
    UIBezierPath maskPath;
};

}  // namespace velmo::platform
