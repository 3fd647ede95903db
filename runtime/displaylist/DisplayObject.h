#pragma once
// The display list: a native scene graph that mirrors the game engine's own. Scripts make its
// nodes through handles and change them through the node command buffer (NodeCommandParser);
// the renderer reads the fields below and draws.
//
// What a node keeps: transform properties (position, scale, skew, rotation, anchor), appearance
// (alpha, tint, blend mode, visibility), clipping (a mask node, a mask rectangle, a scroll
// rectangle), filters and a cached-bitmap switch, plus the derived matrices and dirty flags.
// Containers (kinds with the container bit) hold ordered child lists that can keep themselves
// sorted by y or by zIndex. Nodes are owned by their script handles, never by their parents.
//
// Stages of change: a setter stores the value, marks the local matrix for a lazy rebuild when
// it changes scale, skew or rotation, and calls markDirty, which invalidates the cached bitmaps
// of the ancestors (and of the node itself for content changes). The concatenated matrix and
// the bounds are computed when asked, from the root down.
//
// What surprises: rotation is not a field of the matrix; it is added to both skews. The local
// matrix never holds the anchor: anchor and scroll offsets are applied in the node's own space,
// before its matrix, in the concatenated matrix only. Degrees are kept as last set, radians are
// what the matrix is built from.
//
// Script input shapes the graph, so the model refuses what would break its walks: a child that
// is the container, one of its ancestors or the stage; a mask that is the node or an ancestor.
// A child joining a list leaves its old one first; a mask moves from its old owner; a destroyed
// node leaves no pointer behind (parent, children, mask links, filter users, the stage). Main
// thread only; nothing is locked.

#include <cstdint>
#include <vector>

#include "runtime/displaylist/DisplayGeometry.h"

namespace velmo {

class DisplayListHandle;
class FilterRecord;
struct RenderState;

// The concrete class of a node. Bit 8 marks the containers: every operation that needs a
// container tests the bit, never the exact kind.
enum NodeKind : uint32_t {
    NodeKindBitmap = 1,
    NodeKindText = 2,
    NodeKindGraphics = 3,
    NodeKindParticle = 4,
    NodeKindBitmapBatch = 5,
    NodeKindMesh = 6,
    NodeKindContainer = 256,
    NodeKindGraphicsContainer = 257,
    NodeKindArmatureDisplay = 258,
};
constexpr uint32_t kContainerKindBit = 256;

enum ChildrenSortMode : uint32_t {
    SortNone = 0,
    SortIncreasingY = 1,
    SortDecreasingY = 2,
    SortByZIndex = 3,
};

class DisplayObject {
public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    bool isContainer() const { return (kind & kContainerKindBit) != 0; }

    // Virtual operations (the kinds override some; see each kind).
    // Stores a, b, c, d and the position, and derives scales, skews and rotation from them; the
    // node is moved as by setX and setY.
    virtual void setMatrix(float a, float b, float c, float d, float tx, float ty);
    virtual void setWidth(float value);
    virtual void setHeight(float value);
    virtual float getWidth();
    virtual float getHeight();
    virtual void setZIndex(float value);
    virtual void setSortableChildren(bool value);
    virtual void onAddToStage();
    virtual void onRemoveFromStage();
    // The node's own content, merged into `rect` (the base leaves it unchanged).
    virtual void getContentBounds(Rect& rect);
    // Containers merge their children into `rect` (the base leaves it unchanged).
    virtual void measureChildren(Rect& rect);

    // Property setters of the node command buffer.
    void setX(float value);
    void setY(float value);
    void setRotation(float degrees);
    void setScaleX(float value);
    void setScaleY(float value);
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    void setAlpha(float value);
    void setAnchorOffsetX(float value);
    void setAnchorOffsetY(float value);
    void setVisible(bool value);
    void setBlendMode(int32_t mode);
    void setMaskRect(const Rect& rect);
    void setScrollRect(const Rect& rect);
    // Null clears the mask. Refuses (and logs) the node itself and its ancestors; a mask used
    // by another node is taken from it.
    void setMask(DisplayObject* newMask);
    // The list as given; null entries stand for ids that named no filter.
    void setFilters(std::vector<FilterRecord*> list);
    void setCacheAsBitmap(bool value);
    // 0xRRGGBB, stored as 0x00BBGGRR.
    void setTint(uint32_t rgb);

    // The local matrix, rebuilt from scales and skews when needed; tx, ty are the position.
    const Matrix2D& getMatrix();
    // Node to stage (or to the top of its tree), with the anchor or scroll offset applied in the
    // node's own space. Recomputed at every call, from the top down, into each ancestor's field.
    const Matrix2D& getConcatenatedMatrix();
    // `m` brought into `ancestor`'s space: m := inverse(ancestor's concatenated matrix) · m; when
    // that inverse is degenerate, m := the local matrices (and scroll offsets) from `node` up to
    // `ancestor`, excluding it.
    static void getRelativeMatrix(DisplayObject* node, DisplayObject* ancestor, Matrix2D& m);
    Point2D globalToLocal(float x, float y);
    Point2D localToGlobal(float x, float y);
    // Content, children and filter paddings into `measuredBounds`; with the anchor subtracted
    // when asked.
    const Rect& getBounds(bool withAnchor);

    bool scrollRectActive() const { return scrollRect.width > 0 || scrollRect.height > 0; }

    // An armature display caches its content bounds from its children's matrices and pictures:
    // a child tells it when either changes.
    void invalidateParentArmatureBounds() {
        if (parent && parent->kind == NodeKindArmatureDisplay) [[unlikely]]
            markParentArmatureBoundsDirty();
    }

    // Fields, read by the renderer. Setters above keep them consistent; write them directly only
    // where the renderer's own flags are concerned (cacheDirty, matrixDirty).
    // Laid out by use: with 10,000 nodes a frame the traversal's time goes mostly to fetching
    // the nodes' memory, so what it reads of every node sits in the first two 64-byte lines.
    // Line 0 (with the vtable pointer): what every frame's property commands touch.
    uint32_t kind;
    uint32_t id = 0;
    DisplayObject* parent = nullptr;
    DisplayObject* maskOwner = nullptr;
    float x = 0;
    float y = 0;
    float rotation = 0;
    float scaleX = 1;
    float scaleY = 1;
    float skewX = 0;  // radians
    float skewY = 0;
    uint8_t cacheDirty = 0;
    uint8_t matrixDirty = 0;
    uint8_t transformed = 0;
    uint8_t visible = 1;
    // Line 1: the rest of what the traversal reads of every child it visits.
    float alpha = 1;
    uint32_t tint = 0xFFFFFF;
    float anchorOffsetX = 0;
    float anchorOffsetY = 0;
    int32_t blendMode = 0;
    uint8_t cacheAsBitmap = 0;
    DisplayObject* mask = nullptr;
    Rect maskRect;
    Rect scrollRect;
    // The rest.
    std::vector<FilterRecord*> filters;
    uint32_t childrenSortMode = SortNone;
    float width = 0;
    float height = 0;
    DisplayListHandle* handle = nullptr;
    float skewXDegrees = 0;
    float skewYDegrees = 0;
    int32_t depth = 0;
    RenderState* cacheTarget = nullptr;  // owned
    Matrix2D matrix;
    float zIndex = 0;
    uint8_t sortableChildren = 0;
    uint8_t onStage = 0;
    Matrix2D concatenatedMatrix;
    Matrix2D invertedConcatenatedMatrix;
    Matrix2D offsetMatrix;
    Rect measuredBounds;

protected:
    // Takes an id in the process-wide node table.
    explicit DisplayObject(uint32_t nodeKind);

private:
    void updateTransformed() { transformed = skewX != 0 || skewY != 0 || scaleX != 1 || scaleY != 1; }
    void dropFilterUses();
    void markParentArmatureBoundsDirty();
    void repositionInParent();
};

// The walks of markDirty, out of line: a frame's first change marks the ancestors, the others
// find its parent marked already.
void markAncestorsDirty(DisplayObject* node);

// Marks `node` (when `self`) and its ancestors, and its mask owner with that one's ancestors, as
// needing their cached bitmaps redrawn; each walk stops at the first node already marked.
inline void markDirty(DisplayObject* node, bool self) {
    if (self)
        node->cacheDirty = 1;
    DisplayObject* parent = node->parent;
    if ((parent && !parent->cacheDirty) || node->maskOwner) [[unlikely]]
        markAncestorsDirty(node);
}

// The node with this id in the process-wide node table, or null.
DisplayObject* findDisplayObject(int32_t id);

// ---------------------------------------------------------------------------------------------
// The setters a moving scene sends for every node in every frame, inline: the command buffer
// applies tens of thousands of them per frame.

// π/180 as the float rotations and skews are turned into radians with.
constexpr float kRadiansPerDegree = 0.017453292f;

inline void DisplayObject::setX(float value) {
    x = value;
    markDirty(this, false);
    invalidateParentArmatureBounds();
}

inline void DisplayObject::setY(float value) {
    y = value;
    markDirty(this, false);
    invalidateParentArmatureBounds();
    if (parent && (parent->childrenSortMode == SortIncreasingY || parent->childrenSortMode == SortDecreasingY))
        repositionInParent();
}

inline void DisplayObject::setRotation(float degrees) {
    if (degrees == rotation)
        return;
    float delta = (degrees - rotation) * kRadiansPerDegree;
    skewX += delta;
    skewY += delta;
    rotation = degrees;
    matrixDirty = 1;
    updateTransformed();
    markDirty(this, false);
    invalidateParentArmatureBounds();
}

inline void DisplayObject::setScaleX(float value) {
    scaleX = value;
    matrixDirty = 1;
    updateTransformed();
    markDirty(this, false);
    invalidateParentArmatureBounds();
}

inline void DisplayObject::setScaleY(float value) {
    scaleY = value;
    matrixDirty = 1;
    updateTransformed();
    markDirty(this, false);
    invalidateParentArmatureBounds();
}

inline void DisplayObject::setAlpha(float value) {
    alpha = value;
    markDirty(this, false);
}

}  // namespace velmo
