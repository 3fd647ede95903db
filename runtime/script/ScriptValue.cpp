/*
 * Builds, reads and releases ScriptValue, the tagged value passed between native code and
 * bindings. The makers copy or adopt malloc'd text, object lists and byte blocks, and take a
 * reference on each native they keep. The readers interpret the payload by the tag in the type
 * word's low byte. reset, through releaseOwned, gives back whatever that tag says is owned. Moves
 * and the release functions zero the source's payload before it is reset, so a block or reference
 * that has been handed on is not freed or released again.
 */
#include "runtime/script/ScriptValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/script/CoreObject.h"

namespace velmo {

// ArrayBuffer counts as one-byte elements, so its stored count is its byte length. Object arrays
// and scalar tags give 0, which fromBuffer and borrowedBuffer take as a refusal.
uint32_t scriptElementSize(uint32_t tag) {
    switch (tag) {
    case kScriptInt8Array:
    case kScriptUint8Array:
    case kScriptArrayBuffer:
        return 1;
    case kScriptInt16Array:
    case kScriptUint16Array:
        return 2;
    case kScriptInt32Array:
    case kScriptUint32Array:
    case kScriptFloat32Array:
        return 4;
    case kScriptFloat64Array:
        return 8;
    default:
        return 0;
    }
}

// The old contents are released before the payload is taken. The source is left undefined with a
// zero payload, so its destructor releases nothing. The self check keeps a self-move from freeing
// what it would keep.
ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept {
    if (this != &other) {
        reset();
        payload = other.payload;
        n = other.n;
        type = other.type;
        other.payload.word = 0;
        other.n = 0;
        other.type = kScriptUndefined;
    }
    return *this;
}

ScriptValue ScriptValue::number(double d) {
    ScriptValue v;
    v.payload.number = d;
    v.type = kScriptNumber;
    return v;
}

ScriptValue ScriptValue::boolean(bool b) {
    return ScriptValue(b ? 1 : 0, 0, kScriptBoolean);
}

ScriptValue ScriptValue::name(uint32_t index) {
    return ScriptValue(index, 0, kScriptName);
}

ScriptValue ScriptValue::raw(JSValueRef word) {
    return ScriptValue(reinterpret_cast<uintptr_t>(word), 0, kScriptRaw);
}

ScriptValue ScriptValue::fromCString(const char* text, bool adopt) {
    if (!text)
        return fromObject(nullptr);
    return fromString(text, std::strlen(text), adopt);
}

ScriptValue ScriptValue::fromString(const char* text, size_t length, bool adopt) {
    if (!text)
        return fromObject(nullptr);
    ScriptValue v(0, static_cast<uint32_t>(length), kScriptString);
    if (adopt) {
        v.payload.text = const_cast<char*>(text);
        return v;
    }
    // One extra byte holds the NUL that releaseText and strtod rely on. If the allocation fails,
    // the result is undefined, not an empty string.
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy)
        return ScriptValue();
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    v.payload.text = copy;
    return v;
}

ScriptValue ScriptValue::fromWtf8(std::string_view text) {
    // The string_view overload never passes a null text. The only non-string result here is
    // therefore the undefined of a failed copy, which stays unflagged.
    ScriptValue v = fromString(text);
    if (v.tag() == kScriptString)
        v.type |= kScriptWtf8;
    return v;
}

ScriptValue ScriptValue::fromObject(CoreObject* native, bool alreadyCounted) {
    if (native && !alreadyCounted)
        native->retain();
    ScriptValue v(0, 0, kScriptObject);
    v.payload.object = native;
    return v;
}

ScriptValue ScriptValue::fromObjectArray(CoreObject** list, uint32_t count, bool adopt) {
    ScriptValue v(0, count, kScriptObjectArray | kScriptMade);
    // An empty list gives type word 0x170 with a null payload. reset skips a zero payload, so
    // nothing is freed later.
    if (count == 0) {
        if (adopt)
            std::free(list);
        return v;
    }
    if (adopt) {
        v.payload.objects = list;
        return v;
    }
    CoreObject** copy = static_cast<CoreObject**>(std::malloc(sizeof(CoreObject*) * count));
    if (!copy)
        return ScriptValue();
    // Each copied non-null element gains its own reference, balanced by the release in
    // releaseOwned. The caller keeps the references in list.
    for (uint32_t i = 0; i < count; ++i) {
        copy[i] = list[i];
        if (copy[i])
            copy[i]->retain();
    }
    v.payload.objects = copy;
    return v;
}

ScriptValue ScriptValue::fromBuffer(uint32_t tag, const void* bytes, size_t byteSize, bool adopt) {
    uint32_t size = scriptElementSize(tag);
    if (size == 0) {
        if (adopt)
            std::free(const_cast<void*>(bytes));
        return ScriptValue();
    }
    // Trailing bytes that do not fill an element are dropped: a Float32 tag with byteSize 10 gives
    // count 2 and keeps 8 bytes.
    ScriptValue v(0, static_cast<uint32_t>(byteSize / size), tag | kScriptMade);
    if (v.n == 0) {
        if (adopt)
            std::free(const_cast<void*>(bytes));
        return v;
    }
    if (adopt) {
        v.payload.bytes = static_cast<uint8_t*>(const_cast<void*>(bytes));
        return v;
    }
    size_t kept = static_cast<size_t>(v.n) * size;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(kept));
    // A failed copy still gives the requested typed tag, with count 0 and a null payload, rather
    // than undefined.
    if (!copy)
        return ScriptValue(0, 0, tag | kScriptMade);
    std::memcpy(copy, bytes, kept);
    v.payload.bytes = copy;
    return v;
}

ScriptValue ScriptValue::borrowedBuffer(uint32_t tag, void* bytes, size_t byteSize) {
    uint32_t size = scriptElementSize(tag);
    if (size == 0)
        return ScriptValue();
    ScriptValue v(0, static_cast<uint32_t>(byteSize / size), tag | kScriptBorrowed);
    // An empty borrowed buffer keeps no pointer, so bytes() is null whenever count is 0.
    v.payload.bytes = v.n ? static_cast<uint8_t*>(bytes) : nullptr;
    return v;
}

double ScriptValue::toNumber() const {
    switch (tag()) {
    case kScriptNumber:
        return payload.number;
    case kScriptString:
        return std::strtod(payload.text, nullptr);
    default:
        return 0;
    }
}

bool ScriptValue::toBool() const {
    uint32_t t = tag();
    if (t == kScriptString)
        return false;
    if (t == kScriptNumber)
        return payload.number != 0;
    // Bit 0x80 is set on the typed tags and ArrayBuffer. The object array's 0x70 lacks it and
    // falls through to the payload test.
    if (t & 0x80)
        return n != 0;
    return payload.word != 0;
}

std::string ScriptValue::toString() const {
    switch (tag()) {
    case kScriptUndefined:
        return "undefined";
    case kScriptNumber: {
        char buf[512];
        // %lf prints six decimals: 1.5 reads "1.500000".
        std::snprintf(buf, sizeof buf, "%lf", payload.number);
        return buf;
    }
    case kScriptBoolean:
        return payload.word ? "true" : "false";
    case kScriptString:
        return std::string(payload.text, n);
    case kScriptObject:
        return payload.object ? "[Object]" : "null";
    default:
        return std::string();
    }
}

uint64_t ScriptValue::byteLength() const {
    return static_cast<uint64_t>(n) * scriptElementSize(tag());
}

void ScriptValue::reset() {
    // A zero payload is skipped, so releaseOwned never sees a null pointer. Number, boolean, name
    // and raw values pass through it untouched.
    if (type != kScriptUndefined && payload.word != 0)
        releaseOwned();
    payload.word = 0;
    n = 0;
    type = kScriptUndefined;
}

ScriptValue takeBodyAsScriptValue(ByteBuffer& body, bool binary) {
    size_t size = size_t(body.size());
    // An empty body gives an ArrayBuffer with count 0 and no block, or a copied empty string with
    // its own NUL.
    if (size == 0) {
        body.clear();
        return binary ? ScriptValue::fromBuffer(kScriptArrayBuffer, nullptr, 0)
                      : ScriptValue::fromString(std::string_view());
    }
    char* block = reinterpret_cast<char*>(body.release());
    return binary ? ScriptValue::fromBuffer(kScriptArrayBuffer, block, size, true)
                  : ScriptValue::fromString(block, size, true);
}

uint8_t* ScriptValue::releaseBytes() {
    if (!isTypedTag(tag()) || isBorrowed() || !payload.bytes)
        return nullptr;
    uint8_t* block = payload.bytes;
    // The payload is zeroed before reset so that the block handed out is not freed along with the
    // value.
    payload.word = 0;
    reset();
    return block;
}

char* ScriptValue::releaseText() {
    if (tag() != kScriptString || !payload.text)
        return nullptr;
    char* text = payload.text;
    payload.word = 0;
    reset();
    return text;
}

void ScriptValue::releaseOwned() {
    uint32_t t = tag();
    if (t == kScriptObject) {
        payload.object->release();
    } else if (t == kScriptString) {
        std::free(payload.text);
    } else if (t == kScriptObjectArray) {
        for (uint32_t i = 0; i < n; ++i) {
            if (payload.objects[i])
                payload.objects[i]->release();
        }
        std::free(payload.objects);
    } else if (isTypedTag(t)) {
        if (!(type & kScriptBorrowed))
            std::free(payload.bytes);
    }
}

}  // namespace velmo
