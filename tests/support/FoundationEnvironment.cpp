// Every foundation test runs with the application's home in a fresh temporary folder and the
// bundle at the test fixture, so no test writes outside its own folder or reads the real bundle.

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestTempDir.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"

namespace {

class FoundationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<velmo::test::TempDir>();
        setenv("VELMO_HOME", home->path().c_str(), 1);
        setenv("VELMO_BUNDLE", VELMO_FOUNDATION_BUNDLE, 1);
        velmo::platform::AppFolders::useHome("");
        velmo::platform::Bundle::reload();
        velmo::platform::Settings::reload();
    }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<velmo::test::TempDir> home;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FoundationEnvironment);

}  // namespace
