// The program's headless host on the sample game: the shell transcript and the picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "FaultServer.h"
#include "GoldenImage.h"
#include "HostRunSupport.h"
#include "TestTempDir.h"
#include "app/AppDelegate.h"
#include "app/host/HostOptions.h"
#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "platform/eagl/RasterThreads.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Value.h"
#include "platform/net/NetworkReachability.h"

namespace velmo::test {
namespace {

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The transcript's JSON lines.
std::vector<platform::Value::Dictionary> entries(const std::string& path) {
    std::vector<platform::Value::Dictionary> out;
    for (const std::string& line : lines(path)) {
        platform::Value v;
        EXPECT_TRUE(platform::Value::fromJson(line, v)) << line;
        out.push_back(v.dictionary() ? *v.dictionary() : platform::Value::Dictionary());
    }
    return out;
}

std::string member(const platform::Value::Dictionary& entry, const char* key) {
    auto it = entry.find(key);
    return it == entry.end() ? std::string() : it->second.asString();
}

TEST(HeadlessHostTest, SampleGameRunsAndShowsItsPicture) {
    // The program's own entry on the sample's game folder, as the README runs it: 180 stepped
    // frames, the transcript and a dump of the last frame, on the small screen the desktop host's
    // test opens (DesktopHostTest.cpp), which compares its window with the same picture.
    keepMesaDriverLoaded();
    AppHome home;
    std::string transcript = home / "transcript.jsonl";
    std::string frame = home / "frame180.png";
    std::vector<std::string> args = {"velmo", "--headless", "--game",
                                      std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample",
                                      "--frames", "180", "--size", "48x72", "--scale", "1",
                                      "--transcript", transcript, "--dump-frame", "180:" + frame};
    ASSERT_EQ(runProgramHere(args), 0);

    // The runtime's states reach the shell's handler: starting, then running, once each.
    std::vector<std::string> states;
    for (const auto& entry : entries(transcript)) {
        if (member(entry, "op") == "callnative" && member(entry, "name") == "@onState")
            states.push_back(member(entry, "value"));
    }
    EXPECT_EQ(states, (std::vector<std::string>{R"({"state":"starting"})", R"({"state":"running"})"}));

    // The sample's sky, score line and button, squeezed onto 48 x 72 points, after 180 frames.
    Picture picture;
    ASSERT_TRUE(loadPNG(frame, picture));
    EXPECT_EQ(picture.width, 48);
    EXPECT_EQ(picture.height, 72);
    EXPECT_TRUE(matchesGolden(picture, "sample_frame.png", 1));
}

TEST(HeadlessHostTest, JsTestRunsPassOnlyWhenTheTestFinishesClean) {
    keepMesaDriverLoaded();
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"VelmoTestHost.finish(2, 0);", 0},
        {"VelmoTestHost.finish(2, 1);", 1},
        {"VelmoTestHost.finish(0, 0);", 1},  // nothing passed
        {"VelmoTestHost.print('no finish');", 1},
        {"VelmoTestHost.finish(1, 0); var = ;", 1},  // a file with a script error
        {"VelmoTestHost.finish(1, 0); throw new Error('after');", 1},
        // The frame runs the animation frames and answers what "onTick" answered; timers see
        // exactly the seconds asked for.
        {"var ran = 0, fired = 0; requestAnimationFrame(function () { ran++; });"
         "setTimeout(function () { fired++; }, 250);"
         "var a = VelmoTestHost.advance(0.2), b = VelmoTestHost.advance(0.05);"
         "VelmoTestHost.finish(a === true && b === false && ran === 1 && fired === 1 ? 1 : 0, 0);",
         0},
        // The benchmarks' clocks: the main thread's processor time moves with its work, and the
        // frame's draw calls are a count.
        {"var c0 = VelmoTestHost.threadCpuMs(), s = 0;"
         "for (var i = 0; i < 3e6; i++) s += Math.sqrt(i);"
         "var c1 = VelmoTestHost.threadCpuMs(), d = VelmoTestHost.drawCalls();"
         "VelmoTestHost.finish(c1 > c0 && c0 > 0 && d >= 0 && d === Math.floor(d) ? 1 : 0, 0);",
         0},
    };
    for (const Case& k : cases) {
        AppHome home;
        std::string file = home / "case.test.js";
        std::ofstream(file) << k.script;
        std::vector<std::string> args = {"velmo", "--headless", "--mode", "0", "--js-test", file};
        EXPECT_EQ(runProgramHere(args), k.status)
            << k.script;
    }
}

TEST(HeadlessHostTest, AReloadRunsTheEntryScriptAgainInTheNewContext) {
    keepMesaDriverLoaded();
    AppHome home;
    // The entry script asks for a reload with a new entry URL the first time; in the reloaded
    // context it sees that URL and says so.
    std::string script = home / "entry.js";
    std::ofstream(script) << "if (velmo_native.getOption('Entry') !== 'http://reloaded.example/')\n"
                             "    velmo_native.reload('http://reloaded.example/');\n"
                             "else\n"
                             "    velmo_native.sendInfoToPlugin(JSON.stringify({functionName: '@onTips',"
                             " value: 'reloaded'}));\n";
    std::string transcript = home / "transcript.jsonl";
    std::vector<std::string> args = {"velmo", "--headless", "--entry-script", script, "--mode", "0",
                                      "--frames", "5", "--transcript", transcript};
    ASSERT_EQ(runProgramHere(args), 0);
    std::vector<std::string> seen;
    for (const auto& entry : entries(transcript)) {
        if (member(entry, "op") == "callnative" &&
            (member(entry, "name") == "@onTips" || member(entry, "name") == "@onState"))
            seen.push_back(member(entry, "name") + " " + member(entry, "value"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"@onState {\"state\":\"starting\"}",
                                              "@onTips reloaded",
                                              "@onState {\"state\":\"starting\"}"}));
}

// While the loading image is shown (the game has not drawn yet), a touch goes through the image
// to the game, as a UIKit image view lets it through.
TEST(HeadlessHostTest, TouchesReachTheGameWhileTheLoadingImageIsShown) {
    keepMesaDriverLoaded();
    AppHome home;
    std::string script = home / "entry.js";
    std::ofstream(script) << "var canvas = velmo_native.createCanvas(true);\n"
                             "canvas.addEventListener('touchstart', function (e) {\n"
                             "    velmo_native.sendInfoToPlugin(JSON.stringify({functionName: '@onTips',"
                             " value: 'touched ' + Math.round(e.pageX)}));\n"
                             "});\n";
    std::string input = home / "input.json";
    std::ofstream(input) << R"([{"frame": 3, "type": "touchBegan", "id": 1, "x": 5, "y": 6},
                              {"frame": 4, "type": "touchEnded", "id": 1, "x": 5, "y": 6}])";
    std::string transcript = home / "transcript.jsonl";
    std::vector<std::string> args = {"velmo", "--headless", "--entry-script", script, "--mode", "0",
                                      "--size", "20x20", "--frames", "8", "--input", input,
                                      "--transcript", transcript};
    ASSERT_EQ(runProgramHere(args), 0);
    std::vector<std::string> seen;
    for (const auto& entry : entries(transcript)) {
        if (member(entry, "op") == "callnative" &&
            (member(entry, "name") == "@onTips" || member(entry, "name") == "@onState"))
            seen.push_back(member(entry, "name") + " " + member(entry, "value"));
        if (member(entry, "op") == "host" && member(entry, "name") == "loadingImage")
            seen.push_back("loading image " + member(entry, "value"));
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), "@onTips touched 5"), seen.end())
        << ::testing::PrintToString(seen) << " of " << ::testing::PrintToString(lines(transcript));
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "@onState {\"state\":\"running\"}"), seen.end())
        << "the game never drew: the loading image stayed";
}

// A headless run opens no other program and says so; the line names the URL without its query
// and fragment, where pages carry signs and tokens (the user centre's task page does).
TEST(HeadlessHostTest, ARefusedURLIsLoggedWithoutItsQuery) {
    keepMesaDriverLoaded();
    AppHome home;
    std::string script = home / "entry.js";
    std::ofstream(script) << "velmo_native.sendInfoToPlugin(JSON.stringify({functionName: '@openUrl',"
                             " value: 'https://box.example/page?sign=5ec7e7&u=1#t0ken'}));\n";
    std::string transcript = home / "transcript.jsonl";
    ASSERT_EQ(runProgramHere({"velmo", "--headless", "--entry-script", script, "--mode", "0", "--size", "20x20",
                              "--frames", "4", "--transcript", transcript}),
              0);
    std::vector<std::string> refused;
    for (const auto& entry : entries(transcript))
        if (member(entry, "op") == "log" && member(entry, "value").find("openURL refused") != std::string::npos)
            refused.push_back(member(entry, "value"));
    EXPECT_EQ(refused, std::vector<std::string>{
                           "openURL refused: a headless run opens no other program (https://box.example/page)"});
}

// A game folder's velmo.json is checked before anything runs: the program exits 2 with the
// reason.
TEST(HeadlessHostTest, AGameFoldersVelmoJsonIsCheckedBeforeAnythingRuns) {
    const struct {
        std::string json;
        const char* reason;
    } cases[] = {
        {"{\"options\": " + std::string(80000, '[') + std::string(80000, ']') + "}",
         "velmo.json is not a JSON object (nests deeper than 256 levels)"},
        {"{\"entryScript\": \"main.js\"", "velmo.json is not a JSON object (not JSON at byte"},
        // Wrong-typed fields are errors, and the entry script is one of the folder's own files.
        {"{\"entryScript\": 5}", "\"entryScript\" is a path inside the game folder"},
        {"{\"entryScript\": \"../main.js\"}", "\"entryScript\" is a path inside the game folder"},
        {"{\"entryScript\": \"/etc/passwd\"}", "\"entryScript\" is a path inside the game folder"},
        {"{\"options\": [\"a\"]}", "\"options\" is an object of strings"},
        {"{\"options\": {\"a\": 1}}", "option values are strings"},
        // The folder answers the page by the name in an absolute URL.
        {"{\"entryPage\": \"index.html\"}", "\"entryPage\" must be an absolute URL that the folder answers"},
        {"{\"entryPage\": \"\"}", "\"entryPage\" must be an absolute URL that the folder answers"},
        {"{\"entryPage\": 3}", "\"entryPage\" must be an absolute URL that the folder answers"},
    };
    for (const auto& k : cases) {
        AppHome home;
        std::ofstream(home / "velmo.json") << k.json;
        std::vector<std::string> args = {"velmo", "--headless", "--game", home.path()};
        ::testing::internal::CaptureStderr();
        int status = runProgramHere(args);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << k.json.substr(0, 40);
        EXPECT_NE(said.find(k.reason), std::string::npos) << said;
    }
}

// A game that never ran (drew nothing, so the loading image stayed) fails its run when something
// failed before: one line names the first thing, what went wrong and where. A game that ran
// passes whatever failed on the way, and a start that had only not finished says so and passes.
// No script error is preceded by "unhandled error event [object Object]".
TEST(HeadlessHostTest, APageGameThatDidNotStartFailsItsRunWithTheFirstFailure) {
    keepMesaDriverLoaded();
    FaultServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string draws = "var c = document.createElement('canvas'); document.body.appendChild(c);"
                              "c.getContext('2d').fillRect(0, 0, 4, 4);";
    const struct {
        const char* name;
        std::string page;  // index.html of the game folder; none when empty
        int status;
        std::string said;
    } cases[] = {
        {"no page", "", 1, "the entry page did not load: the game folder has no "},
        {"a script the folder lacks", "<script src=\"js/main.js\"></script>", 1,
         "the game did not start: the game folder has no {home}/js/main.js, which the page loads as "
         "https://game.invalid/js/main.js\n"},
        {"a script the server lacks", "<script src=\"" + server.url("/status/404") + "\"></script>", 1,
         "the game did not start: the script " + server.url("/status/404") + " did not load: HTTP 404\n"},
        {"a syntax error", "<script>var a = ;</script>", 1,
         "the game did not start: the script https://game.invalid/index.html does not parse at line 1, column 9: "
         "SyntaxError: Unexpected token ';'\n"},
        {"a throw after a line that ran", "<script>\nvar first = 1;\nthrow new Error('second line');\n</script>", 1,
         "the game did not start: the script https://game.invalid/index.html threw at line 3: Error: second line\n"},
        {"an async start that rejects",
         "<script>\nasync function boot() {\n  await null;\n  throw new Error('engine boot failed');\n}\nboot();\n"
         "</script>",
         1,
         "the game did not start: Uncaught (in promise) Error: engine boot failed "
         "(https://game.invalid/index.html, line 4)\n"},
        {"a throw in a timer", "<script>\nsetTimeout(function () {\n  null.go();\n}, 20);\n</script>", 1,
         "the game did not start: Uncaught TypeError: null is not an object (evaluating 'null.go') "
         "(https://game.invalid/index.html, line 3)\n"},
        {"a throw, then a picture", "<script>" + draws + "</script><script>throw new Error('later');</script>", 0,
         ""},
        {"a picture", "<script>" + draws + "</script>", 0, ""},
        {"nothing drawn, nothing failed", "<script>var idle = true;</script>", 0,
         "velmo: the game had not started when the frames ran out: it had drawn nothing yet\n"},
        // A script inserted by the page that is still downloading when the frames run out.
        {"a slow script", "<script>var s = document.createElement('script'); s.src = '" + server.url("/stall") +
                              "'; document.body.appendChild(s);</script>",
         0, "velmo: the game had not started when the frames ran out: it was still downloading (1 transfer)\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AppHome home;
        std::ofstream(home / "velmo.json") << "{\"entryPage\": \"https://game.invalid/index.html\"}";
        if (!k.page.empty())
            std::ofstream(home / "index.html") << "<!DOCTYPE html><html><body>" << k.page << "</body></html>";
        ::testing::internal::CaptureStderr();
        int status = runProgramHere({"velmo", "--headless", "--game", home.path(), "--frames", "6", "--size", "16x16"});
        std::string said = ::testing::internal::GetCapturedStderr();
        std::string expected = k.said;
        if (size_t at = expected.find("{home}"); at != std::string::npos)
            expected.replace(at, 6, home.path());
        EXPECT_EQ(status, k.status) << said;
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_EQ(said.find("[object Object]"), std::string::npos) << said;
        if (k.status == 0 && k.said.empty()) {
            EXPECT_EQ(said.find("velmo: the game"), std::string::npos) << said;
        }
    }
}

// An entry page that cannot be had is named with the network's own words, not with a cache path
// or a code; a game folder that is not there is named as such.
TEST(HeadlessHostTest, WhatCannotBeHadIsToldInItsOwnWords) {
    keepMesaDriverLoaded();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        // Nothing listens on port 1 of this machine.
        {{"--entry", "http://127.0.0.1:1/index.html"}, 1,
         "velmo: the entry page did not load: http://127.0.0.1:1/index.html: Couldn't connect to server"},
        {{"--game", "/nonexistent/game"}, 2, "velmo: no folder /nonexistent/game\n"},
    };
    for (const auto& k : cases) {
        AppHome home;
        std::vector<std::string> args = {"velmo", "--headless", "--frames", "2", "--size", "16x16"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        ::testing::internal::CaptureStderr();
        int status = runProgramHere(args);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, k.status) << said;
        EXPECT_NE(said.find(k.said), std::string::npos) << said;
        EXPECT_EQ(said.find("\"path\""), std::string::npos) << said;
    }
}

// What the program answers before anything runs: the usage on request, and command-line numbers
// read strictly (no junk after them, no overflow, no screen whose picture cannot be held).
TEST(HeadlessHostTest, CommandLineIsReadStrictly) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;  // on standard output (status 0) or standard error
    } cases[] = {
        {{"--help"}, 0, "usage: velmo"},
        {{"-h"}, 0, "usage: velmo"},
        {{"--frames", "12x"}, 2, "--frames wants a count"},
        {{"--frames", ""}, 2, "--frames wants a count"},
        {{"--frames", "-1"}, 2, "--frames wants a count"},
        {{"--frames", "99999999999999999999"}, 2, "--frames wants a count"},
        {{"--size", "10x10junk"}, 2, "--size wants WxH"},
        {{"--size", "4294967306x10"}, 2, "--size wants WxH"},
        {{"--size", "x10"}, 2, "--size wants WxH"},
        {{"--scale", "2abc"}, 2, "--scale wants"},
        {{"--headless", "--size", "8192x8192", "--scale", "4"}, 2, "over the cap"},
        {{"--bogus"}, 2, "unknown argument --bogus"},
    };
    for (const auto& k : cases) {
        std::vector<std::string> args = {"velmo"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = runProgramHere(args);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, k.status) << k.args[0];
        EXPECT_NE((k.status == 0 ? out : err).find(k.said), std::string::npos) << out << err;
    }
}

// --fps puts the FPS board over the game at the top left, 150 x 54 points tinted red at a quarter
// over whatever the game draws there; past it the game's picture is as without the option.
TEST(HeadlessHostTest, TheFpsOptionShowsTheBoardInTheCorner) {
    keepMesaDriverLoaded();
    AppHome home;
    auto run = [&](bool board, Picture& picture) {
        std::string frame = home / (board ? "board.png" : "plain.png");
        std::vector<std::string> args = {"velmo", "--headless", "--game",
                                          std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample",
                                          "--frames", "30", "--size", "375x667", "--scale", "1",
                                          "--dump-frame", "30:" + frame};
        if (board)
            args.push_back("--fps");
        return runProgramHere(args) == 0 && loadPNG(frame, picture);
    };
    Picture plain, board;
    ASSERT_TRUE(run(false, plain));
    ASSERT_TRUE(run(true, board));
    // Means of the channels over stretches of the score band (no text, no star before 0.5 s).
    // Inside the board, by its right edge under the version line.
    EXPECT_GT(board.mean(120, 148, 36, 44, 0), plain.mean(120, 148, 36, 44, 0) + 30);
    EXPECT_GT(board.mean(120, 148, 36, 44, 0), board.mean(120, 148, 36, 44, 2) + 20);
    // Beside it and below it.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(board.mean(154, 170, 36, 44, c), plain.mean(154, 170, 36, 44, c), 2) << c;
        EXPECT_NEAR(board.mean(120, 148, 58, 64, c), plain.mean(120, 148, 58, 64, c), 2) << c;
    }
}

// The names in backticks of the first cell of each row of a table of docs/USAGE.md, under the
// heading `section`; each name up to its first blank ("--frames N" is "--frames").
std::vector<std::string> usageTableNames(const std::string& section) {
    std::ifstream file(std::string(getenv("VELMO_SOURCE_DIR")) + "/docs/USAGE.md");
    std::vector<std::string> names;
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("#", 0) == 0) {
            inside = line.find(section) != std::string::npos;
            continue;
        }
        if (!inside || line.rfind("| ", 0) != 0 || line.rfind("|---", 0) == 0)
            continue;
        std::string cell = line.substr(2, line.find(" |", 1) - 2);
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            size_t close = cell.find('`', open + 1);
            if (close == std::string::npos)
                break;
            std::string name = cell.substr(open + 1, close - open - 1);
            names.push_back(name.substr(0, name.find(' ')));
            open = close + 1;
        }
    }
    return names;
}

// The names --help gives a line, section by section (the heading's first word): each line's words
// before its text, which starts after two blanks ("--help, -h" is two names).
std::map<std::string, std::vector<std::string>> helpNames() {
    std::map<std::string, std::vector<std::string>> sections;
    std::istringstream text(velmo::host::hostHelp());
    std::string section;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line[0] != ' ') {
            section = line.substr(0, line.find_first_of(" :"));
            continue;
        }
        if (line.rfind("  ", 0) != 0 || section == "usage")
            continue;
        std::string names = line.substr(2, line.find("  ", 2) - 2);
        std::istringstream words(names);
        for (std::string word; words >> word;) {
            if (word.back() == ',')
                word.pop_back();
            if (word[0] == '-' || section != "Options")
                sections[section].push_back(word);
            if (section != "Options")
                break;
        }
    }
    return sections;
}

// `velmo --help` says what every option, runtime option and setting of docs/USAGE.md does, and
// names none that the guide lacks; a setting may be covered by its group ("sdk.*").
TEST(HeadlessHostTest, TheHelpCoversWhatTheGuideLists) {
    std::map<std::string, std::vector<std::string>> help = helpNames();
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    std::vector<std::string> options = usageTableNames("The command line");
    ASSERT_GT(options.size(), 20u) << "the guide's table of options was not found";
    EXPECT_EQ(sorted(help["Options"]), sorted(options));
    std::vector<std::string> runtimeOptions = usageTableNames("Runtime options");
    ASSERT_GT(runtimeOptions.size(), 20u);
    EXPECT_EQ(sorted(help["Runtime"]), sorted(runtimeOptions));

    std::vector<std::string> settings = usageTableNames("Settings");
    ASSERT_GT(settings.size(), 10u);
    auto covers = [](const std::string& group, const std::string& name) {
        return group == name || (group.back() == '*' && name.rfind(group.substr(0, group.size() - 1), 0) == 0);
    };
    for (const std::string& name : settings)
        EXPECT_TRUE(std::any_of(help["Settings"].begin(), help["Settings"].end(),
                                [&](const std::string& group) { return covers(group, name); }))
            << name << " has no line in --help";
    for (const std::string& group : help["Settings"])
        EXPECT_TRUE(std::any_of(settings.begin(), settings.end(),
                                [&](const std::string& name) { return covers(group, name); }))
            << group << " is in --help, not in the guide";
    // One line each, and each line says its default (or that it only prints).
    std::istringstream text(velmo::host::hostHelp());
    bool listing = false;  // past the synopsis
    for (std::string line; std::getline(text, line);) {
        listing = listing || line.rfind("Options:", 0) == 0;
        if (listing && line.rfind("  ", 0) == 0 && line.find("prints") == std::string::npos &&
            line.find("(below)") == std::string::npos) {
            EXPECT_NE(line.find("(default"), std::string::npos) << line;
        }
    }
}

// Mesa's shader cache goes into the application's caches folder, unless the user chose a place.
TEST(HeadlessHostTest, MesasShaderCacheStaysInTheApplicationsFolders) {
    std::string saved = getenv("MESA_SHADER_CACHE_DIR") ? getenv("MESA_SHADER_CACHE_DIR") : "";
    for (const char* chosen : {"", "/somewhere/chosen"}) {
        AppHome home;
        if (*chosen)
            setenv("MESA_SHADER_CACHE_DIR", chosen, 1);
        else
            unsetenv("MESA_SHADER_CACHE_DIR");
        // The screen's cap ends the run before any EGL call.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runProgramHere({"velmo", "--headless", "--size", "8192x8192", "--scale", "4"}), 2);
        ::testing::internal::GetCapturedStderr();
        const char* dir = getenv("MESA_SHADER_CACHE_DIR");
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(std::string(dir), *chosen ? std::string(chosen) : platform::AppFolders::caches() + "/mesa");
    }
    if (saved.empty())
        unsetenv("MESA_SHADER_CACHE_DIR");
    else
        setenv("MESA_SHADER_CACHE_DIR", saved.c_str(), 1);
}

// The software rasteriser starts one worker per core the process may use, or as many as the
// option rasterThreads says; a count in LP_NUM_THREADS wins, a bad option is said and ignored.
TEST(HeadlessHostTest, TheRasterisersWorkersFollowTheCoresOrTheOption) {
    std::string saved = getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "";
    const std::string cores = std::to_string(platform::usableCores());
    const struct {
        const char* environment;  // LP_NUM_THREADS before the run; null: unset
        const char* option;       // rasterThreads=...; null: none
        std::string workers;
        const char* said;
    } cases[] = {
        {nullptr, nullptr, cores, ""},
        {nullptr, "1", "1", ""},
        {nullptr, "0", "0", ""},
        {nullptr, "16", "16", ""},
        {nullptr, "17", cores, "rasterThreads wants a count of 0 to 16"},
        {nullptr, "two", cores, "rasterThreads wants a count of 0 to 16"},
        {"5", "1", "5", ""},
    };
    for (const auto& c : cases) {
        AppHome home;
        if (c.environment)
            setenv("LP_NUM_THREADS", c.environment, 1);
        else
            unsetenv("LP_NUM_THREADS");
        std::vector<std::string> args = {"velmo", "--headless", "--size", "8192x8192", "--scale", "4"};
        if (c.option)
            args.insert(args.end(), {"--option", std::string("rasterThreads=") + c.option});
        // The screen's cap ends the run before any EGL call.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runProgramHere(args), 2);
        std::string err = ::testing::internal::GetCapturedStderr();
        const char* workers = getenv("LP_NUM_THREADS");
        ASSERT_NE(workers, nullptr);
        EXPECT_EQ(std::string(workers), c.workers) << (c.option ? c.option : "no option");
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    if (saved.empty())
        unsetenv("LP_NUM_THREADS");
    else
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
}

// A headless run that did not do what was asked exits non-zero with the reason: an entry script
// that throws as it loads, a picture or a transcript that cannot be written (a full disk).
TEST(HeadlessHostTest, FailuresMakeTheRunExitNonZero) {
    keepMesaDriverLoaded();
    struct Case {
        const char* script;
        std::vector<std::string> extra;
        const char* said;
    };
    const Case cases[] = {
        {"throw new Error('at load');", {}, "threw"},
        {"var ok = 1;", {"--dump-frame", "1:/dev/full"}, "cannot write the picture to /dev/full"},
        {"var ok = 1;", {"--transcript", "/dev/full"}, "cannot write the transcript /dev/full"},
    };
    for (const Case& k : cases) {
        AppHome home;
        std::string script = home / "entry.js";
        std::ofstream(script) << k.script;
        std::vector<std::string> args = {"velmo", "--headless", "--entry-script", script, "--mode", "0",
                                          "--size", "8x8", "--frames", "2"};
        args.insert(args.end(), k.extra.begin(), k.extra.end());
        ::testing::internal::CaptureStderr();
        int status = runProgramHere(args);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << k.script;
        EXPECT_NE(said.find(k.said), std::string::npos) << said;
    }
}

// --real-clock keeps time: the run waits for the entry page, then its frames follow the wall
// clock at 60 Hz, and timers and animation frames fire when their time comes. The bounds are a
// hang guard and what pacing cannot help (no timer fires before its time, no second holds more
// than 61 frames, 90 frames take at least 89 periods), not a speed target.
TEST(HeadlessHostTest, TheRealClockKeepsTime) {
    keepMesaDriverLoaded();
    AppHome home;
    std::ofstream(home / "velmo.json") << "{\"entryPage\": \"https://game.invalid/index.html\"}";
    std::ofstream(home / "index.html")
        << "<!DOCTYPE html><html><body><script>" << kTipsScript
        << "var t0 = Date.now(), frames = 0;\n"
           "[100, 500, 1000].forEach(function (ms) {\n"
           "  setTimeout(function () { tip('timer ' + ms + ' late ' + (Date.now() - t0 - ms)); }, ms);\n"
           "});\n"
           "(function count() { frames++; requestAnimationFrame(count); })();\n"
           "setTimeout(function () { tip('frames ' + frames + ' in ' + (Date.now() - t0)); }, 1200);\n"
           "var c = document.createElement('canvas'); document.body.appendChild(c);\n"
           "c.getContext('2d').fillRect(0, 0, 4, 4);\n"
           "</script></body></html>";
    std::string transcript = home / "transcript.jsonl";
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(runProgramHere({"velmo", "--headless", "--real-clock", "--game", home.path(), "--frames", "90",
                              "--size", "16x16", "--transcript", transcript}),
              0);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The page was there for the first frame, which drew it.
    int runningFrame = 0;
    for (const auto& entry : entries(transcript))
        if (member(entry, "name") == "@onState" && member(entry, "value") == R"({"state":"running"})")
            runningFrame = std::atoi(member(entry, "frame").c_str());
    EXPECT_EQ(runningFrame, 1);
    std::vector<std::string> tips = shellTips(transcript);
    ASSERT_EQ(tips.size(), 4u) << ::testing::PrintToString(tips);
    for (int i = 0; i < 3; ++i) {
        int late = 0;
        ASSERT_EQ(std::sscanf(tips[size_t(i)].c_str(), "timer %*d late %d", &late), 1) << tips[size_t(i)];
        EXPECT_GE(late, -1) << tips[size_t(i)] << ": no timer fires before its time";
    }
    int frames = 0, elapsed = 0;
    ASSERT_EQ(std::sscanf(tips[3].c_str(), "frames %d in %d", &frames, &elapsed), 2) << tips[3];
    EXPECT_LE(frames, elapsed * 61 / 1000 + 2) << "animation frames at the display's pace, not as fast as drawn";
    EXPECT_GE(frames, 1);
    double wall = 0;
    ASSERT_NE(out.find("ran 90 frames"), std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("wall time "), "wall time %lf", &wall), 1) << out;
    EXPECT_GE(wall, 89.0 / 60 - 0.01) << out;
}

// Without --dump-frame a run still shows what it drew: the last frame goes to the application's
// tmp folder, and one line says what ran and where things went.
TEST(HeadlessHostTest, ARunEndsWithItsSummaryAndThePictureOfItsLastFrame) {
    keepMesaDriverLoaded();
    AppHome home;
    std::string script = home / "entry.js";
    std::ofstream(script) << "var ok = 1;";
    std::vector<std::string> args = {"velmo", "--headless", "--entry-script", script, "--mode", "0",
                                      "--size", "8x8", "--frames", "3"};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(runProgramHere(args), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string picture = platform::AppFolders::temporary() + "/velmo-last-frame.png";
    EXPECT_NE(out.find("velmo: ran 3 frames, game time 0.05 s, wall time "), std::string::npos) << out;
    EXPECT_NE(out.find("transcript: none; pictures: " + picture + " (frame 3)"), std::string::npos) << out;
    Picture written;
    ASSERT_TRUE(loadPNG(picture, written));
    EXPECT_EQ(written.width, 16);
}

TEST(HeadlessHostTest, MalformedInputIsRefusedWithItsReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {"{}", "not a JSON array"},
        {"[{\"frame\": 1}]", "wants"},
        {"[{\"frame\": -1, \"type\": \"pause\"}]", "wants"},
        {"[{\"frame\": 1, \"type\": \"jump\"}]", "unknown type"},
        {"[{\"frame\": 1, \"type\": \"touchBegan\", \"x\": 1}]", "x and y"},
        {"[{\"frame\": 1, \"type\": \"touchBegan\", \"x\": 1, \"y\": 2}", "not a JSON array"},
        {"[{\"frame\": 4294967297, \"type\": \"pause\"}]", "wants"},
        {"[{\"frame\": 1, \"type\": \"shellMessage\", \"text\": 5}]", "shellMessage event wants"},
        {"[{\"frame\": 1, \"type\": \"openURL\"}]", "openURL event wants"},
        {"[{\"frame\": 1, \"type\": \"openURL\", \"url\": \"\"}]", "openURL event wants"},
        {"[{\"frame\": 1, \"type\": \"openURL\", \"url\": \"a://b\", \"source\": 3}]", "openURL event wants"},
    };
    for (const Case& k : cases) {
        std::vector<host::InputEvent> events;
        std::string error;
        EXPECT_FALSE(host::parseInputEvents(k.json, events, error)) << k.json;
        EXPECT_NE(error.find(k.reason), std::string::npos) << k.json << ": " << error;
    }
    // Nested 80,000 deep: refused with the reason (the reader was recursive: a stack overflow).
    std::vector<host::InputEvent> events;
    std::string error;
    EXPECT_FALSE(host::parseInputEvents(std::string(80000, '[') + std::string(80000, ']'), events,
                                        error));
    EXPECT_NE(error.find("nests deeper than 256 levels"), std::string::npos) << error;
    ASSERT_TRUE(host::parseInputEvents(
        "[{\"frame\": 9, \"type\": \"resume\"}, {\"frame\": 3, \"type\": \"touchBegan\", "
        "\"id\": 4, \"x\": 1.5, \"y\": 2}]",
        events, error));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].frame, 3) << "events are ordered by frame";
    EXPECT_EQ(events[0].id, 4u);
    ASSERT_TRUE(host::parseInputEvents(
        "[{\"frame\": 2, \"type\": \"openURL\", \"url\": \"QuorixAliPayScheme1001://safepay/?result=x\", "
        "\"source\": \"com.alipay.iphoneclient\"}, {\"frame\": 2, \"type\": \"openURL\", \"url\": \"q://a\"}]",
        events, error))
        << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, host::InputEvent::Type::OpenURL);
    EXPECT_EQ(events[0].text, "QuorixAliPayScheme1001://safepay/?result=x");
    EXPECT_EQ(events[0].source, "com.alipay.iphoneclient");
    EXPECT_EQ(events[1].source, "") << "the source is optional";
}

}  // namespace
}  // namespace velmo::test
