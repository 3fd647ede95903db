#pragma once
// A display list per test: fresh id tables, a root, and the objects a test makes, destroyed at
// the end. Teardown then checks that no node, filter record or render target is left: every
// test is also a check that the display list frees what it made.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/DisplayListHandle.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommandBufferBuilder.h"
#include "runtime/displaylist/NodeCommandParser.h"
#include "runtime/displaylist/ParticleSystemNode.h"
#include "runtime/displaylist/RenderTarget.h"

namespace velmo::test {

// A handle that records being told its object is gone.
struct RecordingHandle : DisplayListHandle {
    void nativeObjectDestroyed() override { ++destroyedCalls; }
    int destroyedCalls = 0;
};

// An emitter that records what the command buffer asks of it.
class RecordingEmitter : public ParticleSystemNode {
public:
    void setConfig(int32_t count, const float* values) override {
        configs.emplace_back(values, values + count);
        calls.push_back("config");
    }
    void start() override { calls.push_back("start"); }
    void stop(bool clear) override { calls.push_back(clear ? "stop clear" : "stop"); }

    std::vector<std::vector<float>> configs;
    std::vector<std::string> calls;
};

class DisplayListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(resetDisplayListTables()) << "an earlier test left objects in the display list tables";
        root = NativeRender::createDisplayList();
    }

    void TearDown() override {
        for (int32_t id : madeNodes)
            NativeRender::destroyNode(id);
        for (int32_t id : madeFilters)
            destroyFilterRecord(id);
        handles.clear();
        NativeRender::destroyDisplayList();
        EXPECT_EQ(displayListNodeTable().live(), 0u) << "nodes left alive";
        EXPECT_EQ(displayListFilterTable().live(), 0u) << "filter records left alive";
        EXPECT_EQ(renderTargetTable().live(), 0u) << "render targets left alive";
    }

    // A node of a script type, destroyed at teardown unless a test destroyed it.
    template <typename Node = DisplayObject>
    Node* make(int32_t scriptType) {
        DisplayObject* node = NativeRender::createNode(scriptType);
        if (node)
            madeNodes.push_back(int32_t(node->id));
        return static_cast<Node*>(node);
    }
    RecordingEmitter* makeEmitter() {
        auto* emitter = new RecordingEmitter();
        madeNodes.push_back(int32_t(emitter->id));
        return emitter;
    }
    FilterRecord* makeFilter() {
        auto* filter = new FilterRecord();
        madeFilters.push_back(int32_t(filter->id));
        return filter;
    }
    // A bitmap data whose handle's reference the fixture keeps.
    BitmapData* makeBitmapData() {
        handles.push_back(BitmapData::create(*root));
        return handles.back()->target;
    }

    // Applies the builder's buffer to the display list.
    bool apply(NodeCommandBufferBuilder& builder) {
        const std::vector<uint32_t>& words = builder.buffer();
        return NodeCommandParser::parse(*root, words.data(), words.size() * 4);
    }
    bool apply(const std::vector<uint32_t>& words) {
        return NodeCommandParser::parse(*root, words.data(), words.size() * 4);
    }

    DisplayListRoot* root = nullptr;
    LogCapture logs;
    std::vector<CountedRef<BitmapDataRef>> handles;

private:
    std::vector<int32_t> madeNodes;
    std::vector<int32_t> madeFilters;
};

inline int32_t idOf(const DisplayObject* node) { return int32_t(node->id); }

inline testing::AssertionResult sameRect(const Rect& r, const Rect& expected, float tolerance = 1e-4f) {
    auto near = [&](float a, float b) { return std::fabs(a - b) <= tolerance; };
    if (near(r.x, expected.x) && near(r.y, expected.y) && near(r.width, expected.width) &&
        near(r.height, expected.height))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "rect (" << r.x << ", " << r.y << ", " << r.width << ", " << r.height
                                       << "), expected (" << expected.x << ", " << expected.y << ", "
                                       << expected.width << ", " << expected.height << ")";
}

}  // namespace velmo::test
