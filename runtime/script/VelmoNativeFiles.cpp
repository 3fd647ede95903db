// The files group of the native API: zip packages (loadArchive) and the script files that
// `require` and the page's script elements load. Not wired yet: until the file utilities and the
// resource locator join, loadArchive opens nothing (false), and a script URL is read as a local
// file path as it stands ("file://" dropped), without the resource locator's lookup in the
// preload folder, the packages or the HTTP cache, and without charset conversion.

#include <cstring>

#include "runtime/core/FileHelpers.h"
#include "runtime/script/VelmoNative.h"

namespace velmo {

bool VelmoNative::loadArchive(const std::string&) {
    return false;
}

ScriptFile readScriptFile(const std::string& url) {
    static constexpr char kFileScheme[] = "file://";
    ScriptFile file;
    file.path = url.compare(0, std::strlen(kFileScheme), kFileScheme) == 0
                    ? url.substr(std::strlen(kFileScheme))
                    : url;
    file.exists = !file.path.empty() && isRegularFile(file.path);
    if (file.exists) {
        ByteBuffer bytes = readWholeFile(file.path);
        if (bytes.size())
            file.text.assign(bytes.c_str(), bytes.size());
    }
    return file;
}

}  // namespace velmo
