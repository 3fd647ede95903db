#include "runtime/displaylist/ContainerNode.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/ArmatureDisplayNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/NativeRender.h"

namespace velmo {

namespace {

// a < b with NaN after every number: a strict weak order whatever scripts send, which the
// standard sort needs to stay inside the list.
bool keyLess(float a, float b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

bool childOrder(uint32_t mode, const DisplayObject* a, const DisplayObject* b) {
    switch (mode) {
    case SortIncreasingY:
        return keyLess(a->y, b->y);
    case SortDecreasingY:
        return keyLess(b->y, a->y);
    default:
        return keyLess(a->zIndex, b->zIndex);
    }
}

// Below this many siblings the new place is found by stepping, above by binary search.
constexpr size_t kBinarySearchSiblings = 5;

}  // namespace

ContainerNode::~ContainerNode() {
    for (DisplayObject* child : children) {
        child->parent = nullptr;
        child->depth = 0;
        // Without a parent the subtree is no longer in the stage's tree.
        if (child->onStage)
            child->onRemoveFromStage();
    }
}

void ContainerNode::setSortableChildren(bool value) {
    sortableChildren = value;
    if (value && !children.empty())
        sortChildren(SortByZIndex);
}

void ContainerNode::onAddToStage() {
    onStage = 1;
    for (DisplayObject* child : children)
        child->onAddToStage();
}

void ContainerNode::onRemoveFromStage() {
    onStage = 0;
    for (DisplayObject* child : children)
        child->onRemoveFromStage();
}

void ContainerNode::measureChildren(Rect& rect) {
    BoundsUnion merged;
    if (rect.width > 0 && rect.height > 0)
        merged.add(rect);
    for (DisplayObject* child : children) {
        Rect childBounds = child->getBounds(true);
        Rect box = transformBounds(child->getMatrix(), childBounds);
        if (box.width > 0 && box.height > 0)
            merged.add(box);
    }
    rect = merged.rect();
}

namespace {

// How many levels the subtree under `node` adds below it (0 for a leaf), counted only up to
// `budget` + 1: past the budget the answer no longer matters.
int32_t subtreeHeight(DisplayObject* node, int32_t budget) {
    struct Level {
        const std::vector<DisplayObject*>* children;
        size_t next;
    };
    if (!node->isContainer())
        return 0;
    // Kept between calls (main thread only): a chain's adds would otherwise allocate per level.
    static std::vector<Level> path;
    path.clear();
    path.push_back({&static_cast<ContainerNode*>(node)->children, 0});
    int32_t height = 0;
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next == level.children->size()) {
            path.pop_back();
            continue;
        }
        DisplayObject* child = (*level.children)[level.next++];
        height = std::max(height, int32_t(path.size()));
        if (height > budget)
            return height;
        if (child->isContainer())
            path.push_back({&static_cast<ContainerNode*>(child)->children, 0});
    }
    return height;
}

}  // namespace

bool ContainerNode::addChildAt(DisplayObject* child, int32_t index) {
    // The walks over the tree (drawing, bounds, stage changes) go one call deeper per level: a
    // tree kept below a fixed depth keeps them off the end of the stack, and keeps this walk up
    // short.
    int32_t levels = 1;  // this container and its ancestors
    for (DisplayObject* p = this; p; p = p->parent, ++levels) {
        if (p == child) {
            VELMO_LOGE("addChildAt: node %u cannot hold node %u, itself or one of its ancestors", id, child->id);
            return false;
        }
        if (levels > kMaxTreeDepth)
            break;
    }
    if (levels > kMaxTreeDepth || subtreeHeight(child, kMaxTreeDepth - levels) > kMaxTreeDepth - levels) {
        VELMO_LOGE("addChildAt: node %u under node %u would make the tree deeper than %d levels", child->id, id,
                   kMaxTreeDepth);
        return false;
    }
    DisplayListRoot* root = NativeRender::displayList();
    if (root && root->stage == child) {
        VELMO_LOGE("addChildAt: the stage (node %u) cannot be a child", child->id);
        return false;
    }
    // A node stands in one child list only.
    if (child->parent)
        static_cast<ContainerNode*>(child->parent)->removeChild(child);
    size_t position = index < 0 ? 0 : std::min(size_t(index), children.size());
    children.insert(children.begin() + position, child);
    child->parent = this;
    child->depth = depth + 1;
    if (childrenSortMode == SortIncreasingY || childrenSortMode == SortDecreasingY)
        repositionChild(child);
    markDirty(this, true);
    if (kind == NodeKindArmatureDisplay)
        static_cast<ArmatureDisplayNode*>(this)->boundsDirty = 1;
    if (onStage)
        child->onAddToStage();
    return true;
}

void ContainerNode::removeChild(DisplayObject* child) {
    auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end()) {
        children.erase(found);
        child->parent = nullptr;
        child->depth = 0;
        if (child->onStage)
            child->onRemoveFromStage();
        if (kind == NodeKindArmatureDisplay)
            static_cast<ArmatureDisplayNode*>(this)->boundsDirty = 1;
    }
    markDirty(this, true);
}

bool ContainerNode::swapChildren(int32_t first, int32_t second) {
    if (first < 0 || second < 0 || size_t(first) >= children.size() || size_t(second) >= children.size())
        return false;
    std::swap(children[first], children[second]);
    markDirty(this, true);
    return true;
}

void ContainerNode::setChildrenSortMode(uint32_t mode) {
    childrenSortMode = mode;
    if (!children.empty() && mode >= SortIncreasingY && mode <= SortByZIndex)
        sortChildren(mode);
}

void ContainerNode::sortChildren(uint32_t mode) {
    auto order = [mode](const DisplayObject* a, const DisplayObject* b) { return childOrder(mode, a, b); };
    if (std::is_sorted(children.begin(), children.end(), order))
        return;
    std::sort(children.begin(), children.end(), order);
    markDirty(this, true);
}

void ContainerNode::repositionChild(DisplayObject* child) {
    uint32_t mode = childrenSortMode;
    if (mode != SortIncreasingY && mode != SortDecreasingY)
        return;
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    float y = child->y;
    // Siblings that must not stand before (or after) the child; an equal y is never passed.
    auto outOfOrderBefore = [&](const DisplayObject* s) { return mode == SortIncreasingY ? s->y > y : s->y < y; };
    auto outOfOrderAfter = [&](const DisplayObject* s) { return mode == SortIncreasingY ? s->y < y : s->y > y; };
    size_t i = size_t(found - children.begin());
    size_t count = children.size();
    if (i > 0 && outOfOrderBefore(children[i - 1])) {
        size_t to = i;
        if (i >= kBinarySearchSiblings) {
            auto first = std::partition_point(children.begin(), found, [&](const DisplayObject* s) {
                return !outOfOrderBefore(s);
            });
            to = size_t(first - children.begin());
        } else {
            while (to > 0 && outOfOrderBefore(children[to - 1]))
                --to;
        }
        std::rotate(children.begin() + to, found, found + 1);
    } else if (i + 1 < count && outOfOrderAfter(children[i + 1])) {
        size_t end = i + 1;
        if (count - i - 1 >= kBinarySearchSiblings) {
            end = size_t(std::partition_point(found + 1, children.end(), outOfOrderAfter) - children.begin());
        } else {
            while (end < count && outOfOrderAfter(children[end]))
                ++end;
        }
        std::rotate(found, found + 1, children.begin() + end);
    }
}

}  // namespace velmo
