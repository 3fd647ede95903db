/*
 * Hands out slots by shelves. Each page is filled top to bottom with shelves, and each shelf holds
 * slots of one class side by side from its left edge. A request first takes a released slot of its
 * class, then room on an existing shelf, then a new shelf on a page with vertical room, creating
 * pages only when needed. Released slots go only to their class's list; shelf and page space is
 * not given back until dropPages.
 */
#include "runtime/displaylist/gl/NodeAtlas.h"

namespace velmo {

namespace {

uint64_t classKey(int32_t classWidth, int32_t classHeight) {
    return (uint64_t(uint32_t(classWidth)) << 32) | uint32_t(classHeight);
}

int32_t roundUp(int32_t value, int32_t step) { return (value + step - 1) / step * step; }

}  // namespace

// Two pixels are added for the transparent border on each side. A 510-wide picture rounds to the
// 512 class and fits; a 511-wide one rounds to 544 and gets a texture of its own.
bool NodeAtlas::classOf(int32_t width, int32_t height, int32_t& classWidth, int32_t& classHeight) {
    if (width < 1 || height < 1)
        return false;
    classWidth = roundUp(width + 2, 32);
    classHeight = roundUp(height + 2, 16);
    return classWidth <= kMaxSlotWidth && classHeight <= kMaxSlotHeight;
}

NodeAtlas::Slot NodeAtlas::allocate(int32_t classWidth, int32_t classHeight) {
    if (!gl)
        return {};
    // The map creates an empty list the first time a class is asked for.
    std::vector<Slot>& free = freeSlots[classKey(classWidth, classHeight)];
    if (!free.empty()) {
        Slot slot = free.back();
        free.pop_back();
        return slot;
    }
    for (Shelf& shelf : shelves) {
        if (shelf.classWidth == classWidth && shelf.classHeight == classHeight &&
            shelf.nextX + classWidth <= kPageSize) {
            Slot slot{shelf.page, shelf.nextX, shelf.y, classWidth, classHeight};
            shelf.nextX += classWidth;
            return slot;
        }
    }
    int32_t page = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pageNextShelfY[i] + classHeight <= kPageSize) {
            page = int32_t(i);
            break;
        }
    }
    if (page < 0) {
        // No page has room and none can be added, either because the page limit is reached or
        // because GL cannot hold a 1024 × 1024 texture.
        if (int32_t(pages.size()) >= kMaxPages || gl->getMaxTextureSize() < kPageSize)
            return {};
        ObjectRef<WebGLTexture> made = gl->createTexture();
        gl->bindTexture(GL_TEXTURE_2D, made.get());
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr, 0);
        pages.push_back(made);
        pageNextShelfY.push_back(0);
        page = int32_t(pages.size()) - 1;
    }
    const int32_t y = pageNextShelfY[size_t(page)];
    pageNextShelfY[size_t(page)] += classHeight;
    // nextX starts past the slot returned below, which takes the shelf's left end.
    shelves.push_back({page, y, classWidth, classHeight, classWidth});
    return Slot{page, 0, y, classWidth, classHeight};
}

void NodeAtlas::release(const Slot& slot) {
    // After dropPages the context is gone, and releases are dropped with it.
    if (gl && slot.valid())
        freeSlots[classKey(slot.classWidth, slot.classHeight)].push_back(slot);
}

WebGLTexture* NodeAtlas::page(int32_t index) const {
    return index >= 0 && size_t(index) < pages.size() ? pages[size_t(index)].get() : nullptr;
}

void NodeAtlas::dropPages() {
    if (!gl)
        return;
    for (auto& made : pages)
        gl->deleteTexture(made.get());
    pages.clear();
    pageNextShelfY.clear();
    shelves.clear();
    freeSlots.clear();
    gl = nullptr;
}

}  // namespace velmo
