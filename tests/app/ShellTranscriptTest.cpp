// A whole conversation between a game and the shell, as the transcript records it.

#include "app/ShellTranscript.h"

#include <fstream>

#include "ShellFixture.h"

namespace velmo::test {
namespace {

// Reads one JSON object per line. A line that is not an object becomes an empty dictionary, and a
// missing file gives an empty vector.
std::vector<platform::Value::Dictionary> readTranscript(const std::string& path) {
    std::vector<platform::Value::Dictionary> entries;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        platform::Value v;
        EXPECT_TRUE(platform::Value::fromJson(line, v)) << line;
        entries.push_back(v.dictionary() ? *v.dictionary() : platform::Value::Dictionary());
    }
    return entries;
}

// "op name" for every entry but registrations and log lines, and "log <text>" for the log lines
// that hold `logMark`.
std::vector<std::string> conversation(const std::vector<platform::Value::Dictionary>& entries, const std::string& logMark) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        std::string op = e.at("op").asString();
        if (op == "add")
            continue;
        if (op == "log") {
            if (e.at("value").asString().find(logMark) != std::string::npos)
                out.push_back("log " + e.at("value").asString().substr(0, logMark.size()));
            continue;
        }
        out.push_back(op + " " + e.at("name").asString());
    }
    return out;
}

TEST_F(ShellTest, TranscriptOfAGameSession) {
    useClient(R"({"init": {"error": 0}, "config": {"cq": "qx01"},
                  "login": {"error": 0, "userId": "10001", "userNick": "Ann", "user_token": "tok-1"},
                  "logout": {"error": 0}})");
    std::string path = dir / "transcript.jsonl";
    // The transcript is opened and the system log routed to it before launch, so log lines from
    // the start are recorded too.
    auto transcript = std::make_unique<ShellTranscript>(path);
    ASSERT_TRUE(transcript->ok());
    platform::setSystemLogSink([&](std::string_view line) { transcript->logLine(line); });
    launch();
    // The test writes the host events itself, in the places the host would: shown after launch,
    // and removed once the view is gone.
    transcript->hostEvent("loadingImage", "shown");
    fromGame("@initializationSDK", "");
    fromGame("@onClickLogin", "");
    fromGame("@SwitchAccount", "");
    // Truncated order JSON produces the refusal log line that the conversation keeps.
    fromGame("@onClickPay", "{\"order_id\":");
    fromGame("@onState", R"({"state":"running"})");
    if (!delegate->loadingViewShown())
        transcript->hostEvent("loadingImage", "removed");
    // Destroying the transcript ends it before the file is read back.
    transcript.reset();

    auto entries = readTranscript(path);
    // Both onLogout answers to @SwitchAccount appear. The refused payment produces a log line and
    // no calljs entry.
    EXPECT_EQ(conversation(entries, "@onClickPay refused"),
              (std::vector<std::string>{"host loadingImage",  // shown at launch, before any message
                                        "callnative @initializationSDK", "calljs onInitializeComplete",
                                        "callnative @onClickLogin", "calljs onUserInfo",
                                        "callnative @SwitchAccount", "calljs onLogout", "calljs onLogout",
                                        "callnative @onClickPay", "log @onClickPay refused",
                                        "callnative @onState", "host loadingImage"}));
    for (const auto& e : entries) {
        if (e.at("op").asString() == "calljs" && e.at("name").asString() == "onUserInfo") {
            platform::Value info;
            ASSERT_TRUE(platform::Value::fromJson(e.at("value").asString(), info));
            EXPECT_EQ(info.dictionary()->at("uid").asString(), "agg_qx01_10001");
            // Even with a token in the client's answer, the transcript records it as "(secret)".
            EXPECT_EQ(info.dictionary()->at("token").asString(), "(secret)") << "no token in the clear";
        }
    }
    // The final entry is the loading image's removal, which comes after the "running" state.
    EXPECT_EQ(entries.back().at("value").asString(), "removed");
}

}  // namespace
}  // namespace velmo::test
