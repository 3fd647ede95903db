// The program's headless host on the sample game: the shell transcript and the picture.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "GoldenImage.h"
#include "TestTempDir.h"
#include "app/AppDelegate.h"
#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "platform/foundation/AppFolders.h"
#include "platform/net/NetworkReachability.h"
#include "platform/foundation/Value.h"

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
    keepMesaDriverLoaded();
    TempDir home;
    platform::AppFolders::useHome(home.path());
    host::HostOptions options;
    options.kind = host::HostOptions::Kind::Headless;
    options.frames = 180;
    options.widthPoints = 24;
    options.heightPoints = 36;
    options.scale = 2;
    options.entryScript = std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample/main.js";
    options.options = {{"runtime.mode", "0"}, {"sample.clearColor", "0.125,0.5,0.875,1"}};
    options.transcriptPath = home / "transcript.jsonl";
    options.frameDumps = {{180, home / "frame180.png"}};
    // A machine without a route to the internet: the headless run starts on Wi-Fi all the same.
    std::ofstream(home / "route") << "Iface\tDestination\tGateway\tFlags\n";
    platform::NetworkReachability::internet().useRouteTable(home / "route");
    ASSERT_EQ(host::runHeadless(options, [] { return AppDelegate::makeForApplication(); }), 0);
    platform::NetworkReachability::internet().useRouteTable("");

    // The runtime's states reach the shell's handler: starting, then running, once each.
    std::vector<std::string> states;
    for (const auto& entry : entries(options.transcriptPath)) {
        if (member(entry, "op") == "callnative" && member(entry, "name") == "@onState")
            states.push_back(member(entry, "value"));
    }
    EXPECT_EQ(states, (std::vector<std::string>{R"({"state":"starting"})", R"({"state":"running"})"}));

    Picture picture;
    ASSERT_TRUE(loadPNG(home / "frame180.png", picture));
    EXPECT_EQ(picture.width, 48);
    EXPECT_EQ(picture.height, 72);
    EXPECT_TRUE(matchesGolden(picture, "sample_frame.png", 1));
    platform::AppFolders::useHome("");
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
    };
    for (const Case& k : cases) {
        std::vector<host::InputEvent> events;
        std::string error;
        EXPECT_FALSE(host::parseInputEvents(k.json, events, error)) << k.json;
        EXPECT_NE(error.find(k.reason), std::string::npos) << k.json << ": " << error;
    }
    std::vector<host::InputEvent> events;
    std::string error;
    ASSERT_TRUE(host::parseInputEvents(
        "[{\"frame\": 9, \"type\": \"resume\"}, {\"frame\": 3, \"type\": \"touchBegan\", "
        "\"id\": 4, \"x\": 1.5, \"y\": 2}]",
        events, error));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].frame, 3) << "events are ordered by frame";
    EXPECT_EQ(events[0].id, 4u);
}

}  // namespace
}  // namespace velmo::test
