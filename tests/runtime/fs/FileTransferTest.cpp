// downloadFile, downloadSubpack, uploadFile and loadFileWithSrc through the network manager,
// against the loopback fault server; the server's own counters and sums check what arrived.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>

#include "FaultServer.h"
#include "FsTestContext.h"
#include "runtime/net/HttpTask.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class FileTransferTest : public FsTest {
protected:
    // One FaultServer serves the whole suite; it is created before the first test and deleted
    // after the last.
    static void SetUpTestSuite() { server = new FaultServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    bool withNetwork() const override { return true; }
    void SetUp() override {
        FsTest::SetUp();
        // Every test depends on the shared server having started; otherwise its error is reported.
        ASSERT_TRUE(server->ok()) << server->error();
    }
    // The server URL is returned as a JavaScript literal so it can be spliced into evaluated
    // calls.
    std::string url(const std::string& pathAndQuery) { return jsLiteral(server->url(pathAndQuery)); }
    // The one started transfer: its id (ids are those of the HTTP tasks alive).
    int liveTransferId() {
        // Ids from 1 to 4095 are scanned, and the first one with a live HttpTask is returned, or
        // -1 if there is none. This finds the transfer only while exactly one task is alive.
        for (int id = 1; id < 4096; ++id) {
            if (HttpTask::fromId(id))
                return id;
        }
        return -1;
    }

    static FaultServer* server;
};

FaultServer* FileTransferTest::server = nullptr;

TEST_F(FileTransferTest, DownloadsToATemporaryFileNamedAfterThePath) {
    // The temporary file takes ".png" from the path, not ".gif" from the end of the query. Headers
    // are passed as a JSON string and are checked at the server.
    std::string id = evalString("String(fs.downloadFile(" + url("/res/pic.png?size=5000&x=1.gif") + ", '', '{\"X-A\": \"1\"}', tcb('d')))");
    EXPECT_GT(std::stoi(id), 0);
    // Two entries are awaited: the header callback first, then the result.
    std::string log = waitForLog(2);
    EXPECT_EQ(log.substr(0, 13), "d:header 200\n") << log;
    std::string answer = log.substr(13);
    // d:ok "<disk path>" "user://tmp/tmp_<n>....png"
    size_t scriptAt = answer.find("\"user://tmp/tmp_");
    ASSERT_NE(scriptAt, std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 5), ".png\"");
    // The answer starts with `ok "` after its "d:" tag, 6 characters in all, so the disk path
    // starts at offset 6 and runs to the next quote.
    std::string disk = answer.substr(6, answer.find('"', 6) - 6);
    EXPECT_EQ(disk.rfind(work.string() + "/tmp/tmp_", 0), 0u) << disk;
    EXPECT_EQ(sha256Hex(readText(disk)), server->get("/sum/pic.png?size=5000"));
    // The progress callback's second value reports the 5000 bytes the server sent.
    EXPECT_EQ(evalString("progress.d ? String(progress.d[1]) : 'none'"), "5000");
    EXPECT_EQ(server->get("/lastrequest?path=/res/pic.png").find("X-A") != std::string::npos, true);
}

TEST_F(FileTransferTest, DownloadTargetsAndFailures) {
    // A target under the user root: the file is there once onSuccess comes.
    std::filesystem::create_directories(user("got"));
    eval("fs.downloadFile(" + url("/res/t.bin?size=100") + ", 'user://user/got/t.bin', '', tcb('user'))");
    EXPECT_EQ(waitForLog(2), "user:header 200\nuser:ok \"" + user("got/t.bin").string() + "\" \"user://user/got/t.bin\"");
    EXPECT_EQ(readText(user("got/t.bin")).size(), 100u);

    // A cache target and a URL without a path are both refused at once: -1 is returned, the error
    // is logged before the call returns, and no request reaches the server.
    const int hitsBefore = server->hits("/res/t.bin");
    EXPECT_EQ(evalString("String(fs.downloadFile(" + url("/res/t.bin") + ", 'user://cache/x.png', '', tcb('cache')))"), "-1");
    EXPECT_EQ(takeLog(), "cache:err \"downloadFile:fail permission denied, open \\\"user://cache/x.png\\\"\"");
    EXPECT_EQ(evalString("String(fs.downloadFile('http://127.0.0.1:9', '', '', tcb('nopath')))"), "-1");
    EXPECT_EQ(takeLog(), "nopath:err \"no such file or directory\"");
    EXPECT_EQ(server->hits("/res/t.bin"), hitsBefore);

    // An error status is still a download; through loadFileWithSrc it is an error.
    eval("fs.downloadFile(" + url("/status/404") + ", '', '', tcb('404'))");
    std::string log = waitForLog(2);
    EXPECT_EQ(log.rfind("404:header 404\n404:ok \"", 0), 0u) << log;
    // A 404 is an error here, and the escaped status code appears inside the error's JSON text.
    eval("fs.loadFileWithSrc(" + url("/status/404") + ", tcb('load404'), false)");
    log = waitForLog();
    EXPECT_EQ(log.rfind("load404:err ", 0), 0u) << log;
    EXPECT_NE(log.find("\\\"code\\\":404"), std::string::npos) << log;

    eval("fs.loadFileWithSrc(" + url("/res/l.txt?size=10") + ", tcb('load'), false)");
    log = waitForLog();
    EXPECT_EQ(log.rfind("load:ok \"" + work.string() + "/tmp/tmp_", 0), 0u) << log;
    writeText(user("here.txt"), "here");
    // A local script path needs no transfer; the answer is its disk path.
    eval("fs.loadFileWithSrc('user://user/here.txt', tcb('local'), false)");
    EXPECT_EQ(takeLog(), "local:ok \"" + user("here.txt").string() + "\"");
}

TEST_F(FileTransferTest, AbortAnswersOnAbortOrInLoadModeAnError) {
    std::string id = evalString("String(fs.downloadFile(" + url("/stall?size=1000&after=10") + ", '', '', tcb('a')))");
    EXPECT_EQ(waitForLog(), "a:header 200");
    context->net().abortTask(std::stoi(id));
    EXPECT_EQ(waitForLog(), "a:abort");

    // loadFileWithSrc returns no id, so the loop drains the main thread until a task is alive and
    // the server has counted two /stall hits, then aborts whatever id is live. The abort reaches
    // the load as an error, not through onAbort.
    eval("fs.loadFileWithSrc(" + url("/stall?size=1000&after=10&n=2") + ", tcb('l'), false)");
    ASSERT_TRUE(drainMainThreadUntil([&] { return liveTransferId() > 0 && server->hits("/stall") >= 2; }));
    context->net().abortTask(liveTransferId());
    EXPECT_EQ(waitForLog(), "l:err \"abort\"");
    EXPECT_EQ(pendingTaskCount(), 0);
}

TEST_F(FileTransferTest, SubpackagesAreKeptPerUrlAndOnlyWhenComplete) {
    const std::string first = server->url("/res/a/pack.zip?size=300");
    eval("fs.downloadSubpack(" + jsLiteral(first) + ", tcb('s'))");
    std::string log = waitForLog();
    ASSERT_EQ(log.rfind("s:ok \"" + work.string() + "/subpacks/", 0), 0u) << log;
    // "s:ok \"" is 6 characters, and the closing quote is dropped.
    std::string path = log.substr(6, log.size() - 7);
    EXPECT_EQ(sha256Hex(readText(path)), server->get("/sum/a/pack.zip?size=300"));
    const int hits = server->hits("/res/a/pack.zip");

    eval("fs.downloadSubpack(" + jsLiteral(first) + ", tcb('again'))");
    // The same URL is answered from the stored file before the call returns, with no new request.
    EXPECT_EQ(takeLog(), "again:ok \"" + path + "\"") << "answered from disk at once";
    EXPECT_EQ(server->hits("/res/a/pack.zip"), hits);

    eval("fs.downloadSubpack(" + url("/res/b/pack.zip?size=400") + ", tcb('other'))");
    log = waitForLog();
    // "other:ok \"" is 10 characters, so the path starts at offset 10.
    std::string otherPath = log.substr(10, log.size() - 11);
    EXPECT_NE(otherPath, path);
    EXPECT_EQ(readText(otherPath).size(), 400u);
    EXPECT_EQ(readText(path).size(), 300u);

    eval("fs.downloadSubpack(" + url("/status/404/pack.zip") + ", tcb('missing'))");
    log = waitForLog();
    EXPECT_EQ(log.rfind("missing:err ", 0), 0u) << log;
    size_t files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(work / "subpacks"))
        files += entry.is_regular_file();
    // Only the 300-byte and 400-byte packs exist, so the 404 body was not stored.
    EXPECT_EQ(files, 2u) << "the error body is no subpackage";

    eval("fs.downloadSubpack('http://example.invalid/x.zip', tcb('plain'))");
    EXPECT_EQ(takeLog(), "plain:err \"downloadSubpack:fail insecure url\"");
}

TEST_F(FileTransferTest, UploadsGoOutAsMultipartWithTheirFields) {
    std::string bytes;
    // Because 7 and 256 share no factor, i * 7 cycles through all 256 byte values, NUL included,
    // so the upload is binary.
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7);
    writeText(user("up/photo.bin"), bytes);
    eval("fs.uploadFile(" + url("/upload") + ", 'user://user/up/photo.bin', 'picture', '{\"X-Up\": \"1\"}', "
         "'{\"a\": \"one\", \"n\": 2}', tcb('u'))");
    std::string log = waitForLog(2);
    // For uploads, the header callback logs "undefined".
    ASSERT_EQ(log.rfind("u:header undefined\nu:ok ", 0), 0u) << log;
    rapidjson::Document text;
    // The echo arrives as a JSON string whose contents are JSON again, so it is parsed twice.
    text.Parse(log.substr(log.find("u:ok ") + 5).c_str());
    ASSERT_TRUE(text.IsString()) << log;
    rapidjson::Document echo;
    echo.Parse(text.GetString());
    ASSERT_TRUE(echo.IsObject()) << text.GetString();
    EXPECT_STREQ(echo["method"].GetString(), "POST");
    ASSERT_EQ(echo["files"].Size(), 1u);
    EXPECT_STREQ(echo["files"][0]["field"].GetString(), "picture");
    EXPECT_STREQ(echo["files"][0]["fileName"].GetString(), "photo.bin");
    EXPECT_EQ(echo["files"][0]["sha256"].GetString(), sha256Hex(bytes));
    EXPECT_STREQ(echo["fields"]["a"].GetString(), "one");
    EXPECT_STREQ(echo["fields"]["n"].GetString(), "2");

    const int hits = server->hits("/upload");
    // A source that is not under a user root, a missing file and a folder are each refused at
    // once: -1 is returned, an error is logged and the upload count stays the same.
    for (const char* refused : {"file:///etc/passwd", "user://user/nope.bin", "user://user/up"}) {
        EXPECT_EQ(evalString("String(fs.uploadFile(" + url("/upload") + ", '" + refused + "', 'f', '', '', tcb('r')))"), "-1");
        EXPECT_EQ(takeLog().rfind("r:err ", 0), 0u) << refused;
    }
    EXPECT_EQ(server->hits("/upload"), hits);
}

}  // namespace
