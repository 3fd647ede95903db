#pragma once
// Property names the runtime reads and writes often, made into engine strings once at start and
// addressed by index, so hot paths (callbacks objects' "onSuccess", geometry records' "x", "y")
// skip building a string per access.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>

namespace velmo {

enum ScriptName : uint32_t {
    kScriptNameEmpty = 0,
    kScriptNameName,
    kScriptNamePrototype,
    kScriptNameLength,
    kScriptNameType,
    kScriptNameSize,
    kScriptNameIndex,
    kScriptNameX,
    kScriptNameY,
    kScriptNameWidth,
    kScriptNameHeight,
    kScriptNameLeft,
    kScriptNameRight,
    kScriptNameTop,
    kScriptNameBottom,
    kScriptNameRangeMin,
    kScriptNameRangeMax,
    kScriptNamePrecision,
    kScriptNameOnOpen,
    kScriptNameOnSuccess,
    kScriptNameOnError,
    kScriptNameOnMsg,
    kScriptNameOnClose,
    kScriptNameDataView,
    kScriptNameBuffer,
    kScriptNameByteOffset,
    kScriptNameByteLength,
    kScriptNameCount,
};

class ScriptNameTable {
public:
    // Makes the strings; later calls do nothing. The strings live for the process.
    static void create();
    // The string of an index (made on first use if create() has not run); an index out of
    // range gives the empty string (index 0), which also stands for a value that could not be
    // converted to a string.
    static JSStringRef get(uint32_t index);
    // The name's text ("" for index 0 and out of range).
    static const char* text(uint32_t index);
};

}  // namespace velmo
