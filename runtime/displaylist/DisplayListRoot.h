#pragma once
// The record of one display list: its stage node, the bitmap data id table and the objects
// waiting to be destroyed (PendingReleases). Script handles that die queue their objects here;
// the renderer drains the queue after it has executed a frame's commands, so that nothing those
// commands point at is freed under them. Destroying the root drains the queue and destroys the
// bitmap data still in its table (their cells then see no data); nodes, filters and render
// targets still owned by handles stay.

#include <cstdint>
#include <vector>

#include "runtime/core/NativeObjectTable.h"
#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/CountedRef.h"

namespace velmo {

class DisplayObject;
class DisplayListRoot;

struct PendingReleases {
    DisplayListRoot* root = nullptr;
    std::vector<CountedRef<BitmapDataRef>> bitmapData;
    std::vector<uint32_t> nodeIds;
    std::vector<uint32_t> filterIds;
    std::vector<uint32_t> renderTargetIds;

    // In this order: the bitmap data still alive, the nodes, the filter records, the render
    // targets. Each list is taken whole before its objects go, so anything a destruction queues
    // (a cached bitmap's render target) waits for a later step or drain.
    void drain();
    bool empty() const {
        return bitmapData.empty() && nodeIds.empty() && filterIds.empty() && renderTargetIds.empty();
    }
};

class DisplayListRoot {
public:
    DisplayListRoot();
    ~DisplayListRoot();
    DisplayListRoot(const DisplayListRoot&) = delete;
    DisplayListRoot& operator=(const DisplayListRoot&) = delete;

    // The live record with this id in the table, or null.
    BitmapData* findBitmapData(int32_t id) const;
    // Destroys the record with this id (no record, nothing).
    void destroyBitmapData(int32_t id);

    DisplayObject* stage = nullptr;
    PendingReleases pendingReleases;
    NativeObjectTable bitmapDataTable;
};

}  // namespace velmo
