#pragma once
// The few file-system services of Foundation that the platform layer itself needs (NSData's
// whole-file reads and atomic writes, NSString's path standardising). The runtime's own file
// functions are its file helpers; these serve the stand-ins below it.
//
// Atomic writes never leave a half-written file: the bytes go to a new temporary file beside the
// target, are flushed to the disk, and the temporary file is renamed over the target. Readers (and
// a crash at any moment) see either the old content or the new. User defaults use them, and the
// keychain stand-in does too.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace velmo::platform {

// The whole file as text. False when it cannot be read; *missing (when given) tells whether the
// file simply does not exist.
bool readFileText(const std::string& path, std::string& out, bool* missing = nullptr);

// True when the target holds exactly the bytes. On failure the target is unchanged, the
// temporary file is removed and a line goes to the system log. The folder must exist.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, mode_t mode = 0644);

// Test seam: the step that puts an atomic write's temporary file in place (rename(2) unless a test
// installs another). A failing step shows what a write that fails at its very last moment leaves
// behind; null restores rename. Install it only while no other thread writes.
using AtomicRenameStep = int (*)(const char* from, const char* to);
void setAtomicRenameStep(AtomicRenameStep step);

// The path of the program of that name in the first folder of PATH that holds it executable (an
// empty entry is the working folder, as execvp reads it), or "".
std::string findInPath(const std::string& name);

// An absolute form of the path (a relative one is taken from the current folder), without
// trailing "/" (the root stays "/").
std::string absolutePath(const std::string& path);

// Where `path` leads when it must stay inside the folder `root`: a relative path is taken from
// the folder `from`, "." and ".." are resolved by the name alone (links are not followed: the
// folders are the application's own), and the result is absolute, without a trailing "/". Empty
// when it leads outside `root` (`root` itself is inside), or the path holds a NUL.
std::string pathInside(const std::string& root, const std::string& from, const std::string& path);

}  // namespace velmo::platform
