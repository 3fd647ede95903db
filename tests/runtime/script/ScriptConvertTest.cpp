/*
 * These tests check conversion between native `ScriptValue`s and engine values in both directions:
 * by the value's own type, by a requested type, and with the value words read directly or through
 * the API. The fixture installs the test classes and keeps one `Sprite` with x = 3 for native
 * cases. `seen` publishes a value as the global v and evaluates a check on it. Ownership is
 * checked too: borrowed typed-array bytes alias the script's buffer, owned bytes handed over with
 * `takeScriptValue` become the ArrayBuffer's storage, and long texts and many arguments come
 * through piece ends and collections intact.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScriptTestContext.h"
#include "TestNatives.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/script/TypedArray.h"

namespace velmo::test {
namespace {

class Convert : public ScriptTest {
protected:
    // The base `SetUp` runs first because `installTestClasses` uses `ctx`.
    void SetUp() override {
        ScriptTest::SetUp();
        installTestClasses(ctx);
        sprite = ObjectRef<Sprite>::adopt(new Sprite);
        sprite->x = 3;
    }
    // The sprite reference is dropped before the base fixture tears down.
    void TearDown() override {
        sprite = nullptr;
        ScriptTest::TearDown();
    }
    // Hands the value to scripts as the global v and evaluates a check on it.
    std::string seen(const ScriptValue& value, const char* check) {
        setGlobal("v", scriptValueToJsValue(ctx, value));
        return evalString(check);
    }

    ObjectRef<Sprite> sprite;
};

// Worked cases: negative zero keeps its sign, since 1 / v gives -Infinity. The 6-byte text becomes
// a, U+0000 and a surrogate pair. Name 99 is out of range and gives an empty string. A null entry
// in the object array becomes null. A null buffer with length 0 still gives an empty Int16Array.
TEST_F(Convert, NativeValuesAsScriptValues) {
    float floats[] = {1, 2.5f, -3};
    CoreObject* objects[] = {sprite.get(), nullptr};
    const char textWithNul[] = "a\0\xF0\x9F\x98\x80";  // a, NUL, U+1F600
    struct Case {
        const char* what;
        ScriptValue value;
        const char* check;
        const char* expected;
    } cases[] = {
        {"int", ScriptValue::number(5), "typeof v + ' ' + v", "number 5"},
        {"double", ScriptValue::number(5.5), "v", "5.5"},
        {"negative zero", ScriptValue::number(-0.0), "1 / v", "-Infinity"},
        {"boolean", ScriptValue::boolean(true), "v === true", "true"},
        {"text", ScriptValue::fromString(std::string_view(textWithNul, 6)),
         "v === 'a\\u0000\\u{1F600}'", "true"},
        {"null", ScriptValue::null(), "v === null", "true"},
        {"undefined", ScriptValue(), "v === undefined", "true"},
        {"native", ScriptValue::fromObject(sprite.get()), "v instanceof Sprite && v.getX()", "3"},
        {"name", ScriptValue::name(kScriptNameOnSuccess), "v", "onSuccess"},
        {"name out of range", ScriptValue::name(99), "v === ''", "true"},
        {"raw", ScriptValue::raw(jsValueMakeNumber(ctx, 7)), "v", "7"},
        {"objects", ScriptValue::fromObjectArray(objects, 2),
         "Array.isArray(v) && v.length + ' ' + v[0].getX() + ' ' + v[1]", "2 3 null"},
        {"floats", ScriptValue::fromBuffer(kScriptFloat32Array, floats, sizeof floats),
         "v.constructor.name + ' ' + v.join()", "Float32Array 1,2.5,-3"},
        {"bytes", ScriptValue::fromBuffer(kScriptUint8Array, "\x01\x02", 2),
         "v.constructor.name + ' ' + v.join()", "Uint8Array 1,2"},
        {"buffer", ScriptValue::fromBuffer(kScriptArrayBuffer, "abcd", 4),
         "v.constructor.name + ' ' + v.byteLength", "ArrayBuffer 4"},
        {"no bytes", ScriptValue::fromBuffer(kScriptInt16Array, nullptr, 0),
         "v.constructor.name + ' ' + v.length", "Int16Array 0"},
    };
    // Every case runs twice, with direct value-word access on and then off; failures in the second
    // pass are marked " (api)".
    for (bool direct : {true, false}) {
        setValueWordsDirect(direct);
        for (const Case& c : cases)
            EXPECT_EQ(seen(c.value, c.check), c.expected) << c.what << (direct ? "" : " (api)");
    }
}

// `typeWord` is the tag plus any flag, and `text` is what `ScriptValue::toString` gives.
struct OwnTypeCase {
    const char* script;
    uint32_t typeWord;
    uint32_t count;
    std::string text;  // ScriptValue::toString
};

// Notes on the cases: null reads as `kScriptObject` with the text "null". Numbers print with six
// decimals, and NaN prints as 0.000000. Symbols and BigInts become undefined. 'hé' counts 3, one
// byte for h and two for é. Typed arrays are borrowed, with count 3 for Uint8ClampedArray(3), 2
// for Float64Array(2) and 5 for ArrayBuffer(5), and the clamped array reports as
// `kScriptUint8Array`.
TEST_F(Convert, ScriptValuesByTheirOwnType) {
    eval("var sprite = new Sprite(4);");
    const OwnTypeCase cases[] = {
        {"undefined", kScriptUndefined, 0, "undefined"},
        {"null", kScriptObject, 0, "null"},
        {"true", kScriptBoolean, 0, "true"},
        {"2.5", kScriptNumber, 0, "2.500000"},
        {"NaN", kScriptNumber, 0, "0.000000"},
        {"'h\\u00e9'", kScriptString, 3, "h\xC3\xA9"},
        {"Symbol('s')", kScriptUndefined, 0, "undefined"},
        {"10n", kScriptUndefined, 0, "undefined"},
        {"new Uint8ClampedArray(3)", kScriptUint8Array | kScriptBorrowed, 3, ""},
        {"new Float64Array(2)", kScriptFloat64Array | kScriptBorrowed, 2, ""},
        {"new ArrayBuffer(5)", kScriptArrayBuffer | kScriptBorrowed, 5, ""},
        {"new BigInt64Array(2)", kScriptObject, 0, "[Object]"},  // a kind the bridge doesn't know
        {"({})", kScriptObject, 0, "[Object]"},
        {"sprite", kScriptObject, 0, "[Object]"},
    };
    for (bool direct : {true, false}) {
        setValueWordsDirect(direct);
        for (const OwnTypeCase& c : cases) {
            SCOPED_TRACE(std::string(c.script) + (direct ? "" : " (api)"));
            // The parentheses make a source like {} evaluate as an object literal rather than a
            // block.
            ScriptValue v = jsValueToScriptValue(ctx, eval(std::string("(") + c.script + ")"));
            EXPECT_EQ(v.typeWord(), c.typeWord);
            EXPECT_EQ(v.count(), c.count);
            EXPECT_EQ(v.toString(), c.text);
        }
    }
    // The Sprite made in script converts back to the native `Sprite` itself.
    ScriptValue native = jsValueToScriptValue(ctx, eval("sprite"));
    EXPECT_TRUE(isNativeOf<Sprite>(native.object()));
    EXPECT_EQ(jsValueToScriptValue(ctx, nullptr).tag(), kScriptObject);  // no value reads as null
}

struct RequestedCase {
    uint32_t requested;
    const char* script;
    uint32_t typeWord;
    uint32_t count;
    std::string text;
};

// The value is coerced to the requested type: '3.5' gives 3.5, while 'x' and undefined become NaN
// and print 0.000000. '12' becomes a 2-byte string, and undefined becomes "undefined" with 9
// bytes. A number asked for as an object gives null. A typed array of another kind, or a non-array
// asked for as an object array, gives an empty made value. The unknown requests 7, 8, 0x71, 0x7F
// and 0x89 give undefined.
TEST_F(Convert, ScriptValuesByRequestedType) {
    const RequestedCase cases[] = {
        {kScriptNumber, "'3.5'", kScriptNumber, 0, "3.500000"},
        {kScriptNumber, "'x'", kScriptNumber, 0, "0.000000"},
        {kScriptNumber, "undefined", kScriptNumber, 0, "0.000000"},
        {kScriptBoolean, "'x'", kScriptBoolean, 0, "true"},
        {kScriptBoolean, "0", kScriptBoolean, 0, "false"},
        {kScriptString, "12", kScriptString, 2, "12"},
        {kScriptString, "undefined", kScriptString, 9, "undefined"},
        {kScriptObject, "5", kScriptObject, 0, "null"},
        {kScriptObject, "({})", kScriptObject, 0, "[Object]"},
        {kScriptRaw, "5", kScriptRaw, 0, ""},
        {kScriptObjectArray, "[new Sprite(1), 1, {}]", kScriptObjectArray | kScriptMade, 3, ""},
        {kScriptObjectArray, "5", kScriptObjectArray | kScriptMade, 0, ""},
        {kScriptFloat32Array, "new Float32Array(4)", kScriptFloat32Array | kScriptBorrowed, 4, ""},
        {kScriptFloat32Array, "new Int32Array(4)", kScriptFloat32Array | kScriptMade, 0, ""},
        {kScriptUint8Array, "new Uint8ClampedArray(2)", kScriptUint8Array | kScriptBorrowed, 2, ""},
        {kScriptInt8Array, "new Uint8Array(2)", kScriptInt8Array | kScriptMade, 0, ""},
        {kScriptArrayBuffer, "new ArrayBuffer(3)", kScriptArrayBuffer | kScriptBorrowed, 3, ""},
        {kScriptArrayBuffer, "new Uint8Array(3)", kScriptArrayBuffer | kScriptMade, 0, ""},
        {kScriptUndefined, "5", kScriptUndefined, 0, "undefined"},
        {7, "5", kScriptUndefined, 0, "undefined"},
        {8, "5", kScriptUndefined, 0, "undefined"},
        {0x71, "[]", kScriptUndefined, 0, "undefined"},
        {0x7F, "[]", kScriptUndefined, 0, "undefined"},
        {0x89, "new Uint8Array(1)", kScriptUndefined, 0, "undefined"},
    };
    for (const RequestedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.requested) + " " + c.script);
        ScriptValue v = jsValueToScriptValueAs(ctx, c.requested, eval(std::string("(") + c.script + ")"));
        EXPECT_EQ(v.typeWord(), c.typeWord);
        EXPECT_EQ(v.count(), c.count);
        EXPECT_EQ(v.toString(), c.text);
        // An empty made typed value carries no byte pointer at all.
        if (isTypedTag(v.tag()) && v.count() == 0) {
            EXPECT_EQ(v.bytes(), nullptr);
        }
    }
    // In an object array, a non-object element becomes null and a plain script object is wrapped
    // in a `ScriptObjectHolder`.
    ScriptValue list = jsValueToScriptValueAs(ctx, kScriptObjectArray, eval("[new Sprite(1), 1, {}]"));
    EXPECT_TRUE(isNativeOf<Sprite>(list.objects()[0]));
    EXPECT_EQ(list.objects()[1], nullptr);
    EXPECT_TRUE(isNativeOf<ScriptObjectHolder>(list.objects()[2]));
}

// Borrowed bytes are valid only during a call: converting them back to script must copy, or the
// new array would outlive the buffer it points into.
// A large text (a reply's body) reaches scripts whole however its pieces are cut: a sequence
// across a piece's end, bytes that are no UTF-8 there, NUL bytes. The string is the one that
// decoding the text whole gives, whether made from the caller's bytes or from a value that
// hands its block over.
TEST_F(Convert, LargeTextReachesScriptsWholeAcrossItsPieces) {
    struct Case {
        const char* name;
        std::string around;  // placed to start one byte before each piece's end
    };
    const Case cases[] = {
        {"ASCII", "xyz"},
        {"a two-byte sequence", "\xC3\xA9"},
        {"a three-byte sequence", "\xE4\xB8\xAD"},
        {"a four-byte sequence (a surrogate pair)", "\xF0\x9F\x98\x80"},
        {"a byte that is no UTF-8", "\xFF"},
        {"a sequence cut short", "\xE4\xB8" "a"},
        {"lone continuation bytes", "\x80\x80\x80\x80\x80"},
        {"NUL", std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        // The length is one and a half times the large-text size measured in pieces, so the last
        // piece is partial.
        std::string text(kLargeTextBytes + kTextPieceBytes / 2, 'a');
        // At every piece end the pattern starts one byte early. For example, the two-byte sequence
        // puts its lead byte last in one piece and its continuation byte first in the next.
        for (size_t end = kTextPieceBytes; end < text.size(); end += kTextPieceBytes)
            text.replace(end - 1, c.around.size(), c.around);
        size_t count = 0;
        // The expected units come from decoding the whole text at once; `utf8ToUtf16` hands back
        // an array freed with `delete[]`.
        uint16_t* units = utf8ToUtf16(text.data(), int64_t(text.size()), &count);
        std::u16string expected(reinterpret_cast<const char16_t*>(units), count);
        delete[] units;
        // Copying leaves the value as it was, while handing it over leaves it undefined, as the
        // check on the next line shows.
        for (bool handedOver : {false, true}) {
            ScriptValue value = ScriptValue::fromString(text);
            JSValueRef made = handedOver ? takeScriptValue(ctx, value) : scriptValueToJsValue(ctx, value);
            EXPECT_EQ(value.isUndefined(), handedOver) << c.name;
            JsString string(JSValueToStringCopy(ctx, made, nullptr));
            std::u16string seen(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string.get())),
                                JSStringGetLength(string.get()));
            EXPECT_TRUE(seen == expected) << c.name << (handedOver ? ", handed over" : ", copied") << ": "
                                          << seen.size() << " units, " << expected.size() << " expected";
        }
    }
}

// Bytes a value owns become the ArrayBuffer's own when the value is handed over: the script's
// buffer is the very block, with no copy beside it; a const value still gives a copy.
TEST_F(Convert, HandedOverBytesBecomeTheArrayBuffersOwn) {
    for (uint32_t tag : {uint32_t(kScriptArrayBuffer), uint32_t(kScriptUint8Array)}) {
        auto* block = static_cast<uint8_t*>(std::malloc(64));
        std::memset(block, 7, 64);
        // The final true makes the value own the malloc'd block; the test never frees it, since
        // the taken ArrayBuffer holds it afterwards.
        ScriptValue value = ScriptValue::fromBuffer(tag, block, 64, true);
        // The copy is made first, because `takeScriptValue` empties the value. The copy gets new
        // bytes, while the taken buffer's bytes are the block itself.
        JSValueRef copied = scriptValueToJsValue(ctx, value);
        JSValueRef taken = takeScriptValue(ctx, value);
        EXPECT_TRUE(value.isUndefined()) << tag;
        TypedArrayBytes copy = readTypedArrayBytes(ctx, copied, scriptTagTypedArrayKind(tag));
        TypedArrayBytes own = readTypedArrayBytes(ctx, taken, scriptTagTypedArrayKind(tag));
        EXPECT_NE(copy.bytes, block) << tag;
        EXPECT_EQ(own.bytes, block) << tag;
        EXPECT_EQ(own.byteLength, 64u) << tag;
    }
    // Nothing to own: an empty buffer, and a borrowed value is copied as before.
    ScriptValue empty = ScriptValue::fromBuffer(kScriptArrayBuffer, nullptr, 0);
    // Handing over an empty value still gives a valid ArrayBuffer of length 0.
    EXPECT_EQ(readTypedArrayBytes(ctx, takeScriptValue(ctx, empty), kTypedArrayBuffer).byteLength, 0u);
}

// Borrowed bytes point into the script's array, so writing 9 shows in `original`. Converting the
// value back gives a separate array: setting v[0] = 5 leaves `original` at 9,2,3. `reset` on a
// borrowed value leaves the script's storage alone.
TEST_F(Convert, BorrowedBytesGoBackToScriptAsACopy) {
    eval("var original = new Uint8Array([1, 2, 3]);");
    ScriptValue borrowed = jsValueToScriptValue(ctx, eval("original"));
    ASSERT_TRUE(borrowed.isBorrowed());
    borrowed.bytes()[0] = 9;  // in place
    EXPECT_EQ(evalString("original[0]"), "9");
    EXPECT_EQ(seen(borrowed, "v[0] = 5, original.join() + ' ' + v.join()"), "9,2,3 5,2,3");
    borrowed.reset();  // frees nothing
    EXPECT_EQ(evalString("original.join()"), "9,2,3");
}

// Up to 8 argument words sit on the stack; more live in a heap block, each protected there.
// Every later conversion allocates strings, so a collection may run while earlier ones wait.
TEST_F(Convert, ManyArgumentsSurviveCollectionsWhileTheyAreConverted) {
    // With 12 arguments there are more than 8 words, so they go in the heap block. Each text is
    // distinct, and about 75 bytes long, so it has to be allocated.
    constexpr int kArgs = 12;
    eval("var join = function () { return Array.prototype.join.call(arguments, '|'); };");
    std::string expected;
    ScriptValue args[kArgs];
    for (int i = 0; i < kArgs; ++i) {
        std::string text = "argument-" + std::to_string(i) + std::string(64, 'a' + i);
        args[i] = ScriptValue::fromString(text);
        expected += (i ? "|" : "") + text;
    }
    JsValueArray argv(ctx, kArgs);
    for (int i = 0; i < kArgs; ++i) {
        argv.set(i, args[i]);
        // The garbage and the forced collection come after every `set`, so any argument word
        // already converted but not protected would be collected before the call.
        eval("var garbage = []; for (var k = 0; k < 2000; ++k) garbage.push('g' + k + 'x'.repeat(k % 50));");
        collect();
    }
    JSObjectRef join = JSValueToObject(ctx, eval("join"), nullptr);
    // `join` is called with a null `this` over all 12 words and must return the texts in order.
    JSValueRef result = JSObjectCallAsFunction(ctx, join, nullptr, argv.size(), argv.data(), nullptr);
    EXPECT_EQ(jsValueToUtf8(ctx, result), expected);

    // The same through a call by name on a native's script object.
    getScriptObject(ctx, sprite.get());
    // Putting `join` on the prototype makes joinAll reachable by name from the sprite's script
    // object.
    eval("Sprite.prototype.joinAll = join;");
    ScriptValue joined = callScriptMethod(sprite.get(), kScriptString, "joinAll", kArgs, args);
    EXPECT_EQ(joined.toString(), expected);
}

}  // namespace
}  // namespace velmo::test
