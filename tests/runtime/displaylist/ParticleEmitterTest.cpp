// The particle emitter: emission by elapsed time, timed emission and "oncomplete", birth values,
// pre-emission, stop, bounds, and the frame callback list that steps running emitters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DisplayListTestSupport.h"
#include "LogCapture.h"
#include "runtime/displaylist/FrameCallbacks.h"
#include "runtime/displaylist/ParticleEmitterNode.h"

namespace velmo::test {
namespace {

// Records the script methods the emitter calls on its handle.
struct CallRecorder : DisplayListHandle {
    void nativeObjectDestroyed() override {}
    void callScriptMethod(const char* name) override { calls.push_back(name); }
    std::vector<std::string> calls;
};

class ParticleEmitterTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        FrameCallbacks::clear();
        std::srand(1);
    }
    void TearDown() override {
        for (ParticleEmitterNode* emitter : emitters)
            delete emitter;
        EXPECT_EQ(FrameCallbacks::size(), 0u) << "a dead emitter left its frame callback";
        DisplayListTest::TearDown();
    }
    ParticleEmitterNode* make(std::vector<float> config, float textureWidth = 10) {
        auto* emitter = new ParticleEmitterNode();
        emitter->region.textureWidth = textureWidth;
        emitter->region.bitmapWidth = textureWidth;
        emitter->region.bitmapHeight = textureWidth;
        emitter->handle = &recorder;
        emitter->setConfig(int32_t(config.size()), config.data());
        emitters.push_back(emitter);
        return emitter;
    }
    std::vector<ParticleEmitterNode*> emitters;
    CallRecorder recorder;
};

// lifespan 1000 over 50 particles: one birth every 20 ms.
const std::vector<float> kSteady = {10, 1000, 3, 50};

TEST_F(ParticleEmitterTest, EmitsByElapsedTimeAndCarriesTheRemainder) {
    ParticleEmitterNode* emitter = make(kSteady);
    EXPECT_FLOAT_EQ(emitter->emitInterval, 20);
    emitter->start();
    ASSERT_EQ(FrameCallbacks::size(), 1u);
    std::vector<int> births;
    for (int frame = 0; frame < 5; ++frame) {
        int before = emitter->numParticles;
        FrameCallbacks::run(16);
        births.push_back(emitter->numParticles - before);
    }
    EXPECT_EQ(births, (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_FLOAT_EQ(emitter->emitAccumulator, 0);
    emitter->stop(true);
}

TEST_F(ParticleEmitterTest, ATinyIntervalBirthsAtMostMaxParticlesAndReturns) {
    // Lifespan 1e-30 over 100: the interval is far below the accumulator's precision. Counting
    // the births at once ends the step; stepping one interval at a time never did.
    ParticleEmitterNode* emitter = make({10, 1e-30f, 3, 100});
    emitter->start();
    FrameCallbacks::run(16);
    EXPECT_LE(emitter->numParticles, 100);
    EXPECT_LE(emitter->emitAccumulator, 0);
    emitter->stop(true);
}

TEST_F(ParticleEmitterTest, TimedEmissionCompletesOnceAndUntimedNever) {
    ParticleEmitterNode* timed = make({10, 100, 3, 10, 2, 500});
    timed->start();
    for (int frame = 0; frame < 60 && timed->running; ++frame)
        FrameCallbacks::run(16);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"oncomplete"});
    EXPECT_FALSE(timed->running);
    EXPECT_EQ(FrameCallbacks::size(), 0u);

    recorder.calls.clear();
    ParticleEmitterNode* endless = make({10, 100, 3, 10, 2, -1});
    endless->start();
    for (int frame = 0; frame < 60; ++frame)
        FrameCallbacks::run(16);
    EXPECT_TRUE(endless->running);
    // Stopping is no completion.
    endless->stop(false);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_GT(endless->numParticles, 0) << "stop without clear keeps the particles";
}

TEST_F(ParticleEmitterTest, BirthValuesAndConfigurationLimits) {
    // Sizes below 0.1 become 0.1; no variance gives the base values; 13 draws per birth.
    ParticleEmitterNode* emitter = make({10, 1000, 3, 10, 14, 0, 16, 0, 26, 0.5f, 28, 0.25f, 30, 1.9f});
    std::srand(7);
    emitter->addOneParticle();
    auto* p = static_cast<EmitterParticle*>(emitter->particles[0]);
    EXPECT_FLOAT_EQ(p->scale, 0.1f / 10);
    EXPECT_FLOAT_EQ(p->alpha, 0.5f);
    EXPECT_FLOAT_EQ(p->totalTime, 1000);
    EXPECT_EQ(emitter->blendMode, 1);
    std::srand(7);
    for (int i = 0; i < 13; ++i)
        std::rand();
    const int afterThirteen = std::rand();
    std::srand(7);
    emitter->addOneParticle();
    EXPECT_EQ(std::rand(), afterThirteen);

    // Keys outside 0-35 and an odd last value are ignored; a single pair keeps the rest.
    const float extra[] = {36, 5, -3, 7, 3, 20, 10};
    emitter->setConfig(7, extra);
    EXPECT_EQ(emitter->maxParticles, 20);
    EXPECT_FLOAT_EQ(emitter->config[10], 1000);
    EXPECT_FLOAT_EQ(emitter->emitInterval, 50);
}

TEST_F(ParticleEmitterTest, OutOfRangeCountsAndModesSaturate) {
    // A float past the integer range converted plainly is undefined (maxParticles 1e10 came out
    // as a large negative count here); every such value saturates, and the particle count is
    // held where memory and drawing stay bounded.
    const int32_t most = ParticleEmitterNode::kMostParticles;
    struct Case {
        float maxParticles, blendMode;
        int32_t expectedMax, expectedBlend;
        bool warned;
    } cases[] = {
        {1e10f, 1e10f, most, 2147483647, true},
        {-1e10f, -1e10f, -2147483647 - 1, -2147483647 - 1, false},
        {3e9f, 2147483648.0f, most, 2147483647, true},
        {float(most), 2.9f, most, 2, false},
        {NAN, NAN, 0, 0, false},
        {INFINITY, -INFINITY, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maxParticles " << c.maxParticles << ", blend mode " << c.blendMode);
        LogCapture log;
        ParticleEmitterNode* emitter = make({10, 1000, 3, c.maxParticles, 30, c.blendMode});
        EXPECT_EQ(emitter->maxParticles, c.expectedMax);
        EXPECT_EQ(log.contains("maxParticles"), c.warned);
        emitter->addOneParticle();
        EXPECT_EQ(emitter->blendMode, c.expectedBlend);
    }
    // Pre-emission far past the range stops at the held count.
    ParticleEmitterNode* flood = make({10, 1000, 3, 1e10f, 35, 1e10f});
    EXPECT_EQ(flood->numParticles, most);
}

TEST_F(ParticleEmitterTest, PreEmissionStopsAtMaxParticles) {
    ParticleEmitterNode* emitter = make({10, 1000, 3, 10, 35, 20});
    EXPECT_EQ(emitter->numParticles, 10);
    EXPECT_FALSE(emitter->running);
}

TEST_F(ParticleEmitterTest, StopWithClearDeletesParticlesAndTheClipButKeepsBounds) {
    ParticleEmitterNode* emitter = make({10, 1000, 3, 10, 31, 1, 32, 2, 33, 30, 34, 40, 35, 3});
    EXPECT_FLOAT_EQ(emitter->maskRect.width, 30);
    emitter->start();
    emitter->stop(true);
    EXPECT_EQ(emitter->numParticles, 0);
    EXPECT_TRUE(emitter->pool.empty());
    EXPECT_FLOAT_EQ(emitter->maskRect.width, 0);
    Rect bounds;
    emitter->getContentBounds(bounds);
    EXPECT_FLOAT_EQ(bounds.x, 1);
    EXPECT_FLOAT_EQ(bounds.height, 40);
}

TEST_F(ParticleEmitterTest, BoundsUnionThenOnceMoreThenZeros) {
    ParticleEmitterNode* emitter = make({10, 1000, 3, 10, 14, 10, 16, 10, 0, 50, 1, 60});
    BitmapData* data = makeBitmapData();
    emitter->bitmapData = CountedRef<BitmapDataRef>(data->ref);
    struct Case {
        float rotation;
        bool turned;
    } cases[] = {{360.7f, false}, {-0.5f, false}, {359.5f, true}};
    for (const Case& c : cases) {
        emitter->clearParticles();
        emitter->addOneParticle();
        emitter->particles[0]->rotation = c.rotation;
        Rect bounds;
        emitter->getContentBounds(bounds);
        if (c.turned) {
            EXPECT_NE(bounds.width, 12) << c.rotation;
        } else {
            // The 10 x 10 picture centred on (50, 60), one unit of margin.
            EXPECT_FLOAT_EQ(bounds.x, 44) << c.rotation;
            EXPECT_FLOAT_EQ(bounds.y, 54) << c.rotation;
            EXPECT_FLOAT_EQ(bounds.width, 12) << c.rotation;
        }
    }
    emitter->clearParticles();
    emitter->addOneParticle();
    Rect live, again, gone;
    emitter->getContentBounds(live);
    emitter->removeParticle(0);
    emitter->getContentBounds(again);
    emitter->getContentBounds(gone);
    EXPECT_FLOAT_EQ(again.width, live.width);
    EXPECT_FLOAT_EQ(gone.width, 0);
    EXPECT_FLOAT_EQ(gone.height, 0);
}

TEST_F(ParticleEmitterTest, ASelfStoppingEmitterShiftsTheNextRecordToTheNextPass) {
    // The first emitter completes in its first step (emission time 0, nothing alive); the one
    // behind it moves into its index and runs only in the next pass.
    ParticleEmitterNode* first = make({10, 1000, 3, 10, 2, 0});
    ParticleEmitterNode* second = make(kSteady);
    first->start();
    second->start();
    FrameCallbacks::run(16);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"oncomplete"});
    EXPECT_EQ(second->numParticles, 0);
    FrameCallbacks::run(16);
    EXPECT_EQ(second->numParticles, 1);
    second->stop(true);
}

// Runs a script's "oncomplete" as the command buffer would deliver it.
struct ScriptedHandle : DisplayListHandle {
    void nativeObjectDestroyed() override { ++destroyed; }
    void callScriptMethod(const char* name) override {
        if (std::string(name) == "oncomplete")
            onComplete();
    }
    std::function<void()> onComplete;
    int destroyed = 0;
};

TEST_F(ParticleEmitterTest, OnCompleteMayReleaseOrRestartItsOwnEmitter) {
    // The emitter is left alone after its callback: a release there freed it under the step
    // (a write to freed memory, seen by the address sanitizer), and a restart was undone.
    struct Case {
        const char* name;
        bool release;
    } cases[] = {{"released by command 140", true}, {"started again", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* emitter = new ParticleEmitterNode();
        const std::vector<float> config = {10, 1000, 3, 10, 2, 0};
        emitter->setConfig(int32_t(config.size()), config.data());
        int32_t id = int32_t(emitter->id);
        ScriptedHandle handle;
        emitter->handle = &handle;
        handle.onComplete = [&] {
            if (c.release) {
                NodeCommandBufferBuilder builder;
                builder.releaseNode(id);
                ASSERT_TRUE(apply(builder));
            } else {
                emitter->start();
            }
        };
        emitter->start();
        FrameCallbacks::run(16);
        if (c.release) {
            EXPECT_EQ(findDisplayObject(id), nullptr);
            EXPECT_EQ(handle.destroyed, 1);
            EXPECT_EQ(FrameCallbacks::size(), 0u);
        } else {
            EXPECT_TRUE(emitter->running) << "the restart holds";
            EXPECT_EQ(FrameCallbacks::size(), 1u);
            emitter->handle = nullptr;
            delete emitter;
        }
    }
}

}  // namespace
}  // namespace velmo::test
