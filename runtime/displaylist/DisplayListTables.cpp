#include "runtime/displaylist/DisplayListTables.h"


namespace velmo {

namespace {

struct Tables {
    NativeObjectTable nodes;
    NativeObjectTable filters;
    NativeObjectTable renderTargets;
};

// Never destroyed: a display list still alive at exit goes with the process, and its objects'
// destructors (run by whatever static outlives this one) must find the tables there.
Tables*& tables() {
    static Tables* instance = new Tables();
    return instance;
}

}  // namespace

NativeObjectTable& displayListNodeTable() { return tables()->nodes; }
NativeObjectTable& displayListFilterTable() { return tables()->filters; }
NativeObjectTable& renderTargetTable() { return tables()->renderTargets; }

std::map<std::string, std::string>& customFontMap() {
    static auto* map = new std::map<std::string, std::string>();  // never destroyed, as the tables
    return *map;
}

bool resetDisplayListTables() {
    Tables& current = *tables();
    if (current.nodes.live() || current.filters.live() || current.renderTargets.live())
        return false;
    delete tables();
    tables() = new Tables();
    return true;
}

}  // namespace velmo
