#pragma once
// sessionStorage: items kept in memory for the life of the process, one map per storage
// identifier. A map is made the first time its identifier is selected and then stays, so a game
// that is stopped and started again (a reload, a second start) in the same process finds its items
// again; nothing is ever written to disk. A host's stop lets every map go (the process starts
// over). A map's items are held to localStorage's limit (the storage system refuses what would
// pass it), so a page cannot fill memory through it. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace velmo {

struct SessionStorage {
    std::unordered_map<std::string, std::string> items;
    uint64_t bytes = 0;  // the UTF-8 bytes of every key and value in `items`
};

class SessionStorageRegistry {
public:
    // The map of the identifier, made empty on first use.
    static SessionStorage& mapFor(const std::string& identifier);
    // Identifiers with a map.
    static size_t count();
};

}  // namespace velmo
