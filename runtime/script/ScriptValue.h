#pragma once
// ScriptValue: the tagged value that native code and bindings pass around, 16 bytes.
//
// The payload is a double, UTF-8 text, a native, a list of natives, bytes, a name index or a raw
// engine word; the type word holds the tag in its low byte and flags above it. A value owns what
// its tag says (text, one reference per native, the byte block unless borrowed) and releases it
// when it goes; it is therefore movable and not copyable.
//
// Borrowed bytes (flag kScriptBorrowed) point into a typed array's storage inside the engine:
// they are valid only during the binding call that produced them and are never freed here.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

class CoreObject;

enum ScriptTag : uint32_t {
    kScriptAny = 0,  // as a requested type only: by the value's own type
    kScriptUndefined = 1,
    kScriptNumber = 2,
    kScriptBoolean = 3,
    kScriptString = 4,
    kScriptObject = 5,  // a null native is the script null
    kScriptName = 6,    // index into the ScriptNameTable
    kScriptRaw = 9,     // the engine word itself, not protected
    kScriptObjectArray = 0x70,
    kScriptInt8Array = 0x80,
    kScriptUint8Array = 0x81,  // also made from a Uint8ClampedArray
    kScriptInt16Array = 0x82,
    kScriptUint16Array = 0x83,
    kScriptInt32Array = 0x84,
    kScriptUint32Array = 0x85,
    kScriptFloat32Array = 0x86,
    kScriptFloat64Array = 0x87,
    kScriptArrayBuffer = 0x88,
};

// Type-word flags: kScriptMade marks values the object-array and buffer makers built (0x170 for
// an object array); kScriptBorrowed marks bytes that belong to the engine; kScriptWtf8 marks a
// string whose text is WTF-8 (TextCodecs.h), which reaches scripts with its lone surrogates.
constexpr uint32_t kScriptMade = 0x100;
constexpr uint32_t kScriptBorrowed = 0x200;
constexpr uint32_t kScriptWtf8 = 0x400;

inline bool isTypedTag(uint32_t tag) {
    return tag >= kScriptInt8Array && tag <= kScriptArrayBuffer;
}
// Element size of a typed tag; 0 for any other tag.
uint32_t scriptElementSize(uint32_t tag);

class ScriptValue {
public:
    ScriptValue() = default;
    ~ScriptValue() { reset(); }
    ScriptValue(ScriptValue&& other) noexcept : payload(other.payload), n(other.n), type(other.type) {
        other.payload.word = 0;
        other.n = 0;
        other.type = kScriptUndefined;
    }
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    ScriptValue(const ScriptValue&) = delete;
    ScriptValue& operator=(const ScriptValue&) = delete;

    // -- Makers. "adopt" takes ownership of the caller's malloc'd block instead of copying.
    static ScriptValue undefined() { return ScriptValue(); }
    static ScriptValue number(double d);
    static ScriptValue boolean(bool b);
    static ScriptValue name(uint32_t index);
    static ScriptValue raw(JSValueRef word);
    // A null pointer gives the script null (tag 5, null native); otherwise tag 4 with count =
    // byte length, the text copied with a trailing NUL unless adopted (then it must have one).
    static ScriptValue fromCString(const char* text, bool adopt = false);
    static ScriptValue fromString(const char* text, size_t length, bool adopt = false);
    static ScriptValue fromString(std::string_view text) {
        return fromString(text.data() ? text.data() : "", text.size());
    }
    // fromString flagged kScriptWtf8: the text may hold lone surrogates, kept on the way to
    // scripts (a null text gives the null value, as there).
    static ScriptValue fromWtf8(std::string_view text);
    // Tag 5; adds a reference to a non-null native unless the caller hands its own over.
    static ScriptValue fromObject(CoreObject* native, bool alreadyCounted = false);
    static ScriptValue null() { return fromObject(nullptr); }
    // Type word 0x170, count n; adopting takes the list (malloc'd) and the references it holds,
    // otherwise the list is copied and each non-null element gains a reference.
    static ScriptValue fromObjectArray(CoreObject** list, uint32_t count, bool adopt = false);
    // Type word tag | 0x100 with count in elements (byteSize / element size); the bytes are a
    // heap copy unless adopted (malloc'd). A size of 0 gives a null payload.
    static ScriptValue fromBuffer(uint32_t tag, const void* bytes, size_t byteSize,
                                  bool adopt = false);
    // Engine bytes shared for the length of a binding call (type word tag | 0x200).
    static ScriptValue borrowedBuffer(uint32_t tag, void* bytes, size_t byteSize);

    // -- Shape
    uint32_t tag() const { return type & 0xFF; }
    uint32_t typeWord() const { return type; }
    uint32_t count() const { return n; }
    bool isUndefined() const { return tag() == kScriptUndefined; }
    bool isNull() const { return tag() == kScriptObject && !payload.object; }
    bool isBorrowed() const { return (type & kScriptBorrowed) != 0; }
    bool isWtf8() const { return tag() == kScriptString && (type & kScriptWtf8) != 0; }

    // -- Payload access (by tag; other tags give zero values)
    double numberValue() const { return tag() == kScriptNumber ? payload.number : 0; }
    const char* text() const { return tag() == kScriptString ? payload.text : nullptr; }
    CoreObject* object() const { return tag() == kScriptObject ? payload.object : nullptr; }
    CoreObject* const* objects() const {
        return tag() == kScriptObjectArray ? payload.objects : nullptr;
    }
    uint8_t* bytes() const { return isTypedTag(tag()) ? payload.bytes : nullptr; }
    uint32_t nameIndex() const {
        return tag() == kScriptName ? static_cast<uint32_t>(payload.word) : 0;
    }
    // The raw word; valid only when the whole type word is 9.
    JSValueRef rawWord() const {
        return type == kScriptRaw ? reinterpret_cast<JSValueRef>(payload.word) : nullptr;
    }

    // -- Readers
    // A number its value; a string the strtod of its text; anything else 0.
    double toNumber() const;
    // A string false; a number != 0; a typed value count != 0; anything else payload != 0.
    bool toBool() const;
    // "undefined"; printf "%lf"; "true"/"false"; the text; "[Object]" or "null"; else "".
    std::string toString() const;
    // count times the element size for the typed tags, 0 otherwise.
    uint64_t byteLength() const;

    // Releases what the value owns and makes it undefined.
    void reset();
    // The block of a made typed value (bytes()), handed to the caller, who frees it; the value
    // is left undefined. Null, and the value unchanged, for any other value (borrowed bytes
    // included).
    uint8_t* releaseBytes();
    // The text of a string value (malloc'd, NUL after the last byte), handed to the caller, who
    // frees it; the value is left undefined. Null, and the value unchanged, for any other value.
    char* releaseText();

private:
    union Payload {
        double number;
        char* text;
        CoreObject* object;
        CoreObject** objects;
        uint8_t* bytes;
        uint64_t word;
    };
    ScriptValue(uint64_t word, uint32_t count, uint32_t typeWord) : n(count), type(typeWord) {
        payload.word = word;
    }
    void releaseOwned();

    Payload payload{.word = 0};
    uint32_t n = 0;
    uint32_t type = kScriptUndefined;
};
static_assert(sizeof(ScriptValue) == 16);

// A body as scripts receive it, taking its block over (no copy): an ArrayBuffer of the bytes
// when binary, else the text (UTF-8; the block's NUL after the last byte ends it, as readers
// and ByteBuffer::append leave one). An empty body gives an empty buffer or text.
ScriptValue takeBodyAsScriptValue(ByteBuffer& body, bool binary);

}  // namespace velmo
