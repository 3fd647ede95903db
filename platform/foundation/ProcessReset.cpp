/*
 * Keeps reset functions in a list built on first use and runs them from the newest back. add never
 * removes duplicates, so a reset added twice runs twice.
 */
#include "platform/foundation/ProcessReset.h"

#include <vector>

namespace velmo::platform {

namespace {

std::vector<ProcessReset::Reset>& resets() {
    static std::vector<ProcessReset::Reset> list;
    return list;
}

}  // namespace

bool ProcessReset::add(Reset reset) {
    resets().push_back(reset);
    return true;
}

void ProcessReset::runAll() {
    auto& list = resets();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)();
}

}  // namespace velmo::platform
