/*
 * A relative path is accepted as given when none of its components is exactly "..". An absolute
 * path is canonicalised and accepted only when it lies strictly below a canonical root.
 */
#include "runtime/core/ReadablePaths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"

namespace velmo {

namespace {

// Checks each "/"-separated component, including an empty last one: "a/..b" passes, while "a/../b"
// and ".." alone do not.
bool hasParentComponent(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The canonical form: realpath when the file exists, else the lexically normal form. Without a
// trailing "/".
std::string canonical(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer))
        return buffer;
    // The lexical fallback folds "." and "x/.." without touching the disk, so "/a/b/../c" becomes
    // "/a/c" and a file not yet created under a root still resolves.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

bool isInside(const std::string& path, const std::string& root) {
    if (root.empty() || root[0] != '/')
        return false;
    if (root == "/")
        return false;  // never the whole disk
    // A "/" must follow the root, so /games/x is inside /games, but /games itself and /gamesx are
    // not.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

std::vector<std::string> readableRoots() {
    std::vector<std::string> roots;
    auto add = [&roots](const std::string& root) {
        if (root.empty() || root[0] != '/')
            return;
        roots.push_back(canonical(root));
    };
    add(FileUtils::shared().getWorkDirectory());
    add(Options::shared().getString("preloadPath", std::string()));
    add(platform::AppFolders::home());
    add(platform::Bundle::resourcePath());
    return roots;
}

}  // namespace

bool resolveReadablePath(const std::string& path, std::string& resolved) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (path[0] != '/') {
        if (hasParentComponent(path))
            return false;
        resolved = path;
        return true;
    }
    std::string real = canonical(path);
    // The first matching root wins, and resolved is written only on success.
    for (const std::string& root : readableRoots()) {
        if (isInside(real, root)) {
            resolved = real;
            return true;
        }
    }
    return false;
}

}  // namespace velmo
