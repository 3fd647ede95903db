/*
 * Checks whether a script-named path is an existing regular file under one of the game roots. A
 * relative path is first placed under the bundle, then the whole path goes through realpath. The
 * real path is then prefix-compared with each root's real path plus "/".
 */
#include "runtime/core/GameFileRoots.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"

namespace velmo {

namespace {

// Empty for an empty path, or when realpath fails (a missing file or a non-directory component);
// the result has no trailing "/".
std::string realPath(const std::string& path) {
    if (path.empty())
        return std::string();
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Real root folders, each with a trailing "/"; "/" itself is never a root (an unset work
// directory reads as "/").
std::vector<std::string> realRoots() {
    std::vector<std::string> roots;
    const std::string candidates[] = {
        FileUtils::shared().getWorkDirectory(),
        platform::AppFolders::home(),
        platform::Bundle::resourcePath(),
        Options::shared().getString("preloadPath", std::string()),
    };
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || candidate[0] != '/')
            continue;
        std::string root = realPath(candidate);
        if (root.empty() || root == "/")
            continue;
        // The trailing "/" makes the prefix test match whole components: root /a/game admits
        // /a/game/x but not /a/gamefiles/x.
        roots.push_back(root + "/");
    }
    return roots;
}

}  // namespace

std::string realPathInsideGameRoots(const std::string& path) {
    if (path.empty())
        return std::string();
    std::string full = path;
    if (path[0] != '/') {
        std::string bundle = platform::Bundle::resourcePath();
        if (bundle.empty())
            return std::string();
        full = bundle + "/" + path;
    }
    std::string real = realPath(full);
    struct stat info {};
    // A directory or device resolves but is refused here, as is any path realpath cannot resolve.
    if (real.empty() || ::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    // Roots are rebuilt on every call, so a changed work directory or preloadPath applies at once.
    for (const std::string& root : realRoots())
        if (real.compare(0, root.size(), root) == 0)
            return real;
    return std::string();
}

}  // namespace velmo
