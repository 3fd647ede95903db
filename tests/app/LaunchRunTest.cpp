// The program `velmo --entry URL` against a loopback server: the entry page is downloaded,
// parsed, its scripts run in document order and the game draws; a failed, stalled, cached or
// untrusted entry takes the road the shell expects, as the transcript records it. Pages of the
// document's hard cases (writes in the head and after the end, thousands of inline scripts, a
// missing script, refused tree edits) run to the end with their own checks in the transcript.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FaultServer.h"
#include "GoldenImage.h"
#include "ProgramRun.h"
#include "ProgramTranscript.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

class LaunchRunTest : public ::testing::Test {
protected:
    // The server's folder: the committed pages, and a page too big to commit made here.
    static void SetUpTestSuite() {
        site = new TempDir;
        std::filesystem::copy(std::string(getenv("VELMO_TEST_DATA")) + "/launch", site->path());
        std::ofstream page(*site / "many_scripts.html");
        page << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                "<script>var count = 0;</script>\n";
        for (int i = 0; i < kManyScripts; ++i)
            page << "<script>count++</script>\n";
        page << "<script>console.log('page: ran ' + count);</script><script src=\"draw.js\"></script></body></html>\n";
        page.close();
        server = new FaultServer(false, site->path());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete site;
        site = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->ok()) << server->error(); }

    // Runs velmo headless on the entry URL for `frames` frames; reads the transcript.
    int run(const std::string& entry, int frames, std::vector<std::string> extra = {}) {
        std::string path = home / "transcript.jsonl";
        std::vector<std::string> args = {VELMO_PROGRAM, "--headless", "--frames", std::to_string(frames),
                                         "--size", "16x16", "--scale", "2", "--entry", entry,
                                         "--transcript", path, "--option", "runtime.mode=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        int status = runProgram(args, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="}, home / "stderr.txt");
        transcript.read(path);
        errors = fileContents(home / "stderr.txt");
        return status;
    }
    // The frame of the first log line holding `text`, or -2 when none does.
    int frameOf(const std::string& text) const {
        size_t at = transcript.find("log", text);
        return at < transcript.size() ? transcript.entries[at].frame : -2;
    }
    // The page's own console lines ("page: ...") and the runtime's "onHtmlLoaded", in order.
    std::vector<std::string> pageLines() const {
        std::vector<std::string> lines;
        for (const TranscriptEntry& e : transcript.entries) {
            if (e.op != "log")
                continue;
            size_t at = e.value.find("page: ");
            if (at != std::string::npos)
                lines.push_back(e.value.substr(at));
            else if (e.value.find("onHtmlLoaded") != std::string::npos)
                lines.push_back("onHtmlLoaded");
        }
        return lines;
    }

    static constexpr int kManyScripts = 10000;
    static TempDir* site;
    static FaultServer* server;
    TempDir home;
    ProgramTranscript transcript;
    std::string errors;  // the run's standard error
};

TempDir* LaunchRunTest::site = nullptr;
FaultServer* LaunchRunTest::server = nullptr;

const std::vector<std::string> kStartedStates = {R"({"state":"starting"})", R"({"state":"running"})"};

TEST_F(LaunchRunTest, PageRunsItsScriptsInDocumentOrderAndDraws) {
    std::string frame = home / "frame.png";
    ASSERT_EQ(run(server->url("/static/index.html"), 10, {"--dump-frame", "10:" + frame}), 0);
    EXPECT_EQ(pageLines(), (std::vector<std::string>{
                               "page: inline 1 at /static/index.html",  // "launch" came before parsing
                               "page: external first.js", "page: written.js", "page: inline 2",
                               "page: draw.js", "onHtmlLoaded", "page: DOMContentLoaded", "page: load"}));
    EXPECT_EQ(transcript.values("callnative", "@onState"), kStartedStates);
    EXPECT_EQ(transcript.count("callnative", "@onError"), 0u);
    Picture picture;
    ASSERT_TRUE(loadPNG(frame, picture));
    EXPECT_EQ(picture.width, 32);
    // One colour all over: exact.
    EXPECT_TRUE(matchesGolden(picture, "launch_page.png", 0));
}

TEST_F(LaunchRunTest, FailedEntryIsReportedOnceAndNothingRuns) {
    struct Case {
        std::string path;
        std::vector<std::string> extra;
        const char* logged;  // the ERROR line, or null for none
        const char* code;
    } cases[] = {
        {"/status/404", {}, "FAILED. errorCode: 404", "\"code\":\"404\""},
        // A time-out (the shell's is in whole seconds) is reported without a log line.
        {"/stall", {"--setting", "shell.loadingTimeout=1"}, nullptr, "\"error\":\"load\""},
    };
    for (const Case& c : cases) {
        // The run failed: a headless run says so by its status and names the reason.
        ASSERT_EQ(run(server->url(c.path), 3, c.extra), 1) << c.path << errors;
        EXPECT_NE(errors.find("velmo: the entry page did not load: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.code), std::string::npos) << errors;
        EXPECT_EQ(transcript.count("log", "Downloading "), c.logged ? 1u : 0u) << c.path;
        if (c.logged) {
            EXPECT_EQ(transcript.count("log", "Downloading " + server->url(c.path) + " " + c.logged), 1u);
        }
        std::vector<std::string> errors = transcript.values("callnative", "@onError");
        ASSERT_EQ(errors.size(), 1u) << c.path;
        EXPECT_NE(errors[0].find(c.code), std::string::npos) << errors[0];
        EXPECT_TRUE(transcript.values("callnative", "@onState").empty()) << c.path;
        EXPECT_TRUE(pageLines().empty()) << c.path;
    }
}

// The shell launches the game once a network is reachable. In a network namespace of its own
// (with a sysfs that shows its links) the run has only the default routes the case gives it: an
// IPv6 one alone starts the sample game, as the zero address is reachable on such a network;
// none leaves it waiting, and the run fails saying so. Skipped where namespaces cannot be made.
TEST_F(LaunchRunTest, AnIpv6DefaultRouteAloneStartsTheGame) {
    const std::string links = "ip link add v0 type veth peer name v1 && ip link set v0 up && ip link set v1 up";
    if (runProgram({"unshare", "-n", "-m", "sh", "-c", links + " && mount -t sysfs none /sys"}, {}, {},
                   home / "probe.txt") != 0)
        GTEST_SKIP() << "no network namespace here: " << fileContents(home / "probe.txt");
    const struct {
        const char* routes;
        int status;
    } cases[] = {
        {" && ip -6 route add default dev v0", 0},
        {"", 1},
    };
    for (const auto& c : cases) {
        const std::string path = home / "transcript.jsonl";
        std::filesystem::remove(path);
        const std::string setUp = links + c.routes + " && mount -t sysfs none /sys && exec \"$@\"";
        int status = runProgram({"unshare", "-n", "-m", "sh", "-c", setUp, "sh", VELMO_PROGRAM, "--headless",
                                 "--game", VELMO_SAMPLE_GAME, "--frames", "10", "--size", "16x16",
                                 "--transcript", path},
                                {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="}, home / "stderr.txt");
        transcript.read(path);
        errors = fileContents(home / "stderr.txt");
        EXPECT_EQ(status, c.status) << c.routes << errors;
        if (c.status == 0) {
            EXPECT_EQ(transcript.values("callnative", "@onState"), kStartedStates) << errors;
        } else {
            EXPECT_TRUE(transcript.values("callnative", "@onState").empty());
            EXPECT_NE(errors.find("velmo: the game did not start: no network was reachable"), std::string::npos)
                << errors;
        }
    }
}

TEST_F(LaunchRunTest, FreshCachedEntryTakesThePageRoad) {
    const std::string entry = server->url("/static/index.html?cc=max-age%3D600");
    int before = server->hits("/static/index.html");
    ASSERT_EQ(run(entry, 3), 0);
    int hits = server->hits("/static/index.html");
    ASSERT_EQ(hits, before + 1);
    ASSERT_EQ(run(entry, 3), 0);
    EXPECT_EQ(server->hits("/static/index.html"), hits) << "answered from the cache";
    EXPECT_EQ(transcript.count("log", "page: inline 1"), 1u);
    EXPECT_EQ(transcript.values("callnative", "@onState"), kStartedStates);
}

TEST_F(LaunchRunTest, UntrustedEntryMakesNoConnection) {
    // 127.1 reaches the server, but only the exact loopback forms are trusted over plain http.
    std::string entry = "http://127.1:" + std::to_string(server->httpPort()) + "/static/index.html";
    int before = server->hits("/static/index.html");
    ASSERT_EQ(run(entry, 3), 1) << errors;
    EXPECT_NE(errors.find("velmo: the entry page did not load: "), std::string::npos) << errors;
    EXPECT_EQ(server->hits("/static/index.html"), before);
    EXPECT_TRUE(pageLines().empty());
}

TEST_F(LaunchRunTest, ScriptsAPageInsertsFollowTheTrustRule) {
    // Only the trusted source is asked for: the loopback host written "127.1", an outside name and
    // a redirect to "127.1" fail on their elements without reaching any server.
    int before = server->hits("/static/inserted_target.js");
    ASSERT_EQ(run(server->url("/static/inserted_trust.html"), 240), 0) << errors;
    std::vector<std::string> lines = pageLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "page: loopback written 127.1 error, outside name error, redirect to 127.1 error, trusted load"),
              lines.end())
        << testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "page: the trusted inserted script ran"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "page: an untrusted script ran"), lines.end());
    EXPECT_EQ(server->hits("/static/inserted_target.js"), before);
    EXPECT_EQ(transcript.count("callnative", "@onError"), 0u) << "an inserted script's failure is its element's";
}

// An engine's loader inserts the engine, a missing script and the game with async = false, and
// one script left async; the engine arrives last. The test file hands the page to the document
// and waits frame by frame until all four have told their load or error, so no frame count or
// clock decides it.
TEST_F(LaunchRunTest, ScriptsInsertedInOrderRunInThatOrder) {
    const std::string testing = std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/runtime/engine/builtin/lib/testing.js";
    ASSERT_EQ(run(server->url("/static/inserted_order.html"), 1,
                  {"--js-test", testing, "--js-test", *site / "inserted_order.test.js", "--option",
                   "test.page=" + (*site / "inserted_order.html"), "--option",
                   "test.httpPort=" + std::to_string(server->httpPort())}),
              0)
        << errors;
}

// With --await-transfers a stepped frame waits for the game's own requests too: an inserted script
// and an XMLHttpRequest that the server answers a second late are heard on the frame after the
// one that sent them, as on any machine.
TEST_F(LaunchRunTest, AwaitingTransfersBringsSlowRequestsOnTheNextFrame) {
    ASSERT_EQ(run(server->url("/static/slow_requests.html"), 6, {"--await-transfers"}), 0) << errors;
    int asked = frameOf("page: asked");
    ASSERT_GE(asked, 1) << testing::PrintToString(pageLines());
    EXPECT_EQ(frameOf("page: inserted error"), asked + 1) << testing::PrintToString(pageLines());
    EXPECT_EQ(frameOf("page: xhr 200"), asked + 1) << testing::PrintToString(pageLines());
    EXPECT_EQ(transcript.count("log", "outlasted"), 0u);
}

TEST_F(LaunchRunTest, SoundThatCannotBeWrittenFailsTheRunAtOnce) {
    const std::string entry = server->url("/static/index.html");
    for (const std::string& target : {std::string("/nonexistent-folder/sound.wav"), home.path()}) {
        EXPECT_EQ(run(entry, 3, {"--audio-out", target}), 2) << target;
        EXPECT_NE(errors.find("velmo: cannot write the sound to " + target), std::string::npos) << errors;
        EXPECT_TRUE(pageLines().empty()) << "nothing ran";
    }
    std::string wav = home / "sound.wav";
    EXPECT_EQ(run(entry, 3, {"--audio-out", wav}), 0) << errors;
    EXPECT_GT(std::filesystem::file_size(wav), 44u);
}

TEST_F(LaunchRunTest, HardPagesRunToTheirEnd) {
    // Each page ends with the drawing game: the player goes on to "running" after the hard part.
    const std::string kDrawn = "page: draw.js";
    struct Case {
        const char* page;
        std::vector<std::string> lines;
        size_t errors;        // "@onError" reports
        const char* logged;   // a line the runtime logs, or null
        size_t loggedCount;
    } cases[] = {
        // What a script in the head writes stays in the head, and so does the head's later content.
        {"head_write.html",
         {"page: head found true", "page: written in head, title in head", kDrawn, "onHtmlLoaded"},
         0, nullptr, 0},
        // Writes from the load handlers (inside the page's end) and from a timer are dropped.
        {"late_write.html",
         {kDrawn, "onHtmlLoaded", "page: ready found false", "page: load found false", "page: timer found false",
          "page: paragraphs 0"},
         0, "document.write after the page was parsed is ignored", 3},
        {"many_scripts.html", {"page: ran " + std::to_string(kManyScripts), kDrawn, "onHtmlLoaded"}, 0, nullptr, 0},
        // The page's missing script is reported to the shell and skipped; an inserted one fails
        // on its element, in the console.
        {"script_404.html",
         {"page: before", "page: after the 404", kDrawn, "onHtmlLoaded", "page: inserted error"},
         1, "FAILED. errorCode: 404", 1},
        {"text_append.html",
         {"page: text hello, children 0, span parent undefined, text parent p true, p parent body true",
          "page: text.getAttribute null", "page: text.setAttribute undefined",
          "page: text.removeAttribute undefined", "page: text.getBoundingClientRect [object Object]",
          "page: span appended to p true, p children 2", kDrawn, "onHtmlLoaded"},
         0, nullptr, 0},
        // Elements a script took out while the parser was inside them, one put back into another
        // by the tree builder: the document's end frees each once.
        {"removed_open.html", {"page: taken back true true true true, in the document false", kDrawn, "onHtmlLoaded"},
         0, nullptr, 0},
        {"parser_cycle.html", {"page: d in e true", "page: e out true, d below e true, i in d true", kDrawn, "onHtmlLoaded"},
         0, nullptr, 0},
        {"cycles.html",
         {"page: after refused edits true true true true true", "page: leaf moved true, inner children 0",
          "page: detached b in a true, a parent undefined", "page: a in body true, b in a true", kDrawn, "onHtmlLoaded"},
         0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The frames await the page's requests: a script inserted by the load handler has
        // failed by the first frame, however long the server or a loaded machine took.
        ASSERT_EQ(run(server->url(std::string("/static/") + c.page), 4, {"--await-transfers"}), 0);
        EXPECT_EQ(pageLines(), c.lines);
        EXPECT_EQ(transcript.values("callnative", "@onState"), kStartedStates);
        EXPECT_EQ(transcript.count("callnative", "@onError"), c.errors);
        if (c.logged) {
            EXPECT_EQ(transcript.count("log", c.logged), c.loggedCount);
        }
        EXPECT_EQ(transcript.count("log", "/status/404 FAILED"), 0u) << "the page's own script is the shell's to report";
    }
}

}  // namespace
}  // namespace velmo::test
