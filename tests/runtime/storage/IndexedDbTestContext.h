#pragma once
// A script world with the indexedDB class on the global object (as `indexedDB`), a work folder of
// its own, a completion list, and helpers that record every report in the script array `log`:
//   openDb(name[, version])  opens into the global `db`; `upgrade(db)`, when set, runs in the
//                            upgrade handler; logs "upgrade", then "open:db" or "open:error"
//   cb(tag)                  a callbacks object logging "tag:<answer>" (a text as it is, anything
//                            else as JSON) or "tag:error"
// drain() runs the completion list as a tick does; takeLog() answers the log so far and empties it.

#include <sqlite3.h>

#include <memory>
#include <string>

#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "platform/foundation/SqliteDatabase.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/TaskPool.h"
#include "runtime/script/ScriptTestContext.h"
#include "runtime/storage/IndexedDbBindings.h"
#include "runtime/storage/IndexedDbDatabase.h"

namespace velmo::test {

// A connection of the test's own to a database file, as another program would read it.
inline std::unique_ptr<platform::SqliteDatabase> openReader(const std::string& path) {
    int rc = 0;
    std::string message;
    return platform::SqliteDatabase::open(path, rc, message);
}

// One number from a statement of another connection (-1 when it fails).
inline int64_t readNumberFrom(const std::string& path, const std::string& sql) {
    auto other = openReader(path);
    if (!other)
        return -1;
    platform::SqliteDatabase::Statement statement = other->prepare(sql);
    return statement && statement.step() == SQLITE_ROW ? statement.columnInt64(0) : -1;
}

class IndexedDbTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        TaskPool::init();
        work = std::make_unique<TempDir>();
        FileUtils::shared().setWorkDirectory(*work / "work");
        std::filesystem::create_directories(*work / "work");
        registerIndexedDbClass(ctx, global());
        eval(R"(
            var log = [];
            var db = null;
            var upgrade = null;
            function cb(tag) {
                return {
                    onSuccess: function (answer) {
                        log.push(tag + ':' + (typeof answer === 'string' ? answer : JSON.stringify(answer)));
                    },
                    onError: function (answer) { log.push(tag + ':error'); },
                };
            }
            function openDb(name, version) {
                indexedDB.open(name, version, {
                    onUpgradeNeeded: function (d) { db = d; log.push('upgrade'); if (upgrade) upgrade(d); },
                    onSuccess: function (d) { db = d; log.push('open:db'); },
                    onError: function (answer) { log.push('open:error'); },
                });
            }
        )");
    }
    void TearDown() override {
        closeAllIndexedDbs();
        TaskPool::shutdown();
        FileUtils::shared().reset();
        work.reset();
        ScriptTest::TearDown();
    }

    void drain() { drainMainThread(); }
    std::string takeLog() { return evalString("log.splice(0, log.length).join(' ')"); }
    // Runs the script, drains, and answers the log.
    std::string run(const std::string& code) {
        eval(code);
        drain();
        return takeLog();
    }
    std::string databasePath(const std::string& name) { return IndexedDbDatabase::filePathFor(name); }

    std::unique_ptr<platform::SqliteDatabase> reader(const std::string& name) {
        return openReader(databasePath(name));
    }
    int64_t readNumber(const std::string& name, const std::string& sql) {
        return readNumberFrom(databasePath(name), sql);
    }

    std::unique_ptr<TempDir> work;
};

}  // namespace velmo::test
