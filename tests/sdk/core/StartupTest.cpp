// The SDK's start-up: the URL cache, the service-information request, the update address and
// the forced-update prompt, whose button opens only what the URL policy allows.

#include <gtest/gtest.h>

#include <filesystem>

#include "SdkFacadeFixture.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "platform/foundation/URLCache.h"
#include "sdk/core/views/QxUpdateView.h"
#include "sdk/core/QxplSDK.h"
#include "sdk/core/VaVavInitUtil.h"

namespace velmo::test {
namespace {

using platform::Value;
using sdk::OptionalText;
using sdk::QxUpdateView;
using sdk::VaVavInitUtil;

// Launches the SDK against the fixture's scripted server, then reads back what the launch left:
// the window's subviews, the update address held by VaVavInitUtil, and the calls that reached
// screens and opener.
class StartupTest : public SdkFacadeFixture {
protected:
    // Starts the SDK with this service-information reply.
    void startWith(Value reply) {
        // Only the service-information path gets a reply. settle() runs before returning, so the
        // launch request and its reply have been handled before a test looks at the window or the
        // stored address.
        setReplies({{"Service/getkefu", std::move(reply)}});
        sdk::QxplSDK::didFinishLaunching();
        settle();
    }
    // A null url leaves the "url" key out of data, while Value("") sends an empty string; the "no
    // url" and "empty url" cases depend on that difference. Example: kefu(1, Value()) gives {code
    // 1, msg "ok", data {}}.
    static Value kefu(int code, Value url) {
        Value::Dictionary data;
        if (!url.isNull())
            data.emplace("url", std::move(url));
        return Value(Value::Dictionary{{"code", code}, {"msg", "ok"}, {"data", Value(std::move(data))}});
    }
    std::vector<QxUpdateView*> prompts() const {
        std::vector<QxUpdateView*> out;
        // Nothing else is put in the window here.
        for (const auto& view : window->subviews())
            out.push_back(static_cast<QxUpdateView*>(view.get()));
        return out;
    }
    // The login entry's failure as "code|message", or "window" when the login window opened.
    std::string login() {
        std::string heard = "window";
        size_t before = screens->calls.size();
        sdk::QxplSDK::loadLoginViewResultSuccess(nullptr, [&](int64_t c, const OptionalText& m) {
            heard = std::to_string(c) + "|" + m.value_or("nil");
        });
        if (heard == "window") {
            EXPECT_EQ(screens->calls.size(), before + 1);
        }
        return heard;
    }
};

TEST_F(StartupTest, InstallsTheCacheAndAsksForTheServiceInformation) {
    startWith(kefu(1, Value("")));
    // After launch, the shared cache must equal one built with these two capacities and this name.
    EXPECT_EQ(platform::URLCache::shared(), (platform::URLCache{4194304, 33554432, "nsurlcache"}));
    // The launch must have made a single request, to the service path, with exactly these fields.
    Value entry = onlyEntry();
    EXPECT_EQ(member(entry, "path").asString(), "Service/getkefu");
    EXPECT_EQ(member(entry, "fields"),
              Value(Value::Dictionary{{"z", "101"}, {"x", "ios"}, {"v", "4"}, {"g", "1001"}, {"f", "vlmo"}}));
}

TEST_F(StartupTest, TheBoxAppsSchemeBecomesTheOneOutsideURLsMayOpenBesidesTheWeb) {
    struct Case {
        const char* setting;
        bool opensBox;
    };
    for (Case c : {Case{"quorixbox://", true}, Case{"quorixbox", true}, Case{"", false}}) {
        // The policy and the server are reset on every pass, so one case's allowed scheme or
        // recorded request cannot carry into the next. The policy is reset once more after the
        // loop, for the tests that follow.
        platform::UrlPolicy::shared().reset();
        platform::Settings::override(sdk::SdkApiPathTable::kBoxSchemeSetting, c.setting);
        startWith(kefu(1, Value("")));
        EXPECT_EQ(platform::UrlPolicy::shared().mayOpen("quorixbox://game?id=1"), c.opensBox) << c.setting;
        EXPECT_FALSE(platform::UrlPolicy::shared().mayOpen("weixin://pay")) << c.setting;
        EXPECT_TRUE(platform::UrlPolicy::shared().mayOpen("https://example.com/")) << c.setting;
        resetServer();
    }
    platform::UrlPolicy::shared().reset();
}

TEST_F(StartupTest, AnUpdateAddressShowsThePromptAndEveryLoginAddsOne) {
    startWith(kefu(1, Value("https://example.com/app")));
    EXPECT_EQ(VaVavInitUtil::sharedInstance().updateUrl(), "https://example.com/app");
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0]->center(), (platform::CGPoint{187.5, 333.5})) << "centred on the screen";
    // While the update address stands, a login fails with -10, adds a second prompt and opens no
    // screen.
    EXPECT_EQ(login(), "-10|SDK需要更新");
    EXPECT_EQ(prompts().size(), 2u) << "prompts stack";
    EXPECT_TRUE(screens->calls.empty());

    // Tapping the first prompt's button passes the stored address to the opener.
    prompts()[0]->button().sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    EXPECT_EQ(opener->opened(), (std::vector<std::string>{"https://example.com/app"}));
}

TEST_F(StartupTest, RepliesWithoutAUsableAddressLeaveLoginsAlone) {
    // stored is what each reply leaves behind: "" for an empty url, the text itself when it is no
    // address, and nothing for a missing url, code 0 or a dropped connection. Only the dropped
    // connection writes the error line. No case shows a prompt or refuses the login.
    struct Case {
        const char* name;
        Value reply;
        OptionalText stored;
        bool errorLine;
    } cases[] = {
        {"empty url", kefu(1, Value("")), "", false},
        {"no url", kefu(1, Value()), std::nullopt, false},
        {"not an address", kefu(1, Value("example.com/app")), "example.com/app", false},
        {"code 0", kefu(0, Value("https://example.com/app")), std::nullopt, false},
        {"no connection", Value(Value::Dictionary{{"drop", true}}), std::nullopt, true},
    };
    for (const Case& c : cases) {
        // The log and the stored address belong to objects that outlive each launch, so both are
        // cleared before every case; otherwise one case's value would show up in the next.
        log.clear();
        VaVavInitUtil::sharedInstance().setUpdateUrl(std::nullopt);
        startWith(c.reply);
        EXPECT_EQ(VaVavInitUtil::sharedInstance().updateUrl(), c.stored) << c.name;
        EXPECT_TRUE(prompts().empty()) << c.name;
        EXPECT_EQ(log.contains("errorStr = 服务器错误"), c.errorLine) << c.name;
        EXPECT_EQ(login(), "window") << c.name;
    }
}

TEST_F(StartupTest, APromptForAFileAddressNeverOpensIt) {
    startWith(kefu(1, Value("file:///x")));
    ASSERT_EQ(prompts().size(), 1u) << "it passes the address check";
    prompts()[0]->button().sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    EXPECT_TRUE(opener->requested().empty());
    EXPECT_TRUE(log.contains("file")) << "the refusal is logged";
}

// The prompt is its layout file's: a bundle without it shows none and says so, and logins are
// still refused while the update address stands.
TEST_F(StartupTest, ABundleWithoutThePromptsLayoutShowsNoneAndSaysSo) {
    std::filesystem::remove(bundlePath() + "/VaVAV.bundle/QxUpdateView.layout.json");
    startWith(kefu(1, Value("https://example.com/app")));
    EXPECT_TRUE(prompts().empty());
    EXPECT_TRUE(log.contains("no usable layout for the update prompt"));
    EXPECT_EQ(login(), "-10|SDK需要更新");
}

TEST_F(StartupTest, NoKeyWindowNoPrompt) {
    // With no window there is nowhere to place the prompt, but the launch must still store the
    // address.
    window.reset();
    startWith(kefu(1, Value("https://example.com/app")));
    EXPECT_EQ(VaVavInitUtil::sharedInstance().updateUrl(), "https://example.com/app");
}

TEST_F(StartupTest, GoldenPrompt) {
    // The coloured backdrop puts the prompt over a filled window in the golden picture, and
    // layoutIfNeeded lays the prompt out before the picture is taken.
    window->layer().setBackgroundColor(platform::UIColor::colorWithRed(0.25f, 0.5f, 0.75f));  // a game behind
    startWith(kefu(1, Value("https://example.com/app")));
    window->layoutIfNeeded();
    EXPECT_TRUE(matchesGolden(windowPicture(), "sdk_update_prompt.png", 2));
}

}  // namespace
}  // namespace velmo::test
