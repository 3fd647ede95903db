// The resource-request group of the native API, forwarded to the network manager (without one no
// request is made, no callback is ever called, and the requests answer -1).

#include "runtime/context/Seams.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

// This entry returns nothing, so a script learns of success or failure only if the network manager
// calls the callbacks.
void VelmoNative::loadResource(const std::string& url, CoreObject* callbacks) {
    seams::network().loadResource(url, callbacks);
}

// The returned RequestId has the type abortNetworkTask takes, so a script keeps it to cancel the
// request later.
RequestId VelmoNative::loadResourceEx(const std::string& url, const std::string& method,
                                      const std::string& headersJson, const ScriptValue& body,
                                      bool binary, CoreObject* callbacks, uint32_t timeout) {
    return seams::network().loadResourceEx(url, method, headersJson, body, binary, callbacks, timeout);
}

// Same arguments as loadResourceEx, but no id comes back, so this request cannot be handed to
// abortNetworkTask.
void VelmoNative::loadResourceSync(const std::string& url, const std::string& method,
                                   const std::string& headersJson, const ScriptValue& body,
                                   bool binary, CoreObject* callbacks, uint32_t timeout) {
    seams::network().loadResourceSync(url, method, headersJson, body, binary, callbacks, timeout);
}

RequestId VelmoNative::httpRequest(const std::string& url, const std::string& method,
                                   const std::string& headersJson, const ScriptValue& body,
                                   bool binary, CoreObject* callbacks, uint32_t timeout) {
    return seams::network().httpRequest(url, method, headersJson, body, binary, callbacks, timeout);
}

// The id is forwarded as given; nothing here checks that it names a live request.
void VelmoNative::abortNetworkTask(RequestId id) { seams::network().abortNetworkTask(id); }

// binary is an integer here, not a boolean as in the other requests, and is passed on unconverted.
void VelmoNative::readResource(const std::string& url, CoreObject* callbacks, int32_t binary,
                               bool async) {
    seams::network().readResource(url, callbacks, binary, async);
}

}  // namespace velmo
