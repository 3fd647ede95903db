// [VelmoNative] The native API's operations and the platform stand-ins under the system
// functions: base64, options, logging, system information, battery, clipboard, brightness,
// frame rate, alerts and their button title.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <rapidjson/document.h>

#include "EngineTest.h"
#include "TestTempDir.h"
#include "platform/foundation/Battery.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/ScreenControls.h"
#include "runtime/core/TextCodecs.h"
#include "platform/uikit/UIAlertView.h"
#include "runtime/engine/SystemAlerts.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo::test {
namespace {

using VelmoNativeTest = EngineTest;

// Each table case is checked in both directions. true encodes: UTF-8 text whose code points are
// all at most U+00FF becomes one byte per code point, and those bytes are base64-encoded. false
// decodes back to UTF-8. Example: U+00E9 becomes the single byte E9, which encodes as "6Q==".
TEST(VelmoNativeBase64, LatinOneTextBothWays) {
    const struct {
        const char* text;  // UTF-8
        const char* base64;
    } cases[] = {
        {"", ""},
        {"abc", "YWJj"},
        {"\xC3\xA9", "6Q=="},           // U+00E9
        {"\xC3\xBF", "/w=="},           // U+00FF: the single byte FF
        {"\xC2\x80\xC2\x81", "gIE="},   // U+0080 U+0081
        {"a\0b", "YQ=="},               // read as a C string: it stops at the NUL
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VelmoNative::btoa_atob(c.text, true), c.base64) << c.text;
        EXPECT_EQ(VelmoNative::btoa_atob(c.base64, false), c.text) << c.base64;
    }
    // A std::string built with an explicit length keeps the embedded NUL, so all three bytes 61 00
    // 62 are encoded. The C-string case in the table stops at the NUL instead.
    EXPECT_EQ(VelmoNative::btoa_atob(std::string("a\0b", 3), true), "YQBi") << "NUL is Latin-1 too";
    // A single code point above U+00FF makes the whole answer empty. The next line shows that an
    // encodable prefix such as "ok" is not kept either.
    EXPECT_EQ(VelmoNative::btoa_atob("\xE2\x82\xAC", true), "") << "U+20AC is above U+00FF";
    EXPECT_EQ(VelmoNative::btoa_atob("ok\xF0\x9F\x98\x80", true), "");
    // Spaces, newlines and other characters outside the alphabet are skipped, and the padding may
    // be split. The remaining "/w==" gives the byte FF, which is answered as the UTF-8 pair C3 BF.
    EXPECT_EQ(VelmoNative::btoa_atob(" /w\n= =", false), "\xC3\xBF") << "non-alphabet characters skipped";
    // When no alphabet characters remain, decoding answers an empty string.
    EXPECT_EQ(VelmoNative::btoa_atob("!!!", false), "");
    std::string all;
    // Builds the UTF-8 form of every code point from 0 to 255, NUL included, using the byte counts
    // that utf8EncodeChar answers. The round trip therefore covers every single-byte value.
    for (int b = 0; b < 256; ++b) {
        char utf8[8];
        all.append(utf8, size_t(utf8EncodeChar(uint32_t(b), utf8)));
    }
    EXPECT_EQ(VelmoNative::btoa_atob(VelmoNative::btoa_atob(all, true), false), all);
}

TEST(VelmoNativeOptions, GetOptionHidesAbsentAndSecretOptions) {
    // The shared store is cleared before and after the test so that entries from other tests
    // neither change these results nor outlive this test.
    Options& options = Options::shared();
    options.clear();
    options.set("Entry", "https://example.test/index.html");
    options.set("empty", "");
    options.set("encKey", "rc4-key");
    options.set("wx.gamePassword", "hunter2");
    options.set("sdk.ApiKey", "k");
    const struct {
        const char* key;
        const char* expected;  // null: the script null
    } cases[] = {
        {"Entry", "https://example.test/index.html"},
        {"empty", ""},
        {"missing", nullptr},
        {"encKey", nullptr},
        {"wx.gamePassword", nullptr},
        {"sdk.ApiKey", nullptr},
        {"undefined", nullptr},
    };
    for (const auto& c : cases) {
        // The test expects stored values back as script strings, and an empty value as an empty
        // string. Absent keys, and the encKey, gamePassword and ApiKey entries, must come back as
        // a script null, even though they are set.
        ScriptValue v = VelmoNative::getOption(c.key);
        if (c.expected)
            EXPECT_EQ(v.toString(), c.expected) << c.key;
        else
            EXPECT_TRUE(v.isNull()) << c.key;
    }
    options.clear();
}

// The comparison is exact and case-sensitive. A different case, a trailing space, an empty name or
// another feature name all answer false.
TEST(VelmoNativeCapability, OnlyTheExactNamePromise) {
    EXPECT_TRUE(VelmoNative::capability("Promise"));
    for (const char* name : {"promise", "PROMISE", "Promise ", "", "WebGL"})
        EXPECT_FALSE(VelmoNative::capability(name)) << name;
}

TEST_F(VelmoNativeTest, LogWritesScriptLevelsZeroToThreeOnly) {
    start();
    lines.clear();
    // Script levels 0 to 3 map to DEBUG, INFO, WARNING and ERROR. Levels 4, 5 and -1 must write
    // nothing, and loglevel('debug') must leave the logger's own level at WARNING.
    ASSERT_TRUE(host->eval("for (var level = 0; level <= 5; level++) velmo_native.log(level, 'line ' + level);"
                           "velmo_native.log(-1, 'negative'); velmo_native.loglevel('debug');"));
    std::vector<std::string> expected = {"JS:DEBUG:line 0", "JS:INFO:line 1", "JS:WARNING:line 2",
                                         "JS:ERROR:line 3"};
    auto m = messages();
    // Lines containing thread_attached are removed before the comparison, so that only the output
    // of the log calls is compared.
    std::erase_if(m, [](const std::string& s) { return s.find("thread_attached") != std::string::npos; });
    EXPECT_EQ(m, expected);
    EXPECT_EQ(Logger::level(), LOG_WARNING) << "loglevel changes nothing";
}

TEST_F(VelmoNativeTest, TheSystemInformationJson) {
    Options::shared().set("systemLanguage", "en");
    start();
    // The keys are compared in order, so getSystemInfo must write them in exactly this sequence.
    // On a screen without a cutout, no cutout member appears.
    std::string json = VelmoNative::getSystemInfo();
    rapidjson::Document d;
    ASSERT_FALSE(d.Parse(json.c_str()).HasParseError()) << json;
    std::vector<std::string> keys;
    for (auto& member : d.GetObject())
        keys.emplace_back(member.name.GetString());
    EXPECT_EQ(keys, (std::vector<std::string>{"brand", "model", "platform", "system", "orientation",
                                              "language", "physicalScreen", "idfv"}))
        << "no cutout on a screen without one: " << json;
    EXPECT_STREQ(d["platform"].GetString(), "linux");
    EXPECT_STREQ(d["orientation"].GetString(), "portrait");
    EXPECT_STREQ(d["language"].GetString(), "en");
    EXPECT_NE(json.find("\"physicalScreen\":{\"width\":"), std::string::npos);
    // rapidjson reports IsDouble only for a number written with a fraction or an exponent. A width
    // of 375 must therefore appear as a float such as 375.0.
    EXPECT_EQ(d["physicalScreen"]["width"].IsDouble(), true) << "sizes are written as floats";
    // 36 characters is the hyphenated text form of a UUID. The second call must give identical
    // JSON, so the id is created once and then kept.
    EXPECT_EQ(std::string(d["idfv"].GetString()).size(), 36u);
    EXPECT_EQ(json, VelmoNative::getSystemInfo()) << "the vendor id is kept";

    // One pass sets systemLanguage to an empty string and the other removes the option. Both are
    // expected to report "zh".
    for (const char* language : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (language)
            Options::shared().set("systemLanguage", language);
        else
            Options::shared().remove("systemLanguage");
        rapidjson::Document again;
        again.Parse(VelmoNative::getSystemInfo().c_str());
        EXPECT_STREQ(again["language"].GetString(), "zh");
    }
}

TEST(VelmoNativeUserAgent, TheRealPlatformPartAndTheFixedSignature) {
    // Only the machine name taken from DeviceInfo varies. The rest of the user agent is fixed
    // text, and getPlatform answers the same "Linux" plus machine part.
    std::string ua = VelmoNative::getUserAgent();
    std::string machine = platform::DeviceInfo::machine();
    EXPECT_EQ(ua, "Mozilla/5.0 (X11; Linux " + machine +
                      ") AppleWebKit/537.36 (KHTML, like Gecko) Chrome/61.0.2883.95 Mobile "
                      "Safari/537.36 VelmoNative");
    EXPECT_EQ(VelmoNative::getPlatform(), "Linux " + machine);
    EXPECT_EQ(VelmoNative::getVersion(), "1.1.2");
}

TEST(PlatformBattery, ReadsTheFirstBatteryOfTheKernelsPowerSupplies) {
    const struct {
        const char* type;
        const char* status;
        const char* capacity;
        platform::BatteryState state;
        float level;
    } cases[] = {
        {"Battery", "Charging\n", "57\n", platform::BatteryState::Charging, 0.57f},
        {"Battery", "Full", "100", platform::BatteryState::Full, 1.0f},
        {"Battery", "Discharging", "3", platform::BatteryState::Unplugged, 0.03f},
        {"Battery", "Not charging", "80", platform::BatteryState::Unplugged, 0.8f},
        {"Battery", "Unknown", "x", platform::BatteryState::Unknown, -1.0f},
        {"Battery", "Charging", "250", platform::BatteryState::Charging, -1.0f},
        {"Mains", "", "", platform::BatteryState::Unknown, -1.0f},
    };
    // Each case builds a fresh power-supply tree holding a mains supply AC and a supply BAT0. Only
    // a supply whose type is Battery may be read. Capacity is a percentage, so 57 gives 0.57,
    // while "x" or 250 gives -1. Discharging and Not charging both map to Unplugged, and trailing
    // newlines are accepted. When BAT0 is Mains, no battery exists and the answer is Unknown with
    // -1.
    for (const auto& c : cases) {
        TempDir root;
        std::filesystem::create_directories(root / "AC");
        std::ofstream(root / "AC/type") << "Mains\n";
        std::filesystem::create_directories(root / "BAT0");
        std::ofstream(root / "BAT0/type") << c.type << "\n";
        std::ofstream(root / "BAT0/status") << c.status;
        std::ofstream(root / "BAT0/capacity") << c.capacity;
        platform::BatteryStatus status = platform::Battery::read(root.path());
        EXPECT_EQ(status.state, c.state) << c.status;
        EXPECT_FLOAT_EQ(status.level, c.level) << c.capacity;
    }
    // A root that does not exist gives Unknown with level -1 rather than an error.
    platform::BatteryStatus none = platform::Battery::read("/nonexistent/power_supply");
    EXPECT_EQ(none.state, platform::BatteryState::Unknown);
    EXPECT_EQ(none.level, -1.0f);
}

TEST_F(VelmoNativeTest, BatteryInfoAnswersBeforeReturning) {
    start();
    // onSuccess is called synchronously, before getBatteryInfo returns, so answer already holds
    // the JSON when the script's last expression reads it.
    std::string answer = run("var answer = null;"
                             "velmo_native.getBatteryInfo({onSuccess: function (json) { answer = json; }}, true);"
                             "answer");
    platform::BatteryStatus battery = platform::Battery::read();
    char expected[96];
    // The expected text is built from the same battery read. The level is a percentage rounded to
    // a whole number and printed with one decimal: 0.57 gives 57.0, and the -1 of a missing
    // battery gives -100.0. isCharging is true for both Charging and Full.
    std::snprintf(expected, sizeof expected, "{\"level\":%.1f,\"isCharging\":%s}",
                  double(std::roundf(battery.level * 100)),
                  battery.state == platform::BatteryState::Charging ||
                          battery.state == platform::BatteryState::Full
                      ? "true"
                      : "false");
    EXPECT_EQ(answer, expected);
    // With no argument, or an object without onSuccess, no callback runs and nothing throws.
    EXPECT_EQ(run("velmo_native.getBatteryInfo(); velmo_native.getBatteryInfo({}); 'no callback, no call'"),
              "no callback, no call");
}

TEST(PlatformPasteboard, InProcessUnlessAHostInstallsABackend) {
    platform::Pasteboard& board = platform::Pasteboard::general();
    // With no backend installed, the general pasteboard keeps text inside the process.
    EXPECT_TRUE(VelmoNative::setClipboardData("first"));
    EXPECT_EQ(VelmoNative::getClipboardData(), "first");
    std::optional<std::string> desktop;
    // The backend is a getter and a setter. A getter that answers an empty optional is read as an
    // empty string, and the setter's bool becomes the result of setClipboardData.
    board.setBackend({[&] { return desktop; },
                      [&](const std::string& text) {
                          desktop = text;
                          return text != "refused";
                      }});
    EXPECT_EQ(VelmoNative::getClipboardData(), "") << "an empty desktop clipboard holds no string";
    EXPECT_TRUE(VelmoNative::setClipboardData("to desktop"));
    EXPECT_EQ(desktop, "to desktop");
    EXPECT_FALSE(VelmoNative::setClipboardData("refused"));
    // An empty backend restores the in-process store. That store still holds "first", which shows
    // the backend's writes never reached it.
    board.setBackend({});
    EXPECT_EQ(VelmoNative::getClipboardData(), "first") << "the process's own store again";
}

TEST(VelmoNativeScreen, BrightnessIsClampedAndKeepScreenOnStored) {
    const struct {
        float set;
        float expected;
    } cases[] = {{0.0f, 0.1f}, {2.0f, 1.0f}, {0.5f, 0.5f}, {-3.0f, 0.1f}, {1.0f, 1.0f}, {0.1f, 0.1f}};
    for (const auto& c : cases) {
        VelmoNative::setScreenBrightness(c.set);
        EXPECT_FLOAT_EQ(VelmoNative::getScreenBrightness(), c.expected) << c.set;
    }
    VelmoNative::setKeepScreenOn(true);
    // Keep-screen-on is stored as the platform's idle-timer-disabled flag.
    EXPECT_TRUE(platform::ScreenControls::isIdleTimerDisabled());
    VelmoNative::setKeepScreenOn(false);
    EXPECT_FALSE(platform::ScreenControls::isIdleTimerDisabled());
}

TEST_F(VelmoNativeTest, ForwardsToTheOwner) {
    start();
    ASSERT_TRUE(host->eval("velmo_native.setFrameRate(0); velmo_native.setFrameRate(-30);"
                           "velmo_native.setFrameRate(30); velmo_native.setFrameRate(1);"
                           "velmo_native.setFrameRate(30.9);"
                           "velmo_native.reload(''); velmo_native.reload('https://example.test/next.html');"
                           "velmo_native.sendInfoToPlugin('{\"functionName\":\"@onTips\",\"value\":\"hi\"}');"
                           "velmo_native.sendFpsLog('fps line', 1); velmo_native.sendFpsLog('bad type');"));
    // Each rate is forwarded as an interval of 1/rate seconds. The rates 0 and -30 are dropped,
    // and 30.9 arrives as 1/30 rather than 1/31, so the fraction is cut off. That leaves three
    // intervals.
    EXPECT_EQ(host->intervals, (std::vector<double>{1.0 / 30, 1.0, 1.0 / 30}));
    // reload forwards even an empty URL.
    EXPECT_EQ(host->reloads, (std::vector<std::string>{"", "https://example.test/next.html"}));
    EXPECT_EQ(host->plugin, (std::vector<std::string>{"{\"functionName\":\"@onTips\",\"value\":\"hi\"}"}));
    using Line = std::pair<std::string, int>;
    // A second argument that is not a number is forwarded as 0.
    EXPECT_EQ(host->fpsLog, (std::vector<Line>{{"fps line", 1}, {"bad type", 0}}));
    // performanceNow reads the host's stepped clock in milliseconds, so 1500 microseconds reads as
    // 1.5.
    host->steppedClock.advanceMicros(1500);
    EXPECT_EQ(run("velmo_native.performanceNow()"), "1.5");
}

TEST_F(VelmoNativeTest, UnavailableServicesOnlyLog) {
    start();
    lines.clear();
    // Each unavailable service answers undefined, or the empty string of getNetworkType that forms
    // the empty middle field, and writes exactly one error line naming the function.
    EXPECT_EQ(run("[velmo_native.onNetworkStatusChange(function () {}), velmo_native.getNetworkType(),"
                  " velmo_native.vibrate(15)].map(String).join('|')"),
              "undefined||undefined");
    EXPECT_EQ(linesWith("ERROR:VelmoNative::onNetworkStatusChange"), 1u);
    EXPECT_EQ(linesWith("ERROR:VelmoNative::getNetworkType"), 1u);
    EXPECT_EQ(linesWith("ERROR:VelmoNative::vibrate"), 1u);
}

TEST_F(VelmoNativeTest, AdaptersNeverThrowOnOddArguments) {
    start();
    // Every function called with no arguments, with wrong kinds, and on another this.
    EXPECT_EQ(run("var threw = [];"
                  "Object.keys(velmo_native).forEach(function (name) {"
                  "  var f = velmo_native[name]; if (typeof f !== 'function') return;"
                  "  try { f(); f.call({}, {}, 'x', NaN, [], null, Symbol.iterator === 1, -1e300);"
                  "        f.apply(velmo_native, [new Uint8Array(4), undefined, {onSuccess: 1}, 2, 3, 4, 5]); }"
                  "  catch (e) { threw.push(name + ': ' + e); } });"
                  "threw.join('\\n')"),
              "");
    // loadResource answers undefined for wrong-kind or missing arguments, and a number when it is
    // given its full argument list.
    EXPECT_EQ(run("[velmo_native.loadResource('a', {}, 1), velmo_native.loadResource(),"
                  " typeof velmo_native.loadResource('u', 'get', '', null, false, {}, 0)].map(String).join()"),
              "undefined,undefined,number");
}

// Stands in for the on-screen presenter, recording each alert as "message|button" and counting
// calls to dismiss.
class RecordingPresenter : public AlertPresenter {
public:
    void present(const std::string& message, const std::string& buttonTitle) override {
        shown.push_back(message + "|" + buttonTitle);
    }
    void dismiss() override { ++dismissed; }
    std::vector<std::string> shown;
    int dismissed = 0;
};

TEST(SystemAlerts, OneAtATimeInOrder) {
    // LANGUAGE selects the button title, and de_DE gives "Abbrechen".
    setenv("LANGUAGE", "de_DE.UTF-8", 1);
    RecordingPresenter presenter;
    setAlertPresenter(&presenter);
    VelmoNative::alert("first");
    VelmoNative::alert("second");
    // Only the first alert is presented while the second waits. The queue count includes the alert
    // that is on screen.
    EXPECT_EQ(presenter.shown, std::vector<std::string>{"first|Abbrechen"});
    EXPECT_EQ(queuedAlertCount(), 2u);
    // Each dismissal presents the next queued alert.
    onAlertDismissed();
    EXPECT_EQ(presenter.shown, (std::vector<std::string>{"first|Abbrechen", "second|Abbrechen"}));
    onAlertDismissed();
    onAlertDismissed();  // nothing on screen: nothing happens
    EXPECT_EQ(queuedAlertCount(), 0u);

    VelmoNative::alert("third");
    VelmoNative::alert("fourth");
    // The queue is emptied and dismiss is called once, for the alert on screen only, even though
    // two alerts were queued.
    dismissAllAlerts();
    EXPECT_EQ(presenter.dismissed, 1);
    EXPECT_EQ(queuedAlertCount(), 0u);
    dismissAllAlerts();
    EXPECT_EQ(presenter.dismissed, 1) << "nothing on screen";
    setAlertPresenter(nullptr);
    unsetenv("LANGUAGE");
}

TEST(SystemAlerts, WithoutAPresenterEachMessageIsLogged) {
    std::vector<std::string> logged;
    // The sink captures system log lines. It is reset before the checks so that later logging is
    // not collected.
    platform::setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    setAlertPresenter(nullptr);
    // With no presenter, nothing is queued, and each alert becomes a WARNING log line.
    VelmoNative::alert("nobody can see this");
    VelmoNative::alert("nor this");
    platform::setSystemLogSink(nullptr);
    EXPECT_EQ(queuedAlertCount(), 0u);
    ASSERT_GE(logged.size(), 2u);
    EXPECT_NE(logged[logged.size() - 2].find("WARNING:alert: nobody can see this"), std::string::npos);
    EXPECT_NE(logged.back().find("WARNING:alert: nor this"), std::string::npos);
}

// The desktop host shows the platform's alert box (a message box that returns when pressed):
// the page's alerts appear there one after another, not only in the log.
TEST(SystemAlerts, ThePlatformsAlertBoxShowsThemWhenTheHostHasOne) {
    setenv("LANGUAGE", "en_GB.UTF-8", 1);
    std::vector<std::string> shown;
    // The presenter returns once it has recorded, like a box that returns when pressed. An alert
    // raised from inside it is shown before "second", so alerts added while one is up keep their
    // order. The title is always empty.
    platform::UIAlertView::setPresenter(
        [&](const std::string& title, const std::string& message, const std::string& button) {
            shown.push_back(title + "|" + message + "|" + button);
            if (message == "first")
                VelmoNative::alert("asked while the first is up");
        });
    // Clearing the queue presenter makes the alert path go through the UIAlertView presenter.
    setAlertPresenter(nullptr);
    VelmoNative::alert("first");
    VelmoNative::alert("second");
    platform::UIAlertView::setPresenter(nullptr);
    unsetenv("LANGUAGE");
    EXPECT_EQ(shown, (std::vector<std::string>{"|first|Cancel", "|asked while the first is up|Cancel",
                                               "|second|Cancel"}));
    EXPECT_EQ(queuedAlertCount(), 0u);
}

TEST(SystemAlerts, TheButtonTitleFollowsTheFirstPreferredLanguage) {
    const struct {
        const char* locale;
        const char* title;
    } cases[] = {
        {"zh_CN.UTF-8", "取消"}, {"zh_TW.UTF-8", "取消"}, {"en_GB.UTF-8", "Cancel"},
        {"fr_FR", "Annuler"},   {"ja_JP.UTF-8", "キャンセル"}, {"es_ES", "Cancelar"},
        {"it_IT", "Annulla"},   {"de_AT", "Abbrechen"},  {"pt_BR.UTF-8", "Cancel"},
        {"C", "Cancel"},
    };
    // The first language in LANGUAGE picks the translation. Both Chinese locales give the same
    // title, while pt_BR and C fall back to "Cancel".
    for (const auto& c : cases) {
        setenv("LANGUAGE", c.locale, 1);
        EXPECT_EQ(localizedSystemString("Cancel"), c.title) << c.locale;
    }
    setenv("LANGUAGE", "fr_FR", 1);
    // A word with no translation is answered unchanged.
    EXPECT_EQ(localizedSystemString("No such word"), "No such word");
    unsetenv("LANGUAGE");
}

TEST(PlatformLocalization, LocaleNamesAsLanguageTags) {
    const struct {
        const char* locale;
        const char* tag;
    } cases[] = {
        {"zh_CN.UTF-8", "zh-Hans-CN"}, {"zh_SG", "zh-Hans-SG"}, {"zh_TW.Big5", "zh-Hant-TW"},
        {"zh_HK.UTF-8", "zh-Hant-HK"}, {"zh", "zh-Hans"},       {"fr_FR@euro", "fr-FR"},
        {"en", "en"},                  {"C", "en"},             {"POSIX", "en"},
        {"", "en"},                    {"C.UTF-8", "en"},       {"pt_BR.UTF-8", "pt-BR"},
    };
    // CN, SG and bare zh gain Hans, and TW and HK gain Hant. Codeset and @ suffixes are dropped.
    // C, POSIX, an empty name and C.UTF-8 all become en.
    for (const auto& c : cases)
        EXPECT_EQ(platform::Localization::languageTagOfLocale(c.locale), c.tag) << c.locale;
}

}  // namespace
}  // namespace velmo::test
