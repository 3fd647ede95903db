#include "runtime/displaylist/FrameCallbacks.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/ProcessReset.h"

namespace velmo {

namespace {

std::vector<FrameCallback>& records() {
    // Never destroyed: an emitter that dies during exit still takes itself off the list.
    static auto* list = new std::vector<FrameCallback>();
    static const bool registered = platform::ProcessReset::add([] { list->clear(); });
    (void)registered;
    return *list;
}

}  // namespace

void FrameCallbacks::add(DisplayObject* node, void (*call)(DisplayObject*, float)) {
    records().push_back({node, call});
}

void FrameCallbacks::remove(DisplayObject* node) {
    std::vector<FrameCallback>& list = records();
    auto found = std::find_if(list.begin(), list.end(), [node](const FrameCallback& r) { return r.node == node; });
    if (found != list.end())
        list.erase(found);
}

void FrameCallbacks::run(float elapsed) {
    std::vector<FrameCallback>& list = records();
    for (size_t i = 0; i < list.size(); ++i) {
        // A copy: the call may change the list under it.
        FrameCallback record = list[i];
        record.call(record.node, elapsed);
    }
}

size_t FrameCallbacks::size() { return records().size(); }

void FrameCallbacks::clear() { records().clear(); }

}  // namespace velmo
