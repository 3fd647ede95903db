#pragma once
// Libraries opened when first needed rather than with the program. Every library the program
// links is mapped and relocated by the dynamic loader before main runs, on every start, with all
// the libraries it brings; one that only some games need (the network's, the decoders') is
// better opened by its first user, off the main thread where it can be.
//
// A user keeps one table of the library's functions, named as the library names them, and fills
// it by name (VELMO_LOAD_FUNCTION), so that its calls read as the library's own:
// `api->curl_easy_init()`.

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

private:
    const char* what = "";
    std::vector<void*> handles;
};

}  // namespace velmo::platform

// Fills `table.name` with the function `name` of `libraries`; returns false from the calling
// function when it is missing.
#define VELMO_LOAD_FUNCTION(libraries, table, name)                                   \
    (table).name = reinterpret_cast<decltype((table).name)>((libraries).function(#name)); \
    if (!(table).name)                                                                \
        return false;
