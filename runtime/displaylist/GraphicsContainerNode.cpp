/*
 * Builds a container that owns one graphics node, tagged with the container's id as owner, and
 * takes that node's bounds as its content bounds.
 */
#include "runtime/displaylist/GraphicsContainerNode.h"

namespace velmo {

GraphicsContainerNode::GraphicsContainerNode() : ContainerNode(NodeKindGraphicsContainer), ownerId(id) {
    graphics = new GraphicsNode();
    graphics->ownerId = id;
}

GraphicsContainerNode::~GraphicsContainerNode() { delete graphics; }

void GraphicsContainerNode::getContentBounds(Rect& rect) {
    if (graphics)
        graphics->getContentBounds(rect);
}

}  // namespace velmo
