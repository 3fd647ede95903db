#pragma once
// A fresh SDK world (SdkTestBundle) with its own loopback SDK server (tests/sdk/server/
// sdk_server.py on 127.0.0.1, an ephemeral port) as the base URL. The server's journal and reply
// table are reached over a plain socket, never through the code under test. settle() waits until
// every request of the SDK's loader has finished and runs the main queue, where the completions
// arrive.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FaultServer.h"
#include "SdkTestBundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "sdk/core/net/SdkHTTPClient.h"

namespace velmo::test {

class SdkServerFixture : public SdkTestBundle {
protected:
    void SetUp() override {
        SdkTestBundle::SetUp();
        std::string json = platform::Value(settings).toJson();
        ASSERT_TRUE(platform::writeFileAtomically(serverSettingsPath(), json.data(), json.size()));
        std::vector<std::string> command{"python3", serverScript(), "--settings", serverSettingsPath(),
                                         "--exit-on-stdin-close"};
        for (std::string& argument : serverArguments())
            command.push_back(std::move(argument));
        server = std::make_unique<ChildProgram>(command);
        ASSERT_TRUE(server->started());
        std::string line = server->readLine();
        const std::string prefix = "listening 127.0.0.1:";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        port = atoi(line.c_str() + prefix.size());
        ASSERT_GT(port, 0);
        useBaseUrl(serverUrl());
    }

    void TearDown() override {
        settle();
        platform::MainQueue::discardAll();
        server.reset();
        SdkTestBundle::TearDown();
    }

    // More of the server's options (its reply file, --remember).
    virtual std::vector<std::string> serverArguments() const { return {}; }

    static std::string serverScript() {
        return std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/sdk/server/sdk_server.py";
    }
    std::string serverSettingsPath() const { return home / "server-settings.json"; }
    std::string serverUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    void useBaseUrl(const std::string& url) { platform::Settings::override("sdk.baseUrl", url); }

    // Waits for the SDK's transfers (bounded: a hung transfer fails the test) and runs the
    // completions.
    void settle() {
        EXPECT_TRUE(sdk::SdkHTTPClient::Loader::get().waitUntilIdle(std::chrono::seconds(60)));
        platform::MainQueue::drain();
    }

    std::vector<platform::Value> journal() const {
        platform::Value entries;
        std::string text = rawHttpGet(port, "/__velmo/journal");
        EXPECT_TRUE(platform::Value::fromJson(text, entries)) << text;
        return entries.array() ? *entries.array() : std::vector<platform::Value>();
    }
    // The journal's one entry (fails the test unless there is exactly one).
    platform::Value onlyEntry() const {
        std::vector<platform::Value> entries = journal();
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? platform::Value() : entries.front();
    }
    static platform::Value member(const platform::Value& object, const std::string& key) {
        const platform::Value::Dictionary* d = object.dictionary();
        auto it = d ? d->find(key) : platform::Value::Dictionary::const_iterator();
        return d && it != d->end() ? it->second : platform::Value();
    }

    // Replaces the replies of the paths named in the table ({path: reply or [replies]}).
    void setReplies(const platform::Value::Dictionary& table) {
        EXPECT_EQ(rawHttpRequest(port, "POST", "/__velmo/replies", platform::Value(table).toJson()),
                  "{\"ok\": true}");
    }
    void resetServer() { EXPECT_EQ(rawHttpRequest(port, "POST", "/__velmo/reset"), "{\"ok\": true}"); }
    // Lets the replies held under that name ({"hold": name}) go.
    void releaseHeld(const std::string& name) {
        EXPECT_EQ(rawHttpRequest(port, "POST", "/__velmo/release/" + name), "{\"ok\": true}");
    }

    std::unique_ptr<ChildProgram> server;
    int port = 0;
};

}  // namespace velmo::test
