/*
 * Checks the shared SDK state object against a test bundle. It covers where the channel id and the
 * Qx plist settings come from and when they are read, and how the advertising id falls back. It
 * checks that session values reach the user defaults file at once, while the password, sid and
 * login token go only to the keychain. It also checks what a keychain that cannot write leaves
 * behind: the older defaults copy, nothing at all, or a logged failure that never holds the
 * secret. Writes are made to fail by swapping the platform's atomic rename step.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "LogCapture.h"
#include "sdk/core/SdkTestBundle.h"
#include "platform/foundation/AdSupport.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileSystem.h"
#include "sdk/core/state/QxKeyChain.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/core/URLEncode.h"

using namespace velmo;
using platform::Value;
using sdk::OptionalText;
using sdk::QxKeyChain;
using sdk::ShareVale;

namespace {

// Wraps the given entries in a complete plist dictionary, so each case writes only its own keys.
std::string qxPlist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

class ShareValeTest : public test::SdkTestBundle {};

TEST_F(ShareValeTest, ChannelIdComesFromTheFolderThenInfoPlistThenTheAgent) {
    struct Case {
        const char* name;
        std::vector<std::string> channelFiles;  // under QxAppInfo/Channel
        const char* infoChannel;               // Info.plist "channel" (a setting here)
        const char* agentEntry;                // Qx.plist QUORIX_AGENT, as written in the file
        std::optional<std::string> expected;
    } cases[] = {
        {"agent without blanks and line feeds", {}, nullptr, "<string> 1001\n</string>", "1001"},
        {"the folder wins over Info.plist", {"2002"}, "3003", "<string>1001</string>", "2002"},
        {"Info.plist wins over the agent", {}, "3003", "<string>1001</string>", "3003"},
        {"an empty Info.plist value is passed over", {}, "", "<string>1 0 0 1</string>", "1001"},
        {"the first of the folder's entries by name", {"5005", "4004/inner"}, nullptr, nullptr, "4004"},
        {"an agent number stands as its text", {}, nullptr, "<integer>977</integer>", "977"},
        {"nothing anywhere", {}, nullptr, nullptr, std::nullopt},
    };
    // Each case calls restart() before writing its own sources, since the expected id assumes only
    // that case's folder, setting and agent entry exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Each name becomes an empty file under the channel folder. "4004/inner" makes 4004 a
        // directory, and that still counts as an entry.
        for (const std::string& file : c.channelFiles)
            writeBundleFile(std::string(ShareVale::kChannelFolder) + "/" + file, "");
        if (c.infoChannel)
            setSetting("channel", Value(c.infoChannel));
        if (c.agentEntry)
            writeBundleFile(ShareVale::kQxPlistName, qxPlist(std::string("<key>QUORIX_AGENT</key>") + c.agentEntry));
        // Worked examples: " 1001\n" and "1 0 0 1" both give "1001", so every blank and line feed
        // is removed. With entries 5005 and 4004, the first by name, 4004, wins.
        EXPECT_EQ(ShareVale::sharedInstance()->chanelid(), c.expected);
    }
}

// The string "977" stays text, and the integer 12 is answered as "12". getQxPlist holds the three
// keys written.
TEST_F(ShareValeTest, ConfigurationIsReadOnFirstUseAndAgainByANewInstance) {
    writeBundleFile(ShareVale::kQxPlistName,
                    qxPlist("<key>QUORIX_GAMEID</key><string>977</string><key>QUORIX_APPID</key><integer>12</integer>"
                            "<key>QUORIX_APPKEY</key><string>plist-app-key</string>"));
    auto share = ShareVale::sharedInstance();
    EXPECT_EQ(share->gameID(), "977");
    EXPECT_EQ(share->appID(), "12");
    EXPECT_EQ(share->appKey(), "plist-app-key");
    EXPECT_EQ(share->phoneType(), "3");
    EXPECT_EQ(share->version(), platform::DeviceInfo::systemVersion());
    EXPECT_EQ(share->getQxPlist().size(), 3u);

    // Rewriting the file after the first read changes nothing, because the values were read once.
    // setGameID replaces only the value held in memory.
    writeBundleFile(ShareVale::kQxPlistName, qxPlist("<key>QUORIX_GAMEID</key><string>978</string>"));
    EXPECT_EQ(share->gameID(), "977") << "kept after the first use";
    share->setGameID("999");
    EXPECT_EQ(share->gameID(), "999");
    EXPECT_EQ(ShareVale::sharedInstance(), share) << "one instance until it is dropped";

    // distroyInstance drops the shared instance, so the next sharedInstance() is a new object that
    // rereads the file. The old shared pointer stays usable with its own values.
    ShareVale::distroyInstance();
    auto fresh = ShareVale::sharedInstance();
    EXPECT_NE(fresh, share);
    EXPECT_EQ(fresh->gameID(), "978") << "a new instance reads afresh";
    EXPECT_EQ(fresh->appID(), std::nullopt) << "a missing key is nil";
    EXPECT_EQ(share->gameID(), "999") << "an old holder keeps a working object";
}

TEST_F(ShareValeTest, IdfaIsTheDeviceIdUnlessTrackingIsAllowed) {
    auto share = ShareVale::sharedInstance();
    // Without a tracking setting, idfaStr falls back to the id that createUUID() gives.
    std::string deviceId = sdk::URLEncode::createUUID();
    EXPECT_EQ(share->idfaStr(), deviceId);

    ShareVale::distroyInstance();
    // The instance is destroyed first so the new one is built while tracking is enabled. It then
    // answers the advertising id in upper case.
    platform::Settings::override(platform::ASIdentifierManager::kTrackingEnabledSetting, "true");
    platform::Settings::override(platform::ASIdentifierManager::kAdvertisingIdentifierSetting,
                                 "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(ShareVale::sharedInstance()->idfaStr(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST_F(ShareValeTest, SessionValuesLiveInTheDefaultsAndAreWrittenAtOnce) {
    auto share = ShareVale::sharedInstance();
    // These are the defaults of a fresh install: login style 0, auto-login allowed, no user name
    // and a gift count of 0.
    EXPECT_EQ(share->loginStyle(), 0u) << "a fresh install";
    EXPECT_FALSE(share->isNotAutoLogin());
    EXPECT_EQ(share->userName(), std::nullopt);
    EXPECT_EQ(share->suGiftCount(), 0);

    share->setLoginStyle(1);  // a login
    share->setUserName("ann");
    share->setIsRz("0");
    share->setSubUserName("ann-2");
    share->setNoticeId("n7");
    share->setPtbValue("12.50");
    share->setSuHomeCount(3);
    share->setSuGiftCount(-1);
    share->setSuCouponCount(2);
    share->setIsNotAutoLogin(true);
    EXPECT_EQ(share->loginStyle(), 1u);

    // Another reader of the same file sees every value: each set synchronized.
    platform::UserDefaults onDisk(defaultsPath());
    EXPECT_EQ(onDisk.integerForKey("Qx_LoginStyle"), 1);
    EXPECT_EQ(onDisk.stringForKey("Qx_username"), "ann");
    EXPECT_EQ(onDisk.stringForKey("Qx_isRz"), "0");
    EXPECT_EQ(onDisk.stringForKey("Qx_subUserName"), "ann-2");
    EXPECT_EQ(onDisk.stringForKey("Qx_noticeId"), "n7");
    EXPECT_EQ(onDisk.stringForKey("Qx_ptbValue"), "12.50");
    EXPECT_EQ(onDisk.integerForKey("Qx_suHomeCount"), 3);
    // A negative count is stored as given.
    EXPECT_EQ(onDisk.integerForKey("Qx_suGiftCount"), -1);
    EXPECT_EQ(onDisk.integerForKey("Qx_suCouponCount"), 2);
    EXPECT_TRUE(onDisk.boolForKey("Qx_isNotAutoLogin"));

    // Values in the defaults file outlive distroyInstance. Setting the user name to nil removes
    // the key from the file instead of storing an empty value.
    share->setLoginStyle(2);  // a logout
    ShareVale::distroyInstance();
    auto again = ShareVale::sharedInstance();
    EXPECT_EQ(again->loginStyle(), 2u) << "session values outlive the instance";
    EXPECT_EQ(again->userName(), "ann");
    again->setUserName(std::nullopt);
    EXPECT_FALSE(platform::UserDefaults(defaultsPath()).stringForKey("Qx_username").has_value()) << "nil removes";

    // isHideSuspend and xiaohao_id are held only in memory, so a new instance starts with them
    // empty.
    EXPECT_FALSE(again->isHideSuspend) << "memory-only values start empty";
    EXPECT_FALSE(again->xiaohao_id.has_value());
}

TEST_F(ShareValeTest, SecretsGoToTheKeychainAndNeverToTheDefaults) {
    auto share = ShareVale::sharedInstance();
    share->setPassWord("s3cret-pass");
    share->setSid("session-77");
    share->setLoginToken("token-99");
    EXPECT_EQ(share->passWord(), "s3cret-pass");
    EXPECT_EQ(share->sid(), "session-77");
    EXPECT_EQ(share->loginToken(), "token-99");
    EXPECT_EQ(QxKeyChain::load("Qx_pwd"), Value("s3cret-pass"));
    EXPECT_EQ(QxKeyChain::load("Qx_sid"), Value("session-77"));
    EXPECT_EQ(QxKeyChain::load("Qx_loginToken"), Value("token-99"));
    // The raw text of the defaults file is searched, so a secret stored under any key at all would
    // be caught.
    std::string file = test::fileContents(defaultsPath());
    for (const char* secret : {"s3cret-pass", "session-77", "token-99"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " is in the defaults file";

    share->setPassWord(std::nullopt);
    EXPECT_EQ(share->passWord(), std::nullopt) << "nil deletes the entry";
    EXPECT_FALSE(QxKeyChain::load("Qx_pwd").has_value());
}

// Installed as the atomic rename step, this makes every atomic file write fail with ENOSPC, which
// includes saving a keychain item.
int failingRename(const char*, const char*) {
    errno = ENOSPC;
    return -1;
}

TEST_F(ShareValeTest, SecretsLeftInTheDefaultsMoveOnceAndOnlyWhenTheKeychainHasThem) {
    struct Secret {
        const char* key;
        OptionalText (ShareVale::*get)() const;
    } secrets[] = {
        {"Qx_pwd", &ShareVale::passWord},
        {"Qx_sid", &ShareVale::sid},
        {"Qx_loginToken", &ShareVale::loginToken},
    };
    for (const Secret& s : secrets) {
        SCOPED_TRACE(s.key);
        // The secret is written straight to the defaults file and synchronized, so ShareVale finds
        // it there the way an earlier install would have left it.
        defaults->setObject(s.key, "from an earlier version");
        ASSERT_TRUE(defaults->synchronize());
        auto share = ShareVale::sharedInstance();

        // The keychain cannot store: the value is still answered, and the defaults copy stays.
        platform::setAtomicRenameStep(failingRename);
        EXPECT_EQ(((*share).*s.get)(), "from an earlier version");
        platform::setAtomicRenameStep(nullptr);
        EXPECT_EQ(platform::UserDefaults(defaultsPath()).stringForKey(s.key), "from an earlier version");
        EXPECT_FALSE(QxKeyChain::load(s.key).has_value());

        // Now it can: moved, and the defaults copy is gone.
        EXPECT_EQ(((*share).*s.get)(), "from an earlier version");
        EXPECT_FALSE(platform::UserDefaults(defaultsPath()).stringForKey(s.key).has_value());
        EXPECT_EQ(QxKeyChain::load(s.key), Value("from an earlier version"));
        EXPECT_EQ(((*share).*s.get)(), "from an earlier version") << "read from the keychain afterwards";
    }
}

// The next account's secrets cannot be stored: the previous account's are not answered for it.
TEST_F(ShareValeTest, ASecretThatCannotBeSavedLeavesNoEarlierOneBehind) {
    struct Secret {
        void (ShareVale::*set)(const OptionalText&);
        OptionalText (ShareVale::*get)() const;
    } secrets[] = {
        {&ShareVale::setPassWord, &ShareVale::passWord},
        {&ShareVale::setSid, &ShareVale::sid},
        {&ShareVale::setLoginToken, &ShareVale::loginToken},
    };
    auto share = ShareVale::sharedInstance();
    for (const Secret& s : secrets) {
        ((*share).*s.set)("alice's");
        ASSERT_EQ(((*share).*s.get)(), "alice's");
        test::LogCapture log;
        platform::setAtomicRenameStep(failingRename);
        ((*share).*s.set)("bob's");
        platform::setAtomicRenameStep(nullptr);
        // After the failed save, the getter answers nil rather than alice's older value. The log
        // names the failing save but holds neither secret.
        EXPECT_EQ(((*share).*s.get)(), std::nullopt);
        EXPECT_EQ(log.count("saving"), 1u) << "the failure is logged";
        EXPECT_EQ(log.count("bob's") + log.count("alice's"), 0u) << "never the secret";
    }
}

TEST_F(ShareValeTest, AStaleDefaultsCopyGoesWhenTheSecretIsSet) {
    // An old password copy sits in the defaults file. Clearing the password must remove that copy
    // too, or the getter would move it back.
    defaults->setObject("Qx_pwd", "old");
    ASSERT_TRUE(defaults->synchronize());
    auto share = ShareVale::sharedInstance();
    share->setPassWord(std::nullopt);
    EXPECT_EQ(share->passWord(), std::nullopt) << "a deleted password does not come back from the old copy";
    EXPECT_FALSE(platform::UserDefaults(defaultsPath()).stringForKey("Qx_pwd").has_value());
}

TEST_F(ShareValeTest, KeychainEntriesSaveLoadAndReportTheirFailures) {
    // The key serves as both the service and the account of the keychain query.
    EXPECT_EQ(QxKeyChain::getKeychainQuery("k").service, "k");
    EXPECT_EQ(QxKeyChain::getKeychainQuery("k").account, "k");
    ASSERT_TRUE(QxKeyChain::save("k", Value("v")));

    {
        test::LogCapture log;
        platform::setAtomicRenameStep(failingRename);
        // The failed save returns false, logs only the key name, and leaves the earlier item
        // readable.
        EXPECT_FALSE(QxKeyChain::save("k", Value("w")));
        platform::setAtomicRenameStep(nullptr);
        EXPECT_EQ(log.count("QxKeyChain: saving k failed"), 1u) << "logged by key name";
        EXPECT_EQ(log.count("\"w\""), 0u);
    }
    EXPECT_EQ(QxKeyChain::load("k"), Value("v")) << "the earlier item stays";

    test::LogCapture log;
    // Two bytes of "{{" overwrite the item file directly, so it is no longer JSON. load then
    // answers nil and logs the key.
    ASSERT_TRUE(platform::writeFileAtomically(keychain->itemPath(QxKeyChain::getKeychainQuery("k")), "{{", 2, 0600));
    EXPECT_FALSE(QxKeyChain::load("k").has_value()) << "a file that is not JSON reads as nil";
    EXPECT_EQ(log.count("Unarchive of k failed"), 1u);

    // Deleting twice succeeds both times, because a missing item does not count as a failure.
    EXPECT_TRUE(QxKeyChain::deleteKeyData("k"));
    EXPECT_TRUE(QxKeyChain::deleteKeyData("k")) << "nothing left to delete is no failure";
}

}  // namespace
