/*
 * Loads libsndfile by its soname and fills the function table once; sndfile() hands out that
 * shared table.
 */
#include "platform/audio/SndfileLibrary.h"

namespace velmo::platform {

namespace {

bool load(SndfileLibrary& table) {
    LoadedLibraries libraries;
    return libraries.open("libsndfile", {"libsndfile.so.1"}) VELMO_SNDFILE_FUNCTIONS(VELMO_TAKE_FUNCTION);
}

}  // namespace

const SndfileLibrary* sndfile() {
    return loadedOnce<SndfileLibrary, load>();
}

}  // namespace velmo::platform
