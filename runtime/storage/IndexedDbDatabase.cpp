#include "runtime/storage/IndexedDbDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/storage/IndexedDbConnection.h"
#include "runtime/storage/IndexedDbTask.h"
#include "runtime/storage/SqlQueryBuilder.h"

namespace velmo {

namespace {

constexpr const char* kDatabaseFolder = "databases/";
constexpr const char* kDatabaseSuffix = ".sqlite";
// SQLite's side files beside a database in write-ahead-log mode.
constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

bool isRefusedName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
           name.find('\0') != std::string::npos || name.size() > IndexedDbDatabase::kMaxNameBytes;
}

// Removes the file when it is a regular file (never a folder, never what a link points at).
void removeRegularFile(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        unlink(path.c_str());
}

}  // namespace

IndexedDbDatabase::IndexedDbDatabase(std::shared_ptr<IndexedDbConnection> connection)
    : connected(std::move(connection)) {}

IndexedDbDatabase::~IndexedDbDatabase() = default;

IndexedDbConnection* IndexedDbDatabase::connection() const {
    return connected && connected->isOpen() ? connected.get() : nullptr;
}

std::string IndexedDbDatabase::filePathFor(const std::string& name) {
    if (isRefusedName(name))
        return std::string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string path = FileUtils::shared().getWorkDirectory() + kDatabaseFolder;
    for (unsigned char c : name) {
        path.push_back(kHex[c >> 4]);
        path.push_back(kHex[c & 15]);
    }
    return path + kDatabaseSuffix;
}

void IndexedDbDatabase::open(const std::string& name, uint32_t version, CoreObject* callbacks) {
    if (!callbacks)
        return;
    std::string path = filePathFor(name);
    if (path.empty() || FileUtils::shared().getWorkDirectory().empty()) {
        IndexedDbTask::post(IndexedDbReport::OpenError, callbacks, nullptr, nullptr, false);
        return;
    }
    createDirectories(FileUtils::shared().getWorkDirectory() + kDatabaseFolder);
    int rc = 0;
    std::string message;
    std::shared_ptr<IndexedDbConnection> connection = IndexedDbConnection::open(path, rc, message);
    if (!connection) {
        IndexedDbTask::post(IndexedDbReport::OpenError, callbacks, nullptr, nullptr, false);
        return;
    }
    int64_t stored = SqlQueryBuilder::getUserVersion(connection.get());
    // An open without a version makes a new database at version 1 (a game's upgrade handler makes
    // its stores there) and leaves an existing one as it is.
    int64_t requested = version != 0 ? int64_t(version) : (stored == 0 ? 1 : 0);
    bool upgrade = stored < requested;
    std::shared_ptr<IndexedDbTurn> turn;
    if (upgrade) {
        // The success report commits this turn, with whatever the upgrade handler adds to it.
        turn = connection->beginTurn(false);
        SqlQueryBuilder::setUserVersion(connection.get(), requested);
    }
    ObjectRef<IndexedDbDatabase> database = ObjectRef<IndexedDbDatabase>::adopt(new IndexedDbDatabase(connection));
    if (upgrade)
        IndexedDbTask::post(IndexedDbReport::UpgradeNeeded, callbacks, database.get(), turn, true);
    IndexedDbTask::post(IndexedDbReport::OpenSuccess, callbacks, database.get(), turn, true);
}

void IndexedDbDatabase::deleteDatabase(const std::string& name) {
    std::string path = filePathFor(name);
    if (path.empty() || FileUtils::shared().getWorkDirectory().empty())
        return;
    // Writes through a connection still open on the file would go to a file no longer there.
    IndexedDbConnection::closeFile(path);
    removeRegularFile(path);
    for (const char* suffix : kSideFileSuffixes)
        removeRegularFile(path + suffix);
}

int IndexedDbDatabase::compareKeys(const std::string& a, const std::string& b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    int order = common ? std::memcmp(a.data(), b.data(), common) : 0;
    if (order != 0)
        return order < 0 ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

void IndexedDbDatabase::close() {
    if (connected)
        connected->close();
}

void closeAllIndexedDbs() {
    IndexedDbConnection::closeAll();
}

}  // namespace velmo
