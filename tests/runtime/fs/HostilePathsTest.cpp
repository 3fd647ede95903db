// The hostile-path corpus (tests/data/fs/hostile-paths.txt) through every function of fs, at once
// and on workers, against a work folder inside a watched parent that also holds a canary file
// and a folder that links inside the user root point at. Afterwards nothing outside the work
// folder is made or changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "FsTestContext.h"
#include "ZipTestData.h"

using namespace velmo;
using namespace velmo::test;
namespace stdfs = std::filesystem;

namespace {

std::vector<std::string> loadCorpus() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    std::ifstream in(std::string(data ? data : "tests/data") + "/fs/hostile-paths.txt");
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        for (size_t at; (at = line.find("\\0")) != std::string::npos;)
            line.replace(at, 2, std::string(1, '\0'));
        for (size_t at; (at = line.find("<300>")) != std::string::npos;)
            line.replace(at, 5, std::string(300, 'n'));
        paths.push_back(line);
    }
    return paths;
}

// Every entry under the folder except the work folder: its kind and its bytes or link target.
std::map<std::string, std::string> snapshot(const stdfs::path& root, const stdfs::path& skip) {
    std::map<std::string, std::string> seen;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        std::string what;
        if (it->is_symlink())
            what = "link " + stdfs::read_symlink(it->path()).string();
        else if (it->is_directory())
            what = "dir";
        else
            what = "file " + readText(it->path()) + " " + std::to_string(stdfs::last_write_time(it->path()).time_since_epoch().count());
        seen[it->path().string()] = what;
    }
    return seen;
}

class HostilePathsTest : public FsTest {};

TEST_F(HostilePathsTest, NoPathReachesAFileOutsideTheWorkFolder) {
    std::vector<std::string> corpus = loadCorpus();
    ASSERT_GT(corpus.size(), 20u);
    ASSERT_TRUE(ZipTestData::get().ok());
    ASSERT_TRUE(FileUtils::shared().archives().openPlain(ZipTestData::get().path("unsafe.zip")));
    writeText(top / "canary.txt", "canary bytes\n");
    writeText(top / "outside" / "secret", "secret");
    stdfs::create_symlink(top / "outside", user("out"));
    stdfs::create_symlink(top / "outside" / "secret", user("link"));
    stdfs::create_symlink(top / "outside", work / "package" / "etc");
    stdfs::copy_file(ZipTestData::get().path("unsafe.zip"), user("unsafe.zip"));
    std::map<std::string, std::string> before = snapshot(parent.path(), work);

    for (bool async : {false, true}) {
        for (const std::string& path : corpus) {
            writeText(user("victim"), "victim");
            writeText(work / "tmp" / "victim", "victim");
            eval("everyCall(" + jsLiteral(path) + ", " + (async ? "true" : "false") + ")");
            waitForAllTasks();
            takeLog();
        }
    }
    EXPECT_EQ(snapshot(parent.path(), work), before);
    EXPECT_EQ(readText(top / "canary.txt"), "canary bytes\n");
    EXPECT_EQ(readText(top / "outside" / "secret"), "secret");
    EXPECT_FALSE(stdfs::exists(top / "evil.txt"));
    EXPECT_FALSE(stdfs::exists("/abs.txt"));
}

}  // namespace
