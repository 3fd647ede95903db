#pragma once
// Free functions over the system library (POSIX) for the rest of the runtime: paths in the
// application bundle and the documents folder, reading and writing whole files, file tests and
// recursive directory creation. They keep no state and log nothing: every failure is the result
// (false, an empty buffer, 0, null). Callable from any thread.

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

// ---- bundle and folders --------------------------------------------------------------------

// The bundle folder (absolute, no trailing "/").
std::string getBundleResourcePath();
// readWholeFile of <bundle>/<rel>.
ByteBuffer readBundleFile(const std::string& rel);
bool bundleFileExists(const std::string& rel);
bool isDirectoryInBundle(const std::string& rel);
// The application's documents folder (absolute, no trailing "/").
std::string getDocumentsDirectory();

// ---- files ---------------------------------------------------------------------------------

// The whole file, with a NUL after the bytes (not counted). Its size is taken from the open
// file; when fewer bytes can be read the buffer holds those. An open or stat failure gives an
// empty buffer.
ByteBuffer readWholeFile(const std::string& path);
// readWholeFile for files that are mostly a few hundred bytes (a cache's side file): read
// without asking the size first, into a block that grows only when a read fills it, so a small
// file costs an open, one read and a close. An open or read failure gives an empty buffer.
ByteBuffer readSmallFile(const std::string& path);
// Creates or truncates the file and writes the bytes. False for null bytes with a non-zero size,
// and when the file cannot be opened, written completely or closed.
bool writeFileBytes(const std::string& path, const void* bytes, uint64_t size);
// writeFileBytes that makes the file's folder (createParentDirectories) when it is missing.
bool writeFileMakingFolder(const std::string& path, const void* bytes, uint64_t size);
// A descriptor of the file, created or truncated for writing, its folder made when missing;
// -1 when it cannot be opened. The caller closes it.
int openFileForWriting(const std::string& path);
// Writes all the bytes to the descriptor (retrying short writes); false on an error.
bool writeAllBytes(int fd, const void* bytes, uint64_t size);
// Appends the bytes. False for an empty or relative path, for null bytes with a non-zero size,
// and when the file cannot be opened, written completely or closed.
bool appendFileBytes(const std::string& path, const void* bytes, uint64_t size);
bool removeFile(const std::string& path);
bool renameFilePath(const std::string& from, const std::string& to);
bool isRegularFile(const std::string& path);
bool isDirectoryPath(const std::string& path);
// Modification time in seconds since the epoch; 0 when the file cannot be examined.
int64_t getFileModifiedTime(const std::string& path);
// A non-empty path starting with "/" or "~" (the platform's own test also took "~" and
// "~user" paths as absolute; nothing here expands them).
bool isAbsolutePath(const std::string& path);
bool isAbsolutePathC(const char* path);
// mkdir -p with mode 0777, searching up for the deepest existing folder first. True when the
// folder exists afterwards. A path without any "/" fails (a relative path whose first component
// does not exist therefore fails).
bool createDirectories(const std::string& path);
// createDirectories of the folder part of a file path. A path whose only "/" is the first
// character, or that has none, needs no folder and gives true; an empty path gives false.
bool createParentDirectories(const std::string& path);
FILE* openFileStream(const std::string& path, const char* mode);

}  // namespace velmo
