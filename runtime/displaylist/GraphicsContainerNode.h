#pragma once
// A container with drawing of its own (kind 257): it owns a graphics node that receives the
// graphics commands aimed at the container. That node is not a child and has no handle; its
// content is the container's content, and a change to it invalidates the container's cached
// pictures as a change of the container would.

#include <memory>

#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/GraphicsNode.h"

namespace velmo {

class GraphicsContainerNode : public ContainerNode {
public:
    GraphicsContainerNode();
    ~GraphicsContainerNode() override;

    void getContentBounds(Rect& rect) override;

    uint32_t ownerId = 0;
    GraphicsNode* graphics = nullptr;  // owned
};

}  // namespace velmo
