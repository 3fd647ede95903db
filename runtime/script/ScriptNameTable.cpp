/*
 * Turns the fixed name list into engine strings once, keeps them in a file-wide array for the
 * process, and maps any index past the end to the empty name at index 0.
 */
#include "runtime/script/ScriptNameTable.h"

namespace velmo {

namespace {

constexpr const char* kNames[] = {
    "", "name", "prototype", "length", "type", "size", "index", "x", "y", "width", "height",
    "left", "right", "top", "bottom", "rangeMin", "rangeMax", "precision", "onOpen",
    "onSuccess", "onError", "onMsg", "onClose", "DataView", "buffer", "byteOffset", "byteLength",
};
// Each text must sit at the position of its enum value; the assert checks only the count, not the
// order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kScriptNameCount);

bool gCreated = false;
JSStringRef gStrings[kScriptNameCount];

}  // namespace

void ScriptNameTable::create() {
    if (gCreated)
        return;
    for (uint32_t i = 0; i < kScriptNameCount; ++i)
        gStrings[i] = JSStringCreateWithUTF8CString(kNames[i]);
    gCreated = true;
}

JSStringRef ScriptNameTable::get(uint32_t index) {
    if (!gCreated)
        create();
    return gStrings[index < kScriptNameCount ? index : kScriptNameEmpty];
}

const char* ScriptNameTable::text(uint32_t index) {
    return kNames[index < kScriptNameCount ? index : kScriptNameEmpty];
}

}  // namespace velmo
