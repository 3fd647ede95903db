#include "platform/audio/SndfileLibrary.h"

#include "platform/foundation/LoadedLibraries.h"

namespace velmo::platform {

namespace {

bool load(SndfileLibrary& api) {
    LoadedLibraries libraries;
    if (!libraries.open("libsndfile", {"libsndfile.so.1"}))
        return false;
#define VELMO_SNDFILE_LOAD(name) VELMO_LOAD_FUNCTION(libraries, api, name)
    VELMO_SNDFILE_FUNCTIONS(VELMO_SNDFILE_LOAD)
#undef VELMO_SNDFILE_LOAD
    return true;
}

}  // namespace

const SndfileLibrary* sndfile() {
    static SndfileLibrary library;
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}

}  // namespace velmo::platform
