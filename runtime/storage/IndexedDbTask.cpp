#include "runtime/storage/IndexedDbTask.h"

#include <deque>
#include <optional>

#include "runtime/core/TaskPool.h"
#include "runtime/script/ScriptCallbacks.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/storage/IndexedDbBindings.h"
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

namespace {

bool isStoreReport(IndexedDbReport kind) {
    return kind != IndexedDbReport::UpgradeNeeded && kind != IndexedDbReport::OpenSuccess &&
           kind != IndexedDbReport::OpenError;
}

// Store reports posted one after another: one callable of the main-thread list delivers them.
struct ReportRun {
    std::deque<IndexedDbTask> reports;
    bool begun = false;

    void deliver() {
        begun = true;
        std::optional<IndexedDbReportCall> call;
        for (IndexedDbTask& report : reports) {
            JSGlobalContextRef context = report.scriptContext();
            if (!context)
                continue;
            // One call per context; a game has one.
            if (call && call->context() != context) {
                call->deliver();
                call.reset();
            }
            if (!call)
                call.emplace(context);
            report.addTo(*call);
        }
        if (call)
            call->deliver();
    }
};

// The run the last store report went to, and the list's mark its post answered. The list owns the
// run; a run the list dropped (a shutdown) is gone with it.
struct OpenRun {
    std::weak_ptr<ReportRun> run;
    uint64_t mark = 0;
};

OpenRun& openRun() {
    static OpenRun open;
    return open;
}

}  // namespace

void IndexedDbTask::post(IndexedDbReport kind, CoreObject* callbacks, IndexedDbDatabase* database,
                         std::shared_ptr<IndexedDbTurn> turn, bool ok, int64_t count, std::string text) {
    if (!isStoreReport(kind)) {
        // The completion list holds copyable callables; the task itself moves once, into a shared one.
        auto task = std::make_shared<IndexedDbTask>(kind, callbacks, database, std::move(turn), ok, count,
                                                    std::move(text));
        TaskPool::postToMainThread([task] { task->run(); });
        return;
    }
    OpenRun& open = openRun();
    std::shared_ptr<ReportRun> run = open.run.lock();
    if (!run || run->begun || TaskPool::mainThreadMark() != open.mark) {
        run = std::make_shared<ReportRun>();
        uint64_t mark = TaskPool::postToMainThread([run] { run->deliver(); });
        if (mark == 0)
            return;  // no pool: dropped, as every callable is then
        open.run = run;
        open.mark = mark;
    }
    run->reports.emplace_back(kind, callbacks, database, std::move(turn), ok, count, std::move(text));
}

JSGlobalContextRef IndexedDbTask::scriptContext() const {
    CoreObject* target = callbacks.get();
    return target && target->scriptObject() ? target->scriptContext() : nullptr;
}

void IndexedDbTask::addTo(IndexedDbReportCall& call) {
    JSObjectRef target = callbacks.get() ? callbacks->scriptObject() : nullptr;
    if (!target)
        return;
    if (!ok || (turn && turn->failed)) {
        call.failure(target);
        return;
    }
    switch (kind) {
    case IndexedDbReport::Count: call.success(target, double(count)); break;
    case IndexedDbReport::Get:
    case IndexedDbReport::KeyCursor:
    case IndexedDbReport::Cursor: call.success(target, std::move(text)); break;
    default: call.success(target); break;
    }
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
        return;  // store reports go by run (post)
    }
}

}  // namespace velmo
