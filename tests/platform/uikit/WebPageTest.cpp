// The web view's pages drawn by WebKitGTK, on an X server of the test's own (Xvfb) unless the
// test already has a display; skipped when neither is there. Pages come from the loopback
// server; WebKit works in real time, so the tests wait for its events (bounded), never sleep.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FaultServer.h"
#include "LogCapture.h"
#include "OwnDisplay.h"
#include "ScreenDriver.h"
#include "TestTempDir.h"
#include "platform/eagl/EAGLContext.h"
#include "platform/foundation/AppFolders.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UrlPolicy.h"

extern char** environ;

namespace velmo::test {
namespace {

using namespace platform;

bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(name) != std::string::npos;
}

// The parent of a process, from its stat line (-1 when it is gone).
pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t name = line.rfind(')');
    if (name == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(name + 2));
    char state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// This process's WebKit web processes: descendants (bubblewrap stands between) by their name.
std::vector<pid_t> webProcesses() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = pid_t(std::atoi(entry.path().filename().c_str()));
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (pid <= 0 || !std::getline(comm, name) || name.rfind("WebKitWebProces", 0) != 0)
            continue;
        for (pid_t up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == getpid()) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// A mountinfo path field with its octal escapes ("\040" for a blank) undone.
std::string unescapeMountPath(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool onPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool isUnder(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

class RecordingDelegate final : public UIWebViewDelegate {
public:
    std::vector<std::string> calls;
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };
    std::function<void(const std::string&)> onAsk;
    bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override {
        calls.push_back("should " + request.url + " " + std::to_string(int(type)));
        if (onAsk)
            onAsk(request.url);
        return allow(request.url);
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
    void didFailLoadWithError(UIWebView&, const std::string& error) override { calls.push_back("fail " + error); }
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    bool asked(const std::string& prefix) const {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
};

// A page filling the view: `body` inside a white page without margins.
void writePage(const std::string& folder, const std::string& name, const std::string& body) {
    std::ofstream(folder + "/" + name) << "<!doctype html><html><body style='margin:0;background:#fff'>" << body
                                       << "</body></html>";
}

// An anchor over the whole page, so a tap at the view's centre follows it.
std::string wholePageLink(const std::string& href, const std::string& extra = "") {
    return "<a href='" + href + "' " + extra +
           " style='position:absolute;left:0;top:0;width:100%;height:100%;display:block'>go</a>";
}

// The game's GL context and a child of it, made as the program makes them: before the process
// shows its first page.
const std::shared_ptr<EAGLContext>& gameContext(bool child) {
    static const std::shared_ptr<EAGLContext> game = EAGLContext::create(kEAGLRenderingAPIOpenGLES2);
    static const std::shared_ptr<EAGLContext> share =
        game ? EAGLContext::create(kEAGLRenderingAPIOpenGLES2, game->sharegroup()) : nullptr;
    return child ? share : game;
}

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ownDisplay().ready)
            GTEST_SKIP() << "no display and no Xvfb here: the pages cannot be shown";
        // As the program starts: the libraries' files in the (test's) home, before any GL call.
        static const bool kept = (AppFolders::keepLibraryFilesInHome(), true);
        (void)kept;
        gameContext(false);
        UrlPolicy::shared().reset();
        writePage(pages.path(), "red.html",
                  "<div style='position:absolute;left:0;top:0;width:100px;height:100px;background:#f00'></div>");
        writePage(pages.path(), "blue.html", "<div style='position:absolute;left:0;top:0;width:100px;height:100px;background:#00f'></div>");
        server = std::make_unique<FaultServer>(false, pages.path());
        ASSERT_TRUE(server->ok()) << server->error();
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        window->makeKeyAndVisible();
        web = std::make_shared<UIWebView>(CGRectMake(0, 0, 375, 400));
        web->setDelegate(&delegate);
        window->addSubview(web);
    }
    void TearDown() override {
        if (web)
            web->setDelegate(nullptr);
        web.reset();
        window.reset();
        UrlPolicy::shared().reset();
    }

    // Pumps the pages until `done`, for at most 30 s of real time.
    bool waitUntil(const std::function<bool()>& done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            UIWebView::waitForPages(50);
        }
        driver.runDue();
        return true;
    }
    // Pumps the pages for `millis` of real time: for checks that something does not happen.
    void pumpFor(int millis) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        while (std::chrono::steady_clock::now() < end)
            UIWebView::waitForPages(20);
    }
    bool loadAndWait(const std::string& pathAndQuery) {
        int finished = delegate.count("finish");
        NSURLRequest request;
        request.url = server->url(pathAndQuery);
        web->loadRequest(request);
        return waitUntil([&] { return delegate.count("finish") > finished && web->pagePicture(); });
    }
    std::vector<uint8_t> colourAt(CGPoint point) { return std::vector<uint8_t>(driver.pixelAt(point)); }
    bool showsColour(CGPoint point, std::vector<uint8_t> rgb) {
        std::vector<uint8_t> p = driver.pixelAt(point);
        return p.size() >= 3 && std::abs(p[0] - rgb[0]) < 8 && std::abs(p[1] - rgb[1]) < 8 && std::abs(p[2] - rgb[2]) < 8;
    }

    // Pumps the pages until the screen shows that colour at the point (pages paint after they finish).
    bool waitForColour(CGPoint point, std::vector<uint8_t> rgb) {
        return waitUntil([&] { return showsColour(point, rgb); });
    }

    // A URL's query and fragment hold signs and tokens ("sign=secret" here): no log line names them.
    static void expectNothingSecret(LogCapture& log) {
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }

    ScreenDriver driver{375, 667, 2, {"http", "https", "quorix"}};
    TempDir pages;
    std::unique_ptr<FaultServer> server;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIWebView> web;
    RecordingDelegate delegate;
};

// First in the program: nothing of WebKit is in the process before a page is shown.
TEST_F(WebPageTest, APageShowsByPixelsWithItsHeadersAndMapsTheModuleOnlyThen) {
    EXPECT_FALSE(mapped("libvelmo_webpages"));
    EXPECT_FALSE(mapped("libwebkit2gtk"));
    UIWebView::tickPages();  // a frame without pages opens nothing
    EXPECT_FALSE(mapped("libvelmo_webpages"));

    LogCapture log;
    NSURLRequest request;
    request.url = server->url("/static/red.html");
    request.headers["X-Velmo-Probe"] = "kit";
    web->loadRequest(request);
    ASSERT_TRUE(waitUntil([&] { return delegate.count("finish") == 1 && web->pagePicture(); }));
    EXPECT_TRUE(web->showsPages());
    EXPECT_TRUE(mapped("libvelmo_webpages"));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should " + request.url + " 5", "start", "finish"}));
    EXPECT_TRUE(waitForColour({50, 50}, {255, 0, 0}));
    EXPECT_TRUE(showsColour({200, 50}, {255, 255, 255}));
    EXPECT_TRUE(showsColour({50, 150}, {255, 255, 255}));
    EXPECT_NE(server->get("/lastrequest?path=/static/red.html").find("kit"), std::string::npos);
    bool said = false;
    for (const std::string& line : log.lines())
        said = said || line.find("WebKitGTK") != std::string::npos;
    EXPECT_TRUE(said) << "the module's start line";
}

TEST_F(WebPageTest, ALinkTheHookRefusesIsNeverRequested) {
    writePage(pages.path(), "link.html", wholePageLink("/static/blue.html?next=quorix://rw"));
    delegate.allow = [](const std::string& url) { return url.find("quorix://") == std::string::npos; };
    ASSERT_TRUE(loadAndWait("/static/link.html"));
    ASSERT_TRUE(driver.tap(*web)) << driver.lastFailure();
    std::string link = server->url("/static/blue.html?next=quorix://rw");
    ASSERT_TRUE(waitUntil([&] { return delegate.asked("should " + link); }));
    EXPECT_EQ(delegate.calls.back(), "should " + link + " 0");
    // A later load finishes; the refused one never reached the server.
    ASSERT_TRUE(loadAndWait("/static/red.html"));
    EXPECT_EQ(server->hits("/static/blue.html"), 0);
    EXPECT_EQ(delegate.count("start"), 2);
}

TEST_F(WebPageTest, ARedirectReachesTheHookBeforeItsTargetLoads) {
    std::string target = server->url("/static/blue.html");
    int hitsWhenAsked = -1;
    delegate.onAsk = [&](const std::string& url) {
        if (url == target)
            hitsWhenAsked = server->hits("/static/blue.html");
    };
    ASSERT_TRUE(loadAndWait("/redirect/302?to=/static/blue.html"));
    ASSERT_EQ(delegate.calls.size(), 4u);
    EXPECT_EQ(delegate.calls[0], "should " + server->url("/redirect/302?to=/static/blue.html") + " 5");
    EXPECT_EQ(delegate.calls[1], "start");
    EXPECT_EQ(delegate.calls[2].rfind("should " + target + " ", 0), 0u);
    EXPECT_EQ(hitsWhenAsked, 0);
    EXPECT_EQ(server->hits("/static/blue.html"), 1);
    EXPECT_TRUE(waitForColour({50, 50}, {0, 0, 255}));

    // Refused at the redirect: the target is never requested and nothing finishes.
    delegate.calls.clear();
    delegate.allow = [&](const std::string& url) { return url != target; };
    NSURLRequest again;
    again.url = server->url("/redirect/302?to=/static/blue.html&again=1");
    web->loadRequest(again);
    ASSERT_TRUE(waitUntil([&] { return delegate.asked("should " + target); }));
    ASSERT_TRUE(waitUntil([&] { return delegate.asked("fail "); }));
    EXPECT_EQ(delegate.calls.back().rfind("fail ", 0), 0u) << "a started load that was refused fails";
    pumpFor(200);
    EXPECT_EQ(server->hits("/static/blue.html"), 1);
    EXPECT_EQ(delegate.count("finish"), 0);
}

TEST_F(WebPageTest, AnotherMethodThanGetIsNeverSentAsAGet) {
    LogCapture log;
    NSURLRequest request;
    request.url = server->url("/echo?sign=secret");
    request.method = "POST";
    web->loadRequest(request);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should " + request.url + " 5", std::string("fail ") + kWebViewGetOnly}));
    EXPECT_TRUE(log.contains("a POST request is not loaded here (GET only): " + server->url("/echo")));
    expectNothingSecret(log);
    pumpFor(300);
    EXPECT_EQ(server->hits("/echo"), 0);
    // GET, in any case, is sent.
    request.method = "get";
    web->loadRequest(request);
    ASSERT_TRUE(waitUntil([&] { return delegate.count("finish") == 1; }));
    EXPECT_EQ(server->hits("/echo"), 1);
}

TEST_F(WebPageTest, BackReturnsToTheEarlierPage) {
    ASSERT_TRUE(loadAndWait("/static/red.html"));
    EXPECT_FALSE(web->canGoBack());
    ASSERT_TRUE(loadAndWait("/static/blue.html"));
    EXPECT_TRUE(waitForColour({50, 50}, {0, 0, 255}));
    ASSERT_TRUE(web->canGoBack());
    int finished = delegate.count("finish");
    web->goBack();
    ASSERT_TRUE(waitUntil([&] { return delegate.count("finish") > finished && showsColour({50, 50}, {255, 0, 0}); }));
    EXPECT_TRUE(delegate.asked("should " + server->url("/static/red.html") + " 2"));
}

TEST_F(WebPageTest, OtherSchemesAPageOffersAreNeverLoaded) {
    UrlPolicy::shared().setCompanionSchemes({"quorix"});
    struct Case {
        const char* href;
        bool handedOn;  // to the application's URL opener
    };
    const Case cases[] = {
        {"file:///etc/hostname", false},
        {"data:text/html,<b>x</b>", false},
        {"quorix://rw", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        // The link tells the server, before it is followed, that the click reached the page: under
        // load WebKit was seen delivering a tap late enough to interrupt the next case's load.
        std::string clicked = "/clicked/" + std::to_string(&c - cases);
        writePage(pages.path(), "other.html",
                  wholePageLink(c.href, "onclick=\"var x=new XMLHttpRequest();x.open('GET','" + clicked + "',false);x.send()\""));
        ASSERT_TRUE(loadAndWait("/static/other.html?" + std::to_string(&c - cases))) << ::testing::PrintToString(delegate.calls);
        size_t opened = driver.openedURLs().size();
        int started = delegate.count("start");
        ASSERT_TRUE(driver.tap(*web)) << driver.lastFailure();
        ASSERT_TRUE(waitUntil([&] { return server->hits(clicked) == 1; }));
        // WebKit itself may keep a page's link from "file:" and "data:" without asking the hook;
        // what reaches the hook goes no further than the URL policy.
        if (c.handedOn) {
            ASSERT_TRUE(waitUntil([&] { return delegate.asked(std::string("should ") + c.href); }));
        }
        pumpFor(300);
        EXPECT_EQ(delegate.count("start"), started);
        // (Under heavy load WebKit was once seen asking twice about one tap's link; each ask goes
        // to the policy, so the count is not held to one.)
        std::vector<std::string> after(driver.openedURLs().begin() + long(opened), driver.openedURLs().end());
        if (c.handedOn) {
            EXPECT_FALSE(after.empty());
            for (const std::string& url : after)
                EXPECT_EQ(url, c.href);
        } else {
            EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
        }
    }
}

TEST_F(WebPageTest, NewWindowsAreRefused) {
    writePage(pages.path(), "window.html", wholePageLink("/static/blue.html?window=1&sign=secret#secret", "target='_blank'"));
    ASSERT_TRUE(loadAndWait("/static/window.html"));
    LogCapture log;
    ASSERT_TRUE(driver.tap(*web)) << driver.lastFailure();
    ASSERT_TRUE(waitUntil([&] { return delegate.asked("should " + server->url("/static/blue.html?window=1&sign=secret")); }));
    pumpFor(300);
    EXPECT_EQ(server->hits("/static/blue.html"), 0);
    EXPECT_TRUE(log.contains("a page's new window was refused: " + server->url("/static/blue.html")))
        << ::testing::PrintToString(log.lines());
    expectNothingSecret(log);
}

// What a page may not do beside navigating: each is refused and said in the log.
TEST_F(WebPageTest, DownloadsAndPermissionRequestsAreRefusedAndLogged) {
    struct Case {
        const char* what;
        const char* page;
        bool tap;
        const char* line;
    };
    const Case cases[] = {
        {"a download",
         "<a href='/res/blob?size=2000&sign=secret' style='position:absolute;left:0;top:0;width:100%;height:100%;display:block'>get</a>",
         true, "a download was refused"},
        {"a position", "<script>navigator.geolocation.getCurrentPosition(() => {}, () => {});</script>", false,
         "permission request was refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePage(pages.path(), "ask.html", c.page);
        LogCapture log;
        ASSERT_TRUE(loadAndWait("/static/ask.html?" + std::to_string(&c - cases)));
        if (c.tap) {
            ASSERT_TRUE(driver.tap(*web)) << driver.lastFailure();
        }
        bool said = waitUntil([&] {
            for (const std::string& line : log.lines()) {
                if (line.find(c.line) != std::string::npos)
                    return true;
            }
            return false;
        });
        EXPECT_TRUE(said) << ::testing::PrintToString(log.lines());
        expectNothingSecret(log);
    }
}

TEST_F(WebPageTest, TypedTextReachesThePagesFieldAfterATap) {
    // The field turns green holding "ok"; the box below it turns red once the field has the
    // focus (keys are typed after that, as a player would) and blue at the return key.
    writePage(pages.path(), "field.html",
              "<input id=f style='position:absolute;left:0;top:0;width:100%;height:200px;font-size:40px'>"
              "<div id=r style='position:absolute;left:0;top:250px;width:100px;height:100px'></div><script>"
              "setInterval(() => { f.style.background = f.value === 'ok' ? '#0f0' : '#fff'; }, 50);"
              "f.addEventListener('focus', () => { r.style.background = '#f00'; });"
              "f.addEventListener('keydown', e => { if (e.key === 'Enter') r.style.background = '#00f'; });"
              "</script>");
    ASSERT_TRUE(loadAndWait("/static/field.html"));
    ASSERT_TRUE(driver.tap(*web)) << driver.lastFailure();
    EXPECT_TRUE(web->isFirstResponder());
    ASSERT_TRUE(waitForColour({50, 300}, {255, 0, 0})) << "the tap focused the field";
    UIApplication::shared().insertText("ox");
    UIApplication::shared().deleteBackward();
    UIApplication::shared().insertText("k");
    EXPECT_TRUE(waitForColour({50, 100}, {0, 255, 0})) << "the field holds \"ok\"";
    EXPECT_TRUE(showsColour({50, 300}, {255, 0, 0}));
    UIApplication::shared().insertText("\n");
    EXPECT_TRUE(waitForColour({50, 300}, {0, 0, 255})) << "the return key reached the page";
}

TEST_F(WebPageTest, APageThatNeverFinishesFailsAtItsTimeOut) {
    LogCapture log;
    NSURLRequest request;
    request.url = server->url("/stallhead?sign=secret");
    request.timeoutInterval = 5;
    web->loadRequest(request);
    ASSERT_TRUE(waitUntil([&] { return web->isLoading(); }));
    driver.advance(4.9);
    EXPECT_EQ(delegate.calls.back(), "start");
    driver.advance(0.2);
    EXPECT_EQ(delegate.calls.back(), "fail The request timed out.");
    EXPECT_FALSE(web->isLoading());
    pumpFor(200);
    EXPECT_EQ(delegate.count("fail The request timed out."), 1);
    EXPECT_EQ(delegate.calls.back(), "fail The request timed out.") << "the stop itself reports nothing more";
    EXPECT_TRUE(log.contains("did not finish within 5 s: " + server->url("/stallhead")));
    expectNothingSecret(log);
}

// A page that takes over its web process finds nothing of the application's home there but the
// web view's own cache folder: not Mesa's shader cache, which the game loads as code, nor
// anything else the game keeps. Read from the web process's own mount table during a page.
TEST_F(WebPageTest, TheWebProcessIsGivenNothingOfTheHomeButItsOwnFolder) {
    if (!onPath("bwrap"))
        GTEST_SKIP() << "no bubblewrap here: the web process runs without a sandbox";
    const std::string home = AppFolders::home();
    const std::string own = AppFolders::caches() + "/WebView";
    const std::string planted = std::string(getenv("MESA_SHADER_CACHE_DIR")) + "/planted";
    ASSERT_TRUE(isUnder(planted, home)) << planted;
    std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
    std::ofstream(planted) << "compiled shaders";
    std::ofstream(AppFolders::documents() + "/save.json") << "{}";

    ASSERT_TRUE(loadAndWait("/static/red.html"));
    std::vector<pid_t> processes;
    ASSERT_TRUE(waitUntil([&] { return !(processes = webProcesses()).empty(); }));
    for (pid_t pid : processes) {
        SCOPED_TRACE("web process " + std::to_string(pid));
        std::ifstream mountinfo("/proc/" + std::to_string(pid) + "/mountinfo");
        int mounts = 0;
        bool ownFolder = false;
        for (std::string line; std::getline(mountinfo, line); ++mounts) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            root = unescapeMountPath(root);
            point = unescapeMountPath(point);
            for (const std::string& path : {root, point})
                EXPECT_TRUE(!isUnder(path, home) || isUnder(path, own)) << line;
            ownFolder = ownFolder || point == own;
        }
        EXPECT_GT(mounts, 0) << "its mount table was read";
        EXPECT_TRUE(ownFolder) << "its own cache folder is its user cache";
        // Seen from inside: the planted file is not there.
        std::string inside = "/proc/" + std::to_string(pid) + "/root";
        EXPECT_TRUE(std::filesystem::exists(inside + "/usr")) << "the process's view can be read";
        EXPECT_FALSE(std::filesystem::exists(inside + planted));
        EXPECT_FALSE(std::filesystem::exists(inside + AppFolders::documents()));
    }
}

// The sandbox records WebKit leaves in a runtime folder, .flatpak/webkit-<program's pid>-<n>.
std::vector<std::string> sandboxRecords(const std::string& runtime, pid_t program) {
    std::vector<std::string> records;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(runtime + "/.flatpak", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("webkit-" + std::to_string(program) + "-", 0) == 0)
            records.push_back(name);
    }
    return records;
}

// With the session's own runtime folder, WebKit records each sandbox there and leaves the record
// when the program ends: a program that showed a page and ended leaves none of its own, nor the
// settings file GTK's desktop settings backend would open there (dconf/user). The program is
// this test run again in a child process (VELMO_WEBPAGE_CHILD names its runtime folder).
TEST_F(WebPageTest, AProgramThatShowedPagesLeavesNoSandboxRecordNorSettingsFileBehind) {
    if (const char* runtime = getenv("VELMO_WEBPAGE_CHILD")) {
        ASSERT_TRUE(loadAndWait("/static/red.html"));
        if (onPath("bwrap")) {
            EXPECT_FALSE(sandboxRecords(runtime, getpid()).empty()) << "WebKit records the page's sandbox";
        }
        return;
    }
    TempDir runtime;
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
    std::vector<std::string> variables;
    // The child starts from the user's environment, as the program does.
    for (const std::string& entry : AppFolders::userEnvironment()) {
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            variables.push_back(entry);
    }
    variables.push_back("XDG_RUNTIME_DIR=" + runtime.path());
    variables.push_back("VELMO_WEBPAGE_CHILD=" + runtime.path());
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=WebPageTest.AProgramThatShowedPagesLeavesNoSandboxRecordNorSettingsFileBehind";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's page and its checks";
    EXPECT_EQ(sandboxRecords(runtime.path(), child), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(runtime.path() + "/dconf"));
}

TEST_F(WebPageTest, AnEndedWebProcessFailsTheLoadAndShowsTheStandIn) {
    ASSERT_TRUE(loadAndWait("/static/red.html"));
    EXPECT_TRUE(waitForColour({50, 50}, {255, 0, 0}));
    web->endWebProcessForTesting();
    ASSERT_TRUE(waitUntil([&] { return !web->pagePicture(); }));
    EXPECT_TRUE(delegate.asked("fail "));
    EXPECT_TRUE(showsColour({50, 50}, {255, 255, 255})) << "the stand-in panel";
    // The view loads again in a new web process.
    ASSERT_TRUE(loadAndWait("/static/blue.html"));
    EXPECT_TRUE(waitForColour({50, 50}, {0, 0, 255}));
}

// Another application's scheme reaches the URL opener from a tapped link only (see
// OtherSchemesAPageOffersAreNeverLoaded): a frame's own load and a timer's navigation are asked
// about and refused, each with a line naming the scheme, however often the page tries.
TEST_F(WebPageTest, FramesAndTimersNeverReachTheURLOpener) {
    UrlPolicy::shared().setCompanionSchemes({"quorix"});
    writePage(pages.path(), "pushy.html",
              "<iframe src='quorix://rw?frame=1'></iframe><script>"
              "let n = 0; const t = setInterval(() => { location.href = 'quorix://rw?timer=' + ++n;"
              " if (n == 3) clearInterval(t); }, 30);</script>");
    LogCapture log;
    ASSERT_TRUE(loadAndWait("/static/pushy.html"));
    ASSERT_TRUE(waitUntil([&] { return delegate.asked("should quorix://rw?frame=1") && delegate.asked("should quorix://rw?timer=3"); }))
        << ::testing::PrintToString(delegate.calls);
    pumpFor(300);
    EXPECT_EQ(driver.openedURLs(), std::vector<std::string>{});
    EXPECT_EQ(log.count("a page's navigation to scheme \"quorix\" was refused"), 4u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(delegate.count("start"), 1) << "nothing was loaded";
}

// An owner that closes the view from one of its delegate calls: the view and the page go at
// once, and nothing of either is touched afterwards (a redraw after the ended process's failure
// once ran into the freed view).
TEST_F(WebPageTest, ADelegateMayCloseTheViewFromAnyCall) {
    struct Closing final : UIWebViewDelegate {
        std::string when;
        std::shared_ptr<UIWebView> view;
        bool finished = false;
        bool closed = false;
        void close(const std::string& call) {
            if (call.rfind(when, 0) != 0 || !view)
                return;
            view->removeFromSuperview();
            view.reset();
            closed = true;
        }
        bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType) override {
            bool blue = request.url.find("blue") != std::string::npos;
            if (blue)
                close("should");
            return !blue;
        }
        void webViewDidFinishLoad(UIWebView&) override {
            finished = true;
            close("finish");
        }
        void didFailLoadWithError(UIWebView&, const std::string& error) override { close("fail " + error); }
    };
    writePage(pages.path(), "link.html", wholePageLink("/static/blue.html"));
    const char* whens[] = {"fail the web process ended", "finish", "should"};
    for (const char* when : whens) {
        SCOPED_TRACE(when);
        Closing owner;
        owner.when = when;
        owner.view = std::make_shared<UIWebView>(CGRectMake(0, 0, 375, 400));
        owner.view->setDelegate(&owner);
        window->addSubview(owner.view);
        std::weak_ptr<UIWebView> watch = owner.view;
        NSURLRequest request;
        request.url = server->url(std::string("/static/link.html?") + when);
        owner.view->loadRequest(request);
        if (owner.when != "finish") {
            ASSERT_TRUE(waitUntil([&] { return owner.finished && owner.view->pagePicture(); }));
        }
        if (owner.when == "fail the web process ended")
            owner.view->endWebProcessForTesting();
        if (owner.when == "should") {
            ASSERT_TRUE(driver.tap(*owner.view)) << driver.lastFailure();
        }
        ASSERT_TRUE(waitUntil([&] { return owner.closed; }));
        EXPECT_TRUE(watch.expired());
        pumpFor(300);
    }
    // The pages go on for the views that stay.
    ASSERT_TRUE(loadAndWait("/static/red.html"));
    EXPECT_TRUE(waitForColour({50, 50}, {255, 0, 0}));
}

// The game's GL contexts, made before the first page, draw on after pages were shown: WebKit's
// start once terminated the EGL display the game's contexts were made on.
TEST_F(WebPageTest, TheGamesGLContextsDrawOnAfterThePageEngineStarted) {
    const std::shared_ptr<EAGLContext>& game = gameContext(false);
    const std::shared_ptr<EAGLContext>& child = gameContext(true);
    ASSERT_TRUE(game && child);
    // A clear of a small target read back: the context works when the colour comes back.
    auto draws = [](const std::shared_ptr<EAGLContext>& context, uint8_t red) {
        if (!EAGLContext::setCurrentContext(context))
            return false;
        GLuint renderbuffer = 0, framebuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 4);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glClearColor(red / 255.0f, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        uint8_t pixel[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        bool ok = glGetError() == GL_NO_ERROR && pixel[0] == red && pixel[3] == 255;
        return EAGLContext::setCurrentContext(nullptr) && ok;
    };
    ASSERT_TRUE(draws(game, 255));
    LogCapture log;
    ASSERT_TRUE(loadAndWait("/static/red.html"));
    EXPECT_TRUE(waitForColour({50, 50}, {255, 0, 0}));
    for (int frame = 0; frame < 3; ++frame) {
        UIWebView::waitForPages(20);
        EXPECT_TRUE(draws(game, 255)) << frame;
        EXPECT_TRUE(draws(child, 0)) << frame;
    }
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("EAGL:"), std::string::npos) << line;
}

}  // namespace
}  // namespace velmo::test
