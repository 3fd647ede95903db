#pragma once
// The runtime's built-in scripts: the XML parser ("ZXMLParser.js"), the mini-game adapter
// ("WAGame.js") and the browser environment ("WebGame.js"), evaluated under the source names
// "velmo://native/<name>".
//
// They are stored in the program as one zlib stream (RFC 1950) that inflates to the three scripts
// one after another, each followed by one NUL byte, in the order of BuiltinScriptId. The build
// bundles the scripts from runtime/engine/builtin/scripts/ and generates the stream and its table
// (pack_builtin_scripts.mjs), so offsets and sizes are always those of the scripts of this build.
//
// The inflated text is checked before anyone sees it: a stream that does not inflate whole, to
// exactly the stored size, with each script ending in its NUL, is refused, so a damaged program
// never evaluates a cut or garbled script.

#include <cstddef>
#include <cstdint>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

enum class BuiltinScriptId : uint32_t {
    ZXMLParser = 0,
    WAGame = 1,
    WebGame = 2,
};

inline constexpr size_t kBuiltinScriptCount = 3;

struct BuiltinScriptEntry {
    const char* fileName;    // "WebGame.js"
    const char* sourceName;  // "velmo://native/WebGame.js"
    uint32_t offset;         // of the script's first byte in the inflated text
    uint32_t length;         // bytes, without the NUL that follows
};

struct BuiltinScriptPack {
    const uint8_t* stream;
    uint32_t streamSize;
    uint32_t inflatedSize;
    BuiltinScriptEntry scripts[kBuiltinScriptCount];  // in BuiltinScriptId order
};

// The pack of this build (generated).
extern const BuiltinScriptPack kBuiltinScriptPack;

// The inflated scripts, owned.
class BuiltinScripts {
public:
    // Inflates the pack. False, with an ERROR line, when the stream is damaged or does not match
    // its table; the object then holds nothing. Replaces what an earlier call inflated.
    bool inflate(const BuiltinScriptPack& pack = kBuiltinScriptPack);

    bool isInflated() const { return pack != nullptr; }
    // The script's NUL-terminated text, or null before a successful inflate.
    const char* text(BuiltinScriptId id) const;
    // Its length in bytes without the NUL; 0 before a successful inflate.
    uint32_t length(BuiltinScriptId id) const;
    // "velmo://native/<name>" (from the pack of this build).
    static const char* sourceName(BuiltinScriptId id);

private:
    ByteBuffer inflated;
    const BuiltinScriptPack* pack = nullptr;
};

}  // namespace velmo
