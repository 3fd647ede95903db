/*
 * Carries out the scripts' file operations as tasks. Each run maps its paths through
 * FileSystemService, does the disk or archive work, and leaves either an errorCode or a result in
 * the task's fields. The matching complete later turns those fields into onError with the code, or
 * into onSuccess with nothing, a string or a value, so run must come before complete. Write and
 * append also take cache and tmp paths, and SaveFileTask moves tmp files into user or cache; every
 * other task writes, renames, makes or removes folders only under User paths. No task writes to or
 * removes a Package path.
 */
#include "runtime/fs/FileSystemTasks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/ZipArchive.h"
#include "runtime/script/ScriptCallbacks.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

namespace {

// isDirectory refuses Package paths, so for a package path this is only a test for an archive
// entry.
bool existsOrIsDirectory(const MappedPath& m) {
    return FileSystemService::fileExists(m) || FileSystemService::isDirectory(m);
}

// The folder that holds the mapped place (the root's own parent is no place of ours).
bool parentIsDirectory(const MappedPath& m) {
    if (m.disk.components.empty())
        return false;
    RootedPath parent = m.disk;
    parent.components.pop_back();
    return rooted::isDirectory(parent);
}

// Unlike withSlash, this turns an empty path into "/".
std::string withTrailingSlash(const std::string& path) {
    return (!path.empty() && path.back() == '/') ? path : path + "/";
}

}  // namespace

FileSystemTask::FileSystemTask(CoreObject* callback) : callback(callback) {}

FileSystemTask::~FileSystemTask() = default;

// A zero code means success and the caller goes on to its own answer. Any other code is sent
// through onError and true tells the caller to stop.
bool FileSystemTask::answeredError() {
    if (errorCode == 0)
        return false;
    invokeJsCallbackInt32(callback.get(), kScriptNameOnError, errorCode);
    return true;
}

// The plain answer is onSuccess with no arguments.
void FileSystemTask::complete() {
    if (!answeredError())
        callScriptMethodById(callback.get(), kScriptUndefined, kScriptNameOnSuccess, 0, nullptr);
}

void AccessTask::run() {
    // A folder counts as present here, so access succeeds for folders.
    if (!existsOrIsDirectory(FileSystemService::mapPath(path)))
        errorCode = kFsNoSuchFile;
}

void AppendFileTask::run() {
    MappedPath m = FileSystemService::mapPath(path);
    // The folder test must come first: fileExists is false for a folder and would report it as
    // missing. Append never creates a file.
    if (FileSystemService::isDirectory(m))
        errorCode = kFsIllegalOnDirectory;
    else if (!FileSystemService::fileExists(m))
        errorCode = kFsNoSuchFile;
    else if (m.kind == PathKind::Package || !rooted::appendFile(m.disk, data.data(), data.size()))
        errorCode = kFsPermissionDenied;  // package copies are the runtime's, never the script's
}

void WriteFileTask::run() {
    MappedPath m = FileSystemService::mapPath(path);
    if (m.kind == PathKind::Invalid || m.kind == PathKind::Package ||
        !rooted::writeFile(m.disk, data.data(), data.size()))
        errorCode = kFsPermissionDenied;
}

void MkdirTask::run() {
    MappedPath m = FileSystemService::mapPath(path);
    // Only User paths may be made. The parent test is skipped for the root itself and when
    // recursive is set. makeDirectory is always asked to make parents, since a non-recursive call
    // has already confirmed its parent exists.
    if (m.kind != PathKind::User)
        errorCode = kFsPermissionDenied;
    else if (!recursive && !m.disk.components.empty() && !parentIsDirectory(m))
        errorCode = kFsNoSuchFile;
    else if (rooted::isRegularFile(m.disk) || rooted::isDirectory(m.disk))
        errorCode = kFsAlreadyExists;
    else if (!rooted::makeDirectory(m.disk, true))
        errorCode = kFsPermissionDenied;
}

void RmdirTask::run() {
    // Anything that is not a folder is reported missing before the kind is checked. Every removal
    // failure is reported as a folder that is not empty.
    MappedPath m = FileSystemService::mapPath(path);
    if (!FileSystemService::isDirectory(m))
        errorCode = kFsNoSuchFile;
    else if (m.kind != PathKind::User)
        errorCode = kFsPermissionDenied;
    else if (!FileSystemService::removePath(m, recursive))
        errorCode = kFsDirectoryNotEmpty;
}

void ReadDirTask::run() {
    // A file gives NotDirectory and a missing path gives NoSuchFile. Only User folders may be
    // listed.
    MappedPath m = FileSystemService::mapPath(path);
    std::vector<std::string> names;
    if (!FileSystemService::isDirectory(m))
        errorCode = FileSystemService::fileExists(m) ? kFsNotDirectory : kFsNoSuchFile;
    else if (m.kind != PathKind::User)
        errorCode = kFsPermissionDenied;
    else if (!rooted::listDirectory(m.disk, names))
        errorCode = kFsNoSuchFile;
    else
        result = jsonNameList(names);
}

void ReadDirTask::complete() {
    if (!answeredError())
        invokeJsCallbackString(callbackObject(), kScriptNameOnSuccess, result);
}

// Only mode 1 reads raw bytes; every other mode is decoded as text.
void ReadFileTask::run() {
    MappedPath m = FileSystemService::mapPath(path);
    if (!FileSystemService::fileExists(m))
        errorCode = kFsNoSuchFile;
    else
        data = FileSystemService::readMapped(m, mode == 1);
}

void ReadFileTask::complete() {
    if (answeredError())
        return;
    // A null buffer, from a failed read or decode, is answered as the script's null rather than an
    // empty string.
    ScriptValue answer;
    if (mode == 1)
        answer = ScriptValue::fromBuffer(kScriptArrayBuffer, data.data(), size_t(data.size()));
    else if (data.isNull())
        answer = ScriptValue::null();
    else  // every byte, a NUL inside included: text files may carry them
        answer = ScriptValue::fromString(data.c_str(), size_t(data.size()));
    callScriptMethodById(callbackObject(), kScriptUndefined, kScriptNameOnSuccess, 1, &answer);
}

void RenameFileTask::run() {
    MappedPath from = FileSystemService::mapPath(oldPath);
    MappedPath to = FileSystemService::mapPath(newPath);
    // A missing source is reported first. The target must be a User path, while the source may be
    // of any kind but Package, so cache and tmp files can move into user.
    if (!existsOrIsDirectory(from))
        errorCode = kFsNoSuchFile;
    else if (to.kind != PathKind::User || from.kind == PathKind::Package ||
             !rooted::rename(from.disk, to.disk))
        errorCode = kFsPermissionDenied;
}

void SaveFileTask::run() {
    MappedPath temp = FileSystemService::mapPath(tempPath);
    if (!FileSystemService::fileExists(temp)) {
        errorCode = kFsFileMissing;
        return;
    }
    if (temp.kind != PathKind::Temp) {
        errorCode = kFsPermissionDenied;
        return;
    }
    if (!targetPath.empty()) {
        MappedPath target = FileSystemService::mapPath(targetPath);
        if (target.kind == PathKind::User) {
            if (!rooted::rename(temp.disk, target.disk))
                errorCode = kFsPermissionDenied;
            return;
        }
        if (target.kind != PathKind::Cache) {
            errorCode = kFsPermissionDenied;
            return;
        }
    }
    std::string name;
    for (const std::string& component : temp.disk.components)
        name += (name.empty() ? "" : "/") + component;
    // targetPath is overwritten so that complete reports where the file really landed.
    targetPath = "user://cache/" + name;
    MappedPath saved = FileSystemService::mapPath(targetPath);
    if (!FileSystemService::makeParentDirectory(saved) || !rooted::rename(temp.disk, saved.disk))
        errorCode = kFsNoSuchFile;
}

void SaveFileTask::complete() {
    if (!answeredError())
        invokeJsCallbackString(callbackObject(), kScriptNameOnSuccess, targetPath);
}

void StatFileTask::run() {
    MappedPath m = FileSystemService::mapPath(path);
    // A non-recursive call, or one on a path that is not User, answers one stat object.
    if (!recursive || m.kind != PathKind::User) {
        std::optional<FileStat> stat = FileSystemService::statInfo(m);
        if (stat)
            result = FileSystemService::statToJson(*stat);
        else
            errorCode = kFsNoSuchFile;
        return;
    }
    std::vector<std::string> names;
    // A path that cannot be listed is reported as missing.
    if (!rooted::listDirectory(m.disk, names)) {
        errorCode = kFsNoSuchFile;
        return;
    }
    // isList tells complete that the result is a list, so the script can tell the two shapes
    // apart.
    isList = true;
    std::vector<std::pair<std::string, FileStat>> entries;
    // Only direct children are statted, with no descent into sub-folders. Children whose stat
    // fails, ".js" names included, are left out.
    for (const std::string& name : names) {
        std::optional<MappedPath> entry = FileSystemService::childPath(m, name);
        if (std::optional<FileStat> stat = entry ? FileSystemService::statInfo(*entry) : std::nullopt)
            entries.emplace_back(name, *stat);
    }
    FileStat own;
    // The folder's own stat is added last, under the name "/".
    if (rooted::stat(m.disk, own))
        entries.emplace_back("/", own);
    result = jsonStatList(entries);
}

void StatFileTask::complete() {
    if (!answeredError())
        invokeJsCallbackStringBool(callbackObject(), kScriptNameOnSuccess, result, isList);
}

void UnlinkTask::run() {
    // A folder gives NotPermitted and a missing path gives NoSuchFile.
    MappedPath m = FileSystemService::mapPath(path);
    if (!FileSystemService::fileExists(m))
        errorCode = FileSystemService::isDirectory(m) ? kFsNotPermitted : kFsNoSuchFile;
    else if (m.kind == PathKind::Package || m.kind == PathKind::Invalid || !rooted::removeFile(m.disk))
        errorCode = kFsPermissionDenied;
}

void GetSavedFileListTask::run() {
    std::vector<std::string> names;
    // When the cache root cannot be listed, result stays empty and complete sends onError with
    // errorCode as it stands.
    if (!rooted::listDirectory(RootedPath{FileSystemService::cacheRoot(), {}, FileSystemService::rootHandle(FileSystemService::cacheRoot())}, names))
        return;
    result = "[";
    bool first = true;
    for (const std::string& name : names) {
        // Each name is statted as a child of the cache root, and names whose stat fails are
        // skipped. The array is built by hand, so an empty cache still gives "[]", which is not
        // empty and counts as success.
        std::optional<MappedPath> entry = FileSystemService::childPath(FileSystemService::mapPath("user://cache/"), name);
        std::optional<FileStat> stat = entry ? FileSystemService::statInfo(*entry) : std::nullopt;
        if (!stat)
            continue;
        if (!first)
            result += ',';
        first = false;
        result += FileSystemService::savedFileToJson(name, *stat);
    }
    result += ']';
}

void GetSavedFileListTask::complete() {
    if (result.empty())
        invokeJsCallbackInt32(callbackObject(), kScriptNameOnError, errorCode);
    else
        invokeJsCallbackString(callbackObject(), kScriptNameOnSuccess, result);
}

void RemoveSavedFileTask::run() {
    MappedPath m = FileSystemService::mapPath(path);
    // Every failure, a wrong kind included, is answered as FileMissing.
    if (m.kind != PathKind::Cache || !FileSystemService::fileExists(m) || !rooted::removeFile(m.disk))
        errorCode = kFsFileMissing;
}

void CopyFileTask::run() {
    MappedPath from = FileSystemService::mapPath(source);
    MappedPath to = FileSystemService::mapPath(target);
    // The source may be a Package path. The target must be a User path whose folder already
    // exists. The whole file is read into memory before the write.
    if (!FileSystemService::fileExists(from)) {
        errorCode = kFsNoSuchFile;
    } else if (to.kind != PathKind::User) {
        errorCode = kFsPermissionDenied;
    } else if (!parentIsDirectory(to)) {
        errorCode = kFsNoSuchFile;
    } else {
        ByteBuffer bytes = FileSystemService::readMapped(from, true);
        if (!rooted::writeFile(to.disk, bytes.data(), bytes.size()))
            errorCode = kFsPermissionDenied;
    }
}

UnzipFileTask::UnzipFileTask(CoreObject* cb, std::string zipPath, std::string targetPath)
    : FileSystemTask(cb), zipPath(std::move(zipPath)), targetPath(std::move(targetPath)) {
    // The option is given in MiB. A value of zero or less falls back to the default, and the shift
    // converts to bytes, so 64 gives 67108864.
    int limit = Options::shared().getInt("unzipSizeLimitMiB", int(kDefaultUnzipSizeLimitMiB));
    if (limit <= 0) {
        VELMO_LOGW("unzipFile: unzipSizeLimitMiB %d is no size; %d MiB it is", limit, int(kDefaultUnzipSizeLimitMiB));
        limit = int(kDefaultUnzipSizeLimitMiB);
    }
    sizeLimit = uint64_t(limit) << 20;
}

namespace {

// Streams one entry to a hidden file beside its place and renames it there once whole and
// checked: a failed entry leaves nothing behind and an existing file as it was.
bool extractEntry(ZipArchive& archive, const std::string& name, const MappedPath& out) {
    // childPath refuses empty results, so out always has a last component to rename.
    RootedPath partial = out.disk;
    // For the entry "img/a.png" the partial file is ".a.png.unzipping" in the same folder, so the
    // rename never crosses folders.
    partial.components.back() = "." + partial.components.back() + ".unzipping";
    int fd = rooted::open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool streamed = archive.readTo(name, [fd](const uint8_t* bytes, size_t count) {
        return writeAllBytes(fd, bytes, count);
    });
    bool closed = close(fd) == 0;
    // The rename happens only after a full stream and a clean close, so a short write never
    // replaces the target.
    if (streamed && closed && rooted::rename(partial, out.disk))
        return true;
    rooted::removeFile(partial);
    return false;
}

}  // namespace

void UnzipFileTask::run() {
    MappedPath zip = FileSystemService::mapPath(zipPath);
    if (!FileSystemService::fileExists(zip)) {
        errorCode = kFsNoSuchFile;
        return;
    }
    MappedPath target = FileSystemService::mapPath(withTrailingSlash(targetPath));
    if (target.kind != PathKind::User) {
        errorCode = kFsPermissionDenied;
        return;
    }
    if (!FileSystemService::isDirectory(target)) {
        errorCode = kFsNoSuchFile;
        return;
    }
    // The whole zip is held in memory, and the archive is opened over those bytes.
    ByteBuffer bytes = FileSystemService::readMapped(zip, true);
    ZipArchive archive;
    if (bytes.isNull() || !archive.openMemory(bytes.data(), bytes.size())) {
        VELMO_LOGW("unzipFile: %s is no readable zip", zipPath.c_str());
        errorCode = kFsNoSuchFile;
        return;
    }
    // The archive's index holds only names that stay inside it (absolute and ".." names are
    // logged and left out when it opens); each is checked again before it becomes a path.
    std::vector<std::string> names;
    uint64_t total = 0;
    for (std::string& name : archive.entryNames()) {
        // Each name is checked again before it is used to build a path.
        if (!isContainedRelativePath(name)) {
            VELMO_LOGW("unzipFile: entry \"%s\" refused", name.c_str());
            continue;
        }
        ZipEntryStat stat;
        archive.getEntryInfo(name, &stat);
        // The total is the sum of the declared sizes and is checked before any entry is written.
        total += stat.size;
        names.push_back(std::move(name));
    }
    // A read delivers exactly the declared size or fails, so the declared total is what would
    // land in the player's storage: a package past the bound writes nothing at all.
    if (total > sizeLimit) {
        VELMO_LOGW("unzipFile: %s inflates to %llu bytes, past the bound of %llu; nothing written", zipPath.c_str(),
                   static_cast<unsigned long long>(total), static_cast<unsigned long long>(sizeLimit));
        errorCode = kFsNotPermitted;
        return;
    }
    // Entries are written in index order. The first failure stops the loop with PermissionDenied,
    // and entries already written stay where they are.
    for (const std::string& name : names) {
        std::optional<MappedPath> out = FileSystemService::childPath(target, name);
        if (!out || !FileSystemService::makeParentDirectory(*out) || !extractEntry(archive, name, *out)) {
            VELMO_LOGW("unzipFile: entry \"%s\" of %s not written", name.c_str(), zipPath.c_str());
            errorCode = kFsPermissionDenied;
            break;
        }
    }
    // Reached whether the loop finished or broke, so the archive is closed on both paths.
    archive.close();
}

}  // namespace velmo
