// The choice of the EGL device the display is opened on: the preferred kind first, and when a
// device cannot be set up the next one, with a line naming the one given up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/eagl/EGLDeviceChoice.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {
namespace {

TEST(EGLDeviceChoice, AFailingDeviceGivesWayToTheNext) {
    const struct {
        const char* name;
        std::vector<bool> software;  // the devices as listed
        bool softwareFirst;
        std::vector<bool> opens;  // whether each device can be set up
        std::vector<size_t> tried;
        int chosen;
    } cases[] = {
        {"the first GPU", {false, true}, false, {true, true}, {0}, 0},
        {"an unopenable render node: the software device", {false, true}, false, {false, true}, {0, 1}, 1},
        {"GPUs in listed order before software", {true, false, false}, false, {true, false, true}, {1, 2}, 2},
        {"software asked for", {false, true}, true, {true, true}, {1}, 1},
        {"software asked for but failing: a GPU", {false, true}, true, {true, false}, {1, 0}, 0},
        {"nothing opens", {false, true}, false, {false, false}, {0, 1}, -1},
        {"no devices", {}, false, {}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        setSystemLogSink([&](std::string_view line) { lines.emplace_back(line); });
        std::vector<size_t> tried;
        int chosen = openFirstUsableDevice(c.software, c.softwareFirst, [&](size_t i) {
            tried.push_back(i);
            return bool(c.opens[i]);
        });
        setSystemLogSink(nullptr);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(tried, c.tried);
        // One line for each device given up for another.
        size_t givenUp = c.tried.empty() ? 0 : c.tried.size() - 1;
        ASSERT_EQ(lines.size(), givenUp);
        if (givenUp > 0) {
            EXPECT_NE(lines[0].find("EAGL: EGL device " + std::to_string(c.tried[0])), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
}  // namespace velmo::platform
