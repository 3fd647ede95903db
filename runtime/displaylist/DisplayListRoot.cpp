/*
 * Destroys the objects a display list root has queued or still holds. drain swaps each queued list
 * out whole with std::exchange before destroying its objects, so a destruction that queues more
 * lands in a fresh list. The destructor repeats drain until the queue stays empty, then destroys
 * each record still found in the root's bitmap data table.
 */
#include "runtime/displaylist/DisplayListRoot.h"

#include <utility>

#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/RenderTarget.h"

namespace velmo {

void PendingReleases::drain() {
    for (CountedRef<BitmapDataRef>& ref : std::exchange(bitmapData, {})) {
        if (BitmapData* record = liveBitmapData(ref))
            record->destroy();
    }
    for (uint32_t id : std::exchange(nodeIds, {}))
        NativeRender::destroyNode(int32_t(id));
    for (uint32_t id : std::exchange(filterIds, {}))
        destroyFilterRecord(int32_t(id));
    for (uint32_t id : std::exchange(renderTargetIds, {}))
        destroyRenderTarget(id);
}

// The queue keeps a back pointer to its root. Copying the root is deleted, so the pointer cannot
// be left on a copy.
DisplayListRoot::DisplayListRoot() { pendingReleases.root = this; }

DisplayListRoot::~DisplayListRoot() {
    while (!pendingReleases.empty())
        pendingReleases.drain();
    // Ids are 1-based, so the scan runs from 1 up to the table's used count; ids whose record is
    // gone look up as null and are skipped.
    for (uint64_t id = 1; id <= bitmapDataTable.used(); ++id) {
        if (BitmapData* record = bitmapDataTable.lookupAs<BitmapData>(uint32_t(id)))
            record->destroy();
    }
}

BitmapData* DisplayListRoot::findBitmapData(int32_t id) const { return bitmapDataTable.lookupAs<BitmapData>(uint32_t(id)); }

void DisplayListRoot::destroyBitmapData(int32_t id) {
    if (BitmapData* record = findBitmapData(id))
        record->destroy();
}

}  // namespace velmo
