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
    explicit ModeContext(RuntimeMode runtimeMode) { mode = runtimeMode; }
};

std::string textOf(const ScriptValue& value) {
    if (value.isNull())
        return "<null>";
    return std::string(value.text(), value.count());
}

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
    EXPECT_EQ(log.count("StorageSystem:"), 1u);

    storage.selectLocalStorage("http://game.example/");
    storage.localStorageSetItem("k", "v");
    EXPECT_EQ(textOf(storage.localStorageGetItem("k")), "v");

    storage.stop();
    log.clear();
    callEverything();
    EXPECT_EQ(log.count("StorageSystem:"), 1u) << "after the stop, one warning again";
}

TEST_F(StorageSystemTest, SessionMapsOutliveAGameRunAndBelongToTheirIdentifier) {
    ModeContext context(RuntimeMode::MiniGame);
    Options::shared().set("wx.identification", "game-one");
    {
        StorageSystem run(context);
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
    storage.selectLocalStorage("http://game.example/../../index.html");
    storage.localStorageSetItem("best", "42");
    storage.stop();
    // Nothing but the one store file (and its log) in the work folder, whatever the identifier.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("UserDefaults.sqlite", 0), 0u) << entry.path();
    platform::UserDefaultsSuite suite(dir / "UserDefaults.sqlite", "game.example");
    EXPECT_EQ(suite.stringForKey("best").value_or("<none>"), "42");
}

TEST_F(StorageSystemTest, TheLocalStorageDbOptionNamesASharedFileRelativeToTheWorkFolder) {
    ModeContext context(RuntimeMode::MiniGame);
    Options::shared().set("localStorageDb", "saves/deep/ls.sqlite");
    Options::shared().set("wx.identification", "first");
    StorageSystem first(context);
    first.selectLocalStorage(std::string());
    first.localStorageSetItem("shared", "yes");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "saves/deep/ls.sqlite"));

    Options::shared().set("wx.identification", "second");
    StorageSystem second(context);
    second.selectLocalStorage(std::string());
    EXPECT_EQ(textOf(second.localStorageGetItem("shared")), "yes") << "the identifier plays no part";

    TempDir elsewhere;
    Options::shared().set("localStorageDb", elsewhere / "abs.sqlite");
    second.selectLocalStorage(std::string());
    second.localStorageSetItem("k", "v");
    EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere / "abs.sqlite"));
    EXPECT_TRUE(second.localStorageGetItem("shared").isNull());
}

TEST_F(StorageSystemTest, StopClosesEveryIndexedDbConnectionThenLetsLocalStorageGo) {
    ModeContext context(RuntimeMode::Page);
    StorageSystem storage(context);
    storage.selectLocalStorage("http://game.example/");
    int rc = 0;
    std::string message;
    auto connection = IndexedDbConnection::open(dir / "db.sqlite", rc, message);
    ASSERT_TRUE(connection);
    EXPECT_EQ(IndexedDbConnection::openCount(), 1u);
    storage.stop();
    EXPECT_EQ(IndexedDbConnection::openCount(), 0u);
    EXPECT_FALSE(connection->isOpen());
    EXPECT_EQ(storage.backend(), nullptr);
    EXPECT_EQ(storage.sessionMap(), nullptr);
}

}  // namespace
}  // namespace velmo
