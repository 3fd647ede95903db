/*
 * Keeps a filter record's place in the filter table, its paddings and its uniform table. The
 * uniform names make one slot per name, and walkUniforms fills each slot from the current value
 * block; both setUniformNames and setUniformValues end with that walk, so either may come first.
 * setUniform then writes through the slot found by the latest walk. Destruction scans the node
 * table and strips the record from every node filter list that still holds it.
 */
#include "runtime/displaylist/FilterRecord.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/DisplayListHandle.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/DisplayObject.h"

namespace velmo {

FilterRecord::FilterRecord() : id(displayListFilterTable().add(this)) {}

FilterRecord::~FilterRecord() {
    displayListFilterTable().releaseId(id);
    NativeObjectTable& nodes = displayListNodeTable();
    // Stops early once nodeUses reaches zero, so when no node lists the record the table is not
    // walked at all.
    for (uint64_t nodeId = 1; nodeId <= nodes.used() && nodeUses > 0; ++nodeId) {
        DisplayObject* node = nodes.lookupAs<DisplayObject>(uint32_t(nodeId));
        if (!node)
            continue;
        // std::remove moves every listing of this record to the tail, so a node that lists it
        // twice loses both and nodeUses drops by two.
        auto listed = std::remove(node->filters.begin(), node->filters.end(), this);
        if (listed == node->filters.end())
            continue;
        nodeUses -= uint32_t(node->filters.end() - listed);
        node->filters.erase(listed, node->filters.end());
        // Marked as its own change, since its filters and so its picture changed, not only its
        // ancestors'.
        markDirty(node, true);
    }
}

void FilterRecord::setPadding(float top, float bottom, float left, float right) {
    paddingTop = top;
    paddingBottom = bottom;
    paddingLeft = left;
    paddingRight = right;
    hasPadding = top != 0 || bottom != 0 || left != 0 || right != 0;
}

void FilterRecord::setUniformNames(std::string_view names) {
    if (names.empty())
        return;
    uniforms.clear();
    uniformIndex.clear();
    size_t start = 0;
    // Only a name followed by a space is taken: "a b " gives a→0 and b→1, and "a b" gives only a.
    // A repeated name gets a second slot, and the index keeps the later one.
    for (size_t space = names.find(' '); space != std::string_view::npos; space = names.find(' ', start)) {
        uniformIndex.insert_or_assign(std::string(names.substr(start, space - start)), uint32_t(uniforms.size()));
        uniforms.push_back({});
        start = space + 1;
    }
    walkUniforms();
}

void FilterRecord::setUniformValues(const double* block, uint32_t count) {
    // The first block fixes the length, even a block of zero values, after which only empty blocks
    // are taken.
    if (!hasValues) {
        values.assign(count, 0.0);
        hasValues = true;
    } else if (count != values.size()) {
        VELMO_LOGE("%s", "filter uniform data length error !");
        return;
    }
    std::copy(block, block + count, values.begin());
    walkUniforms();
}

// Per uniform: its value count, then its values. A count that is negative, not a number or runs
// past the block ends the walk; the uniforms it did not reach get no values.
void FilterRecord::walkUniforms() {
    size_t i = 0;
    size_t reached = 0;
    // Example: values {2, 0.5, 0.7, 1, 3} with uniforms a and b give a = {first 1, count 2}, i
    // becomes 3, then b's count 1 fits the one value left, so b = {4, 1}.
    for (; reached < uniforms.size() && i < values.size(); ++reached) {
        double count = std::trunc(values[i]);
        // A NaN count fails the first test; the second test stops a count that needs more values
        // than remain after it.
        if (!(count >= 0) || count > double(values.size() - i - 1))
            break;
        uniforms[reached] = {uint32_t(i + 1), uint32_t(count)};
        i += size_t(count) + 1;
    }
    for (; reached < uniforms.size(); ++reached)
        uniforms[reached] = {};
}

void FilterRecord::setUniform(int32_t index, int32_t count, const double* block) {
    // A uniform the walk did not reach has count 0, so it only ever takes an empty write.
    if (index < 0 || size_t(index) >= uniforms.size() || count < 0 || uniforms[index].count != uint32_t(count))
        return;
    std::copy(block, block + count, values.begin() + uniforms[index].first);
}

FilterRecord* findFilterRecord(int32_t id) { return displayListFilterTable().lookupAs<FilterRecord>(uint32_t(id)); }

void destroyFilterRecord(int32_t id) {
    FilterRecord* record = findFilterRecord(id);
    if (!record)
        return;
    // The handle is told before the delete so that it drops its pointer to the record.
    if (record->handle)
        record->handle->nativeObjectDestroyed();
    delete record;
}

}  // namespace velmo
