/*
 * Tests the typed array helpers against a live context. typedArrayType reports the engine's kind
 * code. TypedArrayView::fromValue wraps script arrays, ArrayBuffers and DataViews in place. A
 * DataView whose window does not fit inside its buffer, or whose buffer is detached, gives no
 * bytes. makeTypedArray builds script arrays that borrow or copy native memory. The Float32 and
 * Int32 readers convert plain arrays into owned buffers. A writable view of a plain array writes
 * its bytes back when it is destroyed or replaced.
 */
#include <cstring>
#include <string>

#include "ScriptTestContext.h"
#include "runtime/script/TypedArray.h"

namespace velmo::test {
namespace {

using TypedArrays = ScriptTest;

// One row: the script, the engine's kind code, the view kind, and the byte length expected for
// three elements.
struct KindCase {
    const char* script;
    uint32_t engineKind;
    TypedArrayView::Kind viewKind;
    uint64_t byteLength;
};

TEST_F(TypedArrays, KindsAndViewsInPlace) {
    // Uint8ClampedArray has its own engine code (4) but maps to the kUint8 view. The subarray
    // covers three Float32 elements: 3 × 4 = 12 bytes.
    const KindCase cases[] = {
        {"new Int8Array(3)", 0, TypedArrayView::kInt8, 3},
        {"new Int16Array(3)", 1, TypedArrayView::kInt16, 6},
        {"new Int32Array(3)", 2, TypedArrayView::kInt32, 12},
        {"new Uint8Array(3)", 3, TypedArrayView::kUint8, 3},
        {"new Uint8ClampedArray(3)", 4, TypedArrayView::kUint8, 3},
        {"new Uint16Array(3)", 5, TypedArrayView::kUint16, 6},
        {"new Uint32Array(3)", 6, TypedArrayView::kUint32, 12},
        {"new Float32Array(3)", 7, TypedArrayView::kFloat32, 12},
        {"new Float64Array(3)", 8, TypedArrayView::kFloat64, 24},
        {"new ArrayBuffer(3)", 9, TypedArrayView::kArrayBuffer, 3},
        {"new Float32Array(8).subarray(2, 5)", 7, TypedArrayView::kFloat32, 12},
        // Kinds newer than the runtime's tables are no typed array.
        {"new BigInt64Array(3)", kTypedArrayNone, TypedArrayView::kNone, 0},
        {"new BigUint64Array(3)", kTypedArrayNone, TypedArrayView::kNone, 0},
        // A DataView is bytes without an element type, though no typed array to the engine.
        {"new DataView(new ArrayBuffer(8), 2, 3)", kTypedArrayNone, TypedArrayView::kDataView, 3},
        {"[1, 2, 3]", kTypedArrayNone, TypedArrayView::kNone, 0},
        {"'bytes'", kTypedArrayNone, TypedArrayView::kNone, 0},
        {"null", kTypedArrayNone, TypedArrayView::kNone, 0},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Each row is stored in the global a so the read-back script below can reach it.
        eval(std::string("var a = ") + c.script + ";");
        JSValueRef value = eval("a");
        EXPECT_EQ(typedArrayType(ctx, value), c.engineKind);
        TypedArrayView view = TypedArrayView::fromValue(ctx, value);
        EXPECT_EQ(view.kind(), c.viewKind);
        EXPECT_EQ(view.byteLength(), c.byteLength);
        EXPECT_FALSE(view.owned());
        // Rows with no bytes have nothing to write into.
        if (c.byteLength == 0)
            continue;
        // In place: a native write is what the script reads back.
        static_cast<uint8_t*>(view.data())[0] = 0x2A;
        // Reads the first byte through a fresh Uint8Array over the same memory. Typed arrays and
        // DataViews supply buffer and byteOffset. A bare ArrayBuffer has no buffer property, so it
        // is used itself at offset 0. 0x2A is 42.
        EXPECT_EQ(evalString("new Uint8Array(a.buffer || a, a.byteOffset || 0)[0]"), "42");
    }
    // A null value reference is also reported as no typed array.
    EXPECT_EQ(typedArrayType(ctx, nullptr), kTypedArrayNone);
}

TEST_F(TypedArrays, SubarraysStartAtTheirByteOffset) {
    // subarray(2) of four bytes covers the last two, so the view starts at 30. Its data pointer is
    // the buffer's base plus 2.
    eval("var whole = new Uint8Array([10, 20, 30, 40]); var part = whole.subarray(2);");
    TypedArrayView view = TypedArrayView::fromValue(ctx, eval("part"));
    ASSERT_EQ(view.byteLength(), 2u);
    EXPECT_EQ(view.as<uint8_t>()[0], 30);
    TypedArrayBytes buffer = readTypedArrayBytes(ctx, eval("whole.buffer"), kTypedArrayBuffer);
    EXPECT_EQ(static_cast<uint8_t*>(buffer.bytes) + 2, view.data());
}

// The window a DataView gives must lie inside its buffer: one whose accessors a script replaced
// or whose buffer was detached gives no bytes.
TEST_F(TypedArrays, ADataViewGivesOnlyItsOwnBytes) {
    // Each script yields a DataView, or an object built on its prototype, that must give null data
    // and length 0. The cases are: no DataView internals, a byteLength forged past the 4-byte
    // buffer, a negative or NaN byteOffset, a buffer getter that throws, and a buffer detached by
    // transfer().
    const char* const refused[] = {
        "Object.create(DataView.prototype)",
        "(function () { var v = new DataView(new ArrayBuffer(4));"
        "  Object.defineProperty(v, 'byteLength', { value: 4096 }); return v; })()",
        "(function () { var v = new DataView(new ArrayBuffer(4));"
        "  Object.defineProperty(v, 'byteOffset', { value: -1 }); return v; })()",
        "(function () { var v = new DataView(new ArrayBuffer(4));"
        "  Object.defineProperty(v, 'byteOffset', { value: NaN }); return v; })()",
        "(function () { var v = new DataView(new ArrayBuffer(4));"
        "  Object.defineProperty(v, 'buffer', { get() { throw 1; } }); return v; })()",
        "(function () { var b = new ArrayBuffer(4), v = new DataView(b); b.transfer(); return v; })()",
    };
    for (const char* script : refused) {
        TypedArrayView view = TypedArrayView::fromValue(ctx, eval(script));
        EXPECT_EQ(view.data(), nullptr) << script;
        EXPECT_EQ(view.byteLength(), 0u) << script;
    }
    // An offset equal to the buffer's length is a valid empty window. It keeps the DataView kind
    // with length 0 and is not refused.
    eval("var whole = new ArrayBuffer(8); var v = new DataView(whole, 8);");
    TypedArrayView empty = TypedArrayView::fromValue(ctx, eval("v"));
    EXPECT_EQ(empty.kind(), TypedArrayView::kDataView);
    EXPECT_EQ(empty.byteLength(), 0u);
}

TEST_F(TypedArrays, ADetachedBufferReadsAsEmpty) {
    // transfer() detaches b, so the array over it has no bytes left.
    eval("var b = new ArrayBuffer(8); var d = new Uint8Array(b); b.transfer();");
    TypedArrayView view = TypedArrayView::fromValue(ctx, eval("d"));
    EXPECT_EQ(view.data(), nullptr);
    EXPECT_EQ(view.byteLength(), 0u);
}

TEST_F(TypedArrays, MadeArraysBorrowOrCopy) {
    uint8_t native[4] = {1, 2, 3, 4};
    // The true flag borrows native, so script writes land in it. The false flag copies, so later
    // native writes stay invisible to the copy.
    setGlobal("borrowed", makeTypedArray(ctx, kJSTypedArrayTypeUint8Array, native, 4, true));
    setGlobal("copied", makeTypedArray(ctx, kJSTypedArrayTypeUint8Array, native, 4, false));
    // The size given is in bytes: 4 bytes make one Float32 element, so floats.length is 1.
    setGlobal("floats", makeTypedArray(ctx, kJSTypedArrayTypeFloat32Array, native, 4, false));
    setGlobal("buffer", makeTypedArray(ctx, kTypedArrayBuffer, native, 4, false));
    // A null pointer with length 0 still makes a real, empty Int16Array.
    setGlobal("empty", makeTypedArray(ctx, kJSTypedArrayTypeInt16Array, nullptr, 0, false));
    eval("borrowed[0] = 9; copied[1] = 8;");
    EXPECT_EQ(native[0], 9);  // the script wrote into native memory
    EXPECT_EQ(native[1], 2);  // the copy is its own
    native[3] = 7;
    EXPECT_EQ(evalString("borrowed[3] + ' ' + copied[3]"), "7 4");
    EXPECT_EQ(evalString("floats.length + ' ' + (buffer instanceof ArrayBuffer) + ' ' + buffer.byteLength"),
              "1 true 4");
    EXPECT_EQ(evalString("empty.constructor.name + ' ' + empty.length"), "Int16Array 0");
    // kTypedArrayNone makes no array and returns nullptr.
    EXPECT_EQ(makeTypedArray(ctx, kTypedArrayNone, native, 4, false), nullptr);
    // Dropping the only script reference and collecting lets the engine finalize the borrowed
    // array. The stack array must still hold the script's earlier write afterward.
    eval("borrowed = null;");
    collect();  // the borrowed array must not free native memory
    EXPECT_EQ(native[0], 9);
}

TEST_F(TypedArrays, NumberListsFromPlainArrays) {
    // Plain arrays are converted element by element into an owned buffer. The string 'x' becomes
    // 0.0f, not NaN.
    TypedArrayView floats = TypedArrayView::fromFloat32Array(ctx, eval("[1, 'x', 2.5]"));
    ASSERT_EQ(floats.count(), 3u);
    EXPECT_TRUE(floats.owned());
    EXPECT_EQ(floats.as<float>()[0], 1.0f);
    EXPECT_EQ(floats.as<float>()[1], 0.0f);
    EXPECT_EQ(floats.as<float>()[2], 2.5f);

    // Int32 conversion truncates toward zero: 1.9 gives 1 and -1.9 gives -1. NaN gives 0, and the
    // string '7' is parsed as 7.
    TypedArrayView ints = TypedArrayView::fromInt32Array(ctx, eval("[1.9, -1.9, NaN, '7']"));
    ASSERT_EQ(ints.count(), 4u);
    EXPECT_EQ(ints.as<int32_t>()[0], 1);
    EXPECT_EQ(ints.as<int32_t>()[1], -1);
    EXPECT_EQ(ints.as<int32_t>()[2], 0);
    EXPECT_EQ(ints.as<int32_t>()[3], 7);

    // A typed array of the other element type is not converted. The view keeps the requested kind
    // but is empty. An array-like object and an empty array are empty too.
    TypedArrayView wrongKind = TypedArrayView::fromFloat32Array(ctx, eval("new Int32Array(2)"));
    EXPECT_EQ(wrongKind.kind(), TypedArrayView::kFloat32);
    EXPECT_TRUE(wrongKind.empty());
    EXPECT_TRUE(TypedArrayView::fromInt32Array(ctx, eval("new Float32Array(2)")).empty());
    EXPECT_TRUE(TypedArrayView::fromInt32Array(ctx, eval("({length: 2})")).empty());
    EXPECT_TRUE(TypedArrayView::fromFloat32Array(ctx, eval("[]")).empty());

    // A typed array of the matching type is wrapped in place rather than copied.
    TypedArrayView inPlace = TypedArrayView::fromInt32Array(ctx, eval("new Int32Array([5, 6])"));
    EXPECT_FALSE(inPlace.owned());
    EXPECT_EQ(inPlace.as<int32_t>()[1], 6);
}

// fromUint8ArrayForWrite on a plain array gives a zeroed buffer of the array's length without
// reading its contents. The script sees nothing until the view is destroyed. Then every element is
// written back, so the untouched 7s become 0.
TEST_F(TypedArrays, WritableBytesOfAPlainArrayAreWrittenBackWhenTheViewGoes) {
    eval("var pixels = [7, 7, 7];");
    {
        TypedArrayView view = TypedArrayView::fromUint8ArrayForWrite(ctx, eval("pixels"));
        ASSERT_EQ(view.byteLength(), 3u);
        EXPECT_EQ(view.as<uint8_t>()[0], 0);  // contents not read
        view.as<uint8_t>()[1] = 200;
        EXPECT_EQ(evalString("pixels.join()"), "7,7,7");
    }
    EXPECT_EQ(evalString("pixels.join()"), "0,200,0");
    TypedArrayView moved;
    {
        TypedArrayView view = TypedArrayView::fromUint8ArrayForWrite(ctx, eval("pixels"));
        view.as<uint8_t>()[2] = 1;
        // The move carries the pending write-back with it. The emptied view writes nothing when it
        // dies, so pixels change only when moved is replaced.
        moved = std::move(view);  // the write-back goes with the data
    }
    EXPECT_EQ(evalString("pixels.join()"), "0,200,0");
    moved = TypedArrayView();
    EXPECT_EQ(evalString("pixels.join()"), "0,0,1");
}

}  // namespace
}  // namespace velmo::test
