/*
 * Keeps a small list pairing each global context with its host, so bridge code holding any context
 * can route uncaught exceptions to the owning engine. Lookups map a context to its global context
 * first, so a context from a callback matches the registered entry.
 */
#include "runtime/script/ScriptContextHost.h"

#include <utility>
#include <vector>

namespace velmo {

namespace {

// Usually one entry: the engine's context. Main thread only.
std::vector<std::pair<JSGlobalContextRef, ScriptContextHost*>>& hosts() {
    // Heap-allocated and never deleted, so the table is never destroyed during static teardown.
    static auto* table = new std::vector<std::pair<JSGlobalContextRef, ScriptContextHost*>>;
    return *table;
}

}  // namespace

void setScriptContextHost(JSGlobalContextRef context, ScriptContextHost* host) {
    auto& table = hosts();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->first == context) {
            // Replacing keeps the slot; a null host erases it, and the return right after keeps
            // the erased iterator unused.
            if (host)
                it->second = host;
            else
                table.erase(it);
            return;
        }
    }
    if (host)
        table.emplace_back(context, host);
}

ScriptContextHost* scriptContextHost(JSContextRef context) {
    auto& table = hosts();
    // An empty table returns before calling JSContextGetGlobalContext.
    if (!context || table.empty())
        return nullptr;
    JSGlobalContextRef global = JSContextGetGlobalContext(context);
    for (const auto& entry : table) {
        if (entry.first == global)
            return entry.second;
    }
    return nullptr;
}

void reportUncaughtException(JSContextRef context, JSValueRef exception) {
    if (!exception)
        return;
    if (ScriptContextHost* host = scriptContextHost(context))
        host->onUncaughtException(context, exception);
}

}  // namespace velmo
