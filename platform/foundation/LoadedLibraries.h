#pragma once
// Libraries opened when first needed rather than with the program. Every library the program
// links is mapped and relocated by the dynamic loader before main runs, on every start, with all
// the libraries it brings; one that only some games need (the network's, the decoders') is
// better opened by its first user, off the main thread where it can be.
//
// A user keeps one table of the library's functions, named as the library names them (an X-macro
// list of names, VELMO_FUNCTION_POINTER for the members), fills it by name (VELMO_TAKE_FUNCTION)
// and hands it out through loadedOnce, so that its calls read as the library's own:
// `libcurl()->curl_easy_init()`.

#include <initializer_list>
#include <vector>

namespace velmo::platform {

class LoadedLibraries {
public:
    // Opens the libraries by soname, in order (dependencies first, so each finds the ones it
    // needs already there). False, with the reason logged under `what`, when one cannot be
    // opened. The libraries stay open until exit: what was made with them may live as long as
    // the process.
    bool open(const char* what, std::initializer_list<const char*> sonames);
    // The function called `name` in whichever library defines it; null, logged, when none does.
    void* function(const char* name) const;
    // `slot` = that function, as the pointer type the table declares; false when it is missing.
    template <typename Pointer>
    bool take(Pointer& slot, const char* name) const {
        slot = reinterpret_cast<Pointer>(function(name));
        return slot != nullptr;
    }

private:
    const char* what = "";
    std::vector<void*> handles;
};

// The table filled by `load` on the first call, from any thread (later calls wait for it and
// share the result); null when `load` failed.
template <typename Table, bool (*load)(Table&)>
const Table* loadedOnce() {
    static Table table;
    static const bool loaded = load(table);
    return loaded ? &table : nullptr;
}

}  // namespace velmo::platform

// A member of a function table: a pointer of the function's own type, named as the function.
#define VELMO_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
// Inside a table's load, with `libraries` and `table` in scope: "&& the function was taken".
#define VELMO_TAKE_FUNCTION(name) &&libraries.take(table.name, #name)
