// The memory one graphics call may allocate: the budget the option sets, picture sizes that
// cannot wrap, and sizes shrunk to the budget in proportion.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "LogCapture.h"
#include "runtime/core/Options.h"
#include "runtime/graphics/AllocationBudget.h"

namespace velmo::test {
namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

class AllocationBudgetTest : public ::testing::Test {
protected:
    void TearDown() override { Options::shared().remove("graphicsAllocationMiB"); }
};

TEST_F(AllocationBudgetTest, TheOptionSetsTheBudget) {
    struct Case {
        const char* option;  // null: unset
        uint64_t budget;
    };
    const Case cases[] = {
        {nullptr, 256 * kMiB},
        {"1", kMiB},
        {"4096", 4096 * kMiB},
        {"0", UINT64_MAX},        // no budget
        {"-5", 256 * kMiB},       // no size: the default, with a line
    };
    for (const Case& c : cases) {
        LogCapture log;
        if (c.option)
            Options::shared().set("graphicsAllocationMiB", c.option);
        else
            Options::shared().remove("graphicsAllocationMiB");
        EXPECT_EQ(graphicsAllocationBudget(), c.budget) << (c.option ? c.option : "unset");
        EXPECT_EQ(log.contains("graphicsAllocationMiB -5 is no count or size"), c.option && c.option[0] == '-');
    }
}

TEST_F(AllocationBudgetTest, PictureBytesSaturateInsteadOfWrapping) {
    EXPECT_EQ(pictureBytes(16384, 16384, 4), uint64_t(1) << 30);
    EXPECT_EQ(pictureBytes(uint64_t(1) << 32, uint64_t(1) << 32, 1), UINT64_MAX);
    EXPECT_EQ(pictureBytes(uint64_t(1) << 31, uint64_t(1) << 31, 16), UINT64_MAX);
    EXPECT_EQ(pictureBytes(0, UINT64_MAX, 16), 0u);
    EXPECT_FALSE(withinAllocationBudget(pictureBytes(uint64_t(1) << 31, uint64_t(1) << 31, 16)));
}

// A shrunk size is within the budget, not a pixel smaller on both sides than it needs to be, and
// of the proportions asked (within the pixel each side lost to rounding).
TEST_F(AllocationBudgetTest, ASizePastTheBudgetShrinksInProportion) {
    Options::shared().set("graphicsAllocationMiB", "1");
    struct Case {
        uint32_t width, height;
        uint64_t bytesPerPixel;
    };
    const Case cases[] = {
        {1000, 1000, 5}, {2000, 500, 5}, {1000000, 1000000, 5}, {1, 1000000000, 5},
        {1000000000, 3, 4}, {4294967295u, 4294967295u, 16},
    };
    for (const Case& c : cases) {
        uint32_t w = c.width, h = c.height;
        ASSERT_TRUE(shrinkToAllocationBudget(w, h, c.bytesPerPixel)) << c.width << "x" << c.height;
        EXPECT_LE(pictureBytes(w, h, c.bytesPerPixel), kMiB) << w << "x" << h;
        EXPECT_GT(pictureBytes(w + 1, h + 1, c.bytesPerPixel), kMiB) << w << "x" << h;
        EXPECT_GE(w, 1u);
        EXPECT_GE(h, 1u);
        if (w > 1 && h > 1) {
            EXPECT_NEAR(double(w) / double(h), double(c.width) / double(c.height),
                        double(c.width) / double(c.height) * (1.0 / w + 1.0 / h))
                << w << "x" << h;
        }
    }
    // Within the budget: unchanged.
    uint32_t w = 457, h = 457;
    EXPECT_FALSE(shrinkToAllocationBudget(w, h, 5));
    EXPECT_EQ(w, 457u);
    EXPECT_EQ(h, 457u);
    // No budget: nothing shrinks.
    Options::shared().set("graphicsAllocationMiB", "0");
    w = h = 1000000;
    EXPECT_FALSE(shrinkToAllocationBudget(w, h, 5));
    EXPECT_EQ(w, 1000000u);
}

}  // namespace
}  // namespace velmo::test
