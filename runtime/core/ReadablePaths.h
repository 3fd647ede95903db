#pragma once
// Which files a script may have the runtime read by path (an image's loadByPath, a font file).
// Anything such a reader opens can reach the script again (a canvas's getImageData, a font's
// name), so a script-given path must name a file of the game or of the application:
//   - a relative path names an entry of an opened package or of the bundle (FileUtils looks
//     nowhere else); it may not contain a ".." component;
//   - an absolute path, resolved with realpath (or, when nothing is there yet, lexically), must
//     lie inside one of: the work directory (the game's folders and its HTTP cache), the preload
//     folder (option "preloadPath"), the application's home folder ($VELMO_HOME: Library, Caches,
//     Documents, tmp) or the bundle.
// Symbolic links are followed before the check, so a link inside a root to a file outside it is
// refused. Main thread (reads the options and the work directory).

#include <string>

namespace velmo {

// True with the path to open in `resolved` (the canonical path for an absolute one); false for an
// empty path, a ".." escape or a file outside every root.
bool resolveReadablePath(const std::string& path, std::string& resolved);

}  // namespace velmo
