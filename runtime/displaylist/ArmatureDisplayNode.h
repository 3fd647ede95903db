#pragma once
// The container a skeletal-animation display draws its slots into (kind 258). Its content bounds
// are the box of its bitmap and mesh children's pictures under their local matrices, cached
// until a child moves, changes its picture, or joins or leaves the list.

#include "runtime/displaylist/ContainerNode.h"

namespace velmo {

class ArmatureDisplayNode : public ContainerNode {
public:
    ArmatureDisplayNode() : ContainerNode(NodeKindArmatureDisplay) {}

    void getContentBounds(Rect& rect) override;

    uint8_t boundsDirty = 1;
    Rect contentBounds;
};

}  // namespace velmo
