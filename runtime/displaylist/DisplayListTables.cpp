#include "runtime/displaylist/DisplayListTables.h"

#include <memory>

namespace velmo {

namespace {

struct Tables {
    NativeObjectTable nodes;
    NativeObjectTable filters;
    NativeObjectTable renderTargets;
};

std::unique_ptr<Tables>& tables() {
    static std::unique_ptr<Tables> instance = std::make_unique<Tables>();
    return instance;
}

}  // namespace

NativeObjectTable& displayListNodeTable() { return tables()->nodes; }
NativeObjectTable& displayListFilterTable() { return tables()->filters; }
NativeObjectTable& renderTargetTable() { return tables()->renderTargets; }

std::map<std::string, std::string>& customFontMap() {
    static std::map<std::string, std::string> map;
    return map;
}

bool resetDisplayListTables() {
    Tables& current = *tables();
    if (current.nodes.live() || current.filters.live() || current.renderTargets.live())
        return false;
    tables() = std::make_unique<Tables>();
    return true;
}

}  // namespace velmo
