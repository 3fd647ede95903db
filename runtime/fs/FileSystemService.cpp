#include "runtime/fs/FileSystemService.h"

#include <cstdio>

#include "platform/foundation/Clock.h"
#include "platform/foundation/ProcessReset.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

int gTempFileCounter = 0;

int nextTempFileNumber() {
    static const bool registered = platform::ProcessReset::add([] { gTempFileCounter = 0; });
    (void)registered;
    return ++gTempFileCounter;
}

}  // namespace

bool FileSystemService::makeTempFilePath(const std::string& extension, std::string& filePath,
                                         std::string& scriptPath) {
    FileUtils& files = FileUtils::shared();
    const std::string& work = files.getWorkDirectory();
    if (work.size() < 2 || work[0] != '/') {
        VELMO_LOGE("FileSystemService: no work folder for a temporary file");
        return false;
    }
    std::string root = work + "tmp/";
    if (!files.isDirectory(root) && !files.createDirectory(root)) {
        VELMO_LOGE("FileSystemService: cannot make the tmp root %s", root.c_str());
        return false;
    }
    timeval now = platform::Clock::current().wallNow();
    char name[96];
    snprintf(name, sizeof name, "tmp_%d%ld%ld", nextTempFileNumber(), long(now.tv_sec),
             long(now.tv_usec));
    filePath = root + name + extension;
    scriptPath = std::string("user://tmp/") + name + extension;
    return true;
}

void useFileSystem(NativeContextFactories& factories) {
    factories.fileSystem = [](NativeContext&) -> std::unique_ptr<ContextFileSystem> {
        return std::make_unique<FileSystemService>();
    };
}

}  // namespace velmo
