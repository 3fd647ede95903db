/*
 * Maps script paths onto five folders under the work folder and answers the file questions the
 * tasks ask. initRoots fills one process-wide Roots record and opens a handle for each root.
 * mapPath then sorts a path into a kind and, through splitRelative and placeUnder, turns its
 * relative part into components beneath a root together with that root's handle. The other methods
 * branch on that kind: Package paths go to the opened archives, and the other kinds go to the
 * rooted disk functions. startTask runs a FileSystemTask either at once or on the pool.
 */
#include "runtime/fs/FileSystemService.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Clock.h"
#include "platform/foundation/ProcessReset.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/fs/FileSystemTasks.h"

namespace velmo {

namespace {

// The texts end in "/" and stay empty until initRoots. handles[i] belongs to the i-th text that
// rootTexts gives.
struct Roots {
    std::string user, cache, tmp, package, subpacks;
    // Each root's folder held open beside its text, in the same order.
    std::shared_ptr<const RootHandle> handles[5];
};

// This order is the pairing key: initRoots and rootHandle match texts to handles by this index
// alone.
std::array<const std::string*, 5> rootTexts(const Roots& r) {
    return {&r.user, &r.cache, &r.tmp, &r.package, &r.subpacks};
}

// The ProcessReset hook is registered on the first call and puts back empty texts and null
// handles, so a reset process needs initRoots again.
Roots& roots() {
    static Roots held;
    static const bool registered = platform::ProcessReset::add([] { held = Roots(); });
    (void)registered;
    return held;
}

// Pre-incremented by nextTempFileNumber, so the first name carries 1. Its reset hook exists only
// once that function has run.
int32_t gTempFileCounter = 0;

int32_t nextTempFileNumber() {
    static const bool registered = platform::ProcessReset::add([] { gTempFileCounter = 0; });
    (void)registered;
    return ++gTempFileCounter;
}

// rfind starting at position 0 can only match at 0, so this is a prefix test.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The relative part split on "/": "" and "." dropped; ".." removes the segment before it without
// climbing above the start when `clamp`, and makes the whole path refused otherwise.
bool splitRelative(const std::string& relative, bool clamp, std::vector<std::string>& out) {
    // Example: "a//./b/" gives the segments "a", "", ".", "b" and "" and leaves ["a","b"]. "../x"
    // gives ["x"] with clamp and false without it. An empty text gives no components and true.
    out.clear();
    size_t start = 0;
    // The <= lets the loop take the segment after the last "/", or the whole text when it has
    // none.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        std::string segment = relative.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!clamp)
                return false;
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(std::move(segment));
    }
    return true;
}

std::string joinComponents(const std::vector<std::string>& components) {
    std::string out;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i)
            out += '/';
        out += components[i];
    }
    return out;
}

// An empty path stays empty, so a child of an empty path gets no leading "/".
std::string withSlash(const std::string& path) {
    return (path.empty() || path.back() == '/') ? path : path + "/";
}

// root must already end in "/", since diskPath is a plain concatenation. The handle is null when
// root matches no stored root text.
void placeUnder(MappedPath& m, const std::string& root, std::vector<std::string> components) {
    m.diskPath = root + joinComponents(components);
    m.disk.root = root;
    m.disk.components = std::move(components);
    m.disk.handle = FileSystemService::rootHandle(root);
}

// Names that come from disk are passed through toValidUtf8 so the writer always receives valid
// UTF-8.
void writeName(rapidjson::Writer<rapidjson::StringBuffer>& writer, const std::string& name) {
    std::string valid = toValidUtf8(name);
    writer.String(valid.data(), rapidjson::SizeType(valid.size()));
}

void writeStat(rapidjson::Writer<rapidjson::StringBuffer>& writer, const FileStat& stat) {
    writer.StartObject();
    writer.Key("mode");
    writer.Uint64(stat.mode);
    writer.Key("size");
    writer.Uint64(stat.size);
    writer.Key("lastAccessedTime");
    writer.Uint64(stat.accessTime);
    writer.Key("lastModifiedTime");
    writer.Uint64(stat.modifyTime);
    writer.EndObject();
}

// The root text is returned whether or not the folder could be made.
std::string makeRoot(const std::string& work, const char* folder) {
    std::string root = work + folder;
    FileUtils::shared().createDirectory(root);
    return root;
}

}  // namespace

void FileSystemService::initRoots() {
    const std::string& work = FileUtils::shared().getWorkDirectory();
    // A work folder that is no absolute path (or "/" itself) gives no roots: nothing then
    // resolves, rather than files landing in the process's working folder or at the top.
    if (work.size() < 2 || work[0] != '/') {
        VELMO_LOGE("FileSystemService: no work folder; the script file system has no roots");
        return;
    }
    Roots& r = roots();
    r.user = makeRoot(work, "user/");
    r.cache = makeRoot(work, "cache/");
    r.tmp = makeRoot(work, "tmp/");
    r.package = makeRoot(work, "package/");
    r.subpacks = makeRoot(work, "subpacks/");
    // The handles are opened only after all five folders have been made.
    for (size_t i = 0; i < 5; ++i)
        r.handles[i] = RootHandle::open(*rootTexts(r)[i]);
}

std::shared_ptr<const RootHandle> FileSystemService::rootHandle(const std::string& root) {
    Roots& r = roots();
    // The empty check keeps an empty text from matching a root that is still empty.
    for (size_t i = 0; i < 5; ++i) {
        if (!root.empty() && root == *rootTexts(r)[i])
            return r.handles[i];
    }
    return nullptr;
}

const std::string& FileSystemService::userRoot() { return roots().user; }
const std::string& FileSystemService::cacheRoot() { return roots().cache; }
const std::string& FileSystemService::tmpRoot() { return roots().tmp; }
const std::string& FileSystemService::packageRoot() { return roots().package; }
const std::string& FileSystemService::subpacksRoot() { return roots().subpacks; }

MappedPath FileSystemService::mapPath(const std::string& p) {
    MappedPath m;
    m.path = p;
    m.diskPath = p;
    if (p.find('\0') != std::string::npos)
        return m;
    std::vector<std::string> components;
    if (startsWith(p, "user://")) {
        size_t hostEnd = p.find_first_of("/?#", 7);
        std::string host = p.substr(7, hostEnd == std::string::npos ? std::string::npos : hostEnd - 7);
        for (char& c : host)
            c = char(std::tolower(uint8_t(c)));
        std::string relative;
        // When the host ends at "?", at "#" or at the end of the text, relative stays empty and
        // the path names the root itself.
        if (hostEnd != std::string::npos && p[hostEnd] == '/') {
            relative = p.substr(hostEnd + 1);
            relative = relative.substr(0, relative.find_first_of("?#"));
        }
        const std::string* root = nullptr;
        if (host == "user") {
            m.kind = PathKind::User;
            root = &roots().user;
        } else if (host == "cache") {
            m.kind = PathKind::Cache;
            root = &roots().cache;
        } else if (host == "tmp") {
            m.kind = PathKind::Temp;
            root = &roots().tmp;
        } else {
            return m;
        }
        // With clamp on, the split cannot fail, so its result is not needed.
        splitRelative(relative, true, components);
        placeUnder(m, *root, std::move(components));
        return m;
    }
    // Other schemes and names starting with "." or ":" stay Invalid.
    if (p.find("://") != std::string::npos || startsWith(p, ".") || startsWith(p, ":"))
        return m;
    // Dropping one leading "/" gives archive lookups one key either way: "/img/a.png" and
    // "img/a.png" both store the path "img/a.png".
    std::string relative = startsWith(p, "/") ? p.substr(1) : p;
    if (!splitRelative(relative, false, components))
        return m;  // ".." in a package path names nothing the archives could hold
    m.kind = PathKind::Package;
    m.path = relative;
    placeUnder(m, roots().package, std::move(components));
    return m;
}

std::optional<MappedPath> FileSystemService::childPath(const MappedPath& folder, const std::string& relative) {
    // An empty result, such as "" or ".", is refused as well, so a child never names its own
    // folder.
    std::vector<std::string> components;
    if (folder.kind == PathKind::Invalid || relative.find('\0') != std::string::npos ||
        !splitRelative(relative, false, components) || components.empty())
        return std::nullopt;
    MappedPath child = folder;
    std::string joined = joinComponents(components);
    child.path = withSlash(folder.path) + joined;
    child.diskPath = withSlash(folder.diskPath) + joined;
    child.disk.components.insert(child.disk.components.end(), components.begin(), components.end());
    return child;
}

// For a Package path only the archives are consulted, never its copy on disk.
bool FileSystemService::fileExists(const MappedPath& m) {
    switch (m.kind) {
    case PathKind::Invalid: return false;
    case PathKind::Package: return FileUtils::shared().archivesContain(m.path);
    default: return rooted::isRegularFile(m.disk);
    }
}

// Package paths are never folders, because the archives are looked up entry by entry.
bool FileSystemService::isDirectory(const MappedPath& m) {
    if (m.kind == PathKind::Invalid || m.kind == PathKind::Package)
        return false;
    return rooted::isDirectory(m.disk);
}

// binary only matters for disk files. Archive bytes come back exactly as readFromArchives gives
// them.
ByteBuffer FileSystemService::readMapped(const MappedPath& m, bool binary) {
    if (m.kind == PathKind::Invalid)
        return ByteBuffer();
    if (m.kind == PathKind::Package)
        return FileUtils::shared().readFromArchives(m.path);
    ByteBuffer bytes;
    if (!rooted::readFile(m.disk, bytes))
        return ByteBuffer();
    if (binary)
        return bytes;
    return FileUtils::shared().decodeText(std::move(bytes), m.diskPath, std::string());
}

std::optional<FileStat> FileSystemService::statInfo(const MappedPath& m) {
    // The ".js" test is made on the script path, so it refuses every kind alike.
    if (m.path.size() >= 3 && m.path.compare(m.path.size() - 3, 3, ".js") == 0)
        return std::nullopt;
    FileStat stat;
    // A file is checked before a folder. Because isDirectory refuses Package, a package path gets
    // a stat only when it is an archive entry.
    if (fileExists(m)) {
        if (m.kind == PathKind::Package) {
            ZipEntryStat entry = FileUtils::shared().getArchiveEntryInfo(m.path);
            // Regular file, read and write for the owner; both times the stamp as stored.
            stat.mode = 33152;
            stat.size = entry.size;
            stat.accessTime = entry.dosTime;
            stat.modifyTime = entry.dosTime;
            return stat;
        }
        return rooted::stat(m.disk, stat) ? std::optional<FileStat>(stat) : std::nullopt;
    }
    if (isDirectory(m) && rooted::stat(m.disk, stat))
        return stat;
    return std::nullopt;
}

bool FileSystemService::removePath(const MappedPath& m, bool recursive) {
    return m.kind != PathKind::Invalid && rooted::removePath(m.disk, recursive);
}

// Examples: "a/b/" gives "a", while "/a" and "a" both give "".
std::string FileSystemService::parentDirectory(const std::string& path) {
    std::string text = path;
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return std::string();
    return text.substr(0, slash);
}

// Empty components name the root itself, which has no parent inside our folders. A parent that
// already exists counts as success, and a missing one is made together with its own parents.
bool FileSystemService::makeParentDirectory(const MappedPath& m) {
    if (m.disk.components.empty())
        return false;
    RootedPath parent = m.disk;
    parent.components.pop_back();
    if (rooted::isDirectory(parent) || rooted::makeDirectory(parent, true))
        return true;
    VELMO_LOGE("mkdir [%s] failed", parentDirectory(m.diskPath).c_str());
    return false;
}

bool FileSystemService::staticUnzipFile(const std::string& src, std::string& diskPath) {
    FileUtils& files = FileUtils::shared();
    MappedPath m = mapPath(src);
    if (m.kind != PathKind::Package || !files.archivesContain(src)) {
        VELMO_LOGE("staticUnzipFile fileExist fail: [%s]", src.c_str());
        return false;
    }
    ByteBuffer bytes = files.readFromArchives(src);
    // diskPath is set before the folder and write steps, so it is filled even when false is
    // returned.
    diskPath = m.diskPath;
    if (!makeParentDirectory(m)) {
        VELMO_LOGE("staticUnzipFile makeParentDir fail: [%s]", src.c_str());
        return false;
    }
    if (!rooted::writeFile(m.disk, bytes.data(), bytes.size())) {
        VELMO_LOGE("staticUnzipFile writeFile fail: [%s]", src.c_str());
        return false;
    }
    return true;
}

// A package file is copied out to disk on every call, so the answer always names a real file. A
// missing file or a failed copy gives "".
std::string FileSystemService::toDiskPath(const std::string& scriptPath) {
    MappedPath m = mapPath(scriptPath);
    if (!fileExists(m))
        return std::string();
    if (m.kind != PathKind::Package)
        return m.diskPath;
    std::string disk;
    return staticUnzipFile(m.path, disk) ? disk : std::string();
}

std::string FileSystemService::resolveLocalPath(const std::string& source) {
    if (mapPath(source).kind != PathKind::Package)
        return std::string();
    std::string disk;
    return staticUnzipFile(source, disk) ? disk : std::string();
}

bool FileSystemService::makeTempFilePath(const std::string& extension, std::string* filePath,
                                         std::string* scriptPath) {
    // Taken as a copy because the fallback below may replace it.
    std::string root = roots().tmp;
    if (root.empty()) {
        // Canvas snapshots of page games (no roots) still get a file in the work folder.
        const std::string& work = FileUtils::shared().getWorkDirectory();
        if (work.size() < 2 || work[0] != '/') {
            VELMO_LOGE("FileSystemService: no work folder for a temporary file");
            return false;
        }
        root = work + "tmp/";
    }
    FileUtils& files = FileUtils::shared();
    if (!files.isDirectory(root) && !files.createDirectory(root)) {
        VELMO_LOGE("FileSystemService: cannot make the tmp root %s", root.c_str());
        return false;
    }
    timeval now = platform::Clock::current().wallNow();
    char name[96];
    // The fields are joined with no separator and no padding: counter 3, 100 seconds and 42
    // microseconds give "tmp_310042".
    snprintf(name, sizeof name, "tmp_%d%ld%ld", nextTempFileNumber(), long(now.tv_sec), long(now.tv_usec));
    if (filePath)
        *filePath = root + name + extension;
    if (scriptPath)
        *scriptPath = std::string("user://tmp/") + name + extension;
    return true;
}

std::string FileSystemService::statToJson(const FileStat& stat) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writeStat(writer, stat);
    return std::string(text.GetString(), text.GetSize());
}

std::string FileSystemService::savedFileToJson(const std::string& name, const FileStat& stat) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("filePath");
    writeName(writer, "user://cache/" + name);
    writer.Key("size");
    writer.Uint64(stat.size);
    writer.Key("createTime");
    // The saved file's "createTime" is taken from its access time.
    writer.Uint64(stat.accessTime);
    writer.EndObject();
    return std::string(text.GetString(), text.GetSize());
}

// Free functions, used by the tasks to build their answers.
std::string jsonNameList(const std::vector<std::string>& names) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartArray();
    for (const std::string& name : names)
        writeName(writer, name);
    writer.EndArray();
    return std::string(text.GetString(), text.GetSize());
}

// Names and stat objects alternate in one flat array, as in ["a",{…},"/",{…}].
std::string jsonStatList(const std::vector<std::pair<std::string, FileStat>>& entries) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartArray();
    for (const auto& [name, stat] : entries) {
        writeName(writer, name);
        writeStat(writer, stat);
    }
    writer.EndArray();
    return std::string(text.GetString(), text.GetSize());
}

void FileSystemService::startTask(FileSystemTask* task, bool async) {
    // A synchronous request takes this path too, whether or not a pool exists.
    if (!async || !TaskPool::shared()) {
        // Without a pool there is no later tick to answer in: the answer comes at once.
        task->run();
        task->complete();
        delete task;
        return;
    }
    // The task is the worker's until run ends and the main thread's after: the pool's hand-over
    // orders the two. A pool that stops first drops the completion and leaks the task rather
    // than releasing script references off the main thread.
    TaskPool::post([task](uint64_t) {
        // This first function is the completion. The last argument, run, is the work done on the
        // worker.
        task->complete();
        delete task;
    }, 0, [task] { task->run(); });
}

// Each native context gets its own ScriptFileSystem. The FileSystem binding group installs the
// "fs" object through registerFsObject.
void useFileSystem(NativeContextFactories& factories) {
    factories.fileSystem = [](NativeContext&) -> std::unique_ptr<ContextFileSystem> {
        return std::make_unique<ScriptFileSystem>();
    };
    factories.bindingGroups.set(BindingGroup::FileSystem, &registerFsObject);
}

}  // namespace velmo
