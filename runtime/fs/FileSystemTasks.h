#pragma once
// One task object per file operation of the "fs" object: it holds the operation's arguments,
// does the file work in run (on a pool worker, or at once) and answers the script's callback
// object in complete (on the main thread). The callback object stays script-retained from the
// task's making until its deletion, and every task counts in pendingTaskCount while it lives.
// run touches only the task's own members, the files and the opened archives.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/ByteBuffer.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/fs/FileSystemService.h"
#include "runtime/script/CoreObject.h"

namespace velmo {

class FileSystemTask {
public:
    explicit FileSystemTask(CoreObject* callback);
    virtual ~FileSystemTask();
    FileSystemTask(const FileSystemTask&) = delete;
    FileSystemTask& operator=(const FileSystemTask&) = delete;

    // onError(errorCode) when it is not 0, else onSuccess().
    virtual void complete();
    virtual void run() = 0;

    int32_t errorCode = 0;

protected:
    // onError(errorCode) and true when the task failed.
    bool answeredError();
    CoreObject* callbackObject() const { return callback.get(); }

private:
    ScriptRef<CoreObject> callback;
    PendingTask pending;
};

class AccessTask final : public FileSystemTask {
public:
    AccessTask(CoreObject* cb, std::string path) : FileSystemTask(cb), path(std::move(path)) {}
    void run() override;

private:
    std::string path;
};

// Write (truncating, creating) or append (to an existing file only).
class AppendFileTask final : public FileSystemTask {
public:
    AppendFileTask(CoreObject* cb, std::string path, ByteBuffer data)
        : FileSystemTask(cb), path(std::move(path)), data(std::move(data)) {}
    void run() override;

private:
    std::string path;
    ByteBuffer data;
};

class WriteFileTask final : public FileSystemTask {
public:
    WriteFileTask(CoreObject* cb, std::string path, ByteBuffer data)
        : FileSystemTask(cb), path(std::move(path)), data(std::move(data)) {}
    void run() override;

private:
    std::string path;
    ByteBuffer data;
};

class MkdirTask final : public FileSystemTask {
public:
    MkdirTask(CoreObject* cb, bool recursive, std::string path)
        : FileSystemTask(cb), recursive(recursive), path(std::move(path)) {}
    void run() override;

private:
    bool recursive;
    std::string path;
};

class RmdirTask final : public FileSystemTask {
public:
    RmdirTask(CoreObject* cb, bool recursive, std::string path)
        : FileSystemTask(cb), recursive(recursive), path(std::move(path)) {}
    void run() override;

private:
    bool recursive;
    std::string path;
};

class ReadDirTask final : public FileSystemTask {
public:
    ReadDirTask(CoreObject* cb, std::string path) : FileSystemTask(cb), path(std::move(path)) {}
    void run() override;
    void complete() override;

private:
    std::string path;
    std::string result;
};

class ReadFileTask final : public FileSystemTask {
public:
    ReadFileTask(CoreObject* cb, std::string path, int32_t mode)
        : FileSystemTask(cb), path(std::move(path)), mode(mode) {}
    void run() override;
    void complete() override;

private:
    ByteBuffer data;
    std::string path;
    int32_t mode;  // 1 binary, anything else text
};

class RenameFileTask final : public FileSystemTask {
public:
    RenameFileTask(CoreObject* cb, std::string oldPath, std::string newPath)
        : FileSystemTask(cb), oldPath(std::move(oldPath)), newPath(std::move(newPath)) {}
    void run() override;

private:
    std::string oldPath, newPath;
};

class SaveFileTask final : public FileSystemTask {
public:
    SaveFileTask(CoreObject* cb, std::string tempPath, std::string targetPath)
        : FileSystemTask(cb), tempPath(std::move(tempPath)), targetPath(std::move(targetPath)) {}
    void run() override;
    void complete() override;

private:
    std::string tempPath;
    std::string targetPath;  // the saved path once run succeeded
};

class StatFileTask final : public FileSystemTask {
public:
    StatFileTask(CoreObject* cb, std::string path, bool recursive)
        : FileSystemTask(cb), path(std::move(path)), recursive(recursive) {}
    void run() override;
    void complete() override;

private:
    std::string result;
    std::string path;
    bool recursive;
    bool isList = false;
};

class UnlinkTask final : public FileSystemTask {
public:
    UnlinkTask(CoreObject* cb, std::string path) : FileSystemTask(cb), path(std::move(path)) {}
    void run() override;

private:
    std::string path;
};

class GetSavedFileListTask final : public FileSystemTask {
public:
    explicit GetSavedFileListTask(CoreObject* cb) : FileSystemTask(cb) {}
    void run() override;
    // onSuccess(result), or onError(0) when the cache root could not be listed.
    void complete() override;

private:
    std::string result;
};

class RemoveSavedFileTask final : public FileSystemTask {
public:
    RemoveSavedFileTask(CoreObject* cb, std::string path) : FileSystemTask(cb), path(std::move(path)) {}
    void run() override;

private:
    std::string path;
};

class CopyFileTask final : public FileSystemTask {
public:
    CopyFileTask(CoreObject* cb, std::string source, std::string target)
        : FileSystemTask(cb), source(std::move(source)), target(std::move(target)) {}
    void run() override;

private:
    std::string source, target;
};

// Larger than any resource package a game unpacks, far below what a zip bomb would write.
inline constexpr uint64_t kDefaultUnzipSizeLimitMiB = 512;

// Entries stream to disk one by one; a zip whose entries inflate past the option
// "unzipSizeLimitMiB" in all (default kDefaultUnzipSizeLimitMiB) fails with 8 and writes nothing,
// an entry that cannot be written whole fails with 6 and leaves no part of itself.
class UnzipFileTask final : public FileSystemTask {
public:
    // Reads the option: main thread.
    UnzipFileTask(CoreObject* cb, std::string zipPath, std::string targetPath);
    void run() override;

private:
    std::string zipPath, targetPath;
    uint64_t sizeLimit = 0;
};

// Answer texts shared by the tasks: a JSON array of names, and one of names and information.
std::string jsonNameList(const std::vector<std::string>& names);
std::string jsonStatList(const std::vector<std::pair<std::string, FileStat>>& entries);

}  // namespace velmo
