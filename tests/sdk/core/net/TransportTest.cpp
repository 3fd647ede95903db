// The two transports against the loopback SDK server: what goes over the wire (read from the
// server's journal) and what reaches the blocks for each kind of reply.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "sdk/core/SdkServerFixture.h"
#include "platform/foundation/Base64.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/DecodeGzipBase64.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/SdkApiPathTable.h"

using namespace velmo;
using platform::Value;
using sdk::BVMTmxNetTool;
using sdk::NetWorkManager;
using sdk::ReplyField;
using sdk::SdkApiPathTable;

namespace {

// What reached a transport's blocks.
struct Outcome {
    // The counts let a test require exactly one block call, not just some call. reply and
    // errorCode hold what the most recent success or failure block received.
    int successes = 0;
    int failures = 0;
    ReplyField reply;
    long errorCode = 0;
};

// Each helper starts a request through one transport and calls settle() before returning. That way
// the blocks have already run and the caller reads a finished Outcome.
class Transport : public test::SdkServerFixture {
protected:
    // The block captures o by reference, so o must outlive the request. The helpers meet this by
    // settling before o goes out of scope.
    NetWorkManager::Success onSuccess(Outcome& o) {
        return [&o](const ReplyField& reply) {
            ++o.successes;
            o.reply = reply;
        };
    }
    NetWorkManager::Failure onFailure(Outcome& o) {
        return [&o](const platform::URLError& error) {
            ++o.failures;
            o.errorCode = error.code;
        };
    }
    // Sends through NetWorkManager with a path relative to the server base. The server journals
    // these requests with transport "E".
    Outcome postEncoded(const std::string& path, const Value::Dictionary& parameters) {
        Outcome o;
        NetWorkManager::sharedInstance().PostCouponURL(path, parameters, onSuccess(o), onFailure(o));
        settle();
        return o;
    }
    // Sends through BVMTmxNetTool with the full URL that SdkApiPathTable::url builds. It defaults
    // to kPost, and the server journals these requests with transport "P".
    Outcome plain(const std::string& path, const Value::Dictionary& parameters, int64_t method = BVMTmxNetTool::kPost) {
        Outcome o;
        BVMTmxNetTool::sharedTool().requestWithURLString(SdkApiPathTable::url(path), parameters, method, onSuccess(o),
                                                         onFailure(o));
        settle();
        return o;
    }
};

// The server alone, before anything of ours talks to it: a body the Python codec encoded, sent
// by curl, is journaled with its fields, and the reply decodes.
TEST_F(Transport, TheServerAnswersCurlWithAPythonEncodedBody) {
    // The body is made by the Python codec and base64-decoded to raw bytes, then posted by curl
    // with the reply saved to a file. Only the final decode uses SDK code, so a fault here lies in
    // the server or the codec, not in the SDK's encoder.
    test::TempDir tmp;
    std::string codec = std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/sdk/server/sdk_codec.py";
    std::string script = "echo '{\"z\":\"u\",\"b\":\"p\"}' | python3 '" + codec + "' --settings '" +
                         serverSettingsPath() + "' encode --line-ends | base64 -d > '" + tmp / "body" +
                         "' && curl -s -o '" + tmp / "reply" + "' -H 'Content-Type: text/html' --data-binary @'" +
                         tmp / "body" + "' " + serverUrl() + "login/dologin";
    // On failure the whole shell command is printed, so the failing stage can be rerun by hand.
    ASSERT_EQ(test::runProgram({"sh", "-c", script}), 0) << script;
    Value entry = onlyEntry();
    EXPECT_EQ(member(entry, "transport"), Value("E"));
    EXPECT_EQ(member(entry, "fields"), Value(Value::Dictionary{{"z", "u"}, {"b", "p"}}));
    EXPECT_EQ(sdk::DecodeGzipBase64::decodingJSON(test::fileContents(tmp / "reply")),
              Value(Value::Dictionary{{"z", 1}, {"b", "ok"}}));
}

TEST_F(Transport, EncodedRequestsArePostsOfTextHtmlWithAnEncodedBody) {
    // The values mix non-ASCII text, "&" and "=", and a number. The journaled fields must equal
    // them exactly, so 7 comes back as a number here, unlike the form transport below, where
    // numbers arrive as text.
    Value::Dictionary parameters{{"z", "张三"}, {"b", "p&w=1"}, {"n", 7}};
    Outcome o = postEncoded("login/dologin", parameters);
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.reply, Value(Value::Dictionary{{"z", 1}, {"b", "ok"}}));
    Value entry = onlyEntry();
    EXPECT_EQ(member(entry, "method"), Value("POST"));
    EXPECT_EQ(member(entry, "path"), Value("login/dologin"));
    EXPECT_EQ(member(entry, "contentType"), Value("text/html"));
    EXPECT_EQ(member(entry, "transport"), Value("E"));
    EXPECT_EQ(member(entry, "fields"), Value(parameters));
    EXPECT_TRUE(member(entry, "decodeError").isNull());

    // NetWorkManager::request only builds the request, which lets the timeout, method and header
    // be checked without sending anything.
    platform::URLRequest request = NetWorkManager::request("https://example.com/x", parameters);
    EXPECT_EQ(request.timeoutInterval, 10);
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "text/html");
}

// The encoded transport decodes whatever status comes; only a missing body fails.
TEST_F(Transport, EncodedRepliesReachTheBlocksAsTheirBodyReads) {
    // entry is the reply spec the server reads for the route: "drop" closes the connection, "raw"
    // sends the bytes as given, "reply" is encoded, and "status" sets the code.
    struct Case {
        const char* name;
        Value entry;
        bool fails;
        ReplyField reply;
    };
    Value::Dictionary answer{{"z", 5}};
    // Only the dropped connection reaches the failure block. An empty or undecodable body still
    // reaches success, with no reply. Status 500 still delivers its decoded answer.
    std::vector<Case> cases = {
        {"dropped connection", Value(Value::Dictionary{{"drop", true}}), true, std::nullopt},
        {"empty body", Value(Value::Dictionary{{"raw", ""}}), false, std::nullopt},
        {"undecodable body", Value(Value::Dictionary{{"raw", "<html>oops</html>"}}), false, std::nullopt},
        {"status 500 with a reply", Value(Value::Dictionary{{"reply", Value(answer)}, {"status", 500}}), false,
         Value(answer)},
    };
    // setReplies is called again on every pass, so each case gets only its own reply on the route.
    for (const Case& c : cases) {
        setReplies({{"login/dologin", c.entry}});
        Outcome o = postEncoded("login/dologin", {{"z", "u"}});
        EXPECT_EQ(o.failures, c.fails ? 1 : 0) << c.name;
        EXPECT_EQ(o.successes, c.fails ? 0 : 1) << c.name;
        EXPECT_EQ(o.reply, c.reply) << c.name;
    }
}

TEST_F(Transport, PlainPostsSendExactFormFields) {
    // Form fields travel as text. The journal shows type 8 as "8" and keeps e as an empty field
    // rather than dropping it.
    Value::Dictionary parameters{{"sj", "13800000000"}, {"username", "张三 & 李四=友"}, {"type", 8}, {"e", ""}};
    Outcome o = plain("Sdkhome/yzm", parameters);
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.reply, Value(Value::Dictionary{{"a", 1}, {"b", "ok"}, {"c", Value::Array{}}}));
    Value entry = onlyEntry();
    EXPECT_EQ(member(entry, "method"), Value("POST"));
    EXPECT_EQ(member(entry, "contentType"), Value("application/x-www-form-urlencoded"));
    EXPECT_EQ(member(entry, "transport"), Value("P"));
    EXPECT_EQ(member(entry, "fields"), Value(Value::Dictionary{
                                           {"sj", "13800000000"}, {"username", "张三 & 李四=友"}, {"type", "8"}, {"e", ""}}));
    // Worked example: "x y+/?#" gives "x%20y%2B/?%23". Space, plus and hash are escaped, "/" and
    // "?" pass through, and true is written as 1.
    EXPECT_EQ(BVMTmxNetTool::formEncoded({{"a", "x y+/?#"}, {"b", true}}), "a=x%20y%2B/?%23&b=1");
}

TEST_F(Transport, PlainGetsCarryTheFieldsInTheQuery) {
    // With kGet the fields go in the query string. The server must get "名&=" back intact, so "&"
    // and "=" inside the value are escaped.
    Outcome o = plain("Sdkhome/yzm", {{"sj", "1"}, {"username", "名&="}}, BVMTmxNetTool::kGet);
    EXPECT_EQ(o.successes, 1);
    Value entry = onlyEntry();
    EXPECT_EQ(member(entry, "method"), Value("GET"));
    EXPECT_EQ(member(entry, "fields"), Value(Value::Dictionary{{"sj", "1"}, {"username", "名&="}}));
}

// The plain transport wants a 2xx JSON reply of an accepted content type.
TEST_F(Transport, PlainRepliesFailUnlessTheyAreJsonOf2xx) {
    struct Case {
        const char* name;
        Value entry;
        bool fails;
    };
    // Builds a raw reply from a body, a content type and a status that defaults to 200.
    auto raw = [](const char* body, const char* type, int status = 200) {
        return Value(Value::Dictionary{{"raw", body}, {"contentType", type}, {"status", status}});
    };
    // text/html and text/javascript are accepted as JSON, but text/plain is not. Any non-2xx
    // status fails. "[1]" passes while "1" fails, so the top-level value must be an array or an
    // object.
    std::vector<Case> cases = {
        {"json as text/html", raw("{\"a\":1}", "text/html; charset=utf-8"), false},
        {"json as text/javascript", raw("[1]", "text/javascript"), false},
        {"json as text/plain", raw("{\"a\":1}", "text/plain"), true},
        {"status 500", raw("{\"a\":1}", "application/json", 500), true},
        {"bad json", raw("{\"a\":", "application/json"), true},
        {"a bare number", raw("1", "application/json"), true},
        {"dropped connection", Value(Value::Dictionary{{"drop", true}}), true},
    };
    for (const Case& c : cases) {
        setReplies({{"Sdkhome/yzm", c.entry}});
        Outcome o = plain("Sdkhome/yzm", {{"sj", "1"}});
        EXPECT_EQ(o.failures, c.fails ? 1 : 0) << c.name;
        EXPECT_EQ(o.successes, c.fails ? 0 : 1) << c.name;
    }
}

// Replies may name the server's own base URL and the request's fields: the answer to a payment
// names its order, and a reply names a page of this server. Names the request lacks stay.
TEST_F(Transport, RepliesNameTheServersBaseAndTheRequestsFields) {
    // reply is the template the server returns, fields are what the request sends, and expected is
    // what the success block must receive.
    struct Case {
        const char* name;
        Value reply;
        Value::Dictionary fields;
        Value expected;
    };
    std::string base = serverUrl();
    // {x} takes the request's x field and {base} takes serverUrl(), even inside an array. Example:
    // "{base}h5/wxpage?x={x}&u={z}" with x=ord-8 and z=名 becomes base + "h5/wxpage?x=ord-8&u=名".
    // Unknown names, "{ x}", "{}" and JSON braces are left exactly as written.
    std::vector<Case> cases = {
        {"a field", Value(Value::Dictionary{{"z", 1}, {"x", "{x}"}}), {{"x", "ord-7"}, {"z", "u"}},
         Value(Value::Dictionary{{"z", 1}, {"x", "ord-7"}})},
        {"the base and a field in one text, nested",
         Value(Value::Dictionary{{"data", Value(Value::Array{Value("{base}h5/wxpage?x={x}&u={z}")})}}),
         {{"x", "ord-8"}, {"z", "名"}}, Value(Value::Dictionary{{"data", Value(Value::Array{Value(base + "h5/wxpage?x=ord-8&u=名")})}})},
        {"a name the request lacks, and braces that name nothing",
         Value(Value::Dictionary{{"b", "{y} { x} {} {\"x\":1}"}}), {{"x", "ord-9"}},
         Value(Value::Dictionary{{"b", "{y} { x} {} {\"x\":1}"}})},
    };
    for (const Case& c : cases) {
        setReplies({{"Pay/getUserSuccess", c.reply}});
        Outcome o = postEncoded("Pay/getUserSuccess", c.fields);
        EXPECT_EQ(o.successes, 1) << c.name;
        EXPECT_EQ(o.reply, c.expected) << c.name;
    }
    // The form transport substitutes {base} in the same way, inside a raw JSON body.
    setReplies({{"Sdkhome/yzm", Value(Value::Dictionary{{"raw", "{\"page\": \"{base}h5/wxpage\"}"},
                                                        {"contentType", "application/json"}})}});
    Outcome raw = plain("Sdkhome/yzm", {{"sj", "1"}});
    EXPECT_EQ(raw.reply, Value(Value::Dictionary{{"page", base + "h5/wxpage"}}));
    // The page itself is the server's.
    EXPECT_NE(test::rawHttpGet(port, "/h5/wxpage?x=ord-8").find("<html>"), std::string::npos);
}

TEST_F(Transport, AnotherMethodSendsNothingAndNeverCallsBack) {
    // plain() still settles with this method value. The checks below then show that nothing was
    // queued on the main queue, no block ran and the server journaled nothing.
    Outcome o = plain("Sdkhome/yzm", {{"sj", "1"}}, 2);
    EXPECT_EQ(platform::MainQueue::pending(), 0u);
    EXPECT_EQ(o.successes + o.failures, 0);
    EXPECT_TRUE(journal().empty());
}

TEST_F(Transport, PathsAreAppendedWithoutASeparator) {
    // url() joins the base, which ends in "/", and the path with no separator handling, so a
    // leading "/" gives "//". The server answers that with 404 text. The encoded transport still
    // calls success, just with no reply, as for any undecodable body.
    EXPECT_EQ(SdkApiPathTable::url("/login/dologin"), serverUrl() + "/login/dologin");
    Outcome o = postEncoded("/login/dologin", {{"z", "u"}});
    EXPECT_EQ(o.successes, 1);  // the 404 text does not decode
    EXPECT_FALSE(o.reply.has_value());
    EXPECT_EQ(member(onlyEntry(), "path"), Value("/login/dologin"));  // the request line held "//"
}

// Every path of the table reaches the server's route of the same transport.
TEST_F(Transport, TheServerRoutesEveryPathOfTheTable) {
    // Each table path is sent as a bodiless GET with a leading "/". The journal keeps the order of
    // the requests, so entry i matches table row i.
    for (const SdkApiPathTable::Path& p : SdkApiPathTable::kPaths) {
        ASSERT_NE(p.path, nullptr);
        test::rawHttpRequest(port, "GET", std::string("/") + p.path);
    }
    std::vector<Value> entries = journal();
    ASSERT_EQ(entries.size(), SdkApiPathTable::kPaths.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(member(entries[i], "path"), Value(SdkApiPathTable::kPaths[i].path));
        // The journaled transport is the one-character code stored in the row's via value.
        EXPECT_EQ(member(entries[i], "transport"), Value(std::string(1, char(SdkApiPathTable::kPaths[i].via))))
            << SdkApiPathTable::kPaths[i].path;
        // An encoded path cannot decode an empty body: answered 400 and journaled with the reason.
        bool encoded = SdkApiPathTable::kPaths[i].via == SdkApiPathTable::Via::Encoded;
        EXPECT_EQ(member(entries[i], "decodeError").isNull(), !encoded) << SdkApiPathTable::kPaths[i].path;
    }
    // A body that is not encoded, sent to an encoded route, gets the zlib inflate error text back
    // as the answer.
    EXPECT_EQ(test::rawHttpRequest(port, "POST", "/login/dologin", "not a body"),
              "does not inflate: Error -3 while decompressing data: incorrect header check");
}

TEST_F(Transport, PlainHttpIsRefusedOutsideLoopback) {
    struct Case {
        const char* url;
        bool permitted;
    };
    for (const Case& c : std::vector<Case>{{"https://sdk.example.com/", true},
                                           {"http://127.0.0.1:8765/", true},
                                           {"http://localhost/", true},
                                           {"HTTP://LocalHost:1/", true},
                                           {"http://sdk.example.com/", false},
                                           {"http://127.0.0.1.example.com/", false},
                                           {"http://10.0.0.1/", false},
                                           {"ftp://127.0.0.1/", false},
                                           {"", false},
                                           {"127.0.0.1/", false}})
        EXPECT_EQ(sdk::SdkHTTPClient::permitsURL(c.url), c.permitted) << c.url;

    // With a plain-http base outside loopback, both transports report kRequiresSecureConnection
    // through the failure block.
    useBaseUrl("http://sdk.example.com/");
    Outcome encoded = postEncoded("login/dologin", {{"z", "u"}});
    Outcome form = plain("Sdkhome/yzm", {{"sj", "1"}});
    for (const Outcome* o : {&encoded, &form}) {
        EXPECT_EQ(o->failures, 1);
        EXPECT_EQ(o->errorCode, sdk::SdkHTTPClient::kRequiresSecureConnection);
    }
}

}  // namespace
