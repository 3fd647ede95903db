#pragma once
// The listener of a script's resource request: each event becomes a call of a handler on the
// script's callbacks object ("onHeader", "onSuccess", "onError", "onTimeout", "onAbort"; a
// property that is no function is not called). It keeps a script reference on the callbacks
// object for its whole life and counts as pending work. Main thread.

#include "runtime/context/seams/UrlRequestListener.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

class NetworkRequestListener final : public IUrlRequestListener {
public:
    explicit NetworkRequestListener(CoreObject* callbacks) : callbacks(callbacks) {}

    // "onSuccess"(url, path)
    void onComplete(const std::string& url, const std::string& path) override;
    // "onSuccess"(url, body, true): an ArrayBuffer when binary, else the text of exactly the
    // body's bytes; the block itself becomes the script's value. The third argument tells the
    // body from a path (a GET's reply the cache does not keep arrives as its body too).
    void onData(const std::string& url, ByteBuffer& body, bool binary) override;
    void onError(const std::string& result) override;
    void onTimeout(const std::string& result) override;
    void onHeader(const std::string& headersJson, int status) override;
    void onAbort() override;

private:
    ScriptRef<CoreObject> callbacks;
    PendingTask pending;
};

// Calls of a named handler with typed arguments, shared by the request listeners and readers.
void callScriptMethodWithStrings(CoreObject* native, uint32_t nameIndex, const std::string& a,
                                 const std::string& b);
void callScriptMethodWithString(CoreObject* native, const char* name, const std::string& text);
void callScriptMethodWithStringInt(CoreObject* native, const char* name, const std::string& text,
                                   int32_t n);

}  // namespace velmo
