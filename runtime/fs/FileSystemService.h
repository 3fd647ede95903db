#pragma once
// FileSystemService: the scripts' small file system (the "fs" object of mini-games). Five roots
// under the work folder: "user/" (the scripts' own files), "cache/" (saved files), "tmp/"
// (temporary files), "package/" (disk copies of packed files) and "subpacks/" (downloaded
// subpackages). Scripts name files as "user://user/...", "user://cache/...", "user://tmp/..." or
// as plain package paths; mapPath turns such a name into a kind and a place beneath a root.
//
// Every disk access goes through one resolver (RootedFiles.h): the relative part is split on "/",
// with "" and "." dropped, ".." clamped at the root for user:// paths and refused for package
// paths, and a NUL anywhere refused; files open beneath the root's descriptor without following
// links. Without roots (runtime mode 0, or before initRoots) nothing resolves, so every operation
// answers its error and the working folder is never touched. Package copies on disk are read-only
// for scripts: only the runtime writes them, from the opened archives.
//
// mapPath, fileExists, isDirectory, readMapped and statInfo run on pool workers and on the main
// thread: they read the roots, written once before any script runs. The rest is main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/context/seams/RequestInfo.h"
#include "runtime/core/ByteBuffer.h"
#include "runtime/fs/RootedFiles.h"

namespace velmo {

class CoreObject;
class FileSystemTask;

enum class PathKind : int32_t { Package = 0, User = 1, Cache = 2, Temp = 3, Invalid = 4 };

// Error codes scripts receive.
enum FsError : int32_t {
    kFsOk = 0,
    kFsNoSuchFile = 1,
    kFsFileMissing = 2,
    kFsNotDirectory = 3,
    kFsDirectoryNotEmpty = 4,
    kFsIllegalOnDirectory = 5,
    kFsPermissionDenied = 6,
    kFsAlreadyExists = 7,
    kFsNotPermitted = 8,
};

struct MappedPath {
    PathKind kind = PathKind::Invalid;
    std::string path;      // the script path; for Package without a leading "/"
    std::string diskPath;  // root + relative part (for Invalid the script path; never used)
    RootedPath disk;       // where every disk access goes
};

using FileStat = DiskStat;

class FileSystemService {
public:
    // The five roots from the work folder, each made when missing. Adds no search paths.
    static void initRoots();
    // Roots as texts ending in "/", empty before initRoots.
    static const std::string& userRoot();
    static const std::string& cacheRoot();
    static const std::string& tmpRoot();
    static const std::string& packageRoot();
    static const std::string& subpacksRoot();
    // The open handle of the root whose text is `root`; null for any other text.
    static std::shared_ptr<const RootHandle> rootHandle(const std::string& root);

    static MappedPath mapPath(const std::string& scriptPath);
    // A place inside a mapped folder: the relative name split on "/" as package paths are (a
    // ".." refuses it: nullopt). Names keep "?" and "#", which a script path would cut.
    static std::optional<MappedPath> childPath(const MappedPath& folder, const std::string& relative);
    static bool fileExists(const MappedPath& m);
    static bool isDirectory(const MappedPath& m);
    static ByteBuffer readMapped(const MappedPath& m, bool binary);
    // None for a path ending ".js", a missing file, or one whose information cannot be read.
    static std::optional<FileStat> statInfo(const MappedPath& m);
    static bool removePath(const MappedPath& m, bool recursive);
    // The text before the last "/" (one "/" at the very end ignored); "" when none remains or the
    // only one left is the first character.
    static std::string parentDirectory(const std::string& path);
    // Makes the parent folder of the mapped place; logs "mkdir [%s] failed" when it cannot.
    static bool makeParentDirectory(const MappedPath& m);
    // Copies an entry of the opened archives to the package root; its disk path in `diskPath`.
    static bool staticUnzipFile(const std::string& packagePath, std::string& diskPath);
    static std::string toDiskPath(const std::string& scriptPath);
    static std::string resolveLocalPath(const std::string& source);
    // "tmp_" + counter (the first name carries 1) + wall-clock seconds and microseconds +
    // extension, in the tmp root (the work folder's "tmp/" before initRoots, made when
    // missing). False when there is no work folder.
    static bool makeTempFilePath(const std::string& extension, std::string* filePath,
                                 std::string* scriptPath);

    static std::string statToJson(const FileStat& stat);
    static std::string savedFileToJson(const std::string& name, const FileStat& stat);

    // Runs the task: at once (run, complete, delete before returning), or with run on a pool
    // worker and complete on the main thread in a later tick.
    static void startTask(FileSystemTask* task, bool async);

    // Transfers (FileTransferTasks.cpp). A download's time-out (milliseconds, 0 for the
    // runtime's default) bounds its idle time and, up to the request deadline, its whole time.
    static RequestId downloadFile(const std::string& url, const std::string& target,
                                  const std::string& headersJson, CoreObject* callback, bool loadMode,
                                  uint32_t timeout = 0);
    static void downloadSubpack(const std::string& url, CoreObject* callback);
    static RequestId uploadFile(const std::string& url, const std::string& filePath,
                                const std::string& fieldName, const std::string& headersJson,
                                const std::string& formJson, CoreObject* callback);
    static void loadFileWithSrc(const std::string& source, CoreObject* callback, bool copyOut);
};

// The file system behind the native context's seam.
class ScriptFileSystem final : public ContextFileSystem {
public:
    void initRoots() override { FileSystemService::initRoots(); }
    bool makeTempFilePath(const std::string& extension, std::string& filePath,
                          std::string& scriptPath) override {
        return FileSystemService::makeTempFilePath(extension, &filePath, &scriptPath);
    }
    std::string resolveLocalPath(const std::string& src) override {
        return FileSystemService::resolveLocalPath(src);
    }
};

// Installs the "fs" object of 22 functions on velmo_native; the file-system binding group.
void registerFsObject(JSContextRef context, JSObjectRef target);

// The file system behind the native context's seam and its binding group; the one start-up
// place calls it.
void useFileSystem(NativeContextFactories& factories);

}  // namespace velmo
