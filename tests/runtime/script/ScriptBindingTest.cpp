/*
 * Tests the binding rules between script and the native test classes: how each argument type
 * converts, which this values and native arguments a bound function accepts, how results,
 * properties, constructors and typed arrays behave, and that each context gets its own prototypes.
 * SetUp makes two script-built sprites and hands out a natively made AnimatedSprite and Label,
 * which TearDown releases. Tests run scripts through expectAll, which compares the string form of
 * each completion value and names the failing script.
 */
#include "ScriptTestContext.h"
#include "TestNatives.h"

namespace velmo::test {
namespace {

class ScriptBinding : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installTestClasses(ctx);
        eval("var s = new Sprite(1.5); var s2 = new Sprite(2);");
        // Made natively, holding the one reference that TearDown releases, while script objects
        // are handed out for them below.
        animated = new AnimatedSprite;
        label = new Label;
        setGlobal("animated", getScriptObject(ctx, animated));
        setGlobal("label", getScriptObject(ctx, label));
    }
    void TearDown() override {
        animated->release();
        label->release();
        ScriptTest::TearDown();
    }

    struct Case {
        const char* script;
        const char* expected;  // String() of the script's completion value
    };
    // Every case runs even after a failure, because EXPECT_EQ does not stop the loop.
    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(evalString(c.script), c.expected) << c.script;
    }

    AnimatedSprite* animated = nullptr;
    Label* label = nullptr;
};

// describe joins its seven converted arguments with "|". For example, -1 as uint32 wraps to
// 4294967295, 2**31 as int32 wraps to -2147483648, NaN becomes 0, and a toString that throws
// leaves an empty string.
TEST_F(ScriptBinding, ArgumentsFollowTheAdapterRules) {
    // string | int32 | uint32 | bool | double | float | int64
    expectAll({
        {"s.describe()", "undefined|0|0|0|0|0|0"},
        {"s.describe('a', 1.9, -1, 1, NaN, 0.1, 2**40 + 0.5)", "a|1|4294967295|1|0|0.1|1099511627776"},
        {"s.describe(null, -1.9, 4294967295, 'x', '2.5', NaN, -1.5)", "null|-1|4294967295|1|2.5|0|-1"},
        {"s.describe(undefined, 2**31, 2**32 + 3, 0, undefined, 1e40, NaN)",
         "undefined|-2147483648|3|0|0|inf|0"},
        {"s.describe({}, '7', true, '', null, -0, 1e300)",
         "[object Object]|7|1|0|0|-0|9223372036854775807"},
        {"s.describe({toString() { throw 1; }})", "|0|0|0|0|0|0"},
    });
}

// The length 5 counts UTF-16 units: a, NUL, b and the two halves of U+1F600, so nothing was cut at
// the NUL.
TEST_F(ScriptBinding, StringsKeepNulAndNonBmpCharacters) {
    expectAll({
        {"s.echo('a\\u0000b\\u{1F600}') === 'a\\u0000b\\u{1F600}'", "true"},
        {"s.echo('a\\u0000b\\u{1F600}').length", "5"},
        {"s.echo('\\u00e9\\u4e16\\u{10FFFF}') === '\\u00e9\\u4e16\\u{10FFFF}'", "true"},
        {"s.echo('')", ""},
        // A high surrogate without its low half cannot be written as UTF-8: it is dropped.
        {"s.echo('\\uD800x')", "x"},
        {"s.echo('a\\uDC00b')", "ab"},
    });
}

// A wrong this gives undefined rather than a throw; a subclass instance passes as a Sprite, but
// not the reverse.
TEST_F(ScriptBinding, ThisMustCarryANativeOfTheBoundClass) {
    expectAll({
        {"s.getX()", "1.5"},
        {"Sprite.prototype.getX.call(label)", "undefined"},
        {"Sprite.prototype.getX.call({})", "undefined"},
        {"Sprite.prototype.area.call(label, 2)", "undefined"},
        {"animated.getX()", "0"},  // a subclass passes
        {"AnimatedSprite.prototype.frames.call(animated)", "12"},
        {"AnimatedSprite.prototype.frames.call(s)", "undefined"},
        {"Label.prototype.text.call(animated)", "undefined"},
        {"label.text()", "label"},
    });
}

// acceptsSprite is true only for Sprite natives and their subclasses. kindOf gives null for no
// argument or a number, a holder kind for plain objects and functions, and the class name for
// natives.
TEST_F(ScriptBinding, NativeArgumentsOfTheWrongClassAreRefused) {
    expectAll({
        {"s.acceptsSprite(s2)", "true"},
        {"s.acceptsSprite(animated)", "true"},
        {"s.acceptsSprite(label)", "false"},
        {"s.acceptsSprite({})", "false"},
        {"s.acceptsSprite(5)", "false"},
        {"s.acceptsSprite('s')", "false"},
        {"s.acceptsSprite()", "false"},
        {"s.kindOf()", "null"},
        {"s.kindOf(5)", "null"},
        {"s.kindOf({})", "object holder"},
        {"s.kindOf(function() {})", "function holder"},
        {"s.kindOf(label)", "Label"},
        {"s.kindOf(animated)", "AnimatedSprite"},
    });
}

// With width set to 4, area(2.5) gives 10 and widthPlus(3) gives 7. echo returns a native or a
// plain object as the same script object it was given.
TEST_F(ScriptBinding, ResultsConvertByType) {
    expectAll({
        {"s.self() === s", "true"},
        {"s.makeChild() instanceof Sprite", "true"},
        {"s.makeChild() !== s.makeChild()", "true"},
        {"s.countArgs(1, 2, 3)", "3"},
        {"s.nop()", "undefined"},
        {"(s.width = 4, s.area(2.5))", "10"},
        {"s.widthPlus(3)", "7"},
        {"s.echo(undefined)", "undefined"},
        {"s.echo(null)", "null"},
        {"s.echo(true)", "true"},
        {"s.echo(NaN)", "0"},
        {"s.echo(s) === s", "true"},
        {"var o = {}; s.echo(o) === o", "true"},
        {"plain.version()", "1.1.2"},
        {"plain.add(1, 2)", "3"},
        {"plain.add.call(null, 1)", "1"},
    });
}

// The setter truncates 7.9 to 7 and turns 'x' into 0; x has no setter, so the assignment leaves
// 1.5.
TEST_F(ScriptBinding, GettersAndSetters) {
    expectAll({
        {"(s.width = 7.9, s.width)", "7"},
        {"(s.width = 'x', s.width)", "0"},
        {"(s.x = 99, s.x)", "1.5"},  // no setter: read-only
        {"Object.getPrototypeOf(s) === Sprite.prototype", "true"},
    });
}

TEST_F(ScriptBinding, ConstructorsAttachOrRefuse) {
    expectAll({
        {"new Sprite(3).getX()", "3"},
        {"new Sprite() instanceof Sprite", "true"},
        {"animated instanceof Sprite", "true"},
    });
    // Label cannot be constructed by scripts, so new throws, and the thrown value is a string, not
    // an Error object.
    JSValueRef thrown = evalThrowing("new Label()");
    EXPECT_EQ(JSValueGetType(ctx, thrown), kJSTypeString);
    EXPECT_EQ(jsValueToUtf8(ctx, thrown), "TypeError: function is not a constructor");
}

// sum reads only the view's own bytes: the subarray from index 2 gives 30 + 40 = 70, and a Uint16
// holding 257 is read as two bytes, 1 + 1 = 2. fill writes counting up from its value, so u (bytes
// 1 and 2 of a 4-byte buffer) gets 7 and 8, while an Int8Array is left untouched.
TEST_F(ScriptBinding, TypedArgumentsAreReadAndWrittenInPlace) {
    expectAll({
        {"s.sum(new Uint8Array([1, 2, 3]))", "6"},
        {"s.sum(new Uint8Array([10, 20, 30, 40]).subarray(2))", "70"},
        {"s.sum(new Uint8Array([1, 2]).buffer)", "3"},
        {"s.sum(new Uint16Array([257]))", "2"},
        {"s.sum([1, 2])", "0"},
        {"s.sum()", "0"},
        {"var p = [9, 9, 9]; s.fill(p, 5); p.join()", "5,6,7"},
        {"var c = new Uint8ClampedArray(2); s.fill(c, 1); c.join()", "1,2"},
        {"var u = new Uint8Array(4).subarray(1, 3); s.fill(u, 7); u.buffer.byteLength + ':' + "
         "new Uint8Array(u.buffer).join()",
         "4:0,7,8,0"},
        {"var i = new Int8Array(1); s.fill(i, 1); i[0]", "0"},
        {"s.sumFloats([1, 'x', 2.5])", "3.5"},
        {"s.sumFloats(new Float32Array([1, 2]))", "3"},
        {"s.sumFloats(new Int32Array([1, 2]))", "0"},
    });
}


// Functions and values live on one plain prototype per class, which scripts read, extend and
// replace as any prototype; every way of reaching a bound function with a wrong "this" does
// nothing, and the engine objects that carry no native (constructors, accessor functions) are
// never taken for one.
TEST_F(ScriptBinding, MembersLiveOnTheClassPrototype) {
    expectAll({
        {"s.getX === s2.getX && !s.hasOwnProperty('getX') && 'getX' in s", "true"},
        {"Object.getPrototypeOf(s.makeChild()) === Sprite.prototype", "true"},
        {"Object.getPrototypeOf(AnimatedSprite.prototype) === Sprite.prototype", "true"},
        {"var names = []; for (var n in s) names.push(n);"
         " names.indexOf('getX') >= 0 && names.indexOf('width') >= 0",
         "true"},
        {"(function () { 'use strict'; s.x = 5; return s.x; })()", "1.5"},
        {"Sprite.prototype.x", "undefined"},
        {"Object.getOwnPropertyDescriptor(Sprite.prototype, 'width').get.call({})", "undefined"},
        {"Object.getOwnPropertyDescriptor(Sprite.prototype, 'width').set.call(label, 3); s.width",
         "0"},
        {"Sprite.prototype.getX.call(undefined)", "undefined"},
        {"Sprite.prototype.getX.call(5)", "undefined"},
        {"Sprite.prototype.getX.call(Sprite)", "undefined"},
        {"s.acceptsSprite(Sprite)", "false"},
        {"s.kindOf(Sprite)", "object holder"},
        {"s.kindOf(Object.getOwnPropertyDescriptor(Sprite.prototype, 'width').get)",
         "function holder"},
        {"typeof Sprite", "object"},
    });
    // Replacing the prototype function changes every instance, the subclass included, because no
    // instance holds its own copy.
    EXPECT_EQ(evalString("Sprite.prototype.getX = function () { return 'replaced'; };"
                         " s.getX() + ' ' + s2.getX() + ' ' + animated.getX()"),
              "replaced replaced replaced");
}

TEST_F(ScriptBinding, InstanceofFollowsThePrototypeChain) {
    expectAll({
        {"label instanceof Sprite", "false"},
        {"({}) instanceof Sprite", "false"},
        {"5 instanceof Sprite", "false"},
        {"Object.create(Sprite.prototype) instanceof Sprite", "true"},
        {"animated instanceof AnimatedSprite && !(s instanceof AnimatedSprite)", "true"},
    });
}

// Each context has its own prototypes, and a context made after another has gone (possibly at
// the same address) makes its own instead of finding the old ones.
TEST_F(ScriptBinding, EveryContextGetsItsOwnPrototypes) {
    // The main context's prototype is kept so each new context's prototype can be compared with
    // it.
    JSValueRef first = eval("Sprite.prototype");
    for (int i = 0; i < 3; ++i) {
        JSGlobalContextRef other = JSGlobalContextCreate(nullptr);
        installTestClasses(other);
        JsString source("var t = new Sprite(4); t.width = 3; [t.getX(), t.width, t instanceof Sprite]"
                        ".join()");
        JSValueRef exception = nullptr;
        JSValueRef result = JSEvaluateScript(other, source.get(), nullptr, nullptr, 1, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(jsValueToUtf8(other, result), "4,3,true");
        JSValueRef prototype = JSObjectGetProperty(
            other, JSContextGetGlobalObject(other), JsString("Sprite").get(), nullptr);
        prototype = JSObjectGetProperty(other, const_cast<JSObjectRef>(prototype),
                                        JsString("prototype").get(), nullptr);
        EXPECT_NE(prototype, first);
        JSGlobalContextRelease(other);
        // Each new context is released and drained before the next one is made, so a later context
        // may reuse the address of the last.
        drainFinalizedScriptObjects();
    }
    // The main context's classes still work after the other contexts are gone.
    EXPECT_EQ(evalString("new Sprite(2).getX()"), "2");
}

}  // namespace
}  // namespace velmo::test
