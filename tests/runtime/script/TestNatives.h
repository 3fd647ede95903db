#pragma once
// Small native classes for the bridge tests: two unrelated classes and a subclass, each with a
// script class and a counter of destroyed instances.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <string>

#include "runtime/script/ScriptBinding.h"

namespace velmo::test {

class Sprite : public CoreObject {
    VELMO_NATIVE_CLASS(Sprite, CoreObject)
    Sprite() { ++made; }
    ~Sprite() override { ++destroyed; }
    static JSClassRef scriptClass();
    void createScriptObject(JSContextRef ctx) override { bindScriptObject(ctx, scriptClass(), this); }
    static Sprite* create(double x);

    // Bound members (see TestNatives.cpp for their script names).
    void setPosition(double px, double py) {
        x = px;
        y = py;
    }
    double getX() const { return x; }
    int32_t width() const { return w; }
    void setWidth(int32_t v) { w = v; }
    std::string describe(const std::string& s, int32_t i, uint32_t u, bool b, double d, float f,
                         int64_t l);
    bool acceptsSprite(Sprite* other) { return other != nullptr; }
    std::string kindOf(CoreObject* any);
    uint32_t sum(const ScriptBytes& bytes);
    void fill(ScriptWritableUint8& out, uint32_t value);
    double sumFloats(const ScriptFloat32List& list);
    ScriptValue echo(ScriptValue v) { return v; }
    Sprite* self() { return this; }
    ObjectRef<Sprite> makeChild();
    JSValueRef countArgs(const ScriptCall& call) {
        return jsValueMakeNumber(call.context, static_cast<double>(call.argc));
    }
    void nop() {}

    double x = 0;
    double y = 0;
    int32_t w = 0;
    static inline int made = 0;
    static inline int destroyed = 0;
};

class AnimatedSprite : public Sprite {
    VELMO_NATIVE_CLASS(AnimatedSprite, Sprite)
    static JSClassRef scriptClass();
    void createScriptObject(JSContextRef ctx) override { bindScriptObject(ctx, scriptClass(), this); }
    int32_t frames() const { return 12; }
};

class Label : public CoreObject {
    VELMO_NATIVE_CLASS(Label, CoreObject)
    ~Label() override { ++destroyed; }
    static JSClassRef scriptClass();
    void createScriptObject(JSContextRef ctx) override { bindScriptObject(ctx, scriptClass(), this); }
    std::string text() const { return "label"; }
    static inline int destroyed = 0;
};

// Installs the constructors Sprite (constructible), AnimatedSprite and Label (not) on the
// global object, and the plain function table as the global object "plain".
void installTestClasses(JSContextRef ctx);

}  // namespace velmo::test
