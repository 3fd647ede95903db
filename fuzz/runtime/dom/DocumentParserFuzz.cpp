// Any page must parse without a crash, a leak or undefined behaviour while its scripts write,
// query and edit: the host reads each script's text as commands (tests/runtime/dom's
// ScriptedDocument), so writes nest and edits interleave with parsing without a script engine.
// The first byte picks whether downloads succeed, fail or wait for the engine.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/dom/ScriptedDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    if (size == 0)
        return 0;
    uint8_t way = data[0];
    std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
    test::ScriptedDocument d;
    d.host.quiet = true;
    d.host.scripts["a.js"] = "write <p id=x><script>find x\nremove x<\\/script>\ntags p";
    if (way & 1)
        d.document->onScriptEngineReady();
    d.load(page);
    // Finish the downloads in order, each of which may start more.
    for (size_t i = 0; i < d.host.downloads.size() && i < 64; ++i) {
        auto callback = std::move(d.host.downloads[i].second);
        if (!callback)
            continue;
        if (way & 2)
            callback->onError("{}");
        else
            callback->onLoaded("a.js");
        if (i == 0 && !(way & 1))
            d.document->onScriptEngineReady();
    }
    return 0;
}
