// The storage system of the native context: choosing a game's storage, calls while none is
// chosen, sessionStorage across runs, the backends the options choose, and the stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/UserDefaultsSuite.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/storage/IndexedDbConnection.h"
#include "runtime/storage/StorageSystem.h"

namespace velmo {
namespace {

using test::LogCapture;
using test::TempDir;

// A context in a chosen runtime mode, and nothing else.
class ModeContext : public NativeContext {
public:
    // mode is set after the base constructor, so tests choose a runtime mode without any other
    // setup.
    explicit ModeContext(RuntimeMode runtimeMode) { mode = runtimeMode; }
};

// "<null>" keeps a missing item apart from an empty one. text() together with count() keeps
// embedded NULs.
std::string textOf(const ScriptValue& value) {
    if (value.isNull())
        return "<null>";
    return std::string(value.text(), value.count());
}

// Options and FileUtils are process-wide, so the fixture clears the options and points the work
// folder at a fresh TempDir on both sides of each test.
class StorageSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options::shared().clear();
        FileUtils::shared().setWorkDirectory(dir.path());
    }
    void TearDown() override {
        Options::shared().clear();
        FileUtils::shared().reset();
    }
    TempDir dir;
};

// A plain TEST without the fixture, so it clears the shared options itself, before and after.
TEST(StorageIdentifier, IsThePageHostInPageGamesAndTheIdentificationOptionOtherwise) {
    Options::shared().clear();
    struct Case {
        RuntimeMode mode;
        const char* option;  // "wx.identification", or null for none
        const char* url;
        const char* identifier;
    } cases[] = {
        {RuntimeMode::Page, "ignored", "http://Game.Example.com:8080/index.html?v=1", "game.example.com:8080"},
        {RuntimeMode::Page, nullptr, "https://cdn.example.org/a/b/", "cdn.example.org"},
        {RuntimeMode::Page, nullptr, "not a url", ""},
        {RuntimeMode::Page, nullptr, "", ""},
        {RuntimeMode::MiniGame, "wx1234", "http://ignored.example/", "wx1234"},
        {RuntimeMode::MiniGamePage, "pack", "", "pack"},
        {RuntimeMode::MiniGame, nullptr, "http://ignored.example/", ""},
    };
    for (const Case& c : cases) {
        // Options persist across iterations, so each case sets or removes the option explicitly.
        if (c.option)
            Options::shared().set("wx.identification", c.option);
        else
            Options::shared().remove("wx.identification");
        EXPECT_EQ(StorageSystem::storageIdentifier(c.mode, c.url), c.identifier) << c.url;
    }
    Options::shared().clear();
}

TEST_F(StorageSystemTest, CallsWhileNoStorageIsChosenDoNothingAndWarnOnce) {
    ModeContext context(RuntimeMode::Page);
    StorageSystem storage(context);
    LogCapture log;
    // Every local and session call in turn. The getters answer null, and the key list answers "".
    auto callEverything = [&] {
        storage.localStorageSetItem("k", "v");
        EXPECT_TRUE(storage.localStorageGetItem("k").isNull());
        EXPECT_EQ(storage.localStorageGetItemKeyList(), "");
        storage.localStorageRemoveItem("k");
        storage.localStorageClear();
        storage.sessionStorageSetItem("k", "v");
        EXPECT_TRUE(storage.sessionStorageGetItem("k").isNull());
        storage.sessionStorageRemoveItem("k");
        storage.sessionStorageClear();
    };
    callEverything();
    EXPECT_EQ(log.count("WARNING:StorageSystem: localStorageSetItem before the game's storage was chosen"), 1u);
    // Only one line mentions StorageSystem, so the first call's warning is the only one logged.
    EXPECT_EQ(log.count("StorageSystem:"), 1u);

    storage.selectLocalStorage("http://game.example/");
    storage.localStorageSetItem("k", "v");
    EXPECT_EQ(textOf(storage.localStorageGetItem("k")), "v");

    // stop() returns to the unchosen state and re-arms the warning, so calls after it warn once
    // more.
    storage.stop();
    log.clear();
    callEverything();
    EXPECT_EQ(log.count("StorageSystem:"), 1u) << "after the stop, one warning again";
}

TEST_F(StorageSystemTest, SessionMapsOutliveAGameRunAndBelongToTheirIdentifier) {
    ModeContext context(RuntimeMode::MiniGame);
    Options::shared().set("wx.identification", "game-one");
    {
        // The run lives in its own scope and is stopped and destroyed before a second
        // StorageSystem on the same context looks for its map.
        StorageSystem run(context);
        // In mini-game mode the identifier comes from the option, so the URL is left empty.
        run.selectLocalStorage(std::string());
        run.sessionStorageSetItem("level", "3");
        run.sessionStorageSetItem(std::string("n\0ul", 4), std::string("v\0", 2));
        run.stop();
    }
    StorageSystem again(context);
    again.selectLocalStorage(std::string());
    EXPECT_EQ(textOf(again.sessionStorageGetItem("level")), "3") << "a restart finds the map";
    EXPECT_EQ(textOf(again.sessionStorageGetItem(std::string("n\0ul", 4))), std::string("v\0", 2));

    Options::shared().set("wx.identification", "game-two");
    // Choosing storage again under a new identifier switches to that identifier's session map.
    again.selectLocalStorage(std::string());
    EXPECT_TRUE(again.sessionStorageGetItem("level").isNull()) << "another identifier, another map";
    again.sessionStorageSetItem("mine", "2");
    again.sessionStorageClear();
    EXPECT_TRUE(again.sessionStorageGetItem("mine").isNull());

    Options::shared().set("wx.identification", "game-one");
    again.selectLocalStorage(std::string());
    EXPECT_EQ(textOf(again.sessionStorageGetItem("level")), "3") << "clear emptied only its own map";
}

TEST_F(StorageSystemTest, TheDefaultBackendIsTheSuiteOfTheIdentifierInTheWorkFolder) {
    ModeContext context(RuntimeMode::Page);
    StorageSystem storage(context);
    // The ".." in the path must not reach any file name; only the host becomes the suite.
    storage.selectLocalStorage("http://game.example/../../index.html");
    storage.localStorageSetItem("best", "42");
    storage.stop();
    // Nothing but the one store file (and its log) in the work folder, whatever the identifier.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("UserDefaults.sqlite", 0), 0u) << entry.path();
    // The value is read back through the suite API directly, under the identifier "game.example".
    platform::UserDefaultsSuite suite(dir / "UserDefaults.sqlite", "game.example");
    EXPECT_EQ(suite.stringForKey("best").value_or("<none>"), "42");
}

TEST_F(StorageSystemTest, TheLocalStorageDbOptionNamesASharedFileRelativeToTheWorkFolder) {
    ModeContext context(RuntimeMode::MiniGame);
    // A relative path with folders that do not exist yet; the check below shows they were created.
    Options::shared().set("localStorageDb", "saves/deep/ls.sqlite");
    Options::shared().set("wx.identification", "first");
    StorageSystem first(context);
    first.selectLocalStorage(std::string());
    first.localStorageSetItem("shared", "yes");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "saves/deep/ls.sqlite"));

    Options::shared().set("wx.identification", "second");
    StorageSystem second(context);
    second.selectLocalStorage(std::string());
    // A second identifier on the same file sees the first one's item.
    EXPECT_EQ(textOf(second.localStorageGetItem("shared")), "yes") << "the identifier plays no part";

    TempDir elsewhere;
    // An absolute path is used as given. Choosing storage again on the same StorageSystem moves to
    // that file, which lacks the earlier item.
    Options::shared().set("localStorageDb", elsewhere / "abs.sqlite");
    second.selectLocalStorage(std::string());
    second.localStorageSetItem("k", "v");
    EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere / "abs.sqlite"));
    EXPECT_TRUE(second.localStorageGetItem("shared").isNull());
}

// Keys and values together may take the limit the key list reports and no more, in either
// backend: a write past it is refused (logged) and stores nothing, one that makes nothing larger
// always goes through, removed and replaced items make room, and clear() makes all of it room
// again and gives the file's space back to the disk.
TEST_F(StorageSystemTest, ItemsTakeAtMostTheLimitAndClearGivesTheSpaceBack) {
    ModeContext context(RuntimeMode::MiniGame);
    Options::shared().set("wx.identification", "game");
    const std::string mib(1 << 20, 'x');
    // "" selects the default suite backend and "ls.sqlite" the sqlite one. file names whichever
    // file the backend writes.
    for (const char* database : {"", "ls.sqlite"}) {
        SCOPED_TRACE(*database ? database : "the suite");
        Options::shared().set("localStorageDb", database);
        const std::string file = dir / (*database ? database : "UserDefaults.sqlite");
        StorageSystem storage(context);
        storage.selectLocalStorage(std::string());
        // The store is cleared first so the byte count starts at zero.
        storage.localStorageClear();
        // Nine items of 1 MiB and a 5-byte key each; the limit is 10 MiB.
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(storage.localStorageSetItem("item" + std::to_string(i), mib));
        LogCapture log;
        // Worked with the 10 MiB limit of 10485760 bytes: nine items of 1048581 bytes take
        // 9437229, and the key "extra" takes 5, leaving 1048526 for the value. Adding "z" goes one
        // byte over.
        const std::string nearlyAll(kStorageLimitBytes - 9 * ((1 << 20) + 5) - 5, 'y');
        EXPECT_FALSE(storage.localStorageSetItem("extra", nearlyAll + "z"));
        EXPECT_EQ(log.count("past the limit of 10240 KiB; not stored"), 1u);
        EXPECT_TRUE(storage.localStorageGetItem("extra").isNull());
        EXPECT_TRUE(storage.localStorageSetItem("extra", nearlyAll)) << "exactly the limit fits";
        // At the limit, even a one-byte key with an empty value is refused.
        EXPECT_FALSE(storage.localStorageSetItem("e", ""));
        EXPECT_TRUE(storage.localStorageSetItem("item0", mib)) << "the same size again";
        // Emptying item1 frees 1048576 bytes, while its 5-byte key stays.
        EXPECT_TRUE(storage.localStorageSetItem("item1", "")) << "smaller";
        // The 4-byte key plus 1048572 bytes fills the freed 1048576 exactly, so "more2" with one
        // byte is refused.
        EXPECT_TRUE(storage.localStorageSetItem("more", std::string((1 << 20) - 4, 'm'))) << "the room it made";
        EXPECT_FALSE(storage.localStorageSetItem("more2", "m"));
        storage.localStorageRemoveItem("item2");
        // Removing item2 frees 5+1048576, exactly what "more2" with 1 MiB takes.
        EXPECT_TRUE(storage.localStorageSetItem("more2", mib)) << "the room a removal made";
        EXPECT_EQ(textOf(storage.localStorageGetItem("item3")), mib) << "earlier items untouched";

        // A store reopened counts what it holds.
        StorageSystem reopened(context);
        reopened.selectLocalStorage(std::string());
        EXPECT_FALSE(reopened.localStorageSetItem("e", "x"));
        const uintmax_t full = std::filesystem::file_size(file);
        EXPECT_GT(full, uintmax_t(9) << 20);
        reopened.localStorageClear();
        // After clear() the file must fall below 1% of its full size.
        EXPECT_LT(std::filesystem::file_size(file), full / 100) << "clear() gives the space back";
        // The key "all" takes 3 bytes, so this value fills the limit exactly.
        EXPECT_TRUE(reopened.localStorageSetItem("all", std::string(kStorageLimitBytes - 3, 'a')));
        reopened.localStorageClear();
    }
}

TEST_F(StorageSystemTest, StopClosesEveryIndexedDbConnectionThenLetsLocalStorageGo) {
    ModeContext context(RuntimeMode::Page);
    StorageSystem storage(context);
    storage.selectLocalStorage("http://game.example/");
    int rc = 0;
    std::string message;
    // The connection is opened directly, not through the storage system, and stop() still closes
    // it. openCount counts open connections for the whole process.
    auto connection = IndexedDbConnection::open(dir / "db.sqlite", rc, message);
    ASSERT_TRUE(connection);
    EXPECT_EQ(IndexedDbConnection::openCount(), 1u);
    storage.stop();
    EXPECT_EQ(IndexedDbConnection::openCount(), 0u);
    EXPECT_FALSE(connection->isOpen());
    // After stop() neither a backend nor a session map remains.
    EXPECT_EQ(storage.backend(), nullptr);
    EXPECT_EQ(storage.sessionMap(), nullptr);
}

}  // namespace
}  // namespace velmo
