// The GL context made beside the start: a script that reaches for GL before the driver's worker
// is done waits for it and then draws, and a run whose driver gives no context ends with its error.

#include <gtest/gtest.h>

#include "HostRunSupport.h"
#include "ProgramRun.h"

namespace velmo::test {
namespace {

// With no driver to load (the driver folder points nowhere), the run does not go on drawing
// nothing: it ends non-zero and says why.
TEST(StartupGL, AFailedContextEndsAHeadlessRunWithItsError) {
    AppHome home;
    ::testing::internal::CaptureStderr();
    int status = runProgram({VELMO_PROGRAM, "--headless", "--game",
                             std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample", "--frames", "3"},
                            {"LIBGL_DRIVERS_PATH=/nonexistent", "VELMO_HOME=" + home.path()}, {"DISPLAY="});
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("EAGL: eglInitialize failed"), std::string::npos) << said;
    EXPECT_NE(said.find("velmo: the game's window has no GL context"), std::string::npos) << said;
}

}  // namespace
}  // namespace velmo::test
