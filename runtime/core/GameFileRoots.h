#pragma once
// The folders whose files a game may name for the runtime to read by path (a font file, an
// image): the work directory, the application's own folders, its bundle and the preload folder
// (the option "preloadPath"). A script-supplied path anywhere else, "/etc/passwd" or a ".." that
// climbs out, is refused, so that a game cannot make the runtime open arbitrary files of the
// device. Checked on the real path: symbolic links and ".." are resolved first. Any thread.

#include <string>

namespace velmo {

// The real path of an existing regular file inside one of the roots; empty when the file does not
// exist or lies outside them. A relative path is taken from the bundle, as FileUtils reads it.
std::string realPathInsideGameRoots(const std::string& path);

}  // namespace velmo
