#include "platform/foundation/Bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

std::mutex gBundleMutex;
std::string gPath;  // empty until first asked

std::string findBundle() {
    const char* env = getenv("VELMO_BUNDLE");
    std::string path;
    if (env && *env) {
        path = env;
    } else {
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string folder;
        if (n > 0) {
            std::string self(exe, size_t(n));
            folder = self.substr(0, self.rfind('/'));
        }
        // Without /proc the current folder is the best guess; the path is never left empty,
        // since "/" + a relative name would then read from the file system's root.
        path = (folder.empty() ? absolutePath("") : folder) + "/bundle";
    }
    path = absolutePath(path);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        systemLog("Bundle: no bundle folder at %s; bundle resources are missing", path.c_str());
    return path;
}

}  // namespace

std::string Bundle::resourcePath() {
    std::lock_guard<std::mutex> lock(gBundleMutex);
    if (gPath.empty())
        gPath = findBundle();
    return gPath;
}

void Bundle::reload() {
    std::lock_guard<std::mutex> lock(gBundleMutex);
    gPath = findBundle();
}

}  // namespace velmo::platform
