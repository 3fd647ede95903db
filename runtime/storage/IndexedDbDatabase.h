#pragma once
// indexedDB on SQLite: one SQLite file per database, one table per object store, one column per
// top-level field that records bring, and the database's version in the file's user version.
//
// Files. A database lives in the folder "databases/" of the work folder, in the file named by the
// hexadecimal digits of its name's bytes with ".sqlite" after them. So no name can climb out of the
// folder or collide with SQLite's side files (a database named "x-wal" is no longer x's log).
// Names that are empty, ".", "..", or hold "/" or NUL bytes are refused, and so is a name too long
// for its file name: opening them fails and deleting them does nothing.
//
// Opening. Every operation runs its SQL on the main thread, inside the script call (in-line adds
// and puts when that call ends or the next database function runs: IndexedDbBindings.h); only its
// report waits for the next drain of the main-thread completion list (IndexedDbTask.h), where it
// arrives in the order of the calls. An open whose stored version is lower than the one asked
// for (an open without a version counts as asking for 1 on a new database) writes the new version
// in the connection's turn and reports upgrade-needed, then success; the success report commits
// the turn first, so what the upgrade handler made is on disk before the game hears of success.
// A file that is not a database gives the open-error report and stays as it was.
//
// The database object scripts hold (class "indexedDB") keeps its connection; closing it, deleting
// its database, or the context's stop closes the connection, and every later operation on the
// object fails (reports ok = false). Its destruction does not close the connection: that waits for
// the context's stop. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/script/ScriptClass.h"

namespace velmo {

class IndexedDbConnection;

class IndexedDbDatabase final : public ScriptClass<IndexedDbDatabase> {
    VELMO_NATIVE_CLASS(IndexedDbDatabase, CoreObject)
    static JSClassRef scriptClass();

    explicit IndexedDbDatabase(std::shared_ptr<IndexedDbConnection> connection);
    ~IndexedDbDatabase() override;

    // The open connection; null after close.
    IndexedDbConnection* connection() const;

    // Opens or makes the database and posts its reports to the callbacks object. Nothing at all
    // without a callbacks object.
    static void open(const std::string& name, uint32_t version, CoreObject* callbacks);
    // Closes the database's connections, then removes its file and SQLite's side files; no report.
    static void deleteDatabase(const std::string& name);
    // -1, 0 or 1: the texts compared byte by byte, a shorter text before a longer one it begins.
    static int compareKeys(const std::string& a, const std::string& b);
    // Commits and closes this database's connection; no report.
    void close();

    // The database file of a name (under the current work folder); "" for a refused name.
    static std::string filePathFor(const std::string& name);
    // The longest name in bytes: its file name, with the longest side file's suffix, stays within
    // the file system's 255 bytes.
    static constexpr size_t kMaxNameBytes = 120;

private:
    std::shared_ptr<IndexedDbConnection> connected;
};

// Closes every open indexedDB connection (the native context's stop, before localStorage goes).
void closeAllIndexedDbs();

}  // namespace velmo
