#pragma once
// The fixture of the glbatch tests: the 2D canvas tests' window and host with a GLBatch, flushes
// of word arrays and batch objects handed out as the script's pool would.

#include <cstdint>
#include <vector>

#include "runtime/graphics/canvas/Canvas2dTestHost.h"
#include "runtime/graphics/glbatch/GLBatch.h"

namespace velmo::test {

class GLBatchTestBase : public Canvas2dTest {
protected:
    void SetUp() override {
        Canvas2dTest::SetUp();
        batch = ObjectRef<GLBatch>::adopt(new GLBatch());
    }
    void TearDown() override {
        objects.clear();
        batch = nullptr;
        Canvas2dTest::TearDown();
    }

    // Runs the words as one flush of exactly their count.
    void run(const std::vector<uint32_t>& words) {
        batch->flushCommands(words.data(), int32_t(words.size()), words.size());
    }
    // A fresh batch object's id.
    uint32_t newObject() {
        std::vector<BatchObject*> made = batch->createBatchObjects(1);
        objects.push_back(ObjectRef<BatchObject>::adopt(made[0]));
        return made[0]->batchId();
    }
    BatchObject* object(uint32_t id) { return batch->batchObject(id); }

    ObjectRef<GLBatch> batch;
    std::vector<ObjectRef<BatchObject>> objects;
};

}  // namespace velmo::test
