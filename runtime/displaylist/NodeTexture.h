#pragma once
// A texture that a node or a bitmap data keeps between frames: a text or graphics rasterisation,
// a picture uploaded from its source. The renderer makes them and derives the GL-backed kind;
// the display list only holds counted references and drops them when the cached picture is no
// longer valid.

#include <cstdint>

namespace velmo {

class NodeTexture {
public:
    virtual void retain() = 0;
    virtual void release() = 0;  // may delete the texture

    // How the texture is sampled: 1 linear (as made), 0 nearest. The traversal compares it with
    // a node's smoothing to know when to record a change; the renderer applies it.
    uint8_t filterFlag = 1;
    // The picture's part of the texture (a page of many pictures, or the whole texture), in
    // texture coordinates; v = 0 is the picture's top.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;

protected:
    ~NodeTexture() = default;
};

}  // namespace velmo
