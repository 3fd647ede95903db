#pragma once
// What the native context and the other systems need of the script file system (the "fs" object
// of mini-games): its roots, its operation counter, temporary files for pictures that scripts
// save, and the disk path of a script path. runtime/fs implements it. Without it there are no
// roots, no temporary file can be made and no script path resolves. Main thread only.

#include <string>

namespace velmo {

class ContextFileSystem {
public:
    virtual ~ContextFileSystem() = default;

    // Makes the roots "user/", "cache/", "tmp/", "package/" and "subpacks/" under the work
    // directory and adds them as search paths (runtime modes 1 and 2).
    virtual void initRoots() {}
    // A new unique file in the tmp root with the extension: its disk path and the path scripts
    // see it under. False when none can be made.
    virtual bool makeTempFilePath(const std::string& extension, std::string& filePath,
                                  std::string& scriptPath) {
        return false;
    }
    // The disk path of a script file-system path; empty when it does not resolve.
    virtual std::string resolveLocalPath(const std::string& src) { return std::string(); }
};

}  // namespace velmo
