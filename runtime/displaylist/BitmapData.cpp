/*
 * Creates, reconfigures and tears down bitmap data records. create registers a record in its
 * root's table and hands out its counted cell. The setters change where its picture comes from,
 * and destroy undoes create while the cell can outlive the record.
 */
#include "runtime/displaylist/BitmapData.h"

#include <algorithm>

#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayObject.h"

namespace velmo {

CountedRef<BitmapDataRef> BitmapData::create(DisplayListRoot& root) {
    BitmapData* record = new BitmapData();
    record->root = &root;
    // The cell starts at 1 for the record itself; the returned holder retains it, making 2.
    record->ref = new BitmapDataRef{record, 1};
    record->id = root.bitmapDataTable.add(record);
    return CountedRef<BitmapDataRef>(record->ref);
}

void BitmapData::destroy() {
    for (int32_t user : users) {
        if (DisplayObject* node = findDisplayObject(user))
            markDirty(node, true);
    }
    root->bitmapDataTable.releaseId(id);
    // Nulling the target before the release lets every remaining holder see that the record is
    // gone.
    ref->target = nullptr;
    ref->release();
    delete this;
}

void BitmapData::setSource(int32_t kind, int32_t value) {
    if (kind == BitmapSourceNone) {
        sourceKind = BitmapSourceNone;
        sourceValue = -1;
    } else if (kind == BitmapSourceCompanion) {
        companionId = value;
    } else {
        sourceKind = kind;
        sourceValue = value;
    }
}

void BitmapData::setCompressedData(const void* bytes, size_t size, int32_t width, int32_t height, int32_t level,
                                   int32_t internalFormat) {
    auto data = std::make_unique<CompressedTextureData>();
    data->bytes.copy(bytes, size);
    data->width = width;
    data->height = height;
    data->level = level;
    data->internalFormat = internalFormat;
    compressedData = std::move(data);
    sourceKind = BitmapSourceCompressed;
    sourceValue = 0;
}

void BitmapData::removeUser(int32_t nodeId) {
    auto found = std::find(users.begin(), users.end(), nodeId);
    if (found != users.end())
        users.erase(found);
}

}  // namespace velmo
