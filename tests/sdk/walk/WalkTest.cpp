// The SDK as a player meets it, in the real program: `velmo` headless on the walk's game with the
// channel client against the loopback SDK server, driven by the input file made from the walk's
// table (tests/data/sdk/walk/walk.json: the points from our layout files and the steps by frame).
// The frames wait for the server's replies (--await-transfers), so each step and each picture
// falls on the same screen on any machine.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChildProgram.h"
#include "DesktopRun.h"
#include "FaultServer.h"
#include "GoldenImage.h"
#include "OwnDisplay.h"
#include "ProgramRun.h"
#include "TestTempDir.h"
#include "app/ProgramTranscript.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Value.h"

namespace velmo::test {
namespace {

using platform::Value;

std::string sourceDir() { return getenv("VELMO_SOURCE_DIR"); }
std::string walkFolder() { return sourceDir() + "/tests/data/sdk/walk"; }

const Value* member(const Value& object, const char* key) {
    const Value::Dictionary* d = object.dictionary();
    auto it = d ? d->find(key) : Value::Dictionary::const_iterator();
    return d && it != d->end() ? &it->second : nullptr;
}
std::string text(const Value& object, const char* key) {
    const Value* v = member(object, key);
    return v ? v->asString() : std::string();
}

// The walk's table turned into what the program takes: its input events, the pictures asked of
// it and the frames to run.
struct Walk {
    std::map<std::string, std::pair<double, double>> points;
    Value::Array input;
    struct Shot {
        int frame;
        std::string name;
        int mask[4];  // x, y, width, height left out of the compare; all 0 for none
    };
    std::vector<Shot> pictures;
    int frames = 0;
};

// `part` names the walk of the table ("" the main one, "refusing" the refusing server's).
::testing::AssertionResult loadWalk(const std::string& part, Walk& walk) {
    std::string path = walkFolder() + "/walk.json";
    Value table;
    if (!Value::fromJson(fileContents(path), table) || !member(table, "points"))
        return ::testing::AssertionFailure() << path << " is no walk table";
    const Value& points = *member(table, "points");
    for (const auto& [name, point] : *points.dictionary())
        walk.points[name] = {member(point, "x")->asDouble(), member(point, "y")->asDouble()};
    const Value* steps = part.empty() ? &table : member(table, part.c_str());
    if (!steps || !member(*steps, "steps") || !member(*steps, "steps")->array() || !member(*steps, "frames"))
        return ::testing::AssertionFailure() << path << " has no walk " << part;
    walk.frames = int(member(*steps, "frames")->asInteger());
    for (const Value& step : *member(*steps, "steps")->array()) {
        int frame = int(member(step, "frame") ? member(step, "frame")->asInteger() : -1);
        auto event = [&](const char* type) {
            Value::Dictionary e{{"frame", Value(int64_t(frame))}, {"type", Value(type)}};
            return e;
        };
        if (const Value* name = member(step, "tap")) {
            const Value* point = member(points, name->asString().c_str());
            if (!point)
                return ::testing::AssertionFailure() << "no point named " << name->asString();
            // A finger's tap: down on one frame, up on the next, in the same place.
            for (const char* type : {"touchBegan", "touchEnded"}) {
                Value::Dictionary e = event(type);
                e["x"] = *member(*point, "x");
                e["y"] = *member(*point, "y");
                walk.input.push_back(Value(e));
                ++frame;
            }
        } else if (const Value* typed = member(step, "text")) {
            Value::Dictionary e = event("text");
            e["text"] = *typed;
            walk.input.push_back(Value(e));
        } else if (const Value* url = member(step, "openURL")) {
            Value::Dictionary e = event("openURL");
            e["url"] = *url;
            if (const Value* from = member(step, "source"))
                e["source"] = *from;
            walk.input.push_back(Value(e));
        } else if (const Value* name = member(step, "event")) {
            walk.input.push_back(Value(event(name->asString().c_str())));
        } else if (const Value* name = member(step, "picture")) {
            Walk::Shot shot{frame, name->asString(), {0, 0, 0, 0}};
            if (const Value* mask = member(step, "mask"); mask && mask->array() && mask->array()->size() == 4)
                for (int i = 0; i < 4; ++i)
                    shot.mask[i] = int((*mask->array())[size_t(i)].asInteger());
            walk.pictures.push_back(shot);
        } else {
            return ::testing::AssertionFailure() << "a step that does nothing at frame " << frame;
        }
    }
    return ::testing::AssertionSuccess();
}

// The loopback SDK server with a replies file, on a port of its choosing.
class WalkServer {
public:
    explicit WalkServer(const std::string& replies)
        : program(std::vector<std::string>{"python3", sourceDir() + "/tests/sdk/server/sdk_server.py", "--settings",
                                           sourceDir() + "/app/bundle/settings.json", "--replies", replies,
                                           "--exit-on-stdin-close"}) {
        std::string line = program.started() ? program.readLine() : std::string();
        const std::string prefix = "listening 127.0.0.1:";
        if (line.rfind(prefix, 0) == 0)
            port = atoi(line.c_str() + prefix.size());
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    std::vector<Value> journal() const {
        Value entries;
        EXPECT_TRUE(Value::fromJson(rawHttpGet(port, "/__velmo/journal"), entries));
        return entries.array() ? *entries.array() : std::vector<Value>();
    }

    ChildProgram program;
    int port = 0;
};

class WalkTest : public ::testing::Test {
protected:
    // Runs the walk's game headless through the walk with the server's replies; the transcript
    // is read back and the pictures lie in the home folder under their names.
    int runHeadless(const Walk& walk, const WalkServer& server, std::vector<std::string> extra = {}) {
        std::string inputPath = home / "input.json";
        std::string json = Value(walk.input).toJson();
        std::ofstream(inputPath) << json;
        std::vector<std::string> args = {VELMO_PROGRAM, "--headless", "--game", walkFolder(), "--frames",
                                         std::to_string(walk.frames), "--size", "375x667", "--scale", "1",
                                         "--await-transfers", "--check-layout",
                                         sourceDir() + "/tests/data/sdk/layout-exceptions.json", "--input", inputPath,
                                         "--transcript",
                                         home / "transcript.jsonl", "--setting", "aggregation.client=channel",
                                         "--setting", "sdk.baseUrl=" + server.baseUrl(), "--setting",
                                         "sdk.boxWebPage=https://box.velmo.invalid/fanli",
                                         // The Alipay stand-in answers a second after the order, as
                                         // a player coming back from the Alipay app.
                                         "--setting", "alipay.fakeResult=9000"};
        for (const Walk::Shot& shot : walk.pictures) {
            args.push_back("--dump-frame");
            args.push_back(std::to_string(shot.frame) + ":" + home / (shot.name + ".png"));
        }
        args.insert(args.end(), extra.begin(), extra.end());
        auto start = std::chrono::steady_clock::now();
        int status = runProgram(args, {"VELMO_HOME=" + home / "app", "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="}, home / "stderr.txt");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "walk: " << walk.frames << " frames in " << seconds << " s of wall time\n";
        transcript.read(home / "transcript.jsonl");
        if (status != 0)
            std::cerr << fileContents(home / "stderr.txt");
        return status;
    }

    // The log lines that hold `part`.
    std::vector<std::string> logLines(const std::string& part) const {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : transcript.entries)
            if (e.op == "log" && e.value.find(part) != std::string::npos)
                out.push_back(e.value);
        return out;
    }

    // Every log line, for reading a failure.
    void printLog() const {
        for (const TranscriptEntry& e : transcript.entries)
            std::cerr << e.frame << " " << e.op << " " << e.name << " " << e.value << "\n";
    }

    TempDir home;
    ProgramTranscript transcript;
};

// The requests, in this order among others; "x" names the order a poll asks about, "" any.
struct Asked {
    std::string path;
    std::string order;
};

::testing::AssertionResult askedInOrder(const std::vector<Value>& journal, const std::vector<Asked>& expected) {
    size_t at = 0;
    for (const Asked& a : expected) {
        while (at < journal.size() &&
               (text(journal[at], "path") != a.path ||
                (!a.order.empty() && (!member(journal[at], "fields") ||
                                      text(*member(journal[at], "fields"), "x") != a.order))))
            ++at;
        if (at == journal.size())
            return ::testing::AssertionFailure() << "no " << a.path << (a.order.empty() ? "" : " x=" + a.order)
                                                 << " after the requests before it";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The "x" of the first request to a path (an order's number).
std::string orderOf(const std::vector<Value>& journal, const std::string& path) {
    for (const Value& entry : journal)
        if (text(entry, "path") == path && member(entry, "fields"))
            return text(*member(entry, "fields"), "x");
    return std::string();
}

TEST_F(WalkTest, TheHeadlessWalkThroughEveryScreen) {
    Walk walk;
    ASSERT_TRUE(loadWalk("", walk));
    WalkServer server(walkFolder() + "/replies.json");
    ASSERT_GT(server.port, 0);
    ASSERT_EQ(runHeadless(walk, server), 0);

    // The game hears the start, the chosen sub-account's user, and nothing of the payments: the
    // shell logs the recharge results only.
    EXPECT_FALSE(logLines("初始化成功").empty());
    std::vector<std::string> users = transcript.values("calljs", "onUserInfo");
    ASSERT_EQ(users.size(), 1u);
    Value user;
    ASSERT_TRUE(Value::fromJson(users[0], user)) << users[0];
    std::string uid = text(user, "uid");
    EXPECT_TRUE(uid.size() > 5 && uid.compare(uid.size() - 5, 5, "_wk42") == 0) << uid;
    for (const char* order : {"walk-1", "walk-2"}) {
        bool paid = false;
        for (const std::string& line : logLines("充值成功数据："))
            paid = paid || line.find(order) != std::string::npos;
        EXPECT_TRUE(paid) << order;
    }
    EXPECT_TRUE(logLines("充值失败数据").empty());
    // The web view's stand-in hands the task, service and WeChat pages to the system, and the
    // second notice's rebate button the companion app's page: a headless run opens no other
    // program and says so, naming no query (the task page's sign is there).
    std::vector<std::string> refused = logLines("openURL refused: a headless run opens no other program (");
    std::vector<std::string> pages;
    for (const std::string& line : refused)
        pages.push_back(line.substr(line.rfind('/') + 1));
    EXPECT_EQ(pages, (std::vector<std::string>{"rw)", "sdk_kefu_index)", "wxpage)", "fanli)"}));
    for (const std::string& line : refused)
        EXPECT_EQ(line.find('?'), std::string::npos) << line;

    std::vector<Value> journal = server.journal();
    std::string alipayOrder = orderOf(journal, "AlipayappBillion/apppay");
    std::string weChatOrder = orderOf(journal, "Wxh5Billion/h5pay");
    ASSERT_FALSE(alipayOrder.empty());
    ASSERT_FALSE(weChatOrder.empty());
    EXPECT_NE(alipayOrder, weChatOrder);
    EXPECT_TRUE(askedInOrder(journal, {{"login/dologin", ""},
                                       {"Sdkmsg/getmsg", ""},
                                       {"loginxiao/xiaohao", ""},
                                       {"Index/adddllog", ""},
                                       {"sdkhomexiao/index", ""},
                                       {"PayBillion/getPayWayios", ""},
                                       {"AlipayappBillion/apppay", ""},
                                       {"Pay/getUserSuccess", alipayOrder},
                                       {"Wxh5Billion/h5pay", ""},
                                       {"Pay/getUserSuccess", weChatOrder}}));

    // Every screen pictured passes the screens' layout check.
    EXPECT_EQ(logLines("layout check"), std::vector<std::string>{});
    for (const Walk::Shot& shot : walk.pictures) {
        Picture picture;
        ASSERT_TRUE(loadPNG(home / (shot.name + ".png"), picture)) << shot.name;
        // The mask is grey in the picture and in its golden alike.
        const int* m = shot.mask;
        for (int y = std::max(0, m[1]); y < std::min(picture.height, m[1] + m[3]); ++y)
            for (int x = std::max(0, m[0]); x < std::min(picture.width, m[0] + m[2]); ++x)
                for (int c = 0; c < 3; ++c)
                    picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4 + size_t(c)] = 128;
        EXPECT_TRUE(matchesGolden(picture, "sdk_walk_" + shot.name + ".png", 2, 0.005))
            << shot.name << " at frame " << shot.frame;
    }
    if (HasFailure())
        printLog();
}

// Every file under a folder that holds the text.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& part) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && fileContents(it->path().string()).find(part) != std::string::npos)
            out.push_back(it->path().string());
    }
    return out;
}

// The same game against a server that refuses and drops: a wrong password twice, HTML in every
// name, a gift list that is an object, the pay ways dropped for the first payment and 10,000 of
// them for the second, whose order is then refused. The windows stay open for the player to try
// again or close; each payment ends in one failure, when its pay centre is closed; nothing of a
// refused reply is kept; the program never stops.
TEST_F(WalkTest, TheRefusingServersWalkEndsInOneFailurePerPayment) {
    Walk walk;
    ASSERT_TRUE(loadWalk("refusing", walk));
    WalkServer server(walkFolder() + "/replies-refusing.json");
    ASSERT_GT(server.port, 0);
    Value::Array ways;
    for (int i = 0; i < 10000; ++i)
        ways.push_back(Value(Value::Dictionary{{"z", Value(int64_t(i % 2 == 0 ? 5 : 6))},
                                               {"b", Value("<b>方式" + std::to_string(i) + "</b><script>alert(1)</script>")},
                                               {"c", Value(int64_t(0))}}));
    Value::Dictionary table{
        {"PayBillion/getPayWayios",
         Value(Value::Array{Value(Value::Dictionary{{"drop", Value(true)}}),
                            Value(Value::Dictionary{{"code", Value(int64_t(1))}, {"msg", Value("ok")},
                                                    {"data", Value(ways)}})})}};
    ASSERT_EQ(rawHttpRequest(server.port, "POST", "/__velmo/replies", Value(table).toJson()), "{\"ok\": true}");
    ASSERT_EQ(runHeadless(walk, server), 0) << "the program ran to its end";

    std::vector<Value> journal = server.journal();
    size_t logins = 0;
    for (const Value& entry : journal)
        logins += text(entry, "path") == "login/dologin";
    EXPECT_EQ(logins, 3u) << "two refusals, then the login that passes";
    EXPECT_TRUE(askedInOrder(journal, {{"login/dologin", ""}, {"login/dologin", ""}, {"login/dologin", ""},
                                       {"loginxiao/xiaohao", ""}, {"Sdkdetail1/card", ""},
                                       {"PayBillion/getPayWayios", ""}, {"PayBillion/getPayWayios", ""},
                                       {"AlipayappBillion/apppay", ""}}));
    EXPECT_EQ(transcript.count("calljs", "onUserInfo"), 1u);
    // One failure for each order, when its pay centre closed (the frames of the closing taps).
    for (const char* order : {"walk-1", "walk-2"}) {
        size_t failures = 0;
        for (const TranscriptEntry& e : transcript.entries)
            failures += e.op == "log" && e.value.find("充值失败数据") != std::string::npos &&
                        e.value.find(order) != std::string::npos;
        EXPECT_EQ(failures, 1u) << order;
    }
    EXPECT_TRUE(logLines("充值成功数据").empty());
    EXPECT_EQ(filesHolding(home / "app", "refused-"), std::vector<std::string>{})
        << "nothing of a refused login is kept";
    if (HasFailure())
        printLog();
}

// Every file under a folder.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.push_back(it->path().string());
    return out;
}

// The same walk as a user takes it in a window: the login through the window's forms, the notice,
// the sub-account choice, the floating button and the mine page, clicked with xdotool at the
// walk's points. The two screens that stand still (the sub-account choice and the mine page)
// come up as the headless walk drew them, within 3 a channel. On the way it opens every web page
// the SDK shows, drawn by WebKit: the agreement, the task and service tabs, a message, an
// article and the WeChat payment page (the game asks for its payment at a tap here); after each,
// back on a screen the game shows through, the game's picture still changes (its ticker square,
// two pictures half a second apart) and no "eglMakeCurrent failed" line was logged: WebKit's
// start once froze the game's picture for the rest of the run. The run, in a HOME of its own,
// leaves no file there: everything it writes is under its application home. Every wait is for a
// condition (a line of the transcript, a request at the server, a still window, a screen),
// bounded.
TEST_F(WalkTest, TheDesktopWalkMeetsTheHeadlessScreensAndOpensEveryWebPage) {
    if (platform::findInPath("xvfb-run").empty() || platform::findInPath("xdotool").empty() ||
        platform::findInPath("Xvfb").empty())
        GTEST_SKIP() << "xvfb-run or xdotool is absent: the window is not driven";
    Walk walk;
    ASSERT_TRUE(loadWalk("", walk));
    OwnXServer x("400x700x24");
    ASSERT_FALSE(x.display.empty());
    WalkServer server(walkFolder() + "/replies.json");
    ASSERT_GT(server.port, 0);
    DesktopRun run(x.display, home.path(), VELMO_WINDOW_SHOT);
    std::string transcriptPath = home / "transcript.jsonl";
    std::string userHome = home / "user";
    ASSERT_TRUE(std::filesystem::create_directories(userHome));
    // The game asks for its payment at a tap (on a loaded machine its clock would reach a timed
    // one before the sign-in is done), and paints its ticker.
    ASSERT_TRUE(run.start({VELMO_PROGRAM, "--desktop", "--game", walkFolder(), "--size", "375x667", "--scale", "1",
                           "--transcript", transcriptPath, "--setting", "aggregation.client=channel", "--setting",
                           "sdk.baseUrl=" + server.baseUrl(), "--option", "walk.payments=tap", "--option",
                           "walk.ticker=1"},
                          {"VELMO_HOME=" + home / "app", "MESA_GLES_VERSION_OVERRIDE=2.0", "HOME=" + userHome},
                          {"XDG_"}));
    ASSERT_TRUE(run.findWindow()) << "the window never showed";

    using Clock = std::chrono::steady_clock;
    auto waitFor = [&](const std::function<bool()>& condition, const std::string& what) {
        for (auto limit = Clock::now() + std::chrono::seconds(60); Clock::now() < limit && run.running();) {
            if (condition())
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ::testing::AssertionFailure() << "no " << what << " within 60 s";
    };
    // A message by name in the transcript, which the program is still writing.
    auto logged = [&](const std::string& name) {
        return [&, name] { return fileContents(transcriptPath).find("\"name\":\"" + name + "\"") != std::string::npos; };
    };
    // The ticker square (8 to 32 points from the top left) is left out of the screens' compares.
    const int ticker[4] = {0, 0, 40, 40};
    const int nothing[4] = {0, 0, 0, 0};
    // Still: three pictures a quarter second apart are the same (an animation has ended).
    auto still = [&] {
        Picture a, b;
        if (!run.shot(a))
            return false;
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (!run.shot(b) || largestDifference(a, b, ticker) != 0)
                return false;
        }
        return true;
    };
    Picture shown;
    auto showing = [&](const std::string& name) {
        return [&, name] {
            Picture golden;
            return loadPNG(sourceDir() + "/tests/golden/sdk_walk_" + name + ".png", golden) && run.shot(shown) &&
                   largestDifference(shown, golden, ticker) >= 0 && largestDifference(shown, golden, ticker) <= 3;
        };
    };

    // A pixel of the last picture within 8 a channel of a colour (0xRRGGBB).
    auto pixelIs = [&](double x, double y, uint32_t rgb) { return run.shot(shown) && pixelNear(shown, x, y, rgb, 8); };
    // How often the server was asked for a path.
    auto asked = [&](const std::string& path) {
        size_t count = 0;
        for (const Value& entry : server.journal())
            count += text(entry, "path") == path;
        return count;
    };
    // A web page: the tap that opens it, its request at the server, its picture at rest.
    auto openPage = [&](const std::string& point, const std::string& path) {
        size_t before = asked(path);
        run.click(walk.points[point]);
        return waitFor([&] { return asked(path) > before; }, path + " asked for") &&
               waitFor(still, path + " at rest");
    };
    // The game draws on: its ticker changes between two pictures half a second apart, and no
    // context switch failed.
    auto gameDrawsOn = [&](const std::string& after) {
        Picture a, b;
        if (!run.shot(a))
            return ::testing::AssertionFailure() << "no picture after " << after;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!run.shot(b))
            return ::testing::AssertionFailure() << "no picture after " << after;
        if (largestDifference(a, b, nothing) == 0)
            return ::testing::AssertionFailure() << "the game's picture stood still after " << after;
        if (fileContents(transcriptPath).find("eglMakeCurrent failed") != std::string::npos)
            return ::testing::AssertionFailure() << "\"eglMakeCurrent failed\" was logged by " << after;
        return ::testing::AssertionSuccess();
    };
    // A screen that does not come names the picture the window last showed (with its diff).
    auto expectScreen = [&](const std::string& name) {
        bool came = bool(waitFor(showing(name), name));
        if (!came) {
            EXPECT_TRUE(matchesReference(shown, "sdk_walk_" + name + ".png", 3, 0));
        }
        return came;
    };

    // The panel's white by its left edge, then the indicator under the account tab (the walk's
    // point, 21 points lower), each at rest.
    std::pair<double, double> tab = walk.points["login.accountTab"];
    auto loginAtRest = [&] { return pixelIs(45, 300, 0xFFFFFF) && still(); };
    ASSERT_TRUE(waitFor(logged("@onClickLogin"), "login request"));
    ASSERT_TRUE(waitFor(loginAtRest, "login window at rest"));
    run.click(tab);
    ASSERT_TRUE(waitFor([&] { return pixelIs(tab.first, tab.second + 21, 0x6137E7) && still(); },
                        "password form at rest"));
    // The agreement, over the login window the game shows through.
    ASSERT_TRUE(openPage("login.agreement", "Agreement/xieyi"));
    run.click(walk.points["web.back"]);
    ASSERT_TRUE(waitFor(loginAtRest, "login window after the agreement"));
    EXPECT_TRUE(gameDrawsOn("the agreement"));

    ASSERT_TRUE(run.edit(walk.points["login.name"], transcriptPath));
    run.type("walker01");
    ASSERT_TRUE(run.edit(walk.points["login.password"], transcriptPath));
    run.type("secret88");
    run.click(walk.points["login.agree"]);
    run.click(walk.points["login.submit"]);
    ASSERT_TRUE(expectScreen("notice"));
    run.click(walk.points["notice.close"]);
    ASSERT_TRUE(expectScreen("subaccounts"));
    run.click(walk.points["sub.second"]);
    ASSERT_TRUE(waitFor(logged("onUserInfo"), "user for the game"));
    ASSERT_TRUE(waitFor(still, "game at rest with the floating button"));
    run.click(walk.points["helper"]);
    EXPECT_TRUE(expectScreen("mine"));

    // The user centre's pages, each closed back to the game: the task and service tabs close
    // the user centre from their first page; a message and an article are pushed pages.
    struct Visit {
        const char* what;
        std::vector<const char*> to;  // the taps after the mine page, the last one opening the page
        const char* path;
        std::vector<const char*> back;  // the taps back to the game
    };
    const Visit visits[] = {
        {"the task tab", {"tab.task"}, "Agreement/rw", {"web.back"}},
        {"the service tab", {"tab.service"}, "sdkservicesdk/sdk_kefu_index", {"web.back"}},
        {"a message", {"mine.messages", "messages.first"}, "Agreement/tx", {"web.back", "web.back", "mine.back"}},
        {"an article", {"tab.strategy", "strategy.first"}, "Agreement/Information2", {"web.back", "web.back"}},
    };
    bool first = true;
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.what);
        if (!first) {
            run.click(walk.points["helper"]);
            ASSERT_TRUE(expectScreen("mine"));
        }
        first = false;
        for (size_t i = 0; i + 1 < v.to.size(); ++i) {
            run.click(walk.points[v.to[i]]);
            ASSERT_TRUE(waitFor(still, std::string(v.to[i]) + "'s screen at rest"));
        }
        ASSERT_TRUE(openPage(v.to.back(), v.path));
        for (const char* back : v.back) {
            run.click(walk.points[back]);
            ASSERT_TRUE(waitFor(still, std::string("the screen after ") + back));
        }
        EXPECT_TRUE(gameDrawsOn(v.what));
    }

    // The WeChat page: the game's payment, its pay way, the page; back, the pay centre polls
    // until the order is paid, and its notice goes back to the game.
    size_t ways = asked("PayBillion/getPayWayios");
    run.click(walk.points["game.tap"]);
    ASSERT_TRUE(waitFor([&] { return asked("PayBillion/getPayWayios") > ways && still(); }, "pay centre at rest"));
    run.click(walk.points["pay.second"]);
    ASSERT_TRUE(openPage("pay.submit", "h5/wxpage"));
    run.click(walk.points["webpay.back"]);
    ASSERT_TRUE(waitFor([&] { return asked("Pay/getUserSuccess") >= 2 && still(); }, "paid notice at rest"));
    run.click(walk.points["notice.back"]);
    ASSERT_TRUE(waitFor(still, "game after the payment"));
    EXPECT_TRUE(gameDrawsOn("the WeChat page"));

    EXPECT_EQ(run.stop(), 0);
    EXPECT_EQ(filesUnder(userHome), std::vector<std::string>{}) << "written outside the application's home";
    if (HasFailure()) {
        transcript.read(transcriptPath);
        printLog();
    }
}

}  // namespace
}  // namespace velmo::test
