/*
 * Tests ScriptValue, a 16-byte tagged value that can own a string, a byte buffer or references to
 * native objects. Moving a value hands over what it owns and leaves the source undefined, and each
 * reader answers by the value's tag. String and buffer makers either copy the caller's memory,
 * adopt it or borrow it. Object values add one reference for each object they hold and drop it
 * when reset or destroyed. Counted makes the last release visible by counting destructions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {
namespace {

// A CoreObject whose destructor bumps a shared counter. Tests zero the counter first, then read it
// to see the exact moment the last reference goes.
class Counted : public CoreObject {
    VELMO_NATIVE_CLASS(Counted, CoreObject)
    ~Counted() override { ++destroyed; }
    static inline int destroyed = 0;
};

// The static_assert pins the layout to 16 bytes. After each move the source reads as undefined and
// the destination holds "text". Moving back restores it, so move assignment works in both
// directions.
TEST(ScriptValue, IsSixteenBytesAndMovesOwnership) {
    static_assert(sizeof(ScriptValue) == 16);
    ScriptValue a = ScriptValue::fromString("text");
    ScriptValue b = std::move(a);
    EXPECT_TRUE(a.isUndefined());
    EXPECT_EQ(b.toString(), "text");
    a = std::move(b);
    EXPECT_EQ(a.toString(), "text");
}

// One row per kind of value: its label, a maker, and what toString, toNumber and toBool must
// return.
struct ToStringCase {
    const char* what;
    ScriptValue (*make)();
    std::string text;
    double number;
    bool truth;
};

// The rows show that results depend on the tag. Numbers print with six decimals ("1.000000"). The
// string "2.5" reads as the number 2.5 but is false. name(3) is true with empty text. An empty
// object array and empty bytes give empty text, zero and false.
TEST(ScriptValue, ReadersByTag) {
    const ToStringCase cases[] = {
        {"undefined", [] { return ScriptValue(); }, "undefined", 0, false},
        {"number 1", [] { return ScriptValue::number(1); }, "1.000000", 1, true},
        {"number 0", [] { return ScriptValue::number(0); }, "0.000000", 0, false},
        {"true", [] { return ScriptValue::boolean(true); }, "true", 0, true},
        {"false", [] { return ScriptValue::boolean(false); }, "false", 0, false},
        {"numeric string", [] { return ScriptValue::fromString("2.5"); }, "2.5", 2.5, false},
        {"null object", [] { return ScriptValue::null(); }, "null", 0, false},
        {"object array", [] { return ScriptValue::fromObjectArray(nullptr, 0); }, "", 0, false},
        {"name", [] { return ScriptValue::name(3); }, "", 0, true},
        {"empty bytes", [] { return ScriptValue::fromBuffer(kScriptFloat32Array, nullptr, 0); }, "", 0,
         false},
    };
    for (const ToStringCase& c : cases) {
        // Labels any failure with the row's name, since all rows share one loop.
        SCOPED_TRACE(c.what);
        ScriptValue v = c.make();
        EXPECT_EQ(v.toString(), c.text);
        EXPECT_EQ(v.toNumber(), c.number);
        EXPECT_EQ(v.toBool(), c.truth);
    }
}

TEST(ScriptValue, StringMakers) {
    // A null C string becomes the null object, not an empty string. An empty C string keeps the
    // string tag with a count of 0.
    ScriptValue fromNull = ScriptValue::fromCString(nullptr);
    EXPECT_EQ(fromNull.tag(), kScriptObject);
    EXPECT_TRUE(fromNull.isNull());

    ScriptValue empty = ScriptValue::fromCString("");
    EXPECT_EQ(empty.tag(), kScriptString);
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_STREQ(empty.text(), "");

    // The explicit length keeps the embedded NUL, so the count is 3. text() still ends in a
    // terminator at index 3.
    const char withNul[] = "a\0b";
    ScriptValue nul = ScriptValue::fromString(withNul, 3);
    EXPECT_EQ(nul.count(), 3u);
    EXPECT_EQ(nul.toString(), std::string(withNul, 3));
    EXPECT_EQ(nul.text()[3], '\0');

    // The malloc'd block is handed over with the true flag. The value frees it, so the test must
    // not free it too. Equal pointers show it was not copied.
    char* block = static_cast<char*>(std::malloc(4));
    std::memcpy(block, "abc", 4);
    ScriptValue adopted = ScriptValue::fromCString(block, true);
    EXPECT_EQ(adopted.text(), block);  // taken over, freed with the value
}

// fromBuffer copies: the pointer differs but the bytes match. count() is the byte length over the
// element size, so 12 bytes of Float32 give 3. typeWord() carries kScriptMade beside the kind.
TEST(ScriptValue, BufferMakersCountElementsAndOwnCopies) {
    float floats[3] = {1, 2, 3};
    ScriptValue v = ScriptValue::fromBuffer(kScriptFloat32Array, floats, sizeof floats);
    EXPECT_EQ(v.typeWord(), kScriptFloat32Array | kScriptMade);
    EXPECT_EQ(v.count(), 3u);
    EXPECT_EQ(v.byteLength(), 12u);
    EXPECT_NE(v.bytes(), reinterpret_cast<uint8_t*>(floats));
    EXPECT_EQ(std::memcmp(v.bytes(), floats, 12), 0);

    // A borrowed buffer keeps the caller's pointer and is marked borrowed. Resetting it leaves the
    // stack array alone.
    ScriptValue borrowed = ScriptValue::borrowedBuffer(kScriptUint8Array, floats, 12);
    EXPECT_TRUE(borrowed.isBorrowed());
    EXPECT_EQ(borrowed.bytes(), reinterpret_cast<uint8_t*>(floats));
    borrowed.reset();  // frees nothing: the stack array stays valid
    EXPECT_EQ(floats[2], 3.0f);

    // A zero length gives no bytes pointer. A kind that is not a buffer, such as kScriptString,
    // yields undefined.
    ScriptValue none = ScriptValue::fromBuffer(kScriptInt32Array, floats, 0);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.bytes(), nullptr);
    EXPECT_EQ(ScriptValue::fromBuffer(kScriptString, floats, 4).tag(), kScriptUndefined);
}

TEST(ScriptValue, ObjectsHoldOneReferenceEach) {
    Counted::destroyed = 0;
    // Each object starts with one reference from new. Every value that holds it adds one.
    auto* a = new Counted;
    auto* b = new Counted;
    {
        ScriptValue one = ScriptValue::fromObject(a);
        EXPECT_EQ(a->refCountForTesting(), 2);
        // The null slot is accepted and adds nothing. With both values alive, a reaches 3 and b
        // reaches 2.
        CoreObject* list[] = {a, nullptr, b};
        ScriptValue array = ScriptValue::fromObjectArray(list, 3);
        EXPECT_EQ(array.typeWord(), 0x170u);
        EXPECT_EQ(a->refCountForTesting(), 3);
        EXPECT_EQ(b->refCountForTesting(), 2);
    }
    // Leaving the scope released every reference the two values took, so both objects are back to
    // 1.
    EXPECT_EQ(a->refCountForTesting(), 1);
    EXPECT_EQ(b->refCountForTesting(), 1);
    // The true flag takes over the existing reference without adding one. Reset then drops a to
    // zero and destroys it.
    ScriptValue handedOver = ScriptValue::fromObject(a, true);  // takes a's only reference
    handedOver.reset();
    EXPECT_EQ(Counted::destroyed, 1);
    // b's reference from new is dropped by hand, which is the second destruction.
    b->release();
    EXPECT_EQ(Counted::destroyed, 2);
}

}  // namespace
}  // namespace velmo
