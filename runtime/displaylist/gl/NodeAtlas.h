#pragma once
// Pages that hold the pictures of many small text and graphics nodes. Drawing one node texture
// after another costs the software rasteriser a copy each time the bound texture changes; nodes
// whose pictures share a page draw without a change. A picture gets a slot of its size class
// (width rounded up to 32, height to 16, a transparent pixel around it so that filtering never
// reads a neighbour), and a freed slot goes back to its class's list for the next picture of
// that class. A picture too large for a slot, or one that finds no room in the pages, keeps a
// texture of its own. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/graphics/webgl/WebGLObjects.h"

namespace velmo {

class NodeAtlas {
public:
    static constexpr int32_t kPageSize = 1024;
    static constexpr int32_t kMaxPages = 4;
    static constexpr int32_t kMaxSlotWidth = 512;
    static constexpr int32_t kMaxSlotHeight = 128;

    struct Slot {
        int32_t page = -1;  // -1: none
        int32_t x = 0, y = 0;  // the slot's corner; the picture starts one pixel in
        int32_t classWidth = 0, classHeight = 0;
        bool valid() const { return page >= 0; }
    };

    explicit NodeAtlas(WebGLContext& gl) : gl(&gl) {}

    // The class a picture of width × height falls in; false when it takes a texture of its own.
    static bool classOf(int32_t width, int32_t height, int32_t& classWidth, int32_t& classHeight);
    // A free slot of the class; an invalid one when the pages are full.
    Slot allocate(int32_t classWidth, int32_t classHeight);
    void release(const Slot& slot);
    WebGLTexture* page(int32_t index) const;
    // Deletes the pages; slots released afterwards are forgotten.
    void dropPages();

private:
    struct Shelf {
        int32_t page, y, classWidth, classHeight, nextX;
    };
    WebGLContext* gl;
    std::vector<ObjectRef<WebGLTexture>> pages;
    std::vector<int32_t> pageNextShelfY;
    std::vector<Shelf> shelves;
    std::map<uint64_t, std::vector<Slot>> freeSlots;
};

}  // namespace velmo
