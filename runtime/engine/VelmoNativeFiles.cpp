// The files group of the native API: zip packages (loadArchive) and the script files that
// `require` and the page's script elements load. A script URL is resolved by the network
// manager's resource locator when there is one (against the game's base URL: the preload folder,
// the opened packages, the asset root, the HTTP cache), which also tells the charset the HTTP
// cache recorded; otherwise the URL is taken as a path as it stands ("file://" dropped) and read
// as UTF-8 unless it carries a byte-order mark. The file is read through the file utilities
// (disk, packages, bundle).

#include <cstring>

#include "runtime/context/Seams.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TrustedUrl.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

bool VelmoNative::loadArchive(const std::string& path) {
    // A package is code: one downloaded from an untrusted URL is not opened.
    if (isUntrustedDownload(path)) {
        VELMO_LOGW("loadArchive: %s came from an untrusted URL (https, or http from this machine only); not opened",
                   path.c_str());
        return false;
    }
    return FileUtils::shared().loadArchive(path);
}

ScriptFile readScriptFile(const std::string& url) {
    static constexpr char kFileScheme[] = "file://";
    ScriptFile file;
    std::string charset;
    if (!seams::network().resolveLocalFile(url, file.path, charset)) {
        bool fileUrl = url.compare(0, std::strlen(kFileScheme), kFileScheme) == 0;
        file.path = fileUrl ? url.substr(std::strlen(kFileScheme)) : url;
    }
    FileUtils& files = FileUtils::shared();
    file.exists = !file.path.empty() && files.exists(file.path);
    if (file.exists) {
        ByteBuffer text = files.readFileWithCharset(file.path, false, charset);
        if (text.size())
            file.text.assign(text.c_str(), text.size());
    }
    return file;
}

}  // namespace velmo
