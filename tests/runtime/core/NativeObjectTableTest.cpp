/*
 * Checks a table that hands out 32-bit ids for object pointers and looks them up again. Ids start
 * at 1, the first add allocates 4096 slots, and a full table grows. A released id is reused only
 * once more than 100 ids are free, and the oldest is reused first. Lookups of zero, released or
 * out-of-range ids return null, and adds of null or odd pointers return 0. A long random run is
 * compared against a map model.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "runtime/core/NativeObjectTable.h"

using velmo::NativeObjectTable;

namespace {

// Distinct, 8-byte aligned pointers that are never dereferenced.
void* fakeObject(uint64_t n) { return reinterpret_cast<void*>(uintptr_t((n + 1) * 8)); }

// On a fresh table the ids must come out as 1, 2, 3 and so on; a failing ASSERT here ends only
// this helper, not the calling test.
void fill(NativeObjectTable& table, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
        ASSERT_EQ(table.add(fakeObject(i)), i + 1);
}

}  // namespace

TEST(NativeObjectTable, IdsStartAtOneInA4096SlotTable) {
    NativeObjectTable table;
    EXPECT_EQ(table.capacity(), 0u);
    EXPECT_EQ(table.add(fakeObject(0)), 1u);
    EXPECT_EQ(table.capacity(), 4096u);
    EXPECT_EQ(table.lookup(1), fakeObject(0));
}

TEST(NativeObjectTable, LookupRefusesUnknownStaleAndOutOfRangeIds) {
    NativeObjectTable table;
    fill(table, 10);
    table.releaseId(4);
    // Covers 0, a released id, an id never handed out, the first id past capacity, and the largest
    // value.
    for (uint32_t id : {0u, 4u, 11u, 4096u, 4097u, 0xFFFFFFFFu})
        EXPECT_EQ(table.lookup(id), nullptr) << "id " << id;
    EXPECT_EQ(table.lookup(3), fakeObject(2));
    EXPECT_EQ(table.lookup(10), fakeObject(9));
    // Odd pointers cannot be told from free marks and are refused.
    EXPECT_EQ(table.add(reinterpret_cast<void*>(uintptr_t(0x1001))), 0u);
    // 0 is the failure result of add, which is why ids start at 1.
    EXPECT_EQ(table.add(nullptr), 0u);
}

TEST(NativeObjectTable, ReleaseOfZeroUnknownOrFreedIdChangesNothing) {
    NativeObjectTable table;
    fill(table, 5);
    table.releaseId(2);
    EXPECT_EQ(table.live(), 4u);
    // Releasing 2 a second time must not lower the live count again, and invalid ids must not
    // change it either.
    for (uint32_t id : {0u, 2u, 6u, 4096u, 0xFFFFFFFFu}) {
        table.releaseId(id);
        EXPECT_EQ(table.live(), 4u) << "id " << id;
    }
}

TEST(NativeObjectTable, FreedIdsWaitUntilMoreThan100AreFree) {
    struct Case {
        int released;
        uint32_t expectedId;
        uint64_t expectedCapacity;
    } cases[] = {
        {50, 4097, 8192},   // too few free: the table grows and ids keep rising
        {100, 4097, 8192},  // exactly 100 is not more than 100
        {101, 11, 4096},    // the oldest released id comes back
    };
    for (const Case& c : cases) {
        NativeObjectTable table;
        // The table is full, so the next add must either reuse an id or grow.
        fill(table, 4096);
        for (int i = 0; i < c.released; ++i)
            table.releaseId(uint32_t(11 + i));
        EXPECT_EQ(table.add(fakeObject(9999)), c.expectedId) << c.released << " released";
        EXPECT_EQ(table.capacity(), c.expectedCapacity);
        EXPECT_EQ(table.lookup(c.expectedId), fakeObject(9999));
    }
}

TEST(NativeObjectTable, ReuseFollowsReleaseOrder) {
    NativeObjectTable table;
    fill(table, 4096);
    table.releaseId(7);
    table.releaseId(3);
    // Adds 101 more, for 103 free. After 7 and then 3 are reused, 101 remain, still more than 100,
    // so 1000 comes next.
    for (uint32_t id = 1000; id < 1101; ++id)
        table.releaseId(id);
    EXPECT_EQ(table.add(fakeObject(5000)), 7u);
    EXPECT_EQ(table.add(fakeObject(5001)), 3u);
    EXPECT_EQ(table.add(fakeObject(5002)), 1000u);
}

TEST(NativeObjectTable, RandomOperationsAgreeWithAModel) {
    NativeObjectTable table;
    std::map<uint32_t, void*> model;
    std::vector<uint32_t> liveIds;  // the model's keys, for picking one at random
    // A fixed seed keeps the run reproducible. With 55% adds, the live count drifts upward by
    // about 6000 over the run, so the table grows past its first 4096 slots while reuse is also
    // exercised.
    std::mt19937 random(12345);
    uint64_t serial = 0;
    for (int step = 0; step < 60000; ++step) {
        bool add = liveIds.empty() || random() % 100 < 55;
        if (add) {
            void* object = fakeObject(serial++);
            uint32_t id = table.add(object);
            ASSERT_NE(id, 0u);
            ASSERT_EQ(model.count(id), 0u) << "id " << id << " handed out twice";
            model[id] = object;
            liveIds.push_back(id);
        } else {
            // Removes the picked id by moving the last element into its place, which is constant
            // time; order in liveIds does not matter.
            size_t pick = random() % liveIds.size();
            uint32_t id = liveIds[pick];
            liveIds[pick] = liveIds.back();
            liveIds.pop_back();
            table.releaseId(id);
            ASSERT_EQ(table.lookup(id), nullptr);
            model.erase(id);
        }
        ASSERT_EQ(table.live(), model.size());
    }
    // Every id still live must map to the same pointer the model recorded.
    for (const auto& [id, object] : model)
        ASSERT_EQ(table.lookup(id), object);
}
