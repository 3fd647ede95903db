/*
 * Checks how natives and their script objects live and die. A native handed out to script is held
 * for a span of presented frames, while objects that scripts construct are not held. Holders wrap
 * plain script values and functions, the collector's finalizer only queues dead objects for a
 * later drain, and teardown detaches everything. Lifetime adds the test classes to the shared
 * context and steps the frame counter. Noinline helpers make and hand out objects so no pointer to
 * them stays on the test's stack. The last tests cover EventListenerList when listeners change
 * during a dispatch.
 */
#include <vector>

#include "ScriptTestContext.h"
#include "TestNatives.h"
#include "runtime/script/EventListenerList.h"
#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptMemory.h"
#include "runtime/script/TypedArray.h"

namespace velmo::test {
namespace {

class Lifetime : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installTestClasses(ctx);
    }
    // Advances one frame at a time, since the hand-out release runs on each advance; it does
    // nothing if the counter is already at or past the frame.
    void advanceTo(uint32_t frame) {
        while (scriptFrameCounter() < frame)
            advanceScriptFrame();
    }
};

// Kept out of line so no pointer to the new objects stays in this frame for the conservative
// stack scan.
__attribute__((noinline)) void makeGarbageSprites(JSContextRef ctx, int n) {
    // Each Sprite is dropped inside the loop, so all are garbage once the script returns; the
    // result and any exception are discarded.
    JsString code("for (var i = 0; i < " + std::to_string(n) + "; ++i) new Sprite(i);");
    JSEvaluateScript(ctx, code.get(), nullptr, nullptr, 1, nullptr);
}

// Creating every script object here, in a frame of its own, keeps the returned pointers off the
// caller's stack, so a later collection can finalize them.
__attribute__((noinline)) void handOutAll(JSContextRef ctx, std::vector<ObjectRef<Sprite>>& natives) {
    for (auto& n : natives)
        getScriptObject(ctx, n.get());
}

TEST_F(Lifetime, AHandOutIsHeldForFivePresentedFrames) {
    advanceTo(10);
    ObjectRef<Sprite> sprite = ObjectRef<Sprite>::adopt(new Sprite);
    ASSERT_NE(getScriptObject(ctx, sprite.get()), nullptr);
    EXPECT_EQ(sprite->handOutStamp(), 10u);
    EXPECT_EQ(sprite->scriptRefCountForTesting(), 1);  // protected
    EXPECT_EQ(sprite->refCountForTesting(), 3);         // ours, the script object's, the hold's
    // Handed out at frame 10, the sprite stays held through the advances that see 10 to 14; the
    // advance that sees 15, five frames on, drops the hold.
    for (uint32_t seen = 10; seen <= 14; ++seen) {
        ASSERT_EQ(scriptFrameCounter(), seen);
        advanceScriptFrame();
        EXPECT_TRUE(sprite->inHandOutList()) << "released by the advance that saw " << seen;
    }
    advanceScriptFrame();  // sees 15
    EXPECT_FALSE(sprite->inHandOutList());
    EXPECT_EQ(sprite->scriptRefCountForTesting(), 0);
    EXPECT_EQ(sprite->refCountForTesting(), 2);
    EXPECT_NE(sprite->scriptObject(), nullptr);  // still attached: scripts may hold it
}

TEST_F(Lifetime, HandingOutAgainOnlyRestamps) {
    advanceTo(10);
    ObjectRef<Sprite> sprite = ObjectRef<Sprite>::adopt(new Sprite);
    JSObjectRef first = getScriptObject(ctx, sprite.get());
    advanceTo(13);
    // Handing out again returns the same script object and moves the stamp to 13 without a second
    // hold, so the release moves to the advance that sees 18.
    EXPECT_EQ(getScriptObject(ctx, sprite.get()), first);
    EXPECT_EQ(sprite->handOutStamp(), 13u);
    EXPECT_EQ(handedOutObjectCount(), 1u);
    EXPECT_EQ(sprite->scriptRefCountForTesting(), 1);
    advanceTo(18);  // the advance that saw 17 keeps it
    EXPECT_TRUE(sprite->inHandOutList());
    advanceScriptFrame();
    EXPECT_FALSE(sprite->inHandOutList());
}

TEST_F(Lifetime, ObjectsScriptsConstructAreNotHeld) {
    eval("var kept = new Sprite(1);");
    EXPECT_EQ(handedOutObjectCount(), 0u);
    // Built by script, the object is counted live but never enters the hand-out list.
    EXPECT_EQ(liveScriptObjectCount(), 1u);
}

TEST_F(Lifetime, ANullNativeOrOneWithoutScriptClassGivesNoObject) {
    EXPECT_EQ(getScriptObject(ctx, nullptr), nullptr);
    // A plain CoreObject has no script class, so no object is made and nothing is held.
    ObjectRef<CoreObject> bare = ObjectRef<CoreObject>::adopt(new CoreObject);
    EXPECT_EQ(getScriptObject(ctx, bare.get()), nullptr);
    EXPECT_EQ(handedOutObjectCount(), 0u);
}

TEST_F(Lifetime, TheSameValueGivesTheSameHolder) {
    JSValueRef fn = eval("(function () { return 42; })");
    // Both conversions of one function value return the same holder, and each adds a reference,
    // giving 2. That is why b is released here and a at the end.
    CoreObject* a = toCoreObject(ctx, fn);
    ScriptFunctionHolder* b = toScriptFunctionHolder(ctx, fn);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(isNativeOf<ScriptFunctionHolder>(a));
    EXPECT_EQ(a->refCountForTesting(), 2);
    b->release();

    JSValueRef plain = eval("({answer: 42})");
    CoreObject* holder = toCoreObject(ctx, plain);
    EXPECT_TRUE(isNativeOf<ScriptObjectHolder>(holder));
    EXPECT_EQ(toScriptFunctionHolder(ctx, plain), nullptr);  // not a function
    EXPECT_EQ(toCoreObject(ctx, jsValueMakeNumber(ctx, 3)), nullptr);
    holder->release();
    EXPECT_EQ(ScriptHolder::find(plain), nullptr);  // gone with its last reference

    // A class instance converts to its own native, not to a holder.
    eval("var sprite = new Sprite(2);");
    CoreObject* native = toCoreObject(ctx, eval("sprite"));
    EXPECT_TRUE(isNativeOf<Sprite>(native));
    native->release();
    a->release();
}

TEST_F(Lifetime, AHolderKeepsItsValueAliveWithoutScriptReferences) {
    ScriptFunctionHolder* holder =
        toScriptFunctionHolder(ctx, eval("(function (a) { return a * 2; })"));
    ASSERT_NE(holder, nullptr);
    // Two hundred garbage objects and two collections give the collector work. The call afterwards
    // shows that the function survived with only the holder keeping it.
    makeGarbageSprites(ctx, 200);
    collect();
    collect();
    ScriptValue arg = ScriptValue::number(21);
    ScriptValue result = holder->call(kScriptAny, nullptr, 1, &arg);
    EXPECT_EQ(result.numberValue(), 42);
    holder->release();
}

TEST_F(Lifetime, AssigningTheSameObjectToAScriptRefChangesNothing) {
    ObjectRef<Sprite> sprite = ObjectRef<Sprite>::adopt(new Sprite);
    ScriptRef<Sprite> ref = sprite.get();
    EXPECT_EQ(sprite->refCountForTesting(), 2);
    EXPECT_EQ(sprite->scriptRefCountForTesting(), 1);
    // Assigning the same pointer again, or the ref to itself, leaves both the plain count (2) and
    // the script count (1) where they were.
    ref = sprite.get();
    ScriptRef<Sprite>& same = ref;  // the holder itself, under another name
    ref = same;
    EXPECT_EQ(sprite->refCountForTesting(), 2);
    EXPECT_EQ(sprite->scriptRefCountForTesting(), 1);
    // ObjectRef counts plain references only: the copy adds one, making 3, and assigning the same
    // pointer to it adds none.
    ObjectRef<Sprite> other = sprite;
    other = sprite.get();
    EXPECT_EQ(sprite->refCountForTesting(), 3);
}

// The engine's finalizer only queues; natives are destroyed at the next main-thread drain.
TEST_F(Lifetime, ADroppedObjectIsDestroyedOnlyAtTheNextDrain) {
    int destroyedBefore = Sprite::destroyed;
    size_t liveBefore = liveScriptObjectCount();
    // Five hundred script objects become garbage, yet they stay counted live until a drain, even
    // after the collection below.
    makeGarbageSprites(ctx, 500);
    EXPECT_EQ(liveScriptObjectCount(), liveBefore + 500);
    collect();
    size_t pending = pendingFinalizedCount();
    EXPECT_GT(pending, 0u) << "the collection finalized none of 500 dropped objects";
    EXPECT_EQ(Sprite::destroyed, destroyedBefore) << "a native was destroyed inside the collector";
    EXPECT_EQ(liveScriptObjectCount(), liveBefore + 500);

    // The drain destroys exactly the queued natives, so the destroyed and live counts move by the
    // drained number and the queue empties.
    size_t drained = drainFinalizedScriptObjects();
    EXPECT_EQ(drained, pending);
    EXPECT_EQ(Sprite::destroyed, destroyedBefore + static_cast<int>(drained));
    EXPECT_EQ(liveScriptObjectCount(), liveBefore + 500 - drained);
    EXPECT_EQ(pendingFinalizedCount(), 0u);
}

// The native memory reported since the last full collection asks for the next one once it reaches
// the threshold, whatever the collector's own pacing; 0 asks for none.
TEST_F(Lifetime, NativeMemoryPastTheThresholdAsksForAFullCollection) {
    constexpr size_t kMiB = size_t(1) << 20;
    // Reporting 1 byte under a threshold of 1 forces one collection, which clears the count before
    // the checks that follow.
    reportNativeMemory(ctx, 1);
    ASSERT_TRUE(collectAfterNativeGrowth(ctx, 1)) << "starts from nothing reported";
    makeGarbageSprites(ctx, 500);
    reportNativeMemory(ctx, 10 * kMiB);
    EXPECT_FALSE(collectAfterNativeGrowth(ctx, 16 * kMiB));
    EXPECT_FALSE(collectAfterNativeGrowth(ctx, 0));
    // The 6 MiB adds to the earlier 10 MiB, making 16 MiB, which reaches a 16 MiB threshold but
    // still asks nothing under 0, which disables the check.
    reportNativeMemory(ctx, 6 * kMiB);
    EXPECT_FALSE(collectAfterNativeGrowth(ctx, 0));
    EXPECT_TRUE(collectAfterNativeGrowth(ctx, 16 * kMiB));
    EXPECT_GT(pendingFinalizedCount(), 0u) << "the dropped objects were finalized";
    EXPECT_FALSE(collectAfterNativeGrowth(ctx, 16 * kMiB)) << "the count starts again";
    drainFinalizedScriptObjects();
}

TEST_F(Lifetime, AFinalizedNativeHandedOutBeforeTheDrainGetsANewObject) {
    std::vector<ObjectRef<Sprite>> natives;
    for (int i = 0; i < 300; ++i)
        natives.push_back(ObjectRef<Sprite>::adopt(new Sprite));
    handOutAll(ctx, natives);
    releaseAllHandedOutObjects();  // only the (unreferenced) script objects hold them now
    collect();
    ASSERT_GT(pendingFinalizedCount(), 0u);
    size_t revived = 0;
    for (auto& n : natives) {
        if (!n->scriptObject()) {  // finalized, not yet drained
            // Handing out a native that is finalized but not yet drained makes a new script object
            // and holds it, so the drain that follows must leave it attached.
            ASSERT_NE(getScriptObject(ctx, n.get()), nullptr);
            ++revived;
        }
    }
    EXPECT_GT(revived, 0u);
    drainFinalizedScriptObjects();
    for (auto& n : natives) {
        ASSERT_NE(n->scriptObject(), nullptr);
        // Ours and the script object's, plus the hold for the revived ones.
        EXPECT_EQ(n->refCountForTesting(), n->inHandOutList() ? 3 : 2);
    }
    EXPECT_EQ(liveScriptObjectCount(), natives.size());
}

TEST_F(Lifetime, TeardownDetachesEverythingAndEmptiesHolders) {
    ObjectRef<Sprite> owned = ObjectRef<Sprite>::adopt(new Sprite);
    getScriptObject(ctx, owned.get());
    eval("var a = new Sprite(1), b = new Sprite(2);");
    CoreObject* holder = toCoreObject(ctx, eval("({})"));
    int destroyedBefore = Sprite::destroyed;

    // Teardown destroys only the natives that scripts alone owned (a and b). The owned sprite
    // keeps just the test's reference and loses its script object, and the holder is emptied but
    // lives until its release.
    releaseScriptObjectsForTeardown();
    EXPECT_EQ(liveScriptObjectCount(), 0u);
    EXPECT_EQ(handedOutObjectCount(), 0u);
    EXPECT_EQ(owned->scriptObject(), nullptr);
    EXPECT_EQ(owned->refCountForTesting(), 1);
    EXPECT_EQ(Sprite::destroyed, destroyedBefore + 2);  // a and b: scripts owned them
    EXPECT_FALSE(static_cast<ScriptHolder*>(holder)->holdsValue());
    EXPECT_EQ(evalString("a.getX()"), "undefined");  // the object outlives its native: inert
    holder->release();
}

// Runs without the fixture, building and tearing down a whole context 100 times. Each cycle runs
// teardown, context release, drain and then the holder's last release; after that, no live script
// object or holder may remain.
TEST(LifetimeCycles, HundredContextsLeaveNothingBehind) {
    int madeBefore = Sprite::made;
    int destroyedBefore = Sprite::destroyed;
    for (int cycle = 0; cycle < 100; ++cycle) {
        JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
        ScriptNameTable::create();
        installTestClasses(ctx);
        ObjectRef<Sprite> owned = ObjectRef<Sprite>::adopt(new Sprite);
        getScriptObject(ctx, owned.get());
        JsString code(
            "var list = []; for (var i = 0; i < 20; ++i) list.push(new Sprite(i));"
            "var f = function () {}; list[0].kindOf(f); list[1].kindOf({});"
            "list[2].echo(new Float32Array([1, 2, 3])); list[3].makeChild(); 'x'.repeat(100);");
        JSValueRef exception = nullptr;
        JSEvaluateScript(ctx, code.get(), nullptr, nullptr, 1, &exception);
        ASSERT_EQ(exception, nullptr);
        // The global object converts to a holder that is kept past the context release and
        // released only after the drain.
        CoreObject* holder = toCoreObject(ctx, JSContextGetGlobalObject(ctx));
        JSObjectRef bytes = makeTypedArray(ctx, kJSTypedArrayTypeUint8Array, "abc", 3, false);
        ASSERT_NE(bytes, nullptr);
        advanceScriptFrame();

        releaseScriptObjectsForTeardown();
        JSGlobalContextRelease(ctx);
        drainFinalizedScriptObjects();
        holder->release();
        ASSERT_EQ(liveScriptObjectCount(), 0u);
        ASSERT_EQ(ScriptHolder::count(), 0u);
    }
    // Across all cycles, every Sprite made by script or natively has been destroyed.
    EXPECT_EQ(Sprite::made - madeBefore, Sprite::destroyed - destroyedBefore);
}

// -- EventListenerList

EventListenerList* gList = nullptr;
// Read by the removeSecond callback, whose signature cannot carry them; the test sets them and
// clears gList at its end.
ScriptFunctionHolder* gSecond = nullptr;

// A native script function that removes the second listener from the list being dispatched; the
// first listener calls it.
JSValueRef removeSecond(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                        JSValueRef*) {
    gList->remove(gSecond, nullptr);
    return JSValueMakeUndefined(ctx);
}

TEST_F(Lifetime, ListenersRemovedOrAddedDuringADispatch) {
    EventListenerList list;
    gList = &list;
    JsString name("removeSecond");
    setGlobal("removeSecond", JSObjectMakeFunctionWithCallback(ctx, name.get(), removeSecond));
    eval("var calls = [];");
    ObjectRef<ScriptFunctionHolder> first = ObjectRef<ScriptFunctionHolder>::adopt(
        toScriptFunctionHolder(ctx, eval("(function (e) { calls.push('first ' + e); removeSecond(); })")));
    ObjectRef<ScriptFunctionHolder> second = ObjectRef<ScriptFunctionHolder>::adopt(
        toScriptFunctionHolder(ctx, eval("(function (e) { calls.push('second ' + e); })")));
    gSecond = second.get();

    list.add(first.get(), nullptr);
    list.add(first.get(), nullptr);  // the same pair again: ignored
    list.add(second.get(), nullptr);
    list.add(nullptr, nullptr);
    // The repeated pair and the null function are not added, so two entries remain; the list's
    // hold takes first's script count to 2, and clear brings it back to 1.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(first->scriptRefCountForTesting(), 2);

    ScriptValue arg = ScriptValue::fromString("go");
    // The first listener removes the second before its turn, so second is never called and one
    // listener is left.
    list.dispatch(1, &arg);
    EXPECT_EQ(evalString("calls.join()"), "first go");
    EXPECT_EQ(list.size(), 1u);

    list.remove(second.get(), nullptr);  // absent: nothing happens
    list.clear();
    EXPECT_EQ(first->scriptRefCountForTesting(), 1);
    gList = nullptr;
}

TEST_F(Lifetime, AListenerWithAThisObjectSeesItAsThis) {
    EventListenerList list;
    ObjectRef<Sprite> target = ObjectRef<Sprite>::adopt(new Sprite);
    target->x = 7;
    ObjectRef<ScriptFunctionHolder> listener = ObjectRef<ScriptFunctionHolder>::adopt(
        toScriptFunctionHolder(ctx, eval("(function () { globalThis.seen = this.getX(); })")));
    list.add(listener.get(), target.get());
    EXPECT_EQ(target->scriptRefCountForTesting(), 1);
    list.dispatch(0, nullptr);
    EXPECT_EQ(evalString("seen"), "7");
    int32_t before = target->scriptRefCountForTesting();  // the listener's and the hand-out's
    list.remove(listener.get(), target.get());
    EXPECT_EQ(target->scriptRefCountForTesting(), before - 1);
}

}  // namespace
}  // namespace velmo::test
