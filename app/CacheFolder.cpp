#include "app/CacheFolder.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/foundation/SystemLog.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Every sub-path of the folder, parents before their children; symbolic links are listed, not
// entered. An unreadable folder gives what could be listed.
std::vector<fs::path> listDeep(const std::string& folder) {
    std::vector<fs::path> paths;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
        paths.push_back(it->path());
    platform::systemLog("文件数：%ld", long(paths.size()));
    return paths;
}

}  // namespace

size_t removeCacheFolderContents(const std::string& folder) {
    size_t failed = 0;
    for (const fs::path& path : listDeep(folder)) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path, ec)))
            continue;  // went with a folder above it
        fs::remove_all(path, ec);
        if (ec) {
            ++failed;
            platform::systemLog("清除失败");
        } else {
            platform::systemLog("清除成功");
        }
    }
    return failed;
}

double cacheFolderSizeMiB(const std::string& folder) {
    uintmax_t bytes = 0;
    for (const fs::path& path : listDeep(folder)) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(path, ec)))
            continue;
        uintmax_t size = fs::file_size(path, ec);
        if (!ec)
            bytes += size;
    }
    return double(bytes) / 1024.0 / 1024.0;
}

}  // namespace velmo
