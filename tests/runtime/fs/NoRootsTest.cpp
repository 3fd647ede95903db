// Runtime mode 0: the roots are never made. Every call answers an error and nothing is written,
// neither in the work folder nor in the process's working folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FsTestContext.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class NoRootsTest : public FsTest {
protected:
    bool withRoots() const override { return false; }
};

TEST_F(NoRootsTest, EveryCallAnswersAnErrorAndTouchesNothing) {
    TempDir cwd;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    for (bool async : {false, true}) {
        for (const char* path : {"user://user/a.txt", "user://user/", "user://tmp/x", "user://cache/x", "a.txt", "dir/b"}) {
            eval(std::string("everyCall('") + path + "', " + (async ? "true" : "false") + ")");
            waitForAllTasks();
            std::string log = takeLog();
            EXPECT_EQ(log.find(":ok"), std::string::npos) << path << "\n" << log;
            EXPECT_EQ(evalString(std::string("fs.toDiskPath('") + path + "')"), "");
        }
    }
    eval("fs.getSavedFileList(cb('saved'))");
    EXPECT_EQ(waitForLog(), "saved:err 0");
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    EXPECT_TRUE(std::filesystem::is_empty(work));
    EXPECT_EQ(chdir(previous), 0);
}

TEST_F(NoRootsTest, TemporaryNamesCarryTheCounterAndTheExtension) {
    // Canvas snapshots of page games still get a file: in the work folder's "tmp/".
    std::string firstFile, firstScript, secondFile, secondScript;
    ASSERT_TRUE(FileSystemService::makeTempFilePath(".png", &firstFile, &firstScript));
    ASSERT_TRUE(FileSystemService::makeTempFilePath("", &secondFile, &secondScript));
    EXPECT_EQ(firstFile.rfind(work.string() + "/tmp/tmp_1", 0), 0u) << firstFile;
    EXPECT_EQ(firstScript.rfind("user://tmp/tmp_1", 0), 0u) << firstScript;
    EXPECT_EQ(secondScript.rfind("user://tmp/tmp_2", 0), 0u) << secondScript;
    EXPECT_EQ(firstFile.substr(firstFile.size() - 4), ".png");
    EXPECT_EQ(firstScript.substr(firstScript.size() - 4), ".png");
}

}  // namespace
