// The user centre's tab bar: its five tabs in their navigations with their titles and pictures,
// the task and service pages' addresses (the task page's keys in order and its sign, checked by
// python3's hashlib, new for each opening), and which dismissals close it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "UserCentreFixture.h"
#include "platform/foundation/AdSupport.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/usercenter/QxSuPagesVC.h"
#include "sdk/usercenter/QxSuUserVC.h"
#include "sdk/usercenter/QxSuWebVC.h"

namespace velmo::test {
namespace {

using namespace platform;

// What python3 makes of a URL: its path, then each query key and value (unescaped) on a line,
// then "sign ok" when the sign is the MD5 of "username=%s&appkey=%s&logintime=%s" with `key`.
std::vector<std::string> pythonReads(const std::string& url, const std::string& key) {
    // Prints the path, then each query pair in order, then a sign verdict only when a "sign" key
    // exists. A signed URL therefore yields one line for the path, one per pair, and one verdict
    // line.
    std::string script =
        "import hashlib,sys,urllib.parse as u\n"
        "p=u.urlsplit(sys.argv[1]);q=u.parse_qsl(p.query,keep_blank_values=True)\n"
        "print(p.path)\n"
        "[print(k+'='+v) for k,v in q]\n"
        "d=dict(q)\n"
        "if 'sign' in d:\n"
        "  t='username=%s&appkey=%s&logintime=%s'%(d['username'],sys.argv[2],d['logintime'])\n"
        "  print('sign ok' if hashlib.md5(t.encode()).hexdigest()==d['sign'] else 'sign differs')\n";
    // The script is rewritten for each call. The URL and key are passed inside single quotes on
    // the shell command line.
    std::string scriptPath = testing::TempDir() + "/read_url.py";
    FILE* file = fopen(scriptPath.c_str(), "w");
    // If the script can't be written or python3 can't start, the result is empty, and the callers'
    // size checks report it.
    if (!file)
        return {};
    fputs(script.c_str(), file);
    fclose(file);
    std::string command = "python3 '" + scriptPath + "' '" + url + "' '" + key + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::vector<std::string> lines;
    char line[4096];
    // Each fgets reads at most 4095 bytes, so a longer line would arrive as several entries.
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        lines.push_back(text);
    }
    pclose(pipe);
    return lines;
}

class TabBarTest : public UserCentreFixture {
protected:
    void SetUp() override {
        UserCentreFixture::SetUp();
        // The sign key, tracking switch and advertising identifier set here feed the task URL's
        // sign and its "imel" value in these tests.
        Settings::override("sdk.signAppKey", "k3y-0f-12chr");
        Settings::override(ASIdentifierManager::kTrackingEnabledSetting, "true");
        Settings::override(ASIdentifierManager::kAdvertisingIdentifierSetting, "6d9e1c32-3b7a-4f0e-9c1d-2a5b8e4f7c10");
        // The user name holds a space and an ampersand, so both must be escaped in the URL for
        // python3 to read the name back whole.
        sdk::ShareVale::sharedInstance()->setUserName(std::string("玩家 01&x"));
    }
    UIViewController& rootOf(sdk::QxSuTabBarVC& tabs, size_t index) {
        // Each tab is a navigation controller, and its first controller is the tab's root page.
        return *static_cast<UINavigationController&>(*tabs.viewControllers().at(index)).viewControllers().front();
    }
};

TEST_F(TabBarTest, FiveTabsInTheirNavigationsWithTitlesAndPictures) {
    paintIcons();
    std::shared_ptr<sdk::QxSuTabBarVC> tabs = openUserCentre();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->modalPresentationStyle, UIModalPresentationStyle::FullScreen);
    EXPECT_FALSE(tabs->shouldAutorotate());
    const char* titles[] = {"我的", "福利", "任务", "攻略", "客服"};
    ASSERT_EQ(tabs->viewControllers().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        UIViewController& navigation = *tabs->viewControllers()[i];
        ASSERT_NE(navigation.asNavigationController(), nullptr) << i;
        EXPECT_EQ(navigation.tabBarItem().title, titles[i]);
        ASSERT_TRUE(navigation.tabBarItem().image) << titles[i];
        ASSERT_TRUE(navigation.tabBarItem().selectedImage) << titles[i];
        // The selected and unselected pictures must differ pixel for pixel.
        EXPECT_NE(navigation.tabBarItem().image->rgba(), navigation.tabBarItem().selectedImage->rgba()) << titles[i];
    }
    EXPECT_EQ(rootOf(*tabs, 0).navigationItem().title, "");
    auto& task = static_cast<sdk::QxSuWebVC&>(rootOf(*tabs, 2));
    auto& service = static_cast<sdk::QxSuWebVC&>(rootOf(*tabs, 4));
    EXPECT_EQ(task.name, "任务");
    EXPECT_EQ(task.url, tabs->taskUrl());
    EXPECT_FALSE(task.isShowSuperVc);
    EXPECT_EQ(service.name, "客服");
    EXPECT_EQ(service.url, tabs->serviceUrl());
    EXPECT_EQ(static_cast<sdk::QxSuPagesVC&>(rootOf(*tabs, 1)).navigationItem().title, "福利");
    EXPECT_EQ(static_cast<sdk::QxSuPagesVC&>(rootOf(*tabs, 3)).navigationItem().title, "攻略");
    // A tab switch shows that tab's page.
    ASSERT_TRUE(driver.tapText("客服")) << driver.lastFailure();
    EXPECT_EQ(tabs->selectedIndex(), 4u);
    EXPECT_TRUE(service.isViewLoaded());
}

TEST_F(TabBarTest, TheTaskPageCarriesItsKeysInOrderAndASignNewForEachOpening) {
    std::shared_ptr<sdk::QxSuTabBarVC> first = openUserCentre();
    ASSERT_TRUE(first);
    std::vector<std::string> read = pythonReads(first->taskUrl(), "k3y-0f-12chr");
    // Eight lines: the path, five query pairs, the sign pair and python3's verdict.
    ASSERT_EQ(read.size(), 8u) << first->taskUrl();
    EXPECT_EQ(read[0], "/Agreement/rw");
    EXPECT_EQ(read[1], "username=玩家 01&x") << "values are escaped";
    EXPECT_EQ(read[2], "device=ios");
    // The advertising identifier appears upper-cased in the URL.
    EXPECT_EQ(read[3], "imel=6D9E1C32-3B7A-4F0E-9C1D-2A5B8E4F7C10");
    EXPECT_EQ(read[4], "gameid=1001");
    // Only the prefixes of logintime and sign are checked, because both change with each opening.
    EXPECT_EQ(read[5].rfind("logintime=", 0), 0u);
    EXPECT_EQ(read[6].rfind("sign=", 0), 0u);
    EXPECT_EQ(read[7], "sign ok");
    EXPECT_EQ(first->taskUrl().rfind(serverUrl(), 0), 0u);

    // The service URL carries no sign, so an empty key is enough and no verdict line appears.
    std::vector<std::string> service = pythonReads(first->serviceUrl(), "");
    EXPECT_EQ(service, (std::vector<std::string>{"/sdkservicesdk/sdk_kefu_index", "username=玩家 01&x", "type=ios",
                                                 "cpsId=" + sdk::ShareVale::sharedInstance()->chanelid().value_or(""),
                                                 "appid=101"}));

    // Setting isShouldDismiss first lets this dismissal through. Without it, a plain dismissal is
    // ignored, as the next test shows.
    first->isShouldDismiss = true;
    first->dismissViewControllerAnimated(false);
    driver.advance(1);
    std::shared_ptr<sdk::QxSuTabBarVC> second = openUserCentre();
    ASSERT_TRUE(second);
    std::vector<std::string> again = pythonReads(second->taskUrl(), "k3y-0f-12chr");
    ASSERT_EQ(again.size(), 8u);
    EXPECT_NE(again[5], read[5]) << "another login time";
    EXPECT_NE(again[6], read[6]) << "another sign";
    EXPECT_EQ(again[7], "sign ok");
    // One second of driver time passes between the openings, and the login time rises by exactly
    // 1, so it counts seconds.
    EXPECT_EQ(std::stoll(again[5].substr(10)) - std::stoll(read[5].substr(10)), 1);
    // Neither the key nor an address carrying the sign reaches the log.
    EXPECT_EQ(log.count("k3y-0f-12chr"), 0u);
    EXPECT_EQ(log.count("sign="), 0u);
}

TEST_F(TabBarTest, OnlyWhatIsPresentedOnItOrALogoutClosesIt) {
    struct Case {
        const char* what;
        bool alert;
        bool logout;
        bool logoutBlock;
        bool stays;
    };
    // Only a logout closes the centre. With an alert on top, a dismissal takes the alert and
    // leaves the centre. The "logout" block is reported only when the presenter supplied one.
    const Case cases[] = {
        {"nothing presented, no logout", false, false, true, true},
        {"an alert presented", true, false, true, true},
        {"a logout", false, true, true, false},
        {"a logout without a presenter's block", false, true, false, false},
    };
    for (const Case& c : cases) {
        // Blocks are cleared for each case, so the check below sees only this case's calls.
        driver.blocks().clear();
        std::shared_ptr<sdk::QxSuTabBarVC> tabs = openUserCentre(c.logoutBlock);
        ASSERT_TRUE(tabs) << c.what;
        bool completed = false;
        if (c.alert) {
            auto alert = UIAlertController::alertControllerWithTitle("提示", "");
            alert->addAction(UIAlertAction{"确定", UIAlertActionStyle::Default, nullptr});
            tabs->presentViewController(alert, false);
            // With an alert presented, the dismissal removes the alert and runs its completion at
            // once.
            tabs->dismissViewControllerAnimated(true, [&] { completed = true; });
            EXPECT_EQ(tabs->presentedViewController(), nullptr) << c.what << ": the alert went";
            EXPECT_TRUE(completed) << c.what;
        } else if (c.logout) {
            auto& mine = static_cast<sdk::QxSuUserVC&>(rootOf(*tabs, 0));
            mine.doLogout();
        } else {
            // With nothing presented, the dismissal is ignored entirely, completion included.
            tabs->dismissViewControllerAnimated(true, [&] { completed = true; });
            EXPECT_FALSE(completed) << c.what << ": an ignored dismissal runs no completion";
        }
        driver.advance(0.5);
        EXPECT_EQ(gameRoot->presentedViewController() == tabs, c.stays) << c.what;
        EXPECT_EQ(driver.blocks(), c.logout && c.logoutBlock ? std::vector<std::string>{"logout"}
                                                              : std::vector<std::string>{})
            << c.what;
        // Cases that leave the centre open close it through the flag, so the next opening starts
        // with nothing presented.
        if (c.stays) {
            tabs->isShouldDismiss = true;
            tabs->dismissViewControllerAnimated(false);
        }
    }
}

}  // namespace
}  // namespace velmo::test
