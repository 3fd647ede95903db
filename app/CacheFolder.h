#pragma once
// The shell's two operations on the caches folder: clearing it and measuring it. Both walk every
// sub-path of the folder, deep, without following symbolic links (a link is removed or counted as
// itself, never what it points to), so they never reach outside the folder they are given; the
// shell gives them the application's own caches folder only.

#include <string>

namespace velmo {

// Removes every sub-path of the folder (the folder itself stays). Logs "文件数：%ld" with the number
// of sub-paths, then "清除成功" or "清除失败" for each one still present when its turn comes;
// a failure does not stop the walk. Returns the number of failed removals.
size_t removeCacheFolderContents(const std::string& folder);

// The sum of the sizes of the files under the folder, in MiB; logs "文件数：%ld" as above.
double cacheFolderSizeMiB(const std::string& folder);

}  // namespace velmo
