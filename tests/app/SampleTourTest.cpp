// The newcomer's tour: scripts/run.sh as the README has a person run it (the sample game with the
// SDK, against the loopback server answering the sample's replies), in a window of an Xvfb of
// the test's own, clicked and typed into with xdotool as a person would. It goes through every
// screen the sample reaches: a refused then an accepted login, a sub-account added and chosen
// (and listed again in 小号管理), the game, each user-centre tab and list with the phone bound,
// the real name checked, a message read, a coupon taken and a review liked and written (each
// shown again once its page reloads), every pay way to its result, then a logout and a login as
// a second account, which sees none of that, and a logout and a login as the first again, which
// sees all of it. The program's own layout check looks at every screen that comes to rest
// (--check-layout); a line of it, or a toast saying the data was malformed or the server failed,
// fails the tour as soon as it appears. Seventeen screens are kept as goldens: what a newcomer
// sees. Every wait is for something the run shows or writes (a picture at rest, a request at the
// server, a line of the transcript), bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DesktopRun.h"
#include "FaultServer.h"
#include "GoldenImage.h"
#include "OwnDisplay.h"
#include "ProgramRun.h"
#include "ProgramTranscript.h"
#include "TestTempDir.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Value.h"

namespace velmo::test {
namespace {

using platform::Value;
using Clock = std::chrono::steady_clock;

// Where a finger goes, in window points (the window is 375 x 667 at scale 1), read off the
// screens as the sample's run draws them.
struct Point {
    const char* name;
    double x, y;
};
constexpr Point kPoints[] = {
    // The login window's panel (300 x 320 from (37.5, 170)) and its account form.
    {"login.accountTab", 187.5, 194}, {"login.name", 187.5, 260}, {"login.password", 187.5, 312},
    {"login.submit", 187.5, 386}, {"login.agree", 66.5, 435},
    {"notice.close", 187.5, 472},  // 我知道了
    // The sub-account choice: its rows 55 high from 243, 添加新小号 at its foot, the name dialog's
    // 确认 (its right button).
    {"sub.first", 147.5, 270}, {"sub.third", 147.5, 381}, {"sub.add", 187.5, 458}, {"dialog.confirm", 255, 385},
    {"helper", 360, 75},  // the floating button, half off the right edge
    {"back", 27, 22},     // a pushed page's back arrow; on a tab other than mine it closes the user centre
    // The mine page.
    {"mine.ptb", 72, 195}, {"mine.djq", 187, 195}, {"mine.xin", 302, 195}, {"mine.coupons", 187, 271},
    {"mine.messages", 144, 348}, {"mine.chat", 230, 348}, {"mine.bookings", 316, 348},
    {"mine.phone", 187, 421}, {"mine.realName", 187, 465}, {"mine.subaccounts", 60, 553}, {"mine.back", 27, 43},
    // The phone-binding and real-name forms over the mine page.
    {"bind.phone", 187.5, 277}, {"bind.code", 137.5, 327}, {"bind.submit", 187.5, 395},
    {"realName.name", 187.5, 264}, {"realName.id", 187.5, 316}, {"realName.submit", 258.75, 412},
    {"messages.first", 187, 85},
    {"bills.spending", 274, 110},
    {"coupons.mine", 318, 22}, {"coupons.pickFirst", 311, 197}, {"picker.third", 187.5, 330},
    {"picker.receive", 260, 465},
    {"mycoupons.used", 187, 67}, {"mycoupons.unusable", 312, 67},
    {"bookings.mine", 318, 22},
    {"subaccounts.logout", 187.5, 615},
    // The tab bar: five tabs of 75 over the bottom 49.
    {"tab.welfare", 112.5, 642.5}, {"tab.task", 187.5, 642.5}, {"tab.strategy", 262.5, 642.5},
    {"tab.service", 337.5, 642.5},
    // The welfare and strategy tabs' strips under the bar.
    {"welfare.activities", 148.6, 83}, {"welfare.gifts", 226.4, 83}, {"welfare.servers", 304.1, 83},
    {"gifts.receive", 311, 243}, {"strategy.reviews", 247.5, 83},
    // The first review's like, the comment bar at the reviews' foot, its emoji button there and
    // raised on the emoji keyboard (192 high).
    {"review.like", 32, 313}, {"review.field", 145, 597}, {"review.send", 345, 594},
    {"review.emoji", 303, 594}, {"review.emojiRaised", 303, 450.5},
    // The reviews' sort menu and its first option, "按时间", which reloads the list.
    {"reviews.sort", 319, 191}, {"sort.byTime", 319, 221},
    // The game's pay button, and the pay centre: its ways 50 high from 251, the coupon row, the
    // pay button, its back arrow; the result notice's 返回游戏.
    {"game.pay", 187.5, 615}, {"pay.platformCoin", 187.5, 276}, {"pay.voucher", 187.5, 326},
    {"pay.starCoin", 187.5, 376}, {"pay.alipay", 187.5, 427}, {"pay.wechat", 187.5, 477},
    {"pay.coupon", 270, 194}, {"pay.submit", 187.5, 629}, {"pay.back", 22, 22},
    {"couponPicker.first", 310, 245}, {"notice.back", 117, 400},
};

std::pair<double, double> point(const std::string& name) {
    for (const Point& p : kPoints)
        if (name == p.name)
            return {p.x, p.y};
    ADD_FAILURE() << "no point named " << name;
    return {0, 0};
}

std::string sourceDir() { return getenv("VELMO_SOURCE_DIR"); }

struct Rect {
    int x, y, width, height;
};
constexpr Rect kScreen{0, 0, 375, 667};
// The login window's panel and the notice's, over the game, whose stars move around them.
constexpr Rect kLoginPanel{38, 170, 300, 320};
constexpr Rect kNoticePanel{38, 150, 300, 360};

const Value* member(const Value& object, const char* key) {
    const Value::Dictionary* d = object.dictionary();
    auto it = d ? d->find(key) : Value::Dictionary::const_iterator();
    return d && it != d->end() ? &it->second : nullptr;
}
std::string text(const Value* object, const char* key) {
    const Value* v = object ? member(*object, key) : nullptr;
    return v ? v->asString() : std::string();
}

// A line of the transcript that fails the tour: the layout check refusing a screen, or a toast
// saying the data was malformed or the server failed; "" when there is none.
std::string refusedLine(const std::string& transcript) {
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("layout check") != std::string::npos)
            return line;
        if (line.find("\"name\":\"toast\"") != std::string::npos &&
            (line.find("数据格式错误") != std::string::npos || line.find("服务器错误") != std::string::npos))
            return line;
    }
    return std::string();
}

TEST(SampleTourTest, ANewcomersTourReachesEveryScreenByTaps) {
    if (platform::findInPath("xvfb-run").empty() || platform::findInPath("xdotool").empty() ||
        platform::findInPath("Xvfb").empty())
        GTEST_SKIP() << "Xvfb or xdotool is absent: the window is not driven";
    OwnXServer x("400x700x24");
    ASSERT_FALSE(x.display.empty());
    TempDir home;
    std::string transcriptPath = home / "transcript.jsonl", said = home / "run.out", errors = home / "run.err";
    std::string userHome = home / "user";
    ASSERT_TRUE(std::filesystem::create_directories(userHome));
    DesktopRun run(x.display, home.path(), VELMO_WINDOW_SHOT);
    // The script as a person runs it, with this build's program, keeping what it says.
    ASSERT_TRUE(run.start({"/bin/sh", "-c", "exec \"$0\" \"$@\" > '" + said + "' 2> '" + errors + "'",
                           sourceDir() + "/scripts/run.sh", "--sdk", "--transcript", transcriptPath, "--check-layout",
                           sourceDir() + "/tests/data/sdk/layout-exceptions.json"},
                          {"VELMO_PROGRAM=" VELMO_PROGRAM, "VELMO_HOME=" + home / "app",
                           "MESA_GLES_VERSION_OVERRIDE=2.0", "HOME=" + userHome},
                          {"XDG_"}));

    // Every wait: bounded, and cut short by a line that fails the tour.
    std::string refusal;
    auto waitFor = [&](const std::function<bool()>& condition, const std::string& what) {
        for (auto limit = Clock::now() + std::chrono::seconds(60); Clock::now() < limit && run.running();) {
            refusal = refusedLine(fileContents(transcriptPath));
            if (!refusal.empty())
                return ::testing::AssertionFailure() << "waiting for " << what << ": " << refusal;
            if (condition())
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ::testing::AssertionFailure() << "no " << what << " within 60 s";
    };
    // The server's port, from the script's own line.
    int port = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            std::string out = fileContents(said);
            size_t at = out.find("listens on 127.0.0.1:");
            port = at == std::string::npos ? 0 : atoi(out.c_str() + at + 21);
            return port > 0;
        },
        "SDK server"));
    ASSERT_TRUE(run.findWindow()) << "the window never showed";
    auto journal = [&] {
        Value entries;
        Value::fromJson(rawHttpGet(port, "/__velmo/journal"), entries);
        return entries.array() ? *entries.array() : Value::Array();
    };
    auto asked = [&](const std::string& path) {
        size_t count = 0;
        for (const Value& entry : journal())
            count += text(&entry, "path") == path;
        return count;
    };
    auto logged = [&](const std::string& part) {
        return [&, part] { return fileContents(transcriptPath).find(part) != std::string::npos; };
    };
    auto countOf = [&](const std::string& part) {
        std::string all = fileContents(transcriptPath);
        size_t n = 0;
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1))
            ++n;
        return n;
    };
    auto toast = [&](const std::string& words) { return "\"name\":\"toast\",\"op\":\"host\",\"value\":\"" + words; };

    Picture shown;
    // Three pictures a quarter second apart the same within the rectangle: the screen is at rest.
    auto still = [&](Rect r) {
        return [&, r] {
            Picture a, b;
            if (!run.shot(a) || a.width < r.x + r.width || a.height < r.y + r.height)
                return false;
            const int nothing[4] = {0, 0, 0, 0};
            for (int i = 0; i < 2; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                if (!run.shot(b) || largestDifference(cropPicture(a, r.x, r.y, r.width, r.height),
                                                      cropPicture(b, r.x, r.y, r.width, r.height), nothing) != 0)
                    return false;
            }
            shown = b;
            return true;
        };
    };
    // A pixel of the window within 24 a channel of a colour (0xRRGGBB).
    auto pixelIs = [&](double px, double py, uint32_t rgb) {
        Picture p;
        return run.shot(p) && pixelNear(p, px, py, rgb, 24);
    };
    // The game, with nothing over it: its sky by both edges, twice a quarter second apart.
    auto gameShown = [&] {
        auto sky = [&] { return pixelIs(4, 330, 0x0F183F) && pixelIs(371, 330, 0x0F183F); };
        if (!sky())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return sky();
    };
    // The program's layout check has looked at the screens since now (it looks at screens at
    // rest, a sixth of a second after they come to it, then every half second).
    auto lookedAt = [&](const std::string& what) {
        size_t before = countOf("\"name\":\"layoutCheck\"");
        return waitFor([&] { return countOf("\"name\":\"layoutCheck\"") > before; }, "the layout check of " + what);
    };
    // A tap; then the request it makes (when one is named), the screen at rest, and the layout
    // check's look at it.
    auto tap = [&](const std::string& name, const std::string& path = {}, Rect rest = kScreen) {
        size_t before = path.empty() ? 0 : asked(path);
        run.click(point(name));
        if (!path.empty())
            if (::testing::AssertionResult came = waitFor([&] { return asked(path) > before; }, path + " after " + name);
                !came)
                return came;
        if (::testing::AssertionResult atRest = waitFor(still(rest), "the screen after " + name + " at rest"); !atRest)
            return atRest;
        return lookedAt("the screen after " + name);
    };
    // A screen kept as a golden ("sample_tour_<name>.png", the rectangle of the window): the
    // window comes to show it within 3 a channel; when it does not, the last picture and its
    // difference are written beside the test's output.
    bool updating = getenv("VELMO_UPDATE_GOLDENS") && std::string(getenv("VELMO_UPDATE_GOLDENS")) == "1";
    auto expectScreen = [&](const std::string& name, Rect r = kScreen) {
        std::string golden = "sample_tour_" + name + ".png";
        Picture want;
        auto matches = [&] {
            Picture p;
            if (!run.shot(p) || p.width < r.x + r.width || p.height < r.y + r.height)
                return false;
            shown = cropPicture(p, r.x, r.y, r.width, r.height);
            const int nothing[4] = {0, 0, 0, 0};
            int worst = largestDifference(shown, want, nothing);
            return worst >= 0 && worst <= 3;
        };
        if (updating) {
            if (::testing::AssertionResult rest = waitFor(still(r), name + " at rest"); !rest)
                return rest;
            return matchesGolden(cropPicture(shown, r.x, r.y, r.width, r.height), golden, 3);
        }
        if (!loadPNG(sourceDir() + "/tests/golden/" + golden, want))
            return ::testing::AssertionFailure() << "no golden " << golden;
        if (waitFor(matches, name))
            return lookedAt(name);
        if (!refusal.empty())
            return ::testing::AssertionFailure() << refusal;
        return matchesGolden(shown, golden, 3);
    };

    auto edit = [&](const std::string& field) {
        return run.edit(point(field), transcriptPath) ? ::testing::AssertionSuccess()
                                                      : ::testing::AssertionFailure() << field << " never edited";
    };
    auto typeInto = [&](const std::string& field, const std::string& words) {
        ::testing::AssertionResult edits = edit(field);
        if (edits)
            run.type(words);
        return edits;
    };

    // ---- The login window over the game: a refused password, then one that passes.
    ASSERT_TRUE(waitFor(logged("\"name\":\"@onClickLogin\""), "login request"));
    ASSERT_TRUE(waitFor([&] { return pixelIs(45, 300, 0xFFFFFF) && still(kLoginPanel)(); }, "login window at rest"));
    ASSERT_TRUE(tap("login.accountTab", {}, kLoginPanel));
    ASSERT_TRUE(typeInto("login.name", "newbie7"));
    ASSERT_TRUE(typeInto("login.password", "000000"));
    run.click(point("login.agree"));
    run.click(point("login.submit"));
    ASSERT_TRUE(waitFor(logged(toast("密码错误")), "the refusal's toast"));
    ASSERT_TRUE(edit("login.password"));
    run.press("BackSpace", 6);
    run.type("star123");
    run.click(point("login.submit"));
    ASSERT_TRUE(waitFor([&] { return asked("Sdkmsg/getmsg") > 0; }, "the notice asked for"));
    ASSERT_TRUE(expectScreen("notice", {kNoticePanel.x, kNoticePanel.y, kNoticePanel.width, kNoticePanel.height}));

    // ---- The sub-accounts: one added by name, then chosen.
    ASSERT_TRUE(tap("notice.close", "loginxiao/xiaohao", kLoginPanel));
    ASSERT_TRUE(tap("sub.add", {}, kLoginPanel));
    run.type("lucky3");
    ASSERT_TRUE(tap("dialog.confirm", "loginxiao/addxiaohao", kLoginPanel));
    ASSERT_TRUE(expectScreen("subaccounts", kLoginPanel));
    run.click(point("sub.third"));
    ASSERT_TRUE(waitFor(logged("\"name\":\"onUserInfo\""), "the player for the game"));
    ASSERT_TRUE(waitFor(gameShown, "the game"));
    ASSERT_TRUE(lookedAt("the game with the floating button"));

    // ---- The user centre: the mine page and every page it opens.
    ASSERT_TRUE(tap("helper", "sdkhomexiao/index"));
    ASSERT_TRUE(expectScreen("mine"));
    // The phone bound and the real name checked, over the page.
    ASSERT_TRUE(tap("mine.phone"));
    ASSERT_TRUE(typeInto("bind.phone", "13900139000"));
    ASSERT_TRUE(typeInto("bind.code", "1234"));
    ASSERT_TRUE(tap("bind.submit", "Sdkhome/bdtel"));
    ASSERT_TRUE(waitFor(logged(toast("绑定成功")), "the binding's toast"));
    ASSERT_TRUE(tap("mine.realName"));
    ASSERT_TRUE(typeInto("realName.name", "Zhang San"));
    ASSERT_TRUE(typeInto("realName.id", "110101199003071234"));
    ASSERT_TRUE(tap("realName.submit", "login/idcheck"));
    ASSERT_TRUE(waitFor(logged(toast("认证成功")), "the real name's toast"));
    // The customer-service chat, a page of the server's own.
    ASSERT_TRUE(tap("mine.chat", "h5/kefu"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("mine.ptb", "Userexpand/getptblog"));
    ASSERT_TRUE(expectScreen("bills"));
    ASSERT_TRUE(tap("bills.spending", "Userexpand/payptblog"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("mine.djq", "Sdkhome/getdjqlog"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("mine.xin", "Sdkhome/getstarcoinlog"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("mine.coupons", "Sdkdetailxiao/couponlists"));
    ASSERT_TRUE(expectScreen("coupon_centre"));
    // The first coupon taken by the sub-account in play, and so among its coupons.
    ASSERT_TRUE(tap("coupons.pickFirst", "Sdkdetailxiao/record"));
    run.click(point("picker.third"));
    ASSERT_TRUE(tap("picker.receive", "Sdkdetailxiao/getcoupon"));
    ASSERT_TRUE(tap("coupons.mine", "Sdkhomexiao/mycoupon"));
    ASSERT_TRUE(expectScreen("my_coupons"));
    ASSERT_TRUE(tap("mycoupons.used"));
    ASSERT_TRUE(tap("mycoupons.unusable"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("mine.messages", "Mynews/listnews"));
    ASSERT_TRUE(expectScreen("messages"));
    // A message read: its page, then back.
    ASSERT_TRUE(tap("messages.first", "Mynews/news"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("mine.bookings", "Sdkhome/bookinglist"));
    ASSERT_TRUE(tap("bookings.mine", "Sdkhome/mybookinglist"));
    ASSERT_TRUE(tap("back"));
    ASSERT_TRUE(tap("back"));
    // The sub-account added at login is listed here too (the server remembers it for the run).
    ASSERT_TRUE(tap("mine.subaccounts", "Sdkhome/myxiaohao"));
    ASSERT_TRUE(expectScreen("subaccount_management"));
    // Back on the mine page, reloaded: the phone masked, the real name checked, one message
    // fewer unread.
    ASSERT_TRUE(tap("back", "sdkhomexiao/index"));
    ASSERT_TRUE(expectScreen("mine_after"));

    // ---- The other tabs: welfare and its strip, the task page, strategy and its reviews, where a
    // review is written, and the service page.
    ASSERT_TRUE(tap("tab.welfare", "Sdkdetail/fuli"));
    ASSERT_TRUE(tap("welfare.activities", "Sdkdetail/gameActivity"));
    ASSERT_TRUE(tap("welfare.gifts", "Sdkdetail1/card"));
    ASSERT_TRUE(expectScreen("gifts"));
    ASSERT_TRUE(tap("gifts.receive", "Card1/receive"));
    ASSERT_TRUE(tap("welfare.servers", "Server/lists2"));
    ASSERT_TRUE(tap("tab.task", "Agreement/rw"));
    ASSERT_TRUE(tap("tab.strategy", "Sdkdetail/gonglue"));
    ASSERT_TRUE(tap("strategy.reviews", "Sdkcomments/get"));
    ASSERT_TRUE(tap("review.like", "Sdkcomments/good"));
    ASSERT_TRUE(typeInto("review.field", "great stars"));
    // The emoji keyboard up over the tab bar, the bar on it, looked at; then back to the keys of
    // the computer (no keyboard on the screen), the bar back at the foot.
    ASSERT_TRUE(tap("review.emoji"));
    ASSERT_TRUE(tap("review.emojiRaised"));
    ASSERT_TRUE(tap("review.send", "Sdkcomments/commit"));
    ASSERT_TRUE(waitFor(logged(toast("评论成功")), "the review's toast"));
    // The list shows the review, and the like, once it reloads (the server remembers them).
    ASSERT_TRUE(tap("reviews.sort"));
    ASSERT_TRUE(tap("sort.byTime", "Sdkcomments/get"));
    ASSERT_TRUE(expectScreen("reviews"));
    ASSERT_TRUE(tap("tab.service", "sdkservicesdk/sdk_kefu_index"));
    run.click(point("back"));
    ASSERT_TRUE(waitFor(gameShown, "the game after the user centre"));

    // ---- Every pay way from the game's pay button: the wallets end in a toast, Alipay's stand-in
    // and the WeChat page in the result notice.
    auto openPayCentre = [&] { return tap("game.pay", "PayBillion/getPayWayios"); };
    struct Wallet {
        const char* way;
        const char* path;
        const char* said;
    };
    const Wallet wallets[] = {{"pay.platformCoin", "TtbpayBillion/ttbnew", "平台币支付成功"},
                              {"pay.voucher", "TtbpayBillion/djqpay", "代金券支付成功"},
                              {"pay.starCoin", "TtbpayBillion/starcoinpay", "星币支付成功"}};
    for (const Wallet& w : wallets) {
        SCOPED_TRACE(w.way);
        ASSERT_TRUE(openPayCentre());
        if (&w == &wallets[0]) {
            ASSERT_TRUE(expectScreen("pay_centre"));
            ASSERT_TRUE(tap("pay.coupon", "payxiao/getcoupons"));
            ASSERT_TRUE(tap("couponPicker.first"));
        }
        run.click(point(w.way));
        size_t paid = countOf("充值成功数据");
        run.click(point("pay.submit"));
        ASSERT_TRUE(waitFor(logged(toast(w.said)), std::string("the toast ") + w.said));
        ASSERT_TRUE(waitFor([&] { return countOf("充值成功数据") > paid; }, "the payment's result for the shell"));
        ASSERT_TRUE(waitFor(gameShown, "the game after the payment"));
    }
    ASSERT_TRUE(openPayCentre());
    run.click(point("pay.alipay"));
    ASSERT_TRUE(tap("pay.submit", "Pay/getUserSuccess"));
    ASSERT_TRUE(expectScreen("paid"));
    run.click(point("notice.back"));
    ASSERT_TRUE(waitFor(gameShown, "the game after Alipay"));
    ASSERT_TRUE(openPayCentre());
    run.click(point("pay.wechat"));
    ASSERT_TRUE(tap("pay.submit", "h5/wxpage"));
    size_t polls = asked("Pay/getUserSuccess");
    ASSERT_TRUE(tap("pay.back", "Pay/getUserSuccess"));
    ASSERT_GT(asked("Pay/getUserSuccess"), polls);
    run.click(point("notice.back"));
    ASSERT_TRUE(waitFor(gameShown, "the game after WeChat"));

    // ---- A logout from the sub-account page, then a login as a second account, which sees none
    // of what the first did; then the same back to the first, which sees all of it. The window
    // (and its form) opens as the game asks for a login after the logout, which may come before or
    // after the logout's reply empties the stored account; the form is looked at only once that
    // reply is in (the store says so), so the account shown is the one the form offers after the
    // reply, in either order.
    std::string preferences = home / "app/Library/Preferences";
    auto storedAccount = [&]() -> std::optional<std::string> {
        std::error_code ec;
        for (const auto& file : std::filesystem::directory_iterator(preferences, ec)) {
            Value stored;
            if (Value::fromJson(fileContents(file.path().string()), stored) && member(stored, "Qx_username"))
                return text(&stored, "Qx_username");
        }
        return std::nullopt;
    };
    // Runs the steps in order up to the first that fails.
    using Step = std::function<::testing::AssertionResult()>;
    auto inOrder = [](std::initializer_list<Step> steps) {
        for (const Step& step : steps)
            if (::testing::AssertionResult done = step(); !done)
                return done;
        return ::testing::AssertionSuccess();
    };
    auto logoutThenLogin = [&](int round, const std::string& account) {
        size_t logins = asked("login/dologin");
        return inOrder({
            [&] { return tap("helper", "sdkhomexiao/index"); },
            [&] { return tap("mine.subaccounts", "Sdkhome/myxiaohao"); },
            [&] {
                run.click(point("subaccounts.logout"));
                return waitFor([&] { return countOf("\"name\":\"onLogout\"") >= size_t(round); },
                               "the logout for the game");
            },
            [&] {
                return waitFor([&] { return countOf("\"name\":\"@onClickLogin\"") >= size_t(round) + 1; },
                               "the game's login again");
            },
            [&] {
                return waitFor([&] { return asked("login/logout") >= size_t(round) && storedAccount() == ""; },
                               "the logout's reply taken in");
            },
            [&] { return waitFor([&] { return pixelIs(45, 300, 0xFFFFFF) && still(kLoginPanel)(); }, "login window again"); },
            [&] { return tap("login.accountTab", {}, kLoginPanel); },
            // The account just signed out of is in its field.
            [&] { return round == 1 ? expectScreen("login_again", kLoginPanel) : ::testing::AssertionSuccess(); },
            [&] { return edit("login.name"); },
            [&] {
                run.press("End");
                run.press("BackSpace", 12);
                run.type(account);
                return typeInto("login.password", "star123");
            },
            [&] {
                run.click(point("login.agree"));
                return tap("login.submit", "login/dologin", kNoticePanel);
            },
            [&] {
                return asked("login/dologin") == logins + 1 ? ::testing::AssertionSuccess()
                                                            : ::testing::AssertionFailure() << "not one login sent";
            },
            [&] { return tap("notice.close", "loginxiao/xiaohao", kLoginPanel); },
        });
    };
    auto playerAgain = [&](int logins) {
        if (::testing::AssertionResult heard = waitFor(
                [&] { return countOf("\"name\":\"onUserInfo\"") >= size_t(logins); }, "the player again");
            !heard)
            return heard;
        return waitFor(gameShown, "the game after the login");
    };

    // The second account: its two sub-accounts only; its mine page with no phone bound, no real
    // name, both messages unread; the reviews without the first account's review and like.
    ASSERT_TRUE(logoutThenLogin(1, "stargazer8"));
    ASSERT_TRUE(expectScreen("subaccounts_second", kLoginPanel));
    run.click(point("sub.first"));
    ASSERT_TRUE(playerAgain(2));
    ASSERT_TRUE(tap("helper", "sdkhomexiao/index"));
    ASSERT_TRUE(expectScreen("mine_second"));
    ASSERT_TRUE(tap("tab.strategy", "Sdkdetail/gonglue"));
    ASSERT_TRUE(tap("strategy.reviews", "Sdkcomments/get"));
    ASSERT_TRUE(expectScreen("reviews_second"));
    run.click(point("back"));
    ASSERT_TRUE(waitFor(gameShown, "the game after the second account's user centre"));

    // The first account again: its sub-account added at its first login, its mine page as it left it.
    ASSERT_TRUE(logoutThenLogin(2, "newbie7"));
    ASSERT_TRUE(expectScreen("subaccounts", kLoginPanel));
    run.click(point("sub.third"));
    ASSERT_TRUE(playerAgain(3));
    ASSERT_TRUE(tap("helper", "sdkhomexiao/index"));
    ASSERT_TRUE(expectScreen("mine_after"));
    run.click(point("mine.back"));
    ASSERT_TRUE(waitFor(gameShown, "the game at the end"));

    // The server's record, before the script's end stops it.
    Value::Array requests = journal();
    run.stop();
    ProgramTranscript transcript;
    transcript.read(transcriptPath);
    EXPECT_EQ(refusedLine(fileContents(transcriptPath)), "");
    // The logins as typed: refused once for its password, then the first account, the second,
    // and the first again.
    std::vector<std::string> accounts, passwords;
    for (const Value& entry : requests)
        if (text(&entry, "path") == "login/dologin") {
            accounts.push_back(text(member(entry, "fields"), "z"));
            passwords.push_back(text(member(entry, "fields"), "b"));
        }
    EXPECT_EQ(accounts, (std::vector<std::string>{"newbie7", "newbie7", "stargazer8", "newbie7"}));
    EXPECT_EQ(passwords, (std::vector<std::string>{"000000", "star123", "star123", "star123"}));
    // The game heard each login's sub-account: the added one, the second account's first, the
    // added one again.
    std::vector<std::string> users = transcript.values("calljs", "onUserInfo");
    const std::vector<std::string> tails{"_newbie7-3", "_stargazer8-1", "_newbie7-3"};
    ASSERT_EQ(users.size(), tails.size());
    for (size_t i = 0; i < tails.size(); ++i) {
        Value user;
        ASSERT_TRUE(Value::fromJson(users[i], user)) << users[i];
        std::string uid = text(&user, "uid"), tail = tails[i];
        EXPECT_TRUE(uid.size() > tail.size() && uid.compare(uid.size() - tail.size(), tail.size(), tail) == 0) << uid;
    }
    // Five payments, each paid once; none failed.
    EXPECT_EQ(transcript.count("log", "充值成功数据"), 5u);
    EXPECT_EQ(transcript.count("log", "充值失败数据"), 0u);
    // The review as typed.
    std::vector<std::string> reviews;
    for (const Value& entry : requests)
        if (text(&entry, "path") == "Sdkcomments/commit")
            reviews.push_back(text(member(entry, "fields"), "content"));
    EXPECT_EQ(reviews, std::vector<std::string>{"great stars"});
    if (HasFailure())
        std::cerr << fileContents(errors);
}

}  // namespace
}  // namespace velmo::test
