#include "runtime/storage/IndexedDbTask.h"

#include "runtime/core/TaskPool.h"
#include "runtime/script/ScriptCallbacks.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/storage/IndexedDbConnection.h"
#include "runtime/storage/IndexedDbDatabase.h"

namespace velmo {

IndexedDbTask::IndexedDbTask(IndexedDbReport reportKind, CoreObject* callbacksObject,
                             IndexedDbDatabase* db, std::shared_ptr<IndexedDbTurn> ofTurn, bool succeeded,
                             int64_t rowCount, std::string payload)
    : kind(reportKind),
      callbacks(callbacksObject),
      database(db),
      turn(std::move(ofTurn)),
      ok(succeeded),
      count(rowCount),
      text(std::move(payload)) {}

IndexedDbTask::~IndexedDbTask() = default;

void IndexedDbTask::post(IndexedDbReport kind, CoreObject* callbacks, IndexedDbDatabase* database,
                         std::shared_ptr<IndexedDbTurn> turn, bool ok, int64_t count, std::string text) {
    // The completion list holds copyable callables; the task itself moves once, into a shared one.
    auto task = std::make_shared<IndexedDbTask>(kind, callbacks, database, std::move(turn), ok, count,
                                                std::move(text));
    TaskPool::postToMainThread([task] { task->run(); });
}

void IndexedDbTask::run() {
    CoreObject* target = callbacks.get();
    bool succeeded = ok && !(turn && turn->failed);
    switch (kind) {
    case IndexedDbReport::UpgradeNeeded: {
        if (!target)
            return;
        ScriptValue argument = ScriptValue::fromObject(database.get());
        callScriptMethod(target, kScriptUndefined, "onUpgradeNeeded", 1, &argument);
        return;
    }
    case IndexedDbReport::OpenSuccess: {
        // What the upgrade handler did is committed before the game hears of success.
        IndexedDbConnection* connection = database ? database->connection() : nullptr;
        if (connection && !connection->commitTurn())
            succeeded = false;
        if (!target)
            return;
        if (succeeded)
            invokeJsCallbackObject(target, kScriptNameOnSuccess, database.get());
        else
            invokeJsCallbackBool(target, kScriptNameOnError, false);
        return;
    }
    case IndexedDbReport::OpenError:
        if (target)
            invokeJsCallbackBool(target, kScriptNameOnError, false);
        return;
    default:
        break;
    }
    if (!target)
        return;
    if (!succeeded) {
        invokeJsCallbackBool(target, kScriptNameOnError, false);
        return;
    }
    switch (kind) {
    case IndexedDbReport::Count: invokeJsCallbackInt64(target, kScriptNameOnSuccess, count); break;
    case IndexedDbReport::Get:
    case IndexedDbReport::KeyCursor:
    case IndexedDbReport::Cursor: invokeJsCallbackString(target, kScriptNameOnSuccess, text); break;
    default: invokeJsCallbackString(target, kScriptNameOnSuccess, std::string_view()); break;
    }
}

}  // namespace velmo
