#pragma once
// Whole-file replacement that never leaves a half-written file: the bytes go to a new temporary
// file beside the target, are flushed to the disk, and the temporary file is renamed over the
// target. Readers (and a crash at any moment) see either the old content or the new. This is what
// Foundation's atomic writes did for user defaults and property lists; the keychain stand-in uses
// it too.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace velmo::platform {

// True when the target holds exactly the bytes. On failure the target is unchanged, the
// temporary file is removed and a line goes to the system log. The folder must exist.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, mode_t mode = 0644);

}  // namespace velmo::platform
