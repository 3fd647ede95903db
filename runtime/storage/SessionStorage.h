#pragma once
// sessionStorage: items kept in memory for the life of the process, one map per storage
// identifier. A map is made the first time its identifier is selected and then stays, so a game
// that is stopped and started again (a reload, a second start) in the same process finds its items
// again; nothing is ever written to disk. A host's stop lets every map go (the process starts
// over). Main thread only.

#include <string>
#include <unordered_map>

namespace velmo {

using SessionStorage = std::unordered_map<std::string, std::string>;

class SessionStorageRegistry {
public:
    // The map of the identifier, made empty on first use.
    static SessionStorage& mapFor(const std::string& identifier);
    // Identifiers with a map.
    static size_t count();
};

}  // namespace velmo
