#pragma once
// A node with an ordered child list (kind 256, also the stage; the graphics container and the
// armature display derive from it). Children are drawn first to last. A container does not own
// its children: each is owned by its own handle, and a dying container only orphans them.
//
// Sorting: mode 1 and 2 keep the list sorted by increasing or decreasing y, repositioning one
// child when its y changes; mode 3 and sortableChildren sort by zIndex. Sorts are unstable:
// children with equal keys keep no guaranteed order. Every change of order marks the container
// dirty, so a cached picture of it is redrawn.

#include <vector>

#include "runtime/displaylist/DisplayObject.h"

namespace velmo {

class ContainerNode : public DisplayObject {
public:
    ContainerNode() : ContainerNode(NodeKindContainer) {}
    // Orphans the children (they also leave the stage with it).
    ~ContainerNode() override;

    void setSortableChildren(bool value) override;
    void onAddToStage() override;
    void onRemoveFromStage() override;
    void measureChildren(Rect& rect) override;

    // The most levels a tree holds, its top node counted.
    static constexpr int32_t kMaxTreeDepth = 1000;

    // Inserts `child` before the child at `index` (below 0: at the front; past the end: at the
    // end), after taking it out of its old list. Refused (ERROR, false) for the container itself,
    // its ancestors and the stage, which would make the tree a cycle or give the stage a parent,
    // and for a child whose subtree would reach deeper than kMaxTreeDepth levels.
    bool addChildAt(DisplayObject* child, int32_t index);
    // Takes `child` out of the list; a node that is not a child only marks the container dirty.
    void removeChild(DisplayObject* child);
    // Swaps the children at two indices when both lie in the list (false otherwise).
    bool swapChildren(int32_t first, int32_t second);
    // Stores the mode and, for modes 1 to 3, sorts at once.
    void setChildrenSortMode(uint32_t mode);
    // Sorts by increasing y (1), decreasing y (2) or zIndex (3).
    void sortChildren(uint32_t mode);
    // Keeps a y-sorted list sorted after `child`'s y changed (modes 1 and 2 only).
    void repositionChild(DisplayObject* child);

    std::vector<DisplayObject*> children;

protected:
    explicit ContainerNode(uint32_t containerKind) : DisplayObject(containerKind) {}
};

}  // namespace velmo
