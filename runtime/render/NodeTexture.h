#pragma once
// A texture that a node or a bitmap data keeps between frames: a text or graphics rasterisation,
// a picture uploaded from its source. The renderer makes them and derives the GL-backed kind;
// the display list only holds counted references and drops them when the cached picture is no
// longer valid.

namespace velmo {

class NodeTexture {
public:
    virtual void retain() = 0;
    virtual void release() = 0;  // may delete the texture

protected:
    ~NodeTexture() = default;
};

}  // namespace velmo
