#pragma once
// Tables of account and pay calls against the loopback SDK server: each row makes one call with
// a canned reply for its path and checks the keys the server journaled (exactly those, nil keys
// absent) and what reached the blocks, written as a short text ("ok ...", "failed message|code").
// The shared state holds a signed-in session with known values, and the advertising identifier
// is fixed.

#include <functional>
#include <string>
#include <vector>

#include "SdkServerFixture.h"
#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::test {

inline std::string t(const sdk::OptionalText& text) { return text ? *text : "nil"; }
inline std::string d(const sdk::ReplyField& value) { return sdk::ReplyValue::description(value); }

// Blocks that write what reached them into `out`.
inline std::function<void(const sdk::OptionalText&)> failedInto(std::string& out) {
    return [&out](const sdk::OptionalText& m) { out += "failed " + t(m); };
}
inline std::function<void(const sdk::OptionalText&, const sdk::OptionalText&)> failedWithCodeInto(std::string& out) {
    return [&out](const sdk::OptionalText& m, const sdk::OptionalText& c) { out += "failed " + t(m) + "|" + t(c); };
}

struct CallRow {
    std::string name;
    std::function<void(std::string& outcome)> call;
    std::string path;                  // empty: no request may reach the server
    platform::Value::Dictionary fields;
    platform::Value reply;             // the path's canned reply; null: the server's default
    std::string outcome;
};

class SdkCallTable : public SdkServerFixture {
protected:
    static constexpr const char* kIdfa = "11111111-2222-3333-4444-555555555555";

    void SetUp() override {
        SdkServerFixture::SetUp();
        platform::Settings::override("adSupport.trackingEnabled", "true");
        platform::Settings::override("adSupport.advertisingIdentifier", kIdfa);
        sdk::ShareVale& s = *sdk::ShareVale::sharedInstance();
        s.setGameID("g7");
        s.setAppID("a5");
        s.setChanelid("c3");
        s.setPhoneType("3");
        s.setVersion("12.1");
        s.setIdfaStr("DEV-1");
        s.setUserName("alice");
        s.setSubUserName("alt");
    }

    void run(const std::vector<CallRow>& rows) {
        for (const CallRow& row : rows) {
            resetServer();
            if (!row.reply.isNull())
                setReplies({{row.path, row.reply}});
            std::string outcome;
            row.call(outcome);
            settle();
            EXPECT_EQ(outcome, row.outcome) << row.name;
            std::vector<platform::Value> entries = journal();
            if (row.path.empty()) {
                EXPECT_TRUE(entries.empty()) << row.name;
                continue;
            }
            ASSERT_EQ(entries.size(), 1u) << row.name;
            EXPECT_EQ(member(entries[0], "path"), platform::Value(row.path)) << row.name;
            EXPECT_EQ(member(entries[0], "fields"), platform::Value(row.fields)) << row.name;
        }
    }

    // Runs each call against a port where nothing listens.
    void runAgainstClosedPort(const std::vector<CallRow>& rows) {
        useBaseUrl("http://127.0.0.1:1/");
        for (const CallRow& row : rows) {
            std::string outcome;
            row.call(outcome);
            settle();
            EXPECT_EQ(outcome, row.outcome) << row.name;
        }
        useBaseUrl(serverUrl());
    }
};

}  // namespace velmo::test
