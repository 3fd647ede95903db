/*
 * Builds the script bindings for the test classes and the code behind their members. It also
 * provides installTestClasses, which puts the classes' constructors and a "plain" function object
 * on a context's global. The function and value tables are constexpr arrays made with bindFunction
 * and bindValue. Each scriptClass() builds its JSClassRef once, in a function-local static, on
 * first call. AnimatedSprite's class is made with Sprite's as its parent.
 */
#include "TestNatives.h"

#include <cstdio>

namespace velmo::test {

namespace {

// A free function placed in Sprite's table. Its first parameter takes the sprite it is called on,
// and the script's argument supplies scale.
double area(Sprite& s, double scale) {
    return s.width() * scale;
}

std::string version() {
    return "1.1.2";
}

double addNumbers(double a, double b) {
    return a + b;
}

// JavaScriptCore reads static function arrays up to a terminating entry, so kEndOfFunctions must
// stay last. The "+" turns the captureless lambda into a function pointer so it can be a template
// argument.
constexpr JSStaticFunction kSpriteFunctions[] = {
    bindFunction<&Sprite::setPosition>("setPosition"),
    bindFunction<&Sprite::getX>("getX"),
    bindFunction<&Sprite::describe>("describe"),
    bindFunction<&Sprite::acceptsSprite>("acceptsSprite"),
    bindFunction<&Sprite::kindOf>("kindOf"),
    bindFunction<&Sprite::sum>("sum"),
    bindFunction<&Sprite::fill>("fill"),
    bindFunction<&Sprite::sumFloats>("sumFloats"),
    bindFunction<&Sprite::echo>("echo"),
    bindFunction<&Sprite::self>("self"),
    bindFunction<&Sprite::makeChild>("makeChild"),
    bindFunction<&Sprite::countArgs>("countArgs"),
    bindFunction<&Sprite::nop>("nop"),
    bindFunction<&area>("area"),
    bindFunction<+[](Sprite& s, int32_t by) { return s.width() + by; }>("widthPlus"),
    kEndOfFunctions,
};

// width is bound with a getter and a setter. x is bound with only getX.
constexpr ScriptStaticValue kSpriteValues[] = {
    bindValue<&Sprite::width, &Sprite::setWidth>("width"),
    bindValue<&Sprite::getX>("x"),
    kEndOfValues,
};

constexpr JSStaticFunction kAnimatedFunctions[] = {
    bindFunction<&AnimatedSprite::frames>("frames"),
    kEndOfFunctions,
};

constexpr JSStaticFunction kLabelFunctions[] = {
    bindFunction<&Label::text>("text"),
    kEndOfFunctions,
};

// This table has no terminator, because installTestClasses passes its element count to
// defineFunctions.
constexpr ScriptFunctionEntry kPlainFunctions[] = {
    bindPlainFunction<&version>("version"),
    bindPlainFunction<&addNumbers>("add"),
};

}  // namespace

// The target of the Sprite script constructor: the script's first argument becomes x.
Sprite* Sprite::create(double x) {
    auto* s = new Sprite;
    s->x = x;
    return s;
}

// snprintf truncates anything past 255 characters. The bool prints as 1 or 0, the float is widened
// for %g and the int64 goes through long long for %lld. For example ("a", 1, 2, true, 0.5, 1.5f,
// 3) gives "a|1|2|1|0.5|1.5|3".
std::string Sprite::describe(const std::string& s, int32_t i, uint32_t u, bool b, double d,
                             float f, int64_t l) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s|%d|%u|%d|%g|%g|%lld", s.c_str(), i, u, b ? 1 : 0, d,
                  static_cast<double>(f), static_cast<long long>(l));
    return buf;
}

// The two holder classes are checked before the native class name, so wrapped script functions and
// objects report as holders. A null pointer reports "null".
std::string Sprite::kindOf(CoreObject* any) {
    if (!any)
        return "null";
    if (isNativeOf<ScriptFunctionHolder>(any))
        return "function holder";
    if (isNativeOf<ScriptObjectHolder>(any))
        return "object holder";
    return any->nativeClass()->name;
}

// Reads the bytes as uint8 whatever their view kind. The total wraps modulo 2^32.
uint32_t Sprite::sum(const ScriptBytes& bytes) {
    uint32_t total = 0;
    for (uint64_t i = 0; i < bytes.byteLength(); ++i)
        total += bytes.as<uint8_t>()[i];
    return total;
}

// Each byte gets value + i cut to 8 bits, so value 254 writes 254, 255, 0, 1, and so on.
void Sprite::fill(ScriptWritableUint8& out, uint32_t value) {
    for (uint64_t i = 0; i < out.byteLength(); ++i)
        out.as<uint8_t>()[i] = static_cast<uint8_t>(value + i);
}

// count() is the number of elements, not bytes.
double Sprite::sumFloats(const ScriptFloat32List& list) {
    double total = 0;
    for (uint64_t i = 0; i < list.count(); ++i)
        total += list.as<float>()[i];
    return total;
}

ObjectRef<Sprite> Sprite::makeChild() {
    // adopt takes new's reference without adding one, so the returned ref is the sprite's only
    // owner.
    return ObjectRef<Sprite>::adopt(new Sprite);
}

JSClassRef Sprite::scriptClass() {
    static JSClassRef cls = makeScriptClass("Sprite", kSpriteFunctions, kSpriteValues);
    return cls;
}

JSClassRef AnimatedSprite::scriptClass() {
    // With Sprite's class as parent, AnimatedSprite objects also get Sprite's functions and
    // values.
    static JSClassRef cls =
        makeScriptClass("AnimatedSprite", kAnimatedFunctions, nullptr, Sprite::scriptClass());
    return cls;
}

JSClassRef Label::scriptClass() {
    static JSClassRef cls = makeScriptClass("Label", kLabelFunctions, nullptr);
    return cls;
}

void installTestClasses(JSContextRef ctx) {
    JSObjectRef global = JSContextGetGlobalObject(ctx);
    // Only Sprite gets a real constructor, which is create bound through scriptConstructor. The
    // other two install throwNotAConstructor, so script cannot make them with new.
    ScriptConstructor(ctx, Sprite::scriptClass(), "Sprite", scriptConstructor<&Sprite::create>)
        .installOn(global);
    ScriptConstructor(ctx, AnimatedSprite::scriptClass(), "AnimatedSprite", throwNotAConstructor)
        .installOn(global);
    ScriptConstructor(ctx, Label::scriptClass(), "Label", throwNotAConstructor).installOn(global);
    // A fresh plain object gets the two plain functions and is stored on the global as "plain".
    ScriptObject plain = ScriptObject::makePlain(ctx);
    plain.defineFunctions(kPlainFunctions, sizeof kPlainFunctions / sizeof kPlainFunctions[0]);
    ScriptObject{ctx, global}.setProperty("plain", plain.value);
}

}  // namespace velmo::test
