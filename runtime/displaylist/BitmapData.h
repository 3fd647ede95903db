#pragma once
// A picture source that bitmap, mesh, batch and particle nodes draw: where its picture comes from
// (an image, a render buffer, compressed texture bytes) and the texture the renderer made from
// it. Owned by its script handle (NativeBitmapData); addressed by an id in the bitmap data table
// of the display list root that made it.
//
// Nodes reach a record only through its BitmapDataRef, a counted cell whose target turns null
// when the record is destroyed: the record, its handle and every bound node hold one reference
// each, and the cell goes with the last. A node therefore always finds out safely that its data
// is gone. Bitmap nodes on the stage register their ids as the record's users, so that
// destroying it marks their cached bitmaps dirty.

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/ByteBuffer.h"
#include "runtime/displaylist/CountedRef.h"
#include "runtime/displaylist/NodeTexture.h"

namespace velmo {

class BitmapData;
class DisplayListHandle;
class DisplayListRoot;

struct BitmapDataRef {
    BitmapData* target = nullptr;
    uint32_t refCount = 0;

    void retain() { ++refCount; }
    void release() {
        if (--refCount == 0)
            delete this;
    }
};

struct CompressedTextureData {
    ByteBuffer bytes;
    int32_t width = 0;
    int32_t height = 0;
    int32_t level = 0;
    int32_t internalFormat = 0;
};

enum BitmapSourceKind : int32_t {
    BitmapSourceNone = -1,
    BitmapSourceImage = 0,
    BitmapSourceRenderBuffer = 1,
    BitmapSourceCompressed = 2,
    // Command word only: names the companion whose texture becomes the alpha mask.
    BitmapSourceCompanion = 3,
};

class BitmapData {
public:
    // Makes a record in `root`'s table and answers its cell with one reference for the caller
    // (the handle). The record's id is 0 when the table is full.
    static CountedRef<BitmapDataRef> create(DisplayListRoot& root);
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    // Marks the users dirty, gives the id back to the root that made the record, drops the
    // texture and the compressed bytes, and turns the cell's target null. The record is freed.
    void destroy();

    // Kind -1 clears the source; kind 3 only sets the companion id; any other kind sets both.
    void setSource(int32_t kind, int32_t value);
    // A copy of the bytes with their size and format; the source becomes kind 2, value 0.
    void setCompressedData(const void* bytes, size_t size, int32_t width, int32_t height, int32_t level,
                           int32_t internalFormat);
    void addUser(int32_t nodeId) { users.push_back(nodeId); }
    // Removes the first occurrence; nothing when absent.
    void removeUser(int32_t nodeId);

    BitmapDataRef* ref = nullptr;  // the record holds one reference
    int32_t sourceKind = BitmapSourceNone;
    int32_t sourceValue = -1;
    CountedRef<NodeTexture> texture;
    DisplayListHandle* handle = nullptr;
    uint32_t id = 0;
    int32_t companionId = -1;
    std::unique_ptr<CompressedTextureData> compressedData;
    std::vector<int32_t> users;
    DisplayListRoot* root = nullptr;  // the root whose table holds the id

private:
    BitmapData() = default;
    ~BitmapData() = default;
};

// The live record behind a reference, or null.
inline BitmapData* liveBitmapData(const CountedRef<BitmapDataRef>& ref) { return ref ? ref->target : nullptr; }

}  // namespace velmo
