#include "platform/foundation/CurlLibrary.h"

#include "platform/foundation/LoadedLibraries.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

bool load(CurlLibrary& api) {
    LoadedLibraries libraries;
    // libcurl's soname has kept the major version 4 since its interface last broke (2006).
    if (!libraries.open("libcurl", {"libcurl.so.4"}))
        return false;
#define VELMO_CURL_LOAD(name) VELMO_LOAD_FUNCTION(libraries, api, name)
    VELMO_CURL_FUNCTIONS(VELMO_CURL_LOAD)
#undef VELMO_CURL_LOAD
    CURLcode initialised = api.curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        systemLog("libcurl: global initialisation failed (%d)", int(initialised));
        return false;
    }
    return true;
}

}  // namespace

const CurlLibrary* libcurl() {
    static CurlLibrary library;
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}

}  // namespace velmo::platform
