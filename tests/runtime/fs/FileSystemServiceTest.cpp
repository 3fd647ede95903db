// The script file system's path mapping, its disk resolver (both walks) and the helpers other
// systems call: toDiskPath, resolveLocalPath, temporary names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FsTestContext.h"
#include "ZipTestData.h"
#include "runtime/fs/RootedFiles.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class FileSystemServiceTest : public FsTest {};

TEST_F(FileSystemServiceTest, MapsScriptPathsToKindsAndPlacesBeneathTheirRoots) {
    const std::string w = work.string() + "/";
    struct Row {
        const char* script;
        PathKind kind;
        std::string disk;  // for Invalid: unused
    } rows[] = {
        {"user://user/save/a.json", PathKind::User, w + "user/save/a.json"},
        {"USER://cache/x.png", PathKind::Invalid, ""},
        {"user://TMP/x.png", PathKind::Temp, w + "tmp/x.png"},
        {"user://tmp/../b", PathKind::Temp, w + "tmp/b"},
        {"user://user/../../x", PathKind::User, w + "user/x"},
        {"user://cache/a//./b?q=1#f", PathKind::Cache, w + "cache/a/b"},
        {"user://cache", PathKind::Cache, w + "cache/"},
        {"user://other/b", PathKind::Invalid, ""},
        {"user:///b", PathKind::Invalid, ""},
        {"images/a.png", PathKind::Package, w + "package/images/a.png"},
        {"/images/a.png", PathKind::Package, w + "package/images/a.png"},
        {"a/../../x", PathKind::Invalid, ""},
        {"%2e%2e/x", PathKind::Package, w + "package/%2e%2e/x"},
        {"http://h/a.png", PathKind::Invalid, ""},
        {"file:///etc/passwd", PathKind::Invalid, ""},
        {"./a.png", PathKind::Invalid, ""},
        {":x", PathKind::Invalid, ""},
    };
    for (const Row& row : rows) {
        MappedPath m = FileSystemService::mapPath(row.script);
        EXPECT_EQ(int(m.kind), int(row.kind)) << row.script;
        if (row.kind != PathKind::Invalid) {
            EXPECT_EQ(m.diskPath, row.disk) << row.script;
            EXPECT_TRUE(m.disk.handle) << row.script << ": opened beneath the root's held handle";
        }
    }
    // The leading slash is removed from the script-relative path as well as from the disk path.
    EXPECT_EQ(FileSystemService::mapPath("/images/a.png").path, "images/a.png");
    // The explicit length of 15 keeps the embedded NUL inside the string, so the test covers a
    // path that holds a NUL byte: it is refused rather than being cut short at that byte.
    EXPECT_EQ(int(FileSystemService::mapPath(std::string("user://user/a\0b", 15)).kind), int(PathKind::Invalid));
}

// parentDirectory works on the text alone. A trailing slash is ignored ("/a/b/" gives "/a"). A
// single component, whether absolute or relative, gives the empty string, and so does an empty
// path.
TEST_F(FileSystemServiceTest, ParentDirectoryFollowsItsRules) {
    struct Row {
        const char* path;
        const char* parent;
    } rows[] = {{"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", ""}, {"a", ""}, {"a/b", "a"}, {"", ""}};
    for (const Row& row : rows)
        EXPECT_EQ(FileSystemService::parentDirectory(row.path), row.parent) << row.path;
}

// Links are planted both as a folder on the way ("out" points to outside) and as the last
// component ("link" points to secret). Every check runs under both walks, so the Auto walk and the
// per-component walk must agree: any path through or onto a link is refused, while an ordinary
// nested file still reads.
TEST_F(FileSystemServiceTest, ResolverNeverFollowsALinkInEitherWalk) {
    std::filesystem::create_directories(top / "outside");
    writeText(top / "outside" / "secret", "outside");
    std::filesystem::create_symlink(top / "outside", user("out"));
    std::filesystem::create_symlink(top / "outside" / "secret", user("link"));
    writeText(user("dir/in.txt"), "inside");
    for (rooted::Walk walk : {rooted::Walk::Auto, rooted::Walk::PerComponent}) {
        rooted::setWalk(walk);
        RootedPath through{user().string(), {"out", "secret"}};
        RootedPath link{user().string(), {"link"}};
        RootedPath inside{user().string(), {"dir", "in.txt"}};
        ByteBuffer bytes;
        EXPECT_FALSE(rooted::readFile(through, bytes));
        EXPECT_FALSE(rooted::readFile(link, bytes));
        EXPECT_FALSE(rooted::writeFile(through, "x", 1));
        EXPECT_FALSE(rooted::writeFile(link, "x", 1));
        EXPECT_FALSE(rooted::makeDirectory(RootedPath{user().string(), {"out", "made"}}, true));
        ASSERT_TRUE(rooted::readFile(inside, bytes));
        EXPECT_EQ(std::string(bytes.c_str(), bytes.size()), "inside");
        EXPECT_FALSE(rooted::readFile(RootedPath{"", {"dir", "in.txt"}}, bytes)) << "no root, no file";
    }
    // The walk chosen by setWalk outlives the loop, so it is set back to Auto before the removal
    // below and before later tests.
    rooted::setWalk(rooted::Walk::Auto);
    // Removing a folder that holds a link removes the link, never what it points at.
    std::filesystem::create_symlink(top / "outside", user("dir/inner-link"));
    EXPECT_TRUE(rooted::removePath(RootedPath{user().string(), {"dir"}}, true));
    EXPECT_EQ(readText(top / "outside" / "secret"), "outside");
}

// Opening locator.zip makes "res/all.png" a package entry holding "package". toDiskPath copies it
// out to work/package/res/all.png. resolveLocalPath writes the copy again on each call, which
// undoes the edit to "changed". A missing user file and a missing entry both resolve to "". An
// existing user file maps straight to its own place on disk.
TEST_F(FileSystemServiceTest, PackageEntriesAreCopiedOutOnDemand) {
    ASSERT_TRUE(ZipTestData::get().ok());
    ASSERT_TRUE(FileUtils::shared().archives().openPlain(ZipTestData::get().path("locator.zip")));
    const std::string copy = work.string() + "/package/res/all.png";
    EXPECT_EQ(FileSystemService::toDiskPath("res/all.png"), copy);
    EXPECT_EQ(readText(copy), "package");
    writeText(copy, "changed");
    EXPECT_EQ(FileSystemService::resolveLocalPath("res/all.png"), copy);
    EXPECT_EQ(readText(copy), "package") << "every copy writes the file again";
    EXPECT_EQ(FileSystemService::resolveLocalPath("user://user/x"), "");
    EXPECT_EQ(FileSystemService::resolveLocalPath("res/none.png"), "");
    std::filesystem::create_directories(user("folder"));
    writeText(user("file.txt"), "f");
    EXPECT_EQ(FileSystemService::toDiskPath("user://user/folder"), "") << "only files count";
    EXPECT_EQ(FileSystemService::toDiskPath("user://user/file.txt"), user("file.txt").string());
    // A link planted where the copy goes is not written through.
    std::filesystem::create_directories(top / "outside");
    std::filesystem::remove(copy);
    // When a link stands where the copy would go, toDiskPath answers "" and the link's target is
    // never created.
    std::filesystem::create_symlink(top / "outside" / "planted", copy);
    EXPECT_EQ(FileSystemService::toDiskPath("res/all.png"), "");
    EXPECT_FALSE(std::filesystem::exists(top / "outside" / "planted"));
}

}  // namespace
