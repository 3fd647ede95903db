/*
 * Keeps each display node's transform, mask, filter and cache state, and the geometry derived from
 * them. A node takes an id from the process-wide node table when it is built and gives it back
 * when it is destroyed, unlinking itself from mask, parent, cache target, filters and the root's
 * stage. Setters store a value and mark the node and its cached ancestors dirty through markDirty
 * and markAncestorsDirty. The matrix is rebuilt lazily from scale and skew in getMatrix, and
 * getConcatenatedMatrix walks down from the top of the tree, so the conversions and
 * getRelativeMatrix rest on it.
 */
#include "runtime/displaylist/DisplayObject.h"

#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/ArmatureDisplayNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/RenderTarget.h"

namespace velmo {

// Walks up from the parent and from the mask's owner, stopping at the first node already marked,
// so repeated marking of the same branch stays cheap.
void markAncestorsDirty(DisplayObject* node) {
    for (DisplayObject* p = node->parent; p && !p->cacheDirty; p = p->parent)
        p->cacheDirty = 1;
    for (DisplayObject* p = node->maskOwner; p && !p->cacheDirty; p = p->parent)
        p->cacheDirty = 1;
}

namespace {

// 2π, π and π/2 as the floats the matrix is built with.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// fmod 360, then into [-180, 180]; the reduction is done in double and stored as float.
float wrappedDegrees(float degrees) {
    // Examples: 370 gives 10, 200 gives −160, −190 gives 170.
    double r = std::fmod(degrees, 360.0f);
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    return float(r);
}

}  // namespace

DisplayObject::DisplayObject(uint32_t nodeKind) : kind(nodeKind) { id = displayListNodeTable().add(this); }

// The id goes back first; the mask links are then undone on both sides and the owner that loses
// its mask is marked dirty, so its cached picture is redrawn.
DisplayObject::~DisplayObject() {
    displayListNodeTable().releaseId(id);
    if (mask) {
        mask->maskOwner = nullptr;
        mask = nullptr;
    }
    if (maskOwner) {
        DisplayObject* owner = maskOwner;
        owner->mask = nullptr;
        maskOwner = nullptr;
        markDirty(owner, true);
    }
    if (parent)
        static_cast<ContainerNode*>(parent)->removeChild(this);
    if (cacheTarget) {
        releaseRenderState(cacheTarget);
        cacheTarget = nullptr;
    }
    dropFilterUses();
    // The root's stage pointer is cleared if it was this node.
    if (DisplayListRoot* root = NativeRender::displayList(); root && root->stage == this)
        root->stage = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

void DisplayObject::setMatrix(float a, float b, float c, float d, float tx, float ty) {
    matrix.a = a;
    matrix.b = b;
    matrix.c = c;
    matrix.d = d;
    x = tx;
    y = ty;
    matrixDirty = 0;
    // The node counts as transformed unless its 2×2 part is the identity; translation alone does
    // not count.
    transformed = !(a == 1 && b == 0 && c == 0 && d == 1);
    float det = a * d - b * c;
    float sign = det < 0 ? -1.0f : 1.0f;
    // Example, a 90° rotation (a 0, b 1, c −1, d 0): det 1, scaleX and scaleY 1, skewX atan2(0,
    // −1) − π/2 = π/2, skewY π/2, so rotation is 90.
    scaleX = b == 0 ? a : std::sqrt(a * a + b * b) * sign;
    scaleY = c == 0 ? d : std::sqrt(c * c + d * d) * sign;
    skewX = d >= 0 ? std::atan2(d, c) - kHalfPi : std::atan2(d, c) + kHalfPi;
    skewY = std::atan2(b, a);
    // A mirrored matrix (a −1, b 0, c 0, d 1) gives scaleX −1, and skewY π − π = 0, so the flip
    // shows as scale, not rotation.
    if (a < 0)
        skewY -= kPi;
    skewXDegrees = wrappedDegrees(skewX * 180 / kPi);
    skewYDegrees = wrappedDegrees(skewY * 180 / kPi);
    rotation = skewYDegrees;
    // A whole new transform moves the node as setX and setY do: a cached ancestor's picture and
    // a y-sorted parent's order no longer hold.
    markDirty(this, false);
    invalidateParentArmatureBounds();
    // A y-sorted parent places the node again after its y changes.
    if (parent && (parent->childrenSortMode == SortIncreasingY || parent->childrenSortMode == SortDecreasingY))
        repositionInParent();
}

void DisplayObject::setWidth(float value) {
    width = value;
    markDirty(this, true);
}

void DisplayObject::setHeight(float value) {
    height = value;
    markDirty(this, true);
}

float DisplayObject::getWidth() { return width; }
float DisplayObject::getHeight() { return height; }

void DisplayObject::setZIndex(float value) {
    zIndex = value;
    // Only a parent with sortableChildren set and children in its list is sorted again.
    if (parent && parent->sortableChildren) {
        auto* container = static_cast<ContainerNode*>(parent);
        if (!container->children.empty())
            container->sortChildren(SortByZIndex);
    }
}

void DisplayObject::setSortableChildren(bool value) { sortableChildren = value; }
void DisplayObject::onAddToStage() { onStage = 1; }
void DisplayObject::onRemoveFromStage() { onStage = 0; }
void DisplayObject::getContentBounds(Rect&) {}
void DisplayObject::measureChildren(Rect&) {}

// ---------------------------------------------------------------------------------------------
// Property setters

void DisplayObject::setSkewX(float degrees) {
    // Degrees are kept as given, while the radians come from the wrapped value; the matrix is
    // rebuilt later in getMatrix.
    if (degrees == skewXDegrees)
        return;
    skewXDegrees = degrees;
    skewX = wrappedDegrees(degrees) * kRadiansPerDegree;
    matrixDirty = 1;
    updateTransformed();
    markDirty(this, false);
    invalidateParentArmatureBounds();
}

void DisplayObject::setSkewY(float degrees) {
    if (degrees == skewYDegrees)
        return;
    skewYDegrees = degrees;
    skewY = wrappedDegrees(degrees) * kRadiansPerDegree;
    matrixDirty = 1;
    updateTransformed();
    markDirty(this, false);
    invalidateParentArmatureBounds();
}

void DisplayObject::setAnchorOffsetX(float value) {
    anchorOffsetX = value;
    markDirty(this, false);
}

void DisplayObject::setAnchorOffsetY(float value) {
    anchorOffsetY = value;
    markDirty(this, false);
}

void DisplayObject::setVisible(bool value) {
    visible = value;
    markDirty(this, false);
}

void DisplayObject::setBlendMode(int32_t mode) {
    blendMode = mode;
    markDirty(this, false);
}

void DisplayObject::setMaskRect(const Rect& rect) {
    maskRect = rect;
    markDirty(this, true);
}

void DisplayObject::setScrollRect(const Rect& rect) {
    scrollRect = rect;
    markDirty(this, true);
}

void DisplayObject::setMask(DisplayObject* newMask) {
    if (newMask) {
        // A node drawn as its own mask, or as the mask of a node inside it, recurses forever.
        for (DisplayObject* p = this; p; p = p->parent) {
            if (p == newMask) {
                VELMO_LOGE("setMask: node %u cannot be masked by node %u, itself or one of its ancestors", id,
                           newMask->id);
                return;
            }
        }
    }
    // Setting the same mask again keeps its link; only a replaced mask loses its owner.
    if (mask && mask != newMask)
        mask->maskOwner = nullptr;
    mask = newMask;
    if (newMask && newMask->maskOwner != this) {
        // One mask serves one node: the node that used it before loses it.
        if (DisplayObject* previous = newMask->maskOwner) {
            previous->mask = nullptr;
            markDirty(previous, true);
        }
        newMask->maskOwner = this;
    }
    markDirty(this, true);
}

void DisplayObject::dropFilterUses() {
    // nodeUses counts how many node filter lists hold a record; null entries are skipped.
    for (FilterRecord* filter : filters) {
        if (filter)
            --filter->nodeUses;
    }
    filters.clear();
}

void DisplayObject::setFilters(std::vector<FilterRecord*> list) {
    // Uses are dropped before the new list is counted, so a record in both lists ends with the
    // same count.
    dropFilterUses();
    filters = std::move(list);
    for (FilterRecord* filter : filters) {
        if (filter)
            ++filter->nodeUses;
    }
    markDirty(this, true);
}

void DisplayObject::setCacheAsBitmap(bool value) {
    if (value != (cacheAsBitmap != 0)) {
        if (value) {
            // Turning the cache on marks it dirty so the first draw paints it; turning it off
            // frees the cache target at once.
            cacheDirty = 1;
        } else {
            releaseRenderState(cacheTarget);
            cacheTarget = nullptr;
        }
    }
    cacheAsBitmap = value;
}

// Red and blue bytes swap: 0x112233 becomes 0x332211. White stays 0xFFFFFF, which drawChildren
// treats as no tint.
void DisplayObject::setTint(uint32_t rgb) { tint = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// The parent is cast without a check; callers must know it is an armature display.
void DisplayObject::markParentArmatureBoundsDirty() { static_cast<ArmatureDisplayNode*>(parent)->boundsDirty = 1; }

void DisplayObject::repositionInParent() { static_cast<ContainerNode*>(parent)->repositionChild(this); }

// ---------------------------------------------------------------------------------------------
// Matrices and bounds

const Matrix2D& DisplayObject::getMatrix() {
    // The 2×2 part is rebuilt only when dirty, but the translation is copied from x and y on each
    // call.
    if (matrixDirty) {
        matrixDirty = 0;
        // A skew of 0 or 2π gives a pure scale matrix with no trigonometry.
        bool plainX = skewX == 0 || skewX == kTwoPi;
        bool plainY = skewY == 0 || skewY == kTwoPi;
        if (plainX && plainY) {
            matrix.a = scaleX;
            matrix.b = 0;
            matrix.c = 0;
            matrix.d = scaleY;
        } else {
            float sinY = std::sin(skewY), cosY = std::cos(skewY);
            // Equal skews are a plain rotation and share one sine and cosine.
            float sinX = skewX == skewY ? sinY : std::sin(skewX);
            float cosX = skewX == skewY ? cosY : std::cos(skewX);
            matrix.a = scaleX * cosY;
            matrix.b = scaleX * sinY;
            matrix.c = -scaleY * sinX;
            matrix.d = scaleY * cosX;
        }
    }
    matrix.tx = x;
    matrix.ty = y;
    return matrix;
}

const Matrix2D& DisplayObject::getConcatenatedMatrix() {
    // From the top of the tree down, each node's field computed from its parent's. A walk instead
    // of recursion: scripts decide how deep a tree is.
    static std::vector<DisplayObject*> chain;
    // The chain vector is static and reused on each call. Each ancestor's concatenatedMatrix is
    // updated as a side effect.
    chain.clear();
    for (DisplayObject* n = this; n; n = n->parent)
        chain.push_back(n);
    DisplayObject* above = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        DisplayObject* n = *it;
        const Matrix2D& local = n->getMatrix();
        n->concatenatedMatrix = above ? matrixMultiply(above->concatenatedMatrix, local) : local;
        // An active scroll rectangle moves the content by both the scroll origin and the anchor;
        // otherwise only a nonzero anchor adds a shift, e.g. anchor (10, 0) appends a move of −10
        // in x.
        if (n->scrollRectActive()) {
            n->offsetMatrix = translation(-n->scrollRect.x - n->anchorOffsetX, -n->scrollRect.y - n->anchorOffsetY);
            n->concatenatedMatrix = matrixMultiply(n->concatenatedMatrix, n->offsetMatrix);
        } else if (n->anchorOffsetX != 0 || n->anchorOffsetY != 0) {
            n->offsetMatrix = translation(-n->anchorOffsetX, -n->anchorOffsetY);
            n->concatenatedMatrix = matrixMultiply(n->concatenatedMatrix, n->offsetMatrix);
        }
        above = n;
    }
    return concatenatedMatrix;
}

void DisplayObject::getRelativeMatrix(DisplayObject* node, DisplayObject* ancestor, Matrix2D& m) {
    ancestor->invertedConcatenatedMatrix = matrixInvert(ancestor->getConcatenatedMatrix());
    const Matrix2D& inverse = ancestor->invertedConcatenatedMatrix;
    // With a usable inverse, m is carried into the ancestor's space. Otherwise m's incoming value
    // is discarded and the matrices from node up to the ancestor are composed in its place.
    if (inverse.a != 0 && inverse.d != 0) {
        m = matrixMultiply(inverse, m);
        return;
    }
    // The parent chain, not depth: depth is set when a node joins a list and goes stale for the
    // nodes below it when a subtree moves.
    m = Matrix2D();
    for (DisplayObject* n = node; n && n != ancestor; n = n->parent) {
        if (n->scrollRectActive())
            matrixPrepend(translation(-n->scrollRect.x, -n->scrollRect.y), m);
        matrixPrepend(n->getMatrix(), m);
    }
}

Point2D DisplayObject::globalToLocal(float globalX, float globalY) {
    // The inverse is kept on the node as well as used here.
    invertedConcatenatedMatrix = matrixInvert(getConcatenatedMatrix());
    return matrixApply(invertedConcatenatedMatrix, globalX, globalY);
}

Point2D DisplayObject::localToGlobal(float localX, float localY) {
    return matrixApply(getConcatenatedMatrix(), localX, localY);
}

const Rect& DisplayObject::getBounds(bool withAnchor) {
    measuredBounds = Rect();
    getContentBounds(measuredBounds);
    measureChildren(measuredBounds);
    float top = 0, bottom = 0, left = 0, right = 0;
    // Paddings add up across filters: left paddings of 4 and 6 give 10.
    for (const FilterRecord* filter : filters) {
        if (!filter)
            continue;
        top += filter->paddingTop;
        bottom += filter->paddingBottom;
        left += filter->paddingLeft;
        right += filter->paddingRight;
    }
    // Only outward padding grows the box; negative padding is ignored. With left 10 and right 0, x
    // moves by −10 and width grows by 10.
    float growLeft = std::min(-left, 0.0f), growTop = std::min(-top, 0.0f);
    float growRight = std::max(right, 0.0f), growBottom = std::max(bottom, 0.0f);
    measuredBounds.x += growLeft;
    measuredBounds.y += growTop;
    measuredBounds.width += growRight - growLeft;
    measuredBounds.height += growBottom - growTop;
    // With the anchor the box moves by minus the anchor offset, into the parent's frame.
    if (withAnchor) {
        if (anchorOffsetX != 0)
            measuredBounds.x -= anchorOffsetX;
        if (anchorOffsetY != 0)
            measuredBounds.y -= anchorOffsetY;
    }
    return measuredBounds;
}

// ---------------------------------------------------------------------------------------------

DisplayObject* findDisplayObject(int32_t id) { return displayListNodeTable().lookupAs<DisplayObject>(uint32_t(id)); }

}  // namespace velmo
