#pragma once
// FileSystemService: the script file system behind the native context's file-system seam. For
// now it makes the temporary files that contexts save pictures into (toTempFilePathSync); the
// roots, the path mapping and the "fs" object come with the rest of the file system.

#include <string>

#include "runtime/context/NativeContextFactories.h"

namespace velmo {

class FileSystemService final : public ContextFileSystem {
public:
    // "tmp_" followed by a process-wide counter (the first name carries 1) and the wall-clock
    // seconds and microseconds, then the extension: the file in the tmp root of the work folder
    // (made when missing) and "user://tmp/" + name for scripts. False when the root cannot be
    // made.
    bool makeTempFilePath(const std::string& extension, std::string& filePath,
                          std::string& scriptPath) override;
};

// The file system behind the native context's seam; the one start-up place calls it.
void useFileSystem(NativeContextFactories& factories);

}  // namespace velmo
