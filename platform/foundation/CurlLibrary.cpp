#include "platform/foundation/CurlLibrary.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

bool load(CurlLibrary& table) {
    LoadedLibraries libraries;
    // libcurl's soname has kept the major version 4 since its interface last broke (2006).
    if (!(libraries.open("libcurl", {"libcurl.so.4"}) VELMO_CURL_FUNCTIONS(VELMO_TAKE_FUNCTION)))
        return false;
    CURLcode initialised = table.curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        systemLog("libcurl: global initialisation failed (%d)", int(initialised));
        return false;
    }
    return true;
}

}  // namespace

const CurlLibrary* libcurl() {
    return loadedOnce<CurlLibrary, load>();
}

}  // namespace velmo::platform
