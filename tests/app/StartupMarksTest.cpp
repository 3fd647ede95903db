// The moments of a start the program writes for the start-up benchmark (--startup-marks): every
// one reached by a page game's run, in the order the start's design puts them, and an unwritable
// file fails the run with its reason.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

TEST(StartupMarks, APageGamesStartReachesEachMomentInItsOrder) {
    TempDir home;
    std::string marksPath = home / "marks.txt";
    ASSERT_EQ(runProgram({VELMO_PROGRAM, "--headless", "--game", VELMO_SAMPLE_GAME, "--frames", "2",
                          "--startup-marks", marksPath},
                         {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"}, {"VELMO_BUNDLE=", "DISPLAY="}),
              0);
    std::ifstream in(marksPath);
    std::vector<std::string> names;
    std::map<std::string, long long> at;
    std::string name;
    long long nanos = 0;
    while (in >> name >> nanos) {
        names.push_back(name);
        at[name] = nanos;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"main", "driver-loaded", "driver-ready", "engine-ready",
                                               "builtins-done", "gl-asked", "gl-ready", "first-frame"}));
    // Each pair: the first comes no later than the second. The main thread's path, and the
    // driver's worker beside it, whose end the first GL context waits for.
    const std::pair<const char*, const char*> order[] = {
        {"main", "engine-ready"},     {"engine-ready", "builtins-done"}, {"builtins-done", "gl-asked"},
        {"gl-asked", "gl-ready"},     {"gl-ready", "first-frame"},       {"main", "driver-loaded"},
        {"driver-loaded", "driver-ready"}, {"driver-ready", "gl-ready"},
    };
    for (const auto& [before, after] : order)
        EXPECT_LE(at[before], at[after]) << before << " after " << after;
}

TEST(StartupMarks, AMarksFileThatCannotBeWrittenFailsTheRun) {
    TempDir home;
    std::string errors = home / "stderr.txt";
    EXPECT_EQ(runProgram({VELMO_PROGRAM, "--headless", "--game", VELMO_SAMPLE_GAME, "--frames", "1",
                          "--startup-marks", home / "no-such-folder/marks.txt"},
                         {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"}, {"VELMO_BUNDLE=", "DISPLAY="},
                         errors),
              1);
    EXPECT_NE(fileContents(errors).find("cannot write the start-up marks"), std::string::npos) << fileContents(errors);
}

}  // namespace
}  // namespace velmo::test
