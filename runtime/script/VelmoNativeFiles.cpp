// The files group of the native API: zip packages (loadArchive) and the script files that
// `require` and the page's script elements load. A script URL is resolved by the context's
// resource locator when it has one (against the game's base URL: the preload folder, the opened
// packages, the asset root, the HTTP cache); without one the URL is taken as a path as it stands
// ("file://" dropped). The file is read through the file utilities (disk, packages, bundle). Not
// wired yet: the charset the HTTP cache recorded for a downloaded script (until the network
// manager joins, every script is read as UTF-8 unless it carries a byte-order mark).

#include <cstring>

#include "runtime/core/FileUtils.h"
#include "runtime/core/ResourceLocator.h"
#include "runtime/script/ScriptEngineOwner.h"
#include "runtime/script/VelmoNative.h"

namespace velmo {

bool VelmoNative::loadArchive(const std::string& path) {
    return FileUtils::shared().loadArchive(path);
}

ScriptFile readScriptFile(const std::string& url) {
    static constexpr char kFileScheme[] = "file://";
    ScriptFile file;
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    ResourceLocator* locator = owner ? owner->resourceLocator() : nullptr;
    ResourceLocation location;
    if (locator && locator->resolve(url, &location))
        file.path = location.path;
    else if (url.compare(0, std::strlen(kFileScheme), kFileScheme) == 0)
        file.path = url.substr(std::strlen(kFileScheme));
    else
        file.path = url;
    FileUtils& files = FileUtils::shared();
    file.exists = !file.path.empty() && files.exists(file.path);
    if (file.exists) {
        ByteBuffer text = files.readFileWithCharset(file.path, false, std::string());
        if (text.size())
            file.text.assign(text.c_str(), text.size());
    }
    return file;
}

}  // namespace velmo
