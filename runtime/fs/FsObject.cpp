// The "fs" object on velmo_native: 22 plain functions, each making one task or transfer. A
// callback argument that is no object makes the call do nothing (downloadFile and uploadFile
// answer -1). Write and append data is copied before the function returns.

#include <iterator>

#include "runtime/fs/FileSystemService.h"
#include "runtime/fs/FileSystemTasks.h"
#include "runtime/script/ScriptBinding.h"

namespace velmo {

namespace {

// A null pointer or a zero size gives an empty buffer without calling copy, so an empty string or
// array still makes a task.
ByteBuffer copyOf(const void* bytes, uint64_t size) {
    ByteBuffer buffer;
    if (bytes && size)
        buffer.copy(bytes, size);
    return buffer;
}

// Passes the callback first and the forwarded arguments after, in the order of the task's
// constructor, and hands the task to startTask with async. A null callback makes no task, so
// nothing is retained or counted.
template <class Task, class... Args>
void start(CoreObject* callback, bool async, Args&&... args) {
    if (callback)
        FileSystemService::startTask(new Task(callback, std::forward<Args>(args)...), async);
}

void fsAccess(std::string path, CoreObject* cb, bool async) { start<AccessTask>(cb, async, std::move(path)); }

void fsAppendFileString(std::string path, std::string text, CoreObject* cb, bool async) {
    // The string's size bytes are copied, which excludes any terminating NUL.
    start<AppendFileTask>(cb, async, std::move(path), copyOf(text.data(), text.size()));
}

void fsAppendFileBin(std::string path, ScriptBytes data, CoreObject* cb, bool async) {
    start<AppendFileTask>(cb, async, std::move(path), copyOf(data.data(), data.byteLength()));
}

void fsWriteFileString(std::string path, std::string text, CoreObject* cb, bool async) {
    start<WriteFileTask>(cb, async, std::move(path), copyOf(text.data(), text.size()));
}

void fsWriteFileBin(std::string path, ScriptBytes data, CoreObject* cb, bool async) {
    start<WriteFileTask>(cb, async, std::move(path), copyOf(data.data(), data.byteLength()));
}

void fsReadFile(std::string path, CoreObject* cb, int32_t mode, bool async) {
    start<ReadFileTask>(cb, async, std::move(path), mode);
}

void fsRenameFile(std::string from, std::string to, CoreObject* cb, bool async) {
    start<RenameFileTask>(cb, async, std::move(from), std::move(to));
}

void fsSaveFile(std::string temp, std::string target, CoreObject* cb, bool async) {
    start<SaveFileTask>(cb, async, std::move(temp), std::move(target));
}

void fsStatFile(std::string path, bool recursive, CoreObject* cb, bool async) {
    start<StatFileTask>(cb, async, std::move(path), recursive);
}

void fsUnlink(std::string path, CoreObject* cb, bool async) { start<UnlinkTask>(cb, async, std::move(path)); }

void fsMkdir(std::string path, bool recursive, CoreObject* cb, bool async) {
    // MkdirTask and RmdirTask take recursive before the path, so the script's order of path and
    // then recursive is swapped here.
    start<MkdirTask>(cb, async, recursive, std::move(path));
}

void fsRmdir(std::string path, bool recursive, CoreObject* cb, bool async) {
    start<RmdirTask>(cb, async, recursive, std::move(path));
}

void fsReadDir(std::string path, CoreObject* cb, bool async) { start<ReadDirTask>(cb, async, std::move(path)); }

// getSavedFileList, removeSavedFile and unzipFile take no async argument and always pass true.
void fsGetSavedFileList(CoreObject* cb) { start<GetSavedFileListTask>(cb, true); }

void fsRemoveSavedFile(std::string path, CoreObject* cb) { start<RemoveSavedFileTask>(cb, true, std::move(path)); }

// UnzipFileTask's constructor, which reads the unzip size option, runs here in the script's call
// before startTask.
void fsUnzipFile(std::string zip, std::string target, CoreObject* cb) {
    start<UnzipFileTask>(cb, true, std::move(zip), std::move(target));
}

void fsCopyFile(std::string from, std::string to, CoreObject* cb, bool async) {
    start<CopyFileTask>(cb, async, std::move(from), std::move(to));
}

RequestId fsDownloadFile(std::string url, std::string target, std::string headers, CoreObject* cb,
                         uint32_t timeout) {
    // Script downloads never use loadMode, so onHeader is called and every status reaches
    // onSuccess.
    return FileSystemService::downloadFile(url, target, headers, cb, false, timeout);
}

void fsDownloadSubpack(std::string url, CoreObject* cb) { FileSystemService::downloadSubpack(url, cb); }

RequestId fsUploadFile(std::string url, std::string path, std::string name, std::string headers,
                       std::string form, CoreObject* cb) {
    return FileSystemService::uploadFile(url, path, name, headers, form, cb);
}

// copyOut chooses between answering a package file's own path and answering a copied-out disk
// path.
void fsLoadFileWithSrc(std::string source, CoreObject* cb, bool copyOut) {
    FileSystemService::loadFileWithSrc(source, cb, copyOut);
}

// Answers at once with the mapped disk path, and no task or callback is involved.
std::string fsToDiskPath(std::string path) { return FileSystemService::toDiskPath(path); }

// Each entry binds one function above under the name a script calls it by.
constexpr ScriptFunctionEntry kFsFunctions[] = {
    bindPlainFunction<&fsAccess>("access"),
    bindPlainFunction<&fsAppendFileString>("appendFileString"),
    bindPlainFunction<&fsAppendFileBin>("appendFileBin"),
    bindPlainFunction<&fsWriteFileString>("writeFileString"),
    bindPlainFunction<&fsWriteFileBin>("writeFileBin"),
    bindPlainFunction<&fsReadFile>("readFile"),
    bindPlainFunction<&fsRenameFile>("renameFile"),
    bindPlainFunction<&fsSaveFile>("saveFile"),
    bindPlainFunction<&fsStatFile>("statFile"),
    bindPlainFunction<&fsUnlink>("unlink"),
    bindPlainFunction<&fsMkdir>("mkdir"),
    bindPlainFunction<&fsRmdir>("rmdir"),
    bindPlainFunction<&fsReadDir>("readDir"),
    bindPlainFunction<&fsGetSavedFileList>("getSavedFileList"),
    bindPlainFunction<&fsRemoveSavedFile>("removeSavedFile"),
    bindPlainFunction<&fsUnzipFile>("unzipFile"),
    bindPlainFunction<&fsCopyFile>("copyFile"),
    bindPlainFunction<&fsDownloadFile>("downloadFile"),
    bindPlainFunction<&fsDownloadSubpack>("downloadSubpack"),
    bindPlainFunction<&fsUploadFile>("uploadFile"),
    bindPlainFunction<&fsLoadFileWithSrc>("loadFileWithSrc"),
    bindPlainFunction<&fsToDiskPath>("toDiskPath"),
};
// The table must hold exactly 22 entries, so adding or dropping one fails the build until this
// count is changed.
static_assert(std::size(kFsFunctions) == 22);

}  // namespace

// Makes a fresh plain object, defines every table function on it, then sets it as the fs property
// of target.
void registerFsObject(JSContextRef context, JSObjectRef target) {
    ScriptObject fs = ScriptObject::makePlain(context);
    fs.defineFunctions(kFsFunctions, std::size(kFsFunctions));
    ScriptObject{context, target}.setProperty("fs", fs.value);
}

}  // namespace velmo
