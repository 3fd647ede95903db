// The handler invokers and the array makers the systems share.

#include <gtest/gtest.h>

#include "ScriptTestContext.h"
#include "runtime/script/ScriptCallbacks.h"
#include "runtime/script/ScriptHolder.h"
#include "TestNatives.h"

namespace velmo::test {
namespace {

using ScriptCallbacks = ScriptTest;

// The invokers look the handler up by name on the holder's script object and call it with `this`
// bound to that object and one argument. In this trace the `string_view` keeps its NUL, so the
// third entry is a, NUL, b. A null C string and a null object both arrive as null (typeof object).
// The value 1 << 40 arrives exactly as 1099511627776. The onError call pushes nothing because that
// property is a string, and the null holder pushes nothing either.
TEST_F(ScriptCallbacks, InvokersCallTheNamedHandlerWithOneArgument) {
    JSValueRef target = eval(R"(var got = []; ({
        onSuccess: function (x) { got.push(this === target ? 'this' : 'other', typeof x, x === null ? 'null' : String(x)); },
        onError: 'not a function',
    }))");
    setGlobal("target", target);
    ObjectRef<CoreObject> holder = ObjectRef<CoreObject>::adopt(toCoreObject(ctx, target));
    invokeJsCallbackString(holder.get(), kScriptNameOnSuccess, std::string_view("a\0b", 3));
    invokeJsCallbackCString(holder.get(), kScriptNameOnSuccess, nullptr);
    invokeJsCallbackInt64(holder.get(), kScriptNameOnSuccess, int64_t(1) << 40);
    invokeJsCallbackBool(holder.get(), kScriptNameOnSuccess, false);
    invokeJsCallbackObject(holder.get(), kScriptNameOnSuccess, nullptr);
    invokeJsCallbackBool(holder.get(), kScriptNameOnError, true);  // not a function: nothing
    // A null holder adds nothing to `got` and does not fail.
    invokeJsCallbackBool(nullptr, kScriptNameOnSuccess, true);
    std::string expected = "this|string|a";
    expected.push_back('\0');
    expected += "b|this|object|null|this|number|1099511627776|this|boolean|false|this|object|null";
    EXPECT_EQ(evalString("got.join('|')"), expected);
}

TEST_F(ScriptCallbacks, StringArraysKeepOrderAndTheirBytes) {
    // An empty list still gives a real array of length 0, and the third string keeps its embedded
    // NUL, so its length is 3.
    setGlobal("none", makeJsStringArray(ctx, {}));
    setGlobal("some", makeJsStringArray(ctx, {"b", "", std::string("n\0l", 3)}));
    EXPECT_EQ(evalString("[Array.isArray(none), none.length, some.length, some[0], some[1] === '', some[2].length].join()"),
              "true,0,3,b,true,3");
}

// Each object is followed by its id, so 50 objects give 100 entries: the object sits at index 2i
// and its id at 2i+1. The ids 1000 to 1049 put 1000 at index 1 and 1049 at index 99.
TEST_F(ScriptCallbacks, ObjectIdArraysPairEachObjectWithItsIdAndTakeOverTheReferences) {
    constexpr uint32_t kCount = 50;
    std::vector<CoreObject*> objects;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kCount; ++i) {
        objects.push_back(new Sprite());  // one reference each, handed over
        objects.back()->retain();            // and one the test keeps to look at
        ids.push_back(1000 + i);
    }
    setGlobal("pairs", makeJsObjectIdArray(ctx, kCount, objects.data(), ids.data()));
    EXPECT_EQ(evalString("pairs.length"), "100");
    EXPECT_EQ(evalString("[typeof pairs[0], pairs[1], typeof pairs[98], pairs[99]].join()"), "object,1000,object,1049");
    for (uint32_t i = 0; i < kCount; ++i) {
        // The entry at 2i is the native's own script object, not a second wrapper.
        EXPECT_EQ(JSValueToObject(ctx, eval("pairs[" + std::to_string(2 * i) + "]"), nullptr), objects[i]->scriptObject());
        // The test's own, the script object's and the hand-out's: the handed-over one is gone.
        EXPECT_EQ(objects[i]->refCountForTesting(), 3);
        // Drops the reference retained in the first loop.
        objects[i]->release();
    }
}

}  // namespace
}  // namespace velmo::test
